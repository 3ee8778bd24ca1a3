// Multiple cursors on the in-memory shell: adding carets above and below,
// every occurrence of a word or a selection, carets at line ends, keeping
// the primary one, column selection, and the occurrence search itself.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/occurrences.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/utf8.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using editor::Selection;

namespace {

using Sels = std::vector<Selection>;

// One open document with text, plus short names for what the tests read. The shell is declared
// first so that it outlives the app. doc points to a document the app owns; a test that adds
// another document goes through active_document() instead.
struct CursorWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    editor::Document* doc = nullptr;

    explicit CursorWindow(std::string_view text) {
        give_window(shell, app);
        doc = &open_document(app, text);
        app.relayout();
    }
    uint64_t at(uint64_t line, uint64_t column) const { return doc->text().line_to_char(line) + column; }
    // Replaces all selections with a single one, which becomes primary. The anchor may lie after
    // the head. It leaves no entry in selection_history, so the tests can count the entries of the
    // commands alone.
    void select(uint64_t anchor, uint64_t head) { doc->set_selections(Sels{{anchor, head}}, 0); }
    Sels selections() const { return doc->selection_snapshot().selections; }
    uint64_t primary_index() const { return doc->selection_snapshot().primary; }
    std::string notice() const { return app.notices.info.text.value_or(""); }
};

// The expected notice is built with the same message lookup as the app uses, so the tests don't
// depend on the wording.
std::string too_many_matches(size_t count) {
    return i18n::format_message_current("editor-too-many-matches", i18n::MessageArgs().set("count", count));
}

} // namespace

// A command that adds a caret leaves one history entry, and one that can't add any leaves none.
// The new caret becomes primary: the last index when going down, index 0 when going up.
TEST(Cursors, AddCursorAboveAndBelow) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t caret;
        std::vector<bool> below; // one command each
        Sels selections;
        uint64_t primary;
        size_t history;
        bool wrap = false;
    };
    const Case cases[] = {
        {"above on the first line changes nothing", "abc\ndef\n", 2, {false}, {{2, 2}}, 0, 0},
        {"below on the last line changes nothing", "abc\ndef", 5, {true}, {{5, 5}}, 0, 0},
        {"below within one wrapped line changes nothing",
         "aaaa bbbb cccc dddd eeee ffff\nx\n",
         1,
         {true},
         {{1, 1}},
         0,
         0,
         true},
        {"below twice: three carets, the lowest primary",
         "abc\ndef\nghi\n",
         1,
         {true, true},
         {{1, 1}, {5, 5}, {9, 9}},
         2,
         2},
        {"above from the first of several",
         "abc\ndef\nghi\n",
         9,
         {false, false},
         {{1, 1}, {5, 5}, {9, 9}},
         0,
         2},
        {"the column is kept over a short line",
         "abcdef\nx\nabcdef\n",
         4,
         {true, true},
         {{4, 4}, {8, 8}, {13, 13}},
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWindow w(c.text);
        if (c.wrap) {
            // Asserted because the case means nothing without wrapped rows: the command would then
            // go on to the line "x" and add a caret there.
            ASSERT_TRUE(w.doc->refresh_wrap_rows(editor::SoftWrap::On, 10, 4));
        }
        w.select(c.caret, c.caret);
        for (bool below : c.below)
            w.app.add_cursor_vertical(below);
        EXPECT_EQ(w.selections(), c.selections);
        EXPECT_EQ(w.primary_index(), c.primary);
        EXPECT_EQ(w.doc->selection_history.back.size(), c.history);
    }
}

