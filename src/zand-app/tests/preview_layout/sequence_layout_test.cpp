#include "diagram_fixture.h"

#include "zand-app/preview/diagram/sequence.h"
#include "zand-preview/mermaid/mermaid.h"

#include <algorithm>
#include <limits>

namespace zand::app::test {
namespace {

using preview::ActivationMark;
using preview::MermaidSequence;
using preview::MessageHead;
using preview::SequenceItem;
using preview::SequenceMessage;

class SequenceLayout : public DiagramFixture {
  protected:
    static MermaidSequence participants(size_t count) {
        MermaidSequence sequence;
        for (size_t i = 0; i < count; ++i)
            sequence.participants.push_back({"p" + std::to_string(i), "P" + std::to_string(i), false});
        return sequence;
    }
    static SequenceMessage message(uint32_t from, uint32_t to, std::string text = "hi",
                                   MessageHead head = MessageHead::FilledArrow,
                                   ActivationMark activation = ActivationMark::None) {
        SequenceMessage m;
        m.source = from;
        m.target = to;
        m.text = std::move(text);
        m.head = head;
        m.activation = activation;
        return m;
    }

    LayoutOutput draw(const MermaidSequence& sequence, bool dark = false) {
        std::vector<PreviewPiece> pieces;
        size = layout_sequence_diagram(context, sequence, palette(dark), S, pieces);
        return as_output(std::move(pieces));
    }

    // Message lines are the only strokes of width 0.1 s.
    std::vector<const ShapesPiece*> message_lines(const LayoutOutput& out) const {
        return strokes_of_width(out, 0.1f * S);
    }
    // Lifelines come first, one per participant.
    static const ShapesPiece* lifeline(const LayoutOutput& out, size_t i) {
        return out.pieces[i].as<ShapesPiece>();
    }
    static float lifeline_x(const LayoutOutput& out, size_t i) {
        return lifeline(out, i)->shapes->front().line.x0;
    }
    static float lifeline_top(const LayoutOutput& out) { return lifeline(out, 0)->shapes->front().line.y0; }
    static float lifeline_bottom(const LayoutOutput& out) { return lifeline(out, 0)->shapes->back().line.y1; }

    // Block frames: the four-sided strokes in the line colour at alpha 0.7.
    std::vector<const ShapesPiece*> frames(const LayoutOutput& out) const {
        std::vector<const ShapesPiece*> found;
        for (const ShapesPiece* p : pieces_of<ShapesPiece>(out))
            if (p->color == with_alpha(palette().line, 0.7f) && p->shapes->size() == 4) found.push_back(p);
        return found;
    }
    static std::pair<float, float> x_extent(const ShapesPiece& p) {
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (const render::Shape& s : *p.shapes)
            lo = std::min({lo, s.line.x0, s.line.x1}), hi = std::max({hi, s.line.x0, s.line.x1});
        return {lo, hi};
    }

    DiagramSize size;
};

TEST_F(SequenceLayout, ParticipantsWithoutEventsStandAboveAndBelowShortLifelines) {
    EXPECT_TRUE(draw(participants(0)).pieces.empty());
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);

    LayoutOutput out = draw(participants(2));
    EXPECT_EQ(rects_in(out, palette().fill).size(), 4u); // both rows
    EXPECT_NEAR(lifeline_bottom(out) - lifeline_top(out), 1.6f * S, 1e-3);
    EXPECT_LT(lifeline_x(out, 0), lifeline_x(out, 1));
    // The lower row's boxes start where the lifelines end.
    const std::vector<const RectPiece*> boxes = rects_in(out, palette().fill);
    EXPECT_NEAR(boxes[1]->y, lifeline_bottom(out), 1e-3);
    EXPECT_NEAR(boxes[0]->y + boxes[0]->height, lifeline_top(out), 1e-3);
    // Each label shows in both rows.
    const std::vector<std::string> texts = run_texts(out);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "P0"), 2);
}

TEST_F(SequenceLayout, ASelfMessageStartsRightOfOpenActivations) {
    MermaidSequence sequence = participants(2);
    sequence.items = {preview::SequenceActivation{0, true}, preview::SequenceActivation{0, true},
                      message(0, 0, "self", MessageHead::OpenArrow)};
    LayoutOutput out = draw(sequence);
    ASSERT_EQ(message_lines(out).size(), 1u);
    const std::vector<render::Shape>& loop = *message_lines(out)[0]->shapes;
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_NEAR(loop.front().line.x0, lifeline_x(out, 0) + 0.4f * S, 1e-3);
    EXPECT_NEAR(loop.back().line.x1, lifeline_x(out, 0) + 0.4f * S, 1e-3);
    EXPECT_NEAR(loop[0].line.x1 - loop[0].line.x0, 2 * S, 1e-3);
    // Both activations were open at the end: two bars side by side.
    const Color grey{244 / 255.0f, 244 / 255.0f, 244 / 255.0f, 1};
    ASSERT_EQ(rects_in(out, grey).size(), 2u);
}

