// Keys of the one-line prompt overlay and of the tree's inline name box,
// which share the prompt's focus: Enter finishes, Tab hands the box back to
// the tree, Escape cancels, everything else edits the field.

#include "zand-app/app/app.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-git/operations.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

namespace zand::app {

namespace {

bool is_named(const shell::KeyEvent& key, shell::NamedKey named) {
    return key.kind == shell::KeyEvent::Kind::Named && key.named == named;
}

// A stash (its message may be empty) or a tag (an empty name starts
// nothing), each one Git operation.
void submit_git_prompt(App& app, PromptKind kind, std::string_view text) {
    const std::string name = platform::utf8_lossy(text);
    if (kind.tag == PromptKind::Tag::StashMessage) {
        (void)app.start_git_operation(i18n::format_message_current("git-op-stash"),
                                      [message = name](git::OperationRequest r) mutable {
                                          git::git_stash_push_job(std::move(r), std::move(message));
                                      });
        return;
    }
    if (name.empty()) return;
    git::TagAction action{name, std::move(kind.commit)};
    (void)app.start_git_operation(
        i18n::format_message_current("git-op-new-tag", i18n::MessageArgs().set("name", name)),
        [action = std::move(action)](git::OperationRequest r) mutable {
            git::git_tag_job(std::move(r), std::move(action));
        });
}

} // namespace

void prompt_key(App& app, const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    const bool naming = app.tree_view.name_edit.has_value();
    if (is_named(key, shell::NamedKey::Enter)) {
        if (naming) {
            app.commit_tree_edit();
            return;
        }
        if (!app.prompt_field) return;
        std::string typed = std::move(app.prompt_field->text);
        PromptKind kind = std::exchange(app.prompt_kind, PromptKind{});
        app.prompt_field.reset();
        app.focus = Focus::Editor;
        switch (kind.tag) {
        case PromptKind::Tag::GoToLine:
            app.open_location_spec(typed);
            break;
        case PromptKind::Tag::StashMessage:
        case PromptKind::Tag::NewTag:
            submit_git_prompt(app, std::move(kind), trim_unicode_space(typed));
            break;
        case PromptKind::Tag::SavePath:
        case PromptKind::Tag::OpenFile:
        case PromptKind::Tag::OpenFolder:
            app.submit_path_prompt(std::move(kind), typed);
            break;
        }
        app.relayout();
        app.needs_redraw = true;
        return;
    }
    if (is_named(key, shell::NamedKey::Tab) && naming) {
        app.focus = Focus::FileTree;
        return;
    }
    if (is_named(key, shell::NamedKey::Escape)) {
        app.input_state.preedit_field.clear();
        if (naming) {
            app.tree_view.name_edit.reset();
            app.tree_view.name_error.clear();
            app.tree_view.new_entry_row.reset();
            app.tree_commands.edit.reset();
            app.focus = Focus::FileTree;
        } else {
            app.prompt_field.reset();
            // A Save As cancelled: a close that waited for it is abandoned.
            app.drop_unanswered_path_prompt();
            app.prompt_kind = PromptKind{};
            app.focus = Focus::Editor;
        }
        app.relayout();
        app.needs_redraw = true;
        return;
    }
    app.text_field_shortcut(key, text, ctrl);
}

} // namespace zand::app
