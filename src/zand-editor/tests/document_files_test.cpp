/*
 * Follows documents between disk and memory: opening a path as a pending tab, loading it,
 * reloading after a change on disk, replacing the text and saving, together with the list that
 * holds the tabs. open_path only adds a tab; the file is read by load_pending, or by
 * read_document_file with the result handed to finish_load. Reads and reloads carry details of the
 * document they were made for, such as its id, path or version, and are dropped when these no
 * longer fit. The files are real ones in a TempDir, because links, permissions, times and open
 * descriptors are part of what is checked.
 */
#include "zand-editor/document.h"
#include "zand-editor/document_list.h"
#include "zand-editor/document_paths.h"
#include "zand-editor/open_document.h"
#include "zand-editor/tab_states.h"

#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

// The caret goes one past `at`, which is right for the single characters the tests type. no_merge
// makes each call an undo step of its own.
EditStep typed(uint64_t at, std::string text) {
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = std::move(text), .offset = at});
    step.primary_after = {at + 1, at + 1};
    step.no_merge = true;
    return step;
}

std::string body(const Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// ASSERT_TRUE works only in functions returning void, so a failed open is caught by the invariant
// instead.
Document opened(const std::filesystem::path& path) {
    auto doc = open_document_now(path);
    ZAND_INVARIANT(doc.has_value(), "open_document_now");
    return std::move(*doc);
}

// Reads the file again and stamps the result with the path and version the document has at this
// moment. install_reload compares both, so an edit made between this call and the install makes
// the reload stale.
DiskReload full_reload(const Document& doc) {
    auto loaded = load_file(*doc.path, AllowBinary::No);
    ZAND_INVARIANT(loaded.has_value(), "load_file");
    return {std::move(*loaded), *doc.path, doc.version()};
}

// Counts the process's open descriptors through Linux's /proc. The iterator's own descriptor is
// counted too, but in every call alike, so only the difference between two counts means anything.
size_t open_fds() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// utime takes whole seconds, which is enough to give a file a time unlike the one it got when it
// was written.
void set_mtime(const std::filesystem::path& path, time_t seconds) {
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

} // namespace

TEST(DocumentList, OnePathOneDocument) {
    TempDir dir;
    // The directory has to exist, or "sub/../a.txt" would lead nowhere on disk.
    std::filesystem::create_directory(dir / "sub");
    write_file(dir / "a.txt", "alpha\n");
    std::filesystem::create_symlink(dir / "a.txt", dir / "link.txt");
    DocumentList list;
    list.new_untitled();
    size_t a = list.open_path(dir / "a.txt");
    EXPECT_EQ(list.open_path(dir / "link.txt"), a);
    EXPECT_EQ(list.open_path(dir / "sub/../a.txt"), a);
    EXPECT_EQ(list.documents.size(), 2u);
    EXPECT_EQ(list.active, 0u); // opening leaves the active tab
    EXPECT_TRUE(list.documents[a].pending);
    // The untitled document came first and has index 0, so the file is the second document, with
    // id 2 at index 1.
    EXPECT_EQ(list.documents[a].id, 2u);

    // Kept for the comparison below: loading must raise the version, so that a result stamped with
    // the version of the still empty tab no longer fits.
    uint64_t version = list.documents[a].version();
    EXPECT_TRUE(list.load_pending(a));
    const Document& doc = list.documents[a];
    EXPECT_FALSE(doc.pending);
    EXPECT_FALSE(doc.read_only);
    EXPECT_EQ(body(doc), "alpha\n");
    EXPECT_EQ(doc.id, 2u);
    EXPECT_GT(doc.version(), version);
    EXPECT_FALSE(list.load_pending(a)); // no longer pending
}

TEST(DocumentList, StaleReadsAreDroppedAndTheirFilesClosed) {
    TempDir dir;
    std::string text;
    // Goes past the limit by less than one line, so the file loads as a large text. Such a text
    // keeps its file open, which the descriptor counts below rely on.
    while (text.size() <= MAX_ROPE_FILE_BYTES)
        text += "a line of the large file\n";
    write_file(dir / "big.txt", text);
    DocumentList list;
    size_t index = list.open_path(dir / "big.txt");
    DocumentFileRead read = read_document_file(dir / "big.txt", OpenAsText::No);
    // The file was read outside the list, so the result has to be given the path and id of the
    // document it is meant for.
    read.path = *list.documents[index].path;
    read.id = list.documents[index].id;
    DocumentFileRead second = read_document_file(dir / "big.txt", OpenAsText::No);
    second.path = read.path;
    second.id = read.id;
    ASSERT_TRUE(list.finish_load(std::move(read)).has_value());
    EXPECT_TRUE(list.documents[index].text().is_large());
    // The document is loaded already: the second read goes, and its file with it.
    size_t fds = open_fds();
    EXPECT_FALSE(list.finish_load(std::move(second)).has_value());
    // fds was counted while the second read still held its file, so one descriptor less shows that
    // the refused read was closed and not kept.
    EXPECT_EQ(open_fds(), fds - 1);
    // A read for a document that is gone.
    DocumentFileRead orphan = read_document_file(dir / "big.txt", OpenAsText::No);
    orphan.path = read.path;
    orphan.id = 999;
    EXPECT_FALSE(list.finish_load(std::move(orphan)).has_value());
}

TEST(DocumentList, PlaceholdersForFilesThatAreNotText) {
    TempDir dir;
    write_file(dir / "bin", std::string("\0\1\2", 3));
    // The contents are no image, so the text "Image" expected below follows from the name alone.
    write_file(dir / "pic.png", "not really");
    std::filesystem::create_directory(dir / "folder.txt");
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // here, so the load has to answer without such a wait.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    DocumentList list;
    struct Case {
        std::string name;
        std::string text;
    } cases[] = {
        {"bin", "Binary file or unsupported text encoding (3 bytes); can’t show a preview"},
        {"pic.png", "Image"},
        {"missing.txt", "The file doesn’t exist; can’t show a preview"},
        {"folder.txt", "Couldn’t read the file: Is a directory; can’t show a preview"},
        {"fifo", "Not a regular file; can’t show a preview"},
    };
    for (const Case& c : cases) {
        size_t i = list.open_path(dir / c.name);
        ASSERT_TRUE(list.load_pending(i));
        ASSERT_TRUE(list.documents[i].unsupported.has_value()) << c.name;
        EXPECT_TRUE(list.documents[i].read_only);
        EXPECT_EQ(list.documents[i].unsupported->fmt(), c.text);
    }
    // The list began empty and each case added one tab, so index 1 is "pic.png".
    EXPECT_TRUE(list.documents[1].image_preview.has_value());

    // Opened as text, the image is a read-only binary document.
    size_t as_text = list.open_path(dir / "bin");
    // The tab for this path is loaded already, and load_pending acts only on a pending one. A
    // fresh pending document with the same id and path takes its place, so the file is read again.
    list.documents[as_text] =
        Document::new_pending(list.documents[as_text].id, *list.documents[as_text].path);
    // Has to be set before the load, which otherwise refuses the bytes as it did in the first case
    // above.
    list.documents[as_text].open_binary = true;
    ASSERT_TRUE(list.load_pending(as_text));
    EXPECT_FALSE(list.documents[as_text].unsupported.has_value());
    EXPECT_EQ(list.documents[as_text].encoding.tag, TextEncodingTag::Binary);
    EXPECT_TRUE(list.documents[as_text].read_only);
}

TEST(DocumentList, PermissionDeniedAsAnUnprivilegedUser) {
    // Root can read a file whatever its mode bits say, so the refusal shows only for an ordinary
    // user.
    ZAND_TEST_AS_NOBODY();
    TempDir dir;
    write_file(dir / "secret.txt", "x");
    ASSERT_EQ(::chmod((dir / "secret.txt").c_str(), 0), 0);
    DocumentList list;
    size_t i = list.open_path(dir / "secret.txt");
    ASSERT_TRUE(list.load_pending(i));
    EXPECT_EQ(list.documents[i].unsupported->fmt(),
              "You don’t have permission to read the file; can’t show a preview");
}

TEST(DocumentList, BookmarksComeBackWithinTheLines) {
    TempDir dir;
    std::string ten;
    for (int i = 0; i < 9; ++i)
        ten += "line\n";
    write_file(dir / "f.txt", ten + "last");
    DocumentList list;
    // The key is the canonical path, as a document opened through the list is known by that. The
    // file has 10 lines, numbered 0 to 9, so bookmark 3 is kept and 40 is dropped. The entry
    // leaves the map once the document has taken it over.
    list.bookmarks_by_path[canonicalize_lenient(dir / "f.txt")] = {3, 40};
    size_t i = list.open_path(dir / "f.txt");
    ASSERT_TRUE(list.load_pending(i));
    EXPECT_EQ(list.documents[i].bookmarks, std::vector<uint64_t>{3});
    EXPECT_TRUE(list.bookmarks_by_path.empty());

    // Matching goes by whole parts of a path: "/p/ab" begins with the same letters as "/p/a" but
    // doesn't lie under it. The path itself is moved too, to "/q" with no slash behind it.
    std::map<std::filesystem::path, std::vector<uint64_t>> kept = {
        {"/p/a/x", {1}}, {"/p/ab", {2}}, {"/p/a", {3}}};
    auto moves = bookmark_paths_under(kept, "/p/a", "/q");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], std::pair(std::filesystem::path("/p/a"), std::filesystem::path("/q")));
    EXPECT_EQ(moves[1], std::pair(std::filesystem::path("/p/a/x"), std::filesystem::path("/q/x")));
}

