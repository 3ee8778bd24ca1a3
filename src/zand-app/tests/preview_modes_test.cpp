// The active tab's preview mode: the preview command, the remembered mode
// in state.json, the SVG image carried between the split pane and the tab,
// the source kept at the preview's line, and who takes the keys.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-preview/image/rgba_image.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
namespace fs = std::filesystem;
using editor::PreviewMode;

namespace {

// An app on default settings without a window on screen. Tests that need a real layout add one
// with give_window.
App window() {
    return App::create(std::nullopt, BenchRun{}, config::Settings{});
}

// A file that can't be opened reads as an empty string, not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Just a format and a size: the tests compare the shared pointer, so they need no drawn picture.
std::shared_ptr<const preview::PreviewImage> svg_image() {
    preview::SvgPreview svg;
    svg.format = "SVG";
    svg.width = 10;
    svg.height = 10;
    return std::make_shared<const preview::PreviewImage>(std::move(svg));
}

const char* const UNSUPPORTED = "Only SVG, Markdown, CSV, and TSV files can be previewed";

} // namespace

// Only Preview goes back to Source; from Split the command goes to Preview, not to Source. The
// result also becomes the default for documents opened later.
TEST(PreviewModes, TheCommandTogglesBetweenSourceAndPreview) {
    struct Case {
        const char* path;
        PreviewMode from;
        PreviewMode to;
    };
    using enum PreviewMode;
    const Case cases[] = {
        {"/tmp/n.md", Source, Preview},  {"/tmp/n.md", Preview, Source}, {"/tmp/n.md", Split, Preview},
        {"/tmp/t.csv", Preview, Source}, {"/tmp/t.csv", Split, Preview}, {"/tmp/p.svg", Split, Preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + std::to_string(int(c.from)));
        App app = window();
        editor::Document& doc = open_document(app, "a,b\n", c.path);
        // The starting mode is set on the document itself, so the default mode checked below can
        // only come from the toggle.
        doc.set_preview_mode(c.from);
        app.toggle_preview();
        EXPECT_EQ(doc.preview_mode(), c.to);
        EXPECT_EQ(app.documents.default_preview_mode, c.to);
        EXPECT_FALSE(app.notices.info.text);
    }
    // With no document open the command does nothing, and doesn't complain about the file type
    // either.
    App empty = window();
    empty.toggle_preview();
    EXPECT_FALSE(empty.notices.info.text);
}

// state.json holds "preview", "split" or no key; a text file shows the
// notice, and only Source (what it shows anyway) is recorded.
TEST(PreviewModes, TheChosenModeIsRememberedInTheStateFile) {
    test_support::TempDir dir;
    App app = window();
    // The zand folder doesn't exist yet, so the first write has to create it as well as the file.
    app.state_path = dir.path() / "zand" / "state.json";
    app.state.previewMode = "split";
    editor::Document& notes = open_document(app, "# Notes\n", "/tmp/notes.md");

    // One call changes four places that have to agree: the document, the file, the state in memory
    // and the default for new documents.
    app.set_preview_mode(PreviewMode::Preview);
    EXPECT_EQ(notes.preview_mode(), PreviewMode::Preview);
    EXPECT_NE(read_file(*app.state_path).find("\"previewMode\": \"preview\""), std::string::npos);
    EXPECT_EQ(app.state.previewMode, "preview");
    EXPECT_EQ(app.documents.default_preview_mode, PreviewMode::Preview);

    app.set_preview_mode(PreviewMode::Split);
    EXPECT_EQ(config::AppState::read(*app.state_path).previewMode, "split");

    app.set_preview_mode(PreviewMode::Source);
    EXPECT_EQ(read_file(*app.state_path).find("previewMode"), std::string::npos);
    EXPECT_EQ(app.documents.default_preview_mode, PreviewMode::Source);

    // A text file: each refused mode says so and leaves the file alone.
    app.set_preview_mode(PreviewMode::Preview);
    open_document(app, "plain\n", "/tmp/a.txt");
    // With the file gone, its mere presence tells whether a later call wrote it. The default is
    // still Preview from the call before the text file was opened, so a refused Split that changed
    // it would show.
    fs::remove(*app.state_path);
    for (PreviewMode mode : {PreviewMode::Preview, PreviewMode::Split}) {
        // Cleared on each round, so that the notice from the first mode can't pass for one from
        // the second.
        app.notices.info.text.reset();
        app.set_preview_mode(mode);
        EXPECT_EQ(app.notices.info.text, std::optional<std::string>(UNSUPPORTED));
        EXPECT_FALSE(fs::exists(*app.state_path));
        EXPECT_EQ(app.documents.default_preview_mode, PreviewMode::Preview);
    }
    app.toggle_preview();
    EXPECT_EQ(app.notices.info.text, std::optional<std::string>(UNSUPPORTED));
    EXPECT_FALSE(fs::exists(*app.state_path));
    // Source is accepted for a text file although its view doesn't change: the file is written
    // again, the default leaves Preview and the remembered mode is dropped.
    app.set_preview_mode(PreviewMode::Source);
    EXPECT_TRUE(fs::exists(*app.state_path));
    EXPECT_EQ(app.documents.default_preview_mode, PreviewMode::Source);
    EXPECT_FALSE(app.state.previewMode);
}

