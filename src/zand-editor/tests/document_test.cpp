/*
 * Checks the state a Document keeps beside its text: language, lexer states, preview mode,
 * bookmarks, change log and visual rows. Each test builds its own document, sets public fields
 * directly where it needs a starting state, then calls one operation and reads the fields it
 * should have changed. The version number links several of these: language changes and edits raise
 * it, and a table preview is compared against it. Where a text opened from disk as a large text
 * must behave differently or alike, a fixture file in a temporary directory supplies it.
 */
#include "zand-editor/document.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;
using zand::syntax::Language;

namespace {

// The path is assigned after construction and no language is detected from it, so these documents
// suit tests that depend on the path alone, such as those of preview kinds and display names.
Document doc_at(std::string_view path, std::string_view text = "") {
    Document doc = Document::new_document(1, Rope(text));
    doc.path = std::filesystem::path(path);
    return doc;
}

} // namespace

TEST(Document, NewDocumentStartsEmpty) {
    Document doc = Document::new_document(7, Rope());
    EXPECT_EQ(doc.id, 7u);
    // Empty text still counts as one line, which is why the lexer states and the hidden-row prefix
    // below each hold one entry instead of none.
    EXPECT_EQ(doc.text().len_lines(), 1u);
    EXPECT_EQ(doc.encoding, TextEncoding::utf8());
    EXPECT_EQ(doc.line_ending, LineEnding::Lf);
    EXPECT_EQ(doc.version(), 0u);
    EXPECT_FALSE(doc.disk_mtime.has_value());
    // Addresses are compared: the language is held by reference, and a new document must refer to
    // the very object the lookup returns for an empty name.
    EXPECT_EQ(&doc.language(), &zand::syntax::language_for_file_name(""));
    EXPECT_EQ(doc.lex.states.size(), 1u);
    EXPECT_EQ(doc.rows().hidden_prefix(), std::vector<uint64_t>{0});
    EXPECT_FALSE(doc.rows().has_wrap_table());
    EXPECT_EQ(doc.selection_snapshot(), (SelectionSet{{{0, 0}}, 0}));
    EXPECT_FALSE(doc.read_only);
}

TEST(Document, NewPendingTakesTheLanguageOfItsName) {
    // The language comes from the name alone, as a pending document has been given no text yet; it
    // stays read-only meanwhile.
    Document doc = Document::new_pending(3, "/w/src/main.py");
    EXPECT_TRUE(doc.read_only);
    EXPECT_TRUE(doc.pending);
    EXPECT_EQ(doc.language().id, "python");
    EXPECT_EQ(doc.path, std::filesystem::path("/w/src/main.py"));
    // A name that is not UTF-8 decides nothing.
    Document odd = Document::new_pending(4, "/w/\xFF.py");
    EXPECT_EQ(odd.language().id, "text");
}

TEST(Document, DisplayName) {
    // The path "/" has no file name part, so the name falls back as it does for a document without
    // a path.
    Document doc = doc_at("/");
    EXPECT_EQ(doc.display_name(), "untitled");
    doc.path = "/a/b/\xFFx.txt";
    // The byte FF is never valid in UTF-8 and is shown as the replacement character, so the name
    // stays valid text.
    EXPECT_EQ(doc.display_name(), "\uFFFDx.txt");
    doc.name = "Compare";
    EXPECT_EQ(doc.display_name(), "Compare");
    EXPECT_EQ(Document::new_document(1, Rope()).display_name(), "untitled");
}

TEST(Document, PreviewKinds) {
    EXPECT_EQ(doc_at("/a/x.svg").preview_kind(), PreviewKind::Svg);
    EXPECT_EQ(doc_at("/a/x.md").preview_kind(), PreviewKind::Markdown);
    EXPECT_EQ(doc_at("/a/x.csv").preview_kind(), PreviewKind::Table);
    EXPECT_EQ(doc_at("/a/x.rs").preview_kind(), std::nullopt);
    EXPECT_EQ(Document::new_document(1, Rope()).preview_kind(), std::nullopt);
    // An explicit name turns the preview off even though the path still ends in .md.
    Document named = doc_at("/a/x.md");
    named.name = "notes";
    EXPECT_EQ(named.preview_kind(), std::nullopt);
    Document placeholder = doc_at("/a/x.svg");
    placeholder.unsupported = UnsupportedFile{UnsupportedKind::Binary, 10, {}};
    EXPECT_EQ(placeholder.preview_kind(), std::nullopt);

    TempDir dir;
    write_file(dir / "big.md", "# title\n");
    Document large = Document::new_document(1, DocumentText(open_large(dir / "big.md")));
    large.path = dir / "big.md";
    EXPECT_EQ(large.preview_kind(), std::nullopt);
    EXPECT_FALSE(large.set_preview_mode(PreviewMode::Preview));
}

