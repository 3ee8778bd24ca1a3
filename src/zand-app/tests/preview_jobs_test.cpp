// The preview jobs' bodies on fixtures made here: one message keyed by
// document and version, one wake-up, failures inside the message, and no
// wake-up for a window that is gone.

#include "zand-app/preview/preview_jobs.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-preview/table/delimited_table.h"
#include "zand-preview/table/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zand::app {
namespace {

namespace fs = std::filesystem;

// Goes into each reply and is compared again in posted(), so a wake-up addressed to another target
// fails the test.
const EventTarget TARGET = EventTarget::of(4);

// A channel of one kind and a loop queue that counts what was posted.
template <class M> struct Window {
    // Shared with the proxy made in reply(), so the test can still look into the queue after the
    // job has used up its reply.
    std::shared_ptr<shell::detail::ProxyQueue> queue = std::make_shared<shell::detail::ProxyQueue>();
    platform::Channel<M> channel = platform::make_channel<M>();
    PreviewReply<M> reply() { return {channel.sender, shell::LoopProxy(queue), TARGET}; }
    // The one message sent, and checks that exactly one PreviewReady was
    // posted to the window.
    M only_message() {
        // The job has already returned when this runs, so a receive that does not wait is enough.
        // The first call takes the message out and the second must find nothing, which is why
        // only_message() works once per window.
        auto first = channel.receiver.try_recv();
        EXPECT_TRUE(first);
        EXPECT_FALSE(channel.receiver.try_recv());
        EXPECT_EQ(posted(), 1u);
        return std::move(*first.value);
    }
    // Counts without draining, so the number covers everything posted since the window was made.
    // The cast gives null for a payload of another type, and the check tests for that before it
    // reads the target.
    size_t posted() {
        std::lock_guard lock(queue->mutex);
        for (auto& payload : queue->queue) {
            auto* event = dynamic_cast<UserEvent*>(payload.get());
            EXPECT_TRUE(event && event->target == TARGET &&
                        std::holds_alternative<UserEvent::PreviewReady>(event->body));
        }
        return queue->queue.size();
    }
};

// The tests rely on the 40 by 20 size and on the rectangle covering all of it: a rendering at the
// same 2:1 shape is red from its first pixel on.
const char* const SVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                        R"(<rect width="40" height="20" fill="red"/></svg>)";

// Binary mode keeps the line-end bytes of the PNG signature as they are. The stream is a
// temporary, so the file is flushed and closed before the function returns and a job can read it
// at once.
void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// True only for exit status 0, so a missing program and a failing one look the same to the caller.
bool run_quietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty when the image is no error. Comparing the result with "" therefore checks both that
// loading failed and that the failure carries a message.
std::string error_of(const preview::PreviewImage& image) {
    auto* error = std::get_if<preview::PreviewImageError>(&image);
    return error ? error->message : std::string();
}

class PreviewJobs : public ::testing::Test {
  protected:
    // Error texts are compared word for word in English, so the language is set before each test.
    void SetUp() override { i18n::set_current_ui_language(i18n::UiLanguage::EnUS); }
    test_support::TempDir dir;
};

TEST_F(PreviewJobs, ImagesFromTextAndFilesComeKeyedByDocumentAndVersion) {
    // The SVG pane, from the document's text.
    {
        Window<PreviewImageResult> w;
        svg_pane_job({w.reply(), 3, 8, SVG, dir.path()});
        PreviewImageResult r = w.only_message();
        EXPECT_EQ(r.document, 3u);
        EXPECT_EQ(r.version, 8u);
        auto* svg = std::get_if<preview::SvgPreview>(&r.image);
        ASSERT_TRUE(svg) << error_of(r.image);
        EXPECT_EQ(svg->width, 40u);
        EXPECT_EQ(svg->height, 20u);
    }
    // A damaged SVG text, without a base folder.
    {
        Window<PreviewImageResult> w;
        // The text breaks off inside a tag. The failure must still arrive as a normal message with
        // version 9, or the receiver could not tell which text it belongs to.
        svg_pane_job({w.reply(), 3, 9, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", std::nullopt});
        PreviewImageResult r = w.only_message();
        EXPECT_EQ(r.version, 9u);
        EXPECT_NE(error_of(r.image), "");
    }
    // A document shown as an image from its text.
    {
        Window<PreviewImageResult> w;
        document_preview_job({w.reply(), 5, 1, load_svg_text_preview(SVG, std::nullopt)});
        PreviewImageResult r = w.only_message();
        EXPECT_EQ(r.document, 5u);
        EXPECT_EQ(r.version, 1u);
        EXPECT_TRUE(std::holds_alternative<preview::SvgPreview>(r.image)) << error_of(r.image);
    }
    // A damaged image file.
    {
        // The bytes begin with the real PNG signature and go wrong after it, so recognising the
        // format is not enough: the decoding itself has to report the error.
        write(dir / "broken.png", "\x89PNG\r\n\x1a\nnot really");
        Window<PreviewImageResult> w;
        document_preview_job({w.reply(), 6, 2, load_image_file_preview(dir / "broken.png")});
        PreviewImageResult r = w.only_message();
        EXPECT_EQ(r.document, 6u);
        EXPECT_NE(error_of(r.image), "");
    }
}

TEST_F(PreviewJobs, APngFileLoads) {
    // The macro returns from the test, so nothing below runs without the tool.
    if (!run_quietly("command -v convert")) GTEST_SKIP() << "convert (ImageMagick) is not installed";
    // Unequal sides, 7 and 5, show up a swap of width and height.
    ASSERT_TRUE(run_quietly("convert -size 7x5 xc:blue " + (dir / "a.png").string()));
    Window<PreviewImageResult> w;
    document_preview_job({w.reply(), 6, 4, load_image_file_preview(dir / "a.png")});
    PreviewImageResult r = w.only_message();
    EXPECT_EQ(r.document, 6u);
    EXPECT_EQ(r.version, 4u);
    auto* raster = std::get_if<preview::RasterPreview>(&r.image);
    ASSERT_TRUE(raster) << error_of(r.image);
    EXPECT_EQ(raster->image.width, 7u);
    EXPECT_EQ(raster->image.height, 5u);
}

TEST_F(PreviewJobs, RenderingsAtAPaneSizeAndOfMarkdownImages) {
    Window<PreviewImageResult> loaded;
    svg_pane_job({loaded.reply(), 1, 1, SVG, std::nullopt});
    // Held by shared pointer because the same image goes into two jobs, and the render job's
    // result is compared with it by address, not by content.
    auto svg = std::make_shared<const preview::PreviewImage>(loaded.only_message().image);
    auto broken = std::make_shared<const preview::PreviewImage>(preview::PreviewImageError{"bad"});

    Window<ImageRenderResult> pane;
    // 80 by 40 is twice the drawing's size in the same proportion, so no edge is left unpainted.
    image_render_job({pane.reply(), svg, 7, 80, 40});
    ImageRenderResult r = pane.only_message();
    EXPECT_EQ(r.document, 7u);
    EXPECT_EQ(r.image, svg); // handed back
    ASSERT_TRUE(r.rendered);
    EXPECT_EQ(r.rendered->width, 80u);
    EXPECT_EQ(r.rendered->height, 40u);
    // Four bytes per pixel without row padding: 80 x 40 x 4 = 12800.
    EXPECT_EQ(r.rendered->pixels.size(), 80u * 40u * 4u);
    EXPECT_EQ(r.rendered->pixels[0], 255); // red
    // Nothing to render: no rendering, still one message.
    Window<ImageRenderResult> failed;
    image_render_job({failed.reply(), broken, 7, 80, 40});
    EXPECT_FALSE(failed.only_message().rendered);

    Window<MarkdownPreviewMessage> md;
    // The source string comes back with the rendering and tells which image of the document it
    // belongs to. Half size this time: 20 by 10.
    markdown_image_render_job({md.reply(), "pic.svg", svg, 20, 10});
    // std::get throws when the message holds another alternative, so a wrong kind of message fails
    // the test here.
    auto rendered = std::get<MarkdownPreviewMessage::ImageRendered>(md.only_message().value);
    EXPECT_EQ(rendered.source, "pic.svg");
    ASSERT_TRUE(rendered.image);
    EXPECT_EQ(rendered.image->width, 20u);
    EXPECT_EQ(rendered.image->height, 10u);
}

TEST_F(PreviewJobs, MarkdownParsesFromTheSnapshot) {
    Window<MarkdownPreviewMessage> w;
    // The heading and the paragraph make two blocks, as the blank line counts for none. The length
    // is 8 bytes for the title line, 1 for the blank line and 13 for the last: 22.
    markdown_parse_job({w.reply(), 12, 30, platform::Rope("# Title\n\nSome *text*.\n")});
    auto parsed = std::get<MarkdownPreviewMessage::Parsed>(w.only_message().value);
    EXPECT_EQ(parsed.document_id, 12u);
    EXPECT_EQ(parsed.version, 30u);
    ASSERT_TRUE(parsed.document);
    EXPECT_EQ(parsed.document->blocks.size(), 2u);
    EXPECT_EQ(parsed.document->source_len, 22u);
}

TEST_F(PreviewJobs, TablesFromTextAndWorkbooks) {
    {
        Window<TablePreviewResult> w;
        std::optional<fs::path> path = dir / "t.csv";
        // The job gets the work as a callable and runs it itself. The lambda is mutable because it
        // moves its captured text into the parser, so it can give that text only once. No t.csv is
        // written; the path is just passed along.
        table_preview_job({w.reply(), 2, 6, [text = std::string("a,b\n1,2\n"), path]() mutable {
                               return preview::parse_delimited_table(std::move(text), path);
                           }});
        TablePreviewResult r = w.only_message();
        EXPECT_EQ(r.document, 2u);
        EXPECT_EQ(r.version, 6u);
        ASSERT_TRUE(r.workbook) << r.workbook.error();
        ASSERT_EQ(r.workbook->size(), 1u);
        EXPECT_EQ((*r.workbook)[0].cell(1, 1), "2");
    }
    {
        // A damaged workbook gives its text.
        write(dir / "broken.xlsx", "PK not a zip");
        Window<TablePreviewResult> w;
        table_preview_job(
            {w.reply(), 2, 7, [path = dir / "broken.xlsx"] { return preview::load_xlsx_table(path); }});
        TablePreviewResult r = w.only_message();
        EXPECT_EQ(r.version, 7u);
        ASSERT_FALSE(r.workbook);
        EXPECT_EQ(r.workbook.error(), "Not a valid xlsx file");
    }
}

TEST_F(PreviewJobs, AWorkbookFileLoads) {
    // A missing interpreter and a missing module both end in a non-zero status and skip the test.
    if (!run_quietly("/usr/bin/python3 -c 'import openpyxl'"))
        GTEST_SKIP() << "python3-openpyxl is not installed";
    // The script saves to the path given as its first argument. The count is stored as the number
    // 3, while the table must give it back as the text "3".
    write(dir / "make.py", "import openpyxl, sys\n"
                           "wb = openpyxl.Workbook()\n"
                           "ws = wb.active\n"
                           "ws.title = 'Data'\n"
                           "ws.append(['name', 'count'])\n"
                           "ws.append(['x', 3])\n"
                           "wb.save(sys.argv[1])\n");
    ASSERT_TRUE(
        run_quietly("/usr/bin/python3 " + (dir / "make.py").string() + " " + (dir / "w.xlsx").string()));
    Window<TablePreviewResult> w;
    table_preview_job({w.reply(), 9, 1, [path = dir / "w.xlsx"] { return preview::load_xlsx_table(path); }});
    TablePreviewResult r = w.only_message();
    EXPECT_EQ(r.document, 9u);
    ASSERT_TRUE(r.workbook) << r.workbook.error();
    ASSERT_EQ(r.workbook->size(), 1u);
    EXPECT_EQ((*r.workbook)[0].name(), "Data");
    // Row first, then column, both from zero: (1, 0) is "x", while the swapped order would give
    // "count".
    EXPECT_EQ((*r.workbook)[0].cell(1, 0), "x");
    EXPECT_EQ((*r.workbook)[0].cell(1, 1), "3");
}

TEST_F(PreviewJobs, AWindowThatIsGoneIsNotWoken) {
    auto svg = std::make_shared<const preview::PreviewImage>(preview::PreviewImageError{"bad"});
    // Replacing the receiver drops the channel's receiving end before the job runs, so its send
    // has nobody to reach. The queue stays alive in the window, so posted() can still be asked
    // afterwards.
    auto gone = []<class M>(Window<M>& w) {
        w.channel.receiver = {};
        return w.reply();
    };
    Window<PreviewImageResult> a, b;
    svg_pane_job({gone(a), 1, 1, SVG, std::nullopt});
    document_preview_job({gone(b), 1, 1, load_svg_text_preview(SVG, std::nullopt)});
    Window<ImageRenderResult> c;
    image_render_job({gone(c), svg, 1, 4, 4});
    Window<MarkdownPreviewMessage> d, e;
    markdown_parse_job({gone(d), 1, 1, platform::Rope("x")});
    markdown_image_render_job({gone(e), "s", svg, 4, 4});
    Window<TablePreviewResult> f;
    table_preview_job({gone(f), 1, 1, [] { return preview::parse_delimited_table("a", std::nullopt); }});
    // The counts are unsigned, so a sum of zero means that none of the six jobs posted anything.
    EXPECT_EQ(a.posted() + b.posted() + c.posted() + d.posted() + e.posted() + f.posted(), 0u);
}

} // namespace
} // namespace zand::app
