/*
 * Turns style sheet texts into rules sorted for the cascade, and tests their selectors against
 * elements. parse_style_sheet cuts each text into blocks, gives every selector of a comma list its
 * own rule, sorts the rules and then indexes them by their rightmost compound. selector_matches
 * works from that rightmost compound towards the left, climbing the element's ancestors. Position
 * tests read a SiblingIndex, which must be filled before matching begins.
 */
#include "zand-preview/svg/css/style_sheet.h"

#include "zand-preview/svg/css/svg_style.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <charconv>

namespace zand::preview {

using platform::XmlNode;

namespace {

constexpr size_t NPOS = std::string_view::npos;

// An unclosed comment drops everything after it.
std::string remove_comments(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find("/*", i);
        if (open == NPOS) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        size_t close = text.find("*/", open + 2);
        if (close == NPOS) break;
        i = close + 2;
    }
    return out;
}

// std::from_chars takes a '-' but no '+', so the sign is removed by hand and a second one refused:
// "+-3" is no number. Reading into 64 bits lets -2147483648 through, whose magnitude alone
// wouldn't fit in an int32_t.
std::optional<int32_t> parse_i32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

// Gives {a, b} of "an+b". The caller has removed the white space already. "-n+3" splits at the 'n'
// into "-" and "+3", giving {-1, 3}; a plain "5" gives {0, 5}, which matches that one position.
std::optional<std::pair<int32_t, int32_t>> parse_nth(std::string_view arg) {
    if (arg == "even") return std::pair{2, 0};
    if (arg == "odd") return std::pair{2, 1};
    size_t n = arg.find('n');
    if (n == NPOS) {
        std::optional<int32_t> b = parse_i32(arg);
        if (!b) return std::nullopt;
        return std::pair{0, *b};
    }
    std::string_view a_text = arg.substr(0, n), b_text = arg.substr(n + 1);
    int32_t a = 0, b = 0;
    if (a_text.empty() || a_text == "+")
        a = 1;
    else if (a_text == "-")
        a = -1;
    else if (std::optional<int32_t> v = parse_i32(a_text))
        a = *v;
    else
        return std::nullopt;
    if (!b_text.empty()) {
        std::optional<int32_t> v = parse_i32(b_text);
        if (!v) return std::nullopt;
        b = *v;
    }
    return std::pair{a, b};
}

bool is_part_start(char c) {
    return c == '#' || c == '.' || c == ':' || c == '[';
}

// `from` must lie past the part's own sign, or the part would end where it starts.
size_t part_end(std::string_view text, size_t from) {
    size_t i = from;
    while (i < text.size() && !is_part_start(text[i]))
        ++i;
    return i;
}

// Reads one compound such as `rect.big:first-child`: a type name up to the first sign, then one
// part per sign. Anything it can't represent refuses the whole compound, because dropping just
// that test would make the rule match too many elements. "*" leaves type_name unset, just as a
// missing type does.
std::optional<CompoundSelector> parse_compound(std::string_view text, Combinator combinator) {
    CompoundSelector compound;
    compound.combinator = combinator;
    size_t type_end = part_end(text, 0);
    std::string_view type = text.substr(0, type_end);
    if (!type.empty() && type != "*") compound.type_name = std::string(type);
    size_t i = type_end;
    while (i < text.size()) {
        char sign = text[i];
        if (sign == '#' || sign == '.') {
            size_t end = part_end(text, i + 1);
            std::string_view name = text.substr(i + 1, end - i - 1);
            if (name.empty()) return std::nullopt;
            if (sign == '#')
                compound.id = std::string(name);
            else
                compound.classes.emplace_back(name);
            i = end;
        } else if (sign == '[') {
            // Looking for the bracket rather than the next sign keeps values such as "#a" in
            // `[href="#a"]` in one piece.
            size_t close = text.find(']', i + 1);
            if (close == NPOS) return std::nullopt;
            std::string_view inside = text.substr(i + 1, close - i - 1);
            AttributeSelector attr;
            size_t tilde = inside.find("~=");
            size_t eq = inside.find('=');
            // Tested before the plain '=', which "~=" also contains; otherwise `[class~=x]` would
            // ask for an attribute named "class~".
            if (tilde != NPOS) {
                attr.name = std::string(svg_trim(inside.substr(0, tilde)));
                attr.value = std::string(strip_quotes(svg_trim(inside.substr(tilde + 2))));
                attr.word = true;
            } else if (eq != NPOS) {
                if (eq > 0) {
                    char before = inside[eq - 1];
                    // These belong to the operators `$=`, `*=`, `^=` and `|=`, which have no form
                    // in AttributeSelector.
                    if (before == '$' || before == '*' || before == '^' || before == '|') return std::nullopt;
                }
                attr.name = std::string(svg_trim(inside.substr(0, eq)));
                attr.value = std::string(strip_quotes(svg_trim(inside.substr(eq + 1))));
            } else {
                // With no value set, the attribute only has to be present.
                attr.name = std::string(svg_trim(inside));
            }
            compound.attributes.push_back(std::move(attr));
            i = close + 1;
        } else if (sign == ':') {
            std::string_view rest = text.substr(i + 1);
            if (rest.starts_with("nth-child(")) {
                size_t close = text.find(')', i + 1);
                if (close == NPOS) return std::nullopt;
                std::string arg;
                // 11 is the length of ":nth-child(". Joining the pieces turns "2n + 1" into
                // "2n+1", the form parse_nth reads.
                for (std::string_view piece : split_white_space(text.substr(i + 11, close - i - 11)))
                    arg.append(piece);
                std::optional<std::pair<int32_t, int32_t>> nth = parse_nth(arg);
                if (!nth) return std::nullopt;
                compound.nth_child = nth;
                i = close + 1;
            } else {
                size_t end = part_end(text, i + 1);
                std::string_view name = text.substr(i + 1, end - i - 1);
                if (name == "first-child")
                    compound.first_child = true;
                else if (name == "last-child")
                    compound.last_child = true;
                else
                    return std::nullopt;
                i = end;
            }
        } else {
            return std::nullopt;
        }
    }
    return compound;
}

// Attribute tests and position tests weigh as much as classes, and "*" adds nothing. `g >
// rect.a:first-child` gives 0 ids, 2 classes and 2 types.
Specificity specificity_of(const std::vector<CompoundSelector>& compounds) {
    Specificity s;
    for (const CompoundSelector& c : compounds) {
        if (c.id) ++s.ids;
        s.classes += uint32_t(c.classes.size() + c.attributes.size()) + c.first_child + c.last_child +
                     (c.nth_child ? 1 : 0);
        if (c.type_name) ++s.types;
    }
    return s;
}

// Files the rule under a single key, so it appears in one list only. An element lacking the
// rightmost compound's id, class or type can't match, so skipping its list loses nothing. For
// several classes the first is enough as key, since compound_matches tests them all. `compounds`
// must not be empty, which parse_selector ensures.
void index_rule(StyleSheet& sheet, uint32_t number) {
    const CompoundSelector& last = sheet.rules[number].compounds.back();
    if (last.id)
        sheet.id_index[*last.id].push_back(number);
    else if (!last.classes.empty())
        sheet.class_index[last.classes.front()].push_back(number);
    else if (last.type_name)
        sheet.type_index[*last.type_name].push_back(number);
    else
        sheet.universal_rules.push_back(number);
}

bool is_compound_end(char c) {
    return c == '\t' || c == '\n' || c == ' ' || c == '+' || c == '>' || c == '~';
}

} // namespace

