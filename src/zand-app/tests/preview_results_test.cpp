// The frame's preview requests and the results coming back: one job per
// document version, results filed by document id and version (never by
// arrival order), and the small operations of the Markdown preview state.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
using editor::PreviewMode;

namespace {

// A window of 1280 × 820 whose jobs run on the pool and post to `posted`.
struct PreviewWindow {
    // Members are destroyed in reverse order: the app goes first, while the event queue behind its
    // proxy and the shell it was given still exist. Keep `app` last.
    shell::FakeShell shell;
    PostedEvents posted;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    // The proxy is replaced after the window is given, so events from finished jobs land in
    // `posted`, where a test can wait for them instead of sleeping.
    PreviewWindow() {
        give_window(shell, app);
        app.proxy = posted.proxy();
    }
    MarkdownPreviewState& md() { return app.previews->markdown_preview; }
    // The mode is set before the layout runs, so that layout already reflects it. No job starts
    // here; that takes a call to `frame()`, which lets a test read the state before the first
    // request.
    editor::Document& open(std::string_view text, const char* path, PreviewMode mode) {
        editor::Document& doc = open_document(app, text, path);
        doc.set_preview_mode(mode);
        app.relayout();
        return doc;
    }
    // Lays out first, then asks for previews, and takes no results. Calling it twice in a row
    // therefore shows what a frame does while a job is still out.
    void frame() {
        app.relayout();
        app.request_previews();
    }
    // Waits for `count` jobs to report, then hands their event to the window.
    void take(size_t count) {
        // Blocks until the pool has reported. The event handed on below is built here rather than
        // read from the queue; it carries no result, since the results wait in the app's channels.
        posted.wait_for(count);
        UserEvent event(UserEvent::PreviewReady{});
        app.handle_user_event(event);
    }
};

// An app without the shell window and event queue of `PreviewWindow`. Tests using it put results
// into the channels by hand and take them at once, so they fix exactly which result arrives and in
// what order.
App window() {
    return App::create(std::nullopt, BenchRun{}, config::Settings{});
}

// Parses on the calling thread and returns the same kind of shared pointer a `Parsed` message
// carries, so tests can check by pointer which document was kept.
std::shared_ptr<const preview::MarkdownDocument> markdown(std::string_view text) {
    return std::make_shared<const preview::MarkdownDocument>(preview::build_markdown_document(text));
}

// Four bytes for each pixel, all zero: 10 × 10 gives 400 bytes. The cast widens the width first,
// so the product is computed in `size_t`.
std::shared_ptr<const preview::RgbaImage> pixels(uint32_t width, uint32_t height) {
    return std::make_shared<const preview::RgbaImage>(
        preview::RgbaImage{std::vector<uint8_t>(size_t(width) * height * 4), width, height});
}

// Only the size is filled in. Tests that use it look at ids, versions and pointers, never at what
// the picture shows.
preview::PreviewImage raster(uint32_t width) {
    preview::RasterPreview image;
    image.width = width;
    image.height = 1;
    return image;
}

} // namespace

TEST(PreviewRequests, MarkdownInSourceIsNotParsedSplitStartsOneParse) {
    PreviewWindow w;
    // A heading and a paragraph, which is where the two blocks expected after the parse come from.
    editor::Document& doc = w.open("# Title\n\ntext\n", "/tmp/notes.md", PreviewMode::Source);
    w.frame();
    // The frame ran with a Markdown document active, yet the state belongs to no document: in
    // Source mode it isn't even claimed.
    EXPECT_FALSE(w.md().document_id);
    EXPECT_FALSE(w.md().pending_version);

    w.app.apply_preview_mode(PreviewMode::Split);
    // The mode change has laid out the window by itself; the pane has its width before the next
    // `frame()`.
    ASSERT_GT(w.app.layout.split_preview.width, 0);
    w.frame();
    // The second frame finds the version already pending and leaves it alone.
    w.frame();
    EXPECT_EQ(w.md().document_id, std::optional<uint64_t>(doc.id));
    EXPECT_EQ(w.md().pending_version, std::optional<uint64_t>(doc.version()));
    w.take(1);
    EXPECT_FALSE(w.md().pending_version);
    EXPECT_EQ(w.md().parsed_version, std::optional<uint64_t>(doc.version()));
    ASSERT_TRUE(w.md().document);
    EXPECT_EQ(w.md().document->blocks.size(), 2u);
    // Parsed: the next frames start nothing.
    w.frame();
    EXPECT_FALSE(w.md().pending_version);

    // Back to Source: the preview state lets go.
    w.app.apply_preview_mode(PreviewMode::Source);
    // Letting go happens in the frame's request step, which sees that the active document no
    // longer shows a preview.
    w.frame();
    EXPECT_FALSE(w.md().document_id);
    EXPECT_FALSE(w.md().document);
}

