/*
 * Cuts, wraps, places and draws the UI font's labels. Widths are plain sums of per-char advances,
 * which come from the canvas's fonts or from a function the caller passes, so eliding and wrapping
 * can run without a canvas. Eliding only builds a string; the drawing functions take their
 * vertical position from ui_text_baseline. A wrapped message is laid out in full before it is
 * drawn, because the number of its lines decides where the block starts.
 */
#include "zand-app/kit/text_drawing.h"

#include "zand-app/app/app.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr char32_t ELLIPSIS = U'\u2026';
constexpr std::string_view ELLIPSIS_UTF8 = "\u2026";

float measure(std::string_view text, const CharAdvance& advance) {
    // Adding to -0.0 leaves each float as it is, even another -0.0. Empty text yields -0.0, which
    // compares equal to 0.
    float width = -0.0f;
    for (size_t i = 0; i < text.size();) {
        auto step = platform::utf8_decode(text, i);
        width += advance(step.cp);
        i += step.len;
    }
    return width;
}

// Walks back one char at a time and returns the byte offset where the trailing blanks begin: the
// text's size if there are none, 0 if it is all blank.
size_t trailing_white_space_start(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        size_t len = platform::utf8_prev_len(text, end);
        auto step = platform::utf8_decode(text, end - len);
        if (!platform::is_white_space(step.cp)) break;
        end -= len;
    }
    return end;
}

} // namespace

// With chars and ellipsis 10 wide and a limit of 45, "abcdef" becomes "abc…" at the end, and
// "ab…f" in the middle. An untouched result still views the caller's text, which must outlive it.
ElidedText elide_text(std::string_view text, ElideMode mode, float max_width, const CharAdvance& advance) {
    if (text.empty()) return ElidedText(text);
    if (measure(text, advance) <= max_width) return ElidedText(text);
    struct Grapheme {
        size_t start;
        float width;
    };
    std::vector<Grapheme> graphemes;
    for (size_t at = 0; at < text.size();) {
        size_t next = platform::next_grapheme_boundary(text, at);
        // Forces progress, so the loop ends even if the boundary search returns the same offset.
        if (next <= at) next = text.size();
        graphemes.push_back({at, measure(text.substr(at, next - at), advance)});
        at = next;
    }
    size_t n = graphemes.size();
    // The ellipsis is paid for first. If no grapheme fits beside it, the result is the ellipsis
    // alone, even where that is wider than the limit.
    float total = advance(ELLIPSIS);
    size_t taken = 0;
    // Middle mode leaves out at least one grapheme, so head and tail can't meet around an ellipsis
    // that replaces nothing.
    size_t limit = mode == ElideMode::End ? n : (n == 0 ? 0 : n - 1);
    while (taken < limit) {
        // Middle mode takes graphemes in turn from the front and the back: for n = 6 the order is
        // 0, 5, 1, 4, 2.
        size_t index = mode == ElideMode::End ? taken : (taken % 2 == 0 ? taken / 2 : n - 1 - taken / 2);
        if (total + graphemes[index].width > max_width) break;
        total += graphemes[index].width;
        ++taken;
    }
    size_t back = mode == ElideMode::Middle ? taken / 2 : 0;
    size_t front = taken - back;
    // When all n graphemes were taken there is no graphemes[front] to read.
    std::string_view head = front == n ? text : text.substr(0, graphemes[front].start);
    // Only the head loses its blanks, so "foo bar" cut after the space gives "foo…"; a blank that
    // opens the tail stays.
    head = head.substr(0, trailing_white_space_start(head));
    std::string_view tail = back == 0 ? std::string_view() : text.substr(graphemes[n - back].start);
    std::string out;
    out.reserve(head.size() + ELLIPSIS_UTF8.size() + tail.size());
    out.append(head).append(ELLIPSIS_UTF8).append(tail);
    return ElidedText(std::move(out));
}

ElidedText elide_text(render::Canvas& canvas, std::string_view text, ElideMode mode, float size, float max_width) {
    return elide_text(text, mode, max_width,
                      [&](char32_t c) { return canvas.fonts.glyph_advance(UI_FONT, false, c, size).advance; });
}

float ui_text_baseline(const App& app, float centre_y, float size) {
    // Without a UI size the scale below becomes 1 instead of a division by zero.
    float ui = app.fonts.ui_font_size > 0 ? app.fonts.ui_font_size : size;
    // The baseline lies half the mean of x-height and cap height below the centre: heights 7 and
    // 10 at the UI size add 4.25, so centre 20 gives 24.
    return std::round(centre_y + (app.ui_font_metrics.x_height + app.ui_font_metrics.cap_height) * 0.25f * size / ui);
}

