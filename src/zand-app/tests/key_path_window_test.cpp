// The caret's key path and the breadcrumb in the window: documents in
// temporary folders, the in-memory shell's clipboard, and the status bar
// painted through a canvas that logs its operations.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/navigation/breadcrumb.h"
#include "zand-app/editor/navigation/key_path_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/paint/status_bar.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/canvas.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, since opening a file stream does not. Left at its
// default, the content makes an empty file, which is enough where a test looks at names alone.
// Binary mode writes the bytes unchanged.
void write_file(const fs::path& path, std::string_view content = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// An app in a shell that lives in memory, with the interface language fixed to US English so that
// notices can be compared as text. The shell is declared before the app and so outlives it on
// destruction.
struct Window {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // A member initializer runs before the constructor's body, so this holds the language from
    // before the switch. The destructor puts it back, because the language is shared by the whole
    // process and would otherwise reach the next test.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    Window() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        test::give_window(shell, app);
    }
    ~Window() { i18n::set_current_ui_language(saved_language); }

    // Opens `content` with the caret where "|" stands (the marker removed),
    // its language from the file name.
    editor::Document& open(std::string content, const fs::path& path) {
        // The first bar is taken as the marker. Content without one is opened as it stands, with
        // the caret at 0.
        const size_t at = content.find('|');
        uint64_t caret = 0;
        if (at != std::string::npos) {
            content.erase(at, 1);
            // find counts bytes while the caret counts characters, so the text before the marker
            // is measured through a rope. For "é|x" in UTF-8 the marker is at byte 2 but the caret
            // belongs at 1.
            caret = platform::Rope(std::string_view(content).substr(0, at)).len_chars();
        }
        editor::Document& doc = test::open_document(app, content, path);
        doc.detect_language(path.filename().string());
        place(caret);
        return doc;
    }
    // A selection whose two ends are equal is a bare caret. It is set on the active document, so
    // one must be open, and it replaces whatever selections that document had.
    void place(uint64_t caret) {
        const core::Selection caret_only[] = {{caret, caret}};
        app.active_document()->set_selections(caret_only, 0);
    }
    std::optional<std::string> notice() const { return app.notices.info.text; }
    // No content at all gives nullopt, which keeps an untouched clipboard apart from one that
    // holds an empty text.
    std::optional<std::string> clipboard() const {
        if (!shell.clipboard->content) return std::nullopt;
        return shell.clipboard->content->bytes;
    }
};

} // namespace

TEST(KeyPathInWindow, PathOfTheCaretByLanguage) {
    // A key that can stand bare is joined with a dot, a list index goes in brackets, and another
    // key is quoted in brackets. So "1st", which starts with a digit, becomes ["1st"], while
    // in-between keeps its hyphen and follows as .in-between. Indexes count from 0: the third YAML
    // item gives items[2].name. In TOML, a caret in a comment gets the path of the table around
    // it. No path is expected for plain text.
    struct Case {
        const char* file;
        const char* content;
        std::optional<std::string> path;
    } cases[] = {
        {"a.json", R"({"servers": [{"name": "a|b", "port": 1}]})", "servers[0].name"},
        {"a.json", R"({"a b": {"q\"uo\\te": |1}})", R"(["a b"]["q\"uo\\te"])"},
        {"a.json", R"({"1st": {"in-between": |1}})", R"(["1st"].in-between)"},
        {"a.yaml", "items:\n  - a: 1\n  - b: 2\n  - name: |x\n", "items[2].name"},
        {"a.toml", "[[servers]]\nport = 1\n[[servers]]\nport = |80\n", "servers[1].port"},
        {"a.toml", "[a.\"b.c\"]\nport = |80\n", R"(a["b.c"].port)"},
        {"a.toml", "[table]\n# port = |80\n", "table"},
        {"a.txt", "servers = |1\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // A new window for each case keeps cached paths and open documents from carrying over.
        Window w;
        w.open(c.content, fs::path("/tmp") / c.file);
        EXPECT_EQ(w.app.key_path_at_caret(), c.path);
    }
}

TEST(KeyPathInWindow, CopyPutsThePathOnTheClipboardAndSaysSo) {
    Window w;
    w.open(R"({"servers": [{"name": "a|b"}]})", "/tmp/s.json");
    // The notice and the clipboard must hold the same path, so both are checked after the one
    // call.
    w.app.copy_key_path();
    EXPECT_EQ(w.clipboard(), "servers[0].name");
    EXPECT_EQ(w.notice(), "Copied servers[0].name");
}