// Two edits while a parse runs: its result is taken, then one job for the
// latest version; a stale result never replaces a newer document.
TEST(PreviewRequests, EditsDuringAParseWaitForItsResult) {
    PreviewWindow w;
    editor::Document& doc = w.open("one\n", "/tmp/notes.md", PreviewMode::Preview);
    w.frame();
    // Kept as a number because `doc.version()` moves on with the edits below, while the running
    // job still carries this one.
    const uint64_t first = doc.version();
    type_text(doc, "one\n\ntwo\n");
    type_text(doc, "one\n\ntwo\n\nthree\n");
    // The document is now newer than the job in flight, but a pending version blocks another
    // request. Typing quickly therefore costs one parse at a time, not one for each edit.
    w.frame();
    EXPECT_EQ(w.md().pending_version, std::optional<uint64_t>(first));
    w.take(1);
    // The result is accepted although the text has moved on: it matches the pending version, and
    // an older preview is better than none. Its single block is the "one" that was there when the
    // job started.
    EXPECT_EQ(w.md().parsed_version, std::optional<uint64_t>(first));
    ASSERT_TRUE(w.md().document);
    EXPECT_EQ(w.md().document->blocks.size(), 1u);

    w.frame();
    // Both edits end up in this one job, as the request reads the document's current version.
    EXPECT_EQ(w.md().pending_version, std::optional<uint64_t>(doc.version()));
    // A late result of an older version is dropped.
    w.app.results.markdown.sender.send(
        {MarkdownPreviewMessage::Parsed{markdown("stale"), doc.id, first + 1}});
    // The job may report before or after the stale message is sent. Either order has to end the
    // same way, because `first + 1` is not the version being waited for; the three blocks are
    // "one", "two" and "three".
    w.take(1);
    EXPECT_EQ(w.md().parsed_version, std::optional<uint64_t>(doc.version()));
    ASSERT_TRUE(w.md().document);
    EXPECT_EQ(w.md().document->blocks.size(), 3u);
}

TEST(PreviewResults, AFailedParseKeepsThePreviousDocument) {
    App app = window();
    editor::Document& doc = open_document(app, "# a\n", "/tmp/notes.md");
    doc.set_preview_mode(PreviewMode::Preview);
    MarkdownPreviewState& md = app.previews->markdown_preview;
    // Ties the state to the document. Results are matched against this id, so it has to be set
    // before the fields below imitate a finished parse and a second one in flight.
    md.reset(doc.id);
    auto shown = markdown("# a\n");
    md.document = shown;
    md.parsed_version = 0;
    md.pending_version = doc.version();
    // A null document is how a parse reports failure. Id and version match what is pending, so the
    // message is taken and not dropped as stale.
    app.results.markdown.sender.send({MarkdownPreviewMessage::Parsed{nullptr, doc.id, doc.version()}});
    // Cleared so that the flag checked below can only come from taking the result.
    app.needs_redraw = false;
    app.take_preview_results();
    EXPECT_EQ(app.notices.info.text,
              std::optional<std::string>("Couldn’t parse the Markdown preview; showing the previous result"));
    // Compares pointers: the very same document stays, not an equal one parsed again.
    EXPECT_EQ(md.document, shown);
    // The parsed version moves on even though the document didn't, so it means "last version
    // tried" and not "version shown".
    EXPECT_EQ(md.parsed_version, std::optional<uint64_t>(doc.version()));
    EXPECT_FALSE(md.pending_version);
    EXPECT_TRUE(app.needs_redraw);
    // The failure counts as parsed: no new job until the text changes.
    app.request_previews();
    EXPECT_FALSE(md.pending_version);
}

