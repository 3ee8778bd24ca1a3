// The command palette: folding, scores, highlighted chars and the ranked list.

#include "zand-app/input/state/palette.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

// Checks the palette's matching from single chars up to the finished list, mostly with tables of
// cases. Text is folded first, without white space and in lower case, and each folded char
// remembers its place in the source. A lower score is better: a match in one piece scores its
// index in the folded text, and a scattered one scores 1000 plus the index of its first char. The
// list ranks commands by that score and keeps display order among equals. The tests of the list
// run in US English through a fixture that puts the former language back.
std::u32string folded_chars(std::string_view text) {
    std::u32string chars;
    for (const FoldedChar& f : fold_text(text))
        chars.push_back(f.ch);
    return chars;
}

// Copied into a string so that a result can be compared with a U"" literal.
std::u32string query_chars(std::string_view query) {
    std::vector<char32_t> chars = normalise_query(query);
    return {chars.begin(), chars.end()};
}

TEST(PaletteFolding, DropsWhiteSpaceAndLowersWithSourcePositions) {
    // Tab, ideographic space and no-break space are white space; "İ" lowers
    // to two chars that keep its one position; the ellipsis stays.
    std::vector<FoldedChar> folded = fold_text("A\tİ\u3000Ä\u00A0x…");
    std::vector<std::pair<char32_t, uint32_t>> got;
    for (const FoldedChar& f : folded)
        got.emplace_back(f.ch, f.position);
    // Positions count source chars, not bytes, and dropped white space still uses one up. The tab
    // takes 1, the ideographic space 3 and the no-break space 5, which puts "x" at 6.
    std::vector<std::pair<char32_t, uint32_t>> want = {{U'a', 0}, {U'i', 2}, {U'\u0307', 2},
                                                       {U'ä', 4}, {U'x', 6}, {U'…', 7}};
    EXPECT_EQ(got, want);

    // The ">" survives normalising, so dropping the palette's prefix is not this function's work.
    EXPECT_EQ(query_chars("> Go To"), U">goto");
    EXPECT_EQ(query_chars("ΣẞÉ"), U"σßé");
    // A query of nothing but white space, line separator included, becomes empty.
    EXPECT_EQ(query_chars(" \n\u2028"), U"");
    // An undecodable byte is one char of its own.
    EXPECT_EQ(folded_chars("\xFF"
                           "A"),
              U"\uFFFDa");
}

