#include "zand-core/table_layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zand::core {
namespace {

using platform::Rope;
using Widths = std::vector<uint64_t>;

struct Stats {
    Widths widths, counts;
};
Stats scan(std::string_view text, char32_t separator = U',', uint64_t tab = 4) {
    Stats s;
    scan_table_cells(text, separator, tab, s.widths, s.counts);
    return s;
}

TEST(TableLayout, CellWidthsAndCounts) {
    struct Case {
        std::string text;
        char32_t separator;
        Widths widths, counts;
    } cases[] = {
        {"abc,x\na,y", U',', {3, 1}, {1, 2}},
        {"\"a,b\",c", U',', {5, 1}, {1, 1}},       // a quoted comma stays in its cell
        {"\"a\nb,c", U',', {2, 1}, {1, 1}},        // a line break ends the row and the quotes
        {"\"\"x,y", U',', {3, 1}, {1, 1}},         // a doubled quote toggles twice
        {"ab\r\ncd", U',', {2}, {2}},              // CR LF: an extra empty cell that never wins
        {"a\tb", U',', {5}, {1}},                  // a tab reaches the cell's next tab stop
        {"x,\tb", U',', {1, 5}, {1, 1}},           // counted from the cell's start
        {"a\tb\tcc", U'\t', {1, 1, 2}, {1, 1, 1}}, // the separator tab is no tab stop
        {"\x7f\x01"
         "a,\xe4\xb8\xad",
         U',',
         {2, 2},
         {1, 1}}, // DEL counts, controls don't; wide chars 2
        {"a;b,c", U';', {1, 3}, {1, 1}},
        {"", U',', {0}, {1}},
        {"a,b\n", U',', {1, 1}, {1, 1}}, // the empty last line's cell has width 0
    };
    for (const Case& c : cases) {
        Stats s = scan(c.text, c.separator);
        EXPECT_EQ(s.widths, c.widths) << c.text;
        EXPECT_EQ(s.counts, c.counts) << c.text;
    }
}

TEST(TableLayout, StartsFromWidths) {
    EXPECT_EQ(TableLayout::from_widths(Widths{3, 1}, U',').column_starts, (Widths{0, 5}));
    EXPECT_EQ(TableLayout::from_widths(Widths{3, 1, 4}, U',').column_starts, (Widths{0, 5, 8}));
    EXPECT_EQ(TableLayout::from_widths(Widths{}, U',').column_starts, (Widths{0}));
    EXPECT_EQ(TableLayout::from_widths(Widths{7}, U',').last_column_start(), 0u);
}

TEST(TableLayout, ColumnOffsetsFollowTheCells) {
    const TableLayout layout = TableLayout::from_widths(Widths{3, 1}, U',');
    struct Case {
        std::string line;
        uint64_t max_chars;
        Widths columns, cells;
    } cases[] = {
        {"a,y", UINT64_MAX, {0, 1, 5, 6}, {0, 0, 1}},
        {"abc,x", UINT64_MAX, {0, 1, 2, 3, 5, 6}, {0, 0, 0, 0, 1}},
        {"abcdef,y",
         UINT64_MAX,
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {0, 0, 0, 0, 0, 0, 0, 1}},                                                 // too wide: pushes right
        {"\"a,b\",c", UINT64_MAX, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 1}}, // quoted comma
        {"a,y,z", UINT64_MAX, {0, 1, 5, 6, 7, 8}, {0, 0, 1, 1, 2}}, // no start for a third column
        {"a,y", 2, {0, 1, 5}, {0, 0}},
        {"a,y", 0, {0}, {}},
        {"", UINT64_MAX, {0}, {}},
    };
    for (const Case& c : cases) {
        Widths columns, cells;
        slice_column_offsets(layout, c.line, 4, c.max_chars, columns, &cells);
        EXPECT_EQ(columns, c.columns) << c.line;
        EXPECT_EQ(cells, c.cells) << c.line;
        Rope rope(c.line);
        slice_column_offsets(layout, RopeSlice(rope), 4, c.max_chars, columns, nullptr);
        EXPECT_EQ(columns, c.columns) << c.line;
        EXPECT_EQ(table_prefix_width(layout, c.line, c.max_chars, 4), c.columns.back()) << c.line;
    }
    // Tab stops count from the line's start when measuring.
    Widths columns;
    slice_column_offsets(TableLayout::from_widths(Widths{1, 1}, U','), "a,\tb", 4, UINT64_MAX, columns);
    EXPECT_EQ(columns, (Widths{0, 1, 3, 4, 5}));
}

