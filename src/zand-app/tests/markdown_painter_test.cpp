// The Markdown preview's frame: its geometry, when it lays the document out
// again, keeping the reader's place, following the caret and the source,
// pending anchors, the scrollbar, and the caret marks.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/paint/caret.h"
#include "zand-app/preview/paint/markdown_painter.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-editor/document.h"
#include "zand-preview/markdown/markdown_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Paints the Markdown preview onto a canvas that logs its operations, then checks the log and the
// preview state left behind. A test opens a text, moves the caret, the scroll or the theme,
// paints, and compares the new frame with the one before. Parsing is done by hand through parse(),
// so an edit leaves the parse behind the text until a test calls it again. State is carried from
// paint to paint in the window's markdown_preview, which is why the order of caret moves and
// paints matters.
struct Painter : test::LoggedCanvasWindow {
    // Copied once the base has built the window and before the constructor body points app.theme
    // here, so tests can alter single colours in place.
    render::Theme theme = *app.theme;

    Painter() : LoggedCanvasWindow(1280, 820, 13) {
        app.client_decorations = false;
        app.theme = &theme;
    }
    editor::Document& open(std::string_view text, editor::PreviewMode mode = editor::PreviewMode::Preview) {
        editor::Document& doc = test::open_document(app, text, "/tmp/notes.md");
        doc.set_preview_mode(mode);
        app.relayout();
        parse();
        return doc;
    }
    // The parse the preview would get for the document's current text.
    void parse() {
        editor::Document& doc = *app.active_document();
        // Only a change of document resets the state, so parsing the same document again leaves
        // its scroll and layout for the next paint to compare with.
        if (md().document_id != doc.id) md().reset(doc.id);
        md().document = std::make_shared<const preview::MarkdownDocument>(
            preview::build_markdown_document(test::text_of(doc)));
        // Marks the parse as matching this text. After an edit the document's version moves on,
        // and that difference is how a stale parse is told.
        md().parsed_version = doc.version();
    }
    void paint(const Rect& pane) {
        // The log holds one frame at a time, so pointers taken from it by fills_in() end with the
        // next paint.
        ops.clear();
        paint_markdown_preview(app, *canvas, pane);
    }
    void paint() { paint(preview_rect(app)); }
    MarkdownPreviewState& md() { return app.previews->markdown_preview; }
    editor::Document& doc() { return *app.active_document(); }
    // The addresses serve as identities: a block that is reused keeps its address across paints.
    // They own nothing, so compare them but don't read through them after a later paint.
    std::vector<const BlockLayout*> blocks() {
        std::vector<const BlockLayout*> out;
        for (const auto& [key, block] : md().layout->blocks)
            out.push_back(block.get());
        return out;
    }
    // The blocks laid out anew since `before` (their shared layouts differ).
    std::vector<size_t> relaid(const std::vector<const BlockLayout*>& before) {
        std::vector<const BlockLayout*> now = blocks();
        std::vector<size_t> out;
        // An index past the end of `before` counts as laid out anew: {A, B} followed by {A, C, D}
        // gives {1, 2}. Blocks that vanished from the end are not reported.
        for (size_t i = 0; i < now.size(); ++i)
            if (i >= before.size() || now[i] != before[i]) out.push_back(i);
        return out;
    }
    std::vector<size_t> all_blocks() {
        std::vector<size_t> out(md().layout->blocks.size());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = i;
        return out;
    }
    // Finds the first occurrence, so "para 1" means that paragraph and not "para 10", which comes
    // later. The text must be present, or the result is npos.
    uint64_t byte_of(std::string_view what) { return test::text_of(doc()).find(what); }
    void caret_at(std::string_view what, size_t into = 0) {
        // Selections count chars while find() counts bytes, hence the conversion. `into` is added
        // in bytes before it, so it has to land on a char boundary.
        const uint64_t c = doc().text().rope()->byte_to_char(byte_of(what) + into);
        const editor::Selection caret{c, c};
        doc().set_selections(std::span(&caret, 1), 0);
    }
    std::vector<const CanvasOp*> fills_in(ThemeSlot slot) {
        std::vector<const CanvasOp*> out;
        // Matches by exact colour, so a fill from another slot with the same colour would be
        // counted too.
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == app.theme->color(slot)) out.push_back(&op);
        return out;
    }
};

