#include "zand-editor/document.h"
#include "zand-editor/find/search_state.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/byte_count.h"
#include "zand-platform/substring_finder.h"
#include "zand-platform/utf8.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <cstdio>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

FindQuery query(std::string text, bool case_sensitive = false, bool whole_word = false, bool regex = false) {
    return {std::move(text), case_sensitive, whole_word, regex};
}

// The matches of one haystack by the finding rule, as byte ranges.
std::vector<std::pair<size_t, size_t>> matches_of(const SearchMatcher& m, std::string_view haystack) {
    std::vector<std::pair<size_t, size_t>> out;
    find_matches(m, haystack, [&](size_t s, size_t e) {
        out.push_back({s, e});
        return true;
    });
    return out;
}

SearchState state_for(const FindQuery& q) {
    SearchState s;
    s.query = q.text;
    s.case_sensitive = q.case_sensitive;
    s.whole_word = q.whole_word;
    s.regex = q.regex;
    return s;
}

void run_to_end(SearchState& s, const Document& doc) {
    for (int i = 0; i < 100000; ++i) {
        s.advance(doc);
        if (!s.scanning) return;
    }
    ADD_FAILURE() << "the scan never ended";
}

// A clock that has run out at every look: each reading is 8 ms after the last.
FindClock exhausted_clock() {
    auto ticks = std::make_shared<int64_t>(0);
    return [ticks] { return FindInstant(FIND_SLICE * (*ticks)++); };
}

Document large_doc(const TempDir& dir, std::string_view bytes, uint64_t id = 2) {
    auto path = dir.path() / ("large" + std::to_string(id));
    write_file(path, bytes);
    DocumentText text(open_large(path));
    return Document::new_document(id, std::move(text));
}

std::string repeat_lines(std::string_view line, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += line;
        out += '\n';
    }
    return out;
}

void insert_text(Document& doc, uint64_t at, std::string text) {
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = std::move(text), .offset = at});
    step.primary_after = {at, at};
    ok(doc.apply_edit(std::move(step)));
}

} // namespace

TEST(FindQueries, BuildChoosesTheEngineAndTheMessage) {
    // 'foo' without match case finds FOO; with it (no regex) the substring
    // finder finds only foo.
    auto any_case = MUST(build_search_regex(query("foo")));
    EXPECT_EQ(matches_of(any_case, "x FOO"), (std::vector<std::pair<size_t, size_t>>{{2, 5}}));
    auto exact = MUST(build_search_regex(query("foo", true)));
    EXPECT_EQ(exact.engine(), MatcherEngine::Substring);
    EXPECT_FALSE(exact.line_prefilter().has_value());
    EXPECT_EQ(matches_of(exact, "FOO foo"), (std::vector<std::pair<size_t, size_t>>{{4, 7}}));
    // A literal with meta chars stays literal.
    auto dotted = MUST(build_search_regex(query("a.b")));
    EXPECT_TRUE(matches_of(dotted, "axb").empty());
    EXPECT_EQ(matches_of(dotted, "a.b").size(), 1u);
    // Empty matches are skipped, so x* reports the runs of x.
    auto runs = MUST(build_search_regex(query("x*", true, false, true)));
    EXPECT_EQ(matches_of(runs, "axxbx"), (std::vector<std::pair<size_t, size_t>>{{1, 3}, {4, 5}}));

    struct MultiLine {
        const char* text;
        bool regex;
        bool multi_line;
    };
    for (MultiLine c :
         {MultiLine{"a\\nb", true, true}, MultiLine{"a\\nb", false, false}, MultiLine{"a\nb", false, true},
          MultiLine{"a\\\\nb", true, false}, MultiLine{"a\\rb", true, true}, MultiLine{"a\\Wb", true, true},
          MultiLine{"a\\sb", true, false}, MultiLine{"a[\\n]", true, true}})
        EXPECT_EQ(query_is_multi_line(query(c.text, false, false, c.regex)), c.multi_line) << c.text;

    // Look-ahead and backreferences go to the backtracking role, whose
    // prefilter lets through every line that could hold a match.
    auto ahead = MUST(build_search_regex(query("foo(?=bar)", true, false, true)));
    EXPECT_EQ(ahead.engine(), MatcherEngine::Backtracking);
    ASSERT_TRUE(ahead.line_prefilter().has_value());
    EXPECT_TRUE(ahead.line_may_match("a foo b"));
    EXPECT_FALSE(ahead.line_may_match("a fo b"));
    EXPECT_EQ(matches_of(ahead, "foo foobar"), (std::vector<std::pair<size_t, size_t>>{{4, 7}}));
    auto backref = MUST(build_search_regex(query("(a)\\1", true, false, true)));
    EXPECT_EQ(backref.engine(), MatcherEngine::Backtracking);
    EXPECT_TRUE(backref.line_may_match("xa"));
    EXPECT_FALSE(backref.line_may_match("xb"));
    // A plain pattern with \A or \z has no prefilter; others have one.
    EXPECT_FALSE(MUST(build_search_regex(query("\\Afoo", true, false, true))).line_prefilter().has_value());
    EXPECT_FALSE(MUST(build_search_regex(query("foo\\z", true, false, true))).line_prefilter().has_value());
    EXPECT_TRUE(MUST(build_search_regex(query("fo+", true, false, true))).line_prefilter().has_value());

    // '(' is refused with the plain role's message; a pattern both roles
    // refuse, the plain one as "not supported", with the backtracking one's.
    auto paren = build_search_regex(query("(", false, false, true));
    ASSERT_FALSE(paren.has_value());
    EXPECT_EQ(paren.error().message().find("not supported"), std::string::npos);
    EXPECT_NE(paren.error().message().find("parenthesis"), std::string::npos) << paren.error().message();
    auto behind = build_search_regex(query("(?<=a+)b", false, false, true));
    ASSERT_FALSE(behind.has_value());
    EXPECT_EQ(behind.error().message().find("not supported"), std::string::npos) << behind.error().message();
    EXPECT_NE(behind.error().message().find("lookbehind"), std::string::npos) << behind.error().message();
}

