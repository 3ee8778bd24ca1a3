/*
 * Turns the project's parser events and the XML of cmark-gfm into the same indented text form, so
 * that the two readings of a Markdown source can be compared as strings. Each side builds a tree
 * of Node under a nameless root, and dump_tree normalizes and prints it. The remaining functions
 * cut such a dump into top-level blocks and read example sources from the installed specification
 * text. What depends on the installed program or text returns nothing when that is absent.
 */
#include "commonmark_reference.h"

#include "zand-platform/tests/run_command.h"
#include "zand-platform/utf8.h"
#include "zand-preview/markdown/commonmark.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zand::preview::commonmark::reference {

using namespace zand::platform;
namespace {

// has_text tells an empty text, printed as "", from a node that has none. Children are held by
// value, so a pointer to a child breaks when its parent's vector grows.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
    bool has_text = false;
    std::string pos;
    std::vector<Node> children;
};

// Leaf blocks are printed with start and end position, the other blocks with their start only.
bool is_leaf_block(std::string_view name) {
    return name == "paragraph" || name == "heading" || name == "code_block" || name == "html_block" ||
           name == "thematic_break";
}
bool is_block(std::string_view name) {
    return is_leaf_block(name) || name == "block_quote" || name == "list" || name == "item" ||
           name == "tasklist" || name == "table" || name == "table_header" || name == "table_row" ||
           name == "table_cell" || name == "footnote_definition" || name == "front_matter";
}

// Children go first, so a cell holding just an empty text is already childless when its row is
// trimmed. Only cells at the end of a row are dropped: a, empty, b, empty keeps the first three.
void normalize(Node& n) {
    for (auto& c : n.children)
        normalize(c);
    // Adjacent texts are one text.
    std::vector<Node> merged;
    for (auto& c : n.children) {
        // Dropping empty texts before the merge test lets the texts around them join: "a", "", "b"
        // becomes "ab".
        if (c.name == "text" && c.text.empty()) continue;
        if (c.name == "text" && !merged.empty() && merged.back().name == "text") {
            merged.back().text += c.text;
            continue;
        }
        merged.push_back(std::move(c));
    }
    n.children = std::move(merged);
    // Short rows are not padded.
    if (n.name == "table_header" || n.name == "table_row")
        while (!n.children.empty() && n.children.back().name == "table_cell" &&
               n.children.back().children.empty())
            n.children.pop_back();
}

// Escaping line breaks keeps each node on one line, which split_top_level relies on.
void escape_into(std::string& out, std::string_view t) {
    for (char c : t) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            out.push_back(c);
    }
}

// A level-2 heading at the top prints as heading level="2" @3:1-3:7, and its children follow
// indented by two spaces per level.
void print(const Node& n, int depth, std::string& out) {
    out.append(size_t(depth) * 2, ' ');
    out += n.name;
    for (auto& [k, v] : n.attrs) {
        out += ' ' + k + "=\"";
        escape_into(out, v);
        out += '"';
    }
    if (!n.pos.empty()) out += " @" + n.pos;
    if (n.has_text) {
        out += " \"";
        escape_into(out, n.text);
        out += '"';
    }
    out += '\n';
    for (auto& c : n.children)
        print(c, depth + 1, out);
}

// Changes the tree it is given. The root itself is not printed, so top-level blocks start in the
// first column.
std::string dump_tree(Node& root) {
    normalize(root);
    std::string out;
    for (auto& c : root.children)
        print(c, 0, out);
    return out;
}

// ---- our side ----

struct LineIndex {
    // Holds the byte offset at which each line starts. CR LF counts as one line end, at the LF; a
    // CR alone counts too.
    std::vector<size_t> starts{0};
    explicit LineIndex(std::string_view s) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')))
                starts.push_back(i + 1);
    }
    std::string at(size_t byte) const {
        // The first start beyond the byte has an index equal to the 1-based number of the byte's
        // line. In "ab\ncd" the starts are 0 and 3, so byte 4 gives 2:2. Columns count bytes, not
        // characters.
        auto it = std::upper_bound(starts.begin(), starts.end(), byte);
        size_t line = size_t(it - starts.begin());
        return std::to_string(line) + ":" + std::to_string(byte - starts[line - 1] + 1);
    }
};

const char* align_name(Alignment a) {
    switch (a) {
    case Alignment::Left:
        return "left";
    case Alignment::Center:
        return "center";
    case Alignment::Right:
        return "right";
    default:
        return nullptr;
    }
}

} // namespace

