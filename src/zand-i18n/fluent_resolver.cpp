// Resolution of Fluent patterns: variables, literals, message references
// and select expressions with CLDR plural categories.

#include "zand-i18n/message_bundle.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace zand::i18n {

namespace {

// A message that expands references into references grows exponentially;
// past this many placeables in one formatting the rest is dropped.
constexpr int MAX_PLACEABLES = 100;

// Integral values print without a fraction; others in the shortest form that
// reads back to the same double.
void append_number(std::string& out, double number) {
    // The magnitude bound keeps the cast within the range of long long, and the finite test sends
    // infinities and NaN to the other branch. So 3.0 prints as "3" and 2.5 as "2.5"; -0.0 prints
    // as "0", since the integer has no sign.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
        fmt::format_to(std::back_inserter(out), "{}", static_cast<long long>(number));
    else
        fmt::format_to(std::back_inserter(out), "{}", number);
}

// A selector's value: a number, a text, or nothing when it could not be resolved.
struct SelectorValue {
    // None matches no variant key, so a selector left at None ends in the default variant.
    enum class Kind : uint8_t { None, Number, Text } kind = Kind::None;
    double number = 0;
    std::string text;
};

// Holds the state of one formatting. Patterns and expressions call each other recursively and
// append to one output string, while the active list and the placeable count are shared by every
// level of nesting.
class Resolver {
  public:
    Resolver(const MessageBundle& bundle, const MessageArgs* args) : m_bundle(bundle), m_args(args) {}

    void write_pattern(const FluentPattern& pattern, std::string& out) {
        // A pattern that reaches itself again through references is cyclic.
        if (std::find(m_active.begin(), m_active.end(), &pattern) != m_active.end()) {
            // Patterns are compared by address. If message a refers to b and b refers back to a,
            // the second visit to a writes this marker instead of recursing without end.
            out += "{???}";
            return;
        }
        m_active.push_back(&pattern);
        for (const FluentPatternElement& element : pattern.elements) {
            // The limit may have been hit in a nested pattern; testing the flag here makes each
            // enclosing pattern stop too, its plain text included, so the limit leaves a single
            // marker.
            if (m_exhausted) break;
            if (!element.expression) {
                out += element.text;
                continue;
            }
            // The count runs across all nested patterns: the 100th placeable is still resolved,
            // the 101st sets the flag.
            if (++m_placeables > MAX_PLACEABLES) {
                m_exhausted = true;
                out += "{???}";
                break;
            }
            write_expression(*element.expression, out);
        }
        // Both breaks leave only the loop, so this pop is always paired with the push. Without it,
        // a message referred to twice side by side would be taken for a cycle.
        m_active.pop_back();
    }

  private:
    const MessageArgs::Value* variable(std::string_view name) const {
        return m_args ? m_args->get(name) : nullptr;
    }

    void write_expression(const FluentExpression& expression, std::string& out) {
        using Kind = FluentExpression::Kind;
        switch (expression.kind) {
        case Kind::StringLiteral:
        case Kind::NumberLiteral:
            // A number literal keeps its spelling from the source: 1.0 is written as "1.0", not
            // passed through append_number.
            out += expression.text;
            return;
        case Kind::Variable:
            // The caller's arguments are looked up first, so an argument called "platform" wins
            // over the built-in one. A name found in neither place is written as a visible marker
            // such as {$count}.
            if (const MessageArgs::Value* value = variable(expression.text)) {
                if (auto* text = std::get_if<std::string>(value))
                    out += *text;
                else
                    append_number(out, std::get<double>(*value));
            } else if (expression.text == "platform") {
                out += PLATFORM_NAME;
            } else {
                out.append("{$").append(expression.text).append("}");
            }
            return;
        case Kind::MessageReference:
            if (const FluentPattern* pattern = referenced_pattern(expression)) {
                write_pattern(*pattern, out);
            } else {
                out.append("{").append(expression.text);
                if (!expression.attribute.empty()) out.append(".").append(expression.attribute);
                out.append("}");
            }
            return;
        case Kind::Placeable:
            // Goes straight to the inner expression, so nested braces add nothing to the placeable
            // count.
            write_expression(*expression.selector, out);
            return;
        case Kind::Select:
            // The chosen variant is a pattern of its own, so its placeables count towards the
            // limit as well.
            write_pattern(select_variant(expression), out);
            return;
        }
    }

