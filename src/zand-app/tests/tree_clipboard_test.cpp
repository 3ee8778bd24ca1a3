// Files and images through the clipboard: cut, copy and paste in the file
// tree, and files and images pasted into Markdown documents, on the
// in-memory shell with temporary folders.

#include "zand-app/app/app.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-preview/image/image_preview.h"
#include "zand-preview/image/png_encode.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

// Runs the app's cut, copy and paste against a fake clipboard and checks the files on disk, the
// tree, the document's text and the notices. A test writes files into a temporary folder, opens a
// folder or a document and fills the clipboard; whichever was opened last has the focus and
// receives the paste. The cut list outlives a single call: a paste uses it up, after which the
// same file list only copies. Most expected notices are looked up here by id, so they follow the
// current language, while a few are spelled out in English.
std::string message(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

// A PNG of one pixel, as a screenshot tool would offer it.
const std::string PNG_BYTES = *preview::encode_png(preview::RgbaImage{{1, 2, 3, 255}, 1, 1});

// A 24-bit BMP of 2 × 1 pixels: red, then blue.
std::string bmp_bytes() {
    std::string b = "BM";
    // Writes the lowest byte first, as BMP requires: 62 becomes 3E 00 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
    u32(54 + 8), u32(0), u32(54);
    u32(40), u32(2), u32(1), u16(1), u16(24), u32(0), u32(8), u32(2835), u32(2835), u32(0), u32(0);
    // The length is given because the text starts with a zero byte and would otherwise count as
    // empty. Two pixels take 6 bytes and a BMP row is a multiple of 4, so two bytes of padding
    // make it 8.
    b += std::string("\0\0\xFF\xFF\0\0\0\0", 8);
    return b;
}

// A file that cannot be opened reads as empty, so an expected empty result would not prove that
// the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The order of the members matters: the folder's path is taken from the temporary directory above
// it, and the shell is destroyed only after the app that uses it.
struct Window {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir temp;
    // Links in the temporary path are resolved once here, so that paths built from it compare
    // equal to resolved ones.
    fs::path dir = fs::canonical(temp.path());

    Window() { test::give_window(shell, app); }
    // Makes missing parent folders and replaces an existing file. The stream is a temporary, so
    // the content is written and closed before the path is returned.
    fs::path write(const std::string& relative, std::string_view content = "x") {
        fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Opens `relative` (a folder under the temporary one) as the window's
    // folder with `selected` under the tree's cursor.
    void open_folder(const std::string& relative, const std::string& selected = "") {
        fs::create_directories(dir / relative);
        app.folder = dir / relative;
        app.file_tree = *workspace::FileTree::create((dir / relative).string());
        app.start_file_index(dir / relative);
        // Revealing a path puts the tree's cursor on it, and that cursor decides where a paste
        // goes: into a folder, or beside a file.
        if (!selected.empty()) workspace::tree_reveal(*app.file_tree, (dir / relative / selected).native());
        app.focus = Focus::FileTree;
    }
    // The language comes from the file name, so a document without a path gets none until the test
    // detects one itself. The focus moves to the editor, which turns a following paste away from
    // the tree.
    editor::Document& open(std::string content, std::optional<fs::path> path) {
        editor::Document& doc = test::open_document(app, content, path);
        if (path) doc.detect_language(path->filename().string());
        app.focus = Focus::Editor;
        app.relayout();
        return doc;
    }
    std::string content() {
        editor::Document& doc = *app.active_document();
        return doc.text().slice_string(0, doc.text().len_chars());
    }
    // Stored as another program would have left it, with no encoding or checking. An image or text
    // already on the clipboard stays beside it.
    void put_list(std::string list) { shell.clipboard->file_list = std::move(list); }
    void put_image(std::string mime, std::string bytes) {
        shell.clipboard->image = ClipboardImage{std::move(mime), std::move(bytes)};
    }
    // Returns a copy, so the result does not change with later cuts and pastes.
    std::vector<fs::path> cut_list() { return *app.shared->cut_paths.borrow(); }
    std::optional<std::string> info() { return app.notices.info.text; }
    // Whether quick open's index holds the path relative to the folder.
    bool indexed(std::string_view relative) const {
        // The index is dereferenced without a check, so open_folder has to have started it.
        return workspace::find_index_entry(*app.quick_open.index_state.index, relative).first;
    }
    std::optional<std::string> error() { return app.notices.error.text; }
    // Does not encode anything; a name with a space is written by hand with %20 after the folder's
    // address.
    std::string uri(const fs::path& path) { return "file://" + path.string(); }
};

} // namespace

TEST(TreeClipboard, CopyWritesTheFileListAndForgetsTheCut) {
    Window w;
    fs::path a = w.write("a.txt"), b = w.write("b c.txt");
    // Traces of an earlier cut and of an earlier whole-line copy. The new copy has to clear both,
    // or a later paste would move files or insert a line that is no longer on the clipboard.
    w.app.shared->cut_paths.set({a});
    w.app.pane.clipboard.whole_line_copy = "line\n";
    std::vector<std::string> paths = {a.string(), b.string()};
    w.app.copy_tree_items(paths);
    EXPECT_EQ(w.shell.clipboard->file_list, w.uri(a) + "\n" + w.uri(w.dir) + "/b%20c.txt");
    EXPECT_FALSE(w.shell.clipboard->content) << "a file list is the clipboard's only data";
    EXPECT_TRUE(w.cut_list().empty());
    EXPECT_FALSE(w.app.pane.clipboard.whole_line_copy);
    EXPECT_EQ(w.info(), message("editor-paste-copied-items", i18n::MessageArgs().set("count", 2.0)));

    w.app.cut_tree_items(std::vector<std::string>{a.string()});
    // A single item is named in the notice; several are only counted.
    EXPECT_EQ(w.info(), "Cut “a.txt”");
    EXPECT_EQ(w.cut_list(), std::vector<fs::path>{a});
}

TEST(TreeClipboard, AClipboardThatTakesNothingSaysSoAndKeepsTheCut) {
    for (bool refuse_creation : {false, true}) {
        SCOPED_TRACE(refuse_creation ? "no clipboard" : "put refused");
        Window w;
        fs::path a = w.write("a.txt"), b = w.write("b.txt");
        // This cut succeeds and fills the list, which gives the failing one below something to
        // preserve.
        w.app.cut_tree_items(std::vector<std::string>{a.string()});
        if (refuse_creation)
            w.shell.clipboard->create_error = platform::Error::from_string("no X server");
        else
            w.shell.clipboard->refuse_put = true;
        // The handle is made again, and that fails.
        if (refuse_creation) w.app.pane.clipboard.handle.reset();
        w.app.cut_tree_items(std::vector<std::string>{b.string()});
        EXPECT_EQ(w.error(), message("editor-clipboard-unavailable"));
        // Still the first file: the list changes only once the clipboard has taken the data.
        // Otherwise a paste would treat files as cut that the clipboard does not hold.
        EXPECT_EQ(w.cut_list(), std::vector<fs::path>{a});
        // Emptied so that the next check sees the notice of the copy and not the one left by the
        // cut.
        w.app.notices.error.text.reset();
        w.app.copy_tree_items(std::vector<std::string>{b.string()});
        EXPECT_EQ(w.error(), message("editor-clipboard-unavailable"));
        if (refuse_creation) { EXPECT_FALSE(w.app.clipboard_can_paste()); }
    }
}

TEST(TreeClipboard, ACutPasteMovesOnceThenCopies) {
    Window w;
    fs::path a = w.write("proj/src/a.txt"), b = w.write("proj/src/b.txt");
    w.write("proj/dest/keep");
    // With the cursor on "dest" both pastes go into that folder.
    w.open_folder("proj", "dest");
    std::vector<std::string> paths = {a.string(), b.string()};
    w.app.cut_tree_items(paths);
    EXPECT_EQ(w.info(), "Cut 2 items");
    w.app.paste();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(read_file(w.dir / "proj/dest/a.txt"), "x");
    EXPECT_TRUE(fs::exists(w.dir / "proj/dest/b.txt"));
    EXPECT_TRUE(w.cut_list().empty());
    // The same list now copies: files put back at the listed paths stay.
    w.write("proj/src/a.txt", "again");
    w.write("proj/src/b.txt", "again");
    // The clipboard still holds the two addresses, but the cut list is empty, so this paste has to
    // leave its sources alone.
    w.app.paste();
    EXPECT_EQ(read_file(a), "again");
    EXPECT_EQ(read_file(b), "again");
    // The first paste's file keeps its content "x", because the second copy takes a free name
    // beside it.
    EXPECT_EQ(read_file(w.dir / "proj/dest/a.txt"), "x");
    // The tree shows the last copy under its cursor.
    ASSERT_TRUE(w.app.file_tree->cursor);
    std::string shown = w.app.file_tree->rows[*w.app.file_tree->cursor].path();
    // Only the beginning is compared, as the copy carries an added part in its name. Its content
    // "again" then tells it from b.txt, which was moved there with "x".
    EXPECT_TRUE(shown.starts_with((w.dir / "proj/dest/b").string())) << shown;
    EXPECT_EQ(read_file(shown), "again");
    // Quick open finds the pasted copies at once.
    EXPECT_TRUE(w.indexed(fs::relative(shown, w.dir / "proj").native()));
}

TEST(TreeClipboard, ACutPastedIntoItsOwnFolderMovesNothing) {
    Window w;
    fs::path a = w.write("proj/a.txt");
    // The cursor is on the file itself, so the paste's target is the folder the file already lies
    // in.
    w.open_folder("proj", "a.txt");
    w.app.cut_tree_items(std::vector<std::string>{a.string()});
    w.app.paste();
    EXPECT_TRUE(fs::exists(a));
    // The cut is used up even though no file had to move.
    EXPECT_TRUE(w.cut_list().empty());
    EXPECT_EQ(fs::directory_iterator(w.dir / "proj")->path(), a) << "nothing copied either";
}

TEST(TreeClipboard, CopiesPasteUnderFreeNamesAndAFolderOntoItselfBesideIt) {
    Window w;
    w.write("proj/sub/inner.txt", "in");
    w.write("proj/x.txt");
    w.open_folder("proj", "sub");
    // The tree's cursor on the folder pastes into it; onto itself, beside it.
    w.app.copy_tree_items(std::vector<std::string>{(w.dir / "proj/sub").string()});
    w.app.paste();
    // Copying the folder into itself would have no end, so its parent takes the copy under a free
    // name.
    EXPECT_EQ(read_file(w.dir / "proj/sub copy/inner.txt"), "in");
    EXPECT_FALSE(w.error());
    // A file manager's list, encoded, into the folder under the cursor.
    w.write("outside/a b.txt", "ab");
    // Opening the folder again moves the cursor from "sub" to a file, which makes "proj" itself
    // the target.
    w.open_folder("proj", "x.txt");
    // File managers end each address with a carriage return and a line feed; neither may become
    // part of the name.
    w.put_list(w.uri(w.dir) + "/outside/a%20b.txt\r\n");
    w.app.paste();
    EXPECT_EQ(read_file(w.dir / "proj/a b.txt"), "ab");
    w.put_list(w.uri(w.dir) + "/outside/a%20b.txt");
    w.app.paste();
    // The free name puts "copy" before the extension: "a b.txt" becomes "a b copy.txt".
    EXPECT_EQ(read_file(w.dir / "proj/a b copy.txt"), "ab");
}

TEST(TreeClipboard, AFailingCopyKeepsTheEarlierCopiesAndSaysWhich) {
    Window w;
    fs::path a = w.write("a.txt");
    w.open_folder("proj");
    // The missing file stands between two good ones, so the result shows both what was kept and
    // where the paste stopped.
    w.put_list(w.uri(a) + "\nfile:///nonexistent-zand/x\n" + w.uri(w.write("c.txt")));
    w.app.paste();
    EXPECT_TRUE(fs::exists(w.dir / "proj/a.txt"));
    EXPECT_FALSE(fs::exists(w.dir / "proj/c.txt"));
    ASSERT_TRUE(w.error());
    // Only the start is compared, since the system's own reason follows it and differs between
    // platforms.
    EXPECT_TRUE(w.error()->starts_with("Couldn’t paste “x”: ")) << *w.error();
}

TEST(TreeClipboard, APasteFinishedElsewhereIsShownWhenItArrives) {
    Window w;
    w.open_folder("proj");
    // Carries no files, only the message, as a paste that failed at its first item would.
    UserEvent failed(EventTarget::of(w.app.window_id),
                     UserEvent::PasteFinished{{{}, "Couldn’t paste “x”: gone"}});
    w.app.handle_user_event(failed);
    EXPECT_EQ(w.error(), "Couldn’t paste “x”: gone");
    // Written after the tree was built and two folders down, so the tree has to take in the new
    // file and open its parents before the cursor can reach it.
    fs::path copy = w.write("proj/deep/er/c.txt");
    UserEvent done(EventTarget::of(w.app.window_id), UserEvent::PasteFinished{{{copy}, std::nullopt}});
    w.app.handle_user_event(done);
    ASSERT_TRUE(w.app.file_tree->cursor) << "the new copy is revealed in the tree";
    EXPECT_EQ(w.app.file_tree->rows[*w.app.file_tree->cursor].path(), copy.string());
}

TEST(TreeClipboard, PastedTextsAndImagesAreProposedAsNewFiles) {
    // The extension follows from the text's beginning: an interpreter line, a brace after blanks
    // or a doctype, and otherwise txt. The selection covers the name without its extension, so
    // "untitled.py" gives 0-8 and "untitled copy.txt" gives 0-13.
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::optional<ClipboardImage> image;
        std::vector<std::string> existing;
        std::string proposal; // name, selected bytes, content size
    } cases[] = {
        {"python", "#!/usr/bin/env python3\nprint(1)\n", {}, {}, "untitled.py 0-8 32"},
        {"json", "  {\"a\": 1}\n", {}, {}, "untitled.json 0-8 11"},
        {"html", "<!DOCTYPE html>\n<p>", {}, {}, "untitled.html 0-8 19"},
        {"prose", "Just words.", {}, {}, "untitled.txt 0-8 11"},
        {"prose again", "Just words.", {}, {"untitled.txt"}, "untitled copy.txt 0-13 11"},
        {"screenshot",
         {},
         ClipboardImage{"image/png", PNG_BYTES},
         {},
         "image.png 0-5 " + std::to_string(PNG_BYTES.size())},
        {"another screenshot",
         {},
         ClipboardImage{"image/png", PNG_BYTES},
         {"image.png"},
         "image copy.png 0-10 " + std::to_string(PNG_BYTES.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        // The taken names exist before the folder is opened, and the proposal has to avoid them.
        for (const std::string& name : c.existing)
            w.write("proj/" + name);
        w.open_folder("proj");
        if (c.text) w.shell.clipboard->content = ClipboardBytes{*c.text, false};
        w.shell.clipboard->image = c.image;
        w.app.paste();
        // The new file's box: its name, the part selected and the content's size.
        ASSERT_TRUE(w.app.tree_view.name_edit);
        ASSERT_TRUE(w.app.tree_commands.edit);
        const TextField& name = *w.app.tree_view.name_edit;
        const TreeEdit& edit = *w.app.tree_commands.edit;
        EXPECT_TRUE(edit.is_file);
        ASSERT_TRUE(edit.content);
        EXPECT_EQ(name.text + " " + std::to_string(name.anchor) + "-" + std::to_string(name.caret) + " " +
                      std::to_string(edit.content->size()),
                  c.proposal);
    }
}

TEST(TreeClipboard, NothingUsableSaysTheClipboardIsEmpty) {
    Window w;
    w.open_folder("proj");
    // Nothing is on the clipboard yet.
    EXPECT_FALSE(w.app.clipboard_can_paste());
    w.put_list("# only a comment\nhttps://example.com/x");
    w.app.paste();
    EXPECT_EQ(w.info(), message("editor-paste-clipboard-empty"));
    EXPECT_FALSE(w.app.tree_view.name_edit);
    // The question is only whether something is there, not whether it can be used; the list just
    // refused still counts.
    EXPECT_TRUE(w.app.clipboard_can_paste());
}

TEST(ClipboardImage, PngIsKeptOtherFormatsAreEncodedAndNonImagesRefused) {
    // The bytes decide and not the declared type: text labelled as PNG is refused. The oversized
    // case is a good picture with padding that takes it past the limit.
    struct Case {
        const char* what;
        ClipboardImage image;
        bool png;
    } cases[] = {
        {"PNG", {"image/png", PNG_BYTES}, true},
        {"BMP only", {"image/bmp", bmp_bytes()}, true},
        {"text called PNG", {"image/png", "not an image at all"}, false},
        {"broken BMP", {"image/bmp", "BM\x01\x02"}, false},
        {"oversized", {"image/png", PNG_BYTES + std::string(CLIPBOARD_IMAGE_LIMIT, '\0')}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        w.shell.clipboard->image = c.image;
        std::optional<std::string> png = w.app.clipboard_png();
        ASSERT_EQ(png.has_value(), c.png);
        if (!png) continue;
        std::span bytes(reinterpret_cast<const uint8_t*>(png->data()), png->size());
        // A PNG is passed on byte for byte and not encoded again.
        if (c.image.mime == "image/png") { EXPECT_EQ(*png, c.image.bytes); }
        auto decoded = preview::decode_image_bytes(bytes);
        ASSERT_TRUE(decoded);
        if (c.image.mime == "image/bmp") {
            // Two pixels of four bytes each. Red first and blue second shows that BMP's blue,
            // green, red order was turned round, and the alpha is filled in as opaque.
            ASSERT_EQ(decoded->pixels.size(), 8u);
            EXPECT_EQ(std::vector<uint8_t>(decoded->pixels.begin(), decoded->pixels.end()),
                      (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
        }
    }
}

TEST(MarkdownPaste, FilesAreLinkedAndOutsideImagesCopiedBesideTheDocument) {
    Window w;
    fs::path notes = w.write("proj/docs/notes.md", "");
    fs::path inside = w.write("proj/pic.png");
    fs::path shot = w.write("outside/shot.png", "png");
    fs::path text = w.write("outside/read me.txt");
    w.open_folder("proj");
    w.open("", notes);
    w.put_list(w.uri(inside) + "\n" + w.uri(shot) + "\n" + w.uri(text));
    w.app.paste();
    EXPECT_EQ(read_file(w.dir / "proj/docs/shot.png"), "png");
    // The picture inside the folder is linked relative to the document and the outside one by its
    // copy's name. The text file stays where it is, and its absolute path stands in angle brackets
    // because Markdown ends a bare address at a space.
    EXPECT_EQ(w.content(), "![pic](../pic.png) ![shot](shot.png) [read me.txt](<" + text.string() + ">)");
    EXPECT_TRUE(w.indexed("docs/shot.png"));

    // One path: its label is selected, so that typing replaces it.
    w.app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::SelectAll));
    w.put_list(w.uri(inside));
    w.app.paste();
    EXPECT_EQ(w.content(), "![pic](../pic.png)");
    // In "![pic]" the label covers characters 2 to 5, right after the exclamation mark and the
    // bracket.
    EXPECT_EQ(w.app.active_document()->primary(), (editor::Selection{2, 5}));
}

TEST(MarkdownPaste, FilesIntoOtherDocumentsAreTheirPaths) {
    Window w;
    fs::path a = w.write("a.txt"), b = w.write("b c.png");
    // A source file and a document without a path; neither is Markdown, so no link is written for
    // either.
    for (std::optional<fs::path> path :
         {std::optional<fs::path>(w.dir / "code.py"), std::optional<fs::path>()}) {
        w.open("", path);
        w.put_list(w.uri(a) + "\n" + w.uri(w.dir) + "/b%20c.png");
        w.app.paste();
        // One absolute path per line, with %20 turned back into a space.
        EXPECT_EQ(w.content(), a.string() + "\n" + b.string());
    }
}

TEST(MarkdownPaste, AFailingCopyInsertsNothing) {
    Window w;
    fs::path notes = w.write("proj/notes.md", "");
    w.open_folder("proj");
    // Opened after the folder, so that the focus is in the document and the paste goes there.
    w.open("", notes);
    w.put_list("file:///nonexistent-zand/gone.png");
    w.app.paste();
    // The copy is made before the text is inserted, so a failure leaves no link to a missing file.
    EXPECT_EQ(w.content(), "");
    ASSERT_TRUE(w.error());
    EXPECT_TRUE(w.error()->starts_with("Couldn’t copy “gone.png”: ")) << *w.error();
}

TEST(MarkdownPaste, AnImagePastedTwiceMakesTwoLinkedFiles) {
    Window w;
    fs::path notes = w.write("notes/n.md", "");
    w.open("", notes);
    w.put_image("image/png", PNG_BYTES);
    w.app.paste();
    EXPECT_EQ(w.content(), "![image](image.png)");
    // The label "image" is selected, characters 2 to 7.
    EXPECT_EQ(w.app.active_document()->primary(), (editor::Selection{2, 7}));
    // The space replaces the selected label and leaves a plain caret, so the second paste adds a
    // link and does not overwrite the selection.
    w.app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, " "));
    w.app.paste();
    size_t files = 0;
    // The second file's name is not fixed here; each picture found only has to hold the same bytes
    // and be linked under the name it has.
    for (const fs::directory_entry& entry : fs::directory_iterator(w.dir / "notes"))
        if (entry.path().extension() == ".png") {
            ++files;
            EXPECT_EQ(read_file(entry.path()), PNG_BYTES);
            EXPECT_NE(w.content().find("](" + entry.path().filename().string() + ")"), std::string::npos);
        }
    EXPECT_EQ(files, 2u);
}

TEST(MarkdownPaste, ImageRefusals) {
    struct Case {
        const char* what;
        std::optional<std::string> path;
        ClipboardImage image;
        // Empty when the paste is to do nothing without a notice, as for bytes that are no image
        // despite their type.
        std::optional<std::string> info;
    } cases[] = {
        {"plain text file", "t.txt", {"image/png", PNG_BYTES}, message("editor-paste-image-markdown-only")},
        {"unsaved Markdown",
         std::nullopt,
         {"image/png", PNG_BYTES},
         message("editor-paste-image-save-first")},
        {"no image", "n.md", {"image/png", "GIF89a but text"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        // The path is given to the document only and no file is written, so the folder is still
        // empty at the end unless the paste saved a picture.
        editor::Document& doc = w.open("", c.path ? std::optional(w.dir / *c.path) : std::nullopt);
        // Makes the document Markdown although it has no path, which leaves the missing place on
        // disk as the only reason to refuse.
        if (!c.path) doc.detect_language("untitled.md");
        w.shell.clipboard->image = c.image;
        w.app.paste();
        EXPECT_EQ(w.info(), c.info);
        EXPECT_EQ(w.content(), "");
        EXPECT_TRUE(fs::is_empty(w.dir));
    }
    // The cases compare two lookups of the same id, which would agree even on a wrong text, so the
    // wording is checked once by itself.
    EXPECT_EQ(message("editor-paste-image-markdown-only"),
              "Images can only be pasted into Markdown files or the file tree");
}
