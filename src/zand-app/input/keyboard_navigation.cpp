// The focused element's own keys, for the keys no binding took: the editor
// area's and quick open's. The file tree's are in tree_keys.cpp.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/workspace/state/tab_shows.h"
#include "zand-editor/edit_action.h"
#include "zand-preview/markdown/markdown_table_cells.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zand::app {

using editor::ACTION_BY_WORD;
using editor::ACTION_EXTEND;
using editor::EditAction;
using editor::EditActionKind;
using shell::KeyEvent;
using shell::NamedKey;

namespace {

constexpr float TO_END = std::numeric_limits<float>::infinity();

// The edit a named key makes in a text document. Ctrl is the word modifier
// and Shift the extend modifier; other modifiers leave the key as it is,
// except that Alt keeps Up and Down from moving the caret (Alt+Up and
// Alt+Down move lines, and a declined move must not become a caret move).
std::optional<EditAction> editor_key_action(NamedKey key, bool ctrl, bool shift, bool alt) {
    uint8_t word = ctrl ? ACTION_BY_WORD : 0;
    uint8_t extend = shift ? ACTION_EXTEND : 0;
    switch (key) {
    case NamedKey::ArrowLeft:
        return EditAction::of(EditActionKind::MoveLeft, word, extend);
    case NamedKey::ArrowRight:
        return EditAction::of(EditActionKind::MoveRight, word, extend);
    case NamedKey::ArrowUp:
        if (alt) return std::nullopt;
        return EditAction::of(EditActionKind::MoveUp, extend);
    case NamedKey::ArrowDown:
        if (alt) return std::nullopt;
        return EditAction::of(EditActionKind::MoveDown, extend);
    case NamedKey::PageUp:
        return EditAction::of(EditActionKind::PageUp, extend);
    case NamedKey::PageDown:
        return EditAction::of(EditActionKind::PageDown, extend);
    case NamedKey::Home:
        return EditAction::of(ctrl ? EditActionKind::DocumentStart : EditActionKind::LineHome, extend);
    case NamedKey::End:
        return EditAction::of(ctrl ? EditActionKind::DocumentEnd : EditActionKind::LineEnd, extend);
    case NamedKey::Enter:
        return EditAction::of(EditActionKind::Newline);
    case NamedKey::Tab:
        return EditAction::of(shift ? EditActionKind::OutdentLines : EditActionKind::Tab);
    case NamedKey::Backspace:
        return EditAction::of(EditActionKind::DeleteBackward, word);
    case NamedKey::Delete:
        return EditAction::of(EditActionKind::DeleteForward, word);
    default:
        return std::nullopt;
    }
}

// A Markdown preview edited in place: row edits of the table at the caret
// with Ctrl, else the Markdown-aware keys. True when the key was taken.
bool markdown_preview_key(App& app, const KeyEvent& key, bool ctrl, bool shift, bool alt) {
    if (key.kind != KeyEvent::Kind::Named || alt) return false;
    if (ctrl) {
        std::optional<MarkdownCaretBlock> block = app.markdown_block_at_caret();
        if (!block || !block->table) return false;
        if (key.named == NamedKey::Enter && !shift) return app.edit_markdown_table("row");
        if (key.named == NamedKey::Backspace && shift) return app.edit_markdown_table("delete-row");
        return false;
    }
    switch (key.named) {
    case NamedKey::Enter:
        if (!shift && app.markdown_table_tab(preview::TableMove::ToNextRow)) return true;
        return app.markdown_enter(shift);
    case NamedKey::Tab:
        if (app.markdown_table_tab(shift ? preview::TableMove::ToPreviousCell
                                         : preview::TableMove::ToNextCell))
            return true;
        return app.markdown_indent_list_item(shift);
    case NamedKey::ArrowLeft:
    case NamedKey::ArrowRight:
        return app.markdown_arrow_key(key.named == NamedKey::ArrowRight);
    case NamedKey::Backspace:
        return app.markdown_backspace();
    default:
        return false;
    }
}

// The keys that edit text and so take the keys from a preview beside it.
bool editing_key(NamedKey key) {
    return key == NamedKey::Enter || key == NamedKey::Tab || key == NamedKey::Backspace ||
           key == NamedKey::Delete;
}

// A preview that takes the input scrolls with the keys. True when the key
// was taken.
bool preview_scroll_key(App& app, const KeyEvent& key, bool ctrl, bool shift) {
    float step = 2 * app.preview_line_height();
    float page = std::max(0.9f * app.preview_visible_height(), step);
    bool space = (key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Space) ||
                 (key.kind == KeyEvent::Kind::Character && key.text == " ");
    // Infinite steps go to an end; the preview clamps what lies past it.
    auto scroll_by = [&](float delta) {
        float y = app.previews->markdown_preview.shown_scroll() + delta;
        if (std::isinf(delta)) y = delta > 0 ? std::numeric_limits<float>::max() : 0;
        app.scroll_markdown_preview(y);
    };
    if (space) {
        scroll_by(shift ? -page : page);
        // The space the key also commits as text is the scroll's.
        app.input_state.drop_next_commit = " ";
        return true;
    }
    if (key.kind != KeyEvent::Kind::Named) return false;
    switch (key.named) {
    case NamedKey::PageDown:
        scroll_by(page);
        return true;
    case NamedKey::PageUp:
        scroll_by(-page);
        return true;
    case NamedKey::ArrowDown:
        scroll_by(ctrl ? TO_END : step);
        return true;
    case NamedKey::ArrowUp:
        scroll_by(ctrl ? -TO_END : -step);
        return true;
    case NamedKey::Home:
        scroll_by(-TO_END);
        return true;
    case NamedKey::End:
        scroll_by(TO_END);
        return true;
    // Esc only clears a selection; without one it goes on.
    case NamedKey::Escape:
        return app.clear_preview_selection();
    default:
        return false;
    }
}

} // namespace

