#pragma once
// The Markdown document model that the preview lays out: a tree of blocks
// whose text lives in InlineText records with style runs, links, inline
// images and a map back to the source bytes. Built from scratch on every
// parse by build_markdown_document and read-only afterwards (shared between
// the job that built it and the preview pane).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::preview {

// A run of text that equals its source bytes: `len` bytes at `text_offset`
// in the text come from `source_offset` in the source (absolute while
// building, relative to the top-level block once finished). `len` 0 marks a
// position without extent.
struct SourceRun {
    uint32_t text_offset = 0;
    uint32_t source_offset = 0;
    uint32_t len = 0;
    bool operator==(const SourceRun&) const = default;
};

// The source range of a leaf block.
struct SourceRegion {
    uint64_t start = 0;
    uint64_t end = 0;
    bool is_text = false;  // a Paragraph or Heading
    bool is_table = false; // a Table
    bool operator==(const SourceRegion&) const = default;
};

struct SourceRange {
    uint64_t start = 0;
    uint64_t end = 0;
    bool operator==(const SourceRange&) const = default;
};

using StyleFlags = uint16_t;
namespace style {
inline constexpr StyleFlags STRONG = 0x001;
inline constexpr StyleFlags EMPHASIS = 0x002;
inline constexpr StyleFlags STRIKETHROUGH = 0x004;
inline constexpr StyleFlags CODE = 0x008;
inline constexpr StyleFlags FOOTNOTE_REFERENCE = 0x010;
inline constexpr StyleFlags SUPERSCRIPT = 0x020;
inline constexpr StyleFlags SUBSCRIPT = 0x040;
inline constexpr StyleFlags MATH = 0x080;
inline constexpr StyleFlags UNDERLINE = 0x100;
inline constexpr StyleFlags HIGHLIGHT = 0x200;
inline constexpr StyleFlags SMALL = 0x400;
inline constexpr StyleFlags MARKUP = 0x800; // revealed markup; the builder never sets it
} // namespace style

// A link number of 0 is no link; numbers past this are stored as this.
inline constexpr uint16_t MAX_LINK_NUMBER = 65'535;

struct StyleSpan {
    uint64_t end = 0; // exclusive end offset in the text
    StyleFlags flags = 0;
    uint16_t link = 0; // 1-based number into `links`
    bool operator==(const StyleSpan&) const = default;
};

enum class BlockAlignment : uint8_t { None = 0, Left = 1, Center = 2, Right = 3 };
enum class AlertKind : uint8_t { Note = 0, Tip = 1, Important = 2, Warning = 3, Caution = 4 };
enum class InlineKind : uint8_t {
    Paragraph = 0,
    Heading = 1,
    TableCell = 2,
    ImplicitParagraph = 3,
    DetailsSummary = 4
};

struct ImageWidth {
    enum class Kind : uint8_t { None, Pixels, Percent };
    Kind kind = Kind::None;
    uint32_t value = 0; // pixels, or percent in hundredths (0 to 10,000)
    bool operator==(const ImageWidth&) const = default;
};

struct InlineImage {
    std::string source;
    std::string alternative_text;
    std::optional<std::string> dark_source;
    std::optional<uint32_t> height;
    ImageWidth width;
    bool operator==(const InlineImage&) const = default;
};

// U+FFFC, the place of an inline image in a text.
inline constexpr std::string_view OBJECT_REPLACEMENT = "\xEF\xBF\xBC";
// U+FFFD, what a U+FFFC of the source reads as.
inline constexpr std::string_view REPLACEMENT_TEXT = "\xEF\xBF\xBD";