// The returned lines view title and detail, so both must outlive them.
std::vector<WrappedLine> layout_wrapped_text(const App& app, const WrappedTextAreas& areas, std::string_view title,
                                             std::optional<std::string_view> detail,
                                             const std::function<float(char32_t, float)>& advance) {
    std::vector<WrappedLine> lines;
    lines.push_back({title, app.fonts.ui_font_size, ThemeSlot::TextSecondary});
    if (detail) {
        float small = app.fonts.ui_font_size_small;
        float max_width = std::max(areas.clip.width - 32, 40.0f);
        std::string_view rest = *detail;
        size_t line_start = 0;
        float width = 0;
        for (size_t i = 0; i < rest.size();) {
            auto step = platform::utf8_decode(rest, i);
            float w = advance(step.cp, small);
            // A char wider than the limit still gets a line of its own; without the second test an
            // empty line would be added and i would never advance.
            if (width + w > max_width && i > line_start) {
                lines.push_back({rest.substr(line_start, i - line_start), small, ThemeSlot::TextDim});
                line_start = i;
                width = 0;
            }
            width += w;
            i += step.len;
        }
        // The last line is added here. An empty detail therefore still takes up a row.
        lines.push_back({rest.substr(line_start), small, ThemeSlot::TextDim});
    }
    float n = float(lines.size());
    // Three lines in an area at y 100, 400 high, start at 100 + 180 - 33 = 247, and their centres
    // are at 258, 280 and 302.
    float top = std::max(areas.area.y + areas.area.height * 0.45f - n * 22 / 2, areas.clip.y + 16);
    for (size_t i = 0; i < lines.size(); ++i) {
        WrappedLine& line = lines[i];
        float width = -0.0f;
        for (size_t k = 0; k < line.text.size();) {
            auto step = platform::utf8_decode(line.text, k);
            width += advance(step.cp, line.size);
            k += step.len;
        }
        line.x = areas.clip.x + std::max((areas.clip.width - width) / 2, 16.0f);
        line.baseline = ui_text_baseline(app, top + float(i) * 22 + 11, line.size);
    }
    return lines;
}

void draw_wrapped_text(App& app, render::Canvas& canvas, const WrappedTextAreas& areas, std::string_view title,
                       std::optional<std::string_view> detail) {
    // Measures with the same font and style as the drawing below, so the centring matches what is
    // drawn.
    auto advance = [&](char32_t c, float size) { return canvas.fonts.glyph_advance(UI_FONT, false, c, size).advance; };
    for (const WrappedLine& line : layout_wrapped_text(app, areas, title, detail, advance))
        canvas.draw_text(UI_FONT, false, false, line.text, line.size, line.x, line.baseline,
                         app.theme->color(line.color_slot), areas.clip);
}

// Centres the text in the row's height only; x is its start.
float draw_centered_label(render::Canvas& canvas, const App& app, std::string_view text, const render::Color& color,
                          const render::Rect& clip, float x, float row_y, float row_height) {
    float size = app.fonts.ui_font_size;
    return canvas.draw_text(UI_FONT, false, false, text, size, x, ui_text_baseline(app, row_y + row_height / 2, size),
                            color, clip);
}

float draw_centered_small_label(render::Canvas& canvas, const App& app, std::string_view text,
                                const render::Color& color, const render::Rect& clip, float x, float row_y,
                                float row_height) {
    float size = app.fonts.ui_font_size_small;
    return canvas.draw_text(UI_FONT, false, false, text, size, x, ui_text_baseline(app, row_y + row_height / 2, size),
                            color, clip);
}

// Draws runs of equal state, each starting at the x the previous draw returned: "abcd" with
// matches 1 and 2 is drawn as "a", "bc", "d".
float draw_match_highlighted_text(render::Canvas& canvas, const App& app, float x, float row_y, float row_height,
                                  std::string_view text, std::span<const uint64_t> matched,
                                  const render::Color& color, const render::Rect& clip, float size) {
    float baseline = ui_text_baseline(app, row_y + row_height / 2, size);
    const render::Color& accent = app.theme->color(ThemeSlot::Accent);
    size_t run_start = 0;
    bool run_matched = false;
    // Counts chars, as `matched` does, while i counts bytes.
    uint64_t k = 0;
    for (size_t i = 0; i < text.size(); ++k) {
        bool is_matched = std::binary_search(matched.begin(), matched.end(), k);
        if (i > run_start && is_matched != run_matched) {
            x = canvas.draw_text(UI_FONT, false, false, text.substr(run_start, i - run_start), size, x, baseline,
                                 run_matched ? accent : color, clip);
            run_start = i;
        }
        // The first char of a run sets its state, also for the very first run, where nothing has
        // been drawn yet.
        if (i == run_start) run_matched = is_matched;
        i += platform::utf8_decode(text, i).len;
    }
    if (run_start < text.size())
        x = canvas.draw_text(UI_FONT, false, false, text.substr(run_start), size, x, baseline,
                             run_matched ? accent : color, clip);
    return x;
}

} // namespace zand::app