std::string dump_ours(std::string_view markdown) {
    LineIndex lines(markdown);
    Node root;
    // Holds the path of open nodes from the root down. New nodes are added only to the children of
    // the last one, none of which is on the stack at that moment, so a growing vector never moves
    // a node that is still pointed to.
    std::vector<Node*> stack{&root};
    std::vector<std::vector<Alignment>> tables;
    bool in_html_block = false, in_head = false;
    size_t cell_index = 0;
    Parser parser(markdown);
    while (auto ev = parser.next()) {
        const Event& e = *ev;
        Node* top = stack.back();
        // Adds a childless node without opening it, for events that have no matching End.
        auto leaf = [&](const char* name, bool with_text) {
            Node n;
            n.name = name;
            if (with_text) {
                n.text = std::string(e.text);
                n.has_text = true;
            }
            top->children.push_back(std::move(n));
        };
        switch (e.kind) {
        case EventKind::Start: {
            Node n;
            switch (e.tag) {
            case Tag::Paragraph:
                n.name = "paragraph";
                break;
            case Tag::Heading:
                n.name = "heading";
                n.attrs.push_back({"level", std::to_string(e.level)});
                break;
            case Tag::BlockQuote:
                n.name = "block_quote";
                if (e.alert) n.attrs.push_back({"alert", std::to_string(int(*e.alert))});
                break;
            case Tag::CodeBlock:
                n.name = "code_block";
                // An indented block or an empty info string gets no info attribute. The text flag
                // is set below regardless, so an empty code block still prints "".
                if (e.fenced && !e.text.empty()) n.attrs.push_back({"info", std::string(e.text)});
                n.has_text = true;
                break;
            case Tag::HtmlBlock:
                n.name = "html_block";
                n.has_text = true;
                in_html_block = true;
                break;
            case Tag::List:
                n.name = "list";
                n.attrs.push_back({"type", e.ordered ? "ordered" : "bullet"});
                if (e.ordered) n.attrs.push_back({"start", std::to_string(e.start_number)});
                break;
            case Tag::Item:
                n.name = "item";
                break;
            case Tag::FootnoteDefinition:
                n.name = "footnote_definition";
                n.attrs.push_back({"label", std::string(e.text)});
                break;
            case Tag::Table:
                n.name = "table";
                tables.emplace_back(e.alignments.begin(), e.alignments.end());
                break;
            case Tag::TableHead:
                n.name = "table_header";
                in_head = true;
                cell_index = 0;
                break;
            case Tag::TableRow:
                n.name = "table_row";
                cell_index = 0;
                break;
            case Tag::TableCell:
                n.name = "table_cell";
                // Only header cells carry an alignment, looked up by their position in the row;
                // cells beyond the table's alignments get none.
                if (in_head && !tables.empty() && cell_index < tables.back().size())
                    if (const char* a = align_name(tables.back()[cell_index]))
                        n.attrs.push_back({"align", a});
                ++cell_index;
                break;
            case Tag::Emphasis:
                n.name = "emph";
                break;
            case Tag::Strong:
                n.name = "strong";
                break;
            case Tag::Strikethrough:
                n.name = "strikethrough";
                break;
            case Tag::Link:
            case Tag::Image:
                n.name = e.tag == Tag::Link ? "link" : "image";
                n.attrs.push_back({"destination", std::string(e.text)});
                n.attrs.push_back({"title", std::string(e.title)});
                break;
            case Tag::MetadataBlock:
                n.name = "front_matter";
                n.has_text = true;
                break;
            }
            if (is_block(n.name)) {
                n.pos = lines.at(e.start);
                // The end offset is exclusive, so the last byte is one before it: bytes 0 to 5 of
                // the first line print as 1:1-1:5. An empty range falls back to its start.
                if (is_leaf_block(n.name)) n.pos += "-" + lines.at(e.end > e.start ? e.end - 1 : e.start);
            }
            // The node has to be moved into the tree before its address is taken, since later
            // events write to the stored one.
            top->children.push_back(std::move(n));
            stack.push_back(&top->children.back());
            break;
        }
        case EventKind::End:
            if (e.tag == Tag::HtmlBlock) in_html_block = false;
            if (e.tag == Tag::TableHead) in_head = false;
            if (e.tag == Tag::Table && !tables.empty()) tables.pop_back();
            // The root stays on the stack even if an End arrives with nothing open.
            if (stack.size() > 1) stack.pop_back();
            break;
        case EventKind::Text:
            // These blocks gather their text in the node itself, over as many events as it takes.
            // Elsewhere each event makes a text node, and normalize joins neighbours.
            if (top->name == "code_block" || top->name == "front_matter")
                top->text += e.text;
            else
                leaf("text", true);
            break;
        case EventKind::Code:
            leaf("code", true);
            break;
        case EventKind::InlineMath:
            leaf("math", true);
            break;
        case EventKind::DisplayMath:
            leaf("display_math", true);
            break;
        case EventKind::Html:
            if (in_html_block)
                top->text += e.text;
            else
                leaf("html_inline", true);
            break;
        case EventKind::FootnoteReference:
            leaf("footnote_reference", true);
            break;
        case EventKind::SoftBreak:
            leaf("softbreak", false);
            break;
        case EventKind::HardBreak:
            leaf("linebreak", false);
            break;
        // A rule is a single event rather than a Start and End pair, so its node gets its position
        // here, by the same end rule as the other leaf blocks.
        case EventKind::Rule: {
            Node n;
            n.name = "thematic_break";
            n.pos = lines.at(e.start) + "-" + lines.at(e.end > e.start ? e.end - 1 : e.start);
            top->children.push_back(std::move(n));
            break;
        }
        case EventKind::TaskListMarker:
            // The open item is renamed in place and keeps the position its Start gave it.
            if (top->name == "item") {
                top->name = "tasklist";
                top->attrs.push_back({"completed", e.checked ? "true" : "false"});
            }
            break;
        }
    }
    return dump_tree(root);
}

