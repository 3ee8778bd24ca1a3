/*
 * Maps letters into the mathematical alphabets and carries out nested font commands on parsed math
 * nodes. parse_font_command parses its argument first, so inner commands finish before outer ones,
 * and add_font then changes an Atom at once but only leaves a note on a Group. These notes are
 * indexes into `p.fonts`, shared by the whole nest and merged with MathFont::within. When the
 * outermost command ends, apply_pending_fonts resolves them in one walk and the shared list is
 * emptied.
 */
#include "zand-preview/math/math_alphabets.h"

#include "zand-platform/utf8.h"
#include "zand-preview/math/math_parser.h"

#include <algorithm>
#include <span>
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
    // The holes must be tried first: by its run, double-struck 'R' would become 0x1D538 + 17 =
    // 0x1D549, but its hole sends it to 0x211D.
    for (const Hole& h : holes)
        if (h.from == c) return h.to;
    if (c >= 'A' && c <= 'Z') return upper_from + (c - 'A');
    if (c >= 'a' && c <= 'z') return lower_from + (c - 'a');
    if (digits_from != 0 && c >= '0' && c <= '9') return digits_from + (c - '0');
    return c;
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

MathAlphabet math_alphabet(MathAlphabetKind kind) {
    // Indexed by the enum's value, so the order must follow MathAlphabetKind; the assertion checks
    // only the count.
    constexpr MathAlphabet alphabets[] = {double_struck_char, script_char, fraktur_char};
    static_assert(std::size(alphabets) == MATH_ALPHABET_COUNT);
    return alphabets[size_t(kind)];
}

MathFont MathFont::of_style(MathStyle s) {
    MathFont font;
    font.style = s;
    // Kept apart from `style`, which an outer command overwrites in within(): an operator must
    // still know that some inner style was upright.
    font.upright_style = s == MathStyle::Upright;
    return font;
}

MathFont MathFont::of_alphabet(MathAlphabetKind kind) {
    MathFont font;
    font.alphabets[0] = kind;
    font.alphabet_count = 1;
    // Bit 0 stands for the one alphabet just stored; no style command encloses it yet.
    font.outside_styles = 1;
    return font;
}

MathFont MathFont::within(const MathFont& outer) const {
    MathFont font = *this;
    // An outer style command covers the alphabets inside it.
    if (outer.style) font.outside_styles = 0;
    // Outer alphabets go behind the inner ones, and their bits move along to the new positions.
    // With \mathbb inside \mathbf inside \mathcal, the style has cleared bit 0, then Script
    // arrives at position 1 with its bit set, giving binary 10. Clearing after this loop would
    // lose that bit.
    for (uint8_t i = 0; i < outer.alphabet_count; ++i) {
        MathAlphabetKind kind = outer.alphabets[i];
        auto mine = std::span(font.alphabets).first(font.alphabet_count);
        // Skipping repeats also keeps the count within the array, which has room for each kind
        // once.
        if (std::ranges::find(mine, kind) != mine.end()) continue;
        if (outer.outside_styles & (1u << i)) font.outside_styles |= uint8_t(1u << font.alphabet_count);
        font.alphabets[font.alphabet_count++] = kind;
    }
    if (outer.style) font.style = outer.style;
    font.upright_style |= outer.upright_style;
    return font;
}

MathFont MathFont::styles_only() const {
    MathFont font;
    font.style = style;
    font.upright_style = upright_style;
    return font;
}

void MathFont::apply(MathNode::Atom& atom, ParseCost* cost) const {
    bool changed = false;
    // Tells apart two nests that give the same char: \mathbf{\mathbb{R}} ends with the style of
    // \mathbf, while \mathbb{\mathbf{R}} ends upright, because there the alphabet acted last.
    bool changed_outside_styles = false;
    if (alphabet_count > 0) {
        std::string mapped;
        mapped.reserve(atom.text.size());
        platform::utf8_for_each(atom.text, [&](char32_t c, size_t, size_t) {
            // The innermost alphabet that changes the char wins and ends the search. One that
            // leaves it alone passes it outwards: in \mathbb{\mathcal{1}} Script has no digits, so
            // the 1 becomes double-struck, 0x1D7D9.
            for (uint8_t i = 0; i < alphabet_count; ++i) {
                char32_t m = math_alphabet(alphabets[i])(c);
                if (m == c) continue;
                changed = true;
                changed_outside_styles |= (outside_styles & (1u << i)) != 0;
                c = m;
                break;
            }
            platform::utf8_append(mapped, c);
        });
        if (cost) cost->chars_read += atom.text.size();
        if (changed) atom.text = std::move(mapped);
    }
    bool binary_or_relation = atom.atom_class == AtomClass::Bin || atom.atom_class == AtomClass::Rel;
    if (binary_or_relation) {
        // Once upright it stays so: any upright style or changed text wins.
        if (atom.style == MathStyle::Upright) return;
        if (upright_style || changed)
            atom.style = MathStyle::Upright;
        else if (style)
            atom.style = *style;
        return;
    }
    // The outermost of the style commands and the alphabets that changed the text decides.
    if (changed_outside_styles)
        atom.style = MathStyle::Upright;
    else if (style)
        atom.style = *style;
    else if (changed)
        atom.style = MathStyle::Upright;
}

