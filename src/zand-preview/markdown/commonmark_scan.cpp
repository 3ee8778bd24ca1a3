// Scanners of the Markdown parser that both phases use: link labels,
// destinations and titles (definitions are read by the block phase, links by
// the inline phase), character references, raw HTML and table rows.

#include "zand-preview/markdown/commonmark_internal.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-preview/markdown/html_entities.h"

namespace zand::preview::commonmark::detail {

using namespace zand::platform;
namespace {

// Matches link parts, character references, HTML tags and table rows directly on the caller's
// text, handing back offsets or views into it rather than copies. Backslash escapes stay in the
// link views until unescape_into resolves them in a separate pass, and normalize_label turns a
// label into the key for comparing it with others. scan_entity differs from the other scanners in
// returning a length, and it is what both decoding functions call at each ampersand. No state
// lives here between calls: the work counter and the memo of failed HTML searches belong to the
// caller, and a memo only holds for the text it was filled from.
bool is_control(char c) {
    auto u = static_cast<unsigned char>(c);
    // The cast matters where char is signed: bytes of 0x80 and up would be negative, pass the test
    // below 0x20, and cut a destination at its first non-ASCII letter.
    return u < 0x20 || u == 0x7F;
}

} // namespace

// The inner view keeps its escapes: "[a\]b]" at 0 gives "a\]b" and returns 6. Callers should read
// inner only after a nonzero return, because failure leaves it as it was.
size_t scan_link_label(std::string_view s, size_t pos, std::string_view& inner, uint64_t& steps) {
    if (pos >= s.size() || s[pos] != '[') return 0;
    size_t i = pos + 1, length = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '[' || c == ']') break;
        // An escaped bracket is stepped over as a pair so that it neither closes the label nor
        // counts as a nested one. Both bytes count towards the limit.
        if (c == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1])) {
            i += 2;
            length += 2;
        } else {
            ++i;
            ++length;
        }
        // Giving up here bounds the work for an opening bracket that is never closed to about
        // MAX_LABEL bytes, instead of the rest of the text.
        if (length > MAX_LABEL) {
            steps += i - pos;
            return 0;
        }
    }
    steps += i - pos + 1;
    // The loop also stops at an unescaped "[" or at the end of the text, and both mean there is no
    // label.
    if (i >= s.size() || s[i] != ']') return 0;
    inner = s.substr(pos + 1, i - pos - 1);
    return i + 1;
}

// Success is told by ok and not by end, since an empty raw destination at offset 0 has end 0 too.
Destination scan_link_destination(std::string_view s, size_t pos, uint64_t& steps) {
    Destination d;
    size_t i = pos;
    if (i < s.size() && s[i] == '<') {
        ++i;
        while (i < s.size()) {
            char c = s[i];
            if (c == '>') {
                steps += i - pos + 1;
                d.raw = s.substr(pos + 1, i - pos - 1);
                d.end = i + 1;
                d.ok = d.end < s.size();
                return d;
            }
            if (c == '\\')
                i += 2;
            else if (c == '\n' || c == '<')
                break;
            else
                ++i;
        }
        steps += i - pos + 1;
        return d;
    }
    size_t depth = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1])) {
            i += 2;
        } else if (c == '(') {
            // The 33rd open parenthesis stops the scan with depth at 33, so the depth test after
            // the loop turns the whole destination down.
            if (++depth > 32) break;
            ++i;
        } else if (c == ')') {
            // A closing parenthesis with none open belongs to the surrounding link: in "a(b)c)"
            // the scan stops at offset 5 with raw "a(b)c".
            if (depth == 0) break;
            --depth;
            ++i;
        } else if (is_md_white(c) || is_control(c)) {
            break;
        } else {
            ++i;
        }
    }
    steps += i - pos + 1;
    // Parentheses still open at the stop make it no destination, as in "a(b c", where the space
    // ends the run at depth 1.
    if (i >= s.size() || depth != 0) return d;
    d.raw = s.substr(pos, i - pos);
    d.end = i;
    d.ok = true;
    return d;
}

