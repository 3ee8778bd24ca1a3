// The Markdown preview's frame procedure and `block_reveal`.

#include "zand-app/preview/paint/markdown_painter.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/internal.h"
#include "zand-app/preview/layout/layout_pass.h"
#include "zand-app/preview/markdown_image_loads.h"
#include "zand-app/preview/paint/blocks.h"
#include "zand-app/preview/paint/caret.h"
#include "zand-app/preview/state/relayout_animation.h"
#include "zand-app/preview/paint/renditions.h"
#include "zand-app/preview/paint/table_menu.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zand::app {

using render::Rect;

namespace {

// Paints one frame of the Markdown preview and decides how much of the previous layout it can
// keep. paint_markdown_preview compares the stored layout with the current key, document and
// reveal; on a difference it runs the layout pass, handing over blocks that still hold. The scroll
// is then settled in a fixed order: the caret's old place, the caret's visibility, the source
// beside it, a pending anchor. Only after that is it read once, and blocks, caret and scrollbar
// are all painted from that value. MarkdownPreviewState carries the layout, caret memory and
// animation from frame to frame.
constexpr float WIDE_PANE = 600;
constexpr float WIDE_MARGIN = 32;
constexpr float NARROW_MARGIN = 20;
constexpr float MAX_COLUMN = 880;
// The preview's text is 16/13 of the editor's.
constexpr float FONT_FACTOR = 1.2307692f;
constexpr float MIN_PLACE_SHIFT = 0.5f;
constexpr float THUMB_MIN = 24;

float round_away(float v) {
    return std::round(v); // std::round rounds halves away from zero
}

// Fields of the key that decide whether blocks can be taken over: the
// generation and the two colours, the column width and the font size.
bool blocks_reusable(const PreviewLayoutKey& a, const PreviewLayoutKey& b) {
    // Exact comparison of floats works because preview_geometry makes both whole numbers: panes
    // 700.2 and 700.4 wide both give a column of 636.
    return a.column_width == b.column_width && a.font_size == b.font_size && a.generation == b.generation &&
           a.colour_a == b.colour_a && a.colour_b == b.colour_b;
}

// A block shows an image that just loaded, or the details summary the user
// toggled: it is laid out anew even though its key is unchanged.
bool block_needs_relayout(const BlockLayout& block, const std::vector<std::string>& loaded,
                          const std::optional<std::string>& details) {
    for (const PreviewPiece& piece : block.pieces) {
        if (const ImagePiece* image = piece.as<ImagePiece>()) {
            // Comparing as filesystem paths goes element by element, so a doubled separator does
            // not make two spellings of one file differ.
            for (const std::string& path : loaded)
                if (std::filesystem::path(image->path) == std::filesystem::path(path)) return true;
        } else if (const LinkPiece* link = piece.as<LinkPiece>()) {
            if (details && link->target && *link->target == *details) return true;
        }
    }
    return false;
}

// The preview's scroll for the source shown from the fractional visual
// row `scroll_rows` on.
std::optional<float> preview_y_for_source(const editor::Document& doc, const PreviewLayout& layout,
                                          float scroll_rows) {
    // A negative or non-finite scroll becomes 0, since it is converted to an unsigned row next.
    const float top = std::isfinite(scroll_rows) ? std::max(0.0f, scroll_rows) : 0.0f;
    const editor::LineRow at = doc.line_at_visual_row(uint64_t(std::floor(top)));
    const float rows = float(1 + doc.rows().extra_rows_of(at.line));
    const float fraction = top - std::floor(top);
    const float position = float(at.line) + (fraction + float(at.row)) / std::max(rows, 1.0f);
    return layout.y_of_source_line(doc.text().len_lines(), position);
}

// Scrolls by the least amount that shows the caret with some room around it, and leaves the scroll
// alone when it is already in view.
void keep_caret_in_view(MarkdownPreviewState& md, const PreviewLayout& layout, uint64_t caret,
                        const Rect& pane) {
    const CaretBox box = layout.position_of_offset(caret);
    if (!box.found) return;
    const float stored = md.shown_scroll();
    // The room is one caret height, but at most a quarter of the pane, so that a tall caret box
    // does not use up a small pane.
    const float margin = std::min(box.height, pane.height / 4);
    if (box.top - margin < stored)
        md.set_scroll(box.top - margin);
    else if (box.top + box.height + margin > stored + pane.height)
        md.set_scroll(box.top + box.height + margin - pane.height);
}

// Beside its source the preview follows the source's scroll; alone in the editor area it takes
// over the source's place once, on request.
void follow_source(App& app, MarkdownPreviewState& md, const PreviewLayout& layout, const Rect& pane) {
    editor::Document* doc = app.active_document();
    if (!doc || md.document_id != doc->id) return;
    if (!(pane == app.layout.editor_area)) {
        const PreviewSourceSync key{doc->id, doc->scroll_y, md.content_height};
        // Nothing changed since the last sync, so the preview keeps its own scroll. Without this
        // check it could not be scrolled apart from the source. The content height counts as a
        // change because the same source line may then sit elsewhere.
        if (md.source_sync && md.source_sync->document == key.document &&
            md.source_sync->scroll_rows == key.scroll_rows && md.source_sync->stamp == key.stamp)
            return;
        if (std::optional<float> y = preview_y_for_source(*doc, layout, doc->scroll_y)) md.set_scroll(*y);
        md.source_sync = key;
        return;
    }
    if (md.scroll_to_source != doc->id) return;
    // Cleared before the lookup, so the request is used up even when no position is found.
    md.scroll_to_source.reset();
    if (std::optional<float> y = preview_y_for_source(*doc, layout, doc->scroll_y)) md.set_scroll(*y);
}

void jump_to_pending_anchor(App& app, MarkdownPreviewState& md) {
    // An anchor meant for another document stays pending until that document is shown.
    if (!app.pending_preview_anchor || app.pending_preview_anchor->document != md.document_id) return;
    const std::string anchor = std::move(app.pending_preview_anchor->anchor);
    // Taken out before the jump, so a heading that is not found gives one notice and not one per
    // frame.
    app.pending_preview_anchor.reset();
    if (std::optional<float> y = app.jump_to_preview_anchor(anchor))
        app.scroll_markdown_preview(*y);
    else
        app.show_notice(i18n::format_message_current("preview-markdown-heading-not-found"));
}

void start_image_loads(App& app, std::vector<ImageLoad> loads) {
    if (loads.empty()) return;
    start_markdown_image_loads(std::move(loads), ImageLoadReport{app.results.markdown.sender, app.proxy,
                                                                 EventTarget::of(app.window_id)});
}

void draw_scrollbar(render::Canvas& canvas, const Rect& pane, float scroll, float scroll_height,
                    const render::Theme& theme) {
    const float greatest = std::max(0.0f, scroll_height - pane.height);
    // Content that fits has no scrollbar, and the division by `greatest` below needs it to be
    // above 0.
    if (!(greatest > 0)) return;
    // A pane of 400 with content of 1600 gives a thumb of 100. At scroll 600 of 1200 it starts 300
    // × 600 / 1200 = 150 down, plus the inset of 2.
    const float thumb = std::max(THUMB_MIN, pane.height * pane.height / scroll_height);
    const Rect rect{pane.x + pane.width - 7, pane.y + (pane.height - thumb) * scroll / greatest + 2, 4,
                    thumb - 4};
    canvas.fill_rect_in_clip(rect, theme.color(ThemeSlot::ScrollbarThumb), {2, 2, 2, 2}, pane);
}

// What the relayout of this frame leaves for the animation set up.
struct Relayout {
    // Stays empty when the old blocks could not be taken over or the preview had no focus; the
    // paint then leaves the current animation as it is.
    std::optional<std::vector<CapturedBlock>> captured;
    std::optional<LayoutReveal> old_reveal;
};

} // namespace