namespace {

// Puts the font on a node: on an Atom at once, on a Group as a pending font,
// on a Scripts through its base (styles only); other nodes keep their look.
void add_font(MathParser& p, MathNode& node, MathFont font) {
    MathNode* target = &node;
    for (;;) {
        if (auto* atom = target->get_if<MathNode::Atom>()) {
            font.apply(*atom, &p.cost);
        } else if (auto* group = target->get_if<MathNode::Group>()) {
            // `pending_font` is the index in `p.fonts` plus one, so that 0 can mean that no font
            // waits.
            if (group->pending_font == 0) {
                p.fonts.push_back(font);
                group->pending_font = uint32_t(p.fonts.size());
                ++p.pending_fonts;
            } else {
                MathFont& waiting = p.fonts[group->pending_font - 1];
                // The waiting font came from a command further in, so it is the inner one. It
                // keeps its slot, and `pending_fonts` does not grow.
                waiting = waiting.within(font);
            }
        } else if (auto* scripts = target->get_if<MathNode::Scripts>()) {
            font = font.styles_only();
            // A font made of alphabets alone has nothing left for the base.
            if (font.empty()) return;
            target = scripts->base.get();
            continue;
        }
        return;
    }
}

// Applies the pending fonts under `root`, each node visited once, the fonts
// of enclosing Groups passed down combined.
void apply_pending_fonts(MathParser& p, MathNode& root) {
    // An explicit stack instead of recursion, so deeply nested math does not use up the call
    // stack. Each entry carries the font inherited from the Groups around that node.
    std::vector<std::pair<MathNode*, MathFont>> pending{{&root, MathFont{}}};
    while (!pending.empty()) {
        auto [node, font] = pending.back();
        pending.pop_back();
        // Nothing left to apply here or under it.
        if (font.empty() && p.pending_fonts == 0) continue;
        ++p.cost.nodes_visited;
        if (auto* atom = node->get_if<MathNode::Atom>()) {
            if (!font.empty()) font.apply(*atom, &p.cost);
        } else if (auto* group = node->get_if<MathNode::Group>()) {
            if (group->pending_font != 0 && group->pending_font <= p.fonts.size()) {
                font = p.fonts[group->pending_font - 1].within(font);
                --p.pending_fonts;
            }
            // The index must not outlive the walk, since parse_font_command clears `p.fonts`
            // afterwards and later nests fill it anew.
            group->pending_font = 0;
            for (MathNode& child : group->nodes)
                pending.push_back({&child, font});
        } else if (auto* scripts = node->get_if<MathNode::Scripts>()) {
            pending.push_back({scripts->base.get(), font.styles_only()});
            // Scripts inherit no font, so in \mathbf{x^2} only the x is restyled. They are still
            // visited, because a Group inside them may have its own font waiting.
            if (scripts->superscript) pending.push_back({scripts->superscript.get(), MathFont{}});
            if (scripts->subscript) pending.push_back({scripts->subscript.get(), MathFont{}});
        } else {
            node->for_each_child_mut([&pending](MathNode& child) {
                pending.push_back({&child, MathFont{}});
            });
        }
    }
}

} // namespace

MathNode parse_font_command(MathParser& p, const MathFont& font) {
    // Raised before the argument is parsed, so that font commands inside it see a depth above zero
    // and leave the walk and the clearing to the outermost one; clearing earlier would break the
    // indexes that Groups still hold.
    ++p.font_depth;
    MathNode node = parse_math_argument(p);
    --p.font_depth;
    add_font(p, node, font);
    if (p.font_depth == 0) {
        apply_pending_fonts(p, node);
        // Nothing waits any more: the Groups of fonts dropped with their
        // argument (\vphantom, \label) are gone.
        p.fonts.clear();
        p.pending_fonts = 0;
    }
    return node;
}

} // namespace zand::preview
