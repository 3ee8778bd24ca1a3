// Saving documents: the .editorconfig rules applied before writing, the
// Save command's question about a file changed on disk, Save As, background
// saves of large documents and their outcomes, automatic saving, and the
// records that follow a renamed folder. Real files; a window without a loop,
// so that a background save runs at once (an edit "during" it is made from
// the save's own temporary-file hook).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/save_file.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-workspace/file_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;
using editor::test::read_file;
using editor::test::write_file;

class SaveDocuments : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        w.app.diagnostics = &diagnostics;
        root = fs::canonical(dir.path());
    }

    // `name` in the folder holding `on_disk`, open as the active tab with
    // `text` typed over it.
    editor::Document& open_file(std::string_view name, std::string_view on_disk, std::string_view text) {
        write_file(root / name, on_disk);
        editor::Document& doc = open_document(w.app, on_disk, root / name);
        doc.refresh_disk_stamp();
        if (text != on_disk) type_text(doc, text);
        return doc;
    }
    // A large document over `name`, its first char replaced by "X".
    editor::Document& open_large(std::string_view name, std::string_view on_disk) {
        write_file(root / name, on_disk);
        editor::Document doc = editor::Document::new_document(
            ++w.app.documents.last_id, editor::DocumentText(editor::test::open_large(root / name)));
        doc.path = root / name;
        doc.refresh_disk_stamp();
        w.app.documents.documents.push_back(std::move(doc));
        w.app.documents.active = w.app.documents.documents.size() - 1;
        editor::Document& added = w.app.documents.documents.back();
        insert(added, 0, "X", 1);
        return added;
    }
    static void insert(editor::Document& doc, uint64_t at, std::string text, uint64_t removed = 0) {
        core::EditStep step;
        core::TextChange change;
        change.offset = at;
        if (removed) change.removed = core::RemovedText(doc.text().slice_string(at, at + removed));
        change.inserted = text;
        step.changes.push_back(std::move(change));
        step.primary_before = doc.primary();
        const uint64_t end = at + platform::Rope(text).len_chars();
        step.primary_after = {end, end};
        step.time = core::MonotonicInstant::now();
        step.no_merge = true;
        ASSERT_TRUE(doc.apply_edit(std::move(step)).has_value());
    }
    static void undo(editor::Document& doc) {
        ASSERT_TRUE(doc.run_edit_action(editor::EditAction::of(editor::EditActionKind::Undo), 30, 4));
    }
    // Whether quick open's index holds the path relative to the folder.
    bool indexed(std::string_view relative) const {
        return workspace::find_index_entry(*w.app.quick_open.index_state.index, relative).first;
    }
    std::string error() const { return w.app.notices.error.text.value_or(""); }
    std::string info() const { return w.app.notices.info.text.value_or(""); }
    editor::Document* by_id(uint64_t id) {
        return const_cast<editor::Document*>(w.app.documents.find_by_id(id));
    }
    // The temporary file's hook: `each` at every write of a save from now on.
    void on_every_write(std::function<void()> each) {
        each_write = std::move(each);
        arm_write_hook();
    }
    void arm_write_hook() {
        editor::watch_next_save_temp([this](const fs::path&) {
            arm_write_hook();
            each_write();
        });
    }
    void TearDown() override { editor::watch_next_save_temp(nullptr); }

    test_support::TempDir dir;
    fs::path root;
    std::function<void()> each_write;
    PaneWindow w;
    std::ostringstream diagnostics;
};