TEST(FindQueries, WholeWordsAndRanges) {
    struct Case {
        const char* query;
        const char* haystack;
        size_t count;
    };
    for (Case c : {Case{"foo", "x foo-bar", 1}, Case{"foo", "foobar", 0}, Case{"foo", "_foo", 0},
                   Case{"-foo", "a-foo", 1}, Case{"cat", "concat cat", 1}, Case{"é", "aé é", 1}}) {
        for (bool case_sensitive : {false, true}) {
            auto m = MUST(build_search_regex(query(c.query, case_sensitive, true)));
            auto found = matches_of(m, c.haystack);
            EXPECT_EQ(found.size(), c.count) << c.query << " in " << c.haystack;
        }
    }
    auto cat = MUST(build_search_regex(query("cat", true, true)));
    EXPECT_EQ(matches_of(cat, "concat cat"), (std::vector<std::pair<size_t, size_t>>{{7, 10}}));
    EXPECT_TRUE(is_whole_word_match("a\xFF"
                                    "b",
                                    1, 2)); // an invalid char is no word char

    const std::vector<FindMatch> list{{2, 4}, {6, 9}, {12, 13}};
    EXPECT_TRUE(matches_in_range({}, 0, 10).empty());
    EXPECT_TRUE(matches_in_range(list, 0, 2).empty());
    auto run = matches_in_range(list, 4, 12); // {2,4} ends at from: left out
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(run.front(), (FindMatch{6, 9}));
    EXPECT_EQ(matches_in_range(list, 3, 13).size(), 3u);
}

TEST(FindQueries, GivingUpIsPerLineAndSharedByCopies) {
    std::string text = "xx\n" + std::string(30, 'a') + "!\naaa\n";
    for (const char* pattern : {"^(a+)+$", "^(a+)+(?!x)$"}) {
        SearchState s = state_for(query(pattern, true, false, true));
        Document doc = Document::new_document(1, Rope(text));
        run_to_end(s, doc);
        EXPECT_EQ(s.matcher->engine(), std::string_view(pattern).find("?!") == std::string_view::npos
                                           ? MatcherEngine::Plain
                                           : MatcherEngine::Backtracking);
        EXPECT_TRUE(s.gave_up) << pattern;
        EXPECT_EQ(s.gave_up_line, 1u);
        EXPECT_EQ(s.matches, (std::vector<FindMatch>{{35, 38}})); // the scan went on
    }
    auto m = MUST(build_search_regex(query("a", true, false, true)));
    SearchMatcher copy = m;
    EXPECT_EQ(copy.gave_up_flag(), m.gave_up_flag());
    copy.set_gave_up();
    EXPECT_TRUE(m.take_gave_up());
    EXPECT_FALSE(copy.take_gave_up()); // read and reset at once
}