TEST(KeyPathInWindow, LargeJsonOrNoKeyGivesTheNoneNotice) {
    Window w;
    // The value of k is 5 MiB long, which makes the document as a whole slightly larger than that.
    // It holds no bar, so open leaves the caret at 0.
    std::string big = R"({"k": ")" + std::string(5 * 1024 * 1024, 'x') + R"("})";
    editor::Document& doc = w.open(big, "/tmp/big.json");
    // The text ends in x, a quote and a brace, so three characters from the end is just before the
    // last x, inside the value of k. A small document would give a path there; here the size alone
    // must prevent it.
    w.place(doc.text().len_chars() - 3);
    EXPECT_EQ(w.app.key_path_at_caret(), std::nullopt);
    w.app.copy_key_path();
    EXPECT_EQ(w.notice(), "The cursor isn’t in a JSON, YAML, or TOML key");
    // Having no path must leave the clipboard untouched, not put an empty text on it.
    EXPECT_EQ(w.clipboard(), std::nullopt);
}

TEST(KeyPathInWindow, MovingAwayAndBackScansNothingAnEditScansAgain) {
    Window w;
    editor::Document& doc = w.open(R"({"a": 1, "b": |2})", "/tmp/m.json");
    const uint64_t at_b = doc.primary_head;
    EXPECT_EQ(w.app.key_path_at_caret(), "b");
    // In {"a": 1, "b": 2} position 7 is just after the 1, so it still belongs to a. The bar put
    // the first caret at 14, before the 2.
    w.place(7);
    EXPECT_EQ(w.app.key_path_at_caret(), "a");
    // The count is taken after both places have been visited once. Returning to b and then to a
    // must leave it unchanged, so the cache has to remember more than the last caret.
    const uint64_t scans = w.app.key_paths->cache.computations;
    w.place(at_b);
    EXPECT_EQ(w.app.key_path_at_caret(), "b");
    w.place(7);
    EXPECT_EQ(w.app.key_path_at_caret(), "a");
    EXPECT_EQ(w.app.key_paths->cache.computations, scans);
    // A space typed at the very start moves the text along by one, so position 8 is now the place
    // that was 7. The path is a again, but the count must have grown: an answer kept from before
    // the edit may not be used, even where it would happen to be right.
    w.place(0);
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, " "));
    w.place(8);
    EXPECT_EQ(w.app.key_path_at_caret(), "a");
    EXPECT_GT(w.app.key_paths->cache.computations, scans);
}

TEST(KeyPathInWindow, StatusBarShowsBreadcrumbThenKeyPathAndReusesThemUntilSomethingChanges) {
    test_support::TempDir dir;
    Window w;
    w.app.folder = dir.path();
    editor::Document& doc = w.open(R"({"servers": [{"name": "a|b"}]})", dir / "a/b.json");
    std::span<const KeyPathSegment> segments = key_path_segments(w.app, doc);
    std::vector<std::pair<std::string, bool>> shown;
    for (const KeyPathSegment& s : segments)
        shown.emplace_back(s.text, s.has_target);
    // The breadcrumb comes first, from the open folder down to the file, and the key path last.
    // The flag is false for the key path, which has no target to open. The file exists only as an
    // open document; it is not written to disk.
    const std::vector<std::pair<std::string, bool>> expected = {
        {dir.path().filename().string(), true}, {"a", true}, {"b.json", true}, {"servers[0].name", false}};
    EXPECT_EQ(shown, expected);
    // Another frame with nothing changed: the same texts, nothing computed.
    const uint64_t scans = w.app.key_paths->cache.computations;
    // Comparing addresses and not texts is the point: an equal list built anew would pass a
    // comparison of texts. With the scan count it shows that a frame without changes costs neither
    // a rebuild nor a scan.
    EXPECT_EQ(key_path_segments(w.app, doc).data(), segments.data());
    EXPECT_EQ(w.app.key_paths->cache.computations, scans);
    // The caret leaves the key: the path goes, the breadcrumb stays.
    w.place(0);
    EXPECT_EQ(key_path_segments(w.app, doc).size(), 3u);

    // For a TOML document the combined segments are empty, breadcrumb included, although the caret
    // is in a key. Its path comes from toml_key_path_at instead.
    editor::Document& toml = w.open("[t]\nport = |1\n", dir / "c.toml");
    EXPECT_EQ(toml_key_path_at(w.app, toml), "t.port");
    EXPECT_TRUE(key_path_segments(w.app, toml).empty());
}

