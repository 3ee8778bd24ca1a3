/*
 * Turns a parsed sequence diagram into drawing pieces: one column per participant, one row after
 * another down the page for the items. Labels are measured first because their widths decide how
 * far apart the columns stand; only then can the title be centred and the items walked. During
 * that walk a single cursor, m_y, holds the top of the next row, and each handler draws at it and
 * moves it down. Frames and activation bars are collected apart from messages and notes, since
 * their lower ends become known only later, and the final step joins the lists in a fixed order.
 */
#include "zand-app/preview/diagram/sequence.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace zand::app {

namespace {

using preview::MermaidSequence;

// w and h come from measure_participants, x from place_columns; x is the centre of the column, not
// its left edge.
struct Column {
    LaidOutText label;
    float w = 0;
    float h = 0;
    float x = 0;
};

// Column indices with both ends included, lo never above hi.
struct ParticipantRange {
    uint32_t lo = 0;
    uint32_t hi = 0;
};

// Kept from a block's start to its end, because the frame's height and width are unknown until
// everything inside has been placed. keyword points into the sequence's own item, so the sequence
// must stay alive and unchanged during the layout.
struct OpenBlock {
    const std::string* keyword = nullptr;
    // An index into m_event_labels, as are the second values in sections.
    size_t label_event = 0; // its label is the event's label
    float start_y = 0;
    std::vector<std::pair<float, size_t>> sections; // (y, event whose label it shows)
    // Stays unset while nothing inside has named a participant; block_end then takes all columns.
    std::optional<ParticipantRange> range;
};

// (left column, right column, least distance between their centres).
struct Spacing {
    // i is always less than j; place_columns relies on this to read a column that already has its
    // final position.
    uint32_t i = 0;
    uint32_t j = 0;
    float d = 0;
};

std::string bracketed(const std::string& label) {
    return "[" + label + "]";
}

// Gives one line per pair of neighbouring points. The test on i + 1 also keeps an empty span from
// wrapping the unsigned size.
std::vector<render::Shape> polyline(std::span<const DiagramPoint> points) {
    std::vector<render::Shape> lines;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        lines.push_back(
            render::line_shape(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second));
    return lines;
}

// Dash runs one drawing may hold. Lifelines grow with the number of
// events and their count with the participants, so a large diagram would
// otherwise ask for billions of runs; past this many, lines are drawn
// solid.
constexpr uint64_t MAX_DASH_RUNS = 1'000'000;

// One object serves one run: the counters, the tallest head and the piece lists are not reset
// between runs. The context, sequence and palette are held by reference and must outlive it.
class SequenceLayout {
  public:
    SequenceLayout(MarkdownLayoutContext& context, const MermaidSequence& sequence,
                   const DiagramPalette& palette, float s)
        : m_context(context), m_sequence(sequence), m_palette(palette), m_s(s) {}

    DiagramSize run(std::vector<PreviewPiece>& pieces);

  private:
    void measure_participants();
    void measure_events();
    void place_columns();
    void place_title();
    void message(const preview::SequenceMessage& m, const LaidOutText& label);
    void note(const preview::SequenceNote& n, const LaidOutText& label);
    void block_start(const preview::SequenceBlockStart& b, size_t event, const LaidOutText& label);
    void block_section(size_t event, const LaidOutText& label);
    void block_end();
    void activation(const preview::SequenceActivation& a);
    void close_activation(uint32_t participant, float end_y);
    void draw_frame(const OpenBlock& block, ParticipantRange range);
    void draw_head(preview::MessageHead head, DiagramPoint& end, DiagramPoint from);
    void grow_open_range(uint32_t a, uint32_t b);
    void draw_participant(const Column& column, bool actor, float bottom, std::vector<PreviewPiece>& out);
    // The distance from a lifeline to the right edge of its innermost open bar. Bars are 0.4 * s
    // wide and each nested one shifts right by 0.2 * s, so two open bars reach 0.4 * s past the
    // centre, and 2 * 0.2 * s gives the same.
    float offset(uint32_t participant) const { return float(m_activations[participant].size()) * 0.2f * m_s; }
    // Needs at least one column, or the subtraction wraps; run returns early when there are none.
    ParticipantRange full_range() const { return {0, uint32_t(m_columns.size() - 1)}; }
    // Participant indices from the sequence are checked here before they index m_columns or
    // m_activations; handlers such as message and note do not check again.
    bool valid(uint32_t participant) const { return participant < m_columns.size(); }
    std::vector<render::Shape> dashed(std::span<const DiagramPoint> points, float dash, float gap);