// The rules of .editorconfig are applied to the text as one edit that one
// undo takes back; an automatic save spares the blanks of lines holding a
// caret or a selection.
TEST_F(SaveDocuments, EditorconfigRulesAreOneUndoStep) {
    struct Case {
        const char* what;
        std::string rules;
        std::string text;
        bool automatic;
        std::vector<core::Selection> selections; // the first is primary
        std::string written;
        core::LineEnding ending;
    };
    const Case cases[] = {
        {"crlf, a lone CR too",
         "end_of_line = crlf",
         "a\nb\rc\r\nd",
         false,
         {{0, 0}},
         "a\r\nb\r\nc\r\nd",
         core::LineEnding::CrLf},
        {"explicit trim: every line",
         "trim_trailing_whitespace = true",
         "a  \nb\t \nc ",
         false,
         {{1, 1}},
         "a\nb\nc",
         core::LineEnding::Lf},
        {"automatic trim: caret and selection lines spared",
         "trim_trailing_whitespace = true",
         "a  \nb \nc \nd \ne ",
         true,
         {{1, 1}, {8, 5}},
         "a  \nb \nc \nd\ne",
         core::LineEnding::Lf},
        {"final newline in the configured ending",
         "insert_final_newline = true\nend_of_line = cr",
         "x\ny",
         false,
         {{0, 0}},
         "x\ry\r",
         core::LineEnding::Cr},
        {"final newline: none to add to an empty text",
         "insert_final_newline = true",
         "",
         false,
         {{0, 0}},
         "",
         core::LineEnding::Lf},
        {"final newline: already ends with one",
         "insert_final_newline = true",
         "x\r\n",
         false,
         {{0, 0}},
         "x\r\n",
         core::LineEnding::Lf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(root / ".editorconfig", "root = true\n[*]\n" + c.rules + "\n");
        editor::Document& doc = open_file("f.txt", "", c.text);
        doc.set_selection(c.selections[0].anchor, c.selections[0].head);
        std::vector<core::Selection> others(c.selections.begin() + 1, c.selections.end());
        doc.set_extra_selections(others);
        const size_t steps = doc.history().undo_steps().size();
        ASSERT_TRUE(w.app.save_document(doc.id, std::nullopt, c.automatic, false));
        EXPECT_EQ(read_file(root / "f.txt"), c.written);
        EXPECT_EQ(text_of(doc), c.written);
        EXPECT_EQ(doc.line_ending, c.ending);
        EXPECT_FALSE(doc.history().is_modified());
        if (c.written != c.text) {
            EXPECT_EQ(doc.history().undo_steps().size(), steps + 1);
            undo(doc);
            EXPECT_EQ(text_of(doc), c.text);
        }
        EXPECT_EQ(info(), c.automatic ? "" : "Saved f.txt");
        w.app.notices = {};
        w.app.documents.documents.clear();
    }
}

// The Save command on a file another program changed asks first; without a
// native window it points at the conflict notice; with a dialog open it says
// to close that one.
TEST_F(SaveDocuments, TheSaveCommandAsksBeforeOverwritingAChangedFile) {
    editor::Document& doc = open_file("f.txt", "old", "mine");
    const uint64_t id = doc.id;
    write_file(root / "f.txt", "theirs, longer");
    w.app.save_command();
    ASSERT_TRUE(w.app.dialog);
    EXPECT_EQ(w.app.dialog->title, "“f.txt” was modified by another app");
    EXPECT_EQ(w.app.dialog->detail, "Saving will overwrite the version on disk with the contents of this "
                                    "window. Consider comparing the two first.");
    std::vector<std::string> labels;
    for (const DialogButton& b : w.app.dialog->buttons)
        labels.push_back(b.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Compare", "Cancel", "Overwrite"}));
    EXPECT_FALSE(w.app.dialog->check_label);

    // A second question while this one is open.
    w.app.save_command();
    EXPECT_EQ(info(), "A dialog is already open in this window; close it first");

    w.app.answer_dialog(1); // Cancel
    EXPECT_EQ(read_file(root / "f.txt"), "theirs, longer");
    EXPECT_TRUE(by_id(id)->history().is_modified());

    w.app.save_command();
    ASSERT_TRUE(w.app.dialog);
    w.app.answer_dialog(2); // Overwrite
    EXPECT_EQ(read_file(root / "f.txt"), "mine");
    EXPECT_FALSE(by_id(id)->history().is_modified());
    EXPECT_FALSE(by_id(id)->changed_on_disk());
    EXPECT_EQ(info(), "Saved f.txt");

    // No native window: nowhere to ask.
    App bare = App::create(std::nullopt, BenchRun{}, config::Settings{});
    write_file(root / "g.txt", "old");
    editor::Document& g = open_document(bare, "old", root / "g.txt");
    g.refresh_disk_stamp();
    type_text(g, "mine");
    write_file(root / "g.txt", "theirs, longer");
    bare.save_command();
    EXPECT_FALSE(bare.dialog);
    EXPECT_EQ(bare.notices.error.text.value_or(""),
              "“g.txt” was modified by another app. First choose which "
              "version to keep in the conflict notice at the top right");
    EXPECT_EQ(read_file(root / "g.txt"), "theirs, longer");
}

// A plain save (not the command) of a changed file refuses and shows the
// file's tab; an untitled document's Save command asks for a name.
TEST_F(SaveDocuments, APlainSaveOfAChangedFileRefusesAndActivatesItsTab) {
    editor::Document& changed = open_file("f.txt", "old", "mine");
    const uint64_t id = changed.id;
    open_file("g.txt", "g", "g2");
    write_file(root / "f.txt", "theirs, longer");
    EXPECT_FALSE(w.app.save_document(id, std::nullopt, false, true));
    EXPECT_EQ(error(), "Couldn’t save “f.txt”: the file was changed by another app; choose which version to "
                       "keep first");
    EXPECT_EQ(w.app.documents.active, 0u);
    EXPECT_EQ(read_file(root / "f.txt"), "theirs, longer");
    EXPECT_TRUE(by_id(id)->history().is_modified());

    editor::Document& untitled = open_document(w.app, "new");
    // Save on an untitled tab asks the chooser for a path (its request is
    // DesktopActions' to check); nothing is written or refused.
    const std::optional<std::string> before = w.app.notices.error.text;
    w.app.save_command();
    EXPECT_EQ(w.app.notices.error.text, before);
    EXPECT_FALSE(untitled.path);
    EXPECT_FALSE(w.app.save_document(untitled.id, std::nullopt, false, true));
    EXPECT_EQ(error(), "Couldn’t save “untitled”: The file has no path yet");
}

// Save As: onto the file of a clean tab, which closes after the write; onto
// one with unsaved changes, refused; a failed write keeps the old path.
TEST_F(SaveDocuments, SaveAsOntoAnotherTabsFile) {
    editor::Document& dirty = open_file("dirty.txt", "d", "d2");
    const uint64_t dirty_id = dirty.id;
    editor::Document& clean = open_file("clean.txt", "c", "c");
    const uint64_t clean_id = clean.id;
    editor::Document& mine = open_file("mine.txt", "m", "mine");
    const uint64_t id = mine.id;

    EXPECT_FALSE(w.app.save_document(id, root / "dirty.txt", false, false));
    EXPECT_EQ(error(), "Couldn’t save as “dirty.txt”: that file has unsaved changes in another tab");
    EXPECT_EQ(read_file(root / "dirty.txt"), "d");
    EXPECT_TRUE(by_id(dirty_id));

    EXPECT_FALSE(w.app.save_document(id, root / "dirty.txt" / "under-a-file.txt", false, false));
    EXPECT_EQ(by_id(id)->path, root / "mine.txt");
    EXPECT_TRUE(by_id(id)->history().is_modified());

    w.app.notices = {};
    EXPECT_TRUE(w.app.save_document(id, root / "." / "clean.txt", false, false));
    EXPECT_EQ(read_file(root / "clean.txt"), "mine");
    EXPECT_EQ(read_file(root / "mine.txt"), "m");
    EXPECT_EQ(by_id(id)->path, root / "clean.txt");
    EXPECT_FALSE(by_id(id)->history().is_modified());
    EXPECT_FALSE(by_id(clean_id));
    EXPECT_EQ(info(), "Saved clean.txt");

    // Save As to a new path: quick open finds it at once.
    w.app.start_file_index(root);
    ASSERT_FALSE(indexed("new.txt"));
    EXPECT_TRUE(w.app.save_document(id, root / "new.txt", false, false));
    EXPECT_EQ(read_file(root / "new.txt"), "mine");
    EXPECT_TRUE(indexed("new.txt"));
}

// An unedited large document takes the text over the written file; an edit
// made while the save ran leaves the file with the save's start and the
// document modified, its undo reaching the saved text.
TEST_F(SaveDocuments, ALargeDocumentEditedDuringItsSaveStaysModified) {
    const std::string original = "line one\nline two\n";
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "unedited");
        editor::Document& doc = open_large("big.txt", original);
        const uint64_t id = doc.id;
        if (edit) on_every_write([&] { insert(*by_id(id), 0, "Y"); });
        w.app.save_command();
        EXPECT_TRUE(w.app.saves_in_flight.empty());
        EXPECT_EQ(read_file(root / "big.txt"), "X" + original.substr(1));
        EXPECT_EQ(info(), "Saved big.txt");
        editor::Document& now = *by_id(id);
        struct stat file {
        }, text{};
        ASSERT_EQ(::stat((root / "big.txt").c_str(), &file), 0);
        ASSERT_EQ(::fstat(now.text().large()->file().fd.get(), &text), 0);
        EXPECT_EQ(file.st_ino == text.st_ino, !edit) << "the text reads the new file only when unedited";
        EXPECT_EQ(now.history().is_modified(), edit);
        EXPECT_EQ(now.disk_size, original.size());
        if (edit) {
            EXPECT_EQ(text_of(now), "YX" + original.substr(1));
            undo(now);
            EXPECT_FALSE(now.history().is_modified());
        }
        editor::watch_next_save_temp(nullptr);
        w.app.documents.documents.clear();
    }
}

