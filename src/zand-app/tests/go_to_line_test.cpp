// Go to line: the prompt and its field, reading "line:column", the jump
// with its scroll, and the places popup's count label.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/go_to_line.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"
#include "zand-navigation/place.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using W = PaneWindow;

namespace {

// 20 lines of 10 chars each.
std::string twenty_lines() {
    // The newline goes in front of each line but the first, so the text ends without one and has
    // exactly 20 lines: 20 × 10 chars plus 19 newlines, 219 chars.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += i ? "\n0123456789" : "0123456789";
    return text;
}

} // namespace

TEST(GoToLine, TypedLocationsCountFromOneAndFallBackToTheFirst) {
    struct Case {
        const char* typed;
        uint64_t line, column; // zero-based
    } cases[] = {
        {"12:5", 11, 4},        {"12", 11, 0},   {"12:5:7", 11, 4},
        {":8", 0, 7},           {"0", 0, 0},     {"1", 0, 0},
        {"-3", 0, 0},           {"3:", 2, 0},    {"+4:+2", 3, 1},
        {" 4\u3000: 2 ", 3, 1}, {"1a", 0, 0},    {"18446744073709551617", 0, 0},
        {"99", 19, 0},          {"3:99", 2, 10},
    };
    // A new window for each case, so that a caret left by the one before can't pass for a result.
    for (const Case& c : cases) {
        W w;
        editor::Document& doc = w.open(twenty_lines());
        w.app.open_location_spec(c.typed);
        // Each line takes 11 chars with its newline, so "12:5" gives 11 × 11 + 4 = 125.
        uint64_t at = doc.text().line_to_char(c.line) + c.column;
        // Both ends at one offset: the jump leaves a caret, with nothing selected.
        EXPECT_EQ(doc.primary(), (editor::Selection{at, at})) << c.typed;
    }
}

TEST(GoToLine, AJumpPutsTheLineAThirdDownAndSelectsWithinTheText) {
    W w;
    editor::Document& doc = w.open_lines(200);
    doc.scroll_y = 95;
    // Already in view, it still moves to a third of the way down.
    w.app.go_to_char_offset(100, 2, 3);
    EXPECT_FLOAT_EQ(doc.scroll_y, 100 - 25.0f / 3);
    uint64_t start = doc.text().line_to_char(100);
    // The arguments are a zero-based line, a column and a length: from column 2, 3 chars reach
    // column 5.
    EXPECT_EQ(doc.primary(), (editor::Selection{start + 2, start + 5}));
    EXPECT_EQ(doc.primary_goal_column, std::nullopt);

    // A selection running past the text stops at its end.
    w.app.go_to_char_offset(199, 4, 100);
    EXPECT_EQ(doc.primary().head, doc.text().len_chars());
    // Locations from the command line land the same way.
    w.app.go_to_location(150, 0);
    start = doc.text().line_to_char(150);
    EXPECT_EQ(doc.primary(), (editor::Selection{start, start}));
    EXPECT_FLOAT_EQ(doc.scroll_y, 150 - 25.0f / 3);
}

TEST(GoToLine, ThePromptTakesDigitsAndColonsSubmitsWithEnterAndTogglesClosed) {
    W w;
    editor::Document& doc = w.open(twenty_lines());
    EXPECT_TRUE(w.app.run_command(Command::GoToLine));
    // Asserted rather than expected, because the field is dereferenced below.
    ASSERT_TRUE(w.app.prompt_field);
    EXPECT_EQ(w.app.prompt_kind.tag, PromptKind::Tag::GoToLine);
    EXPECT_EQ(w.app.focus, Focus::Prompt);
    // The field filters char by char: the letters and the space are dropped and the rest is kept,
    // giving "12:3".
    send_input(w.app, text("1a 2:3x"));
    EXPECT_EQ(w.app.prompt_field->text, "12:3");
    send_input(w.app, key(shell::NamedKey::Enter));
    EXPECT_FALSE(w.app.prompt_field);
    EXPECT_EQ(w.app.focus, Focus::Editor);
    uint64_t at = doc.text().line_to_char(11) + 2;
    EXPECT_EQ(doc.primary(), (editor::Selection{at, at}));

    // The command again while the prompt is open closes it.
    w.app.open_go_to_line();
    // The prompt must be open here, or the next call would open it instead of closing it.
    ASSERT_TRUE(w.app.prompt_field);
    w.app.open_go_to_line();
    EXPECT_FALSE(w.app.prompt_field);
    EXPECT_EQ(w.app.focus, Focus::Editor);

    // A prompt of another kind is replaced, not closed.
    w.app.open_prompt_overlay(PromptKind{PromptKind::Tag::StashMessage, {}, 0, {}}, TextField{});
    w.app.open_go_to_line();
    ASSERT_TRUE(w.app.prompt_field);
    EXPECT_EQ(w.app.prompt_kind.tag, PromptKind::Tag::GoToLine);
}

