// A recursive-descent parser for the Fluent subset of fluent_syntax.h,
// following the Fluent 1.0 grammar where the subset reaches.

#include "zand-i18n/fluent_syntax.h"

#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <charconv>

namespace zand::i18n {

namespace {

// Deep nesting only comes from broken or hostile text; the limit keeps the
// recursion far from the stack's end.
constexpr int MAX_PLACEABLE_NESTING = 32;

bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '_' || c == '-';
}

// One piece of a pattern before its common indentation is removed.
struct RawPart {
    enum class Kind : uint8_t { Text, Placeable, LineStart };
    Kind kind;
    std::string_view text; // Text: a slice of the source
    std::unique_ptr<FluentExpression> expression;
    uint32_t newlines = 0; // LineStart: line breaks before the line (blank lines included)
    uint32_t indent = 0;   // LineStart: spaces at the start of the line
};

class Parser {
  public:
    Parser(std::string_view source, FluentSourceLife life) : m_src(source), m_life(life) {}

    FluentResource run() {
        FluentResource resource;
        while (!at_end()) {
            if (at_eol()) {
                skip_eol();
                continue;
            }
            m_failed = false;
            m_depth = 0;
            size_t entry_start = m_pos;
            char c = peek();
            bool ok;
            if (c == ' ') {
                // A line of spaces is blank; indented text at the top level
                // belongs to no entry.
                skip_blank_inline();
                ok = at_eol() || fail("indented text outside of a message");
            } else if (c == '#') {
                ok = parse_comment();
            } else if (is_ascii_alpha(c)) {
                FluentMessage message;
                ok = parse_message(message);
                if (ok) resource.messages.push_back(std::move(message));
            } else if (c == '-') {
                ok = fail("terms are not supported");
            } else {
                ok = fail("expected a message or a comment");
            }
            if (!ok) {
                resource.errors.push_back(std::move(m_error));
                m_pos = entry_start;
                recover();
            }
        }
        resource.texts = std::move(m_texts);
        return resource;
    }

  private:
    bool at_end() const { return m_pos >= m_src.size(); }
    char peek(size_t offset = 0) const {
        return m_pos + offset < m_src.size() ? m_src[m_pos + offset] : '\0';
    }
    // A line ends with LF, CR LF or a CR alone (files saved by old editors).
    bool is_eol_at(size_t p) const { return p >= m_src.size() || m_src[p] == '\n' || m_src[p] == '\r'; }
    size_t eol_length_at(size_t p) const {
        if (p >= m_src.size()) return 0;
        if (m_src[p] == '\r') return p + 1 < m_src.size() && m_src[p + 1] == '\n' ? 2 : 1;
        return m_src[p] == '\n' ? 1 : 0;
    }
    bool at_eol() const { return is_eol_at(m_pos); }
    void skip_eol() { m_pos += eol_length_at(m_pos); }
    void skip_blank_inline() {
        while (peek() == ' ')
            ++m_pos;
    }
    // Spaces and line breaks.
    void skip_blank() {
        for (;;) {
            if (peek() == ' ')
                ++m_pos;
            else if (!at_end() && at_eol())
                skip_eol();
            else
                return;
        }
    }

    bool fail(std::string_view what) {
        if (!m_failed) {
            m_failed = true;
            size_t end = std::min(m_pos, m_src.size());
            uint32_t line = 1;
            for (size_t p = 0; p < end; ++p)
                line +=
                    m_src[p] == '\n' || (m_src[p] == '\r' && (p + 1 >= m_src.size() || m_src[p + 1] != '\n'));
            m_error = FluentParseError{line, std::string(what)};
        }
        return false;
    }

    // Skips a broken entry from its start up to the next line that starts
    // like an entry (a letter, "#" or "-"), so an error that ran past the
    // entry's end costs no following entry.
    void recover() {
        for (;;) {
            while (!at_eol())
                ++m_pos;
            if (at_end()) return;
            skip_eol();
            char c = peek();
            if (is_ascii_alpha(c) || c == '#' || c == '-') return;
        }
    }

