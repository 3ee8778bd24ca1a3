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

// Keeps the texts of a parsed resource that are not slices of a source that
// outlives it. Texts never move once kept, so views into them stay valid when
// the store itself is moved.
class FluentTextStore {
  public:
    std::string_view keep(std::string_view text);
    // Bytes of the blocks held.
    size_t bytes() const { return m_bytes; }

  private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;  // in the last block
    size_t m_free = 0;  // left in the last block
    size_t m_bytes = 0; // all blocks
};

struct FluentExpression;

// A run of text, or a placeable when `expression` is set. Every text of the
// parsed form is a view into the source or into the resource's text store.
struct FluentPatternElement {
    std::string_view text;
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
    std::string_view name; // an identifier, or the number as written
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
    std::string_view text;
    std::string_view attribute;
    double number = 0;
    std::unique_ptr<FluentExpression> selector;
    std::vector<FluentVariant> variants;
};

struct FluentAttribute {
    std::string_view name;
    FluentPattern value;
};

struct FluentMessage {
    std::string_view id;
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
    FluentTextStore texts;
};

// Whether the parsed form may point into the source text.
enum class FluentSourceLife : uint8_t {
    // The source may go away: every text is copied into the resource's store.
    Temporary,
    // The source outlives the parsed form (text built into the program):
    // texts taken from it as they stand are views into it.
    Lasting,
};

// Parses Fluent source text. Never fails as a whole: an entry with a syntax
// error is skipped up to the next line that may start an entry, and the error
// is listed. Line ends may be LF, CR LF or CR.
FluentResource parse_fluent_resource(std::string_view source,
                                     FluentSourceLife life = FluentSourceLife::Temporary);

} // namespace zand::i18n
