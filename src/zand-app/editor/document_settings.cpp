// The active document's settings from the status bar and the palette: the
// indentation style, the indentation and line breaks of the whole text
// rewritten as one undoable edit, and the language.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/paint/status_items.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-editor/whole_text_changes.h"
#include "zand-i18n/format_message.h"

#include <algorithm>

namespace zand::app {

namespace {

// Columns of an indentation step, 1 to 8.
uint64_t indent_width(const App& app, const editor::Document& doc) {
    return std::clamp<uint64_t>(editor::effective_indent_width(doc, app.document_tab_width(doc)), 1, 8);
}

// Why the whole text cannot be rewritten, as the notice says it; none when
// it can.
std::optional<std::string> whole_text_refusal(const editor::Document& doc) {
    if (std::optional<std::string> reason = doc.readonly_reason()) return reason;
    if (!doc.text().rope()) return i18n::format_message_current("editor-large-whole-file");
    return std::nullopt;
}

// A refusal of the edit is said as a notice.
void apply_whole_text_changes(App& app, editor::Document& doc, std::vector<core::TextChange> changes) {
    if (platform::ErrorOr<void> applied = editor::apply_whole_text_changes(doc, std::move(changes)); !applied)
        app.show_notice_owned(applied.error().text());
}

} // namespace

void App::open_status_bar_menu(StatusSegment segment) {
    const uint8_t segment_kind = uint8_t(segment);
    const auto hit = std::ranges::find(status_hits, segment_kind, &HitRect::id);
    if (hit == status_hits.end()) return;
    const editor::Document* doc = active_document();
    needs_redraw = true;
    switch (segment) {
    case StatusSegment::Terminal:
        toggle_terminal_panel();
        return;
    case StatusSegment::Update: {
        const uint8_t update_state = shared->update_status.borrow()->state;
        if (update_state == UpdateStatus::Ready) {
            shared->restart_requested = true;
            // The restart ends the program: every window is asked.
            request_window_close();
        } else if (update_state != UpdateStatus::Downloading) {
            // Does nothing without a pending release or while a check runs.
            start_update_download();
        }
        return;
    }
    case StatusSegment::Branch:
        break;
    default:
        if (segment_kind > uint8_t(StatusSegment::Language) || !doc) return;
        break;
    }
    const MenuKind kind =
        segment == StatusSegment::Branch
            ? MenuKind::of(MenuKindTag::GitBranchesMenu)
            : MenuKind::for_document(MenuKindTag(uint8_t(MenuKindTag::IndentationMenu) + segment_kind),
                                     doc->id);
    sidebar.menu_opener = MENU_OPENER_STATUS_SEGMENT;
    sidebar.menu_opener_index = segment_kind;
    build_context_menu(kind, hit->rect.x - 21, hit->rect.y);
    if (!context_menu) sidebar.menu_opener = MENU_OPENER_NONE;
}

void App::open_language_menu() {
    const editor::Document* doc = active_document();
    // A read-only tab (a text the window made) keeps its language.
    if (!doc || doc->readonly_reason() == i18n::format_message_current("editor-readonly-tab")) return;
    open_status_bar_menu(StatusSegment::Language);
}

void App::set_indent_style(bool tabs) {
    editor::Document* doc = active_document();
    if (!doc) return;
    const uint64_t w = indent_width(*this, *doc);
    if (tabs) {
        doc->indent_override = editor::Indentation::tabs();
        doc->tab_width_override = w;
    } else {
        doc->indent_override = editor::Indentation::spaces(w);
    }
    needs_redraw = true;
}

void App::detect_indentation() {
    editor::Document* doc = active_document();
    if (!doc) return;
    doc->indent_override.reset();
    doc->tab_width_override.reset();
    doc->indent_detected = editor::detect_indentation(doc->text());
    // What applies now: the detected style under the folder's settings.
    const editor::Indentation indent = doc->indentation();
    show_notice_owned(i18n::format_message_current(
        "workspace-indent-detected",
        i18n::MessageArgs().set("indent",
                                tab_size_label(indent.kind, indent.width, document_tab_width(*doc)))));
    relayout();
    needs_redraw = true;
}

void App::convert_indentation(bool tabs) {
    editor::Document* doc = active_document();
    if (!doc) return;
    if (std::optional<std::string> refusal = whole_text_refusal(*doc)) {
        show_notice_owned(std::move(*refusal));
        return;
    }
    apply_whole_text_changes(
        *this, *doc, editor::indentation_changes(*doc->text().rope(), indent_width(*this, *doc), tabs));
    set_indent_style(tabs);
    relayout();
    reveal_caret();
    needs_redraw = true;
}

void App::change_line_endings(core::LineEnding ending) {
    editor::Document* doc = active_document();
    if (!doc) return;
    if (std::optional<std::string> refusal = whole_text_refusal(*doc)) {
        show_notice_owned(std::move(*refusal));
        return;
    }
    apply_whole_text_changes(*this, *doc, editor::line_ending_changes(*doc->text().rope(), ending));
    doc->line_ending = ending;
    relayout();
    reveal_caret();
    needs_redraw = true;
}

void App::save_with_encoding(editor::TextEncoding encoding) {
    needs_redraw = true;
    editor::Document* doc = active_document();
    if (!doc || doc->readonly_reason()) return;
    // A large text is written as it was read: UTF-8, with or without a mark.
    const bool utf8 =
        encoding.tag == editor::TextEncodingTag::Utf8 || encoding.tag == editor::TextEncodingTag::Utf8Bom;
    if (doc->text().is_large() && !utf8) return;
    doc->encoding = encoding;
    save_command();
}

void App::set_document_language(const syntax::Language& language) {
    editor::Document* doc = active_document();
    if (!doc) return;
    doc->set_language(language);
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
