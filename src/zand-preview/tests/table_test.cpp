// The sheet model, the CSV and TSV reader (held against Python's csv module)
// and table copy.

#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/table_copy.h"
#include "zand-preview/table/table_sheet.h"

#include "image_fixtures.h"
#include "zand-platform/testing/mangle.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Copies the cells into plain vectors that gtest can compare and print. A row stops at its own
// length, so one trimmed by the sheet shows as a shorter vector, not one padded to columns().
Rows rows_of(const TableSheet& sheet) {
    Rows rows(sheet.row_count());
    for (uint64_t r = 0; r < sheet.row_count(); ++r)
        for (uint64_t c = 0; c < sheet.row_length(r); ++c) rows[r].emplace_back(sheet.cell(r, c));
    return rows;
}

// The reference points into the book, so the book must outlive it. A temporary book will do when
// the result is used within the same expression, as in the truncated() checks below.
const TableSheet& only_sheet(const TableWorkbook& book) {
    EXPECT_TRUE(book.has_value());
    EXPECT_EQ(book->size(), 1u);
    return book->front();
}

Rows parse(const std::string& text, std::optional<std::filesystem::path> path = std::nullopt) {
    auto book = parse_delimited_table(text, path);
    return rows_of(only_sheet(book));
}

} // namespace

TEST(TableSheet, FromRowsTrimsAndCells) {
    // Empty cells at the end of a row go, and then empty rows at the end of the sheet. Both rows
    // after "a" vanish, and the widest row left has one cell.
    TableSheet a = TableSheet::from_rows("", {{"a", ""}, {""}, {"", ""}}, false);
    EXPECT_EQ(rows_of(a), (Rows{{"a"}}));
    EXPECT_EQ(a.columns(), 1u);
    // The empty second row stays because a row with content follows it, and so does the empty cell
    // between "b" and "c".
    TableSheet b = TableSheet::from_rows("n", {{"a"}, {}, {"b", "", "c"}}, true);
    EXPECT_EQ(rows_of(b), (Rows{{"a"}, {}, {"b", "", "c"}}));
    EXPECT_EQ(b.columns(), 3u);
    EXPECT_TRUE(b.truncated());
    // Reading past a row's end, or past the last row, gives an empty cell and not a failure.
    EXPECT_EQ(b.cell(0, 5), "");
    EXPECT_EQ(b.cell(9, 0), "");
    TableSheet c = TableSheet::from_rows("", {{""}}, false);
    EXPECT_EQ(c.row_count(), 0u);
    EXPECT_EQ(c.columns(), 0u);
}