// HOME points at the temporary folder for the length of the test, so that a path below it is
// shortened with "~" whoever runs it.
TEST(Breadcrumb, SegmentsOfAFileInsideOutsideAndWithoutAFolder) {
    test_support::TempDir dir;
    Window w;
    const char* saved_home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned. The
    // pointer is used afterwards only to tell whether HOME was set.
    const std::string home = saved_home ? saved_home : "";
    ::setenv("HOME", dir.path().c_str(), 1);

    w.app.folder = dir / "project";
    w.open("", dir / "project/a/b.txt");
    // Inside the open folder there is one segment for the folder itself and one for each step down
    // to the file, each with its full path.
    const std::vector<BreadcrumbSegment> inside = {
        {"project", dir / "project"}, {"a", dir / "project/a"}, {"b.txt", dir / "project/a/b.txt"}};
    EXPECT_EQ(w.app.breadcrumb_segments(), inside);

    w.open("", dir / "notes/c.txt");
    // Outside the open folder the whole path is a single segment. The name is shortened but the
    // target stays the full path.
    const std::vector<BreadcrumbSegment> outside = {{"~/notes/c.txt", dir / "notes/c.txt"}};
    EXPECT_EQ(w.app.breadcrumb_segments(), outside);

    // A comparison stands for its work-tree side, else its other side.
    editor::Document& diff = test::open_document(w.app, "");
    diff.diff_tab = std::make_unique<editor::DiffTabState>();
    diff.diff_tab->view.left.path = dir / "project/old.txt";
    diff.diff_tab->view.right.path = dir / "project/new.txt";
    EXPECT_EQ(w.app.breadcrumb_segments().back().name, "new.txt");
    // With the right path gone the left one is used. It lies directly in the project, so there are
    // two segments, project and old.txt.
    diff.diff_tab->view.right.path.reset();
    EXPECT_EQ(w.app.breadcrumb_segments().back().name, "old.txt");
    EXPECT_EQ(w.app.breadcrumb_segments().size(), 2u);

    editor::Document& untitled = test::open_document(w.app, "");
    // A document without a path shows its display name and has no target.
    const std::vector<BreadcrumbSegment> name_only = {{untitled.display_name(), std::nullopt}};
    EXPECT_EQ(w.app.breadcrumb_segments(), name_only);
    // The painted segment is put in by hand, so the press does find segment 0. The menu must stay
    // closed because that segment has no path to list, not because nothing was hit.
    w.app.status_bar.breadcrumbs = {{{100, 30, 50, 20}, 0}};
    w.app.open_breadcrumb_menu(0);
    EXPECT_FALSE(w.app.context_menu);

    w.app.documents.active.reset();
    EXPECT_TRUE(w.app.breadcrumb_segments().empty());

    // A variable that was not set is removed again, since an empty HOME is not the same as none.
    // The checks above do not stop the test when they fail, so this is reached then too.
    if (saved_home)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

namespace {

// A menu item reduced to what the tests compare. The default comparison lets whole levels be
// matched at once, and a value with all defaults stands for a separator.
struct Listed {
    std::string path;
    bool folder = false;
    bool on_the_way = false;
    bool operator==(const Listed&) const = default;
};

// The folder entries of a menu level, a separator as an empty path, a
// disabled line as its label.
std::vector<Listed> listed(const std::vector<MenuItem>& items) {
    std::vector<Listed> out;
    for (const MenuItem& item : items) {
        // For a folder entry the flags are the item's own. For an action line the second field
        // carries its enabled flag instead, so an expected false there checks that the line really
        // is disabled; the "disabled: " prefix alone proves nothing.
        if (const auto* entry = std::get_if<MenuItem::FolderEntry>(&item.kind))
            out.push_back({entry->path, entry->is_folder, entry->is_current});
        else if (const auto* line = std::get_if<MenuItem::Action>(&item.kind))
            out.push_back({"disabled: " + line->label, line->enabled});
        else
            out.push_back({});
    }
    return out;
}

} // namespace

TEST(Breadcrumb, PressingASegmentListsItsFolderAtTheSegment) {
    test_support::TempDir dir;
    const fs::path root = dir / "p";
    write_file(root / "a/b.txt");
    write_file(root / "a/c.txt");
    write_file(root / "z.txt");
    Window w;
    w.app.folder = root;
    w.open("", root / "a/b.txt");
    // These are the painted rectangles with the index of the segment each one shows: 0 is the
    // folder p and 2 is b.txt. Segment 1, the folder a, is left out on purpose, for the press near
    // the end that must find nothing.
    w.app.status_bar.breadcrumbs = {{{100, 30, 50, 20}, 0}, {{160, 30, 20, 20}, 2}};

    // The file's segment lists the file's own folder.
    w.app.open_breadcrumb_menu(2);
    ASSERT_TRUE(w.app.context_menu);
    EXPECT_EQ(w.app.context_menu->kind.tag, MenuKindTag::BreadcrumbMenu);
    const Popup& popup = w.app.context_menu->popup;
    // The anchor is taken from the rectangle of the pressed segment: 46 left of its edge at 160,
    // and at half its height, 30 + 20 / 2 = 40.
    EXPECT_EQ(popup.anchor_x, 160 - 46);
    EXPECT_EQ(popup.anchor_y, 40);
    EXPECT_TRUE(popup.align_checked);
    ASSERT_EQ(popup.levels.size(), 1u);
    const std::vector<Listed> files = {{(root / "a/b.txt").string(), false, true},
                                       {(root / "a/c.txt").string(), false, false}};
    EXPECT_EQ(listed(popup.levels[0].items), files);
    // While a breadcrumb menu is open this gives the index of the segment it belongs to, here the
    // file's.
    EXPECT_EQ(open_key_path_menu(w.app), 2u);

    // The folder's segment lists the folder, the way to the file marked.
    w.app.open_breadcrumb_menu(0);
    // The second call puts a new menu in place of the first, so it is read through context_menu
    // again and not through the popup reference taken above.
    ASSERT_TRUE(w.app.context_menu);
    // Folders come first, then a separator, then files. The folder a is marked because the open
    // file lies below it; z.txt is not on that way.
    const std::vector<Listed> top = {{(root / "a").string(), true, true}, {}, {(root / "z.txt").string()}};
    EXPECT_EQ(listed(w.app.context_menu->popup.levels[0].items), top);
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, 100 - 46);

    // A segment that was not painted, or that does not exist, opens nothing.
    w.app.close_context_menu();
    // The menu was closed just before this, so a menu found afterwards could have come only from
    // these two presses. Index 1 exists but was not painted, and 7 is past the last segment.
    w.app.open_breadcrumb_menu(1);
    w.app.open_breadcrumb_menu(7);
    EXPECT_FALSE(w.app.context_menu);
}