// Returns the compounds from left to right, each holding its relation to the one on its left. `g >
// rect.a` gives `g` with None and `rect.a` with Child. A selector with no compound at all is
// refused, so callers may use back() on the result.
std::optional<std::vector<CompoundSelector>> parse_selector(std::string_view text) {
    std::vector<CompoundSelector> compounds;
    bool child = false;
    size_t i = 0;
    while (true) {
        std::string_view rest = svg_trim_start(text.substr(i));
        i = text.size() - rest.size();
        if (rest.empty()) break;
        if (rest[0] == '>') {
            if (compounds.empty()) return std::nullopt;
            // Remembered until the next compound has been read; white space on either side of the
            // '>' therefore doesn't turn it into Descendant.
            child = true;
            ++i;
            continue;
        }
        // Sibling combinators are not supported and refuse the whole selector.
        if (rest[0] == '+' || rest[0] == '~') return std::nullopt;
        // Attribute tests and nth-child arguments are read whole, so that "~="
        // and "-n+3" inside them do not end the compound.
        size_t end = 0;
        while (end < rest.size() && !is_compound_end(rest[end])) {
            char closer = rest[end] == '[' ? ']' : rest[end] == '(' ? ')' : 0;
            size_t close = closer ? rest.find(closer, end) : std::string_view::npos;
            // Without a closer only the opening character is passed; for a '[' parse_compound then
            // refuses the compound.
            end = close != std::string_view::npos ? close + 1 : end + 1;
        }
        Combinator combinator = compounds.empty() ? Combinator::None
                                : child           ? Combinator::Child
                                                  : Combinator::Descendant;
        std::optional<CompoundSelector> compound = parse_compound(rest.substr(0, end), combinator);
        if (!compound) return std::nullopt;
        compounds.push_back(std::move(*compound));
        child = false;
        i += end;
    }
    if (compounds.empty()) return std::nullopt;
    return compounds;
}

