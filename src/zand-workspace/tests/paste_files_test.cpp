/*
 * Checks pasting against real files: clipboard bytes saved as an image, pasted paths turned into
 * Markdown links, names chosen for copies, and entries copied into a folder. The fixture makes a
 * fresh temporary folder for a test and removes it afterwards, and most expectations are full
 * paths under it. Files written early in a test decide which names later calls find free, so the
 * order of statements matters. The worktree tests build on the same fixture, and the last test
 * guesses an extension from text alone.
 */
#include "zand-i18n/ui_language.h"
#include "zand-workspace/paste_files.h"
#include "zand-workspace/worktree_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace zand::workspace;
namespace fs = std::filesystem;

namespace {

class PasteFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The refusal messages further down are compared as English text, so the language is fixed
        // before the test body runs.
        zand::i18n::set_current_ui_language(zand::i18n::UiLanguage::EnUS);
        char pattern[] = "/tmp/zand-paste-XXXXXX";
        // mkdtemp writes the real name over the X's, so pattern must be a writable array and is
        // only useful after this call.
        ASSERT_TRUE(mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(std::string_view relative) const { return dir + "/" + std::string(relative); }
    std::string write(std::string_view relative, std::string_view content = "x") const {
        std::string path = at(relative);
        // Parent folders are made on demand, so a test can write a nested path without preparing
        // it.
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the content has left its
        // buffer before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

TEST_F(PasteFiles, ClipboardImageTakesTheNextFreeName) {
    write("docs/image.png");
    write("docs/image-1.png");
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    auto saved = save_clipboard_image(at("docs"), png);
    ASSERT_TRUE(saved) << saved.error().describe();
    // image.png and image-1.png are taken, so the numbering moves on to 2.
    EXPECT_EQ(*saved, at("docs/image-2.png"));
    // The hex escape ends at P, which is no hex digit, so this literal is the same four bytes as
    // png.
    EXPECT_EQ(read(*saved), "\x89PNG");

    std::vector<std::string> paths = {*saved};
    MarkdownLinks link = markdown_image_link(at("docs"), dir, paths);
    EXPECT_EQ(link.text, "![image-2](image-2.png)");
    // The label image-2 follows the two characters "![" and is seven long, so its half-open range
    // is 2 to 9.
    EXPECT_EQ(link.label_range, (std::pair<uint64_t, uint64_t>{2, 9}));

    // A dangling link holds its name too.
    ASSERT_EQ(::symlink("/nonexistent/target", at("docs/image-3.png").c_str()), 0);
    auto next = save_clipboard_image(at("docs"), png);
    ASSERT_TRUE(next);
    // The link's target doesn't exist, so a check that followed links would report image-3.png as
    // free; the link itself has to count as taken.
    EXPECT_EQ(*next, at("docs/image-4.png"));
}

TEST_F(PasteFiles, ImageSaveFailsCleanly) {
    const uint8_t png[] = {1};
    auto saved = save_clipboard_image(at("missing-folder"), png);
    ASSERT_FALSE(saved);
    // The save doesn't create a missing folder; the system's error code reaches the caller.
    EXPECT_EQ(saved.error().code(), ENOENT);
}

TEST_F(PasteFiles, LinksForPastedFiles) {
    std::string window = at("project");
    std::string doc_folder = at("project/docs/guide");
    fs::create_directories(doc_folder);
    std::string inside = write("project/docs/img/a.png");
    std::string outside_image = write("elsewhere/shot.PNG");
    std::string outside_file = write("elsewhere/notes.txt");

    std::vector<std::string> pasted = {inside, outside_image, outside_file};
    auto prepared = prepare_pasted_paths(doc_folder, window, pasted);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->size(), 3u);
    EXPECT_EQ((*prepared)[0], inside);                   // linked in place
    EXPECT_EQ((*prepared)[1], doc_folder + "/shot.PNG"); // copied beside the document
    EXPECT_TRUE(fs::exists(doc_folder + "/shot.PNG"));
    EXPECT_EQ((*prepared)[2], outside_file); // not an image: linked where it is

    MarkdownLinks links = markdown_image_link(doc_folder, window, *prepared);
    // Relative destinations start at the document's folder: from project/docs/guide,
    // project/docs/img/a.png becomes ../img/a.png. The text file lies outside the window folder
    // and keeps its full path. One space separates the links.
    EXPECT_EQ(links.text, "![a](../img/a.png) ![shot](shot.PNG) [notes.txt](" + outside_file + ")");
    // A single link came with a label range in the first test; three links come without one.
    EXPECT_FALSE(links.label_range);

    // Pasting the outside image again copies it under the next plain name.
    std::vector<std::string> again = {outside_image};
    auto second = prepare_pasted_paths(doc_folder, window, again);
    ASSERT_TRUE(second);
    // The first paste took shot.PNG. The number goes before the extension, whose case is kept.
    EXPECT_EQ((*second)[0], doc_folder + "/shot-1.PNG");

    // A copy that fails names its path.
    std::vector<std::string> gone = {at("elsewhere/gone.png")};
    auto failed = prepare_pasted_paths(doc_folder, window, gone);
    ASSERT_FALSE(failed);
    // The path named is the source that couldn't be read, not the destination.
    EXPECT_EQ(failed.error().path, gone[0]);
}

TEST_F(PasteFiles, LabelsAndDestinations) {
    std::string doc_folder = at("d");
    fs::create_directories(doc_folder);
    // write() runs while the table is built, so the files exist before the first link is made.
    // Square brackets are escaped in a label but not in a destination. A destination goes into
    // angle brackets when it holds a space or an unbalanced parenthesis: x(1.png needs them,
    // y(1).png doesn't. Inside them, < and > are escaped in turn.
    const std::pair<std::string, std::string> cases[] = {
        {write("d/a[1].png"), "![a\\[1\\]](a[1].png)"},
        {write("d/my shot.png"), "![my shot](<my shot.png>)"},
        {write("d/x(1.png"), "![x(1](<x(1.png>)"},
        {write("d/y(1).png"), "![y(1)](y(1).png)"},
        {write("d/.hidden.png"), "![.hidden](.hidden.png)"},
        {write("d/.png"), "[.png](.png)"}, // no extension: not an image
        {write("d/sub/<z>.txt"), "[<z>.txt](sub/<z>.txt)"},
        {write("d/a b<c>.txt"), "[a b<c>.txt](<a b\\<c\\>.txt>)"},
    };
    for (const auto& [path, expected] : cases) {
        std::vector<std::string> one = {path};
        EXPECT_EQ(markdown_image_link(doc_folder, std::nullopt, one).text, expected) << path;
    }
}

TEST_F(PasteFiles, CopyNames) {
    write("t/report.txt");
    write("t/notes.tar.gz");
    fs::create_directories(at("t/folder.d"));
    // The Message style adds a word to the stem: first " copy", then " copy 2" once that name is
    // taken too.
    EXPECT_EQ(copy_name_for(at("t"), "report.txt", CopyNameParts::StemAndExtension, CopyNameStyle::Message),
              at("t/report copy.txt"));
    write("t/report copy.txt");
    EXPECT_EQ(copy_name_for(at("t"), "report.txt", CopyNameParts::StemAndExtension, CopyNameStyle::Message),
              at("t/report copy 2.txt"));
    // The split is at the last dot, so the stem is notes.tar and the number lands before .gz.
    EXPECT_EQ(copy_name_for(at("t"), "notes.tar.gz", CopyNameParts::StemAndExtension, CopyNameStyle::Plain),
              at("t/notes.tar-1.gz"));
    // WholeName treats the dot as part of the name, so the number goes at the very end.
    EXPECT_EQ(copy_name_for(at("t"), "folder.d", CopyNameParts::WholeName, CopyNameStyle::Plain),
              at("t/folder.d-1"));
    write("t/.bashrc");
    // A leading dot starts no extension; .bashrc is all stem.
    EXPECT_EQ(copy_name_for(at("t"), ".bashrc", CopyNameParts::StemAndExtension, CopyNameStyle::Plain),
              at("t/.bashrc-1"));
    // A name that is still free comes back unchanged.
    EXPECT_EQ(copy_name_for(at("t"), "free.txt", CopyNameParts::StemAndExtension, CopyNameStyle::Plain),
              at("t/free.txt"));
}

TEST_F(PasteFiles, PasteIntoTheTree) {
    std::string file = write("src/main.c", "int main;");
    write("dest/main.c");
    write("folder/inner/f.txt", "f");
    std::vector<std::string> paths = {file, at("folder")};
    auto paste = paste_entries_into_folder(paths, at("dest"));
    // dest/main.c exists, so the file gets a copy name, while folder is free in dest and keeps its
    // own.
    EXPECT_EQ(paste.next(), at("dest/main copy.c"));
    EXPECT_EQ(read(at("dest/main copy.c")), "int main;");
    EXPECT_EQ(paste.next(), at("dest/folder"));
    EXPECT_EQ(read(at("dest/folder/inner/f.txt")), "f");
    EXPECT_EQ(paste.next(), std::nullopt);
    // next() returns nullopt both at the end and on an error; failure() tells the two apart.
    EXPECT_FALSE(paste.failure());

    // A folder pasted onto itself is copied beside it.
    std::vector<std::string> self = {at("folder")};
    // The trailing slash must not hide that source and destination are the same folder.
    auto beside = paste_entries_into_folder(self, at("folder/"));
    EXPECT_EQ(beside.next(), at("folder copy"));
    EXPECT_TRUE(fs::exists(at("folder copy/inner/f.txt")));

    // Into its own subfolder it is refused before anything is written.
    auto into = paste_entries_into_folder(self, at("folder/inner"));
    EXPECT_EQ(into.next(), std::nullopt);
    ASSERT_TRUE(into.failure());
    EXPECT_EQ(into.failure()->path, at("folder"));
    EXPECT_EQ(into.failure()->error.text(),
              "A folder can’t be copied into itself or into one of its subfolders");
    EXPECT_FALSE(fs::exists(at("folder/inner/folder")));

    // The root has no name to copy under; the first failure stops the rest.
    std::vector<std::string> root_then_file = {"/", file};
    auto root = paste_entries_into_folder(root_then_file, at("dest"));
    EXPECT_EQ(root.next(), std::nullopt);
    ASSERT_TRUE(root.failure());
    EXPECT_EQ(root.failure()->error.text(), "This item can’t be copied");
    EXPECT_EQ(root.next(), std::nullopt);
}

TEST_F(PasteFiles, FailedFileCopyLeavesNoPartialFile) {
    // A regular file whose read fails once the copy has been created: the
    // first page of our own memory is never mapped.
    fs::create_directories(at("out"));
    auto copy = copy_into_folder("/proc/self/mem", at("out"), CopyNameStyle::Plain);
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().code(), EIO);
    // The copy already existed when the read failed, so an empty folder means it was removed
    // again.
    EXPECT_TRUE(fs::is_empty(at("out")));
}

TEST(PastePaths, ImagesAndNames) {
    for (std::string_view path : {"/a/b.png", "x.JPG", "y.webp", "z.Tiff", "/p/q.svg", "i.heic"})
        EXPECT_TRUE(is_image_path(path)) << path;
    // ".png" is a name without an extension, and a path ending in ".." has no file name to take
    // one from. "a.p\xffg" carries a byte that isn't valid UTF-8 inside the extension.
    for (std::string_view path : {"/a/b.txt", "png", ".png", "/a/b.png/..", "/", "a.png.bak", "a.p\xffg"})
        EXPECT_FALSE(is_image_path(path)) << path;
    // The invalid byte comes out as U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(file_name_or_empty("/a/b\xff.txt"), "b\xEF\xBF\xBD.txt");
    EXPECT_EQ(file_name_or_empty("/a/.."), "");
    EXPECT_EQ(file_name_or_empty("/"), "");
    EXPECT_TRUE(path_is_inside("/nonexistent/a/b", "/nonexistent/a"));
    // Whole components are compared: "ab" begins with the text "a" but is a different folder.
    EXPECT_FALSE(path_is_inside("/nonexistent/ab", "/nonexistent/a"));
}

class WorktreePaths : public PasteFiles {};

TEST_F(WorktreePaths, FolderNames) {
    EXPECT_EQ(repo_name_from_path("/src/api.git"), "api");
    EXPECT_EQ(repo_name_from_path("/src/.git"), "");
    EXPECT_EQ(repo_name_from_path("/src/app/"), "app");
    EXPECT_EQ(repo_name_from_path("/"), "/");

    std::string root = at("wt");
    // Slashes in the branch become dashes, which keeps the worktree one folder below the root.
    // Numbering of taken names starts at 2.
    EXPECT_EQ(worktree_dir_for_branch(root, "feature/login/beta"), root + "/feature-login-beta");
    fs::create_directories(root + "/feature-login-beta");
    EXPECT_EQ(worktree_dir_for_branch(root, "feature/login/beta"), root + "/feature-login-beta-2");
    fs::create_directories(root + "/feature-login-beta-2");
    EXPECT_EQ(worktree_dir_for_branch(root, "feature/login/beta"), root + "/feature-login-beta-3");

    // Without a configured folder, worktrees go beside the repository in a folder named after it.
    // The repository name of ".git" is empty, which leaves just ".worktrees".
    EXPECT_EQ(new_worktree_path(at("api.git"), std::nullopt, "main"), at("api.worktrees/main"));
    EXPECT_EQ(new_worktree_path(at(".git"), std::nullopt, "main"), at(".worktrees/main"));
    EXPECT_EQ(new_worktree_path("/tmp/nonexistent-zand/app", std::string_view("/tmp/wt"), "x"),
              "/tmp/wt/app/x");
    // A relative setting is resolved inside the repository path. The empty repository name adds no
    // component here, unlike app in the case above.
    EXPECT_EQ(new_worktree_path(at(".git"), std::string_view("trees"), "x"), at(".git/trees/x"));

    const char* saved_home = std::getenv("HOME");
    // The value is copied into a string because changing the environment can invalidate the
    // pointer getenv returned.
    std::optional<std::string> home = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
    ::unsetenv("HOME");
    // With HOME unset the tilde can't be expanded and counts as an ordinary relative folder name.
    EXPECT_EQ(new_worktree_path(at("app"), std::string_view("~/worktrees"), "b"),
              at("app/~/worktrees/app/b"));
    ::setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(new_worktree_path(at("app"), std::string_view("~/worktrees"), "b"), at("worktrees/app/b"));
    // HOME is shared by the whole process, so it is put back for later tests; if it was unset, it
    // is unset again rather than left empty.
    if (home)
        ::setenv("HOME", home->c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace

// A "#!" line is judged by its interpreter, and one without a mapping, such as perl, gives txt.
// Markup is recognised after leading spaces and in capitals, and an XML declaration followed by an
// svg element counts as svg. JSON needs its closing bracket: "{ no end" stays txt.
TEST(SniffTextExtension, ProposesAnExtensionFromTheTextsStart) {
    struct Case {
        const char* text;
        const char* extension;
    } cases[] = {
        {"#!/bin/bash\necho hi\n", "sh"},
        {"#!/usr/bin/env node\r\nconsole.log(1)", "js"},
        {"#!/usr/bin/env python3\n", "py"},
        {"#!/usr/bin/perl\n", "txt"},
        {"  <svg xmlns='http://www.w3.org/2000/svg'/>", "svg"},
        {"<?xml version=\"1.0\"?>\n<svg/>", "svg"},
        {"<?xml version=\"1.0\"?>\n<root/>", "xml"},
        {"<!DOCTYPE html>\n<html></html>", "html"},
        {"<HTML><body></body></HTML>", "html"},
        {"[1]", "json"},
        {"\n { \"a\": 1 }\n\n", "json"},
        {"{ no end", "txt"},
        {"", "txt"},
        {"plain words", "txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniff_text_extension(c.text), c.extension) << c.text;
}