TEST(Breadcrumb, MenuOfLargeEmptyAndUnreadableFolders) {
    test_support::TempDir dir;
    // That is one file more than the 300 entries a menu lists. Numbering from 1000 gives every
    // name four digits, so the order by name is the order by number: f1000 to f1300.
    for (int i = 0; i < 301; ++i)
        write_file(dir / "many" / ("f" + std::to_string(1000 + i)));
    fs::create_directories(dir / "empty");
    write_file(dir / "plain");

    const std::vector<Listed> many = listed(show_breadcrumb_menu(dir / "many", dir / "elsewhere"));
    // The 302 items are 300 files, a separator and the line that counts what was left out. Index
    // 299 is therefore f1299, and f1300 is the one item not shown.
    ASSERT_EQ(many.size(), 302u);
    // Only files: no separator among the 300 entries.
    for (size_t i = 0; i < 300; ++i)
        EXPECT_FALSE(many[i].path.empty()) << i;
    EXPECT_EQ(many[299].path, (dir / "many/f1299").string());
    EXPECT_EQ(many[300], Listed{});
    EXPECT_EQ(many[301], (Listed{"disabled: 1 more items not shown", false}));

    EXPECT_EQ(listed(show_breadcrumb_menu(dir / "empty", dir.path())),
              (std::vector<Listed>{{"disabled: Empty folder", false}}));

    // The first name does not exist and the second is a file, so reading either as a folder fails.
    // What follows the prefix is not compared, as it depends on the error. The result must be one
    // line that cannot be chosen, not an empty menu.
    for (const char* name : {"gone", "plain"}) {
        std::vector<Listed> failed = listed(show_breadcrumb_menu(dir / name, dir.path()));
        ASSERT_EQ(failed.size(), 1u) << name;
        EXPECT_TRUE(failed[0].path.starts_with("disabled: Couldn’t read: ")) << failed[0].path;
        EXPECT_FALSE(failed[0].folder);
    }
}