// Gives the paragraphs from `from` up to but not including `to`; the blank line after each makes
// it a block of its own.
std::string paragraphs(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "para " + std::to_string(i) + "\n\n";
    return text;
}

} // namespace

TEST(PreviewPainter, GeometryFollowsThePaneAndTheEditorSize) {
    struct Case {
        float pane_width;
        float editor_size;
        float margin;
        float column;
        float font;
    };
    // From 600 wide the margin is 32, below that 20: 600 - 64 = 536, but 599 - 40 = 559. The
    // column is held between 1 and 880: a pane of 30 would give -10 and gets 1, while 944 - 64 is
    // exactly 880 and 2000 gets no more. The font is the editor's size plus 3.
    for (Case c : {Case{600, 12, 32, 536, 15}, Case{599, 13, 20, 559, 16}, Case{30, 12, 20, 1, 15},
                   Case{944, 12, 32, 880, 15}, Case{2000, 12, 32, 880, 15}}) {
        SCOPED_TRACE(c.pane_width);
        const PreviewGeometry g = preview_geometry({100, 0, c.pane_width, 500}, c.editor_size);
        EXPECT_EQ(g.margin, c.margin);
        EXPECT_EQ(g.column_width, c.column);
        EXPECT_EQ(g.font_size, c.font);
        // The column is centred and then rounded to a whole pixel: the 30 wide pane gives 100 +
        // 14.5, which rounds to 115.
        EXPECT_EQ(g.column_left, std::round(100 + (c.pane_width - c.column) / 2));
    }
}

TEST(PreviewPainter, RelaysOnlyWhatChanged) {
    Painter p;
    p.open("para\n\n![pic](pic.png)\n\n<details>\n<summary>More</summary>\n\nbody\n\n</details>\n\nend\n");
    const Rect pane{0, 40, 1000, 600};
    p.paint(pane);
    ASSERT_GE(p.md().layout->blocks.size(), 4u);
    auto before = p.blocks();
    p.paint(pane);
    EXPECT_TRUE(p.relaid(before).empty()); // a repaint lays nothing out

    // Anything of the key relays every block, except widening a pane whose
    // column is at its widest already.
    p.paint({0, 40, 1200, 600});
    EXPECT_TRUE(p.relaid(before).empty());
    // 800 - 64 leaves a column of 736, so lines can wrap differently. The panes of 1000 and 1200
    // both reached the limit of 880 and shared one key.
    const Rect narrower{0, 40, 800, 600};
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), p.all_blocks());
    // Taken again before each change; otherwise blocks laid out for the previous change would
    // count for this one as well.
    before = p.blocks();
    // The theme pointer stays the same, so only a comparison of colour values can notice this.
    p.theme.color(ThemeSlot::Text).r += 0.01f;
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), p.all_blocks());
    before = p.blocks();
    p.theme.color(ThemeSlot::EditorBackground).g += 0.01f;
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), p.all_blocks());
    before = p.blocks();
    p.app.apply_font_metrics(13, 13);
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), p.all_blocks());

    // A finished image load and a toggled details summary relay only their
    // blocks.
    // The image is still loading: its block holds the alt text.
    ASSERT_EQ(p.md().images.size(), 1u);
    const std::string image_path = p.md().images.begin()->first;
    std::optional<size_t> image_block, details_block;
    std::string details;
    // The ranges are half-open byte ranges and share their index with `blocks`. This reference
    // points into the current layout, so it is used up before the next paint.
    const auto& ranges = p.md().layout->block_ranges;
    for (size_t b = 0; b < ranges.size(); ++b)
        if (ranges[b].first <= p.byte_of("![pic]") && p.byte_of("![pic]") < ranges[b].second) image_block = b;
    for (size_t b = 0; b < p.md().layout->blocks.size(); ++b)
        for (const PreviewPiece& piece : p.md().layout->blocks[b].second->pieces)
            if (const LinkPiece* link = piece.as<LinkPiece>();
                link && link->target->starts_with(details_action(0).substr(0, 9))) {
                details_block = b;
                // A copy, because the link's own text belongs to a layout that later paints
                // replace.
                details = *link->target;
            }
    ASSERT_TRUE(image_block && details_block);
    before = p.blocks();
    // Plays the part of a finished load. The paint has to empty this list, or the same block would
    // be laid out again on later frames.
    p.md().loaded_image_paths.push_back(image_path);
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), std::vector<size_t>{*image_block});
    EXPECT_TRUE(p.md().loaded_image_paths.empty());
    before = p.blocks();
    p.md().last_details_action = details;
    p.paint(narrower);
    EXPECT_EQ(p.relaid(before), std::vector<size_t>{*details_block});
    EXPECT_FALSE(p.md().last_details_action);
}