    // A text taken from the source as it stands.
    std::string_view source_text(std::string_view slice) {
        return m_life == FluentSourceLife::Lasting ? slice : m_texts.keep(slice);
    }

    bool parse_identifier(std::string_view& out) {
        if (!is_ascii_alpha(peek())) return fail("expected an identifier");
        size_t start = m_pos;
        while (is_identifier_char(peek()))
            ++m_pos;
        out = source_text(m_src.substr(start, m_pos - start));
        return true;
    }

    bool parse_comment() {
        size_t hashes = 0;
        while (peek() == '#') {
            ++hashes;
            ++m_pos;
        }
        if (hashes > 3 || (!at_eol() && peek() != ' ')) return fail("a comment needs a space after \"#\"");
        while (!at_eol())
            ++m_pos;
        return true;
    }

    bool parse_message(FluentMessage& message) {
        if (!parse_identifier(message.id)) return false;
        skip_blank_inline();
        if (peek() != '=') return fail("expected \"=\" after the message id");
        ++m_pos;
        if (!parse_pattern(message.value)) return false;
        for (;;) {
            // An attribute starts on a later line with "." after optional
            // blank lines and indentation.
            size_t save = m_pos;
            if (at_end()) break;
            skip_blank();
            if (peek() != '.') {
                m_pos = save;
                break;
            }
            ++m_pos;
            FluentAttribute attribute;
            if (!parse_identifier(attribute.name)) return false;
            skip_blank_inline();
            if (peek() != '=') return fail("expected \"=\" after the attribute name");
            ++m_pos;
            std::optional<FluentPattern> value;
            if (!parse_pattern(value)) return false;
            if (!value) return fail("an attribute needs a value");
            attribute.value = std::move(*value);
            message.attributes.push_back(std::move(attribute));
        }
        if (!message.value && message.attributes.empty())
            return fail("a message needs a value or an attribute");
        return true;
    }

    // Parses a pattern from just after "=" or "]" up to the end of its last
    // line; leaves `out` empty when the pattern has no content.
    bool parse_pattern(std::optional<FluentPattern>& out) {
        std::vector<RawPart> parts;
        skip_blank_inline();
        for (;;) {
            while (!at_eol()) {
                char c = peek();
                if (c == '{') {
                    ++m_pos;
                    auto expression = parse_placeable();
                    if (!expression) return false;
                    parts.push_back(RawPart{RawPart::Kind::Placeable, {}, std::move(expression)});
                } else if (c == '}') {
                    return fail("unbalanced \"}\"");
                } else {
                    size_t start = m_pos;
                    while (!at_eol() && peek() != '{' && peek() != '}')
                        ++m_pos;
                    parts.push_back(
                        RawPart{RawPart::Kind::Text, m_src.substr(start, m_pos - start), nullptr});
                }
            }
            if (at_end()) break;
            // The pattern goes on when a following non-blank line starts with
            // a placeable at any indentation, or is indented and does not
            // start a variant, an attribute or a closing brace.
            size_t p = m_pos;
            uint32_t newlines = 0;
            size_t indent = 0;
            size_t q = p;
            for (;;) {
                p += eol_length_at(p);
                ++newlines;
                indent = 0;
                while (p + indent < m_src.size() && m_src[p + indent] == ' ')
                    ++indent;
                q = p + indent;
                if (q < m_src.size() && is_eol_at(q)) {
                    p = q;
                    continue;
                }
                break;
            }
            if (q >= m_src.size()) break;
            char c = m_src[q];
            if (indent == 0 ? c != '{' : c == '}' || c == '[' || c == '*' || c == '.') break;
            m_pos = q;
            RawPart line{RawPart::Kind::LineStart, {}, nullptr};
            line.newlines = newlines;
            line.indent = static_cast<uint32_t>(indent);
            parts.push_back(std::move(line));
        }
        out = dedent(std::move(parts));
        return true;
    }

