#pragma once
// What every step of one Markdown preview layout pass receives: the fonts
// and colours, the caret block to show as editable source, the plain text
// collected so far, the image cache and the requests for missing images,
// and the caches that let unchanged paragraphs, code lines and
// measurements be reused across passes.

#include "zand-app/preview/layout/preview_piece.h"
#include "zand-preview/image/rgba_image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace zand::render {
class FontSet;
struct Theme;
} // namespace zand::render

namespace zand::app {

// The values of Markdown table column alignments.
enum class TextAlign : uint8_t { None = 0, Left = 1, Center = 2, Right = 3 };

// The style a caller gives inline layout.
struct InlineStyle {
    Color color;
    float size = 16;
    float line_height = 1.5; // paragraphs 1.5, headings 1.25
    TextAlign align = TextAlign::None; // None: the text's own alignment
    uint8_t bold = 0;
};

// One entry of a preview's image cache, keyed by the image's path.
struct RenderedRgba {
    std::shared_ptr<const preview::RgbaImage> image;
    uint32_t width = 0;
    uint32_t height = 0;
};
struct PreviewImageEntry {
    struct Loading {};
    struct Failed {
        std::string error;
    };
    struct Loaded {
        std::vector<RenderedRgba> rendered;                   // newest first, at most four
        std::vector<std::pair<uint32_t, uint32_t>> rendering; // sizes whose render is in flight
        std::shared_ptr<const preview::PreviewImage> source;
    };
    std::variant<Loading, Failed, Loaded> state;
};
using PreviewImageMap = std::unordered_map<std::string, PreviewImageEntry>;

// A cached paragraph or code line, laid out at (0, 0).
struct CachedInlineLayout {
    std::vector<PreviewPiece> pieces;
    std::string text;
    uint64_t chars = 0;
    BlockMetrics metrics;
    uint64_t source_offset = 0; // the source offset the pieces were made for
    uint32_t lexer_state = 0;   // code lines: the state after the line
};

struct LayoutCaches {
    // Every key a step of the current block looked up or inserted.
    std::vector<uint64_t> used_keys;
    std::unordered_map<uint64_t, std::shared_ptr<const CachedInlineLayout>> paragraphs;
    std::unordered_map<uint64_t, std::shared_ptr<const CachedInlineLayout>> code_lines;
    std::unordered_map<uint64_t, std::pair<float, float>> measurements; // (minimum, natural)
    // The hash of the layout key the maps were filled under.
    std::optional<uint64_t> key_hash;

    size_t entry_count() const { return paragraphs.size() + code_lines.size() + measurements.size(); }
    void clear() {
        used_keys.clear();
        paragraphs = {};
        code_lines = {};
        measurements = {};
        key_hash.reset();
    }
};

// The caret's table cell: row and column, and the cell's source range.
struct TableCaretCell {
    uint64_t row = 0;
    uint64_t column = 0;
    uint64_t start = 0;
    uint64_t end = 0;
};

// The source block that holds the caret, shown as editable source. Byte
// offsets count from the start of the top-level block being laid out, as
// every source offset of a block layout does, so the layout of a block
// does not depend on where the block stands in the document.
struct RevealTarget {
    enum Kind : uint8_t { Inline = 0, Fenced = 1, Html = 2, OtherSource = 3 };
    uint8_t kind = Inline;
    std::string language; // Fenced only
    // The source of the top-level block.
    std::shared_ptr<const std::string> text;
    uint64_t source_start = 0;
    uint64_t source_end = 0;
    uint64_t caret = 0;
    uint64_t anchor = 0;
    uint64_t preedit_offset = 0;
    // The input method's text at the caret; null when none.
    std::shared_ptr<const std::string> preedit;
    uint8_t preedit_shown = 0;
    // The fenced code ranges of `text` (start, end); empty when the preedit
    // is shown.
    std::vector<std::pair<uint64_t, uint64_t>> fences;
};

// An image the layout asked for: the cache path and the source it is
// loaded from (a path, or an http or https URL).
struct ImageRequest {
    std::string path;
    std::string source;
};

struct MarkdownLayoutContext {
    std::optional<TableCaretCell> caret_cell;
    std::optional<RevealTarget> reveal;
    uint8_t reveal_claimed = 0;
    std::vector<ImageRequest> image_requests;
    // The plain text of the block being laid out and its char count.
    std::string text;
    uint64_t text_chars = 0;
    // The document's folder, for relative image paths; none when untitled.
    std::optional<std::filesystem::path> folder;
    render::FontSet* fonts = nullptr;
    const render::Theme* theme = nullptr;
    LayoutCaches* caches = nullptr;
    // Hashes of the details blocks whose open state the user toggled.
    const std::unordered_set<uint64_t>* open_details = nullptr;
    // The preview's image cache; read only here.
    const PreviewImageMap* images = nullptr;
    Color text_color;
    Color code_text;
    Color muted;
    Color link;
    Color border;
    Color inline_code_background;
    Color code_block_background;
    Color stripe_background;
    float font_size = 16;
    uint8_t dark = 0;
    uint8_t remote_images = 1;
    // Set when the revealed block shows the preedit text.
    uint8_t preedit_shown = 0;
    // Device pixels per logical pixel: math measures glyph ink as drawn.
    float display_scale = 1;
};

} // namespace zand::app