TEST(DocumentList, TabsMoveWithTheActiveOne) {
    DocumentList list;
    for (int i = 0; i < 3; ++i)
        list.new_untitled();
    list.active = 0;
    // The active index follows the document, not the position: the tab moved from 0 to 2 is the
    // active one, so the index becomes 2.
    list.move_document(0, 2);
    EXPECT_EQ(list.active, 2u);
    list.active = 1;
    // Here another tab moves: taken from 2 and put in front, it pushes the active one from 1 to 2.
    list.move_document(2, 0);
    EXPECT_EQ(list.active, 2u);
    list.move_document(0, 5); // out of range: nothing
    EXPECT_EQ(list.active, 2u);
}

namespace {

// Both sides get the language found for a .txt name, so they differ only in their label and text.
DiffTabState diff_state(std::string_view left, std::string_view right) {
    const auto& plain = zand::syntax::language_for_file_name("a.txt");
    return DiffTabState{DiffView::new_view(TextSnapshot::new_snapshot("HEAD", left, std::nullopt, plain),
                                           TextSnapshot::new_snapshot("Working Tree", right, std::nullopt, plain))};
}

// Ten numbered lines with `first` in front and `last` at the end: two hunks
// against another such text, with a 10-line run between them.
std::string framed(std::string_view first, std::string_view last) {
    std::string s(first);
    for (int i = 0; i < 10; ++i)
        s += std::to_string(i) + "\n";
    return s + std::string(last);
}

} // namespace