size_t scan_link_title(std::string_view s, size_t pos, std::string_view& raw, uint64_t& steps) {
    if (pos >= s.size()) return 0;
    char open = s[pos];
    // Quotes close with the same character, and only a parenthesis has a different partner.
    char close = open == '(' ? ')' : open;
    if (open != '"' && open != '\'' && open != '(') return 0;
    size_t i = pos + 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1])) {
            i += 2;
            continue;
        }
        if (c == close) {
            steps += i - pos + 1;
            raw = s.substr(pos + 1, i - pos - 1);
            return i + 1;
        }
        // Parenthesised titles do not nest, so an unescaped "(" inside one fails the match; within
        // quotes it is plain text.
        if (open == '(' && c == '(') break;
        ++i;
    }
    steps += i - pos + 1;
    return 0;
}

// Folds case first, then collapses white space in one pass, so "  Foo \n Bar " becomes "foo bar".
// Escapes are not resolved, so a label written with a backslash differs from one without it.
std::string normalize_label(std::string_view label) {
    bool ascii = true;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    std::string folded;
    // Pure ASCII labels need only A to Z lowered, which avoids the Unicode folding.
    if (ascii) {
        folded.assign(label);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
    } else {
        folded = case_fold(label);
    }
    std::string out;
    out.reserve(folded.size());
    bool pending_space = false;
    for (char c : folded) {
        if (is_md_white(c)) {
            // A space is only noted here and written before the next visible byte. Leading white
            // space is dropped because out is still empty, and trailing white space because no
            // byte follows to release it.
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.push_back(c);
    }
    return out;
}

// Appends to out only once the whole reference has matched, so on 0 the caller can add the bare
// ampersand without undoing anything.
size_t scan_entity(std::string_view s, size_t pos, std::string& out) {
    if (pos + 2 >= s.size() || s[pos] != '&') return 0;
    size_t i = pos + 1;
    if (s[i] == '#') {
        ++i;
        bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        size_t digits_start = i;
        uint32_t v = 0;
        // These limits also keep v within 32 bits: at most 0xFFFFFF in hex or 9999999 in decimal.
        // A further digit is left unread and then fails the test for ";".
        size_t max_digits = hex ? 6 : 7;
        while (i < s.size() && i - digits_start < max_digits) {
            char c = s[i];
            uint32_t d;
            if (is_ascii_digit(c))
                d = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = uint32_t(c - 'A' + 10);
            else
                break;
            // For "&#65;" v goes from 6 to 65, "A" is appended and the result is 5.
            v = v * (hex ? 16 : 10) + d;
            ++i;
        }
        if (i == digits_start || i >= s.size() || s[i] != ';') return 0;
        char32_t cp = v;
        // Zero, surrogates and values past the Unicode range cannot stand as characters in the
        // output, yet the reference still counts as matched and is consumed whole.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT_CHAR;
        utf8_append(out, cp);
        return i + 1 - pos;
    }
    size_t name_start = i;
    while (i < s.size() && is_ascii_alnum(s[i]) && i - name_start <= HTML_ENTITY_MAX_NAME)
        ++i;
    if (i == name_start || i >= s.size() || s[i] != ';') return 0;
    auto text = lookup_html_entity(s.substr(name_start, i - name_start));
    if (!text) return 0;
    out.append(*text);
    return i + 1 - pos;
}

// One pass from left to right, so output is never read again: "\&amp;" gives "&amp;" and
// "&amp;lt;" gives "&lt;". A backslash before anything but ASCII punctuation is kept.
void unescape_into(std::string& out, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && is_ascii_punctuation(s[i + 1])) {
            out.push_back(s[i + 1]);
            i += 2;
        } else if (c == '&') {
            size_t n = scan_entity(s, i, out);
            if (n == 0) {
                out.push_back('&');
                ++i;
            } else {
                i += n;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
}

void decode_entities_into(std::string& out, std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            return;
        }
        out.append(s.substr(i, amp - i));
        size_t n = scan_entity(s, amp, out);
        if (n == 0) {
            out.push_back('&');
            // Steps past the ampersand just copied; with 0 the next search would find the same one
            // forever.
            n = 1;
        }
        i = amp + n;
    }
}

