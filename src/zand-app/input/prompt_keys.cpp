// Keys of the one-line prompt overlay and of the tree's inline name box,
// which share the prompt's focus: Enter finishes, Tab hands the box back to
// the tree, Escape cancels, everything else edits the field.

#include "zand-app/app/app.h"

namespace zand::app {

namespace {

bool is_named(const shell::KeyEvent& key, shell::NamedKey named) {
    return key.kind == shell::KeyEvent::Kind::Named && key.named == named;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    size_t from = text.find_first_not_of(space);
    if (from == std::string_view::npos) return {};
    return text.substr(from, text.find_last_not_of(space) - from + 1);
}

// The Git prompts start their operations once the window runs Git jobs.
void submit_git_prompt(App& app, const PromptKind& kind, std::string_view text) {
    if (kind.tag == PromptKind::Tag::NewTag && text.empty()) return;
    app.stand_ins.record(kind.tag == PromptKind::Tag::NewTag ? "git_tag_job" : "git_stash_push_job", text);
}

} // namespace

void App::prompt_key(const shell::KeyEvent& key, std::string_view text, bool ctrl) {
    const bool naming = tree_view.name_edit.has_value();
    if (is_named(key, shell::NamedKey::Enter)) {
        if (naming) {
            commit_tree_edit();
            return;
        }
        if (!prompt_field) return;
        std::string typed = std::move(prompt_field->text);
        PromptKind kind = std::exchange(prompt_kind, PromptKind{});
        prompt_field.reset();
        focus = Focus::Editor;
        switch (kind.tag) {
        case PromptKind::Tag::GoToLine:
            open_location_spec(typed);
            break;
        case PromptKind::Tag::StashMessage:
        case PromptKind::Tag::NewTag:
            submit_git_prompt(*this, kind, trimmed(typed));
            break;
        }
        relayout();
        needs_redraw = true;
        return;
    }
    if (is_named(key, shell::NamedKey::Tab) && naming) {
        focus = Focus::FileTree;
        return;
    }
    if (is_named(key, shell::NamedKey::Escape)) {
        input_state.preedit_field.clear();
        if (naming) {
            tree_view.name_edit.reset();
            tree_view.name_error.clear();
            tree_view.new_entry_row.reset();
            tree_commands.edit.reset();
            focus = Focus::FileTree;
        } else {
            prompt_field.reset();
            prompt_kind = PromptKind{};
            focus = Focus::Editor;
        }
        relayout();
        needs_redraw = true;
        return;
    }
    text_field_shortcut(key, text, ctrl);
}

} // namespace zand::app