TEST(DelimitedTable, Cases) {
    // With no path the delimiter is sniffed by counting outside quotes, and a tie goes to the
    // comma: two tabs against two commas give comma, three tabs against two give tab. A .TSV or
    // .tab path overrides the count, so "a,b,c" stays one cell.
    struct Case {
        const char* what;
        std::string text;
        Rows expected;
        const char* path = nullptr;
    } cases[] = {
        {"semicolons sniffed", "a;b;c\n1;2;3", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"one of each: comma", "a,b;c", {{"a", "b;c"}}},
        {"two tabs, two commas: comma", "a\tb\tc,d,e", {{"a\tb\tc", "d", "e"}}},
        {"three tabs, two commas: tab", "a\tb\tc\td,e,f", {{"a", "b", "c", "d,e,f"}}},
        {"quoted commas not counted", "\"a;b;c\",d\n", {{"a;b;c", "d"}}},
        {".TSV forces tab", "a,b,c", {{"a,b,c"}}, "x/data.TSV"},
        {".tab forces tab", "a\tb", {{"a", "b"}}, "t.tab"},
        {"doubled quote", "\"a\"\"b\",c", {{"a\"b", "c"}}},
        {"text after closing quote", "\"a\"b,c", {{"ab", "c"}}},
        {"quote inside a field", "a\"b,c", {{"a\"b", "c"}}},
        {"quote after a space", " \"a\",b", {{" \"a\"", "b"}}},
        {"delimiters and line ends quoted", "\"a,\nb\r\nc\",d", {{"a,\nb\r\nc", "d"}}},
        {"CR LF, CR and LF", "a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"empty middle line stays", "a\n\nb\n\n\n", {{"a"}, {}, {"b"}}},
        {"empty text", "", {}},
        {"byte-order mark", "\xEF\xBB\xBFx,y", {{"x", "y"}}},
        {"ends inside quotes", "a,\"b\nc", {{"a", "b\nc"}}},
        {"quoted empty alone adds nothing", "\"\"", {}},
        {"trailing delimiter", "a,\n", {{"a"}}},
        {"UTF-8 kept", "é,中\n", {{"é", "中"}}},
    };
    for (const Case& c : cases) {
        std::optional<std::filesystem::path> path;
        // A null pointer must not reach the path constructor, so the optional stays empty for
        // cases without a path.
        if (c.path) path = c.path;
        EXPECT_EQ(parse(c.text, path), c.expected) << c.what;
    }
    EXPECT_FALSE(only_sheet(parse_delimited_table("", std::nullopt)).truncated());
}

TEST(DelimitedTable, Limits) {
    std::string wide;
    // Fields 0 to 1000 make 1001, one above the limit, so "1000" is dropped and "999" is the last
    // one kept.
    for (int i = 0; i < 1001; ++i) wide += std::to_string(i) + ",";
    wide.pop_back();
    auto book = parse_delimited_table(wide, std::nullopt);
    EXPECT_EQ(only_sheet(book).row_length(0), 1000u);
    EXPECT_EQ(only_sheet(book).cell(0, 999), "999");
    EXPECT_TRUE(only_sheet(book).truncated());

    std::string lines;
    // The newline that ends row 100,000 does not start another row, so this text sits exactly at
    // the limit and is not truncated.
    for (int i = 0; i < 100000; ++i) lines += "r\n";
    auto full = parse_delimited_table(lines, std::nullopt);
    EXPECT_EQ(only_sheet(full).row_count(), 100000u);
    EXPECT_FALSE(only_sheet(full).truncated());
    auto over = parse_delimited_table(lines + "extra", std::nullopt);
    EXPECT_EQ(only_sheet(over).row_count(), 100000u);
    EXPECT_TRUE(only_sheet(over).truncated());
    // The character after a lone CR counts as more.
    std::string cr(99999 * 2, 'r');
    // Every second character becomes a newline, which makes 99,999 lines of "r". The "r\r" added
    // below is row 100,000, and an x after it is text beyond the limit.
    for (size_t i = 1; i < cr.size(); i += 2) cr[i] = '\n';
    EXPECT_FALSE(only_sheet(parse_delimited_table(cr + "r\r", std::nullopt)).truncated());
    EXPECT_TRUE(only_sheet(parse_delimited_table(cr + "r\rx", std::nullopt)).truncated());

    // 16,000 lines of 999 commas and an x: 16 million cells in a sheet that
    // keeps an empty cell in 4 bytes.
    std::string commas = std::string(999, ',') + "x\n";
    std::string big;
    big.reserve(commas.size() * 16000);
    for (int i = 0; i < 16000; ++i) big += commas;
    auto held = parse_delimited_table(std::move(big), std::nullopt);
    const TableSheet& sheet = only_sheet(held);
    EXPECT_EQ(sheet.row_count(), 16000u);
    // The x in the last column keeps the 999 empty cells before it from being trimmed, so they
    // really are held.
    EXPECT_EQ(sheet.cell(15999, 999), "x");
    EXPECT_EQ(sheet.cell(15999, 998), "");
    // 16 million cells at 4 bytes take 64,000,000 bytes, under the bound of 104,857,600. At 8
    // bytes a cell they would take 128,000,000 and fail.
    EXPECT_LT(sheet.memory_bytes(), size_t(100) << 20);
}

TEST(DelimitedTable, ReadsAsPythonsCsvModule) {
    if (!zand::preview::test::have_tool("/usr/bin/python3")) GTEST_SKIP() << "needs python3";
    zand::test_support::TempDir dir;
    std::mt19937 rng(107);
    // The pieces hold no semicolon or tab. csv.reader splits at commas by default, so sniffing
    // must find nothing to prefer over the comma.
    const char* pieces[] = {"a", "bc", "é", " ", ",", "\"", "\"\"", "\n", "\r\n", "\r", "x y", "1.5"};
    for (int round = 0; round < 30; ++round) {
        // Fields quoted the way writers quote them: whole fields, doubled quotes.
        std::string text;
        int lines = 1 + int(rng() % 12);
        for (int l = 0; l < lines; ++l) {
            int fields = 1 + int(rng() % 6);
            for (int f = 0; f < fields; ++f) {
                std::string field;
                for (int k = int(rng() % 4); k > 0; --k) field += pieces[rng() % std::size(pieces)];
                // Left unquoted, one of these characters would split the field or end the row.
                // About a fifth of the other fields are quoted too, so needless quotes are also
                // covered.
                bool must_quote = field.find_first_of(",\"\r\n") != std::string::npos;
                if (must_quote || rng() % 5 == 0) {
                    std::string q = "\"";
                    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
                    field = q + "\"";
                }
                text += (f ? "," : "") + field;
            }
            // Rows end in LF or CR LF; a lone CR occurs only inside quoted fields.
            text += rng() % 2 ? "\r\n" : "\n";
        }
        zand::preview::test::write_bytes(dir / "in.csv", text);
        // Python prints each row's fields joined by U+001F and rows by U+001E,
        // after the same trimming of empty cells and rows.
        std::string script =
            "import csv,sys\n"
            "rows=[r for r in csv.reader(open(sys.argv[1],newline='',encoding='utf-8'))]\n"
            "rows=[r[:max([i+1 for i,c in enumerate(r) if c]+[0])] for r in rows]\n"
            "while rows and not rows[-1]: rows.pop()\n"
            "sys.stdout.write('\\x1e'.join('\\x1f'.join(r) for r in rows))\n";
        zand::preview::test::write_bytes(dir / "read.py", script);
        std::string theirs = zand::platform::test::run_command_output("/usr/bin/python3 " + (dir / "read.py").string() + " " +
                                                                      (dir / "in.csv").string());
        std::string ours;
        Rows rows = parse(text);
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r) ours += '\x1e';
            for (size_t c = 0; c < rows[r].size(); ++c) ours += (c ? "\x1f" : "") + rows[r][c];
        }
        EXPECT_EQ(ours, theirs) << text;
    }
}