TEST(FindQueries, DerivedPrefiltersPassEveryLineThePatternMatches) {
    const char* patterns[] = {
        "foo(?=bar)",
        "(a)\\1",
        "(?<=a)b",
        "a(?!b)",
        "\\ba[\\w-]+\\b",
        "(?:ab|ba)+x",
        "^a.*b$",
        "\\Aa",
        "b\\z",
        "(ab)\\1{2}",
        "a{2,3}(?=b)",
        "(?i)AB(?=a)",
        "x?(?>ab)",
        "(a|b)\\1$",
        "a\\Kb",
        "(?<n>a|-)\\k<n>b",
        "a++b",
        "(?s)a.(?=x)",
        "\\Gab",
        "(?m)^b",
        "[ab]{2}(?<!aa)",
        "a*?b+?(?=_)",
        "(?i:A)(?!-)\\Z",
        "[\\w--_]+(?=x)",
        // Literals every match holds, or only some alternatives do.
        "(?:ab|b)_x",
        "(x|-)ab(?:_|a)",
        "(?i)(?:AB-|x?ab)",
        "(?:ab)?_x",
        "(?:a_b|xa_b)\\b",
        "ab(?i:Ax)",
        "(?:ab){0,2}x-",
    };
    std::mt19937_64 rng(17);
    const char alphabet[] = "ab-_x Ax";
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) {
        std::string line;
        size_t len = rng() % 12;
        for (size_t k = 0; k < len; ++k)
            line += alphabet[rng() % (sizeof alphabet - 1)];
        lines.push_back(line);
    }
    for (const char* pattern : patterns) {
        auto m = build_search_regex(query(pattern, true, false, true));
        ASSERT_TRUE(m.has_value()) << pattern;
        if (m->engine() == MatcherEngine::Backtracking) {
            EXPECT_TRUE(m->line_prefilter().has_value()) << pattern;
        }
        for (const std::string& line : lines) {
            if (m->find_at(line, 0).status != FindStatus::Found) continue;
            EXPECT_TRUE(m->line_may_match(line)) << pattern << " on '" << line << "'";
        }
    }
    // A literal every alternative holds is what lines are looked for by.
    auto alternatives =
        MUST(build_search_regex(query("^\\s*(?:int|void)\\s+zone\\(|\\bdef\\s+zone\\b", true, false, true)));
    EXPECT_FALSE(alternatives.line_may_match("int area(int w) { return w; }"));
    EXPECT_TRUE(alternatives.line_may_match("x = zone(1)"));
    // What cannot be derived leaves no prefilter.
    EXPECT_FALSE(
        MUST(build_search_regex(query("a\\R?(?=b)", true, false, true))).line_prefilter().has_value());
}

TEST(FindScans, CapsAtTenThousandAndKeepsTheCapAfterLaterEdits) {
    Document doc = Document::new_document(1, Rope(repeat_lines("ab ab", 6000) + repeat_lines("zz", 10)));
    SearchState s = state_for(query("ab", true));
    run_to_end(s, doc);
    EXPECT_EQ(s.matches.size(), MAX_FIND_MATCHES);
    EXPECT_FALSE(s.scanning);
    EXPECT_EQ(s.matching_lines.size(), 5000u);
    insert_text(doc, doc.text().line_to_char(6005), "ab");
    s.advance(doc);
    EXPECT_FALSE(s.scanning);
    EXPECT_EQ(s.matches.size(), MAX_FIND_MATCHES);
}