TEST(DocumentList, NamedTabsKeepTheirIdAndRaiseTheVersion) {
    DocumentList list;
    size_t a = list.set_named_text("Output", "one");
    uint64_t id = list.documents[a].id, version = list.documents[a].version();
    EXPECT_EQ(list.set_named_text("Output", "two"), a);
    EXPECT_EQ(list.documents[a].id, id);
    EXPECT_GT(list.documents[a].version(), version);
    EXPECT_EQ(body(list.documents[a]), "two");
    EXPECT_TRUE(list.documents[a].read_only);

    size_t d = list.put_named_document("Compare", diff_state("a\n", "b\n"));
    list.documents[d].scroll_y = 42;
    uint64_t diff_version = list.documents[d].version();
    list.active = a;
    // The refreshed tab is not the active one. Its place and scroll position stay and its version
    // goes up, but it is not brought to the front.
    auto refreshed = list.refresh_diff_tab(list.documents[d].id, "Compare", diff_state("a\n", "c\n"));
    ASSERT_EQ(refreshed, d);
    EXPECT_EQ(list.documents[d].scroll_y, 42.0f);
    EXPECT_GT(list.documents[d].version(), diff_version);
    EXPECT_EQ(list.active, a);
    // The tab with this id holds text and no diff, so there is nothing to refresh and no index
    // comes back.
    EXPECT_FALSE(list.refresh_diff_tab(list.documents[a].id, "x", diff_state("a", "b")).has_value());
    struct Log final : LogTabState {
        uint64_t visual_row_count() const override { return 1; }
    };
    int made = 0;
    auto make = [&]() -> std::unique_ptr<LogTabState> {
        ++made;
        return std::make_unique<Log>();
    };
    // The pair is the tab's index and whether it was made by this call. "Output" and "Compare"
    // hold 0 and 1, so the new tab is 2. The second call finds it by name and doesn't run make.
    EXPECT_EQ(list.open_named("History", make), std::pair(size_t(2), true));
    EXPECT_EQ(list.open_named("History", make), std::pair(size_t(2), false));
    EXPECT_EQ(made, 1);
}

