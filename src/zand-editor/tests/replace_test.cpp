/*
 * Tests replace-all from the search scan to the changed document. A SearchState is advanced until
 * its scan ends, its matches are taken as targets, and the document replaces them as one edit. The
 * tests cover template expansion and line endings, the undo step, targets that went stale,
 * refusals, and equal results for a large file-backed text and a rope. The scan has to finish
 * first, since the targets come from the matches it gathered.
 */
#include "zand-editor/document.h"
#include "zand-editor/find/replace.h"
#include "zand-i18n/cached_message.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

std::string body(const Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

SearchState state_for(std::string query, std::string replacement, bool regex, bool case_sensitive = true) {
    SearchState s;
    s.query = std::move(query);
    s.replacement = std::move(replacement);
    s.regex = regex;
    s.case_sensitive = case_sensitive;
    return s;
}

// The first advance comes before the test of scanning, so a fresh state whose flag is not yet set
// still gets scanned.
void run_to_end(SearchState& s, const Document& doc) {
    do
        s.advance(doc);
    while (s.scanning);
}

// Replace-all as the editor pane runs it: scan, then every match a target.
ErrorOr<uint64_t> replace_all(Document& doc, SearchState& s) {
    run_to_end(s, doc);
    // A copy, so the target list stays separate from the state passed along in the same call.
    std::vector<FindMatch> targets = s.matches;
    return doc.replace_all_matches(s, targets);
}

} // namespace

// With regex off, the replacement is literal: "$1\n" goes in as those four characters. With it on,
// a group name runs as far as it can, so "$1x" asks for a group "1x" and gives nothing, while
// "${1}x" gives the group and an x.
TEST(Replace, TemplatesGroupsAndLineEndings) {
    struct Case {
        const char* text;
        const char* query;
        const char* replacement;
        bool regex;
        const char* expected;
        LineEnding ending = LineEnding::Lf;
    };
    const Case cases[] = {
        {"aaa", "a", "b", false, "bbb"},
        {"key=value", "(\\w+)=(\\w+)", "$2=$1", true, "value=key"},
        {"ab", "a", "$$", true, "$b"},
        {"k=v", "(\\w)=", "${1}x", true, "kxv"},
        {"k=v", "(\\w)=", "$1x", true, "v"}, // a group named "1x": none
        {"k=v", "(?<key>\\w)=", "[${key}|$key|$0]", true, "[k|k|k=]v"},
        {"ab", "a", "$ $", true, "$ $b"},
        {"ab", "(a)", "${1", true, "${1b"},
        {"ab", "a", "$1\\n", false, "$1\\nb"},
        {"a\r\nb", "a", "x\\ny", true, "x\r\ny\r\nb", LineEnding::CrLf},
        {"a\nb", "a", "x\\ny", true, "x\ny\nb"},
        {"ab", "a", "\\\\|\\q|\\t|\\", true, "\\|\\q|\t|\\b"},
        {"a\nb\na\nb", "a\\nb", "<$0>", true, "<a\nb>\n<a\nb>"},
        {"a\r\nb", "a\\nb", "X", true, "X", LineEnding::CrLf},
    };
    for (const Case& c : cases) {
        Document doc = Document::new_document(1, Rope(c.text));
        // The ending matters for "\n" in both patterns: in the CrLf rows the replacement "x\ny"
        // must come out as "x\r\ny", and the query "a\nb" must match "a\r\nb".
        doc.line_ending = c.ending;
        SearchState s = state_for(c.query, c.replacement, c.regex);
        auto count = replace_all(doc, s);
        ASSERT_TRUE(count.has_value()) << c.query;
        EXPECT_EQ(body(doc), c.expected) << c.query << " by " << c.replacement;
    }
}

TEST(Replace, OneUndoableStepWithTheCaretAtTheFirst) {
    Document doc = Document::new_document(1, Rope("aaa"));
    // Puts the caret at the end, away from where the replace leaves it, so the selection stored
    // for undo can be told from the new one.
    doc.set_selection(3, 3);
    SearchState s = state_for("a", "b", false);
    EXPECT_EQ(replace_all(doc, s), 3u);
    EXPECT_EQ(body(doc), "bbb");
    EXPECT_EQ(doc.primary(), (Selection{0, 0}));
    // Three replacements make a single step, so the one undo below brings back all of "aaa".
    ASSERT_EQ(doc.history().undo_steps().size(), 1u);
    EXPECT_TRUE(doc.history().undo_steps().back().no_merge);
    EXPECT_EQ(doc.history().undo_steps().back().primary_before, (Selection{3, 3}));
    ASSERT_TRUE(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 30, 4));
    EXPECT_EQ(body(doc), "aaa");
}

