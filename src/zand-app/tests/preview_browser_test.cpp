// The browser button: the active HTML file handed to the desktop's opener,
// and what the window says about it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/tests/xdg_open_stub.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-i18n/ui_language.h"

#include <gtest/gtest.h>

namespace zand::app::test {
namespace {

namespace fs = std::filesystem;

// Members are built top to bottom and destroyed in reverse, so the fake shell exists before
// App::create runs and outlives the app.
struct BrowserWindow {
    // The notices below are compared with their English text, so the language is fixed here. This
    // body runs after app has been created.
    BrowserWindow() { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // A missing notice reads as "", so comparing with "" checks that nothing is shown.
    std::string notice() const { return app.notices.info.text.value_or(""); }
};

TEST(PreviewBrowser, OnlyHtmlFilesCount) {
    BrowserWindow w;
    struct Row {
        const char* path;
        bool html;
    };
    // Only the last extension counts, in any letter case: "page.html.txt" ends in .txt, and
    // "/w/html" has no extension at all.
    const Row rows[] = {{"/w/page.html", true},  {"/w/page.HTML", true},      {"/w/page.htm", true},
                        {"/w/page.XHtml", true}, {"/w/page.html.txt", false}, {"/w/html", false},
                        {"/w/page.md", false}};
    for (const Row& row : rows) {
        open_document(w.app, "<p>x</p>", fs::path(row.path));
        EXPECT_EQ(w.app.active_html_path().has_value(), row.html) << row.path;
    }
    // Untitled text is no file to open.
    open_document(w.app, "<p>x</p>");
    EXPECT_FALSE(w.app.active_html_path());

    // With a file that isn't HTML active, pressing on must neither run the opener nor leave a
    // notice.
    XdgOpenStub stub;
    open_document(w.app, "<p>x</p>", fs::path("/w/page.html.txt"));
    w.app.open_preview_in_browser();
    EXPECT_FALSE(stub.ran());
    EXPECT_EQ(w.notice(), "");
}

TEST(PreviewBrowser, TheOpenerGetsThePathAndUnsavedEditsAreTold) {
    // The space and the upper-case suffix must reach the opener unchanged, as a single argument.
    const fs::path file = "/tmp/some dir/page.HTML";
    {
        BrowserWindow w;
        XdgOpenStub stub;
        open_document(w.app, "<p>saved</p>", file);
        w.app.open_preview_in_browser();
        EXPECT_EQ(stub.arguments(), std::vector<std::string>{file.string()});
        EXPECT_EQ(w.notice(), "") << "nothing to say when the file holds the text";
    }
    {
        // Pressed as the user does, on the button.
        BrowserWindow w;
        XdgOpenStub stub;
        editor::Document& doc = open_document(w.app, "<p>saved</p>", file);
        type_at_end(doc, "<p>more</p>");
        // Going through press_region also covers the step from the button's region kind to the
        // open call.
        w.app.press_region(WindowRegion{RegionKind::OpenInBrowser, 0, 0, 0, {}}, 10, 10);
        EXPECT_EQ(stub.arguments(), std::vector<std::string>{file.string()});
        EXPECT_EQ(w.notice(),
                  "Opened in the browser. It shows the last saved version; you have unsaved changes.");
    }
    {
        BrowserWindow w;
        // The edits are unsaved here too, but the failure notice must appear instead of the one
        // about unsaved changes.
        XdgOpenStub no_opener(false);
        editor::Document& doc = open_document(w.app, "<p>saved</p>", file);
        type_at_end(doc, "<p>more</p>");
        w.app.open_preview_in_browser();
        EXPECT_TRUE(w.notice().starts_with("Couldn’t open the browser: ")) << w.notice();
        // The prefix check alone would also pass with no error text after the colon.
        EXPECT_GT(w.notice().size(), std::string_view("Couldn’t open the browser: ").size())
            << "the error follows";
    }
}

} // namespace
} // namespace zand::app::test