TEST(PreviewPainter, ScrollbarOnlyForContentTallerThanThePane) {
    Painter p;
    p.open("short\n");
    const Rect pane = preview_rect(p.app);
    // Written straight into the per-document map, far past what one short line can scroll to.
    p.md().scroll[p.doc().id] = 500;
    p.paint(pane);
    EXPECT_TRUE(p.fills_in(ThemeSlot::ScrollbarThumb).empty());
    EXPECT_EQ(p.md().scroll[p.doc().id], 500); // painted as 0, kept as it was

    Painter q;
    q.open(paragraphs(0, 100));
    q.paint(pane);
    const float height = q.md().content_height;
    ASSERT_GT(height, 2 * pane.height);
    // The margin of 32 above and below the blocks makes up the 64.
    EXPECT_EQ(height, q.md().layout->content_height + 64);
    q.md().set_scroll(height - pane.height); // at the bottom
    q.paint(pane);
    auto thumbs = q.fills_in(ThemeSlot::ScrollbarThumb);
    ASSERT_EQ(thumbs.size(), 1u);
    // The thumb takes the share of the pane that is visible, but at least 24. With a pane of 600
    // and content of 2400 it is 150 long, drawn as 146 to leave a gap of 2 at either end. It is 4
    // wide and ends 3 short of the pane's right edge.
    const float th = std::max(24.0f, pane.height * pane.height / height);
    EXPECT_FLOAT_EQ(thumbs[0]->rect.x, pane.x + pane.width - 7);
    EXPECT_FLOAT_EQ(thumbs[0]->rect.width, 4);
    EXPECT_FLOAT_EQ(thumbs[0]->rect.height, th - 4);
    EXPECT_FLOAT_EQ(thumbs[0]->rect.y, pane.y + pane.height - th + 2);
}

TEST(PreviewPainter, CaretMovesBetweenBlocksKeepTheCaretLineInPlace) {
    Painter p;
    p.open(paragraphs(0, 20) + "```\ncode\n```\n\n" + paragraphs(21, 40));
    ASSERT_TRUE(p.app.markdown_preview_focused());
    p.caret_at("para 27");
    p.paint();
    p.md().set_scroll(700);
    // The caret has been painted at one place and now moves inside the same block, so this frame
    // sees a caret move rather than a first paint.
    p.caret_at("para 27", 2); // the block under the caret shows its source
    p.paint();
    ASSERT_EQ(p.md().reveal_document, p.doc().id);
    ASSERT_EQ(p.md().shown_scroll(), 700);

    const uint64_t code = p.byte_of("code\n```");
    // Reads the layout and the scroll at each call, so it gives the line's place on screen for the
    // latest frame. If the line's top goes from 900 to 920, the scroll must go from 700 to 720 to
    // keep it at 200.
    auto screen_y = [&] { return p.md().layout->position_of_offset(code).top - p.md().shown_scroll(); };
    const float before = screen_y();
    p.caret_at("code\n```", 1);
    p.paint();
    EXPECT_NE(p.md().shown_scroll(), 700); // the fence line above pushed it down
    EXPECT_NEAR(screen_y(), before, 0.5f);

    // Typing moves text without keeping the place.
    const float scroll = p.md().shown_scroll();
    ASSERT_TRUE(p.app.replace_markdown_range(code, "", "\n", 1));
    p.paint();
    EXPECT_EQ(p.md().shown_scroll(), scroll);
}