// ---- cmark-gfm's side ----

namespace {

// Decodes the five named XML entities and numeric references; an entity of another name leaves no
// output.
std::string decode_xml(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        size_t semi = s.find(';', i);
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        if (ent == "lt")
            out.push_back('<');
        else if (ent == "gt")
            out.push_back('>');
        else if (ent == "amp")
            out.push_back('&');
        else if (ent == "quot")
            out.push_back('"');
        else if (ent == "apos")
            out.push_back('\'');
        else if (!ent.empty() && ent[0] == '#') {
            // Both "&#65;" and "&#x41;" give "A": the hexadecimal form skips two characters, the
            // decimal one skips one.
            unsigned long v = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                                  ? std::strtoul(std::string(ent.substr(2)).c_str(), nullptr, 16)
                                  : std::strtoul(std::string(ent.substr(1)).c_str(), nullptr, 10);
            utf8_append(out, char32_t(v));
        }
        i = semi;
    }
    return out;
}

// Line and column of a cmark position; column 0 means the end of the line
// before.
std::string cmark_pos(const std::vector<std::string>& lines, int line, int col) {
    // Position 3:0 with a second line of five bytes becomes 2:5, which is how LineIndex names the
    // same byte. The lines must come from the same source, without their line ends.
    if (col == 0 && line > 1) {
        line -= 1;
        col = int(lines[size_t(line - 1)].size());
    }
    return std::to_string(line) + ":" + std::to_string(col);
}

// A scanner for the shape of XML that cmark-gfm writes, not a general XML parser. It keeps a stack
// of open nodes as dump_ours does, with the root standing in for the document element.
Node parse_cmark_xml(std::string_view xml, const std::vector<std::string>& lines) {
    Node root;
    std::vector<Node*> stack{&root};
    size_t i = xml.find("<document");
    // Starting behind the document tag passes over the XML declaration and doctype.
    i = xml.find('>', i) + 1;
    while (i < xml.size()) {
        size_t lt = xml.find('<', i);
        if (lt == std::string_view::npos) break;
        // Text between tags counts only inside a node that holds text; this drops the line breaks
        // and indentation between elements.
        if (lt > i && stack.back()->has_text) stack.back()->text += decode_xml(xml.substr(i, lt - i));
        size_t gt = xml.find('>', lt);
        std::string_view tag = xml.substr(lt + 1, gt - lt - 1);
        i = gt + 1;
        if (tag.starts_with("/")) {
            // The closing document tag has no node on the stack, so the root must not be popped
            // for it.
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        bool self_closing = tag.ends_with("/");
        if (self_closing) tag.remove_suffix(1);
        Node n;
        size_t sp = tag.find(' ');
        n.name = std::string(tag.substr(0, sp));
        if (n.name == "document") continue;
        std::string sourcepos;
        while (sp != std::string_view::npos) {
            size_t eq = tag.find("=\"", sp);
            // Also ends the loop on the space left by a tag such as <softbreak />, where no
            // attribute follows.
            if (eq == std::string_view::npos) break;
            std::string key(tag.substr(sp + 1, eq - sp - 1));
            while (!key.empty() && key.front() == ' ')
                key.erase(key.begin());
            size_t close = tag.find('"', eq + 2);
            std::string value = decode_xml(tag.substr(eq + 2, close - eq - 2));
            // Searching from the closing quote keeps spaces inside a value from being taken for
            // the start of the next attribute.
            sp = tag.find(' ', close);
            if (key == "sourcepos")
                sourcepos = value;
            else if (key == "type" || key == "start" || key == "destination" || key == "title" ||
                     key == "level" || key == "info" || key == "align" || key == "completed")
                n.attrs.push_back({key, value});
        }
        if (n.name == "list") {
            // `start` only for ordered lists, after the type, as ours.
            std::vector<std::pair<std::string, std::string>> kept;
            // The type is collected first, because the next loop reads it from kept[0] to decide
            // whether the start number stays.
            for (auto& a : n.attrs)
                if (a.first == "type") kept.push_back(a);
            for (auto& a : n.attrs)
                if (a.first == "start" && kept[0].second == "ordered") kept.push_back(a);
            n.attrs = kept;
        }
        // dump_ours writes a title for each link and image, even an empty one, so a missing title
        // is filled in to match.
        if (n.name == "link" || n.name == "image") {
            bool has_title = false;
            for (auto& a : n.attrs)
                has_title |= a.first == "title";
            if (!has_title) n.attrs.push_back({"title", ""});
        }
        // Must be set before the node is opened, as the flag decides whether the text that follows
        // is collected.
        if (n.name == "text" || n.name == "code" || n.name == "html_inline" || n.name == "code_block" ||
            n.name == "html_block")
            n.has_text = true;
        if (is_block(n.name) && !sourcepos.empty()) {
            int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
            std::sscanf(sourcepos.c_str(), "%d:%d-%d:%d", &l1, &c1, &l2, &c2);
            n.pos = std::to_string(l1) + ":" + std::to_string(c1);
            // Only the end goes through cmark_pos; a start is taken as given.
            if (is_leaf_block(n.name)) n.pos += "-" + cmark_pos(lines, l2, c2);
        }
        stack.back()->children.push_back(std::move(n));
        // A self-closing element gets no closing tag, so opening it would put all that follows
        // inside it.
        if (!self_closing) stack.push_back(&stack.back()->children.back());
    }
    return root;
}

} // namespace

