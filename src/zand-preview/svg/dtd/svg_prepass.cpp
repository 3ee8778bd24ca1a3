/*
 * Works on the raw text of an SVG before it is parsed as XML. expand_svg_doctype finds the
 * document type declaration, collects the simple entities it declares, and writes a text without
 * the declaration in which references to those entities are replaced, within a budget.
 * nesting_within_limit is a separate scan that measures how deeply elements nest. Both skip over
 * comments, CDATA sections and processing instructions, so that markup characters inside them
 * don't count. The entity table holds views into the input, which must stay alive during the
 * expansion.
 */
#include "zand-preview/svg/dtd/svg_prepass.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/svg/syntax/svg_numbers.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace zand::preview {

namespace {

constexpr size_t NPOS = std::string_view::npos;

bool is_xml_space(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The offset of "<!DOCTYPE" when the prolog holds one before any element.
std::optional<size_t> find_doctype(std::string_view text) {
    // Steps over a UTF-8 byte order mark, which is three bytes long.
    size_t i = text.size() >= 3 && text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (true) {
        while (i < text.size() && is_xml_space(text[i]))
            ++i;
        if (text.size() - i < 2) return std::nullopt;
        std::string_view rest = text.substr(i);
        if (rest.starts_with("<?")) {
            size_t end = text.find("?>", i);
            if (end == NPOS) return std::nullopt;
            i = end + 2;
        } else if (rest.starts_with("<!--")) {
            size_t end = text.find("-->", i);
            if (end == NPOS) return std::nullopt;
            i = end + 3;
        } else if (rest.starts_with("<!DOCTYPE")) {
            return i;
        } else {
            // Anything else, such as the root element or plain text, ends the prolog, so a later
            // "<!DOCTYPE" is not looked for.
            return std::nullopt;
        }
    }
}

using EntityTable = std::unordered_map<std::string_view, std::string_view>;

// Records a general entity with a quoted literal value and silently ignores other declarations.
// `<!ENTITY c "red"` gives the name c and the value red. Name and value are views into the scanned
// text.
void record_entity(std::string_view decl, EntityTable& table) {
    // decl runs from "<!" up to (not including) the closing '>'.
    if (decl.size() <= 8 || !decl.starts_with("<!ENTITY") || !is_xml_space(decl[8])) return;
    std::string_view d = svg_trim_start(decl.substr(8));
    size_t name_end = 0;
    while (name_end < d.size()) {
        platform::Utf8Step step = platform::utf8_decode(d, name_end);
        if (step.valid && platform::is_white_space(step.cp)) break;
        name_end += step.len;
    }
    std::string_view name = d.substr(0, name_end);
    std::string_view rest = svg_trim_start(d.substr(name_end));
    // An external entity has SYSTEM or PUBLIC here, and a parameter entity has its name after the
    // percent sign, so neither starts with a quote and both are ignored.
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return;
    size_t close = rest.find(rest[0], 1);
    if (close == NPOS) return;
    std::string_view value = rest.substr(1, close - 1);
    // Values with markup or further references are refused. A replacement therefore can't open a
    // tag or name another entity, and one pass over the document is enough.
    if (value.find_first_of("<&%") != NPOS) return;
    if (!svg_trim(rest.substr(close + 1)).empty()) return;
    // References to the five predefined names stay in the text for the XML parser, so a
    // declaration can't change what they mean.
    if (name.empty() || name == "%" || name == "lt" || name == "gt" || name == "amp" || name == "quot" ||
        name == "apos")
        return;
    table.emplace(name, value); // the first declaration wins
}

// From "<!DOCTYPE" at `start`: the offset after its closing '>' with the
// entities recorded, or none when the declaration does not end.
std::optional<size_t> scan_doctype(std::string_view text, size_t start, EntityTable& table) {
    // Starts after the 9 characters of "<!DOCTYPE". Quoted identifiers are skipped as a unit,
    // since a '>' or '[' in them has no meaning.
    size_t i = start + 9;
    char quote = 0;
    while (i < text.size()) {
        char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            ++i;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '[') {
            // The internal subset. Its declarations end in '>' too, so they are consumed here and
            // the outer loop sees only the '>' that closes the whole declaration.
            ++i;
            while (true) {
                if (i >= text.size()) return std::nullopt;
                std::string_view rest = text.substr(i);
                // Comments are tested before "<!", which they also start with; otherwise an entity
                // declared inside a comment could be recorded.
                if (rest.starts_with("<!--")) {
                    size_t end = text.find("-->", i + 4);
                    if (end == NPOS) return std::nullopt;
                    i = end + 3;
                } else if (rest.starts_with("<?")) {
                    size_t end = text.find("?>", i + 2);
                    if (end == NPOS) return std::nullopt;
                    i = end + 2;
                } else if (rest.starts_with("<!")) {
                    size_t j = i + 2;
                    char q = 0;
                    // A '>' inside quotes belongs to an entity's value and does not end the
                    // declaration.
                    while (j < text.size() && (q || text[j] != '>')) {
                        if (q) {
                            if (text[j] == q) q = 0;
                        } else if (text[j] == '"' || text[j] == '\'') {
                            q = text[j];
                        }
                        ++j;
                    }
                    if (j >= text.size()) return std::nullopt;
                    record_entity(text.substr(i, j - i), table);
                    i = j + 1;
                } else if (rest[0] == ']') {
                    // Leaves only the inner loop; the outer one goes on to find the closing '>'.
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

bool is_entity_name_char(char32_t c) {
    return c == '-' || c == '.' || c == ':' || c == '_' || platform::is_alphabetic(c) ||
           platform::is_numeric(c);
}

// Copies a construct that starts at `i` with `open` through `close`, or to the
// end; returns the offset after it.
size_t copy_through(std::string_view text, size_t i, std::string_view close, size_t open_length,
                    std::string& out) {
    size_t end = text.find(close, i + open_length);
    size_t stop = end == NPOS ? text.size() : end + close.size();
    out.append(text.substr(i, stop - i));
    return stop;
}

} // namespace

// The most bytes that entity values may add: five times the input, but at least 1000000. An input
// of 300000 bytes gets 1500000, and one of 100000 gets the minimum. The comparison before the
// multiplication keeps it from overflowing.
uint64_t entity_budget(uint64_t input_length) {
    uint64_t five = input_length > UINT64_MAX / 5 ? UINT64_MAX : input_length * 5;
    return std::max<uint64_t>(five, 1000000);
}

// Returns none only when the budget is exceeded. Without a document type declaration, or with one
// that does not end, it returns a result whose text was never assigned. A reference is replaced
// only when it is complete and its name is in the table; other text is copied unchanged.
std::optional<PrepassResult> expand_svg_doctype(std::string_view input) {
    PrepassResult result;
    std::optional<size_t> doctype = find_doctype(input);
    if (!doctype) return result;
    EntityTable table;
    std::optional<size_t> after = scan_doctype(input, *doctype, table);
    if (!after) return result; // the parser refuses the declaration left in place
    uint64_t budget = entity_budget(input.size());
    std::string out;
    out.reserve(input.size());
    out.append(input.substr(0, *doctype));
    // The declaration is replaced by as many line breaks as it held, so that the text after it
    // keeps its line numbers.
    out.append(size_t(std::count(input.begin() + *doctype, input.begin() + *after, '\n')), '\n');
    size_t i = *after;
    while (i < input.size()) {
        size_t next = input.find_first_of("<&", i);
        if (next == NPOS) {
            out.append(input.substr(i));
            break;
        }
        out.append(input.substr(i, next - i));
        i = next;
        std::string_view rest = input.substr(i);
        if (input[i] == '<') {
            // References inside these three constructs are plain text and must not be replaced, so
            // each construct is copied whole.
            if (rest.starts_with("<!--")) {
                i = copy_through(input, i, "-->", 4, out);
            } else if (rest.starts_with("<![CDATA[")) {
                i = copy_through(input, i, "]]>", 9, out);
            } else if (rest.starts_with("<?")) {
                i = copy_through(input, i, "?>", 2, out);
            } else {
                // For a tag only the '<' is copied and the scan continues inside it, because
                // attribute values may hold references too.
                out.push_back('<');
                ++i;
            }
            continue;
        }
        size_t j = i + 1;
        while (j < input.size()) {
            platform::Utf8Step step = platform::utf8_decode(input, j);
            if (!step.valid || !is_entity_name_char(step.cp)) break;
            j += step.len;
        }
        // A numeric reference such as "&#65;" gives an empty name, as '#' is not a name character,
        // and so stays for the parser.
        std::string_view name = input.substr(i + 1, j - i - 1);
        auto found = name.empty() || j >= input.size() || input[j] != ';' ? table.end() : table.find(name);
        if (found == table.end()) {
            // Copies the '&' alone and moves on by one character, so the text after it goes
            // through the normal scan.
            out.push_back('&');
            ++i;
            continue;
        }
        std::string_view value = found->second;
        // Checked before the value is appended, so the output stops growing at the first reference
        // over the budget. The count uses the value's own length, without the escapes added below.
        result.substituted_bytes += value.size();
        if (result.substituted_bytes > budget) return std::nullopt;
        for (char c : value) {
            // The reference may stand in an attribute value, where a bare quote would end the
            // attribute early.
            if (c == '"')
                out.append("&quot;");
            else if (c == '\'')
                out.append("&apos;");
            else
                out.push_back(c);
        }
        i = j + 1;
    }
    result.text = std::move(out);
    return result;
}

// Counts open elements in one pass without building a tree: "<a><b/></a>" goes to 1, stays at 1
// and returns to 0. It reports false as soon as the count passes MAX_SVG_NESTING. Text that ends
// inside a construct gives true if the limit was not passed before, since this checks depth and
// not well-formedness.
bool nesting_within_limit(std::string_view text) {
    uint32_t open = 0;
    size_t i = 0;
    while (true) {
        size_t lt = text.find('<', i);
        if (lt == NPOS) return true;
        std::string_view rest = text.substr(lt + 1);
        if (rest.starts_with("!--")) {
            size_t end = text.find("-->", lt);
            if (end == NPOS) return true;
            i = end + 3;
        } else if (rest.starts_with("![CDATA[")) {
            size_t end = text.find("]]>", lt);
            if (end == NPOS) return true;
            i = end + 3;
        } else if (rest.starts_with("!")) {
            // A '>' between brackets ends a declaration of the internal subset and not the
            // document type declaration, so it counts only at depth 0.
            size_t depth = 0;
            size_t j = lt + 2;
            while (j < text.size() && !(text[j] == '>' && depth == 0)) {
                if (text[j] == '[')
                    ++depth;
                else if (text[j] == ']' && depth > 0)
                    --depth;
                ++j;
            }
            if (j >= text.size()) return true;
            i = j + 1;
        } else if (rest.starts_with("?")) {
            size_t end = text.find("?>", lt);
            if (end == NPOS) return true;
            i = end + 2;
        } else {
            size_t j = lt + 1;
            char quote = 0;
            // Looks for the end of the tag outside quotes, as an attribute value may contain '>'.
            while (j < text.size() && (quote || text[j] != '>')) {
                if (quote) {
                    if (text[j] == quote) quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                }
                ++j;
            }
            if (!rest.empty() && rest[0] == '/') {
                // Stray closing tags must not take the unsigned count below zero, where it would
                // wrap around to a huge depth.
                if (open > 0) --open;
            } else if (j < text.size() && j > lt + 1 && text[j - 1] == '/') {
                // an empty-element tag
            } else if (++open > MAX_SVG_NESTING) {
                return false;
            }
            if (j >= text.size()) return true;
            i = j + 1;
        }
    }
}

} // namespace zand::preview