// Texts are read in order and the sort is stable, so among rules of equal specificity the later
// one in the source stays later.
ParsedStyleSheet parse_style_sheet(std::span<const std::string> texts) {
    ParsedStyleSheet result;
    StyleSheet& sheet = result.sheet;
    for (const std::string& raw : texts) {
        std::string text = remove_comments(raw);
        std::string_view view(text);
        size_t pos = 0;
        while (true) {
            size_t open = view.find('{', pos);
            if (open == NPOS) break;
            std::string_view prelude = svg_trim(view.substr(pos, open - pos));
            int depth = 0;
            size_t close = NPOS;
            // Counting depth takes a nested block such as `@media { a { } }` as one, ending at its
            // outer brace. A block that never closes ends the reading of this text.
            for (size_t j = open; j < view.size(); ++j) {
                if (view[j] == '{')
                    ++depth;
                else if (view[j] == '}' && --depth == 0) {
                    close = j;
                    break;
                }
            }
            if (close == NPOS) break;
            pos = close + 1;
            // At-rules are skipped with all they contain. `pos` has already moved past the block,
            // so the loop goes on after it.
            if (prelude.empty() || prelude[0] == '@') continue;
            std::vector<RuleDeclaration> declarations;
            // Stored as strings of their own, because `text` lives only for this pass of the outer
            // loop.
            for (const Declaration& d : parse_declarations(view.substr(open + 1, close - open - 1)))
                declarations.push_back({std::string(d.name()), std::string(d.value)});
            size_t start = 0;
            while (true) {
                size_t comma = prelude.find(',', start);
                std::string_view piece =
                    svg_trim(prelude.substr(start, comma == NPOS ? NPOS : comma - start));
                std::optional<std::vector<CompoundSelector>> compounds;
                // An empty piece, as in "a,,b", counts as unsupported like a refused one. The
                // other pieces of the list still become rules.
                if (!piece.empty()) compounds = parse_selector(piece);
                if (!compounds) {
                    result.unsupported_selector = true;
                } else {
                    StyleRule rule;
                    rule.specificity = specificity_of(*compounds);
                    rule.compounds = std::move(*compounds);
                    // Copied, not moved: the next selector of the list needs the same declarations
                    // under its own specificity.
                    rule.declarations = declarations;
                    sheet.rules.push_back(std::move(rule));
                }
                if (comma == NPOS) break;
                start = comma + 1;
            }
        }
    }
    // Rules in cascade order make every index list ascending in it, so an
    // element's candidates merge in order and are never sorted.
    std::stable_sort(sheet.rules.begin(), sheet.rules.end(),
                     [](const StyleRule& a, const StyleRule& b) { return a.specificity < b.specificity; });
    // The index lists hold positions in `rules`, so they can be filled only after the sort, and
    // the rules must not be reordered afterwards.
    for (uint32_t number = 0; number < sheet.rules.size(); ++number)
        index_rule(sheet, number);
    return result;
}