TEST_F(SequenceLayout, StrayEventsOnlyMoveTheNextRowDown) {
    struct Case {
        SequenceItem stray;
        float dy;
    };
    const Case cases[] = {
        {preview::SequenceActivation{0, false}, 0},
        {preview::SequenceBlockSection{}, 0.6f * S + 0.8f * S},
        {preview::SequenceBlockEnd{}, 0.8f * S},
    };
    MermaidSequence plain = participants(2);
    plain.items = {message(0, 1), message(1, 0)};
    const LayoutOutput base = draw(plain);
    for (const Case& c : cases) {
        MermaidSequence sequence = participants(2);
        sequence.items = {message(0, 1), c.stray, message(1, 0)};
        LayoutOutput out = draw(sequence);
        ASSERT_EQ(out.pieces.size(), base.pieces.size()) << c.dy;
        auto lines = message_lines(out), base_lines = message_lines(base);
        EXPECT_NEAR(lines[1]->y - base_lines[1]->y, c.dy, 1e-3);
        EXPECT_NEAR(lines[0]->y, base_lines[0]->y, 1e-3);
    }
}

TEST_F(SequenceLayout, BlocksFrameTheParticipantsTheyTouch) {
    using preview::SequenceBlockEnd;
    using preview::SequenceBlockStart;
    MermaidSequence all = participants(3);
    all.items = {SequenceBlockStart{"loop", ""}, SequenceBlockEnd{}};
    LayoutOutput empty = draw(all);
    ASSERT_EQ(frames(empty).size(), 1u);
    const auto [left, right] = x_extent(*frames(empty)[0]);
    const auto boxes = rects_in(empty, palette().fill); // per participant: top, bottom
    EXPECT_NEAR(left, boxes[0]->x - 0.36f * S, 1e-3);
    EXPECT_NEAR(right, boxes[4]->x + boxes[4]->width + 0.36f * S, 1e-3);

    // An empty nested block hands its full range to the one around it.
    MermaidSequence nested = participants(3);
    nested.items = {SequenceBlockStart{"opt", ""}, SequenceBlockStart{"loop", ""}, SequenceBlockEnd{},
                    SequenceBlockEnd{}};
    LayoutOutput two = draw(nested);
    ASSERT_EQ(frames(two).size(), 2u);
    for (const ShapesPiece* frame : frames(two)) {
        EXPECT_NEAR(x_extent(*frame).first, left, 1e-3);
        EXPECT_NEAR(x_extent(*frame).second, right, 1e-3);
    }

    // A message inside narrows the frame to its two participants; the tab
    // and the label "[x]" come with the frame.
    MermaidSequence touched = participants(3);
    touched.items = {SequenceBlockStart{"alt", "x"}, message(0, 1), SequenceBlockEnd{}};
    LayoutOutput narrow = draw(touched);
    ASSERT_EQ(frames(narrow).size(), 1u);
    EXPECT_NEAR(x_extent(*frames(narrow)[0]).first, left, 1e-3);
    EXPECT_NEAR(x_extent(*frames(narrow)[0]).second, boxes[2]->x + boxes[2]->width + 0.36f * S, 1e-3);
    EXPECT_EQ(pieces_of<PolygonPiece>(narrow).size(), 2u); // the tab and the arrow head
    EXPECT_TRUE(run_with(narrow, "[x]"));
    EXPECT_TRUE(run_with(narrow, "alt"));

    // A block never ended keeps its space and draws no frame.
    MermaidSequence open = participants(2);
    open.items = {SequenceBlockStart{"loop", ""}, message(0, 1)};
    MermaidSequence plain = participants(2);
    plain.items = {message(0, 1)};
    LayoutOutput unended = draw(open);
    const float plain_y = message_lines(draw(plain))[0]->y;
    EXPECT_TRUE(frames(unended).empty());
    EXPECT_FALSE(run_with(unended, "loop"));
    EXPECT_NEAR(message_lines(unended)[0]->y - plain_y, 1.2f * S + S, 1e-3);
}