TEST(FindScans, SlicesThatRunOutOfTimeEndWithTheListsOfOneScan) {
    TempDir dir;
    // Short lines stop at every 256th line; long ones after 256 KiB. A
    // case-sensitive literal passes over the lines without it in a large
    // text unsearched, and those lines count towards the clock all the same.
    std::string text = repeat_lines("foo x FOO", 1500) + repeat_lines("no match here", 3000) +
                       repeat_lines(std::string(100000, 'y') + "foo", 12) + "foo";
    struct Case {
        FindQuery q;
        size_t matches;
    };
    for (const Case& c : {Case{query("foo"), 3013}, Case{query("foo", true), 1513}}) {
        std::vector<int> calls_by_form;
        for (bool large : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.q.case_sensitive << large);
            Document doc = large ? large_doc(dir, text) : Document::new_document(1, Rope(text));
            SearchState whole = state_for(c.q);
            run_to_end(whole, doc);
            SearchState sliced = state_for(c.q);
            sliced.clock = exhausted_clock();
            int calls = 0;
            do {
                sliced.advance(doc);
                ++calls;
            } while (sliced.scanning && calls < 1000);
            EXPECT_GT(calls, 20);
            calls_by_form.push_back(calls);
            EXPECT_EQ(sliced.matches, whole.matches);
            EXPECT_EQ(sliced.matching_lines, whole.matching_lines);
            EXPECT_EQ(whole.matches.size(), c.matches);
            EXPECT_EQ(whole.matching_lines.size(), 1513u); // a line with two matches is listed once
        }
        EXPECT_EQ(calls_by_form[0], calls_by_form[1]);
    }
}

// Slices cut short by a small work budget find what one unbounded scan finds,
// in both text forms, and none takes more lines or bytes than its budget
// allows (its first line aside, however long).
TEST(FindScans, SlicesOfASmallBudgetEndWithTheListsOfOneUnboundedScan) {
    TempDir dir;
    std::mt19937_64 rng(2024);
    const FindClock stopped = [] { return FindInstant{}; };
    const FindQuery queries[] = {query("ab", true),
                                 query("a", false),
                                 query("中", false),
                                 query("b x", true, true),
                                 query("x.a", true, false, true),
                                 query("A+B", false, false, true),
                                 query("^z|0$", false, false, true),
                                 query("(a)(?!b)\\1?", false, false, true)};
    for (int round = 0; round < 10; ++round) {
        // Short lines, CR LF and invalid bytes, and long lines that cross
        // the first blocks a large text is read in.
        std::string text = random_lines(rng, 1000 + rng() % 12000, round % 2 == 1);
        for (int i = 0; i < 2; ++i)
            text.insert(text.find('\n', rng() % text.size()) + 1,
                        std::string(3000 + rng() % 9000, 'b') + "ab\n");
        for (bool large : {false, true}) {
            const std::string content = large ? text : zand::platform::utf8_lossy(text);
            Document doc =
                large ? large_doc(dir, text, uint64_t(round) + 2) : Document::new_document(1, Rope(content));
            std::vector<size_t> line_bytes; // without the line break
            for (size_t pos = 0;;) {
                size_t lf = content.find('\n', pos);
                std::string_view line =
                    std::string_view(content).substr(pos, lf == std::string::npos ? lf : lf - pos);
                if (line.ends_with('\r')) line.remove_suffix(1);
                line_bytes.push_back(line.size());
                if (lf == std::string::npos) break;
                pos = lf + 1;
            }
            for (const FindQuery& q : queries) {
                SCOPED_TRACE(testing::Message() << round << " " << large << " " << q.text);
                SearchState whole = state_for(q);
                whole.clock = stopped;
                whole.slice_budget = {UINT64_MAX, UINT64_MAX};
                whole.advance(doc);
                ASSERT_FALSE(whole.scanning);

                SearchState sliced = state_for(q);
                sliced.clock = stopped;
                sliced.slice_budget = {1 + rng() % 40, 1 + rng() % 2000};
                uint64_t from = 0;
                int calls = 0;
                do {
                    sliced.advance(doc);
                    ++calls;
                    const uint64_t to = sliced.scanning ? sliced.next_line : line_bytes.size();
                    ASSERT_GT(to, from);
                    EXPECT_LE(to - from, sliced.slice_budget.lines);
                    uint64_t bytes = 0;
                    for (uint64_t line = from; line < to; ++line)
                        bytes += line_bytes[line];
                    if (to - from > 1) {
                        EXPECT_LE(bytes, sliced.slice_budget.bytes);
                    }
                    from = to;
                } while (sliced.scanning && calls < 100000);
                EXPECT_GT(calls, 2);
                EXPECT_EQ(sliced.matches, whole.matches);
                EXPECT_EQ(sliced.matching_lines, whole.matching_lines);
                EXPECT_EQ(sliced.gave_up, whole.gave_up);
            }
        }
    }
}