// ---- raw HTML ----

namespace {

bool is_html_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The name and attributes of an open tag after "<", up to and including ">".
size_t scan_open_tag_rest(std::string_view s, size_t i, uint64_t& steps) {
    size_t start = i;
    if (i >= s.size() || !is_ascii_alpha(s[i])) return 0;
    while (i < s.size() && (is_ascii_alnum(s[i]) || s[i] == '-'))
        ++i;
    while (true) {
        // Remembers where the white space began, so that the attribute test below can tell whether
        // there was any.
        size_t ws = i;
        while (i < s.size() && is_html_space(s[i]))
            ++i;
        if (i >= s.size()) break;
        char c = s[i];
        if (c == '>') {
            steps += i - start + 1;
            return i + 1;
        }
        // A slash is accepted only directly before ">", and nothing may come between them.
        if (c == '/') {
            steps += i - start + 1;
            return i + 1 < s.size() && s[i + 1] == '>' ? i + 2 : 0;
        }
        // An attribute needs white space before it.
        if (i == ws || !(is_ascii_alpha(c) || c == '_' || c == ':')) break;
        ++i;
        while (i < s.size() &&
               (is_ascii_alnum(s[i]) || s[i] == '_' || s[i] == '.' || s[i] == ':' || s[i] == '-'))
            ++i;
        size_t before_value = i;
        while (i < s.size() && is_html_space(s[i]))
            ++i;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && is_html_space(s[i]))
                ++i;
            if (i >= s.size()) break;
            char q = s[i];
            if (q == '"' || q == '\'') {
                // A quoted value may hold ">" and line endings, so only the matching quote ends
                // it. With none left in the text the tag cannot close, and the rest is charged to
                // steps.
                size_t close = s.find(q, i + 1);
                if (close == std::string_view::npos) {
                    steps += s.size() - start;
                    return 0;
                }
                i = close + 1;
            } else {
                size_t v = i;
                while (i < s.size() && !is_html_space(s[i]) && s[i] != '"' && s[i] != '\'' && s[i] != '=' &&
                       s[i] != '<' && s[i] != '>' && s[i] != '`')
                    ++i;
                // An equals sign must be followed by a value, so "<a b=>" is no tag.
                if (i == v) break;
            }
        } else {
            i = before_value; // no value; the white space is read again before the next attribute
        }
    }
    steps += i - start + 1;
    return 0;
}

// Takes the offset after "</" and allows a name and white space but no attributes.
size_t scan_closing_tag_rest(std::string_view s, size_t i, uint64_t& steps) {
    size_t start = i;
    if (i >= s.size() || !is_ascii_alpha(s[i])) return 0;
    while (i < s.size() && (is_ascii_alnum(s[i]) || s[i] == '-'))
        ++i;
    while (i < s.size() && is_html_space(s[i]))
        ++i;
    steps += i - start + 1;
    return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

// The first `end` at or after `from` for a construct opened at `pos`. Once a
// search from some opener found none, no later opener can find one:
// `no_end_from` remembers that, so "<!--" repeated costs one search.
size_t find_end(std::string_view s, size_t pos, size_t from, std::string_view end, size_t& no_end_from,
                uint64_t& steps) {
    if (pos >= no_end_from) return std::string_view::npos;
    size_t e = s.find(end, from);
    // Charges the distance from the opener to the match, or to the end of the text when the search
    // failed.
    steps += (e == std::string_view::npos ? s.size() : e) - pos + 1;
    if (e == std::string_view::npos) no_end_from = pos;
    return e;
}

} // namespace

size_t scan_open_or_closing_tag(std::string_view s, size_t pos, uint64_t& steps) {
    if (pos + 1 >= s.size() || s[pos] != '<') return 0;
    if (s[pos + 1] == '/') return scan_closing_tag_rest(s, pos + 2, steps);
    return scan_open_tag_rest(s, pos + 1, steps);
}