TEST(PreviewPainter, SplitPaneFollowsTheSourceOncePerChange) {
    Painter p;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n\n";
    p.open(text, editor::PreviewMode::Split);
    const Rect pane = p.app.layout.split_preview;
    ASSERT_GT(pane.width, 0);
    p.paint(pane);
    p.doc().scroll_y = 40;
    p.paint(pane);
    const float followed = p.md().shown_scroll();
    EXPECT_GT(followed, 0);
    EXPECT_FLOAT_EQ(followed, p.md().layout->y_of_source_line(p.doc().text().len_lines(), 40));

    // The source has not scrolled since the last paint, so the reader's place wins. Only the next
    // change of scroll_y makes the preview follow again.
    p.md().set_scroll(5); // the reader scrolls the preview
    p.paint(pane);
    EXPECT_EQ(p.md().shown_scroll(), 5);
    p.doc().scroll_y = 60;
    p.paint(pane);
    EXPECT_GT(p.md().shown_scroll(), followed);
}

TEST(PreviewPainter, PendingAnchors) {
    Painter p;
    p.open("# Intro\n\ntext\n");
    // Any id other than the open document's will do; the anchor must survive the paint although
    // its heading exists here.
    p.app.pending_preview_anchor = PendingPreviewAnchor{p.doc().id + 5, "intro"};
    p.paint();
    EXPECT_TRUE(p.app.pending_preview_anchor); // another document's waits

    p.app.pending_preview_anchor = PendingPreviewAnchor{p.doc().id, "missing"};
    p.paint();
    EXPECT_FALSE(p.app.pending_preview_anchor);
    EXPECT_EQ(p.app.notices.info.text, "This heading isn’t in the document");
    const uint64_t serial = p.app.notices.last_serial;
    p.paint();
    EXPECT_EQ(p.app.notices.last_serial, serial); // shown once
}

TEST(PreviewPainter, SlideIsCapturedOnlyWhileTheFocusedLayoutKeepsItsKey) {
    Painter p;
    p.open(paragraphs(0, 3) + "```\ncode\n```\n\n" + paragraphs(4, 8));
    p.caret_at("para 6");
    p.paint();
    p.caret_at("para 6", 1);
    p.paint();
    // Paragraphs 0 to 2 are blocks 0 to 2 and the code is block 3, so block 0 stays put and block
    // 4, checked below, is the first one under the growing code.
    p.caret_at("code\n```", 1); // the code block grows by its fences
    p.paint();
    ASSERT_TRUE(p.md().relayout_animation);
    EXPECT_TRUE(p.md().relayout_animation->moves_blocks());
    EXPECT_EQ(p.md().relayout_animation->offsets[0], 0); // blocks above stay
    EXPECT_TRUE(p.app.animating(shell::monotonic_now()));

    // After 160 ms the offsets count 0 and the window stops redrawing.
    p.shell.clock->advance(std::chrono::milliseconds(160));
    p.app.expire_timed_states(shell::monotonic_now());
    ASSERT_TRUE(p.md().relayout_animation);
    EXPECT_FALSE(p.md().relayout_animation->animation.running());
    EXPECT_EQ(p.md().relayout_animation->offset_of(4, shell::monotonic_now()), 0);
    EXPECT_FALSE(p.app.animating(shell::monotonic_now()));

    // A theme change relays without capturing: the new layout shows at once.
    p.md().relayout_animation.reset();
    // Moves the caret out of the code block in the same frame as the colour change. The move alone
    // would start a slide, so the changed key is what prevents it.
    p.caret_at("para 1", 1);
    p.theme.color(ThemeSlot::Text).b += 0.01f;
    p.paint();
    EXPECT_FALSE(p.md().relayout_animation);
}