TEST(FindScans, EditsRescanFromTheFirstChangedLineWhileTheLogCoversThem) {
    Document doc = Document::new_document(1, Rope(repeat_lines("foo", 1000)));
    SearchState s = state_for(query("foo"));
    run_to_end(s, doc);
    ASSERT_EQ(s.matches.size(), 1000u);
    insert_text(doc, doc.text().line_to_char(500), "foo ");
    s.clock = exhausted_clock();
    s.advance(doc);
    EXPECT_TRUE(s.scanning);
    EXPECT_EQ(s.next_line, 755u); // 256 lines from line 500
    EXPECT_EQ(s.matches.size(), 500u + 256u);
    s.clock = [] { return std::chrono::steady_clock::now(); };
    run_to_end(s, doc);
    EXPECT_EQ(s.matches.size(), 1001u);

    for (int i = 0; i < 65; ++i)
        insert_text(doc, doc.text().line_to_char(900), "x");
    s.clock = exhausted_clock();
    s.advance(doc);
    EXPECT_EQ(s.next_line, 255u); // from line 0
    EXPECT_EQ(s.matches.size(), 255u);
}

TEST(FindScans, EmptyMatchesLineBreaksAndMultiLineQueries) {
    TempDir dir;
    // A regex matching only the empty string ends with nothing.
    Document plain = Document::new_document(1, Rope("abc\ndef\n"));
    SearchState empty = state_for(query("x{0}", true, false, true));
    run_to_end(empty, plain);
    EXPECT_TRUE(empty.matches.empty());

    // In a CRLF text the CR is never searched, except at the very end of a
    // large text's last line.
    const std::string crlf = "a\r\nb\r\nc\r";
    Document rope_crlf = Document::new_document(1, Rope(crlf));
    Document large_crlf = large_doc(dir, crlf);
    for (const Document* doc : {&rope_crlf, &large_crlf}) {
        SearchState cr = state_for(query("\\r", true, false, true));
        cr.regex = false;
        cr.query = "\r";
        run_to_end(cr, *doc);
        EXPECT_EQ(cr.matches.size(), doc->text().is_large() ? 1u : 0u);
        SearchState b_end = state_for(query("b$", true, false, true));
        run_to_end(b_end, *doc);
        EXPECT_EQ(b_end.matches, (std::vector<FindMatch>{{3, 4}}));
    }

    // A multi-line query finds a, LF, b across a CR LF and its end counts both.
    SearchState across = state_for(query("a\\nb", true, false, true));
    run_to_end(across, rope_crlf);
    EXPECT_EQ(across.matches, (std::vector<FindMatch>{{0, 4}}));
    EXPECT_EQ(across.matching_lines, (std::vector<uint64_t>{0, 1}));
    SearchState ends = state_for(query("a\\n", true, false, true));
    Document lf = Document::new_document(1, Rope("a\nb"));
    run_to_end(ends, lf);
    EXPECT_EQ(ends.matches, (std::vector<FindMatch>{{0, 2}}));
    EXPECT_EQ(ends.matching_lines, (std::vector<uint64_t>{0}));
    // On a large document a multi-line query gives its message, no matches.
    SearchState refused = state_for(query("a\\nb", true, false, true));
    run_to_end(refused, large_crlf);
    EXPECT_TRUE(refused.matches.empty());
    EXPECT_EQ(refused.error, std::string(ZAND_CACHED_MESSAGE("editor-find-large-multiline")));

    JoinedLines joined = Document::new_document(1, Rope("a\r\nb\r\nc")).text().joined_line_text();
    EXPECT_EQ(joined.text, "a\nb\nc");
    EXPECT_EQ(joined.line_starts, (std::vector<uint64_t>{0, 3, 6}));
    JoinedLines joined_large = large_doc(dir, "a\r\nb\r\nc\r", 3).text().joined_line_text();
    EXPECT_EQ(joined_large.text, "a\nb\nc\r");
    EXPECT_EQ(joined_large.line_starts, (std::vector<uint64_t>{0, 3, 6}));
}

