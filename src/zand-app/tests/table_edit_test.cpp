// Markdown table edits under the caret: rows, columns, alignment, the whole
// table, and walking the cells with Tab and Enter. Texts mark the caret
// with "^" and a selection with "[" (anchor) and "]" (head).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-editor/document.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_table_cells.h"
#include "zand-pty/wire_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zand::app::test {
namespace {

struct TableWindow : PaneWindow {
    // Opens `marked` (caret at "^") as a Markdown file and parses it.
    editor::Document& load(std::string_view marked) {
        std::string text(marked);
        const size_t at = text.find('^');
        text.erase(at, 1);
        editor::Document& doc = open_document(app, text, "/tmp/table.md");
        const uint64_t c = doc.text().rope()->byte_to_char(at);
        doc.set_selection(c, c);
        parse();
        return doc;
    }
    // What the preview's parse job would deliver for the current text.
    void parse() {
        editor::Document& doc = *app.active_document();
        MarkdownPreviewState& md = app.previews->markdown_preview;
        if (md.document_id != doc.id) md.reset(doc.id);
        md.document = std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text()));
        md.parsed_version = doc.version();
    }
    std::string text() {
        const editor::Document& doc = *app.active_document();
        return doc.text().slice_string(0, doc.text().len_chars());
    }
    // The text with the primary selection marked.
    std::string marked() {
        const editor::Document& doc = *app.active_document();
        const platform::Rope& rope = *doc.text().rope();
        const uint64_t anchor = rope.char_to_byte(doc.primary_anchor), head = rope.char_to_byte(doc.primary_head);
        std::string out = text();
        if (anchor == head) return out.insert(size_t(head), "^");
        out.insert(size_t(std::max(anchor, head)), anchor < head ? "]" : "[");
        out.insert(size_t(std::min(anchor, head)), anchor < head ? "[" : "]");
        return out;
    }
    void undo() { app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo)); }
};

struct EditCase {
    const char* action;
    const char* before;
    const char* after; // nullptr: refused, nothing changes
};

// Each case: the edit gives `after` (or is refused and changes nothing),
// and one undo brings the table back.
void check_edits(std::span<const EditCase> cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " on " + c.before);
        TableWindow w;
        w.load(c.before);
        const std::string before = w.marked();
        const std::string original = w.text();
        const bool done = w.app.edit_markdown_table(c.action);
        EXPECT_EQ(done, c.after != nullptr);
        EXPECT_EQ(w.marked(), c.after ? c.after : before);
        if (!c.after) continue;
        w.undo();
        EXPECT_EQ(w.text(), original) << "one undo step";
    }
}

TEST(TableEdit, EditsTheTableUnderTheCaretAndUndoInOneStep) {
    const EditCase cases[] = {
        // Below the header means below the delimiter row.
        {"row", "| a | b^ |\n|---|---|\n| 1 | 2 |\n", "| a | b |\n|---|---|\n|  | ^ |\n| 1 | 2 |\n"},
        {"row", "| a | b |\n|---|---|\n| 1^ | 2 |", "| a | b |\n|---|---|\n| 1 | 2 |\n| ^ |  |"},
        {"row-above", "| a | b |\n|---|---|\n| 1 | 2^ |", "| a | b |\n|---|---|\n|  | ^ |\n| 1 | 2 |"},
        {"row-above", "| a | b^ |\n|---|---|\n| 1 | 2 |", nullptr},
        {"delete-row", "| a | b^ |\n|---|---|\n| 1 | 2 |", nullptr},
        // Without outer pipes.
        {"column", "a | b^\n--|--\n1 | 2", "a | b| ^ \n--|--|---\n1 | 2|  "},
        {"column-left", "a^ | b\n--|--\n1 | 2", "| ^ |a | b\n|---|--|--\n|  |1 | 2"},
        {"column", "| a^ | b |\n|---|---|\n| 1 | 2 |", "| a | ^ | b |\n|---|---|---|\n| 1 |  | 2 |"},
        {"column", "| a | b^ |\n|---|---|\n| 1 |", "| a | b | ^ |\n|---|---|---|\n| 1 |  |"},
        // Alignment keeps the cell's width and the caret's place.
        {"center", "| ab^ |\n|-|\n| 1 |", "| ab^ |\n|:---:|\n| 1 |"},
        {"center", "| a^ |\n| -------- |", "| a^ |\n| :--------: |"},
        {"left", "| a | b^ |\n|---|:-:|", "| a | b^ |\n|---|:---|"},
        {"right", "| a | b^ |\n|---|---|", "| a | b^ |\n|---|---:|"},
        {"none", "| a^ |\n|:----:|", "| a^ |\n|----|"},
        {"right", "| a | b^ |\n|---|", nullptr},
        // The cell goes with the pipe after it, else the one before it;
        // shorter rows stay.
        {"delete-column", "| a^ | b |\n|---|---|\n| 1 | 2 |", "| ^b |\n|---|\n| 2 |"},
        {"delete-column", "a | b^\n--|--\n1 | 2", "^a \n--\n1 "},
        {"delete-column", "| a | b | c^ |\n|---|---|---|\n| 1 | 2 |", "| a | ^b |\n|---|---|\n| 1 | 2 |"},
        {"delete-column", "| a^ |\n|---|", nullptr},
        // A one-cell row led by a wide space keeps that char whole: the byte
        // before its cell is no pipe.
        {"delete-column", "a^ | b\n--|--\n\u3000x", " ^b\n--\n\u3000"},
        {"delete-row", "| a |\n|---|\n| 1 |\n| 2^ |", "| a |\n|---|\n| ^1 |"},
        {"delete-row", "| a |\n|---|\n| 1^ |\n| 2 |", "| a |\n|---|\n| ^2 |"},
        {"delete-row", "| a |\n|---|\n| 1^ |", "| ^a |\n|---|"},
        // The row that would take the caret lacks its column.
        {"delete-row", "| a | b |\n|---|---|\n| 1 | 2^ |\n| 3 |", nullptr},
        // The lines and the line breaks after them go; spaces stay.
        {"delete", "x\n\n| a |\n|---|\n| 1^ |\n\n  ", "x\n\n^  "},
        {"delete", "| a^ |\n|---|\n\nafter\n", "^after\n"},
        // Escaped pipes are text.
        {"delete-column", "| a \\| b | c^ |\n|---|---|\n| 1 | 2 |", "| ^a \\| b |\n|---|\n| 1 |"},
        {"column", "| a \\| b^ |\n|---|", "| a \\| b | ^ |\n|---|---|"},
        // Ragged rows.
        {"column-left", "| a | b^ |\n|---|---|\n| 1 |\n| 1 | 2 | 3 |",
         "| a | ^ | b |\n|---|---|---|\n| 1 |  |\n| 1 |  | 2 | 3 |"},
        // Not in a table, on the delimiter row, junk ids.
        {"row", "para^\n", nullptr},
        {"row", "| a |\n|-^--|\n| 1 |", nullptr},
        {"", "| a^ |\n|---|", nullptr},
        {"rows", "| a^ |\n|---|", nullptr},
        {"Row", "| a^ |\n|---|", nullptr},
        {"delete-", "| a^ |\n|---|", nullptr},
    };
    check_edits(cases);
}