TEST(PreviewRequests, TypingInAnSvgWhileItsLoadRunsSubmitsNothingMore) {
    PreviewWindow w;
    editor::Document& doc = w.open(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)",
                                   "/tmp/pic.svg", PreviewMode::Split);
    w.frame();
    // A reference, so the checks below read the live state after each frame and result.
    const SplitSvgPreview& split = w.app.previews->split_svg;
    const uint64_t first = doc.version();
    EXPECT_EQ(split.pending, std::optional<uint64_t>(first));
    type_text(doc, R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4"/>)");
    w.frame();
    EXPECT_EQ(split.pending, std::optional<uint64_t>(first));
    w.take(1);
    EXPECT_FALSE(split.pending);
    // The picture is stored under the version it was loaded from, not the document's current one.
    // That difference makes `current_for` false and lets the next frame ask again.
    EXPECT_EQ(split.version, first);
    ASSERT_TRUE(split.image);
    EXPECT_FALSE(split.current_for(doc));
    w.frame();
    EXPECT_EQ(split.pending, std::optional<uint64_t>(doc.version()));
    w.take(1);
    EXPECT_TRUE(split.current_for(doc));
    // An error of a later load keeps the picture.
    const auto image = split.image;
    // Sets up a load in flight for a version the document hasn't reached. The error sent next
    // carries the same version, so it passes the match with the pending load.
    w.app.previews->split_svg.pending = doc.version() + 1;
    w.app.results.svg_panes.sender.send({doc.id, doc.version() + 1, preview::PreviewImageError{"broken"}});
    w.app.take_preview_results();
    EXPECT_EQ(split.image, image);
    // Picture and error are held side by side: the pane can report the failure and still have the
    // last good picture.
    EXPECT_EQ(split.error, std::optional<std::string>("broken"));
}

TEST(PreviewRequests, TablesAndPicturesAreReadOncePerVersion) {
    PreviewWindow w;
    editor::Document& table = w.open("a,b\n1,2\n", "/tmp/t.csv", PreviewMode::Preview);
    w.frame();
    w.frame();
    // Reads in flight are kept as pairs of document id and version. The second frame meets its own
    // pair and adds nothing.
    EXPECT_EQ(w.app.previews->table_reads.size(), 1u);
    w.take(1);
    EXPECT_TRUE(w.app.previews->table_reads.empty());
    ASSERT_TRUE(std::holds_alternative<editor::TableLoaded>(table.table_preview->source));
    // The pair is gone now, so what stops a second read is the loaded table itself.
    w.frame();
    EXPECT_TRUE(w.app.previews->table_reads.empty());

    editor::Document& picture = w.open(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)",
                                       "/tmp/pic.svg", PreviewMode::Preview);
    w.frame();
    w.frame();
    // An SVG in Preview mode goes through `image_loads` and the document's own `image_preview`; in
    // Split mode it goes through `split_svg`.
    EXPECT_EQ(w.app.previews->image_loads.size(), 1u);
    w.take(1);
    EXPECT_TRUE(w.app.previews->image_loads.empty());
    ASSERT_TRUE(picture.image_preview);
    EXPECT_TRUE(std::holds_alternative<editor::ImagePreviewReady>(*picture.image_preview));
}

// Document pictures: only the loading document at the sent version takes
// one; the pending pair goes either way.
TEST(PreviewResults, DocumentPicturesAreFiledByIdAndVersion) {
    App app = window();
    editor::Document& doc = open_document(app, "<svg/>", "/tmp/pic.svg");
    doc.set_preview_mode(PreviewMode::Preview);
    PreviewPanes& panes = *app.previews;
    const uint64_t v = doc.version();
    // Two loads as if in flight. No open document has the id `doc.id + 50`, which stands for one
    // closed in the meantime.
    panes.image_loads = {{doc.id, v}, {doc.id + 50, 1}};
    app.results.document_previews.sender.send({doc.id + 50, 1, raster(1)}); // closed before it finished
    app.results.document_previews.sender.send({doc.id, v + 1, raster(2)});  // another version
    app.take_preview_results();
    // The closed document's pair is removed although nothing can take its picture; otherwise it
    // would stay in the set for good. The result for `v + 1` matches no pair, so the real load is
    // still awaited.
    EXPECT_EQ(panes.image_loads, (std::set<DocumentVersion>{{doc.id, v}}));
    // `set_preview_mode` left the picture pending, and the result for another version didn't
    // change that.
    EXPECT_TRUE(std::holds_alternative<editor::ImagePreviewPending>(*doc.image_preview));
    app.results.document_previews.sender.send({doc.id, v, preview::PreviewImageError{"bad"}});
    app.take_preview_results();
    EXPECT_TRUE(panes.image_loads.empty());
    auto* failed = std::get_if<editor::ImagePreviewFailed>(&*doc.image_preview);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "bad");

    // An image file's failure replaces its placeholder's message.
    editor::Document& photo = open_document(app, "", "/tmp/photo.png");
    photo.unsupported = editor::UnsupportedFile{editor::UnsupportedKind::Image, 0, {}};
    // No pair is added to `image_loads` this time. The pending state and the matching version are
    // enough for the photo to take its result.
    photo.image_preview = editor::ImagePreviewPending{};
    app.results.document_previews.sender.send(
        {photo.id, photo.version(), preview::PreviewImageError{"truncated"}});
    app.take_preview_results();
    // Unlike the SVG above, which keeps a `Failed` state, a file shown as unsupported drops its
    // image state and carries the message in `reason`.
    EXPECT_FALSE(photo.image_preview);
    ASSERT_TRUE(photo.unsupported);
    EXPECT_EQ(photo.unsupported->reason, "truncated");
}

