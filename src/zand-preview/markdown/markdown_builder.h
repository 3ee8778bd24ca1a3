#pragma once
// The state of one conversion from Markdown events to the document model.
// The Markdown path feeds it parser events; the HTML subset inside Markdown
// drives the same operations (push_style, push_link, push_leaf_block, …).

#include "zand-preview/markdown/markdown_block_list.h"
#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_source_map.h"

#include "zand-preview/markdown/commonmark.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zand::preview {

class MarkdownBuilder {
  public:
    explicit MarkdownBuilder(std::string_view source);

    // One parser event: the bookkeeping, then its start, end or other action.
    void handle(const preview::commonmark::Event& event);
    enum class BlockHashes : bool { Skip, Compute };
    // Closes what is still open, appends the footnote section and finishes
    // the document (relative offsets, trimmed lists, lines, hashes, regions).
    // A caller that never compares blocks by hash may skip the hashes,
    // leaving block_hashes empty.
    MarkdownDocument finish(BlockHashes hashes = BlockHashes::Compute);

    // ---- operations shared with the HTML subset ----
    void append_text(std::string_view text, StyleFlags extra);
    void finish_inline();
    void push_block(MarkdownBlock block);
    void push_leaf_block(MarkdownBlock block);
    void end_tag(preview::commonmark::Tag tag);
    void close_details();
    // A pending soft break becomes one space before `next` (none for empty
    // text), unless the text so far ends and `next` begins with CJK chars.
    void insert_pending_separator(std::optional<char32_t> next);
    void push_inline_image(InlineImage image);
    void push_style(StyleFlags extra);
    void push_link(std::string target);
    void pop_style();
    // The open text loses white space at both ends, then finish_inline.
    void flush_inline();
    // finish_inline (without trimming), then an empty text of that kind.
    void start_inline(InlineKind kind, uint8_t heading_level = 1);
    void end_table_cell();
    void end_table_row();
    void end_list_item();
    // Pushes the alignment of an HTML element (`tag_text` between "<" and
    // ">") onto the alignment stack; `center_element` for `center`.
    void push_html_alignment(std::string_view tag_text, bool center_element);

    // Work done so far (bytes searched and examined, stack operations), for
    // tests that hold it against the source length.
    uint64_t steps() const { return m_steps; }

  private:
    // Each top-level block's hash, from its source bytes and its model.
    void hash_blocks(MarkdownDocument& doc);

    struct QuoteContainer {
        std::optional<AlertKind> alert;
        BlockList children;
    };
    struct OpenItem {
        TaskState task = TaskState::None;
        uint64_t task_offset = 0;
        BlockList children;
    };
    struct ListContainer {
        std::optional<uint64_t> start_number;
        std::vector<OpenItem> items;
    };
    struct ItemContainer {
        BlockList children;
        TaskState task = TaskState::None;
        uint64_t task_offset = 0;
    };
    struct FootnoteContainer {
        std::string label;
        BlockList children;
    };
    struct TableContainer {
        std::vector<BlockAlignment> alignments;
        std::vector<std::vector<InlineText>> rows;
        std::vector<InlineText> current_row;
        bool header = true;
    };
    struct DetailsContainer {
        BlockList children;
        std::optional<InlineText> summary;
        bool open = false;
    };
    using Container = std::variant<QuoteContainer, ListContainer, ItemContainer, FootnoteContainer,
                                   TableContainer, DetailsContainer>;

    struct StyleEntry {
        StyleFlags flags = 0;
        uint16_t link = 0;
    };
    struct FootnoteDefinition {
        std::string label;
        MarkdownBlocks children;
        uint64_t start = 0, end = 0;
    };
    struct OpenCode {
        std::string language;
        std::string code;
    };

    std::string_view m_source;
    std::optional<SourceRange> m_pending_range;
    std::vector<SourceRun> m_code_source_map;
    MarkdownBlocks m_blocks;
    std::vector<SourceRange> m_block_ranges;
    std::vector<Container> m_containers;
    std::vector<StyleEntry> m_styles;
    std::vector<std::string> m_referenced_labels;
    std::unordered_map<std::string, size_t>
        m_label_numbers; // label → 1-based position in m_referenced_labels
    std::vector<FootnoteDefinition> m_footnotes;
    std::vector<BlockAlignment> m_alignment_stack;
    std::vector<SourceRegion> m_regions;
    std::optional<InlineImage> m_open_image;
    std::optional<OpenCode> m_code;
    std::optional<std::string> m_html;
    std::optional<std::string> m_picture_light, m_picture_dark;
    std::optional<InlineText> m_inline;
    std::string m_scratch_text;
    std::vector<StyleSpan> m_scratch_spans;
    std::vector<SourceRun> m_scratch_runs;
    InlineKind m_inline_kind = InlineKind::Paragraph;
    uint8_t m_heading_level = 1;
    uint64_t m_block_start = 0;
    uint64_t m_event_start = 0, m_event_end = 0, m_cursor = 0;
    bool m_pending_separator = false;
    uint64_t m_separator_offset = 0;
    bool m_strong_pushed = false, m_in_front_matter = false, m_in_html_block = false;
    SourceSearchCache m_search_cache;
    uint64_t m_steps = 0;

    friend void append_footnote_section(MarkdownBuilder& builder);
    friend class HtmlConverter;

    static void pad_column_alignments(TableContainer& table, size_t count);

    void start_tag(const preview::commonmark::Event& e);
    void other_event(const preview::commonmark::Event& e);
    void end_code_block();
    void open_inline(InlineKind kind, uint64_t anchor);
    void append_to_inline(std::string_view text, StyleEntry style);
    void record_region(uint64_t start, uint64_t end, bool is_text, bool is_table);
    StyleEntry top_style() const { return m_styles.empty() ? StyleEntry{} : m_styles.back(); }
    BlockList* innermost_children();
    // A container just popped becomes its block (push_block) while fewer
    // than 100 containers stay open; deeper, its content goes into the
    // parent instead, so nesting in the model stays within about 100 levels.
    void push_container(Container container);
    template <class T> T* innermost() {
        return m_containers.empty() ? nullptr : std::get_if<T>(&m_containers.back());
    }
};

// The front matter as a one-row table of keys over their values, when every
// line is a flat "key: value" (comments and blank lines skipped); otherwise
// none, and it shows as a "yaml" code block.
std::optional<block::Table> front_matter_table(std::string_view metadata);
// Appends the footnote section after the document's blocks: a rule, then the
// definitions in order of first reference, numbered, with back links.
void append_footnote_section(MarkdownBuilder& builder);
// Maps the HTML subset onto the builder: a whole HTML block in block mode,
// one inline HTML event (as a rule one tag) otherwise.
void convert_markdown_html(MarkdownBuilder& builder, std::string_view html, bool block_mode);

} // namespace zand::preview
