#pragma once
// Inline layout: the inline content of one block or table cell broken into
// lines of positioned text runs, decorations, link areas, images and math.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/math_layout.h"
#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zand::platform {
class SipHasher13;
}

namespace zand::app {

struct InlineLayoutResult {
    bool has_baseline = true;
    float baseline = 0; // the first line's baseline, absolute
    float height = 0;   // bottom of the last line minus the start y
};

// Lays `text` out with its left edge at x, its first line's top at y and
// lines at most `width` wide; appends its pieces and its plain text.
InlineLayoutResult layout_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                      const InlineStyle& style, std::vector<PreviewPiece>& pieces, float x,
                                      float y, float width);

// The (min-content, max-content) widths of `text`.
std::pair<float, float> measure_inline_text(MarkdownLayoutContext& context, const preview::InlineText& text,
                                            const InlineStyle& style);

// Feeds every field of `style` that changes a layout into `hasher`, for the
// keys of the inline layout caches.
void hash_text_style(const InlineStyle& style, platform::SipHasher13& hasher);

// The look of one style span, shared by its items.
struct InlineRunStyle {
    Color color;
    float size = 16;
    float shift = 0; // baseline shift; positive raises the text
    preview::StyleFlags flags = 0;
    uint16_t link = 0;  // 1-based into the text's links, 0 none
    uint8_t family = 1; // font slot: 0 monospace, 1 text
    uint8_t weight = 0; // 0 regular, 1 bold
    uint8_t italic = 0;
};

// An inline image placed as one box: its cache path and display size.
struct InlineImageBox {
    std::string path;
    float width = 0;
    float height = 0;
};

// Inline math laid out once, and its TeX source for the plain text.
struct InlineMathBox {
    std::shared_ptr<const MathBox> box;
    std::shared_ptr<const std::string> tex;
};

struct InlineItem {
    enum class Kind : uint8_t { Char, Gap, Image, Math, HardBreak };
    Kind kind = Kind::Char;
    bool break_opportunity = false; // a line may start here
    bool white_space = false;       // a Char holding U+0020
    bool has_source = false;
    char32_t ch = 0; // Char: a tab is stored as U+0020
    float width = 0;
    uint32_t source_offset = 0; // block-relative source byte
    uint32_t style = 0;         // index into the run styles
    uint32_t payload = 0;       // Image, Math: index into their boxes
};
// Paragraphs of a megabyte become a million items: keep them small.
static_assert(sizeof(InlineItem) <= 24);

// Everything one layout call builds from a text: items, the run style of
// each span, and the image and math boxes the items refer to.
struct InlineItems {
    std::vector<InlineItem> items;
    std::vector<InlineRunStyle> styles;
    std::vector<InlineImageBox> images;
    std::vector<InlineMathBox> maths;
};

// The available width of a measurement.
inline constexpr float UNBOUNDED_WIDTH = std::numeric_limits<float>::infinity();

// The items and run styles of `text`; `width` sizes images given a
// percentage width (UNBOUNDED_WIDTH while measuring).
InlineItems collect_inline_items(MarkdownLayoutContext& context, const preview::InlineText& text,
                                 const InlineStyle& style, float width);

// Appends one Char item of `c` (a tab as U+0020) and decides whether a line
// may start at it.
void push_inline_char(render::FontSet& fonts, std::vector<InlineItem>& items, char32_t c,
                      uint32_t style_index, const InlineRunStyle& style, bool has_source,
                      uint32_t source_offset);

// The ranges of CJK text, where a line may break between any two chars.
bool is_cjk_char(char32_t c);
// Closing punctuation that never starts a line, and opening punctuation
// that never ends one.
bool is_no_start_char(char32_t c);
bool is_no_end_char(char32_t c);

// One line of a layout: items [begin, end).
struct InlineLine {
    size_t begin = 0;
    size_t end = 0;
    bool hard_break = false; // ended by a hard break, which it leaves out
};
// Greedy line breaking at `width`; spaces hang past the right edge.
// `steps`, when given, counts the items looked at.
std::vector<InlineLine> break_inline_lines(const std::vector<InlineItem>& items, float width,
                                           uint64_t* steps = nullptr);

// A text run being collected: taken out into a piece by
// `append_text_run_piece`.
struct TextRunBuilder {
    PieceTag kind = PieceTag::Text;
    std::string text;
    std::vector<float> advances;
    OffsetBreaks offset_breaks;
    uint64_t text_offset = 0;
    uint32_t source_start = 0;
    float x = 0;

    bool empty() const { return text.empty(); }
};

// Appends the run as a text piece on `baseline` in the style's colour, size
// and font, unless its text is empty or all white space; the run is left
// empty either way.
void append_text_run_piece(std::vector<PreviewPiece>& pieces, TextRunBuilder& run,
                           const InlineRunStyle& style, float baseline);

} // namespace zand::app
