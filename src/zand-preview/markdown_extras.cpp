// Stand-ins for the Markdown extras (emoji and bare addresses, front matter
// tables, the footnote section, the HTML subset) until they are built: each
// is the one function its Part replaces, and each changes nothing.

#include "zand-preview/markdown_builder.h"

namespace zand::preview {

void autolink_and_emoji(InlineText&) {}

std::optional<block::Table> front_matter_table(std::string_view) {
    return std::nullopt;
}

void append_footnote_section(MarkdownBuilder&) {}

void convert_markdown_html(MarkdownBuilder&, std::string_view, bool) {}

} // namespace zand::preview