    // Removes the indentation common to all continuation lines, turns line
    // starts into text and trims the pattern's trailing white space. A run of
    // text that is one slice of the source stays a view of it.
    std::optional<FluentPattern> dedent(std::vector<RawPart> parts) {
        uint32_t common = UINT32_MAX;
        for (auto& part : parts)
            if (part.kind == RawPart::Kind::LineStart) common = std::min(common, part.indent);
        FluentPattern pattern;
        std::string joined;     // the run so far, once it is more than one slice
        std::string_view slice; // the run so far while it is one slice
        bool in_run = false;
        bool is_slice = false;
        auto add = [&](std::string_view piece, bool from_source) {
            if (piece.empty()) return;
            if (!in_run && from_source) {
                slice = piece;
                is_slice = in_run = true;
                return;
            }
            if (!in_run) joined.clear();
            if (in_run && is_slice) joined.assign(slice);
            joined.append(piece);
            is_slice = false;
            in_run = true;
        };
        auto flush = [&](bool last) {
            if (!in_run) return;
            in_run = false;
            std::string_view text = is_slice ? slice : std::string_view(joined);
            if (last) {
                size_t end = text.find_last_not_of(" \n\r");
                text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
            }
            if (text.empty()) return;
            text = is_slice ? source_text(text) : m_texts.keep(text);
            pattern.elements.push_back(FluentPatternElement{text, nullptr});
        };
        for (size_t i = 0; i < parts.size(); ++i) {
            auto& part = parts[i];
            switch (part.kind) {
            case RawPart::Kind::Text:
                add(part.text, true);
                break;
            case RawPart::Kind::Placeable:
                flush(false);
                pattern.elements.push_back(FluentPatternElement{{}, std::move(part.expression)});
                break;
            case RawPart::Kind::LineStart: {
                // A pattern that starts on the line after "=" starts at its
                // first line's text, without a line break.
                std::string text(i == 0 ? 0 : part.newlines, '\n');
                text.append(part.indent - common, ' ');
                add(text, false);
                break;
            }
            }
        }
        flush(true);
        if (pattern.elements.empty()) return std::nullopt;
        pattern.elements.shrink_to_fit();
        return pattern;
    }

    // After "{": an inline expression or a select expression, then "}".
    std::unique_ptr<FluentExpression> parse_placeable() {
        if (++m_depth > MAX_PLACEABLE_NESTING) {
            fail("placeables nested too deeply");
            return nullptr;
        }
        skip_blank();
        auto expression = parse_inline_expression();
        if (!expression) return nullptr;
        skip_blank();
        if (peek() == '-' && peek(1) == '>') {
            m_pos += 2;
            auto select = std::make_unique<FluentExpression>();
            select->kind = FluentExpression::Kind::Select;
            select->selector = std::move(expression);
            if (!parse_variants(*select)) return nullptr;
            expression = std::move(select);
            skip_blank();
        }
        if (peek() != '}') {
            fail("expected \"}\"");
            return nullptr;
        }
        ++m_pos;
        --m_depth;
        return expression;
    }

    bool parse_variants(FluentExpression& select) {
        skip_blank_inline();
        if (!at_eol()) return fail("variants start on a new line");
        size_t defaults = 0;
        for (;;) {
            skip_blank();
            FluentVariant variant;
            if (peek() == '*') {
                variant.is_default = true;
                ++m_pos;
            }
            if (peek() != '[') {
                if (variant.is_default) return fail("expected \"[\" after \"*\"");
                break;
            }
            ++m_pos;
            skip_blank();
            if (is_ascii_digit(peek()) || peek() == '-') {
                if (!parse_number(variant.key.name, variant.key.number)) return false;
                variant.key.is_number = true;
            } else if (!parse_identifier(variant.key.name)) {
                return false;
            }
            skip_blank();
            if (peek() != ']') return fail("expected \"]\" after the variant key");
            ++m_pos;
            std::optional<FluentPattern> value;
            if (!parse_pattern(value)) return false;
            if (!value) return fail("a variant needs a value");
            variant.value = std::move(*value);
            defaults += variant.is_default;
            select.variants.push_back(std::move(variant));
        }
        if (select.variants.empty()) return fail("a select expression needs variants");
        if (defaults != 1) return fail("a select expression needs exactly one default variant");
        return true;
    }