size_t scan_html_tag(std::string_view s, size_t pos, HtmlScanMemo& memo, uint64_t& steps) {
    if (pos + 1 >= s.size() || s[pos] != '<') return 0;
    char c = s[pos + 1];
    if (c == '/') return scan_closing_tag_rest(s, pos + 2, steps);
    if (is_ascii_alpha(c)) return scan_open_tag_rest(s, pos + 1, steps);
    if (c == '?') {
        // Searching from pos + 2 keeps the opener's own question mark out of the terminator, so
        // "<?>" is not complete by itself.
        size_t e = find_end(s, pos, pos + 2, "?>", memo.no_pi_end_from, steps);
        return e == std::string_view::npos ? 0 : e + 2;
    }
    if (c != '!') return 0;
    // Used for prefix tests only; the searches below run on s because the memo stores offsets into
    // the whole text.
    std::string_view rest = s.substr(pos);
    if (rest.starts_with("<!--")) {
        // "<!---->", or text that neither starts with ">" or "->" nor holds
        // "--" nor ends with "-".
        if (rest.starts_with("<!---->")) return pos + 7;
        size_t i = pos + 4;
        if (i < s.size() && s[i] == '>') return 0;
        if (rest.starts_with("<!--->")) return 0;
        size_t dd = find_end(s, pos, i, "--", memo.no_comment_end_from, steps);
        // Only the first "--" is considered, so "<!-- a -- b -->" fails at the inner pair although
        // a proper end follows.
        return dd != std::string_view::npos && dd + 2 < s.size() && s[dd + 2] == '>' ? dd + 3 : 0;
    }
    if (rest.starts_with("<![CDATA[")) {
        size_t e = find_end(s, pos, pos + 9, "]]>", memo.no_cdata_end_from, steps);
        return e == std::string_view::npos ? 0 : e + 3;
    }
    // A declaration: "<!" upper-case letters, white space, then up to ">".
    size_t i = pos + 2;
    while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z')
        ++i;
    // At least one capital letter and then white space are required before any search for ">"
    // starts.
    if (i == pos + 2 || i >= s.size() || !is_html_space(s[i])) return 0;
    size_t e = find_end(s, pos, i, ">", memo.no_decl_end_from, steps);
    return e == std::string_view::npos ? 0 : e + 1;
}

// ---- table rows ----

void split_table_row(std::string_view src, size_t start, size_t end, std::vector<CellRange>& out,
                     uint64_t& steps) {
    size_t p = start;
    while (p < end && is_space_or_tab(src[p]))
        ++p;
    // An opening pipe is skipped so that it does not yield an empty first cell. For "| a | b |"
    // the cells are then [1, 4) and [5, 8), with contents [2, 3) and [6, 7).
    if (p < end && src[p] == '|') ++p;
    while (p < end) {
        size_t cell_start = p;
        while (p < end && src[p] != '|') {
            // The backslash stays in the cell's range; it is only kept from splitting here. It
            // escapes a pipe even when another backslash stands before it.
            if (src[p] == '\\' && p + 1 < end && src[p + 1] == '|')
                p += 2;
            else
                ++p;
        }
        size_t cell_end = p;
        bool piped = p < end;
        if (!piped) {
            // After the last pipe, white space alone is no cell.
            size_t q = cell_start;
            while (q < cell_end && is_md_white(src[q]))
                ++q;
            // A blank stretch between two pipes is still a cell, so "|a||b|" has three; this exit
            // applies only when no pipe closes the stretch.
            if (q == cell_end) break;
        }
        CellRange cell;
        cell.outer_start = cell_start;
        cell.outer_end = cell_end;
        size_t s = cell_start, e = cell_end;
        while (s < e && is_md_white(src[s]))
            ++s;
        // Stopping at s keeps a blank cell's range empty, with start and end both at the cell's
        // end, instead of crossing over.
        while (e > s && is_md_white(src[e - 1]))
            --e;
        cell.start = s;
        cell.end = e;
        out.push_back(cell);
        // After a final pipe p equals end, so the loop finishes without adding another cell.
        if (piped) ++p;
    }
    steps += end - start + 1 + out.size();
}

} // namespace zand::preview::commonmark::detail