TEST(PaletteFolding, ScoresContiguousMatchesBeforeScatteredOnes) {
    struct Case {
        std::string_view query;
        std::string_view text;
        // No value means that the text does not hold the query's chars in order.
        std::optional<uint32_t> score;
    };
    // "Reveal in File Explorer" folds to "revealinfileexplorer", where "explorer" starts at 12. In
    // "x Find in Files" the first "f" has folded index 1, and "s" follows only later, hence 1000 +
    // 1.
    const Case cases[] = {
        {"ff", "Find in Files", 1000},
        {"ff", "Format Document", std::nullopt},
        {"gtl", "Go to Line…", 1000},
        {"goto", "Go to Line…", 0},
        {"explorer", "Reveal in File Explorer", 12},
        {"o", "Go to", 1},
        // The contiguous "ab" at 3 wins over the scattered one at 0.
        {"ab", "a_b ab", 3},
        // The scattered score counts from the earliest first char.
        {"fs", "x Find in Files", 1001},
        {"abcd", "abc", std::nullopt},
        {"i", "İx", 0},
        // "İ" became two chars, so "ix" is not contiguous.
        {"ix", "İx", 1000},
        {"é", "CAFÉ", 3},
        {"x", "", std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> query = normalise_query(c.query);
        // The query must be normalised beforehand, while the text goes in raw.
        EXPECT_EQ(fuzzy_match_score(query, c.text), c.score) << c.query << " in " << c.text;
    }
}

TEST(PaletteFolding, HighlightsTheMatchedSourceChars) {
    struct Case {
        // The query as typed, with any leading ">" still on it.
        std::string_view raw_query;
        std::string_view text;
        // Indexes of source chars, so white space counts here although matching skips it: "goto"
        // in "Go to Line…" marks 0, 1, 3 and 4, with the space at 2 left out.
        std::vector<uint32_t> positions;
    };
    // Every leading ">" is skipped, and a query with nothing after them marks nothing. A query
    // that matches only in part marks nothing either: ">fz" finds the "f" of "Find" but no "z". An
    // undecodable byte takes one position, which moves the "ab" after it to 1 and 2.
    const Case cases[] = {
        {">ff", "Find in Files", {0, 8}},
        {"> Go To", "Go to Line…", {0, 1, 3, 4}},
        {">gtl", "Go to Line…", {0, 3, 6}},
        {">>>line", "Go to Line…", {6, 7, 8, 9}},
        // One source char, two folded chars: highlighted once.
        {">İ", "İstanbul", {0}},
        {">is", "İstanbul", {0, 1}},
        {"ab", " a\tb", {1, 3}},
        {"ab",
         "\xFF"
         "ab",
         {1, 2}},
        {">>", "Go to Line…", {}},
        {">", "Go to Line…", {}},
        {"", "Go to Line…", {}},
        {">abcd", "abc", {}},
        {">xyz", "Find", {}},
        {">fz", "Find in Files", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_match_positions(c.raw_query, c.text), c.positions)
            << c.raw_query << " in " << c.text;
}

// Pins the UI language, since labels are matched in the current language and expected scores such
// as 12 or 1006 depend on their exact wording.
class PaletteList : public ::testing::Test {
  protected:
    // The current language is saved in the initialiser, before the body replaces it; the
    // destructor needs the old value to undo the change for later tests.
    PaletteList() : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }
    ~PaletteList() override { i18n::set_current_ui_language(m_saved); }

    static std::vector<Command> ids(const std::vector<PaletteRow>& rows) {
        std::vector<Command> out;
        for (const PaletteRow& row : rows)
            out.push_back(row.command);
        return out;
    }
    // Gives no value when the command is not in the list, so a table can expect "not listed" in
    // the same way as a score.
    static std::optional<uint32_t> score_of(const std::vector<PaletteRow>& rows, Command id) {
        for (const PaletteRow& row : rows)
            if (row.command == id) return row.score;
        return std::nullopt;
    }

  private:
    i18n::UiLanguage m_saved;
};

TEST_F(PaletteList, HoldsTheDisplayOrderWithoutKeyOnlyCommands) {
    // Show all commands, record keys, quit, clipboard, column select, the
    // find bar's own commands, the search results' and the file tree's.
    const std::vector<Command> left_out = {Command::ShowAllCommands,
                                           Command::RecordKeys,
                                           Command::Quit,
                                           Command::Cut,
                                           Command::Copy,
                                           Command::Paste,
                                           Command::ColumnSelectUp,
                                           Command::ColumnSelectDown,
                                           Command::ColumnSelectLeft,
                                           Command::ColumnSelectRight,
                                           Command::FindNext,
                                           Command::FindPrevious,
                                           Command::ReplaceOne,
                                           Command::ReplaceAll,
                                           Command::SelectAllMatches,
                                           Command::ToggleCaseSensitive,
                                           Command::ToggleWholeWord,
                                           Command::ToggleRegex,
                                           Command::ReplaceAllInFiles,
                                           Command::FocusNextSearchResult,
                                           Command::FocusPreviousSearchResult,
                                           Command::RenameFile,
                                           Command::DeleteFile,
                                           Command::OpenSelected,
                                           Command::OpenAndKeepFocus,
                                           Command::FindInFolder};
    std::vector<Command> want;
    // The expected list keeps COMMAND_DISPLAY_ORDER and takes out only the exceptions. A new
    // command in that order is therefore expected in the palette unless it is added to left_out.
    for (Command id : COMMAND_DISPLAY_ORDER)
        if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) want.push_back(id);
    std::span<const Command> commands = palette_commands();
    // The fixed count catches a change that alters the display order and the palette together,
    // which the comparison below would let pass. The module test further down counts from the same
    // 135.
    EXPECT_EQ(commands.size(), 135u);
    EXPECT_EQ(std::vector<Command>(commands.begin(), commands.end()), want);
    // An empty query lists them all in that order.
    EXPECT_EQ(ids(palette_list(">", true, true)), want);
}

TEST_F(PaletteList, ScoresTheBetterOfLabelAndEnglishName) {
    struct Case {
        std::string_view query;
        Command command;
        std::optional<uint32_t> score;
    };
    // A row scores by whichever of its two names matches better, and no value is expected when
    // neither does. For ">save", "Add Cursor Above" folds to "addcursorabove", with "s" at 6, "a"
    // at 9, "v" at 12 and "e" at 13: scattered from 6, so 1006.
    const Case cases[] = {
        {">ff", Command::FindInFiles, 1000},
        {">ff", Command::FormatDocument, std::nullopt}, // "Format Document"
        {">gtl", Command::GoToLine, 1000},              // "Go to Line…"
        {">goto", Command::GoToLine, 0},
        {"> Go To", Command::GoToLine, 0},
        // Only the English name "Reveal in File Explorer" matches.
        {">explorer", Command::RevealInFileExplorer, 12},
        // "Copy Path of Current File" at 17, "Copy Path of Active File" at 16.
        {">file", Command::CopyPathOfActiveFile, 16},
        // "Increase Font Size" at 0, "Zoom In" at 4.
        {">in", Command::ZoomIn, 0},
        // Save and Save As hold the query whole; "Add Cursor Above" only
        // scattered, so it ranks below them.
        {">save", Command::Save, 0},
        {">save", Command::SaveAs, 0},
        {">save", Command::AddCursorAbove, 1006},
    };
    for (const Case& c : cases)
        EXPECT_EQ(score_of(palette_list(c.query, true, true), c.command), c.score)
            << c.query << " " << command_english_name(c.command);

    std::vector<PaletteRow> explorer = palette_list(">explorer", true, true);
    // The whole list is compared, so no third command may match. ShowExplorer comes first because
    // its 4 is lower than the 12 of RevealInFileExplorer.
    ASSERT_EQ(ids(explorer), (std::vector<Command>{Command::ShowExplorer, Command::RevealInFileExplorer}));
    EXPECT_EQ(explorer[0].score, 4u); // English name "Show Explorer"
}

