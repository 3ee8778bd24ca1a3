/*
 * Checks the file tree's model on real temporary folders: its rows, cursor, selection, expanded
 * folders, and the creating and renaming of entries. The rows are derived from the cached listings
 * and the set of expanded folders, so a change to that set shows only after tree_rebuild_rows, and
 * a change on disk only after a refresh. Rows are addressed by index, which a rebuild can shift,
 * while selection and anchor are checked as paths. The last test covers renaming through a
 * temporary name, which works on paths without a tree.
 */
#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zand::workspace;
using namespace zand::test_support;
using namespace zand::platform;
namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// The visible rows as "depth:name" texts.
std::vector<std::string> shown(const FileTree& tree) {
    std::vector<std::string> rows;
    for (const TreeRow& row : tree.rows)
        rows.push_back(std::to_string(row.depth) + ":" + row.entry().name);
    return rows;
}

// A missing row marks the test as failed but still returns 0, so the caller goes on with the first
// row.
size_t row_of(const FileTree& tree, const std::string& path) {
    for (size_t i = 0; i < tree.rows.size(); ++i)
        if (tree.rows[i].path() == path) return i;
    ADD_FAILURE() << "no row for " << path;
    return 0;
}

// Changes the set directly and then rebuilds, as the rows do not follow the set on their own.
void expand(FileTree& tree, const std::string& folder) {
    tree.expanded.insert(folder);
    tree_rebuild_rows(tree);
}

// root: a/{x, sub/{y}}, a-b/, b, c
struct Fixture {
    TempFolder t;
    Fixture() {
        t.write("a/x", "");
        t.write("a/sub/y", "");
        t.mkdir("a-b");
        t.write("b", "");
        t.write("c", "");
    }
    FileTree tree() { return MUST(FileTree::create(t.path())); }
    std::string operator/(const std::string& name) const { return t / name; }
};

} // namespace

TEST(PathSet, ComponentEquality) {
    PathSet set;
    EXPECT_TRUE(path_set_insert(set, "/a/b"));
    // Doubled and trailing slashes and "." do not change which components a path has.
    for (const char* same : {"/a//b", "/a/b/", "/a/./b"}) {
        EXPECT_FALSE(path_set_insert(set, same)) << same;
        EXPECT_TRUE(path_set_contains(set, same)) << same;
    }
    // The ".." stays a component of its own. Dropping it together with a would be wrong if a were
    // a link to a folder elsewhere.
    EXPECT_FALSE(path_set_contains(set, "/a/../b"));
    EXPECT_TRUE(path_set_insert(set, "/a/../b"));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(path_set_remove(set, "/a/b//"));
    EXPECT_FALSE(path_set_remove(set, "/a/b"));
}

TEST(FileTree, CreateBuildsTheRootsRows) {
    Fixture f;
    fs::create_directory_symlink(f.t.path(), f.t / "alias");
    // Opened through a link, the tree takes the real folder as its root, and its name from there,
    // not "alias". The link is also an entry of that folder but is not expanded, so the tree does
    // not descend into itself.
    auto tree = FileTree::create(f.t / "alias");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->root, f.t.path());
    EXPECT_EQ(tree->root_name, fs::path(f.t.path()).filename().native());
    EXPECT_TRUE(path_set_contains(tree->expanded, f.t.path()));
    EXPECT_EQ(shown(*tree), (std::vector<std::string>{"0:a", "0:a-b", "0:alias", "0:b", "0:c"}));
    EXPECT_FALSE(tree->cursor);

    auto missing = FileTree::create(f.t / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ENOENT);

    auto slash = FileTree::create("/");
    ASSERT_TRUE(slash);
    // The root of the file system has no last component to use as a name, so the path itself is
    // shown.
    EXPECT_EQ(slash->root_name, "/");
}

