/*
 * Checks when a document refuses an edit, what can be copied or matched in it, and how appended
 * text updates its cached state. The refusal tests set selections or flags on a document and
 * compare edit_refusal with the expected message, where no value means the edit may go ahead.
 * Read-only reasons come before the rules for large files. Documents are built either from a rope
 * in memory or from a file opened in the large form, since several rules differ between the two.
 * The remaining tests cover reading rope lines and the sort key for usage files.
 */
#include "zand-editor/document.h"
#include "zand-editor/text_access.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

// Wraps the expected text in the optional that edit_refusal and readonly_reason are compared with,
// so a test can write std::nullopt for "allowed" in the same place.
std::optional<std::string> message(std::string_view text) {
    return std::string(text);
}

// The document goes on reading from the file after it is opened, so `dir` has to outlive it. The
// name is always "big", so a second call with the same directory would write over the first
// document's file.
Document large_doc(const TempDir& dir, std::string_view bytes) {
    write_file(dir / "big", bytes);
    DocumentText large(open_large(dir / "big"));
    return Document::new_document(1, std::move(large));
}

// Lets a loop go through the actions by number.
constexpr EditActionKind kind(int k) {
    return EditActionKind(k);
}

} // namespace

TEST(EditLimits, SelectionSizeLimit) {
    // A small document made large by pastes: the limit counts bytes over all
    // selections, the primary first.
    const std::string text(EDIT_SELECTION_LIMIT + 10, 'a');
    Document doc = Document::new_document(1, Rope(text));
    const auto too_large = message(ZAND_CACHED_MESSAGE("editor-selection-too-large-to-edit"));
    doc.set_selection(0, EDIT_SELECTION_LIMIT);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::InsertText), std::nullopt);
    // The anchor lies after the head here: size is the distance between them, whatever the
    // direction. Exactly the limit is still allowed, and one byte more is refused.
    doc.set_selection(EDIT_SELECTION_LIMIT + 1, 0);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::InsertText), too_large);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::DeleteLines), too_large);
    // Undo, redo and moves are never refused for size.
    for (auto k : {EditActionKind::Undo, EditActionKind::Redo, EditActionKind::MoveLeft,
                   EditActionKind::SelectAll, EditActionKind::ShrinkSelection})
        EXPECT_EQ(doc.edit_refusal(k), std::nullopt);
    // Split over two selections, and many carets that add nothing.
    std::vector<Selection> two = {{0, 4000000}, {4000005, 4000005 + EDIT_SELECTION_LIMIT - 4000000}};
    // 4000000 bytes and the limit less 4000000 add up to exactly the limit, so moving one head by
    // 1 tips the sum over. The primary is the second selection here and the first one below; the
    // sum has to cover both either way.
    doc.set_selections(two, 1);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::Paste), std::nullopt);
    two[1].head += 1;
    doc.set_selections(two, 0);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::Paste), too_large);
    std::vector<Selection> carets;
    for (uint64_t i = 0; i < 1000; ++i)
        carets.push_back({i * 1000, i * 1000});
    // A caret is an empty selection and adds 0 bytes, so their number does not matter.
    doc.set_selections(carets, 0);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::Paste), std::nullopt);
}

