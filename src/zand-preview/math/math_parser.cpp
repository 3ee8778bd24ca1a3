#include "zand-preview/math/math_parser.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/math/name_table.h"
#include "zand-preview/math/tex_commands.h"

#include <algorithm>
#include <array>

namespace zand::preview {
namespace {

bool is_ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

MathBox box(MathNode node) {
    return std::make_unique<MathNode>(std::move(node));
}

// The list being read by parse_math_list.
//
// Three rules wrap the last node without a nested parse (a second script
// into a filled slot, primes, a script after a node that is not Scripts).
// Repeated (x^a^a^a..., x' ' '..., x'^a'^a...) they would build a tree as
// deep as the source is long, and the layout, which recurses, would run out
// of stack. A wrap that would make the last node, counted together with the
// nesting depth, deeper than MAX_MATH_DEPTH is refused the way the nesting
// guard refuses: the rest of the source becomes one Raw.
class ListBuilder {
  public:
    explicit ListBuilder(MathParser& p) : m_p(p), m_start(p.list_nodes.size()) {}

    void push(MathNode node) { m_p.list_nodes.push_back(std::move(node)); }
    // The Atom of a plain character, made in place: most of a formula.
    void push_char(char32_t c) {
        ++m_p.cost.nodes_made;
        m_p.list_nodes.emplace_back(char_atom_fields(c));
    }
    // Valid until the next nested parse, which may move the nodes.
    MathNode* last() { return m_p.list_nodes.size() > m_start ? &m_p.list_nodes.back() : nullptr; }
    // The last node, taken off the list; an empty Group when there is none.
    MathNode pop() {
        if (m_p.list_nodes.size() == m_start) return m_p.make(MathNode::Group{});
        MathNode node = std::move(m_p.list_nodes.back());
        m_p.list_nodes.pop_back();
        return node;
    }
    uint32_t last_height() const {
        return m_p.list_nodes.size() > m_start ? m_p.list_nodes.back().height() : 1;
    }
    bool wrap_allowed(uint32_t height_after) const { return m_p.depth + height_after <= MAX_MATH_DEPTH; }
    // A refused wrap: the source from `from` on becomes the list's last node.
    void refuse(size_t from) { push(m_p.rest_as_raw(from)); }

    MathListResult finish(ListEnd end) {
        auto first = m_p.list_nodes.begin() + std::ptrdiff_t(m_start);
        MathList nodes(std::make_move_iterator(first), std::make_move_iterator(m_p.list_nodes.end()));
        m_p.list_nodes.erase(first, m_p.list_nodes.end());
        return {m_p.make(MathNode::Group{std::move(nodes)}), end};
    }