namespace {

// Compares whole words, so "big" isn't found in "bigger".
bool has_word(std::string_view list, std::string_view word) {
    for (std::string_view w : split_white_space(list))
        if (w == word) return true;
    return false;
}

// Tests a compound against this element alone, without looking at ancestors; every part must hold.
bool compound_matches(const CompoundSelector& c, XmlNode element, const SiblingIndex& siblings) {
    if (c.type_name && *c.type_name != element.local_name()) return false;
    if (c.id) {
        std::optional<std::string_view> id = element.attribute("id");
        if (!id || *id != *c.id) return false;
    }
    if (!c.classes.empty()) {
        // A missing class attribute reads as an empty list, in which no class is found.
        std::string_view list = element.attribute("class").value_or("");
        for (const std::string& cls : c.classes)
            if (!has_word(list, cls)) return false;
    }
    for (const AttributeSelector& a : c.attributes) {
        std::optional<std::string_view> value = element.attribute(a.name);
        if (!value) return false;
        if (a.value && (a.word ? !has_word(*value, *a.value) : *value != *a.value)) return false;
    }
    // Returns before the sibling lookup, so only compounds with a position test require the
    // element to have been added to the index.
    if (!c.first_child && !c.last_child && !c.nth_child) return true;
    SiblingPlace place = siblings.place_of(element);
    if (c.first_child && place.position != 1) return false;
    if (c.last_child && place.position != place.count) return false;
    if (c.nth_child) {
        // Looks for an n >= 0 with a * n + b equal to the position. For "-n+3", position 2 gives
        // -1 / -1 = 1 and matches, while position 4 gives 1 / -1 = -1 and fails. The case a == 0
        // is kept apart to avoid dividing by zero, and 64 bits keep p - b from overflowing.
        int64_t a = c.nth_child->first, b = c.nth_child->second;
        int64_t p = place.position;
        if (a == 0) {
            if (p != b) return false;
        } else {
            int64_t diff = p - b;
            if (diff % a != 0 || diff / a < 0) return false;
        }
    }
    return true;
}

// Gives an empty node when the parent isn't an element, which ends the climb in selector_matches.
XmlNode parent_element(XmlNode node) {
    XmlNode parent = node.parent();
    return parent && parent.is_element() ? parent : XmlNode();
}

} // namespace

// Matches the last compound against `element`, then the remaining ones against its ancestors by
// recursion. NoMatch means this element failed but a higher one may do; NoMatchAbove means the
// ancestors ran out, so starting higher up would fail too. `steps` grows by one per compound
// tested, giving the caller a measure of the work.
SelectorMatch selector_matches(std::span<const CompoundSelector> compounds, XmlNode element,
                               const SiblingIndex& siblings, uint64_t& steps) {
    if (compounds.empty()) return SelectorMatch::Matched;
    if (!element || !element.is_element()) return SelectorMatch::NoMatch;
    const CompoundSelector& last = compounds.back();
    ++steps;
    if (!compound_matches(last, element, siblings)) return SelectorMatch::NoMatch;
    std::span<const CompoundSelector> rest = compounds.first(compounds.size() - 1);
    switch (last.combinator) {
    case Combinator::None:
        return SelectorMatch::Matched;
    case Combinator::Child: {
        XmlNode parent = parent_element(element);
        // The compound on the left has no element to stand on, and a higher start would have even
        // fewer ancestors.
        if (!parent) return SelectorMatch::NoMatchAbove;
        return selector_matches(rest, parent, siblings, steps);
    }
    case Combinator::Descendant:
        // Only NoMatch moves on to the next ancestor. For `a b c`, when the nearest `b` has no `a`
        // above it, a higher `b` sees only part of the same ancestors, so NoMatchAbove ends the
        // search at once. Without that, long selectors in deep trees would retry every combination
        // of ancestors.
        for (XmlNode a = parent_element(element); a; a = parent_element(a)) {
            SelectorMatch m = selector_matches(rest, a, siblings, steps);
            if (m != SelectorMatch::NoMatch) return m;
        }
        return SelectorMatch::NoMatchAbove;
    }
    return SelectorMatch::NoMatch;
}

} // namespace zand::preview
