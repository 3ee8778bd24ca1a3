// Random edits on random documents with folds, bookmarks and soft wrap on or
// off: after every step the row map kept in step with the edits must equal
// one rebuilt from scratch, and must answer like a brute-force model.

#include "zand-editor/document.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Words with multi-byte characters make byte and character offsets differ, so mixing the two up
// shows as a failure. No break follows the last line, so the line count is exact.
std::string random_text(std::mt19937_64& rng, size_t lines) {
    static const char* const words[] = {"a", "bb", "word", "  ", "\t", "中文", "x_y", "longerword", "é"};
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        size_t n = rng() % 12;
        // About one line in ten gets 40 to 51 words, enough to wrap over several rows.
        if (rng() % 10 == 0) n += 40;
        for (size_t k = 0; k < n; ++k) {
            text += words[rng() % std::size(words)];
            if (rng() % 3 == 0) text += ' ';
        }
        // Both kinds of line break are mixed in one text, so a break may be one or two characters
        // long.
        if (i + 1 < lines) text += rng() % 6 == 0 ? "\r\n" : "\n";
    }
    return text;
}

std::string random_insert(std::mt19937_64& rng) {
    static const char* const inserts[] = {"", "x", "\n", "ab\ncd", "\r\n", "中", " ", "\n\n\n", "abcdefghijklmnopqrstuvwxyz"};
    std::string s = inserts[rng() % std::size(inserts)];
    // A long run without spaces offers no word boundary to wrap at.
    if (rng() % 8 == 0) s += std::string(30 + rng() % 50, 'w');
    return s;
}

// Used both to build folds and to check them after edits, so the two sides agree on where a line
// ends.
uint64_t line_end(const DocumentText& text, uint64_t line) {
    return text.line_to_char(line) + text.line_len_chars(line);
}

// Returns up to three folds, sorted by header and with no header used twice. They may still nest
// or overlap.
std::vector<FoldRange> random_folds(std::mt19937_64& rng, const DocumentText& text) {
    std::vector<FoldRange> folds;
    uint64_t lines = text.len_lines();
    if (lines < 3) return folds;
    size_t count = rng() % 4;
    for (size_t i = 0; i < count; ++i) {
        uint64_t header = rng() % (lines - 1);
        // The header is at most the second last line, so the modulus is at least 1 and last stays
        // inside the text. With 10 lines and header 7, last is 8 or 9.
        uint64_t last = header + 1 + rng() % std::min<uint64_t>(lines - header - 1, 6);
        if (std::any_of(folds.begin(), folds.end(), [&](const FoldRange& f) { return f.header_line == header; }))
            continue;
        folds.push_back({header, last, line_end(text, header), line_end(text, last)});
    }
    std::sort(folds.begin(), folds.end(),
              [](const FoldRange& a, const FoldRange& b) { return a.header_line < b.header_line; });
    return folds;
}

// The document's visual rows, one (line, row in line) per row, counted line
// by line from the folds and the wrap of each line.
std::vector<LineRow> model_rows(const Document& doc) {
    uint64_t lines = doc.text().len_lines();
    std::vector<bool> hidden(size_t(lines), false);
    // Overlapping folds just mark a line twice. Only folds are looked at, so the model holds only
    // for a document without a line filter.
    for (const FoldRange& f : doc.rows().folds)
        for (uint64_t l = f.header_line + 1; l <= f.last_line && l < lines; ++l)
            hidden[size_t(l)] = true;
    std::vector<LineRow> rows;
    for (uint64_t l = 0; l < lines; ++l) {
        if (hidden[size_t(l)]) continue;
        uint64_t extra = 0;
        if (doc.rows().has_wrap_table())
            extra = line_wrap_of(doc.text(), l, doc.rows().wrap_width(), doc.rows().wrap_tab_width())
                        .breaks.size();
        // A line with two breaks has rows 0, 1 and 2.
        for (uint64_t r = 0; r <= extra; ++r)
            rows.push_back({l, r});
    }
    return rows;
}