PreviewGeometry preview_geometry(const Rect& pane, float editor_font_size) {
    PreviewGeometry g;
    // A pane 1000 wide has margins of 32 and a column capped at 880, starting 60 in. A pane 500
    // wide has margins of 20 and a column of 460.
    g.margin = pane.width >= WIDE_PANE ? WIDE_MARGIN : NARROW_MARGIN;
    g.column_width = std::floor(std::min(MAX_COLUMN, std::max(1.0f, pane.width - 2 * g.margin)));
    g.column_left = round_away(pane.x + (pane.width - g.column_width) / 2);
    // An editor font of 14 gives 17.23, rounded to 17.
    g.font_size = round_away(editor_font_size * FONT_FACTOR);
    return g;
}

LayoutReveal layout_reveal_of(const BlockReveal& reveal, const std::string& preedit) {
    LayoutReveal shown;
    shown.caret_kind = reveal.caret_kind;
    shown.caret_value = reveal.caret_value;
    shown.block = reveal.block;
    shown.caret = reveal.caret;
    shown.anchor = reveal.anchor;
    shown.extra = reveal.extra;
    // While text is being composed the caret kind and value of the reveal are replaced, so the
    // composed text becomes part of what same_reveal compares.
    if (reveal.preedit_shown || reveal.preedit_active) {
        shown.caret_kind = 1;
        shown.caret_value = reveal.preedit_offset;
        shown.preedit = preedit;
    }
    return shown;
}