TEST(FileTree, RowsAndTheCursorThroughExpandCollapseAndDeletion) {
    Fixture f;
    FileTree tree = f.tree();
    expand(tree, f.t / "a");
    expand(tree, f.t / "a/sub");
    EXPECT_EQ(shown(tree), (std::vector<std::string>{"0:a", "1:sub", "2:y", "1:x", "0:a-b", "0:b", "0:c"}));
    // The index just past the last row below the folder: a is row 0 with rows 1 to 3 under it,
    // which gives 4, and sub is row 1 with only row 2 under it, which gives 3.
    EXPECT_EQ(tree.rows[0].subtree_end, 4u);
    EXPECT_EQ(tree.rows[1].subtree_end, 3u);
    EXPECT_EQ(tree.rows[2].parent, 1u);
    EXPECT_TRUE(tree.rows[0].expanded);
    EXPECT_EQ(tree.rows[0].listing, tree.rows[4].listing) << "rows share their folder's listing";

    // Collapsing the folder that holds the cursor moves it to the folder.
    tree_set_cursor(tree, row_of(tree, f.t / "a/sub/y"));
    // Only a leaves the set. Its subfolder stays expanded while hidden, so y has a row again below
    // as soon as a is expanded.
    tree.expanded.erase(f.t / "a");
    tree_rebuild_rows(tree);
    EXPECT_EQ(tree.cursor, 0u);

    // A deleted file: the nearest visible ancestor, or none at the top.
    expand(tree, f.t / "a");
    tree_set_cursor(tree, row_of(tree, f.t / "a/sub/y"));
    fs::remove(f.t / "a/sub/y");
    EXPECT_TRUE(tree_refresh_all(tree));
    EXPECT_EQ(tree.cursor, row_of(tree, f.t / "a/sub"));
    tree_set_cursor(tree, row_of(tree, f.t / "c"));
    fs::remove(f.t / "c");
    EXPECT_TRUE(tree_refresh_path(tree, Paths{f.t / "c"}));
    // The file lay directly in the root, which has no row of its own, so no ancestor is left to
    // take the cursor.
    EXPECT_FALSE(tree.cursor);
}

TEST(FileTree, Selection) {
    Fixture f;
    FileTree tree = f.tree();
    expand(tree, f.t / "a");
    // 0:a 1:sub 1:x 0:a-b 0:b 0:c
    tree_set_cursor(tree, 1);
    EXPECT_EQ(tree.anchor, f.t / "a/sub");
    EXPECT_TRUE(tree_is_selected(tree, 1));
    EXPECT_EQ(tree_selected_paths(tree), Paths{f.t / "a/sub"});
    // A selected folder is the answer itself. For a file, as in the next step, it is the folder
    // that holds it.
    EXPECT_EQ(tree_selected_folder(tree), f.t / "a/sub");
    tree_set_cursor(tree, 2);
    EXPECT_EQ(tree_selected_folder(tree), f.t / "a");

    // The range runs from the anchor at row 2 to row 4. The anchor stays at a/x while the cursor
    // moves, so a further extension would again start there.
    tree_extend_selection(tree, 4);
    EXPECT_EQ(tree.cursor, 4u);
    EXPECT_EQ(tree.anchor, f.t / "a/x");
    EXPECT_EQ(tree_selected_paths(tree), (Paths{f.t / "a/x", f.t / "a-b", f.t / "b"}));
    EXPECT_FALSE(tree_is_selected(tree, 1));
    tree_extend_selection(tree, 99); // beyond the rows: nothing
    EXPECT_EQ(tree.cursor, 4u);

    tree_select_all(tree);
    EXPECT_EQ(tree_selected_paths(tree).size(), tree.rows.size());
    // Entries inside a selected folder drop out, here a/sub and a/x, so that an operation on the
    // roots handles each entry once.
    EXPECT_EQ(tree_selected_roots(tree), (Paths{f.t / "a", f.t / "a-b", f.t / "b", f.t / "c"}));

    // Only the second path is visible: the cursor on it, and it alone selected.
    EXPECT_TRUE(tree_select_paths(tree, Paths{f.t / "nope", f.t / "b", f.t / "a/sub/y"}));
    EXPECT_EQ(tree.cursor, row_of(tree, f.t / "b"));
    EXPECT_EQ(tree_selected_paths(tree), Paths{f.t / "b"});
    EXPECT_FALSE(tree_select_paths(tree, Paths{f.t / "a/sub/y"}));
    EXPECT_FALSE(tree_select_paths(tree, Paths{}));

    struct Roots {
        Paths selected;
        Paths roots;
    };
    // Makes y visible, because tree_select_paths passes over paths without a row.
    expand(tree, f.t / "a/sub");
    // The name a-b begins with the text of a but does not lie inside it, so it must stay a root. A
    // plain comparison of text prefixes would lose it.
    const Roots cases[] = {
        {{f.t / "a", f.t / "a/x", f.t / "a-b"}, {f.t / "a", f.t / "a-b"}},
        {{f.t / "a", f.t / "a/sub", f.t / "a/sub/y", f.t / "b"}, {f.t / "a", f.t / "b"}},
        {{f.t / "a/sub/y", f.t / "c"}, {f.t / "a/sub/y", f.t / "c"}},
    };
    for (const Roots& c : cases) {
        ASSERT_TRUE(tree_select_paths(tree, c.selected));
        EXPECT_EQ(tree_selected_roots(tree), c.roots);
    }
    // A rebuild keeps only the visible paths selected.
    ASSERT_TRUE(tree_select_paths(tree, Paths{f.t / "a/sub/y", f.t / "c"}));
    tree.expanded.erase(f.t / "a/sub");
    tree_rebuild_rows(tree);
    EXPECT_EQ(tree_selected_paths(tree), Paths{f.t / "c"});
}