TEST(PreviewModes, AStateFileThatCannotBeWrittenStillChangesTheMode) {
    test_support::TempDir dir;
    // A file where the state folder should be: no one can create it.
    editor::test::write_file(dir.path() / "zand", "not a folder");
    App app = window();
    app.state_path = dir.path() / "zand" / "state.json";
    editor::Document& notes = open_document(app, "# Notes\n", "/tmp/notes.md");
    // Capturing covers just the one call, so output from the set-up can't get in front of the
    // expected message.
    testing::internal::CaptureStderr();
    app.set_preview_mode(PreviewMode::Preview);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means that
    // the output begins with the prefix.
    EXPECT_EQ(err.rfind("zand: 无法记下最近打开的目录：", 0), 0u) << err;
    // The 1 stands for the closing line feed: some reason must come between the prefix and the end
    // of the line.
    EXPECT_GT(err.size(), std::string("zand: 无法记下最近打开的目录：").size() + 1);
    EXPECT_EQ(err.back(), '\n');
    // The failed write is reported and nothing else is undone: document, default and state in
    // memory all hold the new mode for this session.
    EXPECT_EQ(notes.preview_mode(), PreviewMode::Preview);
    EXPECT_EQ(app.documents.default_preview_mode, PreviewMode::Preview);
    EXPECT_EQ(app.state.previewMode, "preview");
}

// The remembered mode reaches every document that finishes loading,
// whichever way it was opened.
TEST(PreviewModes, ARememberedPreviewAppliesToAFileOpenedLater) {
    test_support::TempDir dir;
    const fs::path notes = fs::canonical(dir.path()) / "notes.md";
    const fs::path text = fs::canonical(dir.path()) / "a.txt";
    editor::test::write_file(notes, "# Notes\n");
    editor::test::write_file(text, "plain\n");
    // "side" isn't a mode name, and an unknown name gives Source instead of an error.
    for (auto [name, mode] :
         {std::pair{"preview", PreviewMode::Preview}, std::pair{"split", PreviewMode::Split},
          std::pair{"side", PreviewMode::Source}}) {
        SCOPED_TRACE(name);
        App app = window();
        // The default has to be set before the load, because that is when a document takes it on.
        app.documents.default_preview_mode = preview_mode_named(std::string(name));
        app.documents.active = app.documents.open_path(notes);
        app.load_active_tab_if_pending();
        EXPECT_EQ(app.active_document()->preview_mode(), mode);
        // The default is still the remembered mode here, yet a text file can't be previewed and
        // stays in Source.
        app.documents.active = app.documents.open_path(text);
        app.load_active_tab_if_pending();
        EXPECT_EQ(app.active_document()->preview_mode(), PreviewMode::Source);
    }
}

// Split to Preview and back hands the loaded picture over both ways.
TEST(PreviewModes, AnSvgImageMovesWithTheMode) {
    App app = window();
    editor::Document& doc = open_document(app, "<svg/>", "/tmp/p.svg");
    doc.set_preview_mode(PreviewMode::Preview);
    const auto image = svg_image();
    // The picture counts as loaded already, so each switch below has something to hand over.
    doc.image_preview = editor::ImagePreviewReady{image};

    app.apply_preview_mode(PreviewMode::Split);
    const SplitSvgPreview& split = app.previews->split_svg;
    EXPECT_TRUE(split.current_for(doc));
    // The same pointer, so the picture was passed on and not loaded a second time. The document
    // lets go of it, which leaves one holder at a time.
    EXPECT_EQ(split.image, image);
    EXPECT_FALSE(split.pending);
    EXPECT_FALSE(doc.image_preview);

    app.apply_preview_mode(PreviewMode::Preview);
    ASSERT_TRUE(doc.image_preview);
    auto* ready = std::get_if<editor::ImagePreviewReady>(&*doc.image_preview);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->image, image);
    // A picture shown alone has no text on screen to type into, so the document is locked; going
    // to Source below unlocks it and drops the picture.
    EXPECT_TRUE(doc.read_only);

    app.apply_preview_mode(PreviewMode::Source);
    EXPECT_FALSE(doc.read_only);
    EXPECT_FALSE(doc.image_preview);
}

TEST(PreviewModes, EnteringAndLeavingPreviewResetsThePreviewsMarks) {
    App app = window();
    editor::Document& doc = open_document(app, "# a\n", "/tmp/n.md");
    MarkdownPreviewState& md = app.previews->markdown_preview;
    // The marks are set by hand first, since a fresh state would pass the checks without any
    // reset.
    md.focused = true;
    md.task_scroll = PreviewTaskScroll{doc.id, 0, 1};
    md.edited_from_preview = doc.id;
    app.apply_preview_mode(PreviewMode::Preview);
    EXPECT_FALSE(md.focused);
    EXPECT_FALSE(md.task_scroll);
    EXPECT_FALSE(md.edited_from_preview);
    // Unlike the marks above, this one is set on entering Preview, and it holds the document's id.
    EXPECT_EQ(md.scroll_to_source, std::optional<uint64_t>(doc.id));
    // A Markdown document edited through its preview stays writable.
    EXPECT_FALSE(doc.read_only);
}