TEST(FindScans, MatchesAcrossEveryLeafEdgeOfARope) {
    // Filler whose leaf edges are known, then a needle written over each edge
    // (same length, all ASCII, so the edges stay where they were).
    std::string text;
    for (int i = 0; text.size() < 64 * 1024; ++i)
        text += (i % 7 == 0) ? "line of filler text\n" : "more filler here ";
    std::vector<size_t> edges;
    {
        Rope rope(text);
        size_t at = 0;
        auto chunks = rope.chunks();
        while (auto chunk = chunks.next()) {
            at += chunk->size();
            if (at < text.size()) edges.push_back(at);
        }
    }
    ASSERT_GT(edges.size(), 40u);
    for (size_t edge : edges)
        text.replace(edge - 3, 6, "NEEDLE");
    Rope rope(text);
    size_t at = 0;
    std::vector<size_t> after;
    auto chunks = rope.chunks();
    while (auto chunk = chunks.next()) {
        at += chunk->size();
        if (at < text.size()) after.push_back(at);
    }
    ASSERT_EQ(after, edges);
    Document doc = Document::new_document(1, std::move(rope));
    for (const char* q : {"NEEDLE", "N[E]+DLE", "NEED(?=LE)", "NEEDLE(?:\\n|[^\\n])"}) {
        SearchState s = state_for(query(q, true, false, true));
        run_to_end(s, doc);
        ASSERT_EQ(s.matches.size(), edges.size()) << q;
        for (size_t i = 0; i < edges.size(); ++i)
            EXPECT_EQ(s.matches[i].start, edges[i] - 3) << q;
    }
    SearchState multi = state_for(query("NEEDLE\\n?", true, false, true));
    run_to_end(multi, doc);
    EXPECT_EQ(multi.matches.size(), edges.size());
}

TEST(FindScans, RopeAndLargeFormsAgreeOnGeneratedFiles) {
    TempDir dir;
    std::mt19937_64 rng(7);
    // Lines that cross 128 KiB blocks, CR LF and invalid bytes among them.
    std::string text = random_lines(rng, 3 << 20, true);
    for (int i = 0; i < 4; ++i)
        text.insert(size_t(rng() % text.size()) & ~size_t(0xFFF), std::string(200000, 'b') + "a");
    Document rope_doc = Document::new_document(1, Rope(zand::platform::utf8_lossy(text)));
    Document large = large_doc(dir, text);
    for (FindQuery q : {query("ab", true), query("中", false), query("x.a", true, false, true),
                        query("(a)(?!b)\\1?", false, false, true), query("é\\b", false, false, true)}) {
        SearchState a = state_for(q), b = state_for(q);
        run_to_end(a, rope_doc);
        run_to_end(b, large);
        ASSERT_FALSE(a.matches.empty()) << q.text;
        EXPECT_EQ(a.matches, b.matches) << q.text;
        EXPECT_EQ(a.matching_lines, b.matching_lines) << q.text;
    }
}

TEST(FindScans, AgreeWithGrepOnValidText) {
    if (std::system("grep -P x /dev/null >/dev/null 2>&1; test $? -ne 2") != 0) GTEST_SKIP() << "no grep -P";
    TempDir dir;
    std::mt19937_64 rng(3);
    const char* words[] = {"foo", "bar", "éa", "中文", "x", "123", "fooo", "ba", "  ", "zz9"};
    std::string text;
    for (int line = 0; line < 4000; ++line) {
        size_t n = rng() % 9;
        for (size_t k = 0; k < n; ++k)
            text += words[rng() % std::size(words)];
        text += '\n';
    }
    auto path = dir.path() / "grep.txt";
    write_file(path, text);
    Document doc = Document::new_document(1, Rope(text));
    for (const char* pattern : {"fo+", "[0-9]+", "a.a", "ba|zz", "中.", "(?:o|b)a?r"}) {
        std::string command = "LC_ALL=C.UTF-8 grep -P -o -b '" + std::string(pattern) + "' " + path.string();
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<uint64_t> expected;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe)) {
            uint64_t byte = std::strtoull(buffer, nullptr, 10);
            expected.push_back(
                zand::platform::utf8_count_char_starts(std::string_view(text).substr(0, byte)));
        }
        ::pclose(pipe);
        SearchState s = state_for(query(pattern, true, false, true));
        run_to_end(s, doc);
        std::vector<uint64_t> starts;
        for (const FindMatch& m : s.matches)
            starts.push_back(m.start);
        ASSERT_FALSE(expected.empty()) << pattern;
        EXPECT_EQ(starts, expected) << pattern;
    }
}