// `text` with each U+FFFC written as U+FFFD (in `buffer` when there is one to
// replace). A U+FFFC in a model text always marks an image, so one that comes
// from the source must not; NUL reads as U+FFFD the same way. Both chars are
// three bytes, so offsets into the text do not move.
inline std::string_view without_object_replacement(std::string_view text, std::string& buffer) {
    size_t at = text.find(OBJECT_REPLACEMENT);
    if (at == std::string_view::npos) return text;
    buffer.assign(text);
    for (; at != std::string::npos; at = buffer.find(OBJECT_REPLACEMENT, at + OBJECT_REPLACEMENT.size()))
        buffer.replace(at, REPLACEMENT_TEXT.size(), REPLACEMENT_TEXT);
    return buffer;
}

struct InlineText {
    std::string text;             // each inline image is one U+FFFC; there is no other
    std::vector<StyleSpan> spans; // contiguous from 0 to the text's length
    std::vector<std::string> links;
    std::vector<InlineImage> images; // the n-th U+FFFC is the n-th image
    BlockAlignment align = BlockAlignment::None;
    std::vector<SourceRun> source_map;
    uint64_t source_anchor = 0; // absolute while building, relative to the top-level block after
    bool operator==(const InlineText&) const = default;
};

// A text with one plain span over all of it (none when empty).
InlineText plain_inline_text(std::string_view text);

struct MarkdownBlock;
using MarkdownBlocks = std::vector<MarkdownBlock>;

enum class TaskState : uint8_t { None, Unchecked, Checked };

struct ListItem {
    TaskState task = TaskState::None;
    uint64_t task_offset = 0; // the task marker's "[", relative to the top-level block after finishing
    MarkdownBlocks children;
    bool operator==(const ListItem&) const;
};

// The ten block variants; their order is the tag number the block hash feeds.
namespace block {
struct Paragraph {
    InlineText text;
    bool operator==(const Paragraph&) const = default;
};
struct Heading {
    uint8_t level = 1;
    InlineText text;
    bool operator==(const Heading&) const = default;
};
struct CodeBlock {
    std::string language;
    std::string code;
    std::vector<SourceRun> source_map; // offsets into `code`
    bool operator==(const CodeBlock&) const = default;
};
struct Quote {
    std::optional<AlertKind> alert;
    MarkdownBlocks children;
    bool operator==(const Quote&) const;
};
struct List {
    std::optional<uint64_t> start_number; // none for a bullet list
    std::vector<ListItem> items;
    bool operator==(const List&) const = default;
};
struct Table {
    std::vector<BlockAlignment> alignments;
    std::vector<std::vector<InlineText>> rows;
    bool header = false;
    bool operator==(const Table&) const = default;
};
struct Math {
    std::string tex;
    bool operator==(const Math&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};
struct FootnoteDefinition {
    std::string label;
    MarkdownBlocks children;
    bool operator==(const FootnoteDefinition&) const;
};
struct Details {
    bool open = false;
    InlineText summary;
    MarkdownBlocks children;
    bool operator==(const Details&) const;
};
} // namespace block

struct MarkdownBlock {
    using Variant =
        std::variant<block::Paragraph, block::Heading, block::CodeBlock, block::Quote, block::List,
                     block::Table, block::Math, block::Rule, block::FootnoteDefinition, block::Details>;
    Variant value;

    template <class T> MarkdownBlock(T v) : value(std::move(v)) {}
    // The fixed tag number: 0 Paragraph … 9 Details.
    uint64_t tag() const { return value.index(); }
    template <class T> T* get() { return std::get_if<T>(&value); }
    template <class T> const T* get() const { return std::get_if<T>(&value); }
    bool operator==(const MarkdownBlock&) const = default;
};

struct MarkdownDocument {
    MarkdownBlocks blocks; // top-level blocks, then the footnote section
    std::vector<uint64_t> block_hashes;
    std::vector<uint64_t> block_lines; // 0-based start line of each top-level block
    std::vector<SourceRange> block_ranges;
    std::vector<SourceRegion> source_regions; // sorted, not overlapping
    uint64_t source_len = 0;
};

// The model of a Markdown text. Never fails: any bytes give a document, in
// steps and memory linear in the source.
MarkdownDocument build_markdown_document(std::string_view source);

} // namespace zand::preview