TEST(PreviewResults, ATableKeepsItsSheetWithinTheWorkbook) {
    struct Case {
        uint64_t sheets;
        uint64_t selected;
        uint64_t expect;
    };
    // Sheet 5 of 3 falls back to the last index, 2; sheet 1 exists and stays. With no sheets the
    // answer is 0, a case of its own because `sheets - 1` on an unsigned count would wrap round.
    for (const Case& c : {Case{3, 5, 2}, Case{3, 1, 1}, Case{0, 4, 0}}) {
        SCOPED_TRACE(c.selected);
        App app = window();
        editor::Document& doc = open_document(app, "a\n", "/tmp/t.csv");
        doc.set_preview_mode(PreviewMode::Preview);
        // Chosen before the result arrives, as when a workbook is read again after an edit and has
        // fewer sheets than before.
        doc.table_preview->view.sheet = c.selected;
        std::vector<preview::TableSheet> sheets;
        for (uint64_t i = 0; i < c.sheets; ++i)
            sheets.push_back((*preview::parse_delimited_table("a", std::nullopt))[0]);
        app.results.tables.sender.send({doc.id, doc.version(), std::move(sheets)});
        app.take_preview_results();
        EXPECT_EQ(doc.table_preview->view.sheet, c.expect);
        // An empty workbook counts as loaded too, not as a failure.
        EXPECT_TRUE(std::holds_alternative<editor::TableLoaded>(doc.table_preview->source));
    }
    App app = window();
    editor::Document& doc = open_document(app, "a\n", "/tmp/t.csv");
    doc.set_preview_mode(PreviewMode::Split);
    app.results.tables.sender.send({doc.id, doc.version() + 1, preview::TableWorkbook{}}); // stale
    // The channel carries either a workbook or an error text, and `std::unexpected` selects the
    // error. Both messages are taken in one call, in the order sent.
    app.results.tables.sender.send({doc.id, doc.version(), std::unexpected(std::string("unreadable"))});
    app.take_preview_results();
    auto* failed = std::get_if<editor::TableFailed>(&doc.table_preview->source);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "unreadable");
}

// The image pane's pixels count only for the active document's current
// picture; the request in flight clears when its own size comes back.
TEST(PreviewResults, ImagePaneRendersFollowTheActivePicture) {
    App app = window();
    editor::Document& doc = open_document(app, "<svg/>", "/tmp/pic.svg");
    doc.set_preview_mode(PreviewMode::Preview);
    auto shown = std::make_shared<const preview::PreviewImage>(raster(4));
    // Same size and content as `shown` but a different object, so only the pointer can tell the
    // two apart.
    auto other = std::make_shared<const preview::PreviewImage>(raster(4));
    doc.image_preview = editor::ImagePreviewReady{shown};
    PreviewPanes& panes = *app.previews;
    panes.render_request = PreviewRenderRequest{doc.id, shown, 8, 8};
    // Document id and size both match the request, yet the source picture is not the one shown.
    // The result is dropped and the request stays open for the right one.
    app.results.image_renders.sender.send({other, doc.id, preview::RgbaImage{{}, 8, 8}});
    app.take_preview_results();
    EXPECT_TRUE(panes.render_request);
    EXPECT_FALSE(panes.rendered_preview);
    // 256 bytes are 8 × 8 pixels of four bytes each. Source, document and size now all agree with
    // the request.
    app.results.image_renders.sender.send(
        {shown, doc.id, preview::RgbaImage{std::vector<uint8_t>(256), 8, 8}});
    app.take_preview_results();
    EXPECT_FALSE(panes.render_request);
    ASSERT_TRUE(panes.rendered_preview);
    EXPECT_EQ(panes.rendered_preview->source, shown);
    EXPECT_EQ(panes.rendered_preview->width, 8u);
    ASSERT_TRUE(panes.rendered_preview->pixels);
}