// The rows are replaced without the line break after the last one, so the
// blank line before the next paragraph stays.
TEST(TableEdit, TheTextAfterTheTableStaysApart) {
    const EditCase cases[] = {
        {"row", "| a | b |\n|---|---|\n| 1^ | 2 |\n\nnext\n", "| a | b |\n|---|---|\n| 1 | 2 |\n| ^ |  |\n\nnext\n"},
        {"column", "| a | b |\n|---|---|\n| 1^ | 2 |\n\nnext\n",
         "| a |  | b |\n|---|---|---|\n| 1 | ^ | 2 |\n\nnext\n"},
        {"center", "| a | b |\n|---|---|\n| 1^ | 2 |\n\nnext\n", "| a | b |\n|:---:|---|\n| 1^ | 2 |\n\nnext\n"},
        {"delete-row", "| a | b |\n|---|---|\n| 1^ | 2 |\n\nnext\n", "| ^a | b |\n|---|---|\n\nnext\n"},
    };
    check_edits(cases);
}

struct MoveCase {
    uint8_t direction; // 0 Tab, 1 Shift+Tab, 2 Enter
    const char* before;
    const char* after; // nullptr: the key is not taken
};

TEST(TableEdit, TabAndEnterWalkTheCellsAndAppendRows) {
    const MoveCase cases[] = {
        {0, "| a^ | bc |\n|---|---|\n| 1 | 2 |", "| a | [bc] |\n|---|---|\n| 1 | 2 |"},
        // The delimiter row is passed over.
        {0, "| a | bc^ |\n|---|---|\n| 1 | 2 |", "| a | bc |\n|---|---|\n| [1] | 2 |"},
        {2, "| a | bc^ |\n|---|---|\n| 1 | 2 |", "| a | bc |\n|---|---|\n| 1 | [2] |"},
        {1, "| a | bc |\n|---|---|\n| ^1 | 2 |", "| a | [bc] |\n|---|---|\n| 1 | 2 |"},
        // At the end a row is appended: Tab into its first cell, Enter
        // into the same column; Shift+Tab never appends.
        {0, "| a | b |\n|---|---|\n| 1 | 2^ |", "| a | b |\n|---|---|\n| 1 | 2 |\n| ^ |  |"},
        {2, "| a | b |\n|---|---|\n| 1 | 2^ |\n\nnext", "| a | b |\n|---|---|\n| 1 | 2 |\n|  | ^ |\n\nnext"},
        {1, "| ^a | b |\n|---|---|\n| 1 | 2 |", "| [a] | b |\n|---|---|\n| 1 | 2 |"},
        {0, "| a | b |\n|--^-|---|\n| 1 | 2 |", nullptr},
        {0, "para^\n", nullptr},
        {3, "| a^ |\n|---|", nullptr},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + " on " + c.before);
        TableWindow w;
        w.load(c.before);
        const std::string before = w.marked();
        const uint64_t version = w.doc().version();
        EXPECT_EQ(w.app.markdown_table_tab(preview::TableMove(c.direction)), c.after != nullptr);
        EXPECT_EQ(w.marked(), c.after ? c.after : before);
        if (c.after && w.doc().version() != version) {
            w.undo();
            w.doc().set_selection(0, 0);
            std::string original = c.before;
            original.erase(original.find('^'), 1);
            EXPECT_EQ(w.text(), original) << "one undo step";
        }
    }
}