  private:
    MathParser& m_p;
    size_t m_start;
};

// Control sequences that act on the list being read.
enum class ListSequence : uint8_t {
    RowBreak,
    End,
    Right,
    Color,
    Limits,
    NoLimits,
    DisplayStyle,
    TextStyle,
    ScriptStyle,
};
struct ListSequenceName {
    std::string_view name;
    ListSequence sequence;
};
constexpr std::array LIST_SEQUENCE_NAMES = {
    ListSequenceName{"\\", ListSequence::RowBreak},
    ListSequenceName{"end", ListSequence::End},
    ListSequenceName{"right", ListSequence::Right},
    ListSequenceName{"color", ListSequence::Color},
    ListSequenceName{"limits", ListSequence::Limits},
    ListSequenceName{"nolimits", ListSequence::NoLimits},
    ListSequenceName{"displaystyle", ListSequence::DisplayStyle},
    ListSequenceName{"textstyle", ListSequence::TextStyle},
    ListSequenceName{"scriptstyle", ListSequence::ScriptStyle},
};
constexpr NameTable<ListSequenceName, LIST_SEQUENCE_NAMES.size(), 32> LIST_SEQUENCES(LIST_SEQUENCE_NAMES);

void push_primes(MathParser& p, ListBuilder& list, size_t start) {
    size_t count = 1;
    while (p.peek() == '\'') {
        ++p.pos;
        ++count;
    }
    if (!list.wrap_allowed(1 + std::max(list.last_height(), 1u))) return list.refuse(start);
    std::string primes;
    for (size_t i = 0; i < count; ++i)
        platform::utf8_append(primes, U'\u2032');
    MathList nodes;
    nodes.push_back(list.pop());
    nodes.push_back(p.make(MathNode::Atom{std::move(primes), MathStyle::Upright, AtomClass::Ord}));
    list.push(p.make(MathNode::Group{std::move(nodes)}));
}

// The height the last node would have after taking a script of the given
// height.
uint32_t height_with_script(ListBuilder& list, bool superscript, uint32_t script_height) {
    MathNode* last = list.last();
    auto* scripts = last ? last->get_if<MathNode::Scripts>() : nullptr;
    if (!scripts) return 1 + std::max(list.last_height(), script_height);
    const MathBox& slot = superscript ? scripts->superscript : scripts->subscript;
    const MathBox& other = superscript ? scripts->subscript : scripts->superscript;
    uint32_t slot_height = slot ? 1 + std::max(slot->height(), script_height) : script_height;
    return 1 + std::max({scripts->base->height(), slot_height, other ? other->height() : 0u});
}

void push_script(MathParser& p, ListBuilder& list, size_t start, bool superscript) {
    // Checked before the script is read, with the least height a script has:
    // repeated wraps grow the last node by one level each whatever the
    // scripts hold, and a refusal then swallows only unread source. (A
    // script's own height is bounded by the nesting guard.)
    if (!list.wrap_allowed(height_with_script(list, superscript, 1))) return list.refuse(start);
    MathNode script = parse_math_argument(p);
    MathNode* last = list.last();
    if (auto* scripts = last ? last->get_if<MathNode::Scripts>() : nullptr) {
        MathBox& slot = superscript ? scripts->superscript : scripts->subscript;
        if (!slot) {
            slot = box(std::move(script));
        } else {
            // x^a^b: the slot becomes the Group of a and b.
            MathList nodes;
            nodes.push_back(std::move(*slot));
            nodes.push_back(std::move(script));
            slot = box(p.make(MathNode::Group{std::move(nodes)}));
        }
        last->update_height();
        return;
    }
    MathNode::Scripts scripts{box(list.pop()), nullptr, nullptr};
    (superscript ? scripts.superscript : scripts.subscript) = box(std::move(script));
    list.push(p.make(std::move(scripts)));
}

} // namespace

void MathParser::skip_white_space() {
    while (!at_end()) {
        char32_t c = peek();
        bool white = c < 0x80 ? platform::is_ascii_white_space(c) : platform::is_white_space(c);
        if (!white) return;
        ++pos;
    }
}

MathNode MathParser::rest_as_raw(size_t from) {
    std::string rest = text(std::min(from, chars.size()), chars.size());
    pos = chars.size();
    return make(MathNode::Raw{std::move(rest)});
}

std::string MathParser::text(size_t from, size_t to) {
    cost.chars_read += to - from;
    std::string out(to - from, '\0');
    size_t ascii = 0;
    for (; from + ascii < to && chars[from + ascii] < 0x80; ++ascii)
        out[ascii] = char(chars[from + ascii]);
    if (from + ascii == to) return out;
    out.resize(ascii);
    for (size_t i = from + ascii; i < to; ++i)
        platform::utf8_append(out, chars[i]);
    return out;
}

MathNode parse_tex_math(std::string_view source) {
    ParseCost cost;
    return parse_tex_math(source, cost);
}

MathNode parse_tex_math(std::string_view source, ParseCost& cost) {
    MathParser p;
    p.chars = platform::utf8_to_u32(source);
    p.cost.chars_read += source.size();
    // A small start, which the allocator serves from its fast path; the
    // open lists of longer formulas grow it.
    p.list_nodes.reserve(std::min<size_t>(p.chars.size(), 16));
    std::vector<MathList> rows = parse_math_rows(p);
    MathNode result;
    if (rows.size() == 1 && rows[0].size() == 1) {
        result = std::move(rows[0][0]);
        // Only the implicit top-level list is unwrapped, never a written group.
        if (auto* group = result.get_if<MathNode::Group>(); group && group->nodes.size() == 1) {
            MathNode only = std::move(group->nodes[0]);
            result = std::move(only);
        }
    } else {
        bool several_cells = std::ranges::any_of(rows, [](const MathList& row) { return row.size() > 1; });
        result =
            p.make(MathNode::Environment{std::move(rows), several_cells ? "rl" : "c", "", "", false, true});
    }
    cost.chars_read += p.cost.chars_read;
    cost.bytes_searched += p.cost.bytes_searched;
    cost.nodes_made += p.cost.nodes_made;
    cost.nodes_visited += p.cost.nodes_visited;
    return result;
}

std::vector<MathList> parse_math_rows(MathParser& p) {
    std::vector<MathList> rows(1);
    for (;;) {
        MathListResult cell = parse_guarded(p, p.pos, [&p] { return parse_math_list(p, ListMode::Rows); });
        rows.back().push_back(std::move(cell.group));
        if (cell.end == ListEnd::Done) break;
        if (cell.end == ListEnd::NextRow) rows.emplace_back();
    }
    // A trailing double backslash adds no empty row.
    if (rows.size() > 1 && rows.back().size() == 1) {
        auto* group = rows.back()[0].get_if<MathNode::Group>();
        if (group && group->nodes.empty()) rows.pop_back();
    }
    return rows;
}

MathListResult parse_math_list(MathParser& p, ListMode mode) {
    ListBuilder list(p);
    for (;;) {
        p.skip_white_space();
        if (p.at_end()) return list.finish(ListEnd::Done);
        size_t start = p.pos;
        char32_t c = p.take();
        switch (c) {
        case '&':
            if (mode == ListMode::Rows) return list.finish(ListEnd::NextCell);
            list.push_char(c);
            continue;
        case '}':
            if (mode == ListMode::Brace) return list.finish(ListEnd::Done);
            list.push_char(c);
            continue;
        case ']':
            if (mode == ListMode::Bracket) return list.finish(ListEnd::Done);
            list.push_char(c);
            continue;
        case '{':
            list.push(parse_guarded(p, p.pos, [&p] { return parse_math_list(p, ListMode::Brace); }).group);
            continue;
        case '\'':
            push_primes(p, list, start);
            continue;
        case '^':
        case '_':
            push_script(p, list, start, c == '^');
            continue;
        case '\\':
            break;
        default:
            list.push_char(c);
            continue;
        }

        // Control sequences that act on the list itself.
        std::string name = read_command_name(p);
        const uint32_t hash = name_table_hash(name);
        const ListSequenceName* sequence = LIST_SEQUENCES.find(name, hash);
        if (!sequence) {
            list.push(parse_tex_command(p, name, hash));
            continue;
        }
        switch (sequence->sequence) {
        case ListSequence::RowBreak:
            if (mode != ListMode::Rows) break;
            // A row break may carry a length (\\[2pt]), which is skipped.
            if (p.peek() == '[') {
                while (!p.at_end() && p.take() != ']') {
                }
            }
            return list.finish(ListEnd::NextRow);
        case ListSequence::End:
            if (mode != ListMode::Rows) break;
            // The name is not compared with the one that opened the environment.
            (void)read_text_argument(p);
            return list.finish(ListEnd::Done);
        case ListSequence::Right:
            if (mode != ListMode::LeftRight) break;
            p.pending_right = tex_delimiter(p);
            return list.finish(ListEnd::Done);
        case ListSequence::Color: {
            std::string color = read_text_argument(p);
            p.skip_white_space();
            if (p.peek() == '{') {
                MathNode body = parse_math_argument(p);
                list.push(p.make(MathNode::Colored{std::move(color), box(std::move(body))}));
                continue;
            }
            // Without a braced body the colour covers the rest of the list.
            MathListResult rest = parse_guarded(p, p.pos, [&p, mode] { return parse_math_list(p, mode); });
            list.push(p.make(MathNode::Colored{std::move(color), box(std::move(rest.group))}));
            return list.finish(rest.end);
        }
        case ListSequence::Limits:
        case ListSequence::NoLimits:
            if (auto* op = list.last() ? list.last()->get_if<MathNode::Operator>() : nullptr)
                op->limits =
                    sequence->sequence == ListSequence::Limits ? LimitsMode::Always : LimitsMode::Side;
            continue;
        case ListSequence::DisplayStyle:
        case ListSequence::TextStyle:
        case ListSequence::ScriptStyle: {
            MathListResult rest = parse_guarded(p, p.pos, [&p, mode] { return parse_math_list(p, mode); });
            bool display = sequence->sequence == ListSequence::DisplayStyle;
            list.push(p.make(MathNode::StyleChange{box(std::move(rest.group)), display}));
            return list.finish(rest.end);
        }
        }
        // A row break, \end or \right outside its list: an ordinary command.
        list.push(parse_tex_command(p, name, hash));
    }
}

MathNode parse_math_argument(MathParser& p) {
    p.skip_white_space();
    if (p.at_end()) return p.make(MathNode::Group{});
    char32_t c = p.take();
    if (c == '\\') {
        if (p.depth >= MAX_MATH_DEPTH) return p.rest_as_raw(p.pos - 1);
        std::string name = read_command_name(p);
        ++p.depth;
        MathNode node = parse_tex_command(p, name);
        --p.depth;
        return node;
    }
    if (c == '{') return parse_guarded(p, p.pos, [&p] { return parse_math_list(p, ListMode::Brace); }).group;
    // x^12: the script is 1 alone.
    return p.make(char_atom_fields(c));
}

std::string read_command_name(MathParser& p) {
    size_t start = p.pos;
    while (!p.at_end() && is_ascii_letter(p.chars[p.pos]))
        ++p.pos;
    p.cost.chars_read += p.pos - start;
    if (p.pos == start) {
        if (p.at_end()) return {};
        p.take();
        return p.text(start, p.pos);
    }
    // \operatorname*, \hspace*
    if (p.peek() == '*') ++p.pos;
    return p.text(start, p.pos);
}

std::string read_text_argument(MathParser& p) {
    p.skip_white_space();
    if (p.at_end()) return {};
    size_t start = p.pos;
    if (p.take() != '{') return p.text(start, p.pos);
    size_t nesting = 1;
    while (!p.at_end()) {
        char32_t c = p.take();
        if (c == '\\') {
            if (!p.at_end()) p.take();
        } else if (c == '{') {
            ++nesting;
        } else if (c == '}' && --nesting == 0) {
            return p.text(start + 1, p.pos - 1);
        }
    }
    // No matching brace: the rest of the source.
    return p.text(start + 1, p.pos);
}

std::optional<MathNode> parse_optional_bracket(MathParser& p) {
    p.skip_white_space();
    if (p.peek() != '[') return std::nullopt;
    ++p.pos;
    return parse_guarded(p, p.pos, [&p] { return parse_math_list(p, ListMode::Bracket); }).group;
}

MathNode char_atom(char32_t c) {
    return MathNode(char_atom_fields(c));
}

MathNode::Atom char_atom_fields(char32_t c) {
    auto atom = [](MathStyle style, AtomClass cls, char32_t shown) {
        std::string text;
        if (shown < 0x80)
            text.push_back(char(shown));
        else
            platform::utf8_append(text, shown);
        return MathNode::Atom{std::move(text), style, cls};
    };
    if (is_ascii_letter(c)) return atom(MathStyle::Italic, AtomClass::Ord, c);
    switch (c) {
    case '(':
    case '[':
        return atom(MathStyle::Upright, AtomClass::Open, c);
    case ')':
    case ']':
        return atom(MathStyle::Upright, AtomClass::Close, c);
    case ',':
    case ';':
        return atom(MathStyle::Upright, AtomClass::Punct, c);
    case ':':
    case '<':
    case '=':
    case '>':
        return atom(MathStyle::Upright, AtomClass::Rel, c);
    case '+':
        return atom(MathStyle::Upright, AtomClass::Bin, c);
    case '-':
        return atom(MathStyle::Upright, AtomClass::Bin, U'\u2212');
    case '*':
        return atom(MathStyle::Upright, AtomClass::Bin, U'\u2217');
    case '~':
        return atom(MathStyle::Upright, AtomClass::Ord, ' ');
    default:
        return atom(MathStyle::Upright, AtomClass::Ord, c);
    }
}

} // namespace zand::preview
