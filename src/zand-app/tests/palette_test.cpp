// The command palette: folding, scores, highlighted chars and the ranked list.

#include "zand-app/input/palette.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;

namespace {

std::u32string folded_chars(std::string_view text) {
    std::u32string chars;
    for (const FoldedChar& f : fold_text(text))
        chars.push_back(f.ch);
    return chars;
}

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
    std::vector<std::pair<char32_t, uint32_t>> want = {{U'a', 0}, {U'i', 2}, {U'\u0307', 2},
                                                       {U'ä', 4}, {U'x', 6}, {U'…', 7}};
    EXPECT_EQ(got, want);

    EXPECT_EQ(query_chars("> Go To"), U">goto");
    EXPECT_EQ(query_chars("ΣẞÉ"), U"σßé");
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
        std::optional<uint32_t> score;
    };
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
        EXPECT_EQ(fuzzy_match_score(query, c.text), c.score) << c.query << " in " << c.text;
    }
}

TEST(PaletteFolding, HighlightsTheMatchedSourceChars) {
    struct Case {
        std::string_view raw_query;
        std::string_view text;
        std::vector<uint32_t> positions;
    };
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

class PaletteList : public ::testing::Test {
  protected:
    PaletteList() : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }
    ~PaletteList() override { i18n::set_current_ui_language(m_saved); }

    static std::vector<CommandId> ids(const std::vector<PaletteRow>& rows) {
        std::vector<CommandId> out;
        for (const PaletteRow& row : rows)
            out.push_back(row.command);
        return out;
    }
    static std::optional<uint32_t> score_of(const std::vector<PaletteRow>& rows, CommandId id) {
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
    const std::vector<CommandId> left_out = {0,   10,  34,  37,  38,  39,  62,  63,  64,  65,  104, 105, 106,
                                             107, 108, 109, 110, 111, 115, 116, 117, 118, 119, 120, 121, 122};
    std::vector<CommandId> want;
    for (CommandId id : COMMAND_DISPLAY_ORDER)
        if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) want.push_back(id);
    std::span<const CommandId> commands = palette_commands();
    EXPECT_EQ(commands.size(), 135u);
    EXPECT_EQ(std::vector<CommandId>(commands.begin(), commands.end()), want);
    // An empty query lists them all in that order.
    EXPECT_EQ(ids(palette_list(">", true, true)), want);
}

TEST_F(PaletteList, ScoresTheBetterOfLabelAndEnglishName) {
    struct Case {
        std::string_view query;
        CommandId command;
        std::optional<uint32_t> score;
    };
    const Case cases[] = {
        {">ff", cmd::FIND_IN_FILES, 1000},
        {">ff", 99, std::nullopt}, // "Format Document"
        {">gtl", 3, 1000},         // "Go to Line…"
        {">goto", 3, 0},
        {"> Go To", 3, 0},
        // Only the English name "Reveal in File Explorer" matches.
        {">explorer", cmd::REVEAL_IN_FOLDER, 12},
        // "Copy Path of Current File" at 17, "Copy Path of Active File" at 16.
        {">file", 30, 16},
        // "Increase Font Size" at 0, "Zoom In" at 4.
        {">in", 126, 0},
        // Save and Save As hold the query whole; "Add Cursor Above" only
        // scattered, so it ranks below them.
        {">save", 15, 0},
        {">save", 16, 0},
        {">save", 53, 1006},
    };
    for (const Case& c : cases)
        EXPECT_EQ(score_of(palette_list(c.query, true, true), c.command), c.score)
            << c.query << " " << +c.command;

    std::vector<PaletteRow> explorer = palette_list(">explorer", true, true);
    ASSERT_EQ(ids(explorer), (std::vector<CommandId>{125, cmd::REVEAL_IN_FOLDER}));
    EXPECT_EQ(explorer[0].score, 4u); // English name "Show Explorer"
}

TEST_F(PaletteList, EqualScoresKeepListOrder) {
    std::vector<PaletteRow> rows = palette_list("fold", true, true);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [](const PaletteRow& a, const PaletteRow& b) { return a.score < b.score; }));
    // Fold, Fold Recursively, Fold All, Fold Level 1 to 7.
    const std::vector<CommandId> zeros = {80, 83, 85, 87, 88, 89, 90, 91, 92, 93};
    std::vector<CommandId> listed = ids(rows);
    ASSERT_GE(listed.size(), zeros.size());
    EXPECT_EQ(std::vector<CommandId>(listed.begin(), listed.begin() + zeros.size()), zeros);
    EXPECT_EQ(score_of(rows, 81), 2u); // Unfold
    EXPECT_EQ(score_of(rows, 82), 6u); // Toggle Fold
    auto at = [&](CommandId id) { return std::find(listed.begin(), listed.end(), id) - listed.begin(); };
    EXPECT_LT(at(93), at(81));
    EXPECT_LT(at(81), at(82));

    // Here list order is not id order: "Git: Commit…" is listed first.
    std::vector<CommandId> git = ids(palette_list(">git", true, true));
    const std::vector<CommandId> git_rows = {143, 137, 138, 139, 140, 141, 142, 144};
    ASSERT_GE(git.size(), git_rows.size());
    EXPECT_EQ(std::vector<CommandId>(git.begin(), git.begin() + git_rows.size()), git_rows);
}

TEST_F(PaletteList, LeavesOutCommandsOfModulesSwitchedOff) {
    // Removing a module's rows from the full ranking is the reference.
    for (std::string_view query : {">", ">git", ">terminal", ">t", ">show"}) {
        std::vector<PaletteRow> all = palette_list(query, true, true);
        for (bool git : {false, true}) {
            for (bool terminal : {false, true}) {
                std::vector<CommandId> want;
                for (const PaletteRow& row : all) {
                    CommandModule module = command_module(row.command);
                    if ((module == CommandModule::Git && !git) ||
                        (module == CommandModule::Terminal && !terminal))
                        continue;
                    want.push_back(row.command);
                }
                EXPECT_EQ(ids(palette_list(query, git, terminal)), want) << query << " " << git << terminal;
            }
        }
    }
    EXPECT_EQ(palette_list(">", false, true).size(), 135u - 8);
    EXPECT_EQ(palette_list(">", true, false).size(), 135u - 16);
    EXPECT_TRUE(palette_list(">git", false, true).size() < palette_list(">git", true, true).size());
}

} // namespace
