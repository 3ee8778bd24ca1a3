#include "zand-preview/math/math_alphabets.h"

#include "zand-platform/utf8.h"

#include <utility>
#include <vector>

namespace zand::preview {
namespace {

struct Hole {
    char32_t from;
    char32_t to;
};

// Maps A-Z, a-z and (when digits_from is set) 0-9 onto runs starting at the
// given code points; the holes win over the runs.
char32_t map_alphabet(char32_t c, char32_t upper_from, char32_t lower_from, char32_t digits_from,
                      std::initializer_list<Hole> holes) {
    for (const Hole& h : holes)
        if (h.from == c) return h.to;
    if (c >= 'A' && c <= 'Z') return upper_from + (c - 'A');
    if (c >= 'a' && c <= 'z') return lower_from + (c - 'a');
    if (digits_from != 0 && c >= '0' && c <= '9') return digits_from + (c - '0');
    return c;
}

// Walks the node and the Groups under it (and, when `into_scripts`, the
// bases of Scripts) with a heap stack, calling f on every Atom.
template <class F> void for_each_styled_atom(MathNode& root, bool into_scripts, ParseCost* cost, F&& f) {
    std::vector<MathNode*> pending{&root};
    while (!pending.empty()) {
        MathNode* node = pending.back();
        pending.pop_back();
        if (cost) ++cost->nodes_visited;
        if (auto* atom = node->get_if<MathNode::Atom>()) {
            f(*atom);
        } else if (auto* group = node->get_if<MathNode::Group>()) {
            for (auto it = group->nodes.rbegin(); it != group->nodes.rend(); ++it)
                pending.push_back(&*it);
        } else if (auto* scripts = node->get_if<MathNode::Scripts>(); scripts && into_scripts) {
            pending.push_back(scripts->base.get());
        }
    }
}

} // namespace

char32_t double_struck_char(char32_t c) {
    return map_alphabet(c, 0x1D538, 0x1D552, 0x1D7D8,
                        {{'C', 0x2102},
                         {'H', 0x210D},
                         {'N', 0x2115},
                         {'P', 0x2119},
                         {'Q', 0x211A},
                         {'R', 0x211D},
                         {'Z', 0x2124}});
}

char32_t script_char(char32_t c) {
    return map_alphabet(c, 0x1D49C, 0x1D4B6, 0,
                        {{'B', 0x212C},
                         {'E', 0x2130},
                         {'F', 0x2131},
                         {'H', 0x210B},
                         {'I', 0x2110},
                         {'L', 0x2112},
                         {'M', 0x2133},
                         {'R', 0x211B},
                         {'e', 0x212F},
                         {'g', 0x210A},
                         {'o', 0x2134}});
}

char32_t fraktur_char(char32_t c) {
    return map_alphabet(c, 0x1D504, 0x1D51E, 0,
                        {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}});
}

MathNode apply_math_style(MathNode node, MathStyle style, ParseCost* cost) {
    for_each_styled_atom(node, true, cost, [style](MathNode::Atom& atom) {
        bool keeps_upright = atom.style == MathStyle::Upright &&
                             (atom.atom_class == AtomClass::Bin || atom.atom_class == AtomClass::Rel);
        if (!keeps_upright) atom.style = style;
    });
    return node;
}

MathNode apply_math_alphabet(MathNode node, MathAlphabet alphabet, ParseCost* cost) {
    for_each_styled_atom(node, false, cost, [alphabet, cost](MathNode::Atom& atom) {
        std::string mapped;
        mapped.reserve(atom.text.size());
        bool changed = false;
        platform::utf8_for_each(atom.text, [&](char32_t c, size_t, size_t) {
            char32_t m = alphabet(c);
            changed |= m != c;
            platform::utf8_append(mapped, m);
        });
        if (cost) cost->chars_read += atom.text.size();
        if (changed) {
            atom.text = std::move(mapped);
            atom.style = MathStyle::Upright;
        }
    });
    return node;
}

} // namespace zand::preview
