// The editor area by what the active tab holds: its text, a preview, a
// comparison, the history log, or a message panel for a file that can't be
// shown or is still being read; without a tab the start page or the welcome.
// Afterwards the split preview pane beside it.

#include "zand-app/editor/paint/editor_area_kind.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/preview/paint/image_pane.h"
#include "zand-app/preview/paint/table_pane.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/preview_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-preview/markdown/markdown_document.h"

#include <array>
#include <variant>

namespace zand::app {

using render::Rect;

namespace {

// The error line in the split pane keeps this distance from both sides; the row's middle lies the
// second value above the pane's bottom.
constexpr float PANE_TEXT_INSET = 16;
constexpr float PANE_ERROR_ROW_ABOVE_BOTTOM = 22;

// Pairs an action with its label in the current language. The return after the switch gives an
// empty label for a value that is none of the listed actions.
PanelButton button(PanelAction kind) {
    switch (kind) {
    case PanelAction::OpenAnyway:
        return {kind, ZAND_CACHED_MESSAGE("editor-open-anyway")};
    case PanelAction::Retry:
        return {kind, ZAND_CACHED_MESSAGE("editor-retry")};
    case PanelAction::OpenWithDefaultApp:
        return {kind, ZAND_CACHED_MESSAGE("editor-open-with-default-app")};
    case PanelAction::RevealInFolder:
        return {kind, ZAND_CACHED_MESSAGE("common-reveal-in-folder")};
    case PanelAction::ShowSource:
        return {kind, ZAND_CACHED_MESSAGE("editor-show-source")};
    }
    return {kind, {}};
}

// The number of buttons is part of the type, so the labels need no allocation. A panel without
// buttons passes an array of size 0, which still reaches `draw_message_panel` and so leaves the
// window an empty button list.
template <size_t N>
void message_panel(App& app, render::Canvas& canvas, std::string_view text,
                   const std::array<PanelAction, N>& kinds) {
    std::array<PanelButton, N> buttons;
    for (size_t i = 0; i < N; ++i)
        buttons[i] = button(kinds[i]);
    draw_message_panel(app, canvas, text, buttons);
}

std::string preview_failed_text(std::string_view reason) {
    return i18n::format_message_current("editor-preview-failed", i18n::MessageArgs().set("reason", reason));
}

// A file tab whose text is in memory as usual: no placeholder, not a large
// document, read already, with a path.
bool ordinary_file_tab(const editor::Document& doc) {
    return !doc.unsupported && !doc.text().is_large() && !doc.pending && doc.path.has_value();
}

// The buttons of a placeholder: what can be done instead of showing it.
void unsupported_panel(App& app, render::Canvas& canvas, const editor::UnsupportedFile& file) {
    using K = PanelAction;
    std::string text = file.fmt();
    switch (file.kind) {
    // Only a binary file can be opened as text after all; one that is too large gets no such
    // button, and the remaining kinds offer another try instead.
    case editor::UnsupportedKind::Binary:
        message_panel(app, canvas, text, std::array{K::OpenAnyway, K::OpenWithDefaultApp, K::RevealInFolder});
        break;
    case editor::UnsupportedKind::TooLarge:
        message_panel(app, canvas, text, std::array{K::OpenWithDefaultApp, K::RevealInFolder});
        break;
    case editor::UnsupportedKind::Image:
    case editor::UnsupportedKind::Workbook:
    case editor::UnsupportedKind::Unreadable:
        message_panel(app, canvas, text, std::array{K::Retry, K::RevealInFolder});
        break;
    }
}

// `shows` must have been worked out for this same tab: it decides which optional parts of the
// document are read without a check, namely `image_preview` for an image, `table_preview` for a
// table and `unsupported` for a placeholder. The wrong pairing would dereference an empty
// optional.
void draw_tab_view(App& app, render::Canvas& canvas, size_t tab, TabShows shows) {
    using K = PanelAction;
    editor::Document& doc = app.documents.documents[tab];
    const Rect area = app.layout.editor_area;

    switch (shows) {
    case TabShows::Image:
        // Still loading: the area's background stays.
        if (auto* ready = std::get_if<editor::ImagePreviewReady>(&*doc.image_preview))
            paint_image_preview(app, canvas, doc.id,
                                std::static_pointer_cast<const preview::PreviewImage>(ready->image), area);
        else if (auto* failed = std::get_if<editor::ImagePreviewFailed>(&*doc.image_preview))
            message_panel(app, canvas, preview_failed_text(failed->message), std::array{K::ShowSource});
        break;
    case TabShows::Table:
    case TabShows::TableOverHistoryLog: {
        const auto& source = doc.table_preview->source;
        // A table that is neither loaded nor failed paints nothing here, like an image still
        // loading.
        if (std::holds_alternative<editor::TableLoaded>(source))
            paint_table_preview(app, canvas, tab, area);
        else if (auto* failed = std::get_if<editor::TableFailed>(&source)) {
            std::string text = preview_failed_text(failed->message);
            // A document standing in as a placeholder is not offered its source; it gets another
            // try or the default application instead.
            if (doc.unsupported)
                message_panel(app, canvas, text, std::array{K::Retry, K::OpenWithDefaultApp});
            else
                message_panel(app, canvas, text, std::array{K::ShowSource});
        }
        break;
    }
    case TabShows::MarkdownPreview:
        paint_markdown_preview(app, canvas, area);
        break;
    case TabShows::Diff:
        draw_diff_tab(app, canvas, tab);
        break;
    case TabShows::HistoryLog:
        draw_git_log_tab(app, canvas, tab);
        break;
    // Both reading states share a panel that names the document and has no buttons.
    case TabShows::Reading:
    case TabShows::MarkdownPreviewReading:
        message_panel(app, canvas,
                      i18n::format_message_current("editor-reading",
                                                   i18n::MessageArgs().set("name", doc.display_name())),
                      std::array<PanelAction, 0>{});
        break;
    case TabShows::Text:
        app.draw_editor_area(canvas, tab);
        break;
    case TabShows::Placeholder:
        unsupported_panel(app, canvas, *doc.unsupported);
        break;
    // The caller paints these two itself, since they come without a tab index; they are listed so
    // that the switch covers them.
    case TabShows::StartPage:
    case TabShows::Welcome:
        break;
    }
}

// While the splitter is dragged it stays lit even when the pointer has left it. Otherwise the
// pointer must be inside the window and on the divider, whose right and bottom edges don't count.
bool splitter_hot(const App& app) {
    if (app.input_state.pointer_drag.kind == PointerDrag::Kind::PreviewSplit) return true;
    const Rect& d = app.layout.split_divider;
    float x = app.frame.pointer_x, y = app.frame.pointer_y;
    return app.frame.pointer_inside && x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
}

// Paints background and dividing line first, then one of three contents. Markdown and table return
// early; SVG and every document without a kind fall through to the picture at the end, where the
// document id decides whether there is anything to show.
void draw_split_preview(App& app, render::Canvas& canvas, size_t tab) {
    const Rect pane = app.layout.split_preview;
    if (!paintable(pane)) return;
    const editor::Document& doc = app.documents.documents[tab];
    const render::Theme& colors = *app.theme;
    std::optional<editor::PreviewKind> kind;
    // A placeholder, a large document, one still being read or one without a path gets no kind
    // from its path.
    if (ordinary_file_tab(doc)) {
        if (editor::is_svg_path(*doc.path))
            kind = editor::PreviewKind::Svg;
        else if (editor::is_markdown_path(*doc.path))
            kind = editor::PreviewKind::Markdown;
        else if (editor::is_table_path(*doc.path))
            kind = editor::PreviewKind::Table;
    }
    canvas.fill_rect_in_clip(pane, colors.color(ThemeSlot::EditorBackground), {}, canvas.clip);
    // The line lies one pixel left of the pane, so it is clipped to the canvas's clip and not to
    // the pane, which would cut it off.
    canvas.fill_rect_in_clip({pane.x - 1, pane.y, 1, pane.height},
                             colors.color(splitter_hot(app) ? ThemeSlot::Accent : ThemeSlot::Divider), {},
                             canvas.clip);

    if (kind == editor::PreviewKind::Markdown) {
        paint_markdown_preview(app, canvas, pane);
        return;
    }
    if (kind == editor::PreviewKind::Table) {
        // The table painter takes a place in the document list, so the document is looked up by
        // its id, and the first match ends the search.
        const auto& list = app.documents.documents;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].id == doc.id) {
                paint_table_preview(app, canvas, i, pane);
                break;
            }
        return;
    }
    // The SVG loaded for this tab beside its source; an older picture stays
    // under the error of a newer version that failed.
    const SplitSvgPreview& svg = app.previews->split_svg;
    // There is one split SVG for the window, not one per tab. Without the id check a tab could
    // show the picture that was loaded for another.
    if (!svg.shown || svg.document_id != doc.id) return;
    // Picture first, then the error, so the message lies on top. Both are tested separately
    // because both can be present.
    if (svg.image) paint_image_preview(app, canvas, doc.id, svg.image, pane);
    if (svg.error) {
        float size = app.fonts.ui_font_size_small;
        std::string text = preview_failed_text(*svg.error);
        // A pane 400 wide leaves 400 - 2 * 16 = 368 for the text; what doesn't fit is left out in
        // the middle, so the start and the end of the message stay readable.
        ElidedText shown =
            elide_text(canvas, text, ElideMode::Middle, size, pane.width - 2 * PANE_TEXT_INSET);
        float baseline = ui_text_baseline(app, pane.y + pane.height - PANE_ERROR_ROW_ABOVE_BOTTOM, size);
        canvas.draw_text(1, false, false, shown.view(), size, pane.x + PANE_TEXT_INSET, baseline,
                         colors.color(ThemeSlot::Error), pane);
    }
}

} // namespace

