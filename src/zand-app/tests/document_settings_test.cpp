// The active document's settings: indentation style, the whole text's
// indentation and line breaks rewritten as one undoable edit, and the
// refusals of read-only and large documents.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/status_segment.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

// slice_string() takes character positions, so the end is the length in characters; a byte count
// would be too large for text beyond ASCII.
std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// Goes through the app, so it undoes in the window's active document, one step per call.
void undo(PaneWindow& w) {
    w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo));
}

} // namespace

TEST(DocumentSettings, ConvertingIndentationIsOneUndoStepAndSetsTheStyle) {
    PaneWindow w;
    // With tabs 4 wide, the second line is indented 6 columns by spaces, and the third 5 columns
    // by a tab and a space.
    const std::string before = "a\n      b\n\t c\n";
    editor::Document& doc = w.open(before);
    // Sets the width the conversion counts with, so the result doesn't depend on what detection
    // would find.
    doc.indent_override = editor::Indentation::spaces(4);
    doc.set_selection(doc.text().len_chars(), doc.text().len_chars());
    w.app.convert_indentation(true);
    // 6 columns become one tab and 2 spaces. The third line is a tab and a space already and stays
    // as it is.
    EXPECT_EQ(text_of(doc), "a\n\t  b\n\t c\n");
    EXPECT_EQ(doc.indent_override, editor::Indentation::tabs());
    // The tab style is compared without a width, so the 4 has to be kept separately, or the same
    // text would show at other columns.
    EXPECT_EQ(doc.tab_width_override, 4u);
    // The caret went along with the shorter text.
    EXPECT_EQ(doc.primary_head, doc.text().len_chars());

    w.app.convert_indentation(false);
    // Back to spaces, the tabs widen to 6 and 5 columns. The third line differs from the start, so
    // this isn't the first conversion undone.
    EXPECT_EQ(text_of(doc), "a\n      b\n     c\n");
    EXPECT_EQ(doc.indent_override, editor::Indentation::spaces(4));
    // One undo for each conversion; if either had taken more steps, two wouldn't bring back the
    // first text.
    undo(w);
    undo(w);
    EXPECT_EQ(text_of(doc), before);
}

TEST(DocumentSettings, LineEndingsRewriteOnlyOtherBreaks) {
    PaneWindow w;
    // Holds one break of each kind: CRLF, a lone CR and LF. CRLF must count as one break, or "a"
    // would be followed by an empty line.
    editor::Document& doc = w.open("a\r\nb\rc\nd");
    w.app.change_line_endings(core::LineEnding::Lf);
    EXPECT_EQ(text_of(doc), "a\nb\nc\nd");
    EXPECT_EQ(doc.line_ending, core::LineEnding::Lf);
    // A single undo restores the mixture, so the rewritten breaks belong to one step.
    undo(w);
    EXPECT_EQ(text_of(doc), "a\r\nb\rc\nd");

    // Without breaks only the setting changes, and there is nothing to undo.
    PaneWindow plain;
    editor::Document& one = plain.open("one line");
    plain.app.change_line_endings(core::LineEnding::CrLf);
    EXPECT_EQ(one.line_ending, core::LineEnding::CrLf);
    // An empty step here would make the user's next undo seem to do nothing.
    EXPECT_TRUE(one.history().undo_steps().empty());
}