TEST(EditLimits, ReadOnlyReasonsComeFirstAndInOrder) {
    Document doc = Document::new_document(1, Rope("text"));
    EXPECT_EQ(doc.readonly_reason(), std::nullopt);
    doc.pending = true; // not read-only: no reason, whatever else holds
    EXPECT_EQ(doc.readonly_reason(), std::nullopt);
    doc.read_only = true;
    doc.unsupported = UnsupportedFile{};
    doc.markdown_preview_only = true;
    doc.name = "Tab";
    doc.encoding = TextEncoding::of(TextEncodingTag::Binary);
    const std::string_view order[] = {
        ZAND_CACHED_MESSAGE("editor-readonly-pending"),    ZAND_CACHED_MESSAGE("editor-readonly-unsupported"),
        ZAND_CACHED_MESSAGE("editor-readonly-previewing"), ZAND_CACHED_MESSAGE("editor-readonly-tab"),
        ZAND_CACHED_MESSAGE("editor-readonly-binary"),     ZAND_CACHED_MESSAGE("editor-readonly-not-utf8")};
    // Entry i takes away the reason that order[i] reports, so the next one in line shows. The last
    // reason has no entry: with the encoding set to Lossy, "not-utf8" is what remains.
    std::vector<std::function<void()>> clear = {
        [&] { doc.pending = false; },
        [&] { doc.unsupported.reset(); },
        [&] { doc.markdown_preview_only = false; },
        [&] { doc.name.reset(); },
        [&] { doc.encoding = TextEncoding::of(TextEncodingTag::Lossy); },
    };
    for (size_t i = 0; i < std::size(order); ++i) {
        const auto reason = message(order[i]);
        // Several reasons hold at once in the early rounds, and only the first in the order may be
        // given. The steps must run in sequence, because clearing a later reason first would not
        // change the answer.
        EXPECT_EQ(doc.readonly_reason(), reason) << order[i];
        // Every action that changes the text gets the reason; moves none.
        for (int k = 0; k <= 33; ++k)
            EXPECT_EQ(doc.edit_refusal(kind(k)), moves_only(kind(k)) ? std::nullopt : reason) << k;
        if (i < clear.size()) clear[i]();
    }
    // A table shown instead of its text is a preview too.
    doc.table_preview = TablePreview{};
    EXPECT_EQ(doc.readonly_reason(), message(ZAND_CACHED_MESSAGE("editor-readonly-previewing")));
    // With the split view on, the table no longer counts as a preview, and the reason falls back
    // to the encoding.
    doc.preview_split = true;
    EXPECT_EQ(doc.readonly_reason(), message(ZAND_CACHED_MESSAGE("editor-readonly-not-utf8")));
}

TEST(EditLimits, LargeDocumentRules) {
    TempDir dir;
    Document doc = large_doc(dir, "l0\nl1\nl2\nline3\nline4\nl5\n");
    const auto whole = message(ZAND_CACHED_MESSAGE("editor-large-whole-file"));
    const uint64_t line3 = doc.text().line_to_char(3), line4 = doc.text().line_to_char(4);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::TrimTrailingWhitespace), whole);
    struct Case {
        uint64_t anchor, head;
        bool refused;
    };
    for (const Case& c : std::vector<Case>{{line3, line4, true},
                                           {line4, line3, true},
                                           {line3, line4 + 2, false},
                                           {line3 + 1, line3 + 3, true},
                                           {line3, line3, true},
                                           {0, line4, false}}) {
        doc.set_selection(c.anchor, c.head);
        EXPECT_EQ(doc.edit_refusal(EditActionKind::SortLines), c.refused ? whole : std::nullopt)
            << c.anchor << ".." << c.head;
    }
    EXPECT_EQ(doc.edit_refusal(EditActionKind::InsertText), std::nullopt);
    // A read-only large document gives its read-only reason first.
    doc.read_only = true;
    // No other flag is set on this document, so the last reason in the order is the one given.
    EXPECT_EQ(doc.edit_refusal(EditActionKind::TrimTrailingWhitespace),
              message(ZAND_CACHED_MESSAGE("editor-readonly-not-utf8")));
    // The rules are the large form's: a rope sorts and trims a line freely.
    Document rope = Document::new_document(1, Rope("a\nb\n"));
    EXPECT_EQ(rope.edit_refusal(EditActionKind::SortLines), std::nullopt);
    EXPECT_EQ(rope.edit_refusal(EditActionKind::TrimTrailingWhitespace), std::nullopt);
}