    MarkdownLayoutContext& m_context;
    const MermaidSequence& m_sequence;
    const DiagramPalette& m_palette;
    const float m_s;

    std::vector<Column> m_columns;
    // Runs parallel to the sequence's items. Items without text keep a default label, so an
    // event's index always finds its own entry.
    std::vector<LaidOutText> m_event_labels;
    std::vector<std::vector<float>> m_activations; // open activations' start y, innermost last
    std::vector<OpenBlock> m_blocks;
    // The height of the tallest participant head, which sets the height of both the top and the
    // bottom row.
    float m_hh = 0;
    float m_title_offset = 0;
    // Top of the next row; each handler leaves it below what it drew, with the gap already added.
    float m_y = 0;
    uint64_t m_autonumber = 0;
    // Shared by lifelines, dotted messages and section rules, so the limit holds for the drawing
    // as a whole.
    uint64_t m_dash_runs = 0;
    // Separate from m_events because a frame is drawn at its block's end, after the messages
    // inside it, yet has to come before them in the final list.
    std::vector<PreviewPiece> m_frames;
    std::vector<PreviewPiece> m_events;
    std::vector<PreviewPiece> m_title;
};

// Estimates the runs before making any, so an overlong line never allocates them. A line of length
// 100 with dash 3 and gap 2 between two points counts as 100 / 5 + 2 = 22 runs. Lines drawn solid
// use up none of the allowance, so a shorter one later may still be dashed.
std::vector<render::Shape> SequenceLayout::dashed(std::span<const DiagramPoint> points, float dash,
                                                  float gap) {
    double length = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        length += std::hypot(points[i + 1].first - points[i].first, points[i + 1].second - points[i].second);
    const double runs = length / double(dash + gap) + double(points.size());
    // Written as a negation so that a NaN estimate, as from a zero length over a zero dash and
    // gap, also ends in a solid line. The subtraction is done in double and so cannot wrap below
    // zero.
    if (!(runs <= double(MAX_DASH_RUNS) - double(m_dash_runs))) return polyline(points);
    std::vector<render::Shape> shapes = dash_polyline(points, dash, gap);
    m_dash_runs += shapes.size();
    return shapes;
}

// Must run before place_columns, which spaces the columns by these widths.
void SequenceLayout::measure_participants() {
    const float s = m_s;
    m_columns.resize(m_sequence.participants.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const preview::MermaidParticipant& p = m_sequence.participants[i];
        Column& c = m_columns[i];
        c.label = layout_diagram_label(m_context, p.label, m_palette.text, s, 10 * s);
        if (p.actor) {
            c.w = std::max(c.label.width, 3 * s);
            // The figure drawn by draw_participant is 2.5 * s tall, which leaves 0.1 * s between
            // its feet and the label.
            c.h = c.label.height + 2.6f * s;
        } else {
            // One s of padding on each side of the label, with a least width so that short names
            // still get a proper box.
            c.w = std::max(c.label.width + 2 * s, 6 * s);
            c.h = c.label.height + 1.3f * s;
        }
        m_hh = std::max(m_hh, c.h);
    }
}

void SequenceLayout::measure_events() {
    const float s = m_s;
    const Color text = m_palette.text;
    m_event_labels.resize(m_sequence.items.size());
    for (size_t e = 0; e < m_sequence.items.size(); ++e) {
        const preview::SequenceItem& item = m_sequence.items[e];
        LaidOutText& label = m_event_labels[e];
        // Each branch tests its pointer, so one item matches at most one of them. Block ends,
        // activations and blocks with an empty label match none, which also keeps a bare pair of
        // brackets from being drawn.
        if (const auto* m = std::get_if<preview::SequenceMessage>(&item))
            label = layout_diagram_label(m_context, m->text, text, 0.9f * s, 18 * s);
        else if (const auto* n = std::get_if<preview::SequenceNote>(&item))
            label = layout_diagram_label(m_context, n->text, text, 0.9f * s, 14 * s);
        else if (const auto* b = std::get_if<preview::SequenceBlockStart>(&item); b && !b->label.empty())
            label = layout_diagram_label(m_context, bracketed(b->label), text, 0.85f * s, 20 * s);
        else if (const auto* sec = std::get_if<preview::SequenceBlockSection>(&item);
                 sec && !sec->label.empty())
            label = layout_diagram_label(m_context, bracketed(sec->label), text, 0.85f * s, 20 * s);
    }
}

// Collects least distances between column centres, then sweeps from left to right and pushes
// columns apart only where a distance falls short. With s = 1, three columns 6 wide and a label 20
// wide from the first to the third, the rules are 8.5 between neighbours and 22 across. The
// centres become 3, then 11.5, then 25, since the third would otherwise stand only 8.5 from the
// first.
void SequenceLayout::place_columns() {
    const float s = m_s;
    const uint32_t n = uint32_t(m_columns.size());
    std::vector<Spacing> spacings;
    // Leaves 2.5 * s clear between neighbouring boxes. It also gives every column after the first
    // at least one rule.
    for (uint32_t i = 0; i + 1 < n; ++i)
        spacings.push_back({i, i + 1, (m_columns[i].w + m_columns[i + 1].w) / 2 + 2.5f * s});
    for (size_t e = 0; e < m_sequence.items.size(); ++e) {
        const float lw = m_event_labels[e].width;
        if (const auto* m = std::get_if<preview::SequenceMessage>(&m_sequence.items[e])) {
            // Skips the same messages that run will not draw, so they do not widen the diagram.
            if (!valid(m->source) || !valid(m->target)) continue;
            if (m->source != m->target)
                spacings.push_back(
                    {std::min(m->source, m->target), std::max(m->source, m->target), lw + 2 * s});
            else if (m->source + 1 < n)
                spacings.push_back({m->source, m->source + 1, std::max(lw, 2 * s) + 2.5f * s});
        } else if (const auto* note = std::get_if<preview::SequenceNote>(&m_sequence.items[e])) {
            // The lower index is used because note also hangs side notes on the lower of its two
            // participants.
            const uint32_t p = std::min(note->first, note->second);
            if (!valid(p)) continue;
            // The note's box is the label plus 1.2 * s and starts 0.6 * s from the centre, so 0.7
            // * s remains before the neighbour's lifeline. Notes placed over participants add no
            // rule.
            if (note->placement == preview::NotePlacement::RightOf && p + 1 < n)
                spacings.push_back({p, p + 1, lw + 2.5f * s});
            else if (note->placement == preview::NotePlacement::LeftOf && p > 0)
                spacings.push_back({p - 1, p, lw + 2.5f * s});
        }
    }
    // Ordering by j lets the sweep finish all rules that end at one column before it fixes that
    // column's position. Sorting by i first would break this.
    std::stable_sort(spacings.begin(), spacings.end(),
                     [](const Spacing& a, const Spacing& b) { return a.j != b.j ? a.j < b.j : a.i < b.i; });

    // A shortfall moves every centre from j onwards; in this order no centre
    // left of the current j moves again, and all from j on share one value,
    // so one running value stands for them (linear instead of n per rule).
    float tail = m_columns[0].w / 2;
    // Columns below this index have their final x; the rest still share tail.
    uint32_t settled = 0;
    for (const Spacing& sp : spacings) {
        for (; settled < sp.j; ++settled)
            m_columns[settled].x = tail;
        // The loop above has just settled every column before j, and i is less than j, so this x
        // is final.
        const float apart = tail - m_columns[sp.i].x;
        if (apart < sp.d) tail += sp.d - apart;
    }
    // Columns not yet fixed when the rules run out, the last one among them, take the final value.
    // With a single participant there are no rules and this loop alone places it.
    for (; settled < n; ++settled)
        m_columns[settled].x = tail;
}

// Needs the columns in place, as the title is centred between the first and last lifelines. The
// offset it leaves pushes everything else down and stays 0 without a title.
void SequenceLayout::place_title() {
    if (!m_sequence.title) return;
    const float s = m_s;
    LaidOutText title = layout_diagram_label(m_context, *m_sequence.title, m_palette.text, 1.1f * s, 40 * s);
    const float cx = (m_columns.front().x + m_columns.back().x) / 2;
    append_laid_out_text(m_context, title, m_title, cx - title.width / 2, 0);
    m_title_offset = title.height + s;
}

void SequenceLayout::grow_open_range(uint32_t a, uint32_t b) {
    // Only the innermost block grows here; a block hands its range to the
    // one around it when it ends, which keeps deep nesting linear.
    if (m_blocks.empty()) return;
    std::optional<ParticipantRange>& range = m_blocks.back().range;
    // Callers may pass the two in either order; a message can run from right to left.
    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
    if (!range)
        range = ParticipantRange{lo, hi};
    else
        range = ParticipantRange{std::min(range->lo, lo), std::max(range->hi, hi)};
}

// Draws a head at end, pointing away from from, and moves end to the point where the line should
// now stop. It therefore has to be called before the line itself is stroked. The async head leaves
// end alone, so its line runs to the tip.
void SequenceLayout::draw_head(preview::MessageHead head, DiagramPoint& end, DiagramPoint from) {
    const float s = m_s;
    switch (head) {
    case preview::MessageHead::FilledArrow:
        end = draw_arrow_head(ARROW_TRIANGLE, m_palette.line, m_events, end, from, 0.6f * s);
        break;
    case preview::MessageHead::OpenArrow: // written without a head
        end = draw_arrow_head(ARROW_NONE, m_palette.line, m_events, end, from, 0.6f * s);
        break;
    case preview::MessageHead::Cross:
        end = draw_arrow_head(ARROW_CROSS, m_palette.line, m_events, end, from, 0.6f * s);
        break;
    case preview::MessageHead::Async: {
        const float dx = end.first - from.first, dy = end.second - from.second;
        // The lower limit avoids a division by zero when both points coincide.
        const float length = std::max(std::hypot(dx, dy), 0.001f);
        const float ux = dx / length * 0.6f * s, uy = dy / length * 0.6f * s;
        // The direction turned by a right angle and scaled to 0.45 of the barb's length. For a
        // line running right with s = 10, u is (6, 0) and n is (0, 2.7), so the two barbs start 6
        // behind the tip, 2.7 above and below the line.
        const float nx = -uy * 0.45f, ny = ux * 0.45f;
        std::vector<render::Shape> strokes{
            render::line_shape(end.first - ux + nx, end.second - uy + ny, end.first, end.second),
            render::line_shape(end.first - ux - nx, end.second - uy - ny, end.first, end.second)};
        m_events.push_back(stroke_shapes_piece(std::move(strokes), m_palette.line, 0.09f * s));
        break;
    }
    }
}

// Both participants must be valid. The steps depend on their order: heads shorten the line before
// it is stroked, and activation marks are applied last, so the line's ends count only the bars
// that were open before this message.
void SequenceLayout::message(const preview::SequenceMessage& m, const LaidOutText& label) {
    const float s = m_s;
    const uint32_t p = m.source, q = m.target;
    grow_open_range(p, q);
    std::vector<DiagramPoint> line;
    float row_end = 0;
    if (p == q) {
        const float x0 = m_columns[p].x + offset(p);
        // The loop starts below its label, or slightly below the cursor when there is none.
        const float t = m_y + std::max(label.height, 0.2f * s);
        if (label.width > 0)
            append_laid_out_text(m_context, label, m_events, x0 + 0.6f * s, t - label.height - 0.2f * s);
        // Out to the right, down and back, so the last segment points left and the head lands on
        // the participant's own lifeline.
        line = {{x0, t}, {x0 + 2 * s, t}, {x0 + 2 * s, t + 1.2f * s}, {x0, t + 1.2f * s}};
        row_end = t + 1.2f * s;
    } else {
        const float ly = m_y + 0.3f * s + label.height;
        if (label.width > 0)
            append_laid_out_text(m_context, label, m_events,
                                 (m_columns[p].x + m_columns[q].x) / 2 - label.width / 2, m_y);
        // Makes each end step towards the other participant: a message to the right leaves its
        // source on the right and stops left of its target's centre, and one to the left mirrors
        // this.
        const float sign = p > q ? -1.0f : 1.0f;
        line = {{m_columns[p].x + sign * offset(p), ly}, {m_columns[q].x - sign * offset(q), ly}};
        row_end = ly;
    }

    // Only the segment next to the end gives the head its direction, which serves both the
    // straight line and the loop.
    draw_head(m.head, line.back(), line[line.size() - 2]);
    if (m.both_ends) draw_head(m.head, line.front(), line[1]);
    std::vector<render::Shape> strokes = m.dotted ? dashed(line, 0.25f * s, 0.2f * s) : polyline(line);
    m_events.push_back(stroke_shapes_piece(std::move(strokes), m_palette.line, 0.1f * s));

    if (m_sequence.autonumber) {
        // Counts drawn messages only, since run passes over those with unknown participants.
        ++m_autonumber;
        const auto [cx, cy] = line.front();
        // The corner radius is half the side, which makes the square a disc centred on the line's
        // start.
        RectPiece disc{cx - 0.55f * s, cy - 0.55f * s, 1.1f * s, 1.1f * s, m_palette.line, 0.55f * s};
        m_events.push_back(PreviewPiece{PieceTag::Rect, disc});
        LaidOutText digits = layout_diagram_label(m_context, std::to_string(m_autonumber),
                                                  m_palette.background, 0.7f * s, 4 * s);
        place_label_centred(m_context, digits, m_events, cx, cy);
    }

    // Deactivation closes the sender's bar and activation opens the receiver's, both level with
    // the line's lower end.
    if (m.activation == preview::ActivationMark::Deactivate)
        close_activation(p, row_end);
    else if (m.activation == preview::ActivationMark::Activate)
        m_activations[q].push_back(row_end);
    m_y = row_end + 0.9f * s;
}

// Placement is taken from the sorted pair, so a side note hangs on the leftmost participant named.
// The box has 0.6 * s of padding left and right and 0.4 * s above and below.
void SequenceLayout::note(const preview::SequenceNote& n, const LaidOutText& label) {
    const float s = m_s;
    const uint32_t a = std::min(n.first, n.second), b = std::max(n.first, n.second);
    grow_open_range(a, b);
    float w = label.width + 1.2f * s;
    const float h = label.height + 0.8f * s;
    const float xa = m_columns[a].x, xb = m_columns[b].x;
    float left = 0;
    switch (n.placement) {
    case preview::NotePlacement::RightOf:
        left = xa + 0.6f * s;
        break;
    case preview::NotePlacement::LeftOf:
        left = xa - 0.6f * s - w;
        break;
    case preview::NotePlacement::Over:
        // Reaches one s past both outer centres unless the label needs more. For a single
        // participant xb equals xa and this gives at least 2 * s.
        w = std::max(w, xb - xa + 2 * s);
        left = (xa + xb) / 2 - w / 2;
        break;
    }
    m_events.push_back(PreviewPiece{PieceTag::Rect, RectPiece{left, m_y, w, h, m_palette.note_fill, 0}});
    const DiagramPoint corners[] = {{left, m_y}, {left + w, m_y}, {left + w, m_y + h}, {left, m_y + h}};
    m_events.push_back(stroke_shapes_piece(closed_polyline_path(corners), m_palette.note_border, 1));
    place_label_centred(m_context, label, m_events, left + w / 2, m_y + h / 2);
    m_y += h + 0.8f * s;
}

// Draws nothing yet; it records the top edge and reserves a row for the keyword tab and label that
// draw_frame fills in later.
void SequenceLayout::block_start(const preview::SequenceBlockStart& b, size_t event,
                                 const LaidOutText& label) {
    m_blocks.push_back(OpenBlock{&b.keyword, event, m_y, {}, std::nullopt});
    m_y += std::max(label.height, 1.2f * m_s) + m_s;
}

void SequenceLayout::block_section(size_t event, const LaidOutText& label) {
    // A section outside any block is not recorded, though the cursor still moves on.
    if (!m_blocks.empty()) m_blocks.back().sections.emplace_back(m_y, event);
    m_y += std::max(label.height, 0.6f * m_s) + 0.8f * m_s;
}

// Draws the frame while m_y still marks the end of the content, then adds the gap below. An end
// without an open block adds only the gap.
void SequenceLayout::block_end() {
    if (!m_blocks.empty()) {
        // Moved out before the pop destroys it; afterwards back() is the enclosing block, which
        // receives this one's range.
        OpenBlock block = std::move(m_blocks.back());
        m_blocks.pop_back();
        const ParticipantRange range = block.range.value_or(full_range());
        draw_frame(block, range);
        if (!m_blocks.empty()) {
            std::optional<ParticipantRange>& outer = m_blocks.back().range;
            outer = outer ? ParticipantRange{std::min(outer->lo, range.lo), std::max(outer->hi, range.hi)}
                          : range;
        }
    }
    m_y += 0.8f * m_s;
}

void SequenceLayout::activation(const preview::SequenceActivation& a) {
    // The cursor already lies below the gap after the previous row, so the bar's end is drawn back
    // up into that gap. After a message, which leaves 0.9 * s, it falls 0.5 * s below the
    // message's line.
    if (a.on)
        m_activations[a.participant].push_back(m_y - 0.4f * m_s);
    else
        close_activation(a.participant, m_y - 0.4f * m_s);
}

void SequenceLayout::close_activation(uint32_t participant, float end_y) {
    std::vector<float>& stack = m_activations[participant];
    // Closing a participant that has no open bar does nothing.
    if (stack.empty()) return;
    const float start = stack.back();
    stack.pop_back();
    // After the pop, the size is the depth of the bar just closed: 0 for the outermost, 1 for one
    // nested inside it.
    draw_activation_bar(uint32_t(stack.size()), m_palette, m_frames, m_columns[participant].x, start, end_y,
                        0.4f * m_s);
}

void SequenceLayout::draw_frame(const OpenBlock& block, ParticipantRange range) {
    const float s = m_s;
    const Column& lo = m_columns[range.lo];
    const Column& hi = m_columns[range.hi];
    // The margin is well under the 2.5 * s kept between boxes, so the frame's sides stay clear of
    // columns outside the range.
    const float left = lo.x - lo.w / 2 - 0.36f * s;
    const float right = hi.x + hi.w / 2 + 0.36f * s;
    const float top = block.start_y;
    const float bottom = m_y + 0.2f * s;
    const Color edge = with_alpha(m_palette.line, 0.7f);

    const DiagramPoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    m_frames.push_back(stroke_shapes_piece(closed_polyline_path(corners), edge, 1));

    LaidOutText keyword = layout_diagram_label(m_context, *block.keyword, m_palette.text, 0.85f * s, 10 * s);
    const float tw = keyword.width + 0.8f * s;
    const float th = keyword.height + 0.3f * s;
    // The keyword's tab, a rectangle with its lower right corner cut off.
    m_frames.push_back(filled_polygon_piece({{left, top},
                                             {left + tw, top},
                                             {left + tw, top + th - 0.4f * s},
                                             {left + tw - 0.4f * s, top + th},
                                             {left, top + th}},
                                            m_palette.group_fill));
    // Only the tab's inner edges; its top and left sides already lie on the frame's outline.
    const DiagramPoint tab_edges[] = {{left + tw, top},
                                      {left + tw, top + th - 0.4f * s},
                                      {left + tw - 0.4f * s, top + th},
                                      {left, top + th}};
    m_frames.push_back(stroke_shapes_piece(polyline(tab_edges), edge, 1));
    place_label_centred(m_context, keyword, m_frames, left + tw / 2, top + th / 2);

    const LaidOutText& label = m_event_labels[block.label_event];
    if (label.width > 0) {
        // Centres the label in the space right of the tab, but never closer to the tab than 0.3 *
        // s. With left 0, right 100, tab 20, s = 10 and a label 90 wide, the centre would be 60
        // and the label would cover the tab, so 68 is used.
        const float cx = std::max(left + (tw + (right - left)) / 2, left + tw + 0.3f * s + label.width / 2);
        place_label_centred(m_context, label, m_frames, cx, top + th / 2);
    }
    for (const auto& [ys, event] : block.sections) {
        const DiagramPoint rule[] = {{left, ys}, {right, ys}};
        m_frames.push_back(stroke_shapes_piece(dashed(rule, 0.3f * s, 0.25f * s), edge, 1));
        const LaidOutText& section = m_event_labels[event];
        if (section.width > 0)
            append_laid_out_text(m_context, section, m_frames, (left + right) / 2 - section.width / 2,
                                 ys + 0.2f * s);
    }
}

// Works upwards from bottom, so heads of different heights share a lower edge within a row.
void SequenceLayout::draw_participant(const Column& c, bool actor, float bottom,
                                      std::vector<PreviewPiece>& out) {
    const float s = m_s;
    const float top = bottom - c.h;
    const float x = c.x;
    if (actor) {
        std::vector<render::Shape> figure{
            render::circle_shape(x, top + 0.4f * s, 0.4f * s),
            render::line_shape(x, top + 0.8f * s, x, top + 1.7f * s),
            render::line_shape(x - 0.7f * s, top + 1.15f * s, x + 0.7f * s, top + 1.15f * s),
            render::line_shape(x, top + 1.7f * s, x - 0.55f * s, top + 2.5f * s),
            render::line_shape(x, top + 1.7f * s, x + 0.55f * s, top + 2.5f * s),
        };
        out.push_back(stroke_shapes_piece(std::move(figure), m_palette.border, 1.4f));
        // The label's top lands 2.6 * s below the figure's top, as the height from
        // measure_participants was made up of just these two parts.
        append_laid_out_text(m_context, c.label, out, x - c.label.width / 2, bottom - c.label.height);
    } else {
        const DiagramRect box{x - c.w / 2, top, c.w, c.h};
        out.push_back(
            PreviewPiece{PieceTag::Rect, RectPiece{box.x, box.y, box.width, box.height, m_palette.fill, 3}});
        out.push_back(stroke_shapes_piece(rounded_rect_outline(box, 3), m_palette.border, 1.2f));
        place_label_centred(m_context, c.label, out, x, top + c.h / 2);
    }
}

DiagramSize SequenceLayout::run(std::vector<PreviewPiece>& pieces) {
    // Later steps read the first and last column without checking, so an empty diagram stops here
    // and leaves pieces untouched.
    if (m_sequence.participants.empty()) return {};
    const float s = m_s;
    measure_participants();
    measure_events();
    place_columns();
    place_title();
    // One stack per column, needed before the first item because message reads them through
    // offset.
    m_activations.resize(m_columns.size());

    m_y = m_title_offset + m_hh + 1.2f * s;
    for (size_t e = 0; e < m_sequence.items.size(); ++e) {
        const preview::SequenceItem& item = m_sequence.items[e];
        const LaidOutText& label = m_event_labels[e];
        if (const auto* m = std::get_if<preview::SequenceMessage>(&item)) {
            // Items that name an unknown participant are left out and take up no row.
            if (valid(m->source) && valid(m->target)) message(*m, label);
        } else if (const auto* n = std::get_if<preview::SequenceNote>(&item)) {
            if (valid(n->first) && valid(n->second)) note(*n, label);
        } else if (const auto* b = std::get_if<preview::SequenceBlockStart>(&item)) {
            block_start(*b, e, label);
        } else if (std::holds_alternative<preview::SequenceBlockSection>(item)) {
            block_section(e, label);
        } else if (std::holds_alternative<preview::SequenceBlockEnd>(item)) {
            block_end();
        } else if (const auto* a = std::get_if<preview::SequenceActivation>(&item)) {
            if (valid(a->participant)) activation(*a);
        }
    }
    // Activations left open stop at the last event; blocks left open keep
    // their space but get no frame.
    for (size_t i = 0; i < m_columns.size(); ++i)
        for (size_t k = 0; k < m_activations[i].size(); ++k)
            draw_activation_bar(uint32_t(k), m_palette, m_frames, m_columns[i].x, m_activations[i][k], m_y,
                                0.4f * s);

    m_y += 0.4f * s;
    const float header = m_title_offset + m_hh;
    // Seven per column: the lifeline, then a box, an outline and a label for each of the two
    // heads. This only sizes the buffer; more pieces still fit.
    pieces.reserve(m_columns.size() * 7 + m_frames.size() + m_events.size() + m_title.size());
    for (const Column& c : m_columns) {
        // Runs from the bottom of the top heads to the cursor's last position, which is why
        // lifelines are made after the walk though they come first in the list.
        const DiagramPoint lifeline[] = {{c.x, header}, {c.x, m_y}};
        pieces.push_back(
            stroke_shapes_piece(dashed(lifeline, 0.25f * s, 0.25f * s), with_alpha(m_palette.line, 0.6f), 1));
    }
    std::move(m_frames.begin(), m_frames.end(), std::back_inserter(pieces));
    std::move(m_events.begin(), m_events.end(), std::back_inserter(pieces));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const bool actor = m_sequence.participants[i].actor;
        draw_participant(m_columns[i], actor, header, pieces);
        draw_participant(m_columns[i], actor, m_y + m_hh, pieces);
    }
    std::move(m_title.begin(), m_title.end(), std::back_inserter(pieces));
    return normalize_diagram_pieces(pieces, {0, m_y + m_hh});
}

} // namespace