// What is searched depends on the start. A caret takes the word it touches and finds whole words
// only; a selection finds its text anywhere, so {4, 7} inside "food" joins the result.
TEST(Cursors, SelectAllOccurrences) {
    struct Case {
        const char* name;
        uint64_t anchor, head;
        Sels selections;
        uint64_t primary;
        bool whole_word;
    };
    //                       0    5    10   15   20
    const std::string text = "foo food foo bar foo\n";
    // The primary index follows the match that the command started from. In the last case the
    // selection runs backwards from 12 to 9, yet the result is {9, 12}, the third match, so the
    // index is 2.
    const Case cases[] = {
        {"a caret: whole words, primary at the caret's", 10, 10, {{0, 3}, {9, 12}, {17, 20}}, 1, true},
        {"a caret after the word's end", 20, 20, {{0, 3}, {9, 12}, {17, 20}}, 2, true},
        {"a selection: inside longer words too", 0, 3, {{0, 3}, {4, 7}, {9, 12}, {17, 20}}, 0, false},
        {"a selection from its far end", 12, 9, {{0, 3}, {4, 7}, {9, 12}, {17, 20}}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWindow w(text);
        w.select(c.anchor, c.head);
        w.app.select_all_occurrences();
        EXPECT_EQ(w.selections(), c.selections);
        EXPECT_EQ(w.primary_index(), c.primary);
        EXPECT_EQ(w.doc->selections.whole_word(), c.whole_word);
        // One command makes one entry, however many selections it adds, so a single undo step
        // takes them all back.
        EXPECT_EQ(w.doc->selection_history.back.size(), 1u);
        EXPECT_EQ(w.notice(), "");
    }

    // Selections made by whole words keep searching whole words; keeping
    // only the primary one drops that record.
    CursorWindow w(text);
    // The first call selects the three whole words. The second starts from selections, which would
    // normally also match inside "food" and give four; the whole-word record keeps it at three.
    // After keep_primary_cursor the same text gives four.
    w.select(0, 0);
    w.app.select_all_occurrences();
    w.app.select_all_occurrences();
    EXPECT_EQ(w.selections().size(), 3u);
    w.app.keep_primary_cursor();
    EXPECT_EQ(w.selections(), (Sels{{0, 3}}));
    w.app.select_all_occurrences();
    EXPECT_EQ(w.selections().size(), 4u);

    // A caret on no word does nothing.
    CursorWindow blank("a  b");
    // Offset 2 lies between the two spaces, so there is no word on either side. A caret right
    // after a word still counts as touching it, as in the case at 20 above.
    blank.select(2, 2);
    blank.app.select_all_occurrences();
    EXPECT_EQ(blank.selections(), (Sels{{2, 2}}));
    EXPECT_TRUE(blank.doc->selection_history.back.empty());
}

TEST(Cursors, OccurrencesStopAtTheCap) {
    // The text holds 12,000 whole words "x" at even offsets, more than the cap allows. The caret
    // at 4 is on the third one, so the primary index has to be 2 even though the list is cut.
    std::string text;
    for (int i = 0; i < 12000; ++i)
        text += "x ";
    CursorWindow w(text);
    w.select(4, 4);
    w.app.select_all_occurrences();
    EXPECT_EQ(w.selections().size(), editor::MAX_SELECTIONS);
    EXPECT_EQ(w.primary_index(), 2u);
    // The notice names the cap, 10,000, and not the number of matches in the text.
    EXPECT_EQ(w.notice(), too_many_matches(10000));
    EXPECT_FALSE(w.doc->too_many_cursors);
}

TEST(Cursors, LineEndsKeepPrimaryAndHistory) {
    // Carets at line ends.
    {
        CursorWindow w("aa\nbb\ncc\ndd\n");
        // The selection ends at offset 9, the very start of the line "dd". That line has no
        // selected char and gets no caret, so the carets stand at 2, 5 and 8.
        w.select(1, w.at(3, 0));
        w.app.add_cursors_to_line_ends();
        EXPECT_EQ(w.selections(), (Sels{{2, 2}, {5, 5}, {8, 8}}));
        EXPECT_EQ(w.primary_index(), 2u);
        // A selection within one line gets a caret at its end; again the
        // same set changes nothing.
        w.select(0, 1);
        // The caret goes to the end of the selection, offset 1, and not to the end of the line,
        // offset 2.
        w.app.add_cursors_to_line_ends();
        EXPECT_EQ(w.selections(), (Sels{{1, 1}}));
        size_t history = w.doc->selection_history.back.size();
        w.app.add_cursors_to_line_ends();
        EXPECT_EQ(w.doc->selection_history.back.size(), history);
    }
    // Hidden lines get no caret.
    {
        CursorWindow w("a:\n    b\n    c\nd\n");
        w.app.toggle_fold_at_line(0);
        ASSERT_TRUE(w.doc->rows().is_hidden(1));
        w.select(0, w.at(3, 1));
        w.app.add_cursors_to_line_ends();
        EXPECT_EQ(w.selections(), (Sels{{2, 2}, {w.at(3, 1), w.at(3, 1)}}));
    }
    // Keep only the primary: a single caret leaves the history alone.
    {
        CursorWindow w("abc\ndef\n");
        w.select(1, 1);
        // With one caret there is nothing to drop. An entry here would make the next cursor undo
        // appear to do nothing.
        w.app.keep_primary_cursor();
        EXPECT_TRUE(w.doc->selection_history.back.empty());
        w.app.add_cursor_vertical(true);
        ASSERT_EQ(w.selections().size(), 2u);
        w.app.keep_primary_cursor();
        EXPECT_EQ(w.selections(), (Sels{{5, 5}}));
        // One entry comes from adding the caret and one from dropping it.
        EXPECT_EQ(w.doc->selection_history.back.size(), 2u);
        // Cursor undo brings the two carets back, redo drops them again.
        w.app.cursor_history_step(false);
        EXPECT_EQ(w.selections(), (Sels{{1, 1}, {5, 5}}));
        w.app.cursor_history_step(true);
        EXPECT_EQ(w.selections(), (Sels{{5, 5}}));
    }
    // The change popup keeps the cursors.
    {
        CursorWindow w("abc\ndef\n");
        w.select(1, 1);
        w.app.add_cursor_vertical(true);
        // The popup carries the id of the active document. While it is set, the same command that
        // dropped a caret above leaves both in place.
        w.app.change_markers.popup = git::ChangePopup{0, 1, w.app.active_document()->id, 0};
        w.app.keep_primary_cursor();
        EXPECT_EQ(w.selections().size(), 2u);
    }
}

// Each step moves the free corner of a box by columns and lines, and the box is turned into
// selections again after every step. A line too short for the box is skipped, unless the corner
// itself is on it.
TEST(Cursors, ColumnSelect) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t caret;
        std::vector<std::pair<int64_t, int64_t>> steps; // columns, lines
        Sels selections;
    };
    const Case cases[] = {
        {"down past a short line keeps the column",
         "0123456789\n12\n0123456789\n",
         8,
         {{0, 1}, {0, 1}},
         {{8, 8}, {22, 22}}},
        {"down onto a short line puts the caret at its end",
         "0123456789\n12\n",
         8,
         {{0, 1}},
         {{8, 8}, {13, 13}}},
        {"right steps over a tab in one press", "\tx\n", 0, {{1, 0}}, {{0, 1}}},
        {"right then left over a tab", "\tx\n", 0, {{1, 0}, {-1, 0}}, {{0, 0}}},
        {"left from after a tab", "\tx\n", 1, {{-1, 0}}, {{1, 0}}},
        {"up at the first line stays", "abc\n", 1, {{0, -1}}, {{1, 1}}},
        {"a box of two lines and two columns", "abcd\nefgh\n", 1, {{0, 1}, {1, 0}, {1, 0}}, {{1, 3}, {6, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorWindow w(c.text);
        w.select(c.caret, c.caret);
        for (auto [columns, lines] : c.steps)
            w.app.column_select(columns, lines);
        EXPECT_EQ(w.selections(), c.selections);
        // Every step leaves an entry, even the one upwards from the first line that moves nothing.
        // This differs from add_cursor_vertical, which records only real changes.
        EXPECT_EQ(w.doc->selection_history.back.size(), c.steps.size());
    }
}

TEST(Cursors, ToggleAndCapNotice) {
    CursorWindow w("abc def\n");
    w.select(1, 1);
    // The command returns true both when it adds a caret and when it removes one, so the result
    // alone doesn't say which happened. An added caret becomes primary.
    EXPECT_TRUE(w.app.toggle_cursor_at(5));
    EXPECT_EQ(w.selections(), (Sels{{1, 1}, {5, 5}}));
    EXPECT_EQ(w.primary_index(), 1u);
    // No column may be left over from earlier vertical moves, or the next one would start from a
    // column that is not the new caret's.
    EXPECT_FALSE(w.doc->primary_goal_column);
    EXPECT_TRUE(w.app.toggle_cursor_at(5));
    EXPECT_EQ(w.selections(), (Sels{{1, 1}}));

    // Carets at the ends of 10,001 lines are one too many: told once.
    std::string lines;
    for (int i = 0; i < 10002; ++i)
        lines += "ab\n";
    CursorWindow many(lines);
    many.select(0, many.doc->text().len_chars());
    many.app.add_cursors_to_line_ends();
    EXPECT_EQ(many.selections().size(), editor::MAX_SELECTIONS);
    EXPECT_EQ(many.notice(), i18n::format_message_current("editor-too-many-cursors",
                                                          i18n::MessageArgs().set("count", 10000)));
    EXPECT_FALSE(many.doc->too_many_cursors);
}

TEST(Cursors, NextOccurrenceAndLargeDocuments) {
    CursorWindow w("foo bar\n");
    // "foo" occurs once, so the search finds no match besides the selection itself. The selection
    // has to stay and a notice tells why nothing was added.
    w.select(0, 3);
    w.app.add_next_occurrence(false);
    EXPECT_EQ(w.notice(), i18n::format_message_current("editor-no-other-match"));
    EXPECT_EQ(w.selections(), (Sels{{0, 3}}));

    test_support::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.txt";
    editor::test::write_file(big, "foo foo\n");
    // The document is built by hand around a text from open_large, so the test must also take a
    // fresh id and set the active index itself.
    w.app.documents.documents.push_back(editor::Document::new_document(
        ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
    w.app.documents.active = w.app.documents.documents.size() - 1;
    editor::Document& large = *w.app.active_document();
    // The file holds only a few bytes; how it was opened makes it large. If it weren't, the two
    // words "foo" would simply both be selected.
    ASSERT_TRUE(large.text().is_large());
    large.set_selections(Sels{{1, 1}}, 0);
    w.app.select_all_occurrences();
    EXPECT_EQ(w.notice(), i18n::format_message_current("editor-large-no-multi-cursor"));
    EXPECT_EQ(large.selection_snapshot().selections.size(), 1u);
}

// The occurrence search against a plain scan of the same text, over a rope
// of many chunks, with chars of several bytes around the matches.
TEST(Cursors, OccurrenceSearchMatchesAPlainScan) {
    // The fixed seed gives the same text on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Several words contain "ab" with a letter, digit or underscore next to it, and the empty gap
    // glues words together. Both produce matches that a whole-word search must refuse.
    const char* words[] = {"ab", "abc", "é", "éab", "ab_", "日本", "x", "ab1", "αab"};
    const char* gaps[] = {" ", "\n", ".", "-", ""};
    std::string text;
    while (text.size() < 300000) {
        text += words[random() % std::size(words)];
        text += gaps[random() % std::size(gaps)];
    }
    const platform::Rope rope(text);
    // The search reports offsets in chars, so the plain scan runs over decoded chars: "éab" is 4
    // bytes but 3 chars.
    const std::u32string chars = [&] {
        std::u32string out;
        for (size_t i = 0; i < text.size();) {
            platform::Utf8Step step = platform::utf8_decode(text, i);
            out.push_back(step.cp);
            i += step.len;
        }
        return out;
    }();
    // Every char of the text above ASCII is a letter.
    auto word = [](char32_t c) { return c == '_' || c >= 128 || std::isalnum(int(c)); };
    // The last needle contains a space, so a match may also run across a word border.
    for (std::string needle : {"ab", "éab", "日本", "b é"}) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(needle + (whole ? " whole" : ""));
            std::u32string n;
            for (size_t i = 0; i < needle.size();) {
                platform::Utf8Step step = platform::utf8_decode(needle, i);
                n.push_back(step.cp);
                i += step.len;
            }
            std::vector<std::pair<uint64_t, uint64_t>> expect;
            for (size_t at = chars.find(n); at != std::u32string::npos; at = chars.find(n, at)) {
                // A whole match needs a non-word char or the end of the text on both sides. The
                // position tests come first, so neither neighbour is read outside the text.
                bool ok = !whole || ((at == 0 || !word(chars[at - 1])) &&
                                     (at + n.size() == chars.size() || !word(chars[at + n.size()])));
                if (!ok) {
                    // A refused match moves the scan by one char, since another may begin inside
                    // it. An accepted one is skipped in full, so the results never overlap.
                    ++at;
                    continue;
                }
                expect.push_back({at, at + n.size()});
                at += n.size();
            }
            // SIZE_MAX as the limit lets all matches through, so nothing is cut off before the
            // comparison.
            EXPECT_EQ(find_occurrences(rope, needle, whole, SIZE_MAX), expect);
        }
    }
}

// Whole-word occurrences in generated ASCII land where grep finds them.
TEST(Cursors, WholeWordOccurrencesAgreeWithGrep) {
    // The text is pure ASCII, so the byte offsets from grep equal the char offsets from the search
    // and can be compared directly.
    std::mt19937 random(11);
    // Four of the words contain "alpha" joined to a letter, a digit or an underscore. grep -w
    // counts all three as part of a word and refuses them, and the search has to do the same.
    const char* words[] = {"alpha", "alphabet", "beta", "_alpha", "alpha9", "gamma", "alpha_"};
    const char* gaps[] = {" ", "\n", ", ", "(", ")", "-", "."};
    std::string text;
    while (text.size() < 200000) {
        text += words[random() % std::size(words)];
        text += gaps[random() % std::size(gaps)];
    }
    test_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "words.txt";
    // The unnamed stream is closed at the end of this statement, so the text is fully written
    // before grep opens the file.
    std::ofstream(file, std::ios::binary) << text;
    for (std::string needle : {"alpha", "beta"}) {
        SCOPED_TRACE(needle);
        // With -o each match gets its own output line, and -b puts its byte offset and a colon
        // before it. std::stoull reads the digits and stops at the colon.
        std::string command = "LC_ALL=C grep -o -b -w -F " + needle + " '" + file.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::vector<uint64_t> expect;
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            expect.push_back(std::stoull(line));
        // grep exits with 0 only if it found something and had no error, so a failed command can't
        // pass as an empty result.
        ASSERT_EQ(pclose(pipe), 0);
        // Guards against two short or empty lists that agree without proving much.
        ASSERT_GT(expect.size(), 100u);
        std::vector<uint64_t> found;
        for (auto [start, end] : find_occurrences(platform::Rope(text), needle, true, SIZE_MAX)) {
            EXPECT_EQ(end - start, needle.size());
            found.push_back(start);
        }
        EXPECT_EQ(found, expect);
    }
}