TEST(Document, PreviewOnlyModesKeepTheReadOnlyStateBefore) {
    for (bool was_read_only : {false, true}) {
        Document md = doc_at("/a/x.md");
        // Set before the mode changes, because returning to the source must restore this value and
        // not simply clear the flag.
        md.read_only = was_read_only;
        EXPECT_TRUE(md.set_preview_mode(PreviewMode::Preview));
        EXPECT_EQ(md.preview_mode(), PreviewMode::Preview);
        EXPECT_EQ(md.read_only, was_read_only); // the Markdown preview edits the text
        EXPECT_TRUE(md.text_is_interactive());

        Document svg = doc_at("/a/x.svg");
        svg.read_only = was_read_only;
        EXPECT_TRUE(svg.set_preview_mode(PreviewMode::Preview));
        EXPECT_TRUE(svg.read_only);
        EXPECT_TRUE(svg.image_preview.has_value());
        EXPECT_FALSE(svg.text_is_interactive());
        EXPECT_TRUE(svg.set_preview_mode(PreviewMode::Source));
        EXPECT_EQ(svg.read_only, was_read_only);
        EXPECT_FALSE(svg.image_preview.has_value());
        EXPECT_EQ(svg.preview_mode(), PreviewMode::Source);
    }
}

TEST(Document, TablePreviewModes) {
    Document csv = doc_at("/a/x.csv");
    // With version 0 the comparison below would also pass for a preview whose version was never
    // filled in.
    csv.append_text("a,b\n"); // a version other than the first
    ASSERT_NE(csv.version(), 0u);
    EXPECT_TRUE(csv.set_preview_mode(PreviewMode::Split));
    ASSERT_TRUE(csv.table_preview.has_value());
    EXPECT_EQ(csv.table_preview->version, csv.version());
    EXPECT_EQ(csv.preview_mode(), PreviewMode::Split);
    EXPECT_TRUE(csv.text_is_interactive());
    EXPECT_TRUE(csv.shows_source_text());
    EXPECT_FALSE(csv.read_only);
    EXPECT_TRUE(csv.set_preview_mode(PreviewMode::Preview));
    EXPECT_EQ(csv.preview_mode(), PreviewMode::Preview);
    EXPECT_TRUE(csv.read_only);
    EXPECT_FALSE(csv.shows_source_text());
    EXPECT_TRUE(csv.set_preview_mode(PreviewMode::Source));
    EXPECT_FALSE(csv.table_preview.has_value());
    EXPECT_FALSE(csv.read_only);
    EXPECT_FALSE(doc_at("/a/x.rs").set_preview_mode(PreviewMode::Split));
}

TEST(Document, BookmarksToggleInOrder) {
    Document doc = Document::new_document(1, Rope("a\nb\nc\nd\n"));
    // Lines are visited out of order, so the sorted result shows that a bookmark is inserted at
    // its place and not appended. The toggle takes its line from the primary head.
    for (uint64_t line : {3, 1, 2}) {
        doc.primary_head = doc.text().line_to_char(line);
        EXPECT_TRUE(doc.toggle_bookmark());
    }
    EXPECT_EQ(doc.bookmarks, (std::vector<uint64_t>{1, 2, 3}));
    doc.primary_head = doc.text().line_to_char(2);
    // The result tells the new state: false when the bookmark was removed, true when it was added.
    EXPECT_FALSE(doc.toggle_bookmark());
    EXPECT_TRUE(doc.toggle_bookmark());
    EXPECT_EQ(doc.bookmarks, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(Document, LanguageChangesRaiseTheVersion) {
    Document doc = Document::new_document(1, Rope("#!/usr/bin/env python3\nprint(1)\n"));
    // A second, stale state; a language change must throw it away and leave just the state of the
    // first line.
    doc.lex.states.push_back(9);
    // This name has no extension, so the first line decides. Further down, "x.rs" wins over the
    // same Python line.
    doc.detect_language("script");
    EXPECT_EQ(doc.language().id, "python");
    EXPECT_EQ(doc.version(), 1u);
    EXPECT_EQ(doc.lex.states.size(), 1u);
    doc.detect_language("script"); // the same language still counts as a change
    EXPECT_EQ(doc.version(), 2u);
    doc.detect_language("x.rs");
    EXPECT_EQ(doc.language().id, "rust");

    TempDir dir;
    write_file(dir / "run", "#!/bin/sh\necho\n");
    Document large = Document::new_document(2, DocumentText(open_large(dir / "run")));
    large.detect_language("run");
    EXPECT_EQ(large.language().id, "shell");
}

TEST(Document, ClampToLineCountCutsStatesAndLogsTheChange) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line\n";
    Document doc = Document::new_document(1, Rope(text));
    doc.lex.states.assign(60, 0);
    doc.lex.window_start = 20;
    doc.lex.window.assign(30, 0);
    doc.clamp_to_line_count(doc.text().line_to_char(30) + 2);
    EXPECT_EQ(doc.lex.states.size(), 31u);
    EXPECT_EQ(doc.lex.window.size(), 11u);
    EXPECT_EQ(doc.version(), 1u);
    EXPECT_EQ(doc.change_log.back(), (EditLogEntry{1, 30}));
    doc.clamp_to_line_count(doc.text().line_to_char(10));
    EXPECT_TRUE(doc.lex.window.empty());
    for (int i = 0; i < 70; ++i)
        doc.clamp_to_line_count(0);
    EXPECT_EQ(doc.change_log.size(), CHANGE_LOG_CAPACITY);
    EXPECT_EQ(doc.change_log.back(), (EditLogEntry{72, 0}));
    // Two calls and then 70 make version 72. The log drops its oldest entries, so 64 remain, for
    // versions 9 to 72.
    EXPECT_EQ(doc.change_log.front().version, 72u - 63u);
}

TEST(Document, OffsetsOfLinesAndUtf16Units) {
    Document doc = Document::new_document(1, Rope("a\r\n\xF0\x9F\x98\x80x\nlast"));
    struct Case {
        uint64_t line, column, offset;
    } offsets[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 9, 1}, // a column past the end stops before the CR LF
        {1, 1, 4}, {1, 5, 5}, {2, 2, 8}, {9, 0, 6},
    };
    for (const Case& c : offsets)
        EXPECT_EQ(doc.text().offset_of(c.line, c.column), c.offset) << c.line << ":" << c.column;

    // After "a", CR, LF and one char outside the BMP: five units, the pair one.
    struct Units {
        uint64_t chars, units;
    } units[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 5}, {10, 10}};
    TempDir dir;
    write_file(dir / "f", "a\r\n\xF0\x9F\x98\x80x\nlast");
    DocumentText large(open_large(dir / "f"));
    // CR LF counts as one unit once both are passed, hence 2 for both 2 and 3 chars. The whole
    // text has 10 chars: one unit more for the emoji and one less for the line break gives 10
    // again.
    for (const Units& u : units) {
        EXPECT_EQ(doc.text().utf16_offset(u.chars), u.units) << u.chars;
        EXPECT_EQ(large.utf16_offset(u.chars), u.units) << u.chars;
    }
    // Past the end: the whole text (a stale offset must not end the program).
    EXPECT_EQ(doc.text().utf16_offset(99), 10u);
    EXPECT_EQ(large.utf16_offset(99), 10u);
}