bool cmark_available() {
    // The shell is asked once per run of the program; later calls reuse the answer.
    static const bool available = std::system("command -v cmark-gfm >/dev/null 2>&1") == 0;
    return available;
}

std::optional<std::string> dump_cmark(std::string_view markdown) {
    if (!cmark_available()) return std::nullopt;
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char path[] = "/tmp/zand-cmark-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    size_t done = 0;
    // write may take fewer bytes than asked for, so it goes on from what is done.
    while (done < markdown.size()) {
        ssize_t w = write(fd, markdown.data() + done, markdown.size() - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    close(fd);
    // The source positions asked for here give blocks their sourcepos attribute, from which
    // parse_cmark_xml takes the block positions.
    std::string xml = platform::test::run_command_output(
        std::string("cmark-gfm -e table -e strikethrough -e tasklist --sourcepos -t xml ") + path);
    unlink(path);
    std::vector<std::string> lines;
    std::string cur;
    for (char c : markdown) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The rest after the last newline is a line too, even when empty: "a\nb\n" gives "a", "b" and
    // "".
    lines.push_back(cur);
    Node root = parse_cmark_xml(xml, lines);
    return dump_tree(root);
}

std::vector<DumpBlock> split_top_level(const std::string& dump) {
    std::vector<DumpBlock> out;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        // Lines of nested nodes begin with spaces, so they join the text of the block above them.
        if (!line.starts_with(" ")) {
            DumpBlock b;
            size_t at = line.find(" @");
            // The key is the start position: both "paragraph @3:1-4:5" and "block_quote @3:1" give
            // 3:1. A line without a position is its own key.
            b.key = at == std::string::npos ? line
                                            : line.substr(at + 2, line.find_first_of(" -", at + 2) - at - 2);
            out.push_back(b);
        }
        if (!out.empty()) out.back().text += line + "\n";
    }
    return out;
}

std::vector<ReferenceExample> read_reference_examples(const std::string& reference_text) {
    std::vector<ReferenceExample> out;
    const std::string fence(32, '`');
    std::istringstream in(reference_text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Matching only the start of the line also accepts examples with an extension name after
        // the word.
        if (!line.starts_with(fence + " example")) continue;
        std::string md;
        // The Markdown ends at a line holding a single dot; the expected HTML after it is skipped
        // up to the closing fence.
        while (std::getline(in, line) && line != ".")
            md += line + "\n";
        while (std::getline(in, line) && line != fence) {
        }
        // The examples write tabs as "→".
        std::string with_tabs;
        for (size_t i = 0; i < md.size(); ++i) {
            if (md.compare(i, 3, "\xE2\x86\x92") == 0) {
                with_tabs.push_back('\t');
                // The arrow is three bytes in UTF-8; two are skipped here and the third by the
                // loop.
                i += 2;
            } else {
                with_tabs.push_back(md[i]);
            }
        }
        // Numbers start at 1 and follow the order in the text.
        out.push_back(ReferenceExample{++number, with_tabs});
    }
    return out;
}

std::optional<std::string> read_reference_text() {
    const char* path = "/usr/share/doc/cmark-gfm/spec.txt.gz";
    if (access(path, R_OK) != 0) return std::nullopt;
    std::string text = platform::test::run_command_output(std::string("gzip -dc ") + path);
    // Empty output is treated like a missing file, so a caller never gets an empty specification.
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace zand::preview::commonmark::reference