void App::editor_tab_handle_key(const KeyEvent& key, bool ctrl) {
    if (!active_document()) return;
    const TabShows shows = active_tab_shows();
    // The table preview's cell cursor comes before every view of the tab.
    if (is_table_alone(shows) && table_preview_active() && table_preview_key(key.kind, key.named, ctrl))
        return;
    bool shift = input_state.modifiers.shift;
    bool alt = input_state.modifiers.alt;
    if (is_history_log(shows)) {
        git_log_tab_key(key);
        return;
    }
    if (shows == TabShows::Diff) {
        diff_view_key(key, ctrl);
        return;
    }
    if (markdown_preview_focused()) {
        if (markdown_preview_key(*this, key, ctrl, shift, alt)) return;
    } else if (preview_takes_input()) {
        if (preview_scroll_key(*this, key, ctrl, shift)) return;
        if (key.kind == KeyEvent::Kind::Named && editing_key(key.named)) return_keys_to_source();
    }
    if (merge_view_active() && merge_view_handle_key(key)) return;
    bool escape = key.kind == KeyEvent::Kind::Named && key.named == NamedKey::Escape;
    if (escape && change_popup_open()) {
        close_change_popup();
        return;
    }
    // Typed text arrives as input-method commits, not as key text.
    if (key.kind != KeyEvent::Kind::Named) return;
    if (std::optional<EditAction> action = editor_key_action(key.named, ctrl, shift, alt))
        apply_edit_action(std::move(*action));
}

void App::quick_open_handle_key(const KeyEvent& key, std::string_view text, bool ctrl) {
    if (key.kind == KeyEvent::Kind::Named) {
        switch (key.named) {
        case NamedKey::Enter:
            quick_open_accept();
            return;
        case NamedKey::ArrowDown:
            quick_open_move(1);
            return;
        case NamedKey::ArrowUp:
            quick_open_move(-1);
            return;
        case NamedKey::Escape:
            close_quick_open();
            return;
        default:
            break;
        }
    }
    // The query field's own keys, Page Up and Down and Home and End included.
    text_field_shortcut(key, text, ctrl);
}

} // namespace zand::app
