// The scanner: one pass over a well-formed document of the common kind
// (ASCII names, the predefined entities, namespaces bound by plain
// declarations) straight into the tree, without expat's tokenizer and a
// callback per piece. It is strict the other way round: whatever it is not
// sure expat would read the same, it gives up on, and expat reads the
// document again, errors and positions included.

#include "zand-platform/xml/xml_tree.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zand::platform::xml_detail {

namespace {

constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";

// More than these and the scanner leaves the element to expat rather than
// check names pairwise or search long binding lists.
constexpr size_t MAX_SCANNED_ATTRIBUTES = 32;
constexpr size_t MAX_SCANNED_BINDINGS = 64;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Bytes that end a run of plain character data, attribute value or section
// text: markup and references, line ends to normalise, bytes that are not
// XML characters by themselves, and the start of multi-byte characters.
enum : uint8_t { PLAIN = 0, SPECIAL = 1 };
constexpr std::array<uint8_t, 256> special_bytes(std::string_view specials) {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = c == '\t' || c == '\n' ? PLAIN : SPECIAL;
    for (int c = 0x80; c < 0x100; ++c) table[c] = SPECIAL;
    for (char c : specials) table[uint8_t(c)] = SPECIAL;
    return table;
}
constexpr auto TEXT_SPECIAL = special_bytes("<&]\r");
constexpr auto VALUE_SPECIAL = special_bytes("<&\"'\t\n\r");
constexpr auto SECTION_SPECIAL = special_bytes("]-?\r");

// The length of the UTF-8 character at `p` (its first byte is not ASCII)
// when it is one that XML allows and expat surely reads as it is; 0 else.
size_t xml_char_length(const char* p, const char* end) {
    auto byte = [&](size_t i) { return uint32_t(uint8_t(p[i])); };
    auto follows = [&](size_t n) {
        if (size_t(end - p) < n) return false;
        for (size_t i = 1; i < n; ++i)
            if ((byte(i) & 0xC0) != 0x80) return false;
        return true;
    };
    uint32_t lead = byte(0);
    // U+0080 to U+009F are left to expat.
    if (lead >= 0xC2 && lead < 0xE0) return follows(2) && (lead > 0xC2 || byte(1) >= 0xA0) ? 2 : 0;
    if (lead >= 0xE0 && lead < 0xF0) {
        if (!follows(3)) return 0;
        uint32_t cp = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000) || (cp >= 0xFDD0 && cp <= 0xFDEF) || cp >= 0xFFFE) return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead < 0xF5) {
        if (!follows(4)) return 0;
        uint32_t cp = (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        if (cp < 0x10000 || cp > 0x10FFFF || (cp & 0xFFFE) == 0xFFFE) return 0;
        return 4;
    }
    return 0;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

class Scanner {
  public:
    Scanner(std::string_view text, TreeBuilder& builder)
        : m_p(text.data()), m_end(text.data() + text.size()), m_builder(builder) {}

    bool run() {
        if (rest().starts_with("\xEF\xBB\xBF")) m_p += 3;
        if (rest().starts_with("<?xml") && m_end - m_p > 5 && is_space(m_p[5]) && !declaration()) return false;
        if (!misc()) return false;
        if (!at("<") || !start_tag()) return false;
        while (!m_open.empty()) {
            if (!content()) return false;
        }
        if (!misc()) return false;
        return m_p == m_end && !m_builder.failed();
    }

  private:
    struct Open {
        std::string_view raw; // the qualified name as written, for the end tag
        size_t bindings;      // bindings in force before the element
    };
    struct Binding {
        std::string_view prefix; // empty for the default namespace
        std::string uri;         // empty: no default namespace
    };
    struct Attribute {
        std::string_view raw;
        size_t value_start; // into m_values
        size_t value_end;
    };

    std::string_view rest() const { return {m_p, size_t(m_end - m_p)}; }
    bool at(std::string_view s) const { return rest().starts_with(s); }
    void skip_space() {
        while (m_p < m_end && is_space(*m_p)) ++m_p;
    }

    // "<?xml version='1.0' encoding='…' standalone='…'?>", nothing more.
    bool declaration() {
        m_p += 5;
        auto pseudo_attribute = [&](std::string_view name, auto&& valid) {
            const char* before = m_p;
            skip_space();
            if (m_p == before || !at(name)) {
                m_p = before;
                return false;
            }
            m_p += name.size();
            skip_space();
            if (!at("=")) return false;
            ++m_p;
            skip_space();
            if (m_p == m_end || (*m_p != '"' && *m_p != '\'')) return false;
            char quote = *m_p++;
            const char* start = m_p;
            while (m_p < m_end && *m_p != quote) ++m_p;
            if (m_p == m_end || !valid(std::string_view(start, size_t(m_p - start)))) return false;
            ++m_p;
            return true;
        };
        auto encoding_name = [](std::string_view v) {
            if (v.empty() || !((v[0] >= 'a' && v[0] <= 'z') || (v[0] >= 'A' && v[0] <= 'Z'))) return false;
            for (char c : v)
                if (!is_name_char(c)) return false;
            return true;
        };
        if (!pseudo_attribute("version", [](std::string_view v) { return v == "1.0"; })) return false;
        const char* mark = m_p;
        if (!pseudo_attribute("encoding", encoding_name)) {
            if (m_p != mark) return false;
        }
        mark = m_p;
        if (!pseudo_attribute("standalone", [](std::string_view v) { return v == "yes" || v == "no"; })) {
            if (m_p != mark) return false;
        }
        skip_space();
        if (!at("?>")) return false;
        m_p += 2;
        return true;
    }

    // Space, comments and processing instructions before and after the root.
    bool misc() {
        for (;;) {
            skip_space();
            if (at("<!--")) {
                if (!comment()) return false;
            } else if (at("<?")) {
                if (!processing_instruction()) return false;
            } else {
                return true;
            }
        }
    }

    // An ASCII qualified name: NCName, or NCName ':' NCName.
    std::string_view qualified_name() {
        const char* start = m_p;
        auto ncname = [&] {
            if (m_p == m_end || !is_name_start(*m_p)) return false;
            while (++m_p < m_end && is_name_char(*m_p)) {
            }
            return true;
        };
        if (!ncname()) return {};
        if (m_p < m_end && *m_p == ':') {
            ++m_p;
            if (!ncname()) return {};
        }
        return {start, size_t(m_p - start)};
    }

    // Runs of section text (comments, instructions, CDATA) up to `close`,
    // with line ends normalised; false at the end of the text or a byte
    // that is no character. `m_scratch` gets the text.
    bool section(std::string_view close) {
        m_scratch.clear();
        for (;;) {
            const char* start = m_p;
            while (m_p < m_end && SECTION_SPECIAL[uint8_t(*m_p)] == PLAIN) ++m_p;
            m_scratch.append(start, size_t(m_p - start));
            if (m_p == m_end) return false;
            char c = *m_p;
            if (c == close[0] && at(close)) {
                m_p += close.size();
                return true;
            }
            if (c == '\r') {
                m_scratch += '\n';
                m_p += m_p + 1 < m_end && m_p[1] == '\n' ? 2 : 1;
            } else if (c == '-' || c == ']' || c == '?') {
                // "--" may only close a comment.
                if (c == '-' && close[0] == '-' && at("--")) return false;
                m_scratch += c;
                ++m_p;
            } else if (uint8_t(c) >= 0x80) {
                size_t n = xml_char_length(m_p, m_end);
                if (!n) return false;
                m_scratch.append(m_p, n);
                m_p += n;
            } else {
                return false;
            }
        }
    }

    bool comment() {
        m_p += 4;
        if (!section("-->")) return false;
        m_builder.comment(m_scratch);
        return true;
    }

    bool processing_instruction() {
        m_p += 2;
        const char* start = m_p;
        if (m_p == m_end || !is_name_start(*m_p)) return false;
        while (++m_p < m_end && is_name_char(*m_p)) {
        }
        std::string_view target(start, size_t(m_p - start));
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            return false;
        if (!at("?>")) {
            if (m_p == m_end || !is_space(*m_p)) return false;
            skip_space();
        }
        if (!section("?>")) return false;
        m_builder.processing_instruction(m_builder.intern(target), m_scratch);
        return true;
    }

    // "&…;" at m_p, its character appended to `out`.
    bool reference(std::string& out) {
        ++m_p;
        const char* semicolon = m_p;
        while (semicolon < m_end && semicolon - m_p < 12 && *semicolon != ';') ++semicolon;
        if (semicolon == m_end || *semicolon != ';') return false;
        std::string_view name(m_p, size_t(semicolon - m_p));
        m_p = semicolon + 1;
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() >= 2 && name[0] == '#') {
            bool hex = name[1] == 'x';
            std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 6) return false;
            uint32_t cp = 0;
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9') d = uint32_t(c - '0');
                else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = uint32_t((c | 0x20) - 'a' + 10);
                else return false;
                cp = cp * (hex ? 16 : 10) + d;
            }
            bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp < 0xD800) ||
                           (cp >= 0xE000 && cp < 0xFFFE) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!allowed) return false;
            append_utf8(out, cp);
        } else {
            return false;
        }
        return true;
    }

    // An attribute value after its opening quote, normalised into m_values.
    bool attribute_value(char quote) {
        for (;;) {
            const char* start = m_p;
            while (m_p < m_end && VALUE_SPECIAL[uint8_t(*m_p)] == PLAIN) ++m_p;
            m_values.append(start, size_t(m_p - start));
            if (m_p == m_end) return false;
            char c = *m_p;
            if (c == quote) {
                ++m_p;
                return true;
            }
            if (c == '\'' || c == '"') {
                m_values += c;
                ++m_p;
            } else if (c == '\t' || c == '\n') {
                m_values += ' ';
                ++m_p;
            } else if (c == '\r') {
                m_values += ' ';
                m_p += m_p + 1 < m_end && m_p[1] == '\n' ? 2 : 1;
            } else if (c == '&') {
                if (!reference(m_values)) return false;
            } else if (uint8_t(c) >= 0x80) {
                size_t n = xml_char_length(m_p, m_end);
                if (!n) return false;
                m_values.append(m_p, n);
                m_p += n;
            } else {
                return false;
            }
        }
    }

    const std::string* namespace_of(std::string_view prefix) const {
        for (size_t i = m_bindings.size(); i-- > 0;)
            if (m_bindings[i].prefix == prefix) return &m_bindings[i].uri;
        return nullptr;
    }

    // The name as expat gives it: the URI and the local name joined by the
    // separator, or the local name alone. False for an unbound prefix.
    bool expanded_name(std::string_view raw, bool is_attribute, std::string& out) {
        size_t colon = raw.find(':');
        std::string_view prefix = colon == std::string_view::npos ? std::string_view() : raw.substr(0, colon);
        std::string_view local = colon == std::string_view::npos ? raw : raw.substr(colon + 1);
        std::string_view uri;
        if (prefix == "xml") {
            if (!is_attribute) return false;
            uri = XML_NAMESPACE;
        } else if (!prefix.empty() || !is_attribute) {
            if (prefix == "xmlns") return false;
            const std::string* bound = namespace_of(prefix);
            if (!bound && !prefix.empty()) return false;
            if (bound) uri = *bound;
        }
        out.clear();
        if (!uri.empty()) {
            out += uri;
            out += NAME_SEPARATOR;
        }
        out += local;
        return true;
    }

    bool start_tag() {
        ++m_p;
        std::string_view raw = qualified_name();
        if (raw.empty()) return false;
        m_attributes.clear();
        m_values.clear();
        bool empty_element = false;
        for (;;) {
            const char* before = m_p;
            skip_space();
            if (at(">")) {
                ++m_p;
                break;
            }
            if (at("/>")) {
                m_p += 2;
                empty_element = true;
                break;
            }
            if (m_p == before || m_attributes.size() == MAX_SCANNED_ATTRIBUTES) return false;
            std::string_view name = qualified_name();
            if (name.empty()) return false;
            skip_space();
            if (!at("=")) return false;
            ++m_p;
            skip_space();
            if (m_p == m_end || (*m_p != '"' && *m_p != '\'')) return false;
            char quote = *m_p++;
            size_t value_start = m_values.size();
            if (!attribute_value(quote)) return false;
            m_attributes.push_back({name, value_start, m_values.size()});
        }
        for (size_t i = 0; i < m_attributes.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (m_attributes[i].raw == m_attributes[j].raw) return false;

        // Declarations first: they hold for the element's own names.
        size_t bindings = m_bindings.size();
        for (const Attribute& a : m_attributes) {
            std::string_view value(m_values.data() + a.value_start, a.value_end - a.value_start);
            std::string_view prefix;
            if (a.raw == "xmlns") {
                prefix = {};
            } else if (a.raw.starts_with("xmlns:")) {
                prefix = a.raw.substr(6);
                if (value.empty() || prefix == "xml" || prefix == "xmlns") return false;
            } else {
                continue;
            }
            if (value == XML_NAMESPACE || value == XMLNS_NAMESPACE || m_bindings.size() == MAX_SCANNED_BINDINGS)
                return false;
            m_bindings.push_back({prefix, std::string(value)});
        }

        // Two prefixes bound to one URI make one name of two attributes.
        uint32_t first = m_builder.attribute_count();
        m_attribute_names.clear();
        for (const Attribute& a : m_attributes) {
            if (a.raw == "xmlns" || a.raw.starts_with("xmlns:")) continue;
            if (!expanded_name(a.raw, true, m_name)) return false;
            uint32_t name = m_builder.intern(m_name);
            for (uint32_t seen : m_attribute_names)
                if (seen == name) return false;
            m_attribute_names.push_back(name);
            m_builder.add_attribute(name, std::string_view(m_values.data() + a.value_start, a.value_end - a.value_start));
        }
        if (!expanded_name(raw, false, m_name)) return false;
        m_builder.start_element(m_builder.intern(m_name), first);
        m_open.push_back({raw, bindings});
        if (empty_element) end_element();
        return true;
    }

    void end_element() {
        m_bindings.resize(m_open.back().bindings);
        m_open.pop_back();
        m_builder.end_element();
    }

    bool end_tag() {
        m_p += 2;
        std::string_view raw = qualified_name();
        if (raw.empty() || raw != m_open.back().raw) return false;
        skip_space();
        if (!at(">")) return false;
        ++m_p;
        end_element();
        return true;
    }

    // Character data up to the next markup, then that markup.
    bool content() {
        const char* start = m_p; // plain text not yet given to the builder
        for (;;) {
            while (m_p < m_end && TEXT_SPECIAL[uint8_t(*m_p)] == PLAIN) ++m_p;
            if (m_p == m_end) return false;
            char c = *m_p;
            if (c == '<') break;
            if (c == ']') {
                if (at("]]>")) return false;
                ++m_p;
            } else if (uint8_t(c) >= 0x80) {
                size_t n = xml_char_length(m_p, m_end);
                if (!n) return false;
                m_p += n;
            } else if (c == '\r' || c == '&') {
                if (m_p > start) m_builder.text({start, size_t(m_p - start)});
                m_scratch.clear();
                if (c == '\r') {
                    m_scratch += '\n';
                    m_p += m_p + 1 < m_end && m_p[1] == '\n' ? 2 : 1;
                } else if (!reference(m_scratch)) {
                    return false;
                }
                m_builder.text(m_scratch);
                start = m_p;
            } else {
                return false;
            }
        }
        if (m_p > start) m_builder.text({start, size_t(m_p - start)});
        if (at("</")) return end_tag();
        if (at("<!--")) return comment();
        if (at("<![CDATA[")) {
            m_p += 9;
            if (!section("]]>")) return false;
            if (!m_scratch.empty()) m_builder.text(m_scratch);
            return true;
        }
        if (at("<?")) return processing_instruction();
        return start_tag();
    }

    const char* m_p;
    const char* m_end;
    TreeBuilder& m_builder;
    std::vector<Open> m_open;
    std::vector<Binding> m_bindings;
    std::vector<Attribute> m_attributes;
    std::vector<uint32_t> m_attribute_names; // the element's, expanded and interned
    std::string m_values;  // the element's attribute values, normalised
    std::string m_name;    // an expanded name being built
    std::string m_scratch; // a section's text or a reference's character
};

} // namespace

bool scan_document(std::string_view text, TreeBuilder& builder) { return Scanner(text, builder).run(); }

} // namespace zand::platform::xml_detail