TEST(GoToLine, EscapeClosesThePromptAndGitPromptsTakeTheirTrimmedText) {
    W w;
    editor::Document& doc = w.open(twenty_lines());
    w.app.open_go_to_line();
    send_input(w.app, text("3"));
    send_input(w.app, key(shell::NamedKey::Escape));
    EXPECT_FALSE(w.app.prompt_field);
    EXPECT_EQ(w.app.focus, Focus::Editor);
    // The typed "3" is discarded: the caret is still at the start of the text.
    EXPECT_EQ(doc.primary(), (editor::Selection{0, 0}));

    // The stash message may be empty; a tag needs a name. Another
    // operation runs, so an operation that is started is refused with its
    // notice (git_form_test.cpp runs them).
    w.app.git.repository_root = "/r";
    w.app.git.busy_operation = "pulling";
    struct Case {
        PromptKind::Tag tag;
        std::string typed;
        bool starts;
    } cases[] = {
        {PromptKind::Tag::StashMessage, "  wip ", true},
        {PromptKind::Tag::StashMessage, "", true},
        {PromptKind::Tag::NewTag, " v1.2 ", true},
        {PromptKind::Tag::NewTag, "  ", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a notice from an earlier one isn't counted.
        w.app.notices = {};
        w.app.open_prompt_overlay(PromptKind{c.tag, "abc123", 0, {}}, TextField{});
        // Set directly on the field, so the spaces reach the submit exactly as written.
        w.app.prompt_field->text = c.typed;
        send_input(w.app, key(shell::NamedKey::Enter));
        EXPECT_FALSE(w.app.prompt_field) << c.typed;
        // Closing puts the kind back to GoToLine, whichever prompt was open.
        EXPECT_EQ(w.app.prompt_kind.tag, PromptKind::Tag::GoToLine);
        EXPECT_EQ(w.app.focus, Focus::Editor);
        // The notice tells whether an operation was attempted. A tag name of two spaces trims to
        // nothing, so its prompt closes without one.
        EXPECT_EQ(w.app.notices.info.text.has_value(), c.starts) << c.typed;
    }
}

TEST(GoToLine, TabsWithoutTheirTextOpenNoPrompt) {
    struct Case {
        const char* name;
        void (*set)(App&, editor::Document&);
    } cases[] = {
        {"a placeholder", [](App&, editor::Document& d) { d.unsupported = editor::UnsupportedFile{}; }},
        {"a diff view", [](App&, editor::Document& d) { d.diff_tab = std::make_unique<editor::DiffTabState>(); }},
        {"a history log", [](App&, editor::Document& d) { d.log_tab = std::make_unique<GitLogTab>(); }},
        {"a rendered Markdown view", [](App&, editor::Document& d) { d.markdown_preview_only = true; }},
    };
    for (const Case& c : cases) {
        W w;
        // The document opens as plain text first; the setter then turns it into the kind of tab
        // under test.
        c.set(w.app, w.open("text"));
        w.app.open_go_to_line();
        EXPECT_FALSE(w.app.prompt_field) << c.name;
    }
    // A window with no document at all opens no prompt either.
    W none;
    none.app.open_go_to_line();
    EXPECT_FALSE(none.app.prompt_field);
}

TEST(GoToLine, PlacesCountLabelsTakeTheirPluralForms) {
    // The expected labels are English, so the language is set before any is built.
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    EXPECT_EQ(places_count_label(PlaceKind::Definitions, 1), "1 definition");
    EXPECT_EQ(places_count_label(PlaceKind::Usages, 3), "3 usages");
    // Zero takes the plural form in English, as 3 does; only 1 is singular.
    EXPECT_EQ(places_count_label(PlaceKind::Bookmarks, 0), "0 bookmarks");
}
