// The deferred location actions: where each one puts the caret when it runs
// on a loaded document, the Markdown link's preview mode and anchor, and an
// action placed on a tab still loading run after its read.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// Each row runs in a window of its own, because an action moves the caret and the next row has to
// start from 0. The rows that expect (0, 0) are the ones whose action must leave the caret alone.
TEST(DeferredLocations, EachActionPutsTheCaretWhereItsInputsSay) {
    const fs::path path = "/nowhere/a.txt";
    // Selection as (line, column) pairs of anchor and head.
    struct Row {
        const char* name;
        DeferredLocationAction action;
        uint64_t anchor_line, anchor_column, head_line, head_column;
    };
    const Row rows[] = {
        {"a search match", goto_search_match_action(true, 3, 1, 4), 3, 1, 3, 4},
        {"an unknown match", goto_search_match_action(false, 3, 1, 4), 0, 0, 0, 0},
        {"a history stop", goto_line_column_action(5, 2), 5, 2, 5, 2},
        {"a stop past the end", goto_line_column_action(99, 3), 9, 3, 9, 3},
        {"a typed position", open_location_action("3:2"), 2, 1, 2, 1},
        {"no typed position", open_location_action(std::nullopt), 0, 0, 0, 0},
        {"a reopened tab's caret", restore_caret_action(path, 7 + 3), 1, 3, 1, 3},
        {"another file's caret", restore_caret_action("/nowhere/b.txt", 10), 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        PaneWindow w;
        open_document(w.app, "line 0\nline 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\nline 8\nline 9",
                      path);
        // The document already has its text, so the action runs inside this call instead of being
        // queued; the empty after_load_actions below shows that.
        w.app.place_location_action(row.action);
        const editor::DocumentText& text = w.doc().text();
        EXPECT_EQ(w.doc().primary(), (core::Selection{text.line_to_char(row.anchor_line) + row.anchor_column,
                                                      text.line_to_char(row.head_line) + row.head_column}))
            << row.name;
        EXPECT_TRUE(w.app.after_load_actions.empty()) << row.name;
    }
}

TEST(DeferredLocations, AMarkdownLinkCarriesItsModeOnlyToATargetWithoutPreviewState) {
    // An anchor left by an earlier link. A link without a fragment must leave it as it is rather
    // than clear it.
    const PendingPreviewAnchor previous{99, "old"};
    struct Row {
        const char* name;
        const char* file;
        std::function<void(editor::Document&)> prepare;
        uint8_t mode;
        std::optional<std::string> fragment;
        bool mode_applied;
        bool anchor_recorded;
    };
    const auto none = [](editor::Document&) {};
    const Row rows[] = {
        {"other.md#setup from a preview", "other.md", none, 2, "setup", true, true},
        {"an SVG from a split tab", "pic.svg", none, 1, std::nullopt, true, false},
        {"a target split already", "other.md",
         [](editor::Document& d) { d.set_preview_mode(editor::PreviewMode::Split); }, 2, "setup", false,
         true},
        {"a target with a preview image", "pic.svg",
         [](editor::Document& d) { d.image_preview = editor::ImagePreviewPending{}; }, 2, "setup", false,
         true},
        {"a file with no preview", "notes.txt", none, 2, "setup", false, true},
        {"a tab of no preview mode", "other.md", none, NO_PREVIEW_MODE, "setup", false, true},
        {"no fragment", "other.md", none, 2, std::nullopt, true, false},
    };
    for (const Row& row : rows) {
        PaneWindow w;
        editor::Document& doc = open_document(w.app, "# Setup\n", fs::path("/nowhere") / row.file);
        row.prepare(doc);
        // Read after prepare, so that the difference below is the link's doing alone. The split
        // row asks for mode 2, Preview, so an unwanted switch would show.
        const editor::PreviewMode before = doc.preview_mode();
        w.app.pending_preview_anchor = previous;
        w.app.place_location_action(markdown_link_action(row.fragment, row.mode));
        const bool applied = doc.preview_mode() != before;
        EXPECT_EQ(applied, row.mode_applied) << row.name;
        if (row.mode_applied) {
            EXPECT_EQ(doc.preview_mode(), editor::PreviewMode(row.mode)) << row.name;
        }
        // The anchor is tied to the document's id. The fragment is read only in rows that record
        // an anchor, and those rows have one.
        const PendingPreviewAnchor expected =
            row.anchor_recorded ? PendingPreviewAnchor{doc.id, *row.fragment} : previous;
        EXPECT_EQ(w.app.pending_preview_anchor, expected) << row.name;
    }
}

// Followed into a tab restored from the session: nothing happens until the
// file is read, then the mode and the anchor go to that document.
TEST(DeferredLocations, AMarkdownLinkIntoAPendingTabWaitsForItsRead) {
    test_support::TempDir dir;
    const fs::path path = fs::canonical(dir.path()) / "other.md";
    editor::test::write_file(path, "# Setup\n");
    PaneWindow w;
    // A pending document has an id and a path but no text yet, so the link below has to wait in
    // after_load_actions.
    w.app.documents.documents.push_back(editor::Document::new_pending(++w.app.documents.last_id, path));
    const uint64_t id = w.app.documents.last_id;
    w.app.documents.active = 0;

    w.app.place_location_action(markdown_link_action("setup", 2));
    ASSERT_EQ(w.app.after_load_actions.size(), 1u);
    EXPECT_FALSE(w.app.pending_preview_anchor);

    // Without a loop the read runs at once.
    w.app.load_active_tab_if_pending();
    EXPECT_FALSE(w.doc().pending);
    EXPECT_EQ(w.doc().preview_mode(), editor::PreviewMode::Preview);
    EXPECT_EQ(w.app.pending_preview_anchor, (PendingPreviewAnchor{id, "setup"}));
    EXPECT_TRUE(w.app.after_load_actions.empty());
}

// A tab read some other way than by its job: the next frame runs what
// waited for it.
TEST(DeferredLocations, TheFirstRedrawThatFindsTheTextRunsWhatWaited) {
    test_support::TempDir dir;
    const fs::path path = fs::canonical(dir.path()) / "a.txt";
    editor::test::write_file(path, "zero\none\ntwo\n");
    PaneWindow w;
    w.app.documents.documents.push_back(editor::Document::new_pending(++w.app.documents.last_id, path));
    w.app.documents.active = 0;
    w.app.place_location_action(goto_line_column_action(2, 1));
    ASSERT_EQ(w.app.after_load_actions.size(), 1u);
    // Reads the file through the document list directly, passing by the app's own load, so the
    // waiting action is left for redraw to find.
    ASSERT_TRUE(w.app.documents.load_pending(0));
    w.app.redraw();
    EXPECT_TRUE(w.app.after_load_actions.empty());
    EXPECT_EQ(w.doc().primary_head, 5u + 4 + 1);
}

} // namespace
