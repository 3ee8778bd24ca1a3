#pragma once
// A Markdown tab showing its preview the three ways that decide who takes
// the keys: edited in place, read only, or beside the source with the keys.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <filesystem>
#include <memory>

namespace zand::app::test {

enum class PreviewInput : uint8_t {
    Edited, // alone over the editor area, writable: the keys edit through it
    Read,   // alone and read-only: scrolling keys, find and copy go to it
    Beside, // beside the source, focused by a press
};

// Makes `doc` (the active tab) a Markdown file when it is none and shows
// its preview; the window's layout follows.
inline void show_markdown_preview(App& app, editor::Document& doc, PreviewInput how) {
    if (!doc.path || doc.path->extension() != ".md") doc.path = std::filesystem::path("/tmp/notes.md");
    if (how == PreviewInput::Read) doc.read_only = true;
    doc.set_preview_mode(how == PreviewInput::Beside ? editor::PreviewMode::Split : editor::PreviewMode::Preview);
    app.relayout();
    if (how == PreviewInput::Beside) app.previews->markdown_preview.focused = true;
}

// How the fixture's painter places the content: the column starts
// PREVIEW_PAD right of the pane, the first block PREVIEW_INSET below its
// top; text is 16 px and every char advances half of that.
inline constexpr float PREVIEW_PAD = 20;
inline constexpr float PREVIEW_INSET = 16;
inline constexpr float PREVIEW_FONT = 16;

// Fonts whose every char advances half the size, for laid-out previews.
inline render::FontSetRef half_em_fonts() {
    render::FontSetRef fonts = render::FontSet::create();
    fonts->fixed_advance_em = 0.5f;
    return fonts;
}

// Parses the active document's text at once and lays its preview out in
// `pane` as the painter would, scrolled by the document's stored scroll;
// then records the regions the painter would: links and details summaries,
// task boxes and copy buttons (`copy_text` the last code block's text).
inline void lay_out_preview(App& app, render::FontSet& fonts, const render::Rect& pane) {
    editor::Document& doc = *app.active_document();
    MarkdownPreviewState& md = app.previews->markdown_preview;
    if (md.document_id != doc.id) md.reset(doc.id);
    const std::string text = doc.text().slice_string(0, doc.text().len_chars());
    md.document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
    md.parsed_version = doc.version();
    LayoutPassInputs inputs;
    inputs.fonts = &fonts;
    inputs.theme = app.theme;
    inputs.text = doc.text().rope();
    inputs.path = doc.path;
    inputs.caches = &md.layout_cache;
    inputs.images = &md.images;
    inputs.open_details = &md.open_details;
    PreviewLayoutKey key{{0, 0, 0, 1}, {1, 1, 1, 1}, 0, pane.width - 2 * PREVIEW_PAD, PREVIEW_FONT};
    LaidOutBlocks previous = md.layout ? std::move(md.layout->blocks) : LaidOutBlocks{};
    PreviewLayout layout;
    layout_markdown_preview(layout, inputs, md.document, key, std::nullopt, std::move(previous));
    layout.column_left = pane.x + PREVIEW_PAD;
    layout.top_inset = PREVIEW_INSET;
    md.viewport = pane;
    md.content_height = layout.content_height + 2 * PREVIEW_INSET;
    md.layout = std::move(layout);
    md.regions.clear();
    const float scroll = md.shown_scroll();
    for (size_t b = 0; b < md.layout->blocks.size(); ++b) {
        const float top = pane.y + PREVIEW_INSET - scroll + md.layout->block_tops[b];
        const float left = md.layout->column_left;
        for (const PreviewPiece& piece : md.layout->blocks[b].second->pieces) {
            if (const LinkPiece* link = piece.as<LinkPiece>())
                md.regions.push_back({left + link->x, top + link->y, link->width, link->height, *link->target});
            else if (const TaskBoxPiece* box = piece.as<TaskBoxPiece>())
                md.regions.push_back({left + box->x, top + box->y, box->width, box->height,
                                      task_action(box->source_offset)});
            else if (const CodeBlockPiece* code = piece.as<CodeBlockPiece>()) {
                md.regions.push_back({left + code->x + code->width - 30, top + code->y + 4, 26, 20, copy_action()});
                md.copy_text = code->text;
            }
        }
    }
}

} // namespace zand::app::test