// An image's renditions: the same size once and first, the four newest
// sizes kept; results for images not waiting are dropped.
TEST(PreviewResults, MarkdownImagesKeepFourRenditions) {
    App app = window();
    MarkdownPreviewState& md = app.previews->markdown_preview;
    md.images["a.png"] = PreviewImageEntry{PreviewImageEntry::Loading{}};
    md.images["gone.png"] = PreviewImageEntry{PreviewImageEntry::Failed{"x"}};
    auto source = std::make_shared<const preview::PreviewImage>(raster(2));
    // Takes each message before the next is sent, so every step below starts from the state the
    // previous one left.
    auto send = [&](MarkdownPreviewMessage m) {
        app.results.markdown.sender.send(std::move(m));
        app.take_preview_results();
    };
    send({MarkdownPreviewMessage::ImageRendered{"a.png", pixels(1, 1)}}); // still loading: dropped
    send({MarkdownPreviewMessage::ImageLoaded{"a.png", source}});
    // The entry left `Loading` with the message before, so this error can't replace a picture that
    // is already there.
    send({MarkdownPreviewMessage::ImageLoaded{"a.png", std::string("late")}}); // no longer loading
    send({MarkdownPreviewMessage::ImageLoaded{"gone.png", std::string("again")}});
    ASSERT_EQ(md.loaded_image_paths, std::vector<std::string>{"a.png"});
    // Refers into the map entry, so the checks below see each change. This works as long as the
    // entry stays `Loaded`; `std::get` throws if it isn't.
    auto& loaded = std::get<PreviewImageEntry::Loaded>(md.images["a.png"].state);
    EXPECT_EQ(loaded.source, source);
    EXPECT_EQ(std::get<PreviewImageEntry::Failed>(md.images["gone.png"].state).error, "x");

    // The size 10 × 10 is waiting twice. After two results of that size no copy may be left, while
    // 20 × 20, which has no result yet, stays.
    loaded.rendering = {{10, 10}, {20, 20}, {10, 10}};
    send({MarkdownPreviewMessage::ImageRendered{"a.png", pixels(10, 10)}});
    auto again = pixels(10, 10);
    send({MarkdownPreviewMessage::ImageRendered{"a.png", again}});
    EXPECT_EQ(loaded.rendering, (std::vector<std::pair<uint32_t, uint32_t>>{{20, 20}}));
    ASSERT_EQ(loaded.rendered.size(), 1u);
    // The second result of a size takes the place of the first instead of standing beside it.
    EXPECT_EQ(loaded.rendered[0].image, again);
    // Each new size goes to the front. After 40 the list is 40, 30, 20, 10; then 50 pushes out the
    // 10 at the end. None of these sizes is waiting, since 20 × 1 is not 20 × 20, and a loaded
    // image takes them all the same.
    for (uint32_t size : {20u, 30u, 40u, 50u})
        send({MarkdownPreviewMessage::ImageRendered{"a.png", pixels(size, 1)}});
    std::vector<uint32_t> widths;
    for (const RenderedRgba& r : loaded.rendered)
        widths.push_back(r.width);
    EXPECT_EQ(widths, (std::vector<uint32_t>{50, 40, 30, 20}));
}

// One PreviewReady empties all five channels, even of results nobody wants.
TEST(PreviewResults, OneEventDrainsEveryChannel) {
    App app = window();
    app.results.document_previews.sender.send({1, 1, raster(1)});
    app.results.svg_panes.sender.send({1, 1, raster(1)});
    // A null source and no pixels: the channel has to be emptied whatever its message holds.
    app.results.image_renders.sender.send({nullptr, 1, std::nullopt});
    app.results.markdown.sender.send({MarkdownPreviewMessage::Parsed{nullptr, 1, 1}});
    app.results.tables.sender.send({1, 1, preview::TableWorkbook{}});
    UserEvent event(UserEvent::PreviewReady{});
    app.handle_user_event(event);
    // `try_recv` returns nothing only when the channel is empty, so each of these checks would
    // catch a result left behind.
    EXPECT_FALSE(app.results.document_previews.receiver.try_recv());
    EXPECT_FALSE(app.results.svg_panes.receiver.try_recv());
    EXPECT_FALSE(app.results.image_renders.receiver.try_recv());
    EXPECT_FALSE(app.results.markdown.receiver.try_recv());
    EXPECT_FALSE(app.results.tables.receiver.try_recv());
    EXPECT_FALSE(app.notices.info.text) << "a parse nobody waited for says nothing";
}