    bool parse_number(std::string_view& text, double& value) {
        size_t start = m_pos;
        if (peek() == '-') ++m_pos;
        if (!is_ascii_digit(peek())) return fail("expected a digit");
        while (is_ascii_digit(peek()))
            ++m_pos;
        if (peek() == '.') {
            ++m_pos;
            if (!is_ascii_digit(peek())) return fail("expected a digit after \".\"");
            while (is_ascii_digit(peek()))
                ++m_pos;
        }
        text = source_text(m_src.substr(start, m_pos - start));
        value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return true;
    }

    bool parse_string_literal(std::string& out) {
        ++m_pos; // the opening quote
        for (;;) {
            if (at_eol()) return fail("unterminated string literal");
            char c = peek();
            ++m_pos;
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            char e = peek();
            if (e == '"' || e == '\\') {
                out.push_back(e);
                ++m_pos;
                continue;
            }
            int digits = e == 'u' ? 4 : e == 'U' ? 6 : 0;
            if (digits == 0) return fail("unknown escape sequence");
            ++m_pos;
            char32_t cp = 0;
            for (int i = 0; i < digits; ++i) {
                int h = platform::hex_value(peek());
                if (h < 0) return fail("expected a hexadecimal digit");
                cp = cp * 16 + static_cast<char32_t>(h);
                ++m_pos;
            }
            platform::utf8_append(out, cp);
        }
    }

    std::unique_ptr<FluentExpression> parse_inline_expression() {
        auto expression = std::make_unique<FluentExpression>();
        char c = peek();
        bool ok;
        if (c == '"') {
            expression->kind = FluentExpression::Kind::StringLiteral;
            std::string value;
            ok = parse_string_literal(value);
            expression->text = m_texts.keep(value);
        } else if (is_ascii_digit(c) || (c == '-' && is_ascii_digit(peek(1)))) {
            expression->kind = FluentExpression::Kind::NumberLiteral;
            ok = parse_number(expression->text, expression->number);
        } else if (c == '-') {
            ok = fail("terms are not supported");
        } else if (c == '$') {
            ++m_pos;
            expression->kind = FluentExpression::Kind::Variable;
            ok = parse_identifier(expression->text);
        } else if (c == '{') {
            ++m_pos;
            expression->kind = FluentExpression::Kind::Placeable;
            expression->selector = parse_placeable();
            ok = expression->selector != nullptr;
        } else if (is_ascii_alpha(c)) {
            expression->kind = FluentExpression::Kind::MessageReference;
            ok = parse_identifier(expression->text);
            if (ok && peek() == '(') ok = fail("functions are not supported");
            if (ok && peek() == '.') {
                ++m_pos;
                ok = parse_identifier(expression->attribute);
            }
        } else {
            ok = fail("expected an expression");
        }
        if (!ok) return nullptr;
        return expression;
    }

    std::string_view m_src;
    FluentSourceLife m_life;
    FluentTextStore m_texts;
    size_t m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
    FluentParseError m_error;
};

} // namespace

std::string_view FluentTextStore::keep(std::string_view text) {
    // Blocks grow with what the store holds, so a resource with a few
    // texts to keep holds little; a long text gets a block of its own size.
    constexpr size_t FIRST_BLOCK = 256;
    constexpr size_t LARGEST_BLOCK = 16 * 1024;
    if (text.empty()) return {};
    if (text.size() > m_free) {
        size_t size = std::max(text.size(), std::clamp(m_bytes, FIRST_BLOCK, LARGEST_BLOCK));
        m_blocks.push_back(std::make_unique<char[]>(size));
        m_used = 0;
        m_free = size;
        m_bytes += size;
    }
    char* at = m_blocks.back().get() + m_used;
    std::copy(text.begin(), text.end(), at);
    m_used += text.size();
    m_free -= text.size();
    return {at, text.size()};
}

FluentResource parse_fluent_resource(std::string_view source, FluentSourceLife life) {
    return Parser(source, life).run();
}

} // namespace zand::i18n