// Each level of nesting shifts the bar right by half its width, so the bars beneath stay partly
// visible. With centre 100 and width 8, depth 0 covers 96 to 104 and depth 1 covers 100 to 108.
// The height is at least the width, so a bar that closes where it opened still shows as a square.
void draw_activation_bar(uint32_t depth, const DiagramPalette& palette, std::vector<PreviewPiece>& pieces,
                         float centre_x, float start_y, float end_y, float width) {
    const float left = centre_x - width / 2 + float(depth) * width / 2;
    // std::max keeps its first argument when the width is NaN.
    const float height = std::max(end_y - start_y, width);
    const float grey = palette.dark ? 88.0f / 255.0f : 244.0f / 255.0f;
    pieces.push_back(
        PreviewPiece{PieceTag::Rect, RectPiece{left, start_y, width, height, Color{grey, grey, grey, 1}, 0}});
    const DiagramPoint corners[] = {
        {left, start_y}, {left + width, start_y}, {left + width, start_y + height}, {left, start_y + height}};
    pieces.push_back(stroke_shapes_piece(closed_polyline_path(corners), palette.border, 1));
}

// Makes a fresh layout object for each call, so numbering and the dash allowance start anew. The
// whole list is normalized at the end, including pieces that were in it before the call.
DiagramSize layout_sequence_diagram(MarkdownLayoutContext& context, const preview::MermaidSequence& sequence,
                                    const DiagramPalette& palette, float s,
                                    std::vector<PreviewPiece>& pieces) {
    return SequenceLayout(context, sequence, palette, s).run(pieces);
}

} // namespace zand::app
