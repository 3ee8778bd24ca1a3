// The Shortcuts page: its lines built from the binding table, the search by
// name, by typed keys and by recorded keys, and the list's geometry.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/settings/keys_page.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-pty/wire_types.h"

#include <gtest/gtest.h>

#include <set>

namespace zand::app {
namespace {

using namespace test;
using render::Rect;

// Being a set, this merges the several lines one command may have. It answers which commands are
// shown, while `line_count` counts each line separately.
std::set<Command> commands_of(const KeysPageLayout& l) {
    std::set<Command> out;
    for (const KeysPageGroupLayout& g : l.groups)
        for (const KeysPageLine& line : g.lines)
            out.insert(line.entry->command);
    return out;
}

size_t line_count(const KeysPageLayout& l) {
    size_t n = 0;
    for (const KeysPageGroupLayout& g : l.groups)
        n += g.lines.size();
    return n;
}

// The body of the settings panel in a 1280 x 820 window: a centred 720 x 520 panel starts at (280,
// 150), the page list takes 180 px on the left and the header 52 px at the top, which gives (460,
// 202).
constexpr Rect BODY{460, 202, 540, 468};

TEST(SettingsKeysPage, AnEmptySearchListsEveryCommandInSixGroups) {
    // A search of blanks counts as empty. The second argument is the scroll offset.
    KeysPageLayout l = shortcut_groups_of(BODY, 0, "  ", false);
    ASSERT_EQ(l.groups.size(), 6u);
    EXPECT_EQ(commands_of(l).size(), size_t(COMMAND_COUNT));
    // Group g must carry the enum value g, so the layout's order is tied to the order of
    // CommandGroup.
    for (size_t g = 0; g < l.groups.size(); ++g)
        EXPECT_EQ(l.groups[g].group, CommandGroup(g));
    size_t unbound = 0;
    for (const KeysPageGroupLayout& g : l.groups)
        for (const KeysPageLine& line : g.lines) {
            const KeysPageEntry& e = *line.entry;
            EXPECT_EQ(command_group(e.command), g.group);
            unbound += e.key_texts.empty();
            // A context shows only where it tells lines of one command apart
            // or the group does not imply it.
            if (e.when != BindingWhen::Anywhere && g.group != CommandGroup::General &&
                g.group != CommandGroup::File && g.group != CommandGroup::View) {
                // The count includes the line itself, so a result above 1 means that the group
                // holds another line of the same command.
                size_t same_command = 0;
                for (const KeysPageLine& other : g.lines)
                    same_command += other.entry->command == e.command;
                EXPECT_GT(same_command, 1u) << command_english_name(e.command);
            }
        }
    EXPECT_GT(unbound, 0u) << "commands without keys still have their line";
    // Toggle Case Sensitive has Alt+C in two contexts: one line, no context.
    // Copy Path has other keys outside the editor than in it: a line each.
    auto lines_of = [&](Command command) {
        std::vector<const KeysPageEntry*> out;
        for (const KeysPageGroupRows& rows : keys_page_rows())
            for (const KeysPageEntry& e : rows.entries)
                if (e.command == command) out.push_back(&e);
        return out;
    };
    std::vector<const KeysPageEntry*> toggle_case = lines_of(Command::ToggleCaseSensitive);
    ASSERT_EQ(toggle_case.size(), 1u);
    EXPECT_EQ(toggle_case[0]->when, BindingWhen::Anywhere);
    EXPECT_EQ(toggle_case[0]->key_texts, std::vector<std::string>{"Alt+C"});
    std::vector<const KeysPageEntry*> copy_path = lines_of(Command::CopyPath);
    ASSERT_EQ(copy_path.size(), 2u);
    // The order of the two lines matters here: the binding outside the editor is listed before the
    // one inside it.
    EXPECT_EQ(copy_path[0]->when, BindingWhen::OutsideEditor);
    EXPECT_EQ(copy_path[1]->when, BindingWhen::EditorOrFind);
    EXPECT_EQ(copy_path[1]->key_texts, std::vector<std::string>{"Ctrl+K Ctrl+Alt+C"});

    // Geometry: the first header at the viewport's top, lines 34 high,
    // 16 px between groups, 24 px below the last line.
    EXPECT_EQ(l.search_field, (Rect{484, 206, 492, 32}));
    EXPECT_EQ(l.record_button, (Rect{948, 210, 24, 24}));
    // The list begins 48 px below the body's top and keeps the body's bottom edge: 250 + 420 = 202
    // + 468 = 670.
    EXPECT_EQ(l.viewport, (Rect{460, 250, 540, 420}));
    EXPECT_EQ(l.groups[0].header, (Rect{498, 250, 492, 26}));
    // A line follows its 26 px header directly: 250 + 26 = 276.
    EXPECT_EQ(l.groups[0].lines[0].rect, (Rect{484, 276, 492, 34}));
    EXPECT_EQ(l.groups[1].header.y, l.groups[0].card.y + l.groups[0].card.height + 16);
    const KeysPageGroupLayout& last = l.groups.back();
    // The height is measured from the viewport's top, hence the 250 taken off the card's window
    // coordinate.
    EXPECT_FLOAT_EQ(l.content_height, last.card.y + last.card.height - 250 + 24);
    KeysPageLayout scrolled = shortcut_groups_of(BODY, 100, "", false);
    EXPECT_FLOAT_EQ(scrolled.content_height, l.content_height);
    // Scrolling shifts the lines, 250 - 100 = 150, but must not change the content height, which
    // the scroll range depends on.
    EXPECT_FLOAT_EQ(scrolled.groups[0].header.y, 150);
}

TEST(SettingsKeysPage, TypedKeysMatchInAnySpelling) {
    // The expected commands are read from the binding table, so the test doesn't name them.
    // Checking that the set isn't empty keeps the loops below from passing without comparing
    // anything.
    std::set<Command> bound;
    for (const KeysPageGroupRows& rows : keys_page_rows())
        for (const KeysPageEntry& e : rows.entries)
            for (const std::string& text : e.key_texts)
                if (text == "Ctrl+Shift+P") bound.insert(e.command);
    ASSERT_FALSE(bound.empty());
    for (const char* query : {"ctrl+shift+p", "control shift p", "Ctrl + Shift + P"}) {
        std::set<Command> found = commands_of(shortcut_groups_of(BODY, 0, query, false));
        // Other commands may be found as well; the bound ones just have to be among them.
        for (Command c : bound)
            EXPECT_TRUE(found.count(c)) << query;
    }
    // The UI language is shared by the whole process and the next query is an English label. It is
    // put back further down, and the checks in between are EXPECTs, which don't leave the function
    // early.
    const i18n::UiLanguage saved = i18n::current_ui_language();
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    // A name, in any case, by label or English name.
    std::set<Command> quick = commands_of(shortcut_groups_of(BODY, 0, "GO TO FILE", false));
    EXPECT_TRUE(quick.count(Command::GoToFile));
    // Typed words that stand next to each other in a key text.
    std::set<Command> ctrl_shift = commands_of(shortcut_groups_of(BODY, 0, "control shift", false));
    EXPECT_TRUE(ctrl_shift.count(*bound.begin()));
    i18n::set_current_ui_language(saved);
    // A group without a matching line is left out altogether, header included.
    EXPECT_TRUE(shortcut_groups_of(BODY, 0, "zzqqxy", false).groups.empty());
}

TEST(SettingsKeysPage, RecordedChordsFindTheBindingsTheyBegin) {
    // Declared before the app so that it is destroyed after it.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    give_window(shell, app);
    app.layout.window = {0, 0, 1280, 820};
    app.frame.settings_page_open = true;
    app.settings_page.focused_row = SettingsRow{SettingsRowId::KeySearch, {}};
    app.focus = Focus::ShortcutsSearch;
    // Starts away from the top so that the jump to 0 when recording begins can be seen.
    app.settings_page.scroll = 90;
    app.toggle_key_recording();
    EXPECT_TRUE(app.keys_page.key_recording);
    EXPECT_FLOAT_EQ(app.settings_page.scroll, 0);
    send_input(app, chr('k', C));
    EXPECT_EQ(app.keys_page.search.text, "Ctrl+K");
    // Taken now, because the second chord narrows the search.
    KeysPageLayout after_one = app.shortcut_groups();
    send_input(app, chr('s', C));
    EXPECT_EQ(app.keys_page.search.text, "Ctrl+K Ctrl+S");
    EXPECT_TRUE(app.keys_page.recorded_chord);
    KeysPageLayout l = app.shortcut_groups();
    for (const KeysPageGroupLayout& g : l.groups)
        for (const KeysPageLine& line : g.lines) {
            // One key text with this beginning is enough, as a command's other keys may be quite
            // different.
            bool starts = false;
            for (const std::string& text : line.entry->key_texts)
                starts |= text.starts_with("Ctrl+K Ctrl+S");
            EXPECT_TRUE(starts) << command_english_name(line.entry->command);
        }
    // Ctrl+K alone finds its chords too.
    EXPECT_GE(line_count(after_one), line_count(l));
    send_input(app, chr('p', C));
    EXPECT_EQ(app.keys_page.search.text, "Ctrl+P") << "a third chord starts over";
}

} // namespace
} // namespace zand::app