TEST(DelimitedTable, RandomTextStaysWithinLimits) {
    std::mt19937 rng(3);
    const char* pieces[] = {"a", ",", ";", "\t", "\"", "\n", "\r", "é", "\xEF\xBB\xBF"};
    for (int i = 0; i < 400; ++i) {
        std::string text;
        for (int k = int(rng() % 200); k > 0; --k) text += pieces[rng() % std::size(pieces)];
        auto book = parse_delimited_table(text, std::nullopt);
        const TableSheet& s = only_sheet(book);
        for (uint64_t r = 0; r < s.row_count(); ++r) {
            EXPECT_LE(s.row_length(r), MAX_TABLE_COLUMNS);
            // Trimming must leave a last cell with text in it. An empty row has no last cell, and
            // its length minus one would fall outside the row.
            if (s.row_length(r)) {
                EXPECT_FALSE(s.cell(r, s.row_length(r) - 1).empty());
            }
        }
    }
}

TEST(TableCopy, SelectionsAsTabSeparatedText) {
    TableSheet sheet = TableSheet::from_rows("", {{"a", "b", "x"}, {"c", "d"}, {"tab\there", "line\nend", "q\"uote"}, {"1,2", " s "}}, false);
    // A range is first row, first column, last row, last column, with both ends included.
    EXPECT_EQ(table_selection_to_tsv(sheet, {0, 0, 1, 1}), "a\tb\nc\td\n");
    // A tab, a line end or a quote makes a cell quoted; a comma or outer spaces do not. The last
    // row has two cells, so its third comes out empty after the tab.
    EXPECT_EQ(table_selection_to_tsv(sheet, {2, 0, 3, 2}), "\"tab\there\"\t\"line\nend\"\t\"q\"\"uote\"\n1,2\t s \t\n");
    EXPECT_EQ(table_selection_to_tsv(sheet, {1, 1, 1, 2}), "d\t\n");
    // A single cell is copied as it stands, without quotes or a closing newline, though the same
    // cell is quoted in the larger selection above.
    EXPECT_EQ(table_selection_to_tsv(sheet, {2, 1, 2, 1}), "line\nend");
    EXPECT_EQ(table_selection_to_tsv(sheet, {9, 9, 9, 9}), "");
}

TEST(TableCopy, MergesGrowTheSelection) {
    std::vector<CellRange> merges = {{0, 0, 1, 1}, {1, 2, 3, 2}, {3, 3, 4, 4}};
    EXPECT_EQ(expand_selection_to_merges(merges, {0, 0, 0, 0}), (CellRange{0, 0, 1, 1}));
    // Passes repeat until stable: the first range reaches the second's rows
    // only through the selection grown by it.
    EXPECT_EQ(expand_selection_to_merges(merges, {1, 1, 1, 2}), (CellRange{0, 0, 3, 2}));
    // Column 2 pulls in the second range, giving {1, 2, 3, 3}; cell 3,3 then pulls in the third,
    // which reaches row 4 and column 4. The first range ends at column 1 and stays out.
    EXPECT_EQ(expand_selection_to_merges(merges, {2, 2, 3, 3}), (CellRange{1, 2, 4, 4}));
    EXPECT_EQ(expand_selection_to_merges({}, {5, 5, 6, 6}), (CellRange{5, 5, 6, 6}));
}
