#pragma once
// The parsed form of the Fluent subset the catalogues use: messages with
// attributes, comments, multiline patterns, placeables holding string and
// number literals, variables, message references and select expressions.
// Terms and functions are not part of the subset and parse as errors.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::i18n {

struct FluentExpression;

// A run of text, or a placeable when `expression` is set.
struct FluentPatternElement {
    std::string text;
    std::unique_ptr<FluentExpression> expression;
};

struct FluentPattern {
    std::vector<FluentPatternElement> elements;
    // The whole pattern when it is a single run of text (the common case),
    // so formatting it needs no resolution.
    bool is_plain_text() const { return elements.size() == 1 && !elements[0].expression; }
};

struct FluentVariantKey {
    bool is_number = false;
    std::string name; // an identifier, or the number as written
    double number = 0;
};

struct FluentVariant {
    FluentVariantKey key;
    bool is_default = false;
    FluentPattern value;
};

struct FluentExpression {
    enum class Kind : uint8_t {
        StringLiteral,    // text: the unescaped value
        NumberLiteral,    // text: as written; number: its value
        Variable,         // text: the name without "$"
        MessageReference, // text: the id; attribute: optional
        Select,           // selector and variants
        Placeable,        // a nested placeable: selector holds its expression
    };
    Kind kind = Kind::StringLiteral;
    std::string text;
    std::string attribute;
    double number = 0;
    std::unique_ptr<FluentExpression> selector;
    std::vector<FluentVariant> variants;
};

struct FluentAttribute {
    std::string name;
    FluentPattern value;
};

struct FluentMessage {
    std::string id;
    std::optional<FluentPattern> value;
    std::vector<FluentAttribute> attributes;
};

struct FluentParseError {
    uint32_t line = 0; // 1-based
    std::string what;
};

struct FluentResource {
    std::vector<FluentMessage> messages;
    std::vector<FluentParseError> errors;
};

// Parses Fluent source text. Never fails as a whole: an entry with a syntax
// error is skipped up to the next line that may start an entry, and the error
// is listed. Line ends may be LF, CR LF or CR.
FluentResource parse_fluent_resource(std::string_view source);

} // namespace zand::i18n