TEST(Replace, StaleTargetsAreSkippedAndRefusalsChangeNothing) {
    Document doc = Document::new_document(1, Rope("foo foo\nfoo"));
    SearchState s = state_for("foo", "X", false);
    run_to_end(s, doc);
    std::vector<FindMatch> targets = s.matches;
    // The second target's text changes before the replace.
    EditStep edit;
    // Turns the second "foo", at 4 to 7, into "fuo". The length stays the same, so the third
    // target still lies at 8 to 11 and only the second is stale.
    edit.changes.push_back({.removed = "o", .inserted = "u", .offset = 5});
    ok(doc.apply_edit(std::move(edit)));
    EXPECT_EQ(doc.replace_all_matches(s, targets), 2u);
    EXPECT_EQ(body(doc), "X fuo\nX");

    Document binary = Document::new_document(2, Rope("foo"));
    binary.read_only = true;
    binary.encoding = TextEncoding::of(TextEncodingTag::Binary);
    // The target is written by hand and covers the whole text, so the refusal can't come from an
    // empty list.
    auto refused = binary.replace_all_matches(s, std::vector<FindMatch>{{0, 3}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), ZAND_CACHED_MESSAGE("editor-readonly-binary"));
    EXPECT_EQ(body(binary), "foo");

    // A replaced text over the limit fails the whole replace.
    Document many = Document::new_document(3, Rope("ab abbbbbbb ab"));
    SearchState long_runs = state_for("ab+", "x", true);
    run_to_end(long_runs, many);
    auto replacements = collect_replacements(long_runs, many, long_runs.matches);
    ASSERT_EQ(replacements.size(), 3u);
    // The last argument is the limit on one replaced text. The middle match "abbbbbbb" has 8
    // characters, so 4 refuses all three replacements, though the other two would fit, and 8 is
    // just enough.
    auto step = replace_matches(many, replacements, 0, 0, 4);
    ASSERT_FALSE(step.has_value());
    EXPECT_EQ(step.error().message(), ZAND_CACHED_MESSAGE("editor-replace-too-long"));
    EXPECT_TRUE(replace_matches(many, replacements, 0, 0, 8).has_value());
    // replace_matches only builds the step, so the text is unchanged even after the call that
    // succeeded.
    EXPECT_EQ(body(many), "ab abbbbbbb ab");
}

// GCC 12 under TSan takes the large text's inactive rope for uninitialized when it is destroyed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(Replace, LargeDocumentsReplaceLikeAString) {
    // Declared before the documents and so destroyed after them; the large one is opened from a
    // file in this folder.
    TempDir dir;
    std::mt19937_64 rng(11);
    std::string text = random_lines(rng, 1 << 20, false);
    auto path = dir.path() / "large.txt";
    write_file(path, text);
    DocumentText large_text(open_large(path));
    Document large = Document::new_document(1, std::move(large_text));
    Document rope = Document::new_document(2, Rope(text));
    for (Document* doc : {&large, &rope}) {
        SearchState s = state_for("(中)a", "<$1>", true);
        auto count = replace_all(*doc, s);
        ASSERT_TRUE(count.has_value());
        // The lower bound keeps the comparison from passing on a text with hardly any matches. The
        // upper one shows that neither count reached the match cap.
        EXPECT_GT(*count, 1000u);
        EXPECT_LT(*count, MAX_FIND_MATCHES);
    }
    EXPECT_EQ(body(large), body(rope));
    // A multi-line query replaces nothing in a large document.
    SearchState multi = state_for("a\\nb", "x", true);
    // This state is never scanned, so its matcher is prepared by a direct call.
    multi.refresh_matcher();
    // The hand-made target keeps the input from being empty, so the empty result is due to the
    // query and the large document.
    EXPECT_TRUE(collect_replacements(multi, large, std::vector<FindMatch>{{0, 3}}).empty());
}
#pragma GCC diagnostic pop