// Resets what the last frame left behind, picks the view from `active_tab_shows`, paints it, then
// the split pane beside it, and at the end decides whether the rendered picture is kept. The
// resets have to come before any painting, because the views fill these records again.
void App::draw_editor_area_by_kind(render::Canvas& canvas) {
    // Only a panel or a diff tab painted in this frame may leave buttons to
    // press.
    hits.message_panel.clear();
    diff_targets.clear();
    // Lowered before painting and read after it. Both the tab's view and the split pane may show
    // an image, so the check must wait until both had their turn; testing earlier could drop
    // pixels the split pane still needs.
    previews->image_painted = false;
    const TabShows shows = active_tab_shows();
    if (shows == TabShows::StartPage) {
        log_painter("start page");
        draw_start_page(canvas);
    } else if (shows == TabShows::Welcome) {
        log_painter("editor welcome");
        draw_editor_welcome(*this, canvas);
    } else {
        // The index exists only with an active tab. The two branches above take the cases without
        // one, so they must stay in front of this dereference.
        size_t tab = *documents.active;
        draw_tab_view(*this, canvas, tab, shows);
        if (layout.split_preview.width > 0) draw_split_preview(*this, canvas, tab);
    }
    // An image pane that is no longer on screen takes its pixels with it.
    if (!previews->image_painted) previews->rendered_preview.reset();
}

} // namespace zand::app