TEST(EditLimits, CopyRangeCapped) {
    Document doc = Document::new_document(1, Rope(std::string(COPY_RANGE_LIMIT + 1, 'c')));
    auto copy = ok(doc.copy_range_capped(0, COPY_RANGE_LIMIT));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), COPY_RANGE_LIMIT);
    // Going over the cap is not an error: the call succeeds with no value inside. A reversed range
    // succeeds too, with an empty string.
    EXPECT_EQ(ok(doc.copy_range_capped(0, COPY_RANGE_LIMIT + 1)), std::nullopt);
    EXPECT_EQ(ok(doc.copy_range_capped(5, 3)), "");
    TempDir dir;
    Document large = large_doc(dir, "ab\ncd\n");
    EXPECT_EQ(ok(large.copy_range_capped(1, 5)), "b\ncd");
}

// A large file cut short underneath: a copy past the cut is an error, not a
// shorter text, and an edit of a selection that can't be measured is refused
// with the read's error; what lies before the cut still copies.
TEST(EditLimits, UnreadableLargeFile) {
    TempDir dir;
    // 200 lines of 1000 bytes make 200000, and the file is later cut to 100000. Offset 150000 then
    // lies past the cut and 5000 well before it.
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += std::string(999, char('a' + i % 26)) + "\n";
    Document doc = large_doc(dir, bytes);
    ASSERT_EQ(::truncate((dir / "big").c_str(), 100000), 0);
    EXPECT_FALSE(doc.copy_range_capped(150000, 150010).has_value());
    EXPECT_EQ(ok(doc.copy_range_capped(5000, 5010)), bytes.substr(5000, 10));
    doc.set_selection(150000, 150500);
    // Measured here to get the error itself, since the refusal has to carry that error's text in
    // its message.
    auto failed = doc.text().range_byte_len(150000, 150500);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(doc.edit_refusal(EditActionKind::InsertText),
              zand::i18n::format_message_current(
                  "editor-unreadable-failed", zand::i18n::MessageArgs().set("error", failed.error().text())));
    // Moves are not checked for size, so the selection that can't be measured does not stop them.
    EXPECT_EQ(doc.edit_refusal(EditActionKind::MoveLeft), std::nullopt);
    doc.set_selection(5000, 5010);
    EXPECT_EQ(doc.edit_refusal(EditActionKind::InsertText), std::nullopt);
}

TEST(EditLimits, MatchingBracket) {
    using Range = std::optional<std::pair<uint64_t, uint64_t>>;
    // The result gives the opening bracket first, whichever of the two the search began at. In
    // "x)(b)" at 2 the ")" before the caret has no partner, so the "(" after it is tried and pairs
    // with 4.
    struct Case {
        const char* text;
        uint64_t offset;
        // How far the search may go. In "(0123456789)" the closer is 11 chars from the opener, so
        // 11 is just enough and 5 finds nothing.
        uint64_t budget;
        Range range;
    };
    const std::vector<Case> cases = {
        {"(a)(b)", 3, 100, Range({0, 2})},      // the bracket before the caret wins
        {"x)(b)", 2, 100, Range({2, 4})},       // it has no match: the one after
        {"((a)b)", 0, 100, Range({0, 5})},      // nesting
        {"((a)b)", 6, 100, Range({0, 5})},      // backwards from a closer
        {"{\n  [x]\n}", 9, 100, Range({0, 8})}, // across lines
        {"(0123456789)", 0, 5, std::nullopt},   // out of budget
        {"(0123456789)", 0, 11, Range({0, 11})}, {"(]", 1, 100, std::nullopt},
        {"abc", 1, 100, std::nullopt},           {"()", 99, 100, Range({0, 1})}, // clamped to the line's end
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets its own file name, and the same expectation is held against the rope and
        // the large form.
        std::string name = "b" + std::to_string(n++);
        write_file(dir / name, c.text);
        EXPECT_EQ(DocumentText(Rope(c.text)).matching_bracket(c.offset, c.budget), c.range) << c.text;
        EXPECT_EQ(DocumentText(open_large(dir / name)).matching_bracket(c.offset, c.budget), c.range)
            << c.text;
    }
}