bool same_reveal(const std::optional<LayoutReveal>& a, const std::optional<LayoutReveal>& b) {
    if (!a || !b) return !a && !b;
    // Caret and anchor take part, so moving the caret within a revealed block already calls for a
    // new layout.
    return a->caret_kind == b->caret_kind && a->block == b->block && a->caret == b->caret &&
           a->anchor == b->anchor && a->extra == b->extra &&
           (a->caret_kind == 0 || a->caret_value == b->caret_value) && a->preedit == b->preedit;
}

std::optional<BlockReveal> block_reveal(const App& app) {
    if (!app.markdown_preview_focused()) return std::nullopt;
    const std::optional<MarkdownCaretBlock> at = app.markdown_block_at_caret();
    if (!at) return std::nullopt;
    const editor::Document& doc = *app.active_document();
    const platform::Rope& rope = *doc.text().rope();
    BlockReveal reveal;
    reveal.block = at->block;
    reveal.source_start = at->block_start;
    reveal.source_end = at->block_end;
    reveal.caret = at->caret;
    // The document counts the anchor in characters and the reveal in bytes. The clamp keeps an
    // anchor beyond the text's end from being looked up.
    reveal.anchor = rope.char_to_byte(std::min<uint64_t>(doc.primary_anchor, rope.len_chars()));
    reveal.extra = at->version;
    reveal.preedit_offset = at->caret;
    if (!app.input_state.preedit_editor.empty()) {
        reveal.preedit_shown = 1;
        reveal.preedit_active = 1;
    }
    return reveal;
}

