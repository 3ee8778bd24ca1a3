// Links followed from the Markdown preview: local files opened in the mode
// of the tab the link was in and at its anchor, web addresses handed to the
// desktop's opener, everything else refused with a notice.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/preview_links.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-app/tests/xdg_open_stub.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-editor/document_list.h"
#include "zand-editor/job_generations.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

namespace zand::app::test {
namespace {

namespace fs = std::filesystem;

// A window plus two Markdown files on disk, the first linking to the second. The members are
// initialised in the order they are declared: dir needs temp, and both file paths need dir.
struct LinkWindow : PaneWindow {
    test_support::TempDir temp;
    // Canonical, so that a temporary folder reached through a symlink doesn't make the same file
    // compare unequal by path.
    fs::path dir = fs::canonical(temp.path());
    fs::path notes = dir / "notes.md";
    fs::path other = dir / "other.md";

    LinkWindow() {
        // The tests compare whole notices, so the language must not depend on the machine they run
        // on.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        editor::test::write_file(notes, "See [other](other.md#intro).\n");
        editor::test::write_file(other, "# Intro\n\nText.\n");
        fs::create_directory(dir / "folder");
    }
    // The notes open as the active tab in `mode`.
    editor::Document& open_notes(editor::PreviewMode mode) {
        editor::Document& doc = open_document(app, "See [other](other.md#intro).\n", notes);
        EXPECT_TRUE(doc.set_preview_mode(mode));
        app.relayout();
        return doc;
    }
    // No notice reads as an empty string, so comparing with "" checks that none was shown.
    std::string notice() const { return app.notices.info.text.value_or(""); }
};

TEST(PreviewLinks, TargetsThatOpenNothingSayWhy) {
    struct Row {
        const char* target;
        bool with_path;
        const char* notice;
    };
    // An untitled tab has no folder to resolve a relative target against, so other.md is refused
    // there with the message for unsupported links. A folder exists but isn't a file to open, and
    // counts as not found.
    const Row rows[] = {
        {"missing.md", true, "The linked file wasn’t found"},
        {"missing.md#intro", true, "The linked file wasn’t found"},
        {"folder", true, "The linked file wasn’t found"},
        {"ftp://x", true, "Couldn’t open the link: Only http, https, and mailto links are supported"},
        {"javascript:alert(1)", false,
         "Couldn’t open the link: Only http, https, and mailto links are supported"},
        {"other.md", false, "Couldn’t open the link: Only http, https, and mailto links are supported"},
    };
    // Each row gets its own window and opener stub, so a notice, a tab or a run of the opener
    // can't carry over from the row before.
    for (const Row& row : rows) {
        LinkWindow w;
        XdgOpenStub stub;
        if (row.with_path)
            w.open_notes(editor::PreviewMode::Split);
        else
            w.open("untitled");
        const size_t tabs = w.app.documents.documents.size();
        follow_preview_link(w.app, row.target);
        EXPECT_EQ(w.notice(), row.notice) << row.target;
        EXPECT_EQ(w.app.documents.documents.size(), tabs) << row.target;
        EXPECT_FALSE(stub.ran()) << row.target;
    }
}

TEST(PreviewLinks, WebAddressesGoToTheOpener) {
    LinkWindow w;
    XdgOpenStub stub;
    w.open_notes(editor::PreviewMode::Preview);
    follow_preview_link(w.app, "https://x");
    EXPECT_EQ(stub.arguments(), std::vector<std::string>{"https://x"});
    EXPECT_EQ(w.notice(), "");
}

TEST(PreviewLinks, ALinkedFileOpensInTheSameModeAtItsAnchor) {
    LinkWindow w;
    w.open_notes(editor::PreviewMode::Split);
    follow_preview_link(w.app, "other.md#intro");
    editor::Document* opened = w.app.active_document();
    ASSERT_TRUE(opened && opened->path == w.other);
    EXPECT_EQ(opened->preview_mode(), editor::PreviewMode::Split);
    EXPECT_EQ(w.app.pending_preview_anchor, (PendingPreviewAnchor{opened->id, "intro"}));

    // Without an anchor the waiting one stays; a tab already showing its
    // preview keeps its own mode.
    ASSERT_TRUE(opened->set_preview_mode(editor::PreviewMode::Preview));
    // The id is kept rather than the pointer, which is fetched again once more tabs have been
    // opened.
    const uint64_t other_id = opened->id;
    w.open_notes(editor::PreviewMode::Split);
    follow_preview_link(w.app, "other.md");
    opened = w.app.active_document();
    ASSERT_EQ(opened->id, other_id) << "the open tab is focused";
    EXPECT_EQ(opened->preview_mode(), editor::PreviewMode::Preview);
    EXPECT_EQ(w.app.pending_preview_anchor, (PendingPreviewAnchor{other_id, "intro"}));
    EXPECT_EQ(w.app.documents.documents.size(), 3u);
}

TEST(PreviewLinks, ATargetStillLoadingGetsModeAndAnchorWhenItsTextArrives) {
    LinkWindow w;
    // A pending tab has its path and id but no text yet. Raising last_id first gives the tab an
    // unused id, which the next line reads back.
    w.app.documents.documents.push_back(editor::Document::new_pending(++w.app.documents.last_id, w.other));
    const uint64_t id = w.app.documents.last_id;
    // Its read is in flight: opening it again starts none.
    const uint64_t generation = w.app.pending_loads.raise(id);
    w.open_notes(editor::PreviewMode::Preview);
    follow_preview_link(w.app, "other.md#Intro");
    ASSERT_EQ(w.app.active_document()->id, id);
    EXPECT_TRUE(w.app.active_document()->pending);
    // The tab is active but has no text to look for a heading in, so the anchor isn't set before
    // the load is done.
    EXPECT_FALSE(w.app.pending_preview_anchor);

    // The read arrives.
    ASSERT_TRUE(w.app.pending_loads.accepts(id, generation));
    // Finishing the load also runs what was waiting for it: the mode comes from the notes tab, and
    // the anchor keeps its capital as the link wrote it. The list of waiting actions ends up
    // empty, so a later load can't apply them again.
    w.app.load_active_tab_if_pending();
    editor::Document* loaded = w.app.active_document();
    ASSERT_TRUE(loaded && loaded->id == id && !loaded->pending);
    EXPECT_EQ(loaded->preview_mode(), editor::PreviewMode::Preview);
    EXPECT_EQ(w.app.pending_preview_anchor, (PendingPreviewAnchor{id, "Intro"}));
    EXPECT_TRUE(w.app.after_load_actions.empty());
}

} // namespace
} // namespace zand::app::test
