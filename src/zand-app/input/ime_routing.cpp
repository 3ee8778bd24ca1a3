// Input-method text of a window: the preedit shown while a text is being
// composed, and committed text, which goes to whatever has the focus: the
// editor (through a comparison to the file it shows), the terminal, or the
// focused field with its live reaction.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/settings/state/model.h"
#include "zand-editor/edit_action.h"
#include "zand-workspace/file_tree.h"
#include "zand-workspace/search_results.h"

#include <utility>

namespace zand::app {

using editor::EditAction;
using editor::EditActionKind;

namespace {

// The views without a text field of their own show the preedit at their
// caret.
bool preedit_at_caret(Focus focus) {
    return focus == Focus::Editor || focus == Focus::FileTree || focus == Focus::SearchResults ||
           focus == Focus::Terminal || focus == Focus::SettingsPage || focus == Focus::GitChangeList;
}

} // namespace

void App::handle_ime_input(const shell::ImeInput& input) {
    using Kind = shell::ImeInput::Kind;
    switch (input.kind) {
    case Kind::Enabled:
        break;
    case Kind::Preedit:
        // The cursor range within the preedit is not shown.
        (preedit_at_caret(focus) ? input_state.preedit_editor : input_state.preedit_field) = input.text;
        break;
    case Kind::Disabled:
        input_state.preedit_editor.clear();
        input_state.preedit_field.clear();
        break;
    case Kind::Commit:
        input_state.preedit_editor.clear();
        input_state.preedit_field.clear();
        if (std::exchange(input_state.drop_next_commit, std::nullopt) == input.text) break;
        // Nothing behind an open question changes.
        if (dialog) break;
        commit_text(*this, input.text);
        break;
    }
    needs_redraw = true;
}

void commit_text(App& app, const std::string& text) {
    switch (app.focus) {
    case Focus::Editor: {
        if (text.empty()) return;
        // Typing goes to the source even while the preview beside it had
        // the keys.
        app.return_keys_to_source();
        if (std::optional<App::FollowingDiff> diff = app.active_following_diff()) {
            // A diff tab of a work-tree file edits that file's open document,
            // and stays in front, following it.
            std::optional<size_t> file_tab = app.document_for_path(diff->path, false).index;
            if (!file_tab) return;
            app.edit_through_comparison(diff->tab, *file_tab, [&] {
                app.apply_edit_action(EditAction::with_text(EditActionKind::InsertText, text));
            });
            return;
        }
        app.apply_edit_action(EditAction::with_text(EditActionKind::InsertText, text));
        return;
    }
    // These take no text.
    case Focus::FileTree:
    case Focus::SearchResults:
    case Focus::SettingsPage:
    case Focus::GitChangeList:
        return;
    case Focus::Terminal:
        if (!text.empty()) app.send_terminal_input(text);
        return;
    default:
        break;
    }
    // A focus whose field is closed drops the text.
    TextField* field = app.field_of_focus();
    if (!field) return;
    if (field->insert_text(text)) app.field_changed();
    // Even a refused text shows the caret at once.
    app.restart_caret_blink();
}

} // namespace zand::app
