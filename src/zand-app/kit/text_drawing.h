#pragma once
// The shared text functions of the window chrome: fitting a label into a
// width with an ellipsis, a centred message with a wrapped detail, labels
// centred on a row, and text whose matched chars are highlighted. All draw in
// the UI font, regular, unshaped; graphemes only decide where text is cut.

#include "zand-render/canvas.h"
#include "zand-app/kit/theme_slot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::app {

struct App;

// The text to draw: the caller's text itself when it fits, else an elided
// copy.
class ElidedText {
  public:
    explicit ElidedText(std::string_view original) : m_original(original) {}
    explicit ElidedText(std::string owned) : m_owned(std::move(owned)) {}
    std::string_view view() const { return m_owned ? std::string_view(*m_owned) : m_original; }
    bool elided() const { return m_owned.has_value(); }

  private:
    std::string_view m_original;
    std::optional<std::string> m_owned;
};

enum class ElideMode : uint8_t { End = 0, Middle = 1 };

// The advance of one char at the size in use.
using CharAdvance = std::function<float(char32_t)>;

ElidedText elide_text(std::string_view text, ElideMode mode, float max_width, const CharAdvance& advance);
ElidedText elide_text(render::Canvas& canvas, std::string_view text, ElideMode mode, float size, float max_width);

// The clip, which also centres the lines, and the area that places them.
struct WrappedTextAreas {
    render::Rect clip;
    render::Rect area;
};

// One line of draw_wrapped_text as it is laid out.
struct WrappedLine {
    std::string_view text;
    float size = 0;
    ThemeSlot color_slot = ThemeSlot::Background;
    float x = 0;
    float baseline = 0;
};
// The lines of a title and an optional detail: the title at the UI size in
// colour 13, the detail broken at any char into lines at most
// max(clip width − 32, 40) wide at the small size in colour 14, rows 22 high
// from max(area y + 45 % of its height − half the rows, clip y + 16).
std::vector<WrappedLine> layout_wrapped_text(const App& app, const WrappedTextAreas& areas, std::string_view title,
                                             std::optional<std::string_view> detail,
                                             const std::function<float(char32_t, float)>& advance);
void draw_wrapped_text(App& app, render::Canvas& canvas, const WrappedTextAreas& areas, std::string_view title,
                       std::optional<std::string_view> detail);

float draw_centered_label(render::Canvas& canvas, const App& app, std::string_view text, const render::Color& color,
                          const render::Rect& clip, float x, float row_y, float row_height);
float draw_centered_small_label(render::Canvas& canvas, const App& app, std::string_view text,
                                const render::Color& color, const render::Rect& clip, float x, float row_y,
                                float row_height);
// `matched`: char indices, ascending, no duplicates; those past the end are
// ignored.
float draw_match_highlighted_text(render::Canvas& canvas, const App& app, float x, float row_y, float row_height,
                                  std::string_view text, std::span<const uint64_t> matched,
                                  const render::Color& color, const render::Rect& clip, float size);

} // namespace zand::app