// Saves asked for while one runs become one more save, made only when the
// document was edited meanwhile.
TEST_F(SaveDocuments, SavesAskedDuringALargeSaveWriteOnceMoreWhenEdited) {
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "unedited");
        editor::Document& doc = open_large("big.txt", "abc\n");
        const uint64_t id = doc.id;
        int writes = 0;
        on_every_write([&] {
            if (++writes > 1) return;
            EXPECT_TRUE(w.app.save_document(id, std::nullopt, false, true));
            EXPECT_TRUE(w.app.save_document(id, std::nullopt, true, true));
            if (edit) insert(*by_id(id), 4, "d");
        });
        ASSERT_TRUE(w.app.save_document(id, std::nullopt, false, true));
        EXPECT_EQ(writes, edit ? 2 : 1);
        EXPECT_EQ(read_file(root / "big.txt"), edit ? "Xbc\nd" : "Xbc\n");
        EXPECT_FALSE(by_id(id)->history().is_modified());
        EXPECT_TRUE(w.app.resave_requests.empty());
        editor::watch_next_save_temp(nullptr);
        w.app.documents.documents.clear();
    }
}

// A large document whose path moved while it was saved, and one whose
// original file changed: said, and the document stays modified.
TEST_F(SaveDocuments, LargeSaveFailuresKeepTheDocumentModified) {
    editor::Document& moved = open_large("big.txt", "abc\n");
    const uint64_t id = moved.id;
    on_every_write([&] { w.app.retarget_moved_path(root / "big.txt", root / "renamed.txt"); });
    EXPECT_TRUE(w.app.save_document(id, std::nullopt, false, true));
    EXPECT_EQ(error(), "Couldn’t save “renamed.txt”: The file was moved while it was being saved");
    EXPECT_TRUE(by_id(id)->history().is_modified());
    editor::watch_next_save_temp(nullptr);

    editor::Document& changed = open_large("other.txt", "0123456789\n");
    const uint64_t other = changed.id;
    ASSERT_EQ(::truncate((root / "other.txt").c_str(), 3), 0);
    changed.refresh_disk_stamp(); // as the conflict question's Overwrite does
    EXPECT_FALSE(w.app.save_document(other, std::nullopt, false, true));
    EXPECT_EQ(error(), "Couldn’t save “other.txt”: The file on disk was changed by another program after it "
                       "was opened; can’t save");
    EXPECT_EQ(read_file(root / "other.txt"), "012");
    EXPECT_TRUE(by_id(other)->history().is_modified());
    EXPECT_TRUE(w.app.saves_in_flight.empty());
}