TEST(PreviewCaret, UnmappedCaretSitsAtTheColumnsLeftEdge) {
    PreviewLayout layout; // no blocks: no offset is held
    PreviewCaretFrame frame;
    frame.layout = &layout;
    frame.pane = {10, 50, 800, 600};
    frame.scroll = 7;
    frame.margin = 32;
    frame.column_left = 70;
    frame.font_size = 15;
    // column_left is already a window coordinate, so the pane's x of 10 is not added. The height
    // is 15 * 0.85 * 1.4 = 17.85, rounded to 18.
    const PreviewCaretPlace place = preview_caret_place(frame, 12);
    EXPECT_EQ(place.x, 70);
    EXPECT_EQ(place.y, 50 - 7 + 32);
    EXPECT_EQ(place.height, std::round(15 * 0.85f * 1.4f));
}

TEST(PreviewCaret, SlidesWithItsBlockAndGivesWayToTheComposition) {
    Painter p;
    p.open("first\n\nsecond line\n");
    p.caret_at("second", 3);
    p.paint();
    p.caret_at("second", 2);
    p.app.caret_visible = true;
    p.paint();
    ASSERT_EQ(p.md().reveal_document, p.doc().id);
    auto bars = p.fills_in(ThemeSlot::Cursor);
    ASSERT_EQ(bars.size(), 1u);
    // Copied by value, since the paint further down clears the log that `bars` points into.
    const Rect bar = bars[0]->rect;
    ASSERT_TRUE(p.app.frame.ime_area);
    EXPECT_EQ(p.app.frame.ime_area->x, bar.x + 1);

    // During a slide the caret moves with its block.
    PreviewCaretFrame frame;
    frame.layout = &*p.md().layout;
    frame.pane = preview_rect(p.app);
    frame.margin = 32;
    frame.column_left = p.md().layout->column_left;
    frame.font_size = 15;
    const uint64_t caret = p.byte_of("second") + 2;
    const float still = preview_caret_place(frame, caret).y;
    // One offset per block: the caret is in block 1, "second line", and must move up by 30 with
    // it.
    const std::vector<float> offsets{0, -30};
    frame.offsets = offsets;
    EXPECT_FLOAT_EQ(preview_caret_place(frame, caret).y, still - 30);

    // Composing hides the bar and puts the candidate window after the text.
    p.app.input_state.preedit_editor = "ab";
    p.paint();
    EXPECT_TRUE(p.fills_in(ThemeSlot::Cursor).empty());
    ASSERT_TRUE(p.app.frame.ime_area);
    EXPECT_GT(p.app.frame.ime_area->x, bar.x + 1);
}

TEST(PreviewCaret, SplitMarkerOnlyWhileThePreviewIsCurrentAndNotDragged) {
    Painter p;
    p.open("alpha\n\nbeta\n", editor::PreviewMode::Split);
    const Rect pane = p.app.layout.split_preview;
    p.caret_at("beta", 1);
    // Paints on every call, so each check reflects the state set just before it. The marker is
    // recognised by its width of 2 and its alpha of 0.7.
    auto marker = [&] {
        p.paint(pane);
        for (const CanvasOp& op : p.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect.width == 2 && op.color.a == 0.7f) return true;
        return false;
    };
    EXPECT_TRUE(marker());
    p.app.input_state.pointer_drag.kind = PointerDrag::Kind::PreviewText;
    EXPECT_FALSE(marker());
    p.app.input_state.pointer_drag.kind = PointerDrag::Kind::None;
    test::type_at_end(p.doc(), "x"); // the parse is behind the text now
    EXPECT_FALSE(marker());
    p.parse();
    EXPECT_TRUE(marker());
}