TEST(FileTree, CreatingEntries) {
    // The refusals below are compared as English text, so the messages must be loaded first.
    EnglishMessages english;
    Fixture f;
    FileTree tree = f.tree();
    // Outer spaces and slashes are stripped, which leaves docs/notes.md. The missing folder docs
    // is created on the way, and the cursor goes to the new file, so its folder must have been
    // expanded.
    auto created = tree_create_entry(tree, f.t.path(), "  /docs/notes.md/ ", TreeEntryKind::File, "hello");
    ASSERT_TRUE(created) << created.error().describe();
    EXPECT_EQ(*created, f.t / "docs/notes.md");
    EXPECT_EQ(read_text(*created), "hello");
    ASSERT_TRUE(tree.cursor);
    EXPECT_EQ(tree.rows[*tree.cursor].path(), f.t / "docs/notes.md");

    auto folder = tree_create_entry(tree, f.t / "a", "new/deeper", TreeEntryKind::Folder);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(fs::is_directory(f.t / "a/new/deeper"));
    EXPECT_EQ(tree.rows[*tree.cursor].path(), f.t / "a/new/deeper");

    struct Refusal {
        std::string folder;
        std::string_view name;
        std::string message;
    };
    // The name must have a component left after stripping, and none may be empty, "." or "..". The
    // folder must lie in the tree, which its parent does not. A taken name is refused whatever the
    // kind of the existing entry.
    const Refusal refusals[] = {
        {f.t.path(), "a//b", "Invalid name"},
        {f.t.path(), "./x", "Invalid name"},
        {f.t.path(), "a/../b", "Invalid name"},
        {f.t.path(), "   ", "Invalid name"},
        {f.t.path(), "//", "Invalid name"},
        {fs::path(f.t.path()).parent_path().native(), "outside", "Invalid name"},
        {f.t.path(), "a", "An item with this name already exists"}, // a folder, a file asked for
        {f.t / "a", "x", "An item with this name already exists"},
    };
    for (const Refusal& r : refusals) {
        auto refused = tree_create_entry(tree, r.folder, r.name, TreeEntryKind::File);
        ASSERT_FALSE(refused) << r.name;
        EXPECT_EQ(refused.error().text(), r.message) << r.name;
    }
    // The refusal has to come before anything is written, not after.
    EXPECT_FALSE(fs::exists(fs::path(f.t.path()).parent_path() / "outside"));
}