TEST(TextAccess, AppendTextAndExtendRows) {
    Document doc = Document::new_document(1, Rope("a\n/* b"));
    doc.set_language(zand::syntax::language_for_file_name("x.c"));
    EXPECT_EQ(doc.lex_state_at(1), 0u);
    (void)doc.lex_state_at(99);
    ASSERT_EQ(doc.lex.states.size(), 2u);
    ASSERT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 10, 4));
    uint64_t version = doc.version();
    doc.append_text(" c\n" + std::string(25, 'w') + "\nx");
    EXPECT_EQ(doc.text().rope()->to_string(), "a\n/* b c\n" + std::string(25, 'w') + "\nx");
    EXPECT_EQ(doc.version(), version + 1);
    EXPECT_EQ(doc.change_log.back(), (EditLogEntry{version + 1, 1}));
    // The state at the start of the old last line stays, later ones go.
    EXPECT_EQ(doc.lex.states.size(), 2u);
    EXPECT_EQ(doc.lex_state_at(3) & 0xFF, 1u); // still inside the comment
    // The new long line takes three rows; the table belongs to this version.
    EXPECT_EQ(*doc.rows().wrap_table(), (std::vector<WrapEntry>{{2, 2}}));
    EXPECT_EQ(doc.rows().wrap_version(), doc.version());
    EXPECT_TRUE(doc.refresh_wrap_rows(SoftWrap::On, 10, 4));
    EXPECT_EQ(doc.visual_row_count(), 6u);

    TempDir dir;
    Document large = large_doc(dir, "x\n");
    version = large.version();
    // Appending to a large document does nothing: neither the length nor the version moves.
    large.append_text("more");
    EXPECT_EQ(large.text().len_chars(), 2u);
    EXPECT_EQ(large.version(), version);
}

TEST(TextAccess, RopeLinesText) {
    Rope rope("a\r\nb\nc");
    struct Case {
        uint64_t first, end;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0, 1, "a\r\n"},
                                           {0, 3, "a\r\nb\nc"},
                                           {1, 2, "b\n"},
                                           {2, 9, "c"},
                                           {2, 2, ""},
                                           {3, 1, ""},
                                           {7, 9, ""}}) {
        // The text is appended to what `out` already holds, which the leading "<" shows. An end
        // past the last line is cut, and an empty, reversed or out-of-range span adds nothing.
        std::string out = "<";
        rope_lines_text(rope, c.first, c.end, out);
        EXPECT_EQ(out, "<" + std::string(c.text)) << c.first << ".." << c.end;
    }
}

TEST(TextAccess, UsageFileOrderKey) {
    // The first flag is set when the file's language does not fit the given one, the second when
    // its parent folder is not the given folder. TypeScript fits "javascript" and a .c file fits
    // "cpp".
    struct Case {
        const char* candidate;
        const char* language;
        const char* folder;
        UsageFileOrderKey key;
    };
    const std::vector<Case> cases = {
        {"/p/src/a.ts", "javascript", "/p/src", {false, false}},
        {"/p/src/a.ts", "javascript", "/p/lib", {false, true}},
        {"/p/src/a.py", "javascript", "/p/src", {true, false}},
        {"/p/src/./a.c", "cpp", "/p/src", {false, true}}, // compared component by component
        {"a.c", "c", "/p", {false, true}},                // no parent
    };
    for (const Case& c : cases)
        EXPECT_EQ(usage_file_order_key(c.candidate, c.language, c.folder), c.key) << c.candidate;
    // Smaller keys sort first and the language flag decides before the folder, so a fitting file
    // elsewhere comes ahead of a non-fitting one in the same folder.
    EXPECT_LT((UsageFileOrderKey{false, true}), (UsageFileOrderKey{true, false}));
}