// Results waiting on the save channel are applied in the order sent by one
// wake-up; a later one finds nothing; a result for a closed tab is dropped.
TEST_F(SaveDocuments, OneWakeUpAppliesEverySaveResultInOrder) {
    const uint64_t a = open_file("a.txt", "a", "a2").id;
    const uint64_t b = open_file("b.txt", "b", "b2").id;
    for (uint64_t id : {a, uint64_t(99), b}) {
        w.app.saves_in_flight.insert(id);
        SaveJobResult r;
        r.document_id = id;
        r.requested_path = root / "x.txt";
        r.outcome = std::unexpected(platform::Error::from_string("disk full"));
        (void)w.app.results.saves.sender.send(std::move(r));
    }
    const std::string said =
        "zand: Couldn’t save “a.txt”: disk full\nzand: Couldn’t save “b.txt”: disk full\n";
    UserEvent finished(EventTarget::of(1), UserEvent::SavesFinished{});
    w.app.on_job_result(finished);
    EXPECT_EQ(diagnostics.str(), said);
    EXPECT_TRUE(w.app.saves_in_flight.empty());
    EXPECT_TRUE(by_id(a)->history().is_modified());
    w.app.on_job_result(finished);
    EXPECT_EQ(diagnostics.str(), said);
}

// Automatic saving writes only a modified file that is still the one read
// and writable; a deleted file is told about once, with the Save key.
TEST_F(SaveDocuments, AutomaticSavingWritesOnlyWhatIsSafe) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> meanwhile;
        bool auto_save;
        bool written;
    };
    const Case cases[] = {
        {"plain", [](const fs::path&) {}, true, true},
        {"setting off", [](const fs::path&) {}, false, false},
        {"no write bit", [](const fs::path& p) { ASSERT_EQ(::chmod(p.c_str(), 0444), 0); }, true, false},
        {"changed behind the program", [](const fs::path& p) { write_file(p, "theirs, longer"); }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.app.settings.editor.auto_save = c.auto_save;
        editor::Document& doc = open_file("f.txt", "old", "mine  ");
        const std::string before = (c.meanwhile(root / "f.txt"), read_file(root / "f.txt"));
        const uint64_t ids[] = {doc.id};
        w.app.on_deleted_on_disk(ids);
        EXPECT_EQ(read_file(root / "f.txt"), c.written ? "mine  " : before);
        EXPECT_EQ(by_id(ids[0])->history().is_modified(), !c.written);
        EXPECT_EQ(info(), "") << "an automatic save says nothing";
        ::chmod((root / "f.txt").c_str(), 0644);
        w.app.documents.documents.clear();
    }

    w.app.settings.editor.auto_save = true;
    editor::Document& doc = open_file("gone.txt", "old", "mine");
    const uint64_t ids[] = {doc.id};
    fs::remove(root / "gone.txt");
    const std::string told =
        "“gone.txt” was deleted from disk and wasn’t auto-saved; press Ctrl+S to recreate it";
    w.app.on_deleted_on_disk(ids);
    EXPECT_EQ(error(), told);
    EXPECT_FALSE(fs::exists(root / "gone.txt"));
    w.app.notices = {};
    w.app.on_deleted_on_disk(ids);
    EXPECT_EQ(error(), "") << "told once";
    // Saved (recreated), then deleted anew: told again.
    ASSERT_TRUE(w.app.save_document(ids[0], std::nullopt, false, false));
    w.app.on_deleted_on_disk(ids);
    type_at_end(*by_id(ids[0]), "!");
    fs::remove(root / "gone.txt");
    w.app.on_deleted_on_disk(ids);
    EXPECT_EQ(error(), told);
}

