// Without a file chooser the window asks for paths in its top-bar prompt:
// what a typed path names, a Save As to a new file and its refusals, the
// question before another file is replaced, a close waiting for the answer,
// and Open and Open Folder from the prompt.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/desktop/path_prompt.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/first_window.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/settings.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

// Takes the whole file in one go; a file that can't be opened reads as empty text, so a save that
// wrote nothing fails the comparison.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `proj` with a.txt and an empty folder sub.
fs::path prepared(const fs::path& proj) {
    fs::create_directories(proj / "sub");
    std::ofstream(proj / "a.txt") << "a on disk\n";
    return proj;
}

App window_on(const fs::path& folder) {
    WindowDocuments documents;
    // The tree is dereferenced and moved out at once, so creating it must have succeeded: the
    // folder has to exist before this runs, which is why the fixture calls prepared() first.
    documents.folder = std::move(*workspace::FileTree::create(folder.native()));
    return App::create(std::move(documents), std::nullopt, BenchRun{}, config::Settings{});
}

// A window on the folder `proj` with an untitled tab holding unsaved text;
// HOME is the temporary folder.
class PathPrompt : public ::testing::Test {
  protected:
    // The UI language is kept outside the window and one test below leaves it on Chinese, so it is
    // set again before each test; the expected notices are English.
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        editor::Document& doc = open_document(app, "");
        type_text(doc, "# notes\n");
        id = doc.id;
    }
    // The prompt as a missing chooser leaves it, `typed` in it, then Enter.
    void answer(FileDialogKind kind, const std::string& typed) {
        // Calls the chooser's failure handler directly. If no prompt opens, the assertion leaves
        // only this helper and the calling test goes on. set_text replaces the whole proposed
        // name, whatever part of it is selected.
        app.on_file_dialog_failed(uint64_t(kind), id, std::nullopt);
        ASSERT_TRUE(app.prompt_field);
        app.prompt_field->set_text(typed);
        send_input(app, key(shell::NamedKey::Enter));
    }
    // Looked up by id on each call, since tabs come and go and a kept reference could dangle.
    // Valid only while the tab is open.
    const editor::Document& doc() const { return *app.documents.find_by_id(id); }
    std::string error_notice() const { return app.notices.error.text.value_or(""); }

    // Members are built in this order and the later ones need the earlier: the folder is filled
    // before the window reads it, and HOME is set before the window exists. Teardown runs
    // backwards, with the window first and the temporary folder last.
    test_support::TempDir temp;
    fs::path root = fs::canonical(temp.path());
    fs::path proj = prepared(root / "proj");
    test_support::ScopedEnv home_env{"HOME", root.c_str()};
    shell::FakeShell shell;
    App app = window_on(proj);
    uint64_t id = 0;
};

} // namespace

