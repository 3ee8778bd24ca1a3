/*
 * Finds the file references and URLs in one row of terminal text, turns file URLs into paths and
 * tells whether two link targets are the same. The reference search walks the row's characters for
 * path tokens with optional line and column suffixes, then merges in the hits of a second search
 * for Python tracebacks. That second search runs on UTF-8 bytes and maps its offsets back to
 * characters. References are given in row columns and ordered by their start, which the merge
 * relies on, whereas URLs are given as character indices. Nothing is kept between calls.
 */
#include "zand-app/terminal/output_references.h"

#include "zand-platform/ascii.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::app {

namespace {

// Colons, parentheses, quotes and spaces are left out, so they end a token and the first two can
// open a line suffix. Beyond ASCII only letters and digits count.
bool is_path_char(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    if (c < 0x80) return std::u32string_view(U"+-./@\\_~").find(c) != std::u32string_view::npos;
    return platform::is_alphanumeric(c);
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The row's listed characters as UTF-8 with each one's first byte, so that
// byte offsets found in the text map back to character indices.
struct RowBytes {
    std::string text;
    // Ascending, so it can be searched by halving: for "é/a" it holds 0, 2 and 3.
    std::vector<size_t> starts;
};
RowBytes row_bytes(const RowChars& row) {
    RowBytes out;
    out.text.reserve(row.chars.size());
    out.starts.reserve(row.chars.size());
    for (char32_t c : row.chars) {
        out.starts.push_back(out.text.size());
        platform::utf8_append(out.text, c);
    }
    return out;
}
// `byte` should be the first byte of a character; in "é/a" byte 2 gives index 1. An offset at the
// end of the text gives the number of characters.
size_t char_index_at(const RowBytes& bytes, size_t byte) {
    return size_t(std::lower_bound(bytes.starts.begin(), bytes.starts.end(), byte) - bytes.starts.begin());
}

// Path tokens with their suffixes (steps in order of the walk).
void path_references(const RowChars& row, bool include_plain, std::vector<OutputReference>& out) {
    const std::vector<char32_t>& chars = row.chars;
    const size_t n = chars.size();
    size_t p = 0;
    while (p < n) {
        // A token starts only where the character before it is not a path character. After
        // "a.c:12abc" has given its reference, the walk stands on "abc", which is skipped because
        // a digit precedes it.
        if (!is_path_char(chars[p]) || (p > 0 && is_path_char(chars[p - 1]))) {
            ++p;
            continue;
        }
        size_t r = p;
        while (r < n && is_path_char(chars[r]))
            ++r;
        // `r` stays at the end of the whole run and `k` moves back over closing full stops:
        // "src/a.c." has r at 8 and k at 7.
        size_t k = r;
        // A full stop is cut only while more than one character remains.
        while (k - p > 2 && chars[k - 1] == U'.')
            --k;
        bool has_separator = false;
        for (size_t i = p; i < k && !has_separator; ++i)
            has_separator = chars[i] == U'/' || chars[i] == U'.';
        // A word without a slash or full stop is no reference even with a number behind it, so
        // "main:12" gives nothing.
        if (!has_separator) {
            p = r;
            continue;
        }
        auto token = [&] { return row_chars_text(row, p, k); };
        // A suffix must touch the path, so none is read when a full stop was cut off or the token
        // ends in a slash.
        if (k == r && chars[k - 1] != U'/' && r < n) {
            std::optional<uint64_t> line, column;
            size_t after = r;
            // Takes "main.c(12)" and "main.c(12,5)". Without the closing parenthesis `line` stays
            // empty and the token is treated as a plain path.
            if (chars[r] == U'(') {
                if (auto l = parse_reference_number(chars, n, r + 1)) {
                    size_t i = l->next;
                    if (i < n && chars[i] == U')') {
                        line = l->value;
                        after = i + 1;
                    } else if (i < n && chars[i] == U',') {
                        auto c = parse_reference_number(chars, n, i + 1);
                        if (c && c->next < n && chars[c->next] == U')') {
                            line = l->value;
                            column = c->value;
                            after = c->next + 1;
                        }
                    }
                }
            } else if (chars[r] == U':') {
                if (auto l = parse_reference_number(chars, n, r + 1)) {
                    line = l->value;
                    after = l->next;
                    if (after < n && chars[after] == U':') {
                        if (auto c = parse_reference_number(chars, n, after + 1)) {
                            column = c->value;
                            after = c->next;
                        }
                    }
                }
            }
            if (line) {
                // The text is the path alone, while the columns also cover the suffix. `after` can
                // equal the row's length, so `column_of` has to accept the index just past the
                // last character.
                out.push_back({line, column, token(), row.column_of(p), row.column_of(after)});
                p = after;
                continue;
            }
        }
        // Reached only without a usable suffix; a lone "." or ".." is too common in prose to be
        // reported.
        const bool dots = (k - p == 1 && chars[p] == U'.') || (k - p == 2 && chars[p] == U'.' && chars[p + 1] == U'.');
        if (include_plain && !dots) out.push_back({std::nullopt, std::nullopt, token(), row.column_of(p), row.column_of(k)});
        p = r;
    }
}

// «File "<path>", line <n>» of Python tracebacks.
std::vector<OutputReference> traceback_references(const RowChars& row) {
    std::vector<OutputReference> out;
    constexpr std::string_view OPEN = "File \"";
    constexpr std::string_view CLOSE = "\", line ";
    // Most rows have no traceback: skip building the byte map for them.
    bool maybe = false;
    for (size_t i = 0; i + 1 < row.chars.size() && !maybe; ++i)
        maybe = row.chars[i] == U'F' && row.chars[i + 1] == U'i';
    if (!maybe) return out;
    const RowBytes bytes = row_bytes(row);
    const std::string_view text = bytes.text;
    size_t at = 0;
    while (true) {
        const size_t open = text.find(OPEN, at);
        if (open == std::string_view::npos) break;
        const size_t path_start = open + OPEN.size();
        // If no closing part follows this opening, none follows a later one either, so the search
        // can end.
        const size_t close = text.find(CLOSE, path_start);
        if (close == std::string_view::npos) break;
        size_t i = close + CLOSE.size();
        uint64_t value = 0;
        bool overflow = false, any = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            any = true;
            const uint64_t digit = uint64_t(text[i] - '0');
            // Tested before multiplying, since the unsigned value would otherwise wrap round to a
            // wrong line. The remaining digits are still read and the match is then dropped.
            if (value > (UINT64_MAX - digit) / 10) overflow = true;
            if (!overflow) value = value * 10 + digit;
        }
        const std::string_view path = text.substr(path_start, close - path_start);
        // Names such as <stdin> or <string> stand for code that has no file. The reported span
        // covers the path only, without quotes or line number.
        if (any && !overflow && value != 0 && !path.empty() && path.front() != '<') {
            out.push_back({value, std::nullopt, std::string(path), row.column_of(char_index_at(bytes, path_start)),
                           row.column_of(char_index_at(bytes, close))});
        }
        at = close + CLOSE.size();
    }
    return out;
}

} // namespace