TEST(FileTree, ApplyingListings) {
    Fixture f;
    FileTree tree = f.tree();
    // Without given paths every expanded folder is read, at first just the root.
    TreeListingRequest request = tree_dirs_to_scan(tree, std::nullopt);
    EXPECT_EQ(request.dirs, Paths{f.t.path()});
    EXPECT_EQ(request.expanded, Paths{f.t.path()});

    // Another root, or nothing new: no change, no rebuild.
    TreeListingResult same = read_listed_dirs(request);
    TreeListingResult other = same;
    other.root = f.t / "a";
    // The emptied rows serve as a marker: a rebuild would fill them again, so they show that
    // neither call made one. The explicit rebuild afterwards restores them.
    tree.rows.clear();
    EXPECT_FALSE(tree_apply_listings(tree, other));
    EXPECT_FALSE(tree_apply_listings(tree, same));
    EXPECT_TRUE(tree.rows.empty());
    tree_rebuild_rows(tree);

    expand(tree, f.t / "a");
    expand(tree, f.t / "a/sub");
    // A changed path means reading the folder that holds it: a/sub for y and the root for b. The
    // folder zzz is not shown in the tree, so it is skipped. The root comes first although y was
    // given first.
    EXPECT_EQ(tree_dirs_to_scan(tree, Paths{f.t / "a/sub/y", f.t / "b", f.t / "zzz/q"}).dirs,
              (Paths{f.t.path(), f.t / "a/sub"}));
    // A folder that became a file leaves the expanded set.
    fs::remove_all(f.t / "a/sub");
    f.t.write("a/sub", "");
    EXPECT_TRUE(tree_refresh_all(tree));
    EXPECT_FALSE(path_set_contains(tree.expanded, f.t / "a/sub"));
    // The old listing has to go along with the expansion, or the rows could still show what the
    // folder once held.
    EXPECT_FALSE(tree.listings.contains(f.t / "a/sub"));
    EXPECT_EQ(shown(tree), (std::vector<std::string>{"0:a", "1:sub", "1:x", "0:a-b", "0:b", "0:c"}));
}

TEST(FileTree, RenamingKeepsExpandedFolders) {
    Fixture f;
    FileTree tree = f.tree();
    expand(tree, f.t / "a");
    expand(tree, f.t / "a/sub");
    // The entry is moved on disk first, as tree_rename_path only brings the tree in line with it.
    fs::rename(f.t / "a", f.t / "renamed");
    tree_rename_path(tree, f.t / "a", f.t / "renamed");
    // Paths below the renamed folder are rewritten too, so a/sub becomes renamed/sub and stays
    // open. The folder itself moves to its new place in the order, after a-b, and takes the
    // cursor.
    EXPECT_TRUE(path_set_contains(tree.expanded, f.t / "renamed/sub"));
    EXPECT_FALSE(path_set_contains(tree.expanded, f.t / "a/sub"));
    EXPECT_EQ(tree.rows[*tree.cursor].path(), f.t / "renamed");
    EXPECT_EQ(shown(tree),
              (std::vector<std::string>{"0:a-b", "0:renamed", "1:sub", "2:y", "1:x", "0:b", "0:c"}));
}

TEST(FileTree, RenamingThroughATemporaryName) {
    TempFolder t;
    // The temporary name is hidden, lies next to the source and carries the given number. For "/"
    // the name part is empty, which leaves the two dots side by side.
    EXPECT_EQ(temp_rename_temporary(t / "Readme.md", 4711), t / ".Readme.md.4711.rename");
    EXPECT_EQ(temp_rename_temporary("/", 1), "/..1.rename");

    std::string source = t.write("Readme.md", "text");
    // Where case does not matter, both spellings name one file, so the rename goes through a third
    // name. The check that the source is gone needs a file system that tells case apart.
    ASSERT_TRUE(temp_rename_path(source, t / "README.md"));
    EXPECT_EQ(read_text(t / "README.md"), "text");
    EXPECT_FALSE(fs::exists(source));

    // The second step fails (no such folder): the source is put back.
    auto failed = temp_rename_path(t / "README.md", t / "missing/README.md");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), ENOENT);
    EXPECT_EQ(read_text(t / "README.md"), "text");
    // Exactly one entry: the temporary name has not been left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(names_equal_ignoring_case(t / "README.md", t / "README.md"));
    // The hard link gives one file two spellings, which is how a file system that ignores case
    // presents a single file.
    fs::create_hard_link(t / "README.md", t / "readme.md");
    EXPECT_TRUE(names_equal_ignoring_case(t / "README.md", t / "readme.md"));
    t.write("other", "");
    EXPECT_FALSE(names_equal_ignoring_case(t / "README.md", t / "other"));
    EXPECT_FALSE(names_equal_ignoring_case(t / "README.md", t / "gone"));
}