TEST(Document, RowCountsOfComparisonAndHistoryTabs) {
    Document doc = Document::new_document(1, Rope("a\nb\nc"));
    EXPECT_EQ(doc.visual_row_count(), 3u);
    // A comparison tab without a view yet still reports a row, although the text has three lines.
    doc.diff_tab = std::make_unique<DiffTabState>();
    EXPECT_EQ(doc.visual_row_count(), 1u); // never 0
    // Three old lines became five, then 3 unchanged lines: the hunk takes 5
    // rows, whichever side is longer.
    const auto& plain = zand::syntax::language_for_file_name("a.txt");
    auto side = [&](std::string_view text) { return TextSnapshot::new_snapshot("", text, std::nullopt, plain); };
    doc.diff_tab->view = DiffView::new_view(side("x\nx\nx\na\nb\nc\n"), side("y\ny\ny\ny\ny\na\nb\nc\n"));
    EXPECT_EQ(doc.visual_row_count(), 8u);
    doc.diff_tab->view = DiffView::new_view(side("y\ny\ny\ny\ny\na\nb\nc\n"), side("x\nx\nx\na\nb\nc\n"));
    EXPECT_EQ(doc.visual_row_count(), 8u);
    struct Rows final : LogTabState {
        uint64_t visual_row_count() const override { return 250; }
    };
    // The comparison tab is still set here, so this also shows that the log tab's count goes
    // first.
    doc.log_tab = std::make_unique<Rows>();
    EXPECT_EQ(doc.visual_row_count(), 250u);
}

TEST(Document, SoftWrapOnlyForSourceText) {
    TempDir dir;
    write_file(dir / "f", std::string(300, 'x'));
    DocumentText large_text(open_large(dir / "f"));
    Document large = Document::new_document(1, std::move(large_text));
    EXPECT_FALSE(large.refresh_wrap_rows(SoftWrap::On, 80, 4));
    EXPECT_FALSE(large.rows().has_wrap_table());

    Document svg = doc_at("/a/x.svg", std::string(300, 'x'));
    EXPECT_TRUE(svg.refresh_wrap_rows(SoftWrap::On, 80, 4));
    // True means that wrapped rows are in place, not that this call changed them.
    EXPECT_TRUE(svg.refresh_wrap_rows(SoftWrap::On, 80, 4)); // unchanged: no work
    ASSERT_TRUE(svg.set_preview_mode(PreviewMode::Preview));
    EXPECT_FALSE(svg.refresh_wrap_rows(SoftWrap::On, 80, 4)); // the table goes
    EXPECT_FALSE(svg.rows().has_wrap_table());
}

TEST(Document, EditsMarkTheTablePreviewForRebuilding) {
    Document csv = doc_at("/a/x.csv", "a,b\n");
    ASSERT_TRUE(csv.set_preview_mode(PreviewMode::Split));
    // Stands for a finished load, so that the edit has something to discard.
    csv.table_preview->source = TableLoaded{};
    csv.clamp_to_line_count(0);
    EXPECT_TRUE(std::holds_alternative<TableLoading>(csv.table_preview->source));
    // The preview keeps the version it was made for while the edit raises the document's, and the
    // difference shows that the table is out of date.
    EXPECT_NE(csv.table_preview->version, csv.version());
}