TEST(Breadcrumb, AFolderEntryOfTheMenuOpensItsOwnListing) {
    test_support::TempDir dir;
    const fs::path root = dir / "p";
    write_file(root / "a/b.txt");
    write_file(root / "a/deeper/c.txt");
    Window w;
    w.app.folder = root;
    w.open("", root / "a/b.txt");
    w.app.status_bar.breadcrumbs = {{{100, 30, 50, 20}, 0}};
    w.app.open_breadcrumb_menu(0);
    ASSERT_TRUE(w.app.context_menu);
    // Entry 0 is the folder a, as folders are listed first. The highlight is set by hand because
    // the arrow key acts on the highlighted entry.
    w.app.context_menu->popup.levels[0].highlight = 0; // the folder a
    shell::KeyEvent right;
    right.kind = shell::KeyEvent::Kind::Named;
    right.named = shell::NamedKey::ArrowRight;
    w.app.menu_key(right);
    // The levels are looked up after the key press, which adds one. The first level stays open
    // beneath the new one.
    const std::vector<PopupLevel>& levels = w.app.context_menu->popup.levels;
    ASSERT_EQ(levels.size(), 2u);
    // The mark follows the open file down into the second level: b.txt carries it, while the
    // folder beside it does not lead to the file and stays unmarked.
    const std::vector<Listed> inner = {
        {(root / "a/deeper").string(), true, false}, {}, {(root / "a/b.txt").string(), false, true}};
    EXPECT_EQ(listed(levels[1].items), inner);
}

TEST(KeyPathInWindow, PaintedStatusBarRecordsTheBreadcrumbSegmentsItPressesOpen) {
    test_support::TempDir dir;
    write_file(dir / "a/b.json");
    Window w;
    constexpr uint32_t W = 800, H = 60;
    render::FontSetRef fonts = render::FontSet::create();
    // A fixed advance gives every character the same width, so the layout of the bar does not
    // depend on the fonts installed.
    fonts->fixed_advance_em = 0.5f;
    shell::WindowAttributes attributes;
    attributes.inner_size = {W, H};
    w.app.native_window = *w.shell.create_window(attributes);
    w.app.renderer.emplace(*render::WindowRenderer::create(w.app.native_window, render::Color{}, fonts));
    w.app.apply_font_metrics(12, 13);
    // The bar gets its rectangle by hand because no layout pass runs in this test. It must lie
    // inside the 800 by 60 canvas.
    w.app.layout.status_bar = {0, 30, W, 26};
    w.app.folder = dir.path();
    w.open(R"({"servers": [{"name": "a|b"}]})", dir / "a/b.json");

    std::vector<uint32_t> pixels(W * H, render::PIXEL_OPAQUE);
    std::vector<render::CanvasOp> ops;
    // Each call starts with an empty log and a new canvas over the same pixels, so the log
    // describes the last painting alone.
    auto paint = [&] {
        ops.clear();
        render::Canvas canvas(pixels, W, H, W, *w.app.renderer);
        canvas.op_log = &ops;
        w.app.draw_status_bar(canvas);
    };
    paint();
    std::vector<std::string> texts;
    for (const render::CanvasOp& op : ops)
        if (op.kind == render::CanvasOp::Kind::Text) texts.push_back(op.text);
    // The texts are searched for and not compared as a list, because the status bar paints other
    // texts as well. The key path must be among them.
    for (std::string wanted : {dir.path().filename().string(), std::string("a"), std::string("b.json"),
                               std::string("servers[0].name")})
        EXPECT_NE(std::ranges::find(texts, wanted), texts.end()) << wanted;
    std::vector<size_t> painted;
    for (const BreadcrumbHit& hit : w.app.status_bar.breadcrumbs)
        painted.push_back(hit.index);
    // The key path was painted but has no entry here, since it cannot be pressed open. The
    // recorded indexes are what open_breadcrumb_menu looks for, as the other tests show by filling
    // them in by hand.
    EXPECT_EQ(painted, (std::vector<size_t>{0, 1, 2}));

    w.app.open_breadcrumb_menu(1);
    ASSERT_TRUE(w.app.context_menu);
    // The expected place comes from the rectangle that painting recorded, which ties the menu to
    // what is on screen.
    EXPECT_EQ(w.app.context_menu->popup.anchor_x, w.app.status_bar.breadcrumbs[1].rect.x - 46);
    EXPECT_EQ(open_key_path_menu(w.app), 1u);
    paint();
    // Painting again while a menu is open must replace the recorded segments. If they were added
    // to the old ones there would be six.
    EXPECT_EQ(w.app.status_bar.breadcrumbs.size(), 3u);
}