TEST_F(SequenceLayout, ActivationsStopWhereTheyCloseOrAtTheLastEvent) {
    MermaidSequence sequence = participants(2);
    sequence.items = {message(0, 1, "go", MessageHead::FilledArrow, ActivationMark::Activate),
                      message(1, 0, "back")};
    LayoutOutput out = draw(sequence);
    const Color grey{244 / 255.0f, 244 / 255.0f, 244 / 255.0f, 1};
    ASSERT_EQ(rects_in(out, grey).size(), 1u);
    const RectPiece& bar = *rects_in(out, grey)[0];
    const auto lines = message_lines(out);
    // From the first message's line to 0.9 s below the last row, which is
    // 0.4 s above the lifelines' end.
    EXPECT_NEAR(bar.y, lines[0]->y + 0.05f * S, 1e-3);
    // (The lower row of boxes starts where the lifelines end.)
    EXPECT_NEAR(bar.y + bar.height, rects_in(out, palette().fill)[1]->y - 0.4f * S, 1e-3);
    EXPECT_NEAR(bar.y + bar.height, lines[1]->y + 0.05f * S + 0.9f * S, 1e-3);
    EXPECT_NEAR(bar.x, lifeline_x(out, 1) - 0.2f * S, 1e-3);

    // Deactivating the sender closes its bar at the row's end.
    sequence.items.push_back(message(1, 0, "done", MessageHead::FilledArrow, ActivationMark::Deactivate));
    sequence.items.push_back(message(0, 1, "later"));
    out = draw(sequence);
    ASSERT_EQ(rects_in(out, grey).size(), 1u);
    EXPECT_NEAR(rects_in(out, grey)[0]->y + rects_in(out, grey)[0]->height,
                message_lines(out)[2]->y + 0.05f * S, 1e-3);
}

TEST_F(SequenceLayout, AutonumbersCountMessagesInSourceOrder) {
    MermaidSequence sequence = participants(2);
    sequence.autonumber = true;
    sequence.items = {message(0, 1), message(1, 1, "self"), preview::SequenceNote{}, message(1, 0)};
    LayoutOutput out = draw(sequence);
    std::vector<std::string> digits;
    for (const PreviewPiece& p : out.pieces)
        if (const TextRunPiece* r = p.run(); r && r->color == palette().background)
            digits.push_back(*r->text);
    EXPECT_EQ(digits, (std::vector<std::string>{"1", "2", "3"}));
    // Each on a disc in the line colour centred on its line's start.
    const auto discs = rects_in(out, palette().line);
    ASSERT_EQ(discs.size(), 3u);
    EXPECT_NEAR(discs[0]->x + discs[0]->width / 2, lifeline_x(out, 0), 1e-3);
    EXPECT_FLOAT_EQ(discs[0]->radius, 0.55f * S);
}

TEST_F(SequenceLayout, AMessageWithoutTextLiesJustBelowItsRowStart) {
    MermaidSequence sequence = participants(2);
    sequence.items = {message(0, 1, "")};
    LayoutOutput out = draw(sequence);
    const auto lines = message_lines(out);
    ASSERT_EQ(lines.size(), 1u);
    // The first row starts 1.2 s below the header line.
    EXPECT_NEAR(lines[0]->y + 0.05f * S - lifeline_top(out), 1.2f * S + 0.3f * S, 1e-3);
    EXPECT_EQ(runs_of(out, PieceTag::Text).size(), 4u); // the participant labels only
}