// Whether keys, find and copy go to the rendered preview: only a Markdown
// preview on screen takes them, edited in place it never does.
TEST(PreviewModes, WhoTakesTheKeys) {
    struct Case {
        const char* what;
        const char* path;
        PreviewMode mode;
        bool window;
        bool read_only;
        bool focused;
        bool takes_input;
        bool preview_focused;
    };
    using enum PreviewMode;
    // The last two columns are never both true. Split takes the keys when it is focused and has
    // room; Preview alone takes them when the document is read-only, even unfocused. A writable
    // Markdown document in Preview counts as edited in place instead, and its keys go to the
    // source. Other file types give false for both, even with the focus mark set.
    const Case cases[] = {
        {"a text file", "/tmp/a.txt", Preview, true, false, true, false, false},
        {"an SVG picture", "/tmp/p.svg", Preview, true, false, true, false, false},
        {"a table", "/tmp/t.csv", Preview, true, false, true, false, false},
        {"Markdown source", "/tmp/n.md", Source, true, false, true, false, false},
        {"Markdown beside the source, focused", "/tmp/n.md", Split, true, false, true, true, false},
        {"Markdown beside the source, unfocused", "/tmp/n.md", Split, true, false, false, false, false},
        {"Markdown split without room for the preview", "/tmp/n.md", Split, false, false, true, false, false},
        {"Markdown edited in place", "/tmp/n.md", Preview, true, false, false, false, true},
        {"Markdown read-only alone", "/tmp/n.md", Preview, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shell::FakeShell shell;
        App app = window();
        if (c.window) give_window(shell, app);
        editor::Document& doc = open_document(app, "# a\n", c.path);
        doc.read_only = c.read_only;
        doc.set_preview_mode(c.mode);
        // Whether the preview has room beside the source is decided by the layout, so it must be
        // brought up to date after the mode changes.
        app.relayout();
        app.previews->markdown_preview.focused = c.focused;
        EXPECT_EQ(app.preview_takes_input(), c.takes_input);
        EXPECT_EQ(app.markdown_preview_focused(), c.preview_focused);
    }
    // Without a document both questions are answered with no.
    App none = window();
    EXPECT_FALSE(none.preview_takes_input());
    EXPECT_FALSE(none.markdown_preview_focused());
}

// The fractional line at the preview's top comes to the source's top,
// its fraction spread over the line's rows, within the scroll range.
TEST(PreviewModes, TheSourceIsAlignedWithAPreviewLine) {
    shell::FakeShell shell;
    App app = window();
    give_window(shell, app);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    editor::Document& doc = open_document(app, text, "/tmp/n.md");
    app.relayout();
    struct Case {
        float line;
        float rows;
    };
    const float most = app.max_scroll_rows();
    // Leaves room to scroll well past row 10, or the first case would be cut off by the range and
    // prove nothing.
    ASSERT_GT(most, 50);
    // Lines outside the text end at the nearest limit. NaN needs care of its own: its comparisons
    // are all false, so it would pass through an ordinary clamp unchanged, and it has to become 0.
    for (const Case& c : {Case{10.25f, 10.25f}, Case{0, 0}, Case{-4, 0}, Case{5000, most}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.line);
        EXPECT_FLOAT_EQ(align_source_with_preview(app, c.line), c.rows);
        EXPECT_FLOAT_EQ(doc.scroll_y, c.rows);
    }
}

// Leaving Preview, the source line at the preview's scroll comes to the
// top of the editor; another document's layout moves nothing.
TEST(PreviewModes, LeavingPreviewKeepsTheLineThePreviewShowed) {
    for (bool own_layout : {true, false}) {
        SCOPED_TRACE(own_layout);
        shell::FakeShell shell;
        App app = window();
        give_window(shell, app);
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "line " + std::to_string(i) + "\n\n";
        editor::Document& doc = open_document(app, text, "/tmp/n.md");
        doc.set_preview_mode(PreviewMode::Preview);
        app.relayout();
        MarkdownPreviewState& md = app.previews->markdown_preview;
        // The state belongs to the document whose id it was reset with. An id one higher stands
        // for a layout left over from another document, which must leave the source at 0.
        md.reset(own_layout ? doc.id : doc.id + 1);
        PreviewLayout layout;
        layout.block_lines = {0, 100};
        layout.block_tops = {0, 1000};
        layout.content_height = 2000;
        md.layout = std::move(layout);
        // A view 400 high over content of 2000 can scroll to 1600, so the 500 set below isn't cut
        // off.
        md.viewport = {0, 0, 800, 400};
        md.content_height = 2000;
        md.set_scroll(500);
        app.apply_preview_mode(PreviewMode::Split);
        EXPECT_EQ(doc.preview_mode(), PreviewMode::Split);
        EXPECT_FLOAT_EQ(doc.scroll_y, own_layout ? 50.0f : 0.0f);
    }
}