TEST(MarkdownPreviewState, ScrollIsKeptPerDocumentWithinTheContent) {
    MarkdownPreviewState md;
    md.set_scroll(40);
    EXPECT_TRUE(md.scroll.empty()) << "no document shown";
    EXPECT_EQ(md.shown_scroll(), 0);
    md.reset(7);
    // The height of 400 sets the limit used below: the largest scroll is the content height less
    // 400, and never under 0.
    md.viewport = {0, 0, 300, 400};
    struct Case {
        float content;
        float y;
        float stored;
    };
    // Content of 300 fits the viewport, so 50 becomes 0. With 1000 the limit is 600: 250 passes,
    // 900 is cut to 600 and -5 is raised to 0.
    for (const Case& c : {Case{300, 50, 0}, Case{1000, 250, 250}, Case{1000, 900, 600}, Case{1000, -5, 0}}) {
        md.content_height = c.content;
        md.set_scroll(c.y);
        EXPECT_EQ(md.shown_scroll(), c.stored) << c.content << " " << c.y;
    }
    md.reset(8);
    EXPECT_EQ(md.shown_scroll(), 0);
    md.reset(7);
    EXPECT_EQ(md.shown_scroll(), 0) << "the last store was 0";
    md.content_height = 1000;
    md.set_scroll(100);
    // Shows another document in between. The 100 is stored under id 7, so coming back finds it.
    md.reset(9);
    md.reset(7);
    EXPECT_EQ(md.shown_scroll(), 100) << "a reset keeps the scrolls";
}

TEST(MarkdownPreviewState, ResetLetsGoOfTheDocumentAndItsImages) {
    MarkdownPreviewState md;
    md.reset(3);
    md.document = markdown("# a\n");
    md.parsed_version = 4;
    md.pending_version = 5;
    md.layout.emplace();
    // Puts one entry in the cache, so the zero count after the reset means something.
    md.layout_cache.paragraphs[1] = nullptr;
    md.images["a.png"] = PreviewImageEntry{};
    md.loaded_image_paths = {"a.png"};
    md.open_details = {11};
    md.focused = true;
    const uint64_t generation = md.image_generation;
    // Without an id the state belongs to no document, as after a switch back to Source.
    md.reset(std::nullopt);
    EXPECT_FALSE(md.document_id);
    EXPECT_FALSE(md.document);
    EXPECT_FALSE(md.parsed_version);
    EXPECT_FALSE(md.pending_version);
    EXPECT_FALSE(md.layout);
    EXPECT_EQ(md.layout_cache.entry_count(), 0u);
    EXPECT_TRUE(md.images.empty());
    EXPECT_TRUE(md.loaded_image_paths.empty());
    EXPECT_EQ(md.image_generation, generation + 1);
    // Opened details and the keyboard focus survive, unlike everything derived from the document.
    EXPECT_EQ(md.open_details.size(), 1u);
    EXPECT_TRUE(md.focused);
}

// Images load again under a new remote-image setting; the generation rises
// even when there was nothing to empty.
TEST(MarkdownPreviewState, ChangingRemoteImagesEmptiesTheImageCache) {
    App app = window();
    MarkdownPreviewState& md = app.previews->markdown_preview;
    md.images["https://x/a.png"] = PreviewImageEntry{};
    // A copy, so the app compares the changed settings with its own old ones.
    config::Settings changed = app.settings;
    changed.markdown.remote_images = false;
    app.apply_changed_settings(changed, changed);
    EXPECT_TRUE(md.images.empty());
    // Counts from 0 on a new app: false makes it 1, true 2 and unset 3, while the unrelated key at
    // the end leaves it at 3.
    EXPECT_EQ(md.image_generation, 1u);
    changed.markdown.remote_images = true;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(md.image_generation, 2u);
    // A key removed from the file counts as a change of its own, even
    // where unset reads as on.
    changed.markdown.remote_images.reset();
    md.images["b.png"] = PreviewImageEntry{};
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(md.image_generation, 3u);
    EXPECT_TRUE(md.images.empty());
    // Other keys leave the images alone.
    md.images["c.png"] = PreviewImageEntry{};
    changed.editor.auto_save = true;
    app.apply_changed_settings(changed, changed);
    EXPECT_EQ(md.image_generation, 3u);
    EXPECT_EQ(md.images.size(), 1u);
}