// In the editable preview Ctrl+Enter adds a row, Ctrl+Shift+Backspace
// deletes one, Tab and Enter move; outside a table Tab is the list's.
TEST(TableEdit, TheKeysOfTheEditablePreview) {
    TableWindow w;
    editor::Document& doc = w.load("| a | b^ |\n|---|---|\n| 1 | 2 |");
    show_markdown_preview(w.app, doc, PreviewInput::Edited);
    ASSERT_TRUE(w.app.markdown_preview_focused());
    send_input(w.app, key(shell::NamedKey::Enter, C));
    EXPECT_EQ(w.marked(), "| a | b |\n|---|---|\n|  | ^ |\n| 1 | 2 |");
    w.parse();
    send_input(w.app, key(shell::NamedKey::Tab));
    EXPECT_EQ(w.marked(), "| a | b |\n|---|---|\n|  |  |\n| [1] | 2 |");
    send_input(w.app, key(shell::NamedKey::Backspace, C | S));
    EXPECT_EQ(w.marked(), "| a | b |\n|---|---|\n| ^ |  |");
    w.parse();
    send_input(w.app, key(shell::NamedKey::Enter));
    EXPECT_EQ(w.marked(), "| a | b |\n|---|---|\n|  |  |\n| ^ |  |");
}

TEST(TableEdit, TheTableMenuOffersTheEditsInsideATableOnly) {
    TableWindow w;
    editor::Document& doc = w.load("para^\n\n| a | b |\n|---|---|\n");
    EXPECT_FALSE(w.app.table_menu_items());
    doc.set_selection(doc.text().len_chars() - 3, doc.text().len_chars() - 3);
    std::optional<std::vector<MenuEntry>> items = w.app.table_menu_items();
    ASSERT_TRUE(items);
    std::vector<std::string> labels;
    for (const MenuEntry& e : *items) {
        if (e.kind == MenuEntry::Kind::Separator) {
            labels.push_back("-");
            continue;
        }
        EXPECT_EQ(e.action.tag, MenuActionTag::TableEdit);
        labels.push_back(std::string(e.action.text) + "=" + menu_item_texts(w.app, e.action).label);
    }
    const std::vector<std::string> expected = {
        "row-above=Insert Row Above", "row=Insert Row Below",   "column-left=Insert Column Left",
        "column=Insert Column Right", "-",                      "left=Align Left",
        "center=Align Center",        "right=Align Right",      "-",
        "delete-row=Delete Row",      "delete-column=Delete Column", "delete=Delete Table",
    };
    EXPECT_EQ(labels, expected);

    // In the editable preview's menu they sit in the Table submenu, and a
    // chosen one edits the table.
    show_markdown_preview(w.app, doc, PreviewInput::Edited);
    const uint64_t b = w.text().find("b |");
    doc.set_selection(b, b);
    w.app.build_context_menu(MenuKind::of(MenuKindTag::PreviewMenu), 100, 200);
    ASSERT_TRUE(w.app.context_menu);
    std::optional<MenuAction> row;
    for (const MenuEntry& e : w.app.context_menu->entries)
        if (e.kind == MenuEntry::Kind::Submenu && e.title == "Table" && e.children.size() == 12)
            row = e.children[1].action;
    ASSERT_TRUE(row);
    w.app.run_menu_action(*row);
    EXPECT_EQ(w.marked(), "para\n\n| a | b |\n|---|---|\n|  | ^ |\n");
}

// Beside the preview, the editor's own menu offers the same submenu over a
// table, and none elsewhere.
TEST(TableEdit, TheEditorMenuOffersTheTableSubmenuOverATable) {
    TableWindow w;
    editor::Document& doc = w.load("para^\n\n| a | b |\n|---|---|\n");
    show_markdown_preview(w.app, doc, PreviewInput::Beside);
    auto table_submenus = [&] {
        w.app.build_context_menu(MenuKind::for_document(MenuKindTag::EditorMenu, doc.id), 100, 200);
        size_t found = 0;
        if (w.app.context_menu)
            for (const MenuEntry& e : w.app.context_menu->entries)
                found += e.kind == MenuEntry::Kind::Submenu && e.title == "Table" && e.children.size() == 12;
        w.app.context_menu.reset();
        return found;
    };
    EXPECT_EQ(table_submenus(), 0u);
    const uint64_t b = w.text().find("b |");
    doc.set_selection(b, b);
    EXPECT_EQ(table_submenus(), 1u);
}

} // namespace
} // namespace zand::app::test