// A failed ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test as well.
void check(const Document& doc, uint64_t width, uint64_t tab) {
    const DocumentText& text = doc.text();
    // Every surviving fold still names its lines' ends.
    for (const FoldRange& f : doc.rows().folds) {
        ASSERT_LT(f.header_line, f.last_line);
        ASSERT_LT(f.last_line, text.len_lines());
        ASSERT_EQ(f.header_end, line_end(text, f.header_line));
        ASSERT_EQ(f.last_end, line_end(text, f.last_line));
    }
    // Removing a line break can bring two bookmarks onto one line, and the list must still be
    // sorted and free of duplicates.
    ASSERT_TRUE(std::is_sorted(doc.bookmarks.begin(), doc.bookmarks.end()));
    ASSERT_EQ(std::adjacent_find(doc.bookmarks.begin(), doc.bookmarks.end()), doc.bookmarks.end());

    // The same folds and a wrap table computed afresh.
    Document fresh = Document::new_document(2, *text.rope());
    fresh.set_folds(doc.rows().folds);
    if (doc.rows().has_wrap_table()) {
        ASSERT_TRUE(fresh.refresh_wrap_rows(SoftWrap::On, width, tab));
        ASSERT_EQ(doc.rows().wrap_table(), fresh.rows().wrap_table());
        // The wrap table must belong to the text as it is after the edit, not only have the right
        // contents.
        ASSERT_EQ(doc.rows().wrap_version(), doc.version());
    }
    ASSERT_EQ(doc.rows().hidden(), fresh.rows().hidden());
    ASSERT_EQ(doc.rows().hidden_prefix(), fresh.rows().hidden_prefix());
    ASSERT_EQ(doc.rows().row_table(), fresh.rows().row_table());
    ASSERT_FALSE(doc.rows().rows_dirty());

    std::vector<LineRow> rows = model_rows(doc);
    ASSERT_EQ(doc.visual_row_count(), std::max<size_t>(rows.size(), 1));
    for (size_t v = 0; v < rows.size(); ++v) {
        ASSERT_EQ(doc.rows().line_of_row(v), rows[v]) << "row " << v;
        // row_of_line gives the first row of a line, so the continuation rows of a wrapped line
        // are left out.
        if (rows[v].row == 0) {
            ASSERT_EQ(doc.rows().row_of_line(rows[v].line), v) << "line " << rows[v].line;
        }
    }
}

} // namespace

// The fixed seed repeats the same sequence on each run, and the traces name the round and step
// that failed.
TEST(DocumentProperty, RowMapStaysInStepWithRandomEdits) {
    std::mt19937_64 rng(20260101);
    for (int round = 0; round < 60; ++round) {
        Document doc = Document::new_document(1, Rope(random_text(rng, 5 + rng() % 40)));
        doc.set_folds(random_folds(rng, doc.text()));
        // Going through the lines in order keeps the bookmarks sorted, as check requires.
        for (uint64_t l = 0; l < doc.text().len_lines(); ++l)
            if (rng() % 4 == 0) doc.bookmarks.push_back(l);
        bool wrap = rng() % 2 == 0;
        // Width is 8 to 47 and tab 1 to 8, so a tab is never wider than a row.
        uint64_t width = 8 + rng() % 40, tab = 1 + rng() % 8;
        if (wrap) {
            ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, width, tab));
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(check(doc, width, tab));
        for (int step = 0; step < 40; ++step) {
            EditStep edit;
            // One to three changes, each offset as the earlier ones left the text.
            uint64_t len = doc.text().len_chars();
            size_t changes = 1 + rng() % 3;
            uint64_t at = 0;
            for (size_t c = 0; c < changes; ++c) {
                // Each change starts at or after the end of the one before, and the cap keeps it
                // inside the text. With 100 characters and two changes, the first starts at 0 to
                // 51.
                at = std::min(len, at + rng() % (len / changes + 2));
                uint64_t removed = rng() % 3 == 0 ? std::min<uint64_t>(len - at, rng() % 20) : 0;
                std::string inserted = random_insert(rng);
                // Only the removed text's length counts when a change is applied.
                std::string removed_text(removed, 'r');
                // Offsets count characters, not bytes: "中" is three bytes but adds one to the
                // length.
                len = len - removed + zand::platform::utf8_char_count(inserted);
                edit.changes.push_back({.removed = removed_text, .inserted = inserted, .offset = at});
                // Stepping over the inserted text keeps a later change from touching an earlier
                // one.
                at += zand::platform::utf8_char_count(inserted);
            }
            edit.primary_after = {at, at};
            ASSERT_TRUE(doc.apply_edit(std::move(edit)));
            // Now and then the folds are replaced, since edits can remove them and later steps
            // would have few left to test.
            if (rng() % 10 == 0) {
                doc.set_folds(random_folds(rng, doc.text()));
            }
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(check(doc, width, tab));
        }
    }
}