// Reads the digits from `start` and returns their value with the index behind them: "12)" gives 12
// and next 2. No digits, a value of zero or more than nine digits give nothing, so the value
// cannot overflow. `start` may equal `end`.
std::optional<ReferenceNumber> parse_reference_number(std::span<const char32_t> chars, size_t end, size_t start) {
    end = std::min(end, chars.size());
    size_t i = start;
    uint64_t value = 0;
    while (i < end && is_ascii_digit(chars[i])) {
        // Ten digits fail whatever follows; stop counting there.
        if (i - start == 9) return std::nullopt;
        value = value * 10 + uint64_t(chars[i] - U'0');
        ++i;
    }
    if (i == start || value == 0) return std::nullopt;
    return ReferenceNumber{value, i};
}

std::vector<OutputReference> find_row_references(std::string_view text, bool include_plain) {
    return find_row_references(row_chars_with_columns(text), include_plain);
}

std::vector<OutputReference> find_row_references(const RowChars& row, bool include_plain) {
    std::vector<OutputReference> out;
    path_references(row, include_plain, out);
    // The traceback form carries the line, so it replaces a plain reference
    // that starts at the same column.
    for (OutputReference& python : traceback_references(row)) {
        auto at = std::lower_bound(out.begin(), out.end(), python.start_column,
                                   [](const OutputReference& r, uint64_t c) { return r.start_column < c; });
        if (at != out.end() && at->start_column == python.start_column)
            *at = std::move(python);
        else
            out.insert(at, std::move(python));
    }
    return out;
}