TEST(DocumentList, RefreshingADiffTabKeepsWhatTheUserSetUp) {
    // Each case says what has to survive a refresh. The selection on the left needs the same left
    // text, the expanded runs need the same number of hunks, and the old repo_path is kept only
    // when the fresh view brings none.
    struct Case {
        const char* what;
        std::string left, right;
        std::optional<std::string> repo_path;
        bool keeps_selection, keeps_runs;
        std::string expect_repo_path;
    } cases[] = {
        {"the same left text and hunk count", framed("a\n", "b\n"), framed("A\n", "B\n"), {}, true, true, "f.txt"},
        {"a new left text", framed("x\n", "b\n"), framed("A\n", "B\n"), {}, false, true, "f.txt"},
        {"another hunk count", framed("a\n", "b\n"), framed("A\n", "b\n"), {}, true, false, "f.txt"},
        {"a path of its own", framed("a\n", "b\n"), framed("A\n", "B\n"), "g.txt", true, true, "g.txt"},
    };
    for (const Case& c : cases) {
        DocumentList list;
        // The first and last lines differ and the ten between them are equal, hence two hunks. In
        // the third case the last line is "b" on both sides, which leaves one.
        size_t d = list.put_named_document("Diff", diff_state(framed("a\n", "b\n"), framed("A\n", "B\n")));
        DiffView& old = list.documents[d].diff_tab->view;
        ASSERT_EQ(old.hunks.size(), 2u);
        old.right_focused = true;
        old.kept_lines = LineRange{3, 4};
        old.fold_unchanged = false;
        old.repo_path = "f.txt";
        old.left_selection = std::pair<uint64_t, uint64_t>(1, 3);
        old.expanded_runs = {1};
        list.documents[d].scroll_y = 7;
        uint64_t version = list.documents[d].version();

        DiffTabState fresh = diff_state(c.left, c.right);
        fresh.view.repo_path = c.repo_path;
        ASSERT_EQ(list.refresh_diff_tab(list.documents[d].id, "Diff", std::move(fresh)), d) << c.what;
        // Looked up again after the refresh, because `old` was taken from the tab before its state
        // was replaced.
        const DiffView& now = list.documents[d].diff_tab->view;
        EXPECT_TRUE(now.right_focused) << c.what;
        EXPECT_EQ(now.kept_lines, (LineRange{3, 4})) << c.what;
        EXPECT_FALSE(now.fold_unchanged) << c.what;
        EXPECT_EQ(now.repo_path, c.expect_repo_path) << c.what;
        EXPECT_EQ(now.left_selection.has_value(), c.keeps_selection) << c.what;
        EXPECT_EQ(now.expanded_runs.size(), c.keeps_runs ? 1u : 0u) << c.what;
        // Laid out with the old folding: the 10-line run is not folded.
        EXPECT_EQ(now.right_rows.size(), now.right_line_count()) << c.what;
        EXPECT_EQ(list.documents[d].scroll_y, 7.0f) << c.what;
        EXPECT_GT(list.documents[d].version(), version) << c.what;
    }
}