TEST(TableLayout, CharAtColumnUsesTheHalfRule) {
    const TableLayout layout = TableLayout::from_widths(Widths{3, 1}, U',');
    // "a,y": a 0..1, the comma 1..5 (its gap), y 5..6.
    struct Case {
        uint64_t column, index;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {100, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(table_char_at_column(layout, 4, "a,y", c.column), c.index) << c.column;
        Rope rope("a,y");
        EXPECT_EQ(table_char_at_column(layout, 4, RopeSlice(rope), c.column), c.index) << c.column;
    }
    // A zero-width char is passed over like char_at_column does: e + U+0301 + x.
    EXPECT_EQ(table_char_at_column(layout, 4, "e\xcc\x81x", 1), 2u);
    EXPECT_EQ(table_char_at_column(layout, 4, "", 5), 0u);
}

uint64_t naive_affix(const std::string& a, const std::string& b, AffixEnd end) {
    uint64_t n = 0, m = std::min(a.size(), b.size());
    if (end == AffixEnd::Start)
        while (n < m && a[n] == b[n])
            ++n;
    else
        while (n < m && a[a.size() - 1 - n] == b[b.size() - 1 - n])
            ++n;
    return n;
}

TEST(TableLayout, CommonAffixesAgreeWithAPlainComparison) {
    std::mt19937 rng(13);
    std::string base;
    for (int i = 0; i < 20000; ++i)
        base += char('a' + rng() % 3);
    Rope old(base);
    for (int round = 0; round < 60; ++round) {
        Rope edited = old; // shares the untouched leaves
        std::string text = base;
        size_t at = rng() % (text.size() + 1);
        size_t removed = std::min<size_t>(rng() % 50, text.size() - at);
        std::string inserted(rng() % 4, char('a' + rng() % 3));
        text.replace(at, removed, inserted);
        edited.replace(at, at + removed, inserted);
        for (AffixEnd end : {AffixEnd::Start, AffixEnd::End}) {
            EXPECT_EQ(common_affix_bytes(old, edited, end), naive_affix(base, text, end));
            // Ropes built apart share nothing: the bytes decide.
            EXPECT_EQ(common_affix_bytes(Rope(base), Rope(text), end), naive_affix(base, text, end));
        }
    }
    EXPECT_EQ(common_affix_bytes(Rope(""), Rope("abc"), AffixEnd::End), 0u);
    EXPECT_EQ(common_affix_bytes(Rope("abc"), Rope("abc"), AffixEnd::Start), 3u);
}

TEST(TableLayout, IncrementalUpdateEqualsAFullScan) {
    std::mt19937 rng(1304);
    const std::vector<std::string> pieces = {
        "a", "bb", "ccc", ",", ",", "\n", "\n", "\r\n", "\r", "\"", "\t", "\xe4\xb8\xad", "   ", "dddddd"};
    auto random_text = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += pieces[rng() % pieces.size()];
        return s;
    };
    uint64_t kept = 0, thrown = 0;
    for (int doc = 0; doc < 20; ++doc) {
        std::string text = random_text(400);
        Rope rope(text);
        TableState state = TableState::scan(rope, U',', 4);
        for (int edit = 0; edit < 60; ++edit) {
            size_t at = rng() % (rope.len_chars() + 1);
            size_t removed = std::min<size_t>(rng() % 12, rope.len_chars() - at);
            Rope next = rope;
            next.replace(at, at + removed, random_text(rng() % 4));
            TableState full = TableState::scan(next, U',', 4);
            TableState updated = state;
            if (updated.update(next)) {
                ++kept;
                EXPECT_EQ(updated.widths, full.widths) << "doc " << doc << " edit " << edit;
                EXPECT_EQ(updated.counts, full.counts) << "doc " << doc << " edit " << edit;
                EXPECT_TRUE(updated.text == next);
            } else {
                ++thrown;
            }
            state = full;
            rope = next;
        }
    }
    // Both paths ran.
    EXPECT_GT(kept, 100u);
    EXPECT_GT(thrown, 10u);
}

TEST(TableLayout, AnEditRescansOnlyItsLines) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "name" + std::to_string(i) + ",x\n";
    Rope rope(text);
    TableState state = TableState::scan(rope, U',', 4);
    const uint64_t widest = state.widths[0];

    // Typing into the widest cell of a column widens it; only the line is read.
    Rope typed = rope;
    size_t at = rope.line_to_char(1500) + 2;
    typed.insert(at, "q");
    uint64_t before = table_scan_chars();
    ASSERT_TRUE(state.update(typed));
    EXPECT_LT(table_scan_chars() - before, 40u);
    EXPECT_EQ(state.widths[0], widest + 1);
    EXPECT_EQ(state.counts[0], 1u);

    // Taking it out again leaves the column's only widest cell narrower: the
    // update gives up and a full scan is needed.
    Rope back = typed;
    back.remove(at, at + 1);
    EXPECT_FALSE(state.update(back));

    // A deletion elsewhere keeps the widths.
    TableState fresh = TableState::scan(rope, U',', 4);
    Rope shorter = rope;
    shorter.remove(rope.line_to_char(3), rope.line_to_char(3) + 1);
    ASSERT_TRUE(fresh.update(shorter));
    EXPECT_EQ(fresh.widths, TableState::scan(shorter, U',', 4).widths);
    EXPECT_LT(fresh.memory_estimate(), 1024u);
}

} // namespace
} // namespace zand::core