// None of these files has to exist. Blanks around the text are dropped, the ideographic space
// U+3000 among them, so text of nothing but blanks names no path. `..` stays in the result: paths
// compare part by part, so /w/proj/../other/x.c would not equal /w/other/x.c.
TEST(ResolveTypedPath, HomeAbsoluteAndRelativeForms) {
    const fs::path base = "/w/proj";
    const std::optional<fs::path> home = fs::path("/home/u");
    struct Case {
        const char* typed;
        std::optional<fs::path> home;
        std::optional<fs::path> expected;
    } cases[] = {
        {"", home, std::nullopt},
        {" \t\u3000", home, std::nullopt},
        {"notes.md", home, "/w/proj/notes.md"},
        {" docs/notes.md ", home, "/w/proj/docs/notes.md"},
        {"../other/x.c", home, "/w/proj/../other/x.c"},
        {"/etc/x.conf", home, "/etc/x.conf"},
        {"~", home, "/home/u"},
        {"~/x.txt", home, "/home/u/x.txt"},
        // Another user's home is not looked up; without a home "~" is a name.
        {"~bob/x.txt", home, "/w/proj/~bob/x.txt"},
        {"~/x.txt", std::nullopt, "/w/proj/~/x.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_typed_path(c.typed, base, c.home), c.expected) << c.typed;
}

TEST_F(PathPrompt, SaveAsToANewPathSavesAndTheTabFollows) {
    app.on_file_dialog_failed(uint64_t(FileDialogKind::SaveAs), id, std::nullopt);
    ASSERT_TRUE(app.prompt_field);
    EXPECT_EQ(app.prompt_kind.tag, PromptKind::Tag::SavePath);
    EXPECT_EQ(app.prompt_kind.base, proj);
    EXPECT_FALSE(app.notices.error.text);
    // Typed over the proposed name, relative to the folder, into a folder
    // that does not exist yet.
    send_input(app, text("docs/notes.md"));
    // Sent as typing and not through set_text, so the exact match also shows that the proposed
    // name was fully selected: otherwise the typed text would have been added to it.
    EXPECT_EQ(app.prompt_field->text, "docs/notes.md");
    send_input(app, key(shell::NamedKey::Enter));
    EXPECT_FALSE(app.prompt_field);
    EXPECT_EQ(read_text(proj / "docs/notes.md"), "# notes\n");
    EXPECT_EQ(doc().path, proj / "docs/notes.md");
    EXPECT_EQ(doc().lex.language->name, std::string_view("Markdown"));
    EXPECT_FALSE(doc().history().is_modified());
    EXPECT_EQ(app.notices.info.text, "Saved notes.md");

    // "~/" starts at home; a document with a path proposes it, relative to
    // the folder.
    app.on_file_dialog_failed(uint64_t(FileDialogKind::SaveAs), id, std::nullopt);
    ASSERT_TRUE(app.prompt_field);
    EXPECT_EQ(app.prompt_field->text, "docs/notes.md");
    // Only the stem is selected, without folder and ending, so typing here would keep “docs/” and
    // “.md”. The next path therefore goes in through set_text, which replaces all of it.
    EXPECT_EQ(app.prompt_field->selected_text(), "notes");
    app.prompt_field->set_text("~/copy.md");
    send_input(app, key(shell::NamedKey::Enter));
    EXPECT_EQ(read_text(root / "copy.md"), "# notes\n");
    EXPECT_EQ(doc().path, root / "copy.md");
}

TEST_F(PathPrompt, AFolderOrAPlaceThatCantBeWrittenIsRefusedAndTheTabStays) {
    // A regular file standing where the typed path needs a folder: nothing can be created under
    // it, so the second case fails with “Not a directory”.
    std::ofstream(root / "a-file") << "x";
    struct Case {
        const char* typed;
        const char* notice;
    } cases[] = {
        {"sub", "Couldn’t save “untitled”: Is a directory"},
        {"~/a-file/b.txt", "Couldn’t save “untitled”: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        answer(FileDialogKind::SaveAs, c.typed);
        EXPECT_EQ(error_notice(), c.notice);
        // A refused save must leave the document as it was, without a path and still modified. The
        // next case relies on that, as its notice names “untitled” again.
        EXPECT_FALSE(doc().path);
        EXPECT_TRUE(doc().history().is_modified());
    }
    // Root is not held back by folder permissions, so the refusal below could not happen. The
    // cases above have already run by now.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    fs::create_directory(root / "locked");
    // Read and execute without write: the folder can be entered, but no file can be created in it.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    answer(FileDialogKind::SaveAs, (root / "locked/b.txt").string());
    EXPECT_EQ(error_notice(), "Couldn’t save “untitled”: Permission denied");
    EXPECT_FALSE(doc().path);
    fs::permissions(root / "locked", fs::perms::owner_all);
}

TEST_F(PathPrompt, AnotherFileIsReplacedOnlyOnceTheUserSaysSo) {
    answer(FileDialogKind::SaveAs, "a.txt");
    ASSERT_TRUE(app.dialog);
    EXPECT_EQ(app.dialog->title, "“a.txt” already exists. Do you want to replace it?");
    EXPECT_EQ(app.dialog->buttons[0].label, "Replace");
    EXPECT_EQ(read_text(proj / "a.txt"), "a on disk\n");
    // Cancel: nothing saved.
    app.answer_dialog(1);
    EXPECT_EQ(read_text(proj / "a.txt"), "a on disk\n");
    EXPECT_FALSE(doc().path);

    // A cancelled question is not remembered: the same name asks again. Button 0 is Replace, so
    // this time the answer goes on with the save.
    answer(FileDialogKind::SaveAs, "a.txt");
    ASSERT_TRUE(app.dialog);
    app.answer_dialog(0);
    EXPECT_EQ(read_text(proj / "a.txt"), "# notes\n");
    EXPECT_EQ(doc().path, proj / "a.txt");

    // Its own file again is saved without a question.
    type_at_end(app.documents.documents.back(), "more");
    // The document's path is a.txt since the replace above, so the name exists but is its own. The
    // added text shows that the save really wrote: without it the file would look the same.
    answer(FileDialogKind::SaveAs, "a.txt");
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(read_text(proj / "a.txt"), "# notes\nmore");
}

TEST_F(PathPrompt, ACloseWaitsForTheAnswerAndEscapeOrAnotherPromptAbandonsIt) {
    const CloseStep step{CloseRequest{CloseKind::Tabs, {id}, std::nullopt}, {id}};
    // Answered: saved, and the close goes on (here: the tab closes).
    app.pending_close.save_as_dialog = step;
    answer(FileDialogKind::SaveAs, "closing.md");
    EXPECT_EQ(read_text(proj / "closing.md"), "# notes\n");
    EXPECT_FALSE(app.pending_close.save_as_dialog);
    EXPECT_FALSE(app.documents.find_by_id(id));

    // Each way of leaving the prompt without a path has to drop the waiting close but keep the tab
    // and its text. A step left behind would still be there at the next Save As, and the first
    // part of this test shows that a save then closes the tab.
    struct Case {
        const char* what;
        void (*leave)(App&);
    } cases[] = {
        {"Escape", [](App& a) { send_input(a, key(shell::NamedKey::Escape)); }},
        {"Enter on nothing", [](App& a) {
             // Blanks resolve to no path, so Enter acts as giving up.
             a.prompt_field->set_text("  ");
             send_input(a, key(shell::NamedKey::Enter));
         }},
        {"another prompt", [](App& a) { a.open_prompt_overlay(PromptKind{}, TextField{}); }},
        {"the prompt closed by the last tab", [](App& a) {
             // Resetting the field tells nobody, so here it is relayout that finds the prompt gone
             // and drops the waiting step.
             a.prompt_field.reset();
             a.relayout();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor::Document& doc = open_document(app, "");
        type_text(doc, "draft");
        id = doc.id;
        app.pending_close.save_as_dialog = CloseStep{CloseRequest{CloseKind::Tabs, {id}, std::nullopt}, {id}};
        app.on_file_dialog_failed(uint64_t(FileDialogKind::SaveAs), id, std::nullopt);
        ASSERT_TRUE(app.pending_close.save_as_dialog) << "the prompt keeps the close waiting";
        c.leave(app);
        EXPECT_FALSE(app.pending_close.save_as_dialog);
        EXPECT_TRUE(app.documents.find_by_id(id));
        EXPECT_TRUE(this->doc().history().is_modified());
        app.close_tabs_by_id(std::vector<uint64_t>{id});
    }
}

TEST_F(PathPrompt, OpenAndOpenFolderTakeTheTypedPath) {
    answer(FileDialogKind::OpenFile, "a.txt");
    ASSERT_TRUE(app.active_document());
    EXPECT_EQ(app.active_document()->path, proj / "a.txt");

    // Not a folder: said so, nothing opened.
    const size_t tabs = app.documents.documents.size();
    answer(FileDialogKind::OpenFolder, "a.txt");
    EXPECT_EQ(error_notice(), "Couldn’t open folder “a.txt”: Not a directory");
    answer(FileDialogKind::OpenFolder, "missing");
    EXPECT_EQ(error_notice(), "Couldn’t open folder “missing”: No such file or directory");
    EXPECT_EQ(app.documents.documents.size(), tabs);
    EXPECT_EQ(app.folder, proj);

    // The window's own folder brings its tree forward.
    app.focus = Focus::Editor;
    // “.” is resolved against the prompt's base, here the window's own folder. Focus was set to
    // the editor first, so finding it on the tree shows that this answer moved it.
    answer(FileDialogKind::OpenFolder, ".");
    EXPECT_EQ(app.focus, Focus::FileTree);

    // The prompt says what a relative path starts from, in both languages.
    app.on_file_dialog_failed(uint64_t(FileDialogKind::OpenFolder), 0, std::nullopt);
    EXPECT_EQ(app.prompt_kind.base, proj);
    EXPECT_EQ(i18n::format_message_current("workspace-path-prompt-hint",
                                           i18n::MessageArgs().set("folder", "~/proj")),
              "Relative to ~/proj");
    i18n::set_current_ui_language(i18n::UiLanguage::ZhCN);
    EXPECT_EQ(i18n::format_message_current("workspace-path-prompt-hint",
                                           i18n::MessageArgs().set("folder", "~/proj")),
              "相对于 ~/proj");
}