    const FluentPattern* referenced_pattern(const FluentExpression& reference) const {
        const FluentMessage* message = m_bundle.find(reference.text);
        if (!message) return nullptr;
        // A message that has only attributes gives null here, and the caller then writes {id}. The
        // address returned is that of the stored pattern, which the cycle check relies on.
        if (reference.attribute.empty()) return message->value ? &*message->value : nullptr;
        for (const FluentAttribute& attribute : message->attributes)
            if (attribute.name == reference.attribute) return &attribute.value;
        return nullptr;
    }

    SelectorValue evaluate_selector(const FluentExpression& expression) {
        using Kind = FluentExpression::Kind;
        SelectorValue value;
        switch (expression.kind) {
        case Kind::NumberLiteral:
            value.kind = SelectorValue::Kind::Number;
            value.number = expression.number;
            return value;
        case Kind::Variable:
            if (const MessageArgs::Value* arg = variable(expression.text)) {
                if (auto* text = std::get_if<std::string>(arg)) {
                    value.kind = SelectorValue::Kind::Text;
                    value.text = *text;
                } else {
                    value.kind = SelectorValue::Kind::Number;
                    value.number = std::get<double>(*arg);
                }
            } else if (expression.text == "platform") {
                value.kind = SelectorValue::Kind::Text;
                value.text = PLATFORM_NAME;
            }
            return value;
        case Kind::Placeable:
            return evaluate_selector(*expression.selector);
        case Kind::StringLiteral:
        case Kind::MessageReference:
        case Kind::Select:
            value.kind = SelectorValue::Kind::Text;
            // Resolves into the selector's own text, not the output, but under the same limit and
            // cycle check. A missing message yields its marker, which is then compared like any
            // other text.
            write_expression(expression, value.text);
            return value;
        }
        return value;
    }

    // Text is compared with named keys only, so the text "1" does not match the key [1]. A number
    // tries numeric keys first: in English, 1 picks [1] even if [one] is listed before it. When
    // nothing matches, the default is used.
    const FluentPattern& select_variant(const FluentExpression& select) {
        SelectorValue value = evaluate_selector(*select.selector);
        const FluentVariant* fallback = nullptr;
        for (const FluentVariant& variant : select.variants)
            if (variant.is_default) fallback = &variant;
        if (value.kind == SelectorValue::Kind::Text) {
            for (const FluentVariant& variant : select.variants)
                if (!variant.key.is_number && variant.key.name == value.text) return variant.value;
        } else if (value.kind == SelectorValue::Kind::Number) {
            // An exact numeric key wins over the plural category.
            for (const FluentVariant& variant : select.variants)
                if (variant.key.is_number && variant.key.number == value.number) return variant.value;
            std::string_view category = m_bundle.plural_rules().select(value.number);
            for (const FluentVariant& variant : select.variants)
                if (!variant.key.is_number && variant.key.name == category) return variant.value;
        }
        // The parser guarantees exactly one default variant.
        return fallback->value;
    }

    const MessageBundle& m_bundle;
    // Null when the caller passed no arguments; variable() then finds nothing.
    const MessageArgs* m_args;
    // The patterns being written at this moment, outermost first.
    std::vector<const FluentPattern*> m_active;
    int m_placeables = 0;
    bool m_exhausted = false;
};

} // namespace

std::string MessageBundle::format_pattern(const FluentPattern& pattern, const MessageArgs* args) const {
    // Skips the resolver for a single run of text. A pattern with no elements does not count as
    // plain, so the index is valid, and it formats to an empty string.
    if (pattern.is_plain_text()) return std::string(pattern.elements[0].text);
    std::string out;
    // A new resolver for each call starts the count and the active list afresh.
    Resolver(*this, args).write_pattern(pattern, out);
    return out;
}

} // namespace zand::i18n