TEST_F(PaletteList, EqualScoresKeepListOrder) {
    // This query has no leading ">", and the list still matches it.
    std::vector<PaletteRow> rows = palette_list("fold", true, true);
    // Equal neighbours pass this check, so it proves the ranking by score but not the order among
    // equals; the comparison with zeros does that.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const PaletteRow& a, const PaletteRow& b) { return a.score < b.score; }));
    // Fold, Fold Recursively, Fold All, Fold Level 1 to 7.
    const std::vector<Command> zeros = {Command::Fold,       Command::FoldRecursively, Command::FoldAll,
                                        Command::FoldLevel1, Command::FoldLevel2,      Command::FoldLevel3,
                                        Command::FoldLevel4, Command::FoldLevel5,      Command::FoldLevel6,
                                        Command::FoldLevel7};
    std::vector<Command> listed = ids(rows);
    // Stops the test on a short list, because begin() + zeros.size() below would run past its end.
    ASSERT_GE(listed.size(), zeros.size());
    EXPECT_EQ(std::vector<Command>(listed.begin(), listed.begin() + zeros.size()), zeros);
    EXPECT_EQ(score_of(rows, Command::Unfold), 2u);     // Unfold
    EXPECT_EQ(score_of(rows, Command::ToggleFold), 6u); // Toggle Fold
    // An index into the list. A command that is absent would give the list's size, but the two
    // score checks above already show that Unfold and ToggleFold are present.
    auto at = [&](Command id) { return std::find(listed.begin(), listed.end(), id) - listed.begin(); };
    EXPECT_LT(at(Command::FoldLevel7), at(Command::Unfold));
    EXPECT_LT(at(Command::Unfold), at(Command::ToggleFold));

    // Here list order is not id order: "Git: Commit…" is listed first.
    std::vector<Command> git = ids(palette_list(">git", true, true));
    // The expected order is written out by hand, as sorting by id would give a different one.
    const std::vector<Command> git_rows = {Command::GitCommit,      Command::GitOpenChanges,
                                           Command::GitShowLog,     Command::GitSwitchWorktree,
                                           Command::GitNewWorktree, Command::GitShowFileHistory,
                                           Command::GitToggleBlame, Command::GitRevertChange};
    // Guards the iterator range below in the same way as for the fold rows.
    ASSERT_GE(git.size(), git_rows.size());
    EXPECT_EQ(std::vector<Command>(git.begin(), git.begin() + git_rows.size()), git_rows);
}

TEST_F(PaletteList, LeavesOutCommandsOfModulesSwitchedOff) {
    // Removing a module's rows from the full ranking is the reference.
    for (std::string_view query : {">", ">git", ">terminal", ">t", ">show"}) {
        // Ranked with both modules on. Switching a module off may only remove rows from this; it
        // must not change the order of those left.
        std::vector<PaletteRow> all = palette_list(query, true, true);
        for (bool git : {false, true}) {
            for (bool terminal : {false, true}) {
                std::vector<Command> want;
                for (const PaletteRow& row : all) {
                    // Rows that belong to neither module stay in all four combinations.
                    CommandModule module = command_module(row.command);
                    if ((module == CommandModule::Git && !git) ||
                        (module == CommandModule::Terminal && !terminal))
                        continue;
                    want.push_back(row.command);
                }
                // The trace prints the query and then the two switches, git first, as 0 or 1.
                EXPECT_EQ(ids(palette_list(query, git, terminal)), want) << query << " " << git << terminal;
            }
        }
    }
    // The loop takes its expectation from command_module(), so it would also pass if no command
    // belonged to a module. These totals rule that out: 8 rows go with Git off and 16 with the
    // terminal off.
    EXPECT_EQ(palette_list(">", false, true).size(), 135u - 8);
    EXPECT_EQ(palette_list(">", true, false).size(), 135u - 16);
    // Switching a module off also shortens the results of a typed query, not just the full list.
    EXPECT_TRUE(palette_list(">git", false, true).size() < palette_list(">git", true, true).size());
}

} // namespace