namespace {

// The plain model of a literal find: each line of a text (valid UTF-8; a CR
// before an LF is not searched) searched with std::string_view::find for
// leftmost, non-overlapping occurrences, whole words by the same rule as
// the scan, chars counted from the text's start, up to MAX_FIND_MATCHES.
struct PlainFound {
    std::vector<FindMatch> matches;
    std::vector<uint64_t> lines;
};
PlainFound plain_find(std::string_view text, std::string_view needle, bool whole_word) {
    PlainFound out;
    uint64_t line = 0, line_char = 0;
    for (size_t pos = 0;; ++line) {
        size_t lf = text.find('\n', pos);
        std::string_view full = text.substr(pos, lf == std::string_view::npos ? lf : lf - pos);
        std::string_view searched = full;
        if (lf != std::string_view::npos && searched.ends_with('\r')) searched.remove_suffix(1);
        for (size_t at = searched.find(needle); at != std::string_view::npos;) {
            if (whole_word && !is_whole_word_match(searched, at, at + needle.size())) {
                at = searched.find(needle, at + find_step_len(searched, at));
                continue;
            }
            uint64_t s = line_char + zand::platform::utf8_count_char_starts(searched.substr(0, at));
            out.matches.push_back({s, s + zand::platform::utf8_count_char_starts(needle)});
            if (out.lines.empty() || out.lines.back() != line) out.lines.push_back(line);
            if (out.matches.size() == MAX_FIND_MATCHES) return out;
            at = searched.find(needle, at + needle.size());
        }
        if (lf == std::string_view::npos) break;
        line_char += zand::platform::utf8_count_char_starts(full) + 1;
        pos = lf + 1;
    }
    return out;
}

} // namespace

// The vector paths of the literal scan against byte-at-a-time models, on
// texts of many lengths around their 32-, 64- and 256-byte steps: the
// substring finder against std::string_view::find (needles cut from the
// text, made up, repeated bytes that overlap, empty, longer than the text)
// and the line counts of a run against their model.
TEST(FindLiteral, VectorPathsAgreeWithPlainModels) {
    std::mt19937_64 rng(104);
    const char* const pieces[] = {"a", "b", "ab", "aa", "é", "中", "😀", "\n", " ", "x", "\r\n"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t len = rng() % (round % 10 == 0 ? 2000 : 300);
        while (text.size() < len)
            text += pieces[rng() % std::size(pieces)];
        std::vector<std::string> needles = {"", "a", "aaa", "ab中", text + "x", std::string(40, 'a')};
        for (int k = 0; k < 4 && !text.empty(); ++k) {
            size_t from = rng() % text.size();
            needles.push_back(text.substr(from, 1 + rng() % 70));
        }
        for (const std::string& needle : needles) {
            const zand::platform::SubstringFinder finder(needle);
            for (size_t from : {size_t(0), size_t(rng() % (text.size() + 2)), text.size()}) {
                SCOPED_TRACE(testing::Message() << round << " '" << needle << "' from " << from);
                ASSERT_EQ(finder.find(text, from), std::string_view(text).find(needle, from));
            }
        }
        const size_t skip = text.empty() ? 0 : rng() % std::min<size_t>(text.size(), 40);
        const std::string_view rest = std::string_view(text).substr(skip);
        for (uint64_t max_lines :
             {uint64_t(0), uint64_t(1), uint64_t(2), uint64_t(1 + rng() % 40), UINT64_MAX}) {
            SCOPED_TRACE(testing::Message() << round << " at most " << max_lines << " lines");
            ASSERT_EQ(zand::platform::leading_lines(rest, max_lines),
                      zand::platform::leading_lines_bytes(rest, max_lines));
        }
    }
}