TEST_F(SequenceLayout, MessageHeadsAndDottedLines) {
    struct Case {
        MessageHead head;
        size_t polygons;
        size_t thin_strokes; // open heads and crosses
        float line_end;      // distance of the line's end from the target lifeline
    };
    const float u = 0.6f * S;
    const Case cases[] = {
        {MessageHead::FilledArrow, 1, 0, 0.8f * u},
        {MessageHead::OpenArrow, 0, 0, 0},
        {MessageHead::Cross, 0, 1, 0.5f * u},
        {MessageHead::Async, 0, 1, 0},
    };
    for (const Case& c : cases) {
        MermaidSequence sequence = participants(2);
        SequenceMessage m = message(0, 1, "m", c.head);
        m.dotted = true;
        sequence.items = {m};
        LayoutOutput out = draw(sequence);
        EXPECT_EQ(pieces_of<PolygonPiece>(out).size(), c.polygons) << int(c.head);
        EXPECT_EQ(strokes_of_width(out, 0.09f * S).size() + strokes_of_width(out, 0.15f * u).size(),
                  c.thin_strokes)
            << int(c.head);
        const auto lines = message_lines(out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_GT(lines[0]->shapes->size(), 3u) << "dotted";
        // The last dash ends at the line's end or up to a gap before it.
        const float end = lifeline_x(out, 1) - c.line_end;
        EXPECT_LE(lines[0]->shapes->back().line.x1, end + 1e-3f) << int(c.head);
        EXPECT_GE(lines[0]->shapes->back().line.x1, end - 0.2f * S - 1e-3f) << int(c.head);
    }
}

TEST_F(SequenceLayout, ActivationBars) {
    // Closing where it opened still gives a square.
    std::vector<PreviewPiece> pieces;
    draw_activation_bar(0, palette(), pieces, 50, 10, 10, 6);
    ASSERT_EQ(pieces.size(), 2u);
    const RectPiece* bar = pieces[0].as<RectPiece>();
    ASSERT_TRUE(bar);
    EXPECT_FLOAT_EQ(bar->x, 47);
    EXPECT_FLOAT_EQ(bar->width, 6);
    EXPECT_FLOAT_EQ(bar->height, 6);
    const ShapesPiece* outline = pieces[1].as<ShapesPiece>();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->shapes->size(), 4u);
    EXPECT_EQ(outline->color, palette().border);
    EXPECT_FLOAT_EQ(outline->stroke_width, 1);

    // Nested bars stand half a width apart, each with its own outline.
    pieces.clear();
    for (uint32_t depth = 0; depth < 3; ++depth)
        draw_activation_bar(depth, palette(), pieces, 50, 10, 40, 6);
    ASSERT_EQ(pieces.size(), 6u);
    for (uint32_t depth = 0; depth < 3; ++depth) {
        const float left = 47 + 3.0f * float(depth);
        EXPECT_FLOAT_EQ(pieces[2 * depth].as<RectPiece>()->x, left);
        EXPECT_FLOAT_EQ(pieces[2 * depth].as<RectPiece>()->height, 30);
        EXPECT_TRUE(same_line((*pieces[2 * depth + 1].as<ShapesPiece>()->shapes)[0], left, 10, left + 6, 10));
    }

    // The grey follows the theme; the outline the palette's border.
    for (bool dark : {false, true}) {
        pieces.clear();
        draw_activation_bar(0, palette(dark), pieces, 0, 0, 20, 4);
        const float grey = (dark ? 88 : 244) / 255.0f;
        EXPECT_EQ(pieces[0].as<RectPiece>()->color, (Color{grey, grey, grey, 1})) << dark;
        EXPECT_EQ(pieces[1].as<ShapesPiece>()->color, palette(dark).border) << dark;
    }
}

TEST_F(SequenceLayout, LargeDiagramsLayOut) {
    // Ten thousand messages, half of them in blocks nested 5,000 deep, and
    // a megabyte label: no deep recursion, and every message drawn.
    MermaidSequence sequence = participants(3);
    for (uint32_t i = 0; i < 10000; ++i) {
        if (i % 2 == 0) sequence.items.push_back(preview::SequenceBlockStart{"loop", ""});
        sequence.items.push_back(message(i % 3, (i + 1) % 3, "m"));
    }
    const SequenceItem end{preview::SequenceBlockEnd{}};
    sequence.items.insert(sequence.items.end(), 5000, end);
    sequence.items.push_back(message(0, 2, std::string(1 << 20, 'x')));
    LayoutOutput out = draw(sequence);
    EXPECT_EQ(message_lines(out).size(), 10001u);
    EXPECT_EQ(frames(out).size(), 5000u);
    EXPECT_GT(size.height, 10000 * S);
}

TEST_F(SequenceLayout, ManyLongLifelinesStayWithinTheDashBudget) {
    // 300 lifelines of 5,000 rows would need some seven million dash runs.
    MermaidSequence sequence = participants(300);
    for (uint32_t i = 0; i < 5000; ++i)
        sequence.items.push_back(message(i % 300, (i + 7) % 300, "m"));
    LayoutOutput out = draw(sequence);
    size_t shapes = 0;
    for (const ShapesPiece* p : pieces_of<ShapesPiece>(out))
        shapes += p->shapes->size();
    EXPECT_LT(shapes, 1'100'000u);
    // Every lifeline is drawn: dashed while the budget lasts, then solid.
    EXPECT_GT(lifeline(out, 0)->shapes->size(), 1000u);
    EXPECT_EQ(lifeline(out, 299)->shapes->size(), 1u);
    EXPECT_NEAR(lifeline(out, 299)->shapes->front().line.y1, rects_in(out, palette().fill)[1]->y, 1e-3);
}

} // namespace
} // namespace zand::app::test