TEST(DocumentSettings, ReadOnlyAndLargeDocumentsAreRefused) {
    PaneWindow w;
    // The tab and the CRLF give both commands something to change, so an unchanged text proves
    // that they were refused.
    editor::Document& doc = w.open("\tx\r\n");
    doc.read_only = true;
    w.app.convert_indentation(false);
    w.app.change_line_endings(core::LineEnding::Lf);
    EXPECT_EQ(text_of(doc), "\tx\r\n");
    // The fallbacks differ on purpose: if notice and reason were both missing, "" and "?" would
    // still fail the comparison.
    EXPECT_EQ(w.app.notices.info.text.value_or(""), doc.readonly_reason().value_or("?"));

    test_support::TempDir dir;
    const std::filesystem::path big = dir.path() / "big.txt";
    // Large depends on how the text is opened and not on its size: open_large() makes these 8
    // bytes count as large.
    editor::test::write_file(big, "\tx\r\n\ty\r\n");
    PaneWindow large;
    // The document is added to the list by hand, so it needs the next free id and, below, has to
    // be made the active one.
    large.app.documents.documents.push_back(editor::Document::new_document(
        ++large.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
    large.app.documents.active = 0;
    large.app.change_line_endings(core::LineEnding::Cr);
    EXPECT_EQ(large.app.notices.info.text.value_or(""),
              "The file is too large for this operation on the whole file");
    // The file's own breaks are CRLF, so Cr could only come from the call that must be refused.
    EXPECT_NE(large.app.active_document()->line_ending, core::LineEnding::Cr);
}

TEST(DocumentSettings, DetectingForgetsTheChoiceAndReportsWhatApplies) {
    struct Case {
        const char* text;
        // An empty value means that the folder's settings say nothing, and the text alone decides.
        std::optional<editor::IndentStyle> folder_style;
        std::optional<editor::IndentSize> folder_size;
        const char* notice;
    } cases[] = {
        // Tabs in the text, but the folder asks for two spaces.
        {"a\n\tb\n\tc\n", editor::IndentStyle::Space, editor::IndentSize::of(2),
         "Detected indentation from content: Spaces: 2"},
        {"a\n  b\n  c\n    d\n", std::nullopt, std::nullopt, "Detected indentation from content: Spaces: 2"},
        {"a\n\tb\n\tc\n", std::nullopt, std::nullopt, "Detected indentation from content: Tab Size: 4"},
    };
    for (const Case& c : cases) {
        PaneWindow w;
        editor::Document& doc = w.open(c.text);
        doc.editorconfig.indent_style = c.folder_style;
        doc.editorconfig.indent_size = c.folder_size;
        // Neither 8 spaces nor a tab width of 3 is expected in any case, so an override that
        // survived would show up in the notice.
        doc.indent_override = editor::Indentation::spaces(8);
        doc.tab_width_override = 3;
        w.app.detect_indentation();
        EXPECT_FALSE(doc.indent_override) << c.text;
        // The folder's settings win over the text, so the first case reports spaces although its
        // lines start with tabs. The last case reports 4, which shows that the width of 3 was
        // forgotten too.
        EXPECT_EQ(w.app.notices.info.text.value_or(""), c.notice) << c.text;
    }
}

TEST(DocumentSettings, StatusSegmentsOpenTheirMenusOrAct) {
    PaneWindow w;
    const uint64_t id = w.open("a\n").id;
    // Nothing is painted in this test, so the segments' rectangles are filled in by hand, each
    // with its segment's number. A menu needs its segment's rectangle to find its place.
    w.app.status_hits = {{{300, 794, 40, 26}, 1}, {{400, 794, 40, 26}, 5}, {{500, 794, 40, 26}, 6}};
    // Not painted: nothing.
    w.app.open_status_bar_menu(StatusSegment::Language);
    EXPECT_FALSE(w.app.context_menu);
    // The line-ending segment opens its document's menu at its left edge less 21 px.
    w.app.open_status_bar_menu(StatusSegment::LineEnding);
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::LineEndingMenu);
    // The menu remembers the document it was opened for.
    EXPECT_EQ(w.app.context_menu->kind.document, id);
    // The rectangle numbered 1 starts at x = 300, so the menu is anchored at 279, level with the
    // segment's top at 794.
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, 300 - 21);
    EXPECT_EQ(w.app.context_menu->popup.anchor_y, 794);
    EXPECT_EQ(w.app.sidebar.menu_opener, MENU_OPENER_STATUS_SEGMENT);
    // Closed by hand, so that the next check can't pass on a menu left from this step.
    w.app.context_menu.reset();

    // The language command opens the language segment's menu, but not over
    // a read-only tab.
    w.app.status_hits.push_back({{600, 794, 40, 26}, 3});
    // Works now that the segment numbered 3, the language one, has a rectangle.
    w.app.open_language_menu();
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::LanguageMenu);
    w.app.context_menu.reset();
    w.app.active_document()->read_only = true;
    w.app.active_document()->name = "Standard Input";
    w.app.open_language_menu();
    EXPECT_FALSE(w.app.context_menu);

    // This segment acts at once instead of opening a menu, and the read-only tab doesn't prevent
    // it.
    w.app.open_status_bar_menu(StatusSegment::Terminal);
    EXPECT_TRUE(w.app.terminal.visible);
    // Only an installed update asks for the restart; the others start the
    // download, which without an updater does nothing.
    for (uint8_t state : {UpdateStatus::Idle, UpdateStatus::Latest, UpdateStatus::Found, UpdateStatus::Downloading,
                          UpdateStatus::InstallFailed, UpdateStatus::Ready}) {
        // Ready has to come last: nothing in the loop clears restart_requested, so any state after
        // it would find the request already made.
        w.app.shared->update_status.borrow_mut()->state = state;
        w.app.open_status_bar_menu(StatusSegment::Update);
        EXPECT_EQ(w.app.shared->update_status.borrow()->state, state);
        EXPECT_EQ(w.app.shared->restart_requested, state == UpdateStatus::Ready) << int(state);
    }
}

TEST(DocumentSettings, SavingWithAnEncodingWritesItUnlessRefused) {
    test_support::TempDir dir;
    // The directory is resolved instead of the file, which doesn't exist yet.
    const std::filesystem::path path = std::filesystem::canonical(dir.path()) / "a.txt";
    editor::test::write_file(path, "é\n");
    // Binary mode keeps the bytes as they are, so byte order marks and line breaks can be compared
    // exactly.
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    PaneWindow w;
    w.app.open_path(path);
    w.app.save_with_encoding(editor::TextEncoding::of(editor::TextEncodingTag::Utf8Bom));
    // The 3 bytes of the UTF-8 byte order mark, then "é" as C3 A9, then the line feed.
    EXPECT_EQ(read(path), "\xEF\xBB\xBF\xC3\xA9\n");
    EXPECT_EQ(w.app.active_document()->encoding.tag, editor::TextEncodingTag::Utf8Bom);

    // Read-only: nothing changes.
    w.app.active_document()->read_only = true;
    // Asks for an encoding other than the current one, so a refusal can be told from a change.
    w.app.save_with_encoding(editor::TextEncoding::of(editor::TextEncodingTag::Utf16Le));
    EXPECT_EQ(w.app.active_document()->encoding.tag, editor::TextEncodingTag::Utf8Bom);

    // A large text stays UTF-8.
    const std::filesystem::path big = dir.path() / "big.txt";
    editor::test::write_file(big, "x\n");
    PaneWindow large;
    large.app.documents.documents.push_back(editor::Document::new_document(
        ++large.app.documents.last_id, editor::DocumentText(editor::test::open_large(big))));
    large.app.documents.active = 0;
    // A document built from a text alone has no path. It gets one here, so that the refusal is
    // about the size and not about where to save.
    large.app.active_document()->path = big;
    large.app.save_with_encoding(editor::TextEncoding::of(editor::TextEncodingTag::Utf16Be));
    EXPECT_EQ(large.app.active_document()->encoding.tag, editor::TextEncodingTag::Utf8);
    // UTF-16 would take two bytes for each character, so these two bytes show that the file wasn't
    // rewritten in it.
    EXPECT_EQ(read(big), "x\n");
}