// A literal's scan of a large text, which passes over the lines before each
// candidate in runs, and of a rope against the plain model: needles written
// across the edges of the blocks a large text is read in and after lines
// that cross them, overlapping candidates, multi-byte chars, CR LF, whole
// words, an edit that adds a piece; in one scan, in slices of a small
// budget, and in slices that run out of time at every look. A text with
// invalid bytes is searched in its lossy decoding, U+FFFD included.
TEST(FindScans, LiteralScansAgreeWithAPlainModel) {
    TempDir dir;
    std::mt19937_64 rng(2104);
    const FindClock stopped = [] { return FindInstant{}; };
    for (int round = 0; round < 6; ++round) {
        const bool invalid = round % 3 == 2;
        std::string text = random_lines(rng, 300000, invalid);
        // Needles across the first block edges of a scan from the start and
        // at every byte around one of them, then a line longer than a block.
        std::vector<size_t> at;
        for (size_t edge = 4096, block = 8192; edge < text.size();
             edge += block, block = std::min<size_t>(block * 2, 131072))
            for (size_t back : {size_t(0), size_t(1), size_t(2), size_t(5), size_t(9)})
                at.push_back(edge - back);
        std::sort(at.begin(), at.end(), std::greater<>());
        for (size_t p : at) {
            p = zand::platform::utf8_floor_char_boundary(text, p);
            if (text[p - 1] == '\r') --p; // a rope takes a lone CR as a line break
            text.insert(p, rng() % 2 ? "ab中aaaa" : "xab ab");
        }
        text.insert(text.find('\n', 150000) + 1, std::string(140000, 'b') + "ab中\nab中");
        const std::string content = zand::platform::utf8_lossy(text);

        Document large = large_doc(dir, text, uint64_t(round) + 10);
        Document rope = Document::new_document(1, Rope(content));
        std::string edited = content;
        const uint64_t edit_at = rope.text().line_to_char(700) + 1;
        const size_t edit_byte = zand::platform::utf8_valid_char_to_byte(content, size_t(edit_at));
        edited.insert(edit_byte, "aab中ab");
        struct Needle {
            std::string text;
            bool whole_word = false;
            bool may_be_absent = false; // candidates in the bytes that are never matches
        };
        std::vector<Needle> needles = {{"ab中"}, {"aa"},       {"a"},     {"b\r", false, true},
                                       {"中aa"}, {"ab", true}, {"xab ab"}};
        if (invalid) needles.push_back({"\xEF\xBF\xBD"});
        for (bool edit : {false, true}) {
            if (edit) {
                insert_text(large, edit_at, "aab中ab");
                insert_text(rope, edit_at, "aab中ab");
            }
            for (const Needle& n : needles) {
                const PlainFound expected = plain_find(edit ? edited : content, n.text, n.whole_word);
                if (!n.may_be_absent) {
                    ASSERT_FALSE(expected.matches.empty()) << n.text;
                }
                for (Document* doc : {&large, &rope}) {
                    for (int how = 0; how < 3; ++how) {
                        SCOPED_TRACE(testing::Message()
                                     << round << " '" << n.text << "' edit " << edit << " large "
                                     << doc->text().is_large() << " slices " << how);
                        SearchState s = state_for(query(n.text, true, n.whole_word));
                        s.clock = how == 2 ? exhausted_clock() : stopped;
                        if (how == 0) s.slice_budget = {UINT64_MAX, UINT64_MAX};
                        if (how == 1) s.slice_budget = {1 + rng() % 3000, 1 + rng() % 200000};
                        run_to_end(s, *doc);
                        EXPECT_EQ(s.matches, expected.matches);
                        EXPECT_EQ(s.matching_lines, expected.lines);
                    }
                }
            }
        }
    }
    // A needle longer than the text, and an empty query, find nothing.
    Document small = large_doc(dir, "ab\nab", 40);
    for (const char* q : {"ab\xE4\xB8\xAD"
                          "ab",
                          ""}) {
        SearchState s = state_for(query(q, true));
        run_to_end(s, small);
        EXPECT_TRUE(s.matches.empty()) << q;
    }
}