std::optional<std::string> file_url_to_path(std::string_view text) {
    constexpr std::string_view PREFIX = "file://";
    if (!text.starts_with(PREFIX)) return std::nullopt;
    text.remove_prefix(PREFIX.size());
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    text.remove_prefix(slash);
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it is.
        if (text[i] == '%' && i + 2 < text.size() && platform::hex_value(text[i + 1]) >= 0 &&
            platform::hex_value(text[i + 2]) >= 0) {
            bytes.push_back(char(platform::hex_value(text[i + 1]) * 16 + platform::hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    // Checked after decoding because escapes stand for single bytes: %C3%A9 is valid only once
    // both are joined.
    if (platform::utf8_is_valid(bytes)) return bytes;
    return platform::utf8_lossy(bytes);
}

// Returns half-open ranges of character indices that do not overlap. A prefix directly after a
// letter or digit does not start a URL.
std::vector<RowUrl> find_row_urls(const RowChars& row) {
    static constexpr std::u32string_view PREFIXES[] = {U"https://", U"http://", U"file://"};
    const std::vector<char32_t>& chars = row.chars;
    const size_t n = chars.size();
    std::vector<RowUrl> out;
    size_t i = 0;
    while (i < n) {
        // Every prefix starts with 'h' or 'f'.
        if ((chars[i] != U'h' && chars[i] != U'f') || (i > 0 && platform::is_alphanumeric(chars[i - 1]))) {
            ++i;
            continue;
        }
        const std::u32string_view rest(chars.data() + i, n - i);
        bool matched = false;
        for (std::u32string_view prefix : PREFIXES)
            matched = matched || rest.starts_with(prefix);
        if (!matched) {
            ++i;
            continue;
        }
        size_t end = i;
        size_t open_paren = 0, close_paren = 0, open_bracket = 0, close_bracket = 0;
        for (; end < n; ++end) {
            const char32_t c = chars[end];
            if (c == U'"' || c == U'\'' || c == U'<' || c == U'>' || c == U'`' || platform::is_white_space(c)) break;
            open_paren += c == U'(';
            close_paren += c == U')';
            open_bracket += c == U'[';
            close_bracket += c == U']';
        }
        // Counts kept as characters go, so that a long tail of brackets
        // costs one pass.
        while (end > i) {
            const char32_t c = chars[end - 1];
            if (c == U'!' || c == U',' || c == U'.' || c == U':' || c == U';' || c == U'?') {
                --end;
            } else if (c == U')' && close_paren > open_paren) {
                --close_paren;
                --end;
            } else if (c == U']' && close_bracket > open_bracket) {
                --close_bracket;
                --end;
            } else {
                break;
            }
        }
        size_t bytes = 0;
        for (size_t j = i; j < end && bytes < 9; ++j)
            bytes += platform::utf8_len(chars[j]);
        if (bytes >= 9) out.push_back({i, end});
        // Resumes at the trimmed end, so the characters cut off are looked at again.
        i = std::max(i + 1, end);
    }
    return out;
}

std::string row_chars_text(const RowChars& row, size_t start, size_t end) {
    std::string out;
    end = std::min(end, row.chars.size());
    out.reserve(end > start ? end - start : 0);
    for (size_t i = start; i < end; ++i)
        platform::utf8_append(out, row.chars[i]);
    return out;
}

// Two absent targets are the same, one absent target differs. Terminal, row and columns must
// agree, so equal text elsewhere is another link. URLs then compare by exact text; other kinds
// also need the same kind, line and column, with their paths compared by `paths_equal`.
bool same_link_target(const std::optional<TerminalLinkTarget>& a, const std::optional<TerminalLinkTarget>& b) {
    if (!a || !b) return !a && !b;
    using K = TerminalLinkTarget::Kind;
    const bool a_url = a->kind == K::Url, b_url = b->kind == K::Url;
    if (a->terminal_id != b->terminal_id || a->row_line != b->row_line || a->start_column != b->start_column ||
        a->end_column != b->end_column || a_url != b_url)
        return false;
    if (a_url) return a->text == b->text;
    return a->kind == b->kind && a->line == b->line && a->column == b->column &&
           platform::paths_equal(a->text, b->text);
}

} // namespace zand::app