TEST(UnsupportedFile, SizeTexts) {
    // Sizes use steps of 1000 and one digit after the point from KB up. Rounding can move a size
    // to the next unit: 999949 gives 999.9 KB, but 999950 would round to 1000.0 KB and so becomes
    // 1.0 MB. TB is the last unit, so the largest case shows 5000.0 TB.
    struct Case {
        uint64_t bytes;
        std::string_view text;
    } cases[] = {
        {512, "512 bytes"},   {1, "1 byte"},      {0, "0 bytes"},
        {999, "999 bytes"},   {1000, "1.0 KB"},   {2500000, "2.5 MB"},
        {999949, "999.9 KB"}, {999950, "1.0 MB"}, {5000000000000000ull, "5000.0 TB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_size_text(c.bytes), c.text) << c.bytes;
    // This message counts in steps of 1024, unlike file_size_text: 5000000000 / 2^30 is about
    // 4.66, shown as 4.7, where steps of 1000 would give 5.0.
    EXPECT_EQ((UnsupportedFile{UnsupportedKind::TooLarge, 5000000000, {}}.fmt()),
              "The file is too large (4.7 GB, limit 4 GB) to show a preview");
    EXPECT_EQ((UnsupportedFile{UnsupportedKind::TooLarge, 4294967297, {}}.fmt()),
              "The file is too large (4.0 GB, limit 4 GB) to show a preview");
    // The size is 2^32 + 1, which would come back as 1 if it went through 32 bits on the way.
    EXPECT_EQ(unsupported_file_for(OpenError::too_large(4294967297)).file_size, 4294967297u);
}

TEST(DocumentInstall, ReloadsApplyOnlyToAnUnchangedDocument) {
    TempDir dir;
    write_file(dir / "f.txt", "one\ntwo\n");
    Document doc = opened(dir / "f.txt");
    DiskReload reload = full_reload(doc);
    ASSERT_TRUE(doc.apply_edit(typed(0, "x")));
    // The reload carries the version from before the typing, so it is dropped and the typed "x"
    // isn't lost.
    EXPECT_EQ(doc.install_reload(std::move(reload)), ReloadResult::NotApplied);
    EXPECT_EQ(body(doc), "xone\ntwo\n");

    // Typed and undone: the versions match again, and a reload started now applies.
    ASSERT_TRUE(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 30, 4));
    ASSERT_FALSE(doc.history().is_modified());
    // The file grows from 8 to 12 bytes, so the change shows in its size even if both writes get
    // the same time.
    write_file(dir / "f.txt", "one\nTWO TWO\n");
    EXPECT_TRUE(doc.check_disk_change());
    doc.set_selection(7, 7); // line 1, column 3
    EXPECT_EQ(doc.install_reload(full_reload(doc)), ReloadResult::Reloaded);
    EXPECT_EQ(body(doc), "one\nTWO TWO\n");
    EXPECT_FALSE(doc.changed_on_disk()); // the text is the file's again
    EXPECT_EQ(doc.primary_head, 7u);
    // A full reload empties the undo history, whose offsets belong to the text that was replaced.
    EXPECT_TRUE(doc.history().undo_steps().empty());

    // Another path or an older version: dropped.
    DiskReload elsewhere = full_reload(doc);
    elsewhere.path = dir / "other.txt";
    EXPECT_EQ(doc.install_reload(std::move(elsewhere)), ReloadResult::NotApplied);
    // The path and version fit, so this reload isn't dropped as stale, and the error of the failed
    // read comes back out of install_reload.
    DiskReload failed{Error::from_errno(EIO), *doc.path, doc.version()};
    EXPECT_EQ(doc.install_reload(std::move(failed)).error().code(), EIO);
}

TEST(DocumentInstall, AppendedReloadKeepsCaretAndHistory) {
    TempDir dir;
    write_file(dir / "log.txt", "a\nb\n");
    Document doc = opened(dir / "log.txt");
    ASSERT_TRUE(doc.apply_edit(typed(0, "z")));
    // Saving first leaves the document unmodified and the file at "za\nb\n", 5 bytes; the line
    // appended below makes it 7.
    ASSERT_TRUE(doc.write_to_disk());
    doc.set_selection(1, 1);
    write_file(dir / "log.txt", "c\n", O_APPEND);
    EXPECT_TRUE(doc.check_disk_change());
    Rope grown = *doc.text().rope();
    grown.append("c\n");
    // The reload holds the whole grown text, not just the new tail. What was there before is
    // unchanged in front of it, so the caret at 1 and the undo step still fit.
    DiskReload appended{DiskReloadAppended{DocumentText(grown), 7, std::nullopt}, *doc.path, doc.version()};
    EXPECT_EQ(doc.install_reload(std::move(appended)), ReloadResult::Appended);
    EXPECT_EQ(body(doc), "za\nb\nc\n");
    EXPECT_EQ(doc.primary_head, 1u);
    EXPECT_EQ(doc.history().undo_steps().size(), 1u);
    EXPECT_FALSE(doc.history().is_modified());
    EXPECT_EQ(doc.disk_size, 7u);
    EXPECT_FALSE(doc.changed_on_disk());
}

TEST(DocumentInstall, DiskStampAndChanges) {
    TempDir dir;
    write_file(dir / "f.txt", "text");
    Document doc = opened(dir / "f.txt");
    EXPECT_FALSE(doc.check_disk_change());
    set_mtime(dir / "f.txt", 1000000); // touched: same size, new time
    EXPECT_TRUE(doc.check_disk_change());
    EXPECT_TRUE(doc.changed_on_disk());
    std::filesystem::remove(dir / "f.txt");
    EXPECT_TRUE(doc.check_disk_change()); // without a look while flagged
    write_file(dir / "f.txt", "text");
    // Takes the rewritten file as the known state: its stamp is read anew and the flag is cleared,
    // without the text being loaded again.
    doc.refresh_disk_stamp();
    EXPECT_FALSE(doc.changed_on_disk());
    EXPECT_FALSE(doc.check_disk_change());
    std::filesystem::remove(dir / "f.txt");
    EXPECT_FALSE(doc.check_disk_change()); // no metadata: no answer
}

TEST(DocumentInstall, ReadOnlyDecisionAndLineEndings) {
    TempDir dir;
    // The section matches every file name, but a file with line breaks of its own keeps them:
    // "one.txt" stays Lf, and only the empty file takes CrLf from here.
    write_file(dir / ".editorconfig", "[*]\nend_of_line = crlf\n");
    write_file(dir / "empty.txt", "");
    write_file(dir / "one.txt", "one line\n");
    // The last byte, FF, never occurs in UTF-8. The valid characters before it don't change the
    // outcome: the file loads as lossy and read-only.
    write_file(dir / "bad.txt",
               "caf\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xFF");
    EXPECT_EQ(opened(dir / "empty.txt").line_ending, zand::core::LineEnding::CrLf);
    EXPECT_EQ(opened(dir / "one.txt").line_ending, zand::core::LineEnding::Lf);
    Document bad = opened(dir / "bad.txt");
    EXPECT_EQ(bad.encoding.tag, TextEncodingTag::Lossy);
    EXPECT_TRUE(bad.read_only);

    // With a Markdown preview shown alone, the decision waits aside.
    write_file(dir / "n.md", "# Title\n");
    Document md = opened(dir / "n.md");
    ASSERT_TRUE(md.set_preview_mode(PreviewMode::Preview));
    // This text makes a document read-only by itself, as the check on `bad` shows, so there is a
    // decision to put aside.
    auto loaded = load_file(dir / "bad.txt", AllowBinary::No);
    md.install_loaded_text(std::move(*loaded));
    EXPECT_TRUE(md.read_only);
    EXPECT_TRUE(md.read_only_saved);
    EXPECT_FALSE(md.source_editable());
}

TEST(DocumentInstall, ReplaceTextAsEdit) {
    TempDir dir;
    write_file(dir / "f.txt", "a\nb\n");
    Document doc = opened(dir / "f.txt");
    // The time passed is the one the document knows, so there is no conflict. Equal text counts as
    // replaced and adds no undo step, but the caret still moves; 99 lies past the text, so it
    // lands at the end, 4.
    EXPECT_EQ(doc.replace_text_as_edit("a\nb\n", doc.disk_mtime, 1, 99, ForceConflict::No),
              ReplaceOutcome::Replaced);
    EXPECT_TRUE(doc.history().undo_steps().empty()); // equal text: no step
    EXPECT_EQ(doc.primary_head, 4u);
    EXPECT_EQ(doc.replace_text_as_edit("a\nB\n", doc.disk_mtime, 0, 0, ForceConflict::No),
              ReplaceOutcome::Replaced);
    EXPECT_EQ(doc.history().undo_steps().size(), 1u);
    // An absent time doesn't equal the one the document knows, so the file counts as changed
    // behind its back: the text is not taken and the document gets flagged.
    EXPECT_EQ(doc.replace_text_as_edit("a\nC\n", std::nullopt, 0, 0, ForceConflict::No),
              ReplaceOutcome::Conflict);
    EXPECT_TRUE(doc.changed_on_disk());
    doc.read_only = true;
    // An absent time gave a conflict above; now the answer is Refused, so being read-only counts
    // before the comparison of times.
    EXPECT_EQ(doc.replace_text_as_edit("x", std::nullopt, 0, 0, ForceConflict::No), ReplaceOutcome::Refused);
}

TEST(DocumentSave, WriteToDisk) {
    TempDir dir;
    write_file(dir / "f.txt", "old");
    Document doc = opened(dir / "f.txt");
    ASSERT_TRUE(doc.apply_edit(typed(0, "n")));
    // Flagged by hand, to show that a save clears the flag: afterwards the file holds the
    // document's text.
    doc.mark_changed_on_disk();
    EXPECT_TRUE(doc.history().is_modified());
    ASSERT_TRUE(doc.write_to_disk());
    EXPECT_EQ(read_file(dir / "f.txt"), "nold");
    EXPECT_FALSE(doc.history().is_modified());
    EXPECT_FALSE(doc.changed_on_disk());
    EXPECT_EQ(doc.disk_size, 4u);
    // The save has to take over the file's new stamp, or the document's own write would look like
    // a change from outside.
    EXPECT_FALSE(doc.check_disk_change());

    // Read-only documents say why.
    write_file(dir / "latin.txt", "caf\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xFF");
    Document lossy = opened(dir / "latin.txt");
    EXPECT_EQ(lossy.write_to_disk().error().text(), "The file isn’t UTF-8 encoded; opened as read-only");
    DocumentList list;
    size_t bin = list.open_path(dir / "latin.txt");
    list.documents[bin].open_binary = true;
    // A pending tab isn't read before load_pending, so the file can still be exchanged for two
    // bytes that aren't text.
    write_file(dir / "latin.txt", std::string("\0\1", 2));
    ASSERT_TRUE(list.load_pending(bin));
    EXPECT_EQ(list.documents[bin].readonly_reason(), "Binary file; opened as read-only");

    Document untitled = Document::new_document(1, Rope("x"));
    EXPECT_EQ(untitled.write_to_disk().error().text(), "The file has no path yet");
    // A failed save leaves the document modified, with its text.
    ASSERT_TRUE(doc.apply_edit(typed(0, "m")));
    ASSERT_EQ(::chmod((dir / "f.txt").c_str(), 0444), 0);
    EXPECT_EQ(doc.write_to_disk().error().text(), "The file is read-only");
    EXPECT_TRUE(doc.history().is_modified());
    EXPECT_EQ(body(doc), "mnold");
}

TEST(DocumentPaths, CanonicalizeLenient) {
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "via");
    write_file(dir / "real/f", "");
    // The path of the TempDir may itself lead through a link, so the expected paths start from the
    // resolved directory.
    std::filesystem::path real = std::filesystem::canonical(dir / "real");
    EXPECT_EQ(canonicalize_lenient(dir / "via/f"), real / "f");
    // The file doesn't exist but its directory does, so the directory is resolved and the name put
    // back on. Where the directory is missing as well, the path comes back as it was given.
    EXPECT_EQ(canonicalize_lenient(dir / "via/new"), real / "new");
    EXPECT_EQ(canonicalize_lenient(dir / "missing/new"), dir / "missing/new");
    EXPECT_EQ(canonicalize_lenient("bare-name-not-here"), "bare-name-not-here");
    EXPECT_EQ(canonicalize_lenient("/"), "/");

    // The return type is written out because a lambda that deduces it would return a copy of the
    // Language instead of the reference.
    auto language = [](std::string_view name) -> const zand::syntax::Language& {
        return zand::syntax::language_for_file_name(name);
    };
    EXPECT_TRUE(path_language_related(language("a.css"), "/x/y.scss"));
    EXPECT_FALSE(path_language_related(language("a.c"), "/x/Y.java"));
    EXPECT_TRUE(path_language_related(language(""), "/x/.."));
}
