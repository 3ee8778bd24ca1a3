#pragma once
// The CSS of an SVG document's `style` elements: rules with one selector each
// from a fixed subset (type, universal, id, class, three attribute tests,
// first-child, last-child, nth-child, descendant and child combinators),
// indexed by the most selective part of their last compound.

#include "zand-platform/xml/xml.h"
#include "zand-preview/svg/css/sibling_index.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::preview {

enum class Combinator : uint8_t { None, Descendant, Child };

struct AttributeSelector {
    std::string name;
    std::optional<std::string> value;
    bool word = false; // ~=: the value equals one of the attribute's words
};

struct CompoundSelector {
    Combinator combinator = Combinator::None;
    std::optional<std::string> type_name;
    std::optional<std::string> id;
    std::vector<std::string> classes;
    std::vector<AttributeSelector> attributes;
    bool first_child = false;
    bool last_child = false;
    std::optional<std::pair<int32_t, int32_t>> nth_child; // (a, b)
};

struct RuleDeclaration {
    std::string name; // lower case
    std::string value;
};

struct Specificity {
    uint32_t ids = 0;
    uint32_t classes = 0;
    uint32_t types = 0;
    auto operator<=>(const Specificity&) const = default;
};

struct StyleRule {
    std::vector<CompoundSelector> compounds; // leftmost first, never empty
    std::vector<RuleDeclaration> declarations;
    Specificity specificity;
};

struct StyleSheet {
    // In cascade order: by specificity, then in the order written.
    std::vector<StyleRule> rules;
    std::unordered_map<std::string, std::vector<uint32_t>> id_index;
    std::unordered_map<std::string, std::vector<uint32_t>> class_index;
    std::unordered_map<std::string, std::vector<uint32_t>> type_index;
    std::vector<uint32_t> universal_rules;
};

struct ParsedStyleSheet {
    StyleSheet sheet;
    bool unsupported_selector = false;
};

ParsedStyleSheet parse_style_sheet(std::span<const std::string> texts);

// Parses one selector; none when it is outside the subset.
std::optional<std::vector<CompoundSelector>> parse_selector(std::string_view text);

enum class SelectorMatch : uint8_t { Matched, NoMatch, NoMatchAbove };

// Whether the selector matches the element, whose document is in
// `siblings`; `steps` counts the compounds tested.
SelectorMatch selector_matches(std::span<const CompoundSelector> compounds, platform::XmlNode element,
                               const SiblingIndex& siblings, uint64_t& steps);

} // namespace zand::preview