// Renaming a folder moves every record under it: documents (a later save
// writes to the new path), bookmarks, recent files, history,
// and tells the quick-open index; a sibling sharing the name's start stays.
TEST_F(SaveDocuments, RenamingAFolderRetargetsEveryRecord) {
    fs::create_directories(root / "old/sub");
    fs::create_directories(root / "old-x");
    editor::Document& a = open_file("old/a.txt", "a", "a2");
    const uint64_t a_id = a.id;
    open_file("old/sub/b.txt", "b", "b");
    open_file("old-x/c.txt", "c", "c");
    w.app.documents.bookmarks_by_path[root / "old/sub/closed.txt"] = {3};
    w.app.documents.bookmarks_by_path[root / "old-x/kept.txt"] = {1};
    w.app.recent_paths = {root / "old/a.txt", root / "old-x/c.txt"};
    w.app.navigation.location_history = {LocationEntry{root / "old/a.txt", a_id, 0, 0},
                                         LocationEntry{std::nullopt, 9, 1, 1}};
    w.app.start_file_index(root);
    ASSERT_TRUE(indexed("old/sub/b.txt"));
    fs::rename(root / "old", root / "new");
    w.app.retarget_moved_path(root / "old", root / "new");

    std::vector<fs::path> paths;
    for (const editor::Document& d : w.app.documents.documents)
        paths.push_back(*d.path);
    EXPECT_EQ(paths,
              (std::vector<fs::path>{root / "new/a.txt", root / "new/sub/b.txt", root / "old-x/c.txt"}));
    EXPECT_EQ(w.app.documents.bookmarks_by_path,
              (std::map<fs::path, std::vector<uint64_t>>{{root / "new/sub/closed.txt", {3}},
                                                         {root / "old-x/kept.txt", {1}}}));
    EXPECT_EQ(w.app.recent_paths, (std::vector<fs::path>{root / "new/a.txt", root / "old-x/c.txt"}));
    EXPECT_EQ(w.app.navigation.location_history.at(0).path, root / "new/a.txt");
    EXPECT_FALSE(w.app.navigation.location_history.at(1).path);
    // Quick open finds the new paths at once, and the old ones no more.
    EXPECT_TRUE(indexed("new/sub/b.txt"));
    EXPECT_TRUE(indexed("new/a.txt"));
    EXPECT_FALSE(indexed("old/sub/b.txt"));

    ASSERT_TRUE(w.app.save_document(a_id, std::nullopt, false, false));
    EXPECT_EQ(read_file(root / "new/a.txt"), "a2");
    EXPECT_FALSE(fs::exists(root / "old"));
}

} // namespace
