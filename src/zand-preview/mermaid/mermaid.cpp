/*
 * Reads Mermaid source and picks the parser for its kind of diagram. Lines are handed out one at a
 * time, trimmed and without blanks and comments; the first one, after optional front matter, names
 * the kind, and the rest go to that kind's parser as views into the source. Known kinds that are
 * not drawn give a MermaidUnsupported with the keyword, while empty input or an unknown keyword
 * gives no diagram. Label unescaping is a separate helper that does not take part in this
 * dispatch.
 */
#include "zand-preview/mermaid/mermaid.h"

#include "zand-preview/mermaid/mermaid_graph.h"
#include "zand-preview/mermaid/mermaid_sequence.h"
#include "zand-preview/mermaid/mermaid_text.h"

#include <algorithm>
#include <span>

namespace zand::preview {
namespace {

// Keywords are compared whole and case-sensitively with the first word of the header.
constexpr std::string_view GRAPH_KEYWORDS[] = {"graph", "flowchart", "flowchart-elk"};
constexpr std::string_view STATE_KEYWORDS[] = {"stateDiagram", "stateDiagram-v2"};
// Listing a keyword here turns "no diagram" into a MermaidUnsupported that carries its name.
constexpr std::string_view UNSUPPORTED_KEYWORDS[] = {
    "gantt",
    "kanban",
    "journey",
    "mindmap",
    "gitGraph",
    "timeline",
    "erDiagram",
    "C4Context",
    "block-beta",
    "radar-beta",
    "sankey-beta",
    "packet-beta",
    "classDiagram",
    "xychart-beta",
    "quadrantChart",
    "classDiagram-v2",
    "architecture-beta",
    "requirementDiagram",
};

bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::ranges::find(words, word) != words.end();
}

// Replaces every occurrence of `from`, in one pass.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Text without a match is left untouched and costs no allocation.
    size_t at = text.find(from);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // The search resumes after each match and never looks at inserted text, so the work stays
    // linear. For "a#lt;b" the match is at 1, "a" and "<" are appended, and pos moves to 5. An
    // empty `from` is not allowed, as pos would never advance.
    for (; at != std::string::npos; pos = at + from.size(), at = text.find(from, pos)) {
        out.append(text, pos, at - pos);
        out.append(to);
    }
    out.append(text, pos);
    text = std::move(out);
}

} // namespace

// Gives the next line with content and moves pos past it; nullopt means the input is used up. The
// result is a view into text, which must outlive it.
std::optional<std::string_view> next_mermaid_line(std::string_view text, size_t& pos, ParseCost* cost) {
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (cost) cost->chars_read += end + 1 - pos;
        // Steps over the newline, or stops exactly at the end when the last line has none, so the
        // loop always advances and ends.
        pos = end < text.size() ? end + 1 : end;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comments and directives (%%{init: ...}%%) alike.
        if (line.substr(skip_white_space(line, 0)).starts_with("%%")) continue;
        line = trim_mermaid(line);
        if (!line.empty()) return line;
    }
    return std::nullopt;
}

std::string unescape_mermaid_label(std::string_view text) {
    text = trim_mermaid(text);
    // Quotes go first because a Markdown label carries its backticks inside them. The size check
    // keeps a lone quote from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    bool markdown = text.size() >= 2 && text.front() == '`' && text.back() == '`';
    if (markdown) text = text.substr(1, text.size() - 2);
    // In this order, one pass each: #amp;lt; becomes &lt;, not <.
    std::string out(text);
    // Each pattern below starts with one of these three characters, so a label without them skips
    // all the passes.
    if (text.find_first_of("<\\#") != std::string_view::npos) {
        replace_all(out, "<br/>", "\n");
        replace_all(out, "<br />", "\n");
        replace_all(out, "<br>", "\n");
        replace_all(out, "\\n", "\n");
        replace_all(out, "#quot;", "\"");
        replace_all(out, "#amp;", "&");
        replace_all(out, "#lt;", "<");
        replace_all(out, "#gt;", ">");
    }
    // Bold and italic markers of a Markdown label are not shown.
    if (markdown) std::erase(out, '*');
    // Trimmed again, because removing markers can expose white space at the ends: `* a*` becomes "
    // a".
    return std::string(trim_mermaid(out));
}

std::optional<MermaidDiagram> parse_mermaid(std::string_view text) {
    ParseCost cost;
    return parse_mermaid(text, cost);
}

std::optional<MermaidDiagram> parse_mermaid(std::string_view text, ParseCost& cost) {
    size_t pos = 0;
    auto header = next_mermaid_line(text, pos, &cost);
    if (!header) return std::nullopt;

    // Front matter: only its title is read.
    std::optional<std::string> front_title;
    // An unclosed block swallows the whole input, leaves no header and so gives no diagram. If
    // several title lines occur, the last one wins.
    if (*header == "---") {
        while (auto line = next_mermaid_line(text, pos, &cost)) {
            if (*line == "---") break;
            if (!line->starts_with("title:")) continue;
            std::string_view title = trim_mermaid(line->substr(6));
            if (title.size() >= 2 && title.front() == '"' && title.back() == '"')
                title = title.substr(1, title.size() - 2);
            front_title = std::string(title);
        }
        header = next_mermaid_line(text, pos, &cost);
        if (!header) return std::nullopt;
    }

    std::string_view keyword = first_word(*header);
    // The header is already trimmed, so the keyword starts at 0 and its length is where the rest
    // begins.
    std::string_view header_rest = header->substr(keyword.size());
    std::vector<std::string_view> lines;
    while (auto line = next_mermaid_line(text, pos, &cost))
        lines.push_back(*line);

    if (is_one_of(keyword, GRAPH_KEYWORDS)) {
        auto graph = parse_mermaid_flowchart(header_rest, lines, cost);
        if (!graph) return std::nullopt;
        return MermaidDiagram(std::move(*graph));
    }
    if (is_one_of(keyword, STATE_KEYWORDS)) {
        auto graph = parse_mermaid_state(lines, cost);
        if (!graph) return std::nullopt;
        return MermaidDiagram(std::move(*graph));
    }
    if (keyword == "sequenceDiagram") {
        MermaidSequence sequence = parse_mermaid_sequence(lines, cost);
        // A title in the diagram itself takes precedence; front matter only fills the gap.
        // Flowcharts and state diagrams do not use the front matter title.
        if (!sequence.title) sequence.title = std::move(front_title);
        return MermaidDiagram(std::move(sequence));
    }
    if (keyword == "pie") {
        MermaidPie pie = parse_mermaid_pie(header_rest, lines, cost);
        if (!pie.title) pie.title = std::move(front_title);
        return MermaidDiagram(std::move(pie));
    }
    if (is_one_of(keyword, UNSUPPORTED_KEYWORDS))
        return MermaidDiagram(MermaidUnsupported{std::string(keyword)});
    return std::nullopt;
}

} // namespace zand::preview