void paint_markdown_preview(App& app, render::Canvas& canvas, const Rect& pane) {
    const render::Theme& theme = *app.theme;
    MarkdownPreviewState& md = app.previews->markdown_preview;
    canvas.fill_rect_in_clip(pane, theme.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    md.viewport = pane;
    // Hit regions describe what this frame paints. They are cleared before the early return so
    // that a preview without a document leaves no old ones behind.
    md.regions.clear();
    md.code_blocks.clear();
    md.copy_text.reset();
    if (!md.document) return;

    const PreviewGeometry g = preview_geometry(pane, app.fonts.editor_font_size);
    const PreviewLayoutKey key{theme.color(ThemeSlot::Text), theme.color(ThemeSlot::EditorBackground),
                               md.image_generation, g.column_width, g.font_size};
    std::optional<std::pair<float, float>> pointer;
    // The blocks get a pointer only when the frame's hover target is none, so they do not react
    // underneath something else that is hovered.
    if (app.frame.pointer_inside && app.frame.hover_target.kind == PointerTargetKind::None)
        pointer = std::pair(app.frame.pointer_x, app.frame.pointer_y);

    const editor::Document* doc = app.active_document();
    // The caret of another document than the one shown says nothing here.
    const bool focused = doc && md.document_id == doc->id && app.markdown_preview_focused();
    const std::optional<uint64_t> caret = focused ? caret_byte_offset(app) : std::nullopt;
    const uint64_t version = doc ? doc->version() : 0;

    // The block under the caret shows its source once the caret moved or
    // the text changed since the preview was last looked at.
    std::optional<BlockReveal> reveal;
    std::optional<LayoutReveal> frame_reveal;
    if (focused && caret && doc) {
        // The first focused frame has no memory to compare with, so focusing the preview does not
        // by itself count as a caret move. This reads the memory of the last frame and must come
        // before the update further down.
        if (md.caret_memory && md.caret_memory->document == doc->id &&
            (md.caret_memory->caret != *caret || md.caret_memory->version != version))
            md.reveal_document = doc->id;
        if (md.reveal_document == doc->id) reveal = block_reveal(app);
        if (reveal) frame_reveal = layout_reveal_of(*reveal, app.input_state.preedit_editor);
    }

    // Loaded paths and the details action are taken once, so each of them forces a single
    // relayout. Both are cleared explicitly because a moved-from optional still counts as holding
    // a value.
    std::vector<std::string> loaded = std::move(md.loaded_image_paths);
    md.loaded_image_paths.clear();
    std::optional<std::string> details = std::move(md.last_details_action);
    md.last_details_action.reset();

    const Instant now = shell::monotonic_now();
    Relayout relayout;
    // The stored layout is kept only if all of this holds. A changed reveal alone leads to a new
    // pass, though unchanged blocks can still be handed over to it.
    const bool reuse = md.layout && blocks_reusable(md.layout->key, key) &&
                       md.layout->document == md.document && same_reveal(md.layout->reveal, frame_reveal) &&
                       !details && loaded.empty();
    if (!reuse) {
        // A selection made in another document has no meaning in the new one. This must be tested
        // while the old layout is still stored.
        if (!md.layout || md.layout->document != md.document) md.selection.reset();
        md.search_document.reset();
        const bool same_document = md.layout && md.layout->document == md.document;
        // The caret's line stays where it was on screen when blocks above
        // it change height, unless the text changed.
        std::optional<float> remembered;
        if (same_document && focused && caret) {
            const std::optional<LayoutReveal>& old = md.layout->reveal;
            // The reveal's `extra` is the version of the text, so an edit between the two layouts
            // drops the remembered place. A reveal that appears or goes away drops it as well.
            if (old.has_value() == frame_reveal.has_value() && (!old || old->extra == frame_reveal->extra)) {
                const CaretBox box = md.layout->position_of_offset(*caret);
                // Measured without the inset, since the margin may differ between the two layouts.
                if (box.found) remembered = box.top - md.layout->top_inset;
            }
        }
        LaidOutBlocks previous;
        if (md.layout && blocks_reusable(md.layout->key, key)) {
            if (focused) {
                // Positions are captured before the blocks are moved out, as the old layout has
                // none left afterwards.
                relayout.captured =
                    capture_block_positions(*md.layout, md.relayout_animation, md.shown_scroll(), now);
                relayout.old_reveal = md.layout->reveal;
            }
            previous = std::move(md.layout->blocks);
            // Blocks whose image or details state changed would otherwise be taken over with their
            // old height and content.
            if (!loaded.empty() || details)
                std::erase_if(previous, [&](const auto& pair) {
                    return pair.second && block_needs_relayout(*pair.second, loaded, details);
                });
        }
        LayoutPassInputs inputs;
        inputs.fonts = &canvas.fonts;
        inputs.theme = &theme;
        inputs.text = doc ? doc->text().rope() : nullptr;
        if (doc) inputs.path = doc->path;
        // Remote images are shown unless the setting says otherwise.
        inputs.remote_images = app.settings.markdown.remote_images.value_or(true);
        inputs.caches = &md.layout_cache;
        inputs.images = &md.images;
        inputs.open_details = &md.open_details;
        if (reveal && (reveal->preedit_shown || reveal->preedit_active))
            inputs.preedit = app.input_state.preedit_editor;
        PreviewLayout fresh;
        LayoutPassResult pass =
            layout_markdown_preview(fresh, inputs, md.document, key, reveal, std::move(previous));
        start_image_loads(app, std::move(pass.image_loads));
        md.content_height = fresh.content_height + 2 * g.margin;
        // Caret tops include the inset; the old one was taken out above.
        fresh.top_inset = g.margin;
        if (remembered) {
            const CaretBox box = fresh.position_of_offset(*caret);
            if (box.found) {
                // If the caret was 300 below the top of the content and is now at 340, the scroll
                // grows by 40 and the line stays put on screen.
                const float shift = (box.top - g.margin) - *remembered;
                // Differences under half a logical pixel are ignored, so they do not nudge the
                // scroll.
                if (std::fabs(shift) >= MIN_PLACE_SHIFT) md.set_scroll(md.shown_scroll() + shift);
            }
        }
        md.layout = std::move(fresh);
    }

    // Set on reuse too, because the margin can change while the column does not: panes 599 and 623
    // wide both have a column of 559, with margins of 20 and 32.
    md.layout->top_inset = g.margin;
    md.layout->column_left = g.column_left;
    md.content_height = md.layout->content_height + 2 * g.margin;

    // The caret stays in view while it moves in the focused preview.
    if (focused && caret && doc) {
        if (md.caret_memory && md.caret_memory->document == doc->id) {
            const bool moved = md.caret_memory->caret != *caret || md.caret_memory->version != version;
            md.caret_memory->caret = *caret;
            md.caret_memory->version = version;
            // Only a caret that moved, or an edit, scrolls the preview. Scrolling away from a
            // resting caret is left alone.
            if (moved && md.reveal_document == doc->id) keep_caret_in_view(md, *md.layout, *caret, pane);
        } else {
            md.caret_memory = PreviewCaretMemory{doc->id, *caret, version};
        }
    } else {
        // Forgetting the caret without focus means that moves made elsewhere do not count as moves
        // here later.
        md.caret_memory.reset();
    }
    // Runs after the caret's own scrolling, so beside a source that scrolled the source decides. A
    // pending anchor comes last and overrides both.
    follow_source(app, md, *md.layout, pane);
    jump_to_pending_anchor(app, md);

    ZAND_INVARIANT(md.layout.has_value(), "刚放进去");
    const PreviewLayout& layout = *md.layout;
    const float greatest = std::max(0.0f, md.content_height - pane.height);
    // The limit applies to this frame's painting only; the stored scroll is not written back here.
    const float scroll = std::min(md.shown_scroll(), greatest);

    if (relayout.captured) {
        std::optional<RelayoutAnimation> plan = plan_relayout_animation(
            *relayout.captured, relayout.old_reveal, layout, scroll, theme.color(ThemeSlot::Text));
        if (plan) plan->animation = start_animation(app, RELAYOUT_ANIMATION_DURATION);
        // A plan whose animation does not run is dropped together with any earlier one, so the
        // blocks stand at their final places at once.
        if (plan && plan->animation.running())
            md.relayout_animation = std::move(plan);
        else
            md.relayout_animation.reset();
    }

    // The frame has a caret once the caret's block is shown as source.
    const bool caret_shown = focused && caret && doc && md.reveal_document == doc->id;
    BlockPaintFrame frame;
    frame.layout = &layout;
    frame.column_left = g.column_left;
    frame.pane = pane;
    frame.scroll = scroll;
    frame.margin = g.margin;
    frame.pointer = pointer;
    frame.theme = &theme;
    frame.images = &md.images;
    std::vector<float> offsets;
    std::vector<FadingRuns> fading;
    if (const std::optional<RelayoutAnimation>& animation = md.relayout_animation) {
        offsets.reserve(animation->offsets.size());
        // Offsets and fade are sampled at the same `now` that the capture used, so the parts of
        // one frame do not drift apart.
        for (size_t i = 0; i < animation->offsets.size(); ++i)
            offsets.push_back(animation->offset_of(i, now));
        for (const NewTextRuns& runs : animation->new_text)
            fading.push_back({runs.block, runs.pieces});
        frame.motion.band_clip = animation->moves_blocks();
        frame.motion.fade = animation->fade(now);
    }
    frame.motion.offsets = offsets;
    frame.motion.fading = fading;
    frame.highlights = preview_highlights(app, caret_shown);
    // Besides painting, this fills the hit regions, code blocks and copy text cleared at the start
    // of the frame.
    const BlockPaintOutcome outcome =
        paint_preview_blocks(canvas, frame, {&md.regions, &md.code_blocks, &md.copy_text});

    // Painted after the blocks to lie on top of them, and its regions are added after theirs.
    if (outcome.table_menu) paint_table_menu(canvas, pane, *outcome.table_menu, pointer, theme, md.regions);

    PreviewCaretFrame marks;
    marks.layout = &layout;
    marks.pane = pane;
    marks.scroll = scroll;
    marks.margin = g.margin;
    marks.column_left = g.column_left;
    marks.font_size = g.font_size;
    marks.theme = &theme;
    marks.split = !(pane == app.layout.editor_area);
    if (caret_shown) marks.caret = caret;
    // The caret gets the same offsets as the blocks and so travels with its block during the
    // animation.
    marks.offsets = offsets;
    paint_preview_caret(app, canvas, marks);

    std::vector<ImageRenditionRequest> renditions;
    renditions.reserve(outcome.images.size());
    // Renditions are requested for the images this paint reported, at the sizes it reported, so
    // the list is complete only after the blocks are painted.
    for (const PreviewImageRequest& request : outcome.images)
        renditions.push_back({request.path, request.width, request.height});
    submit_image_renditions(app, renditions);

    draw_scrollbar(canvas, pane, scroll, md.content_height, theme);
}

} // namespace zand::app
