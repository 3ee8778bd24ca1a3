/*
 * Works out what to insert when Enter is pressed at the end of a line that opens a code fence or a
 * `$$` block, so that the closing line is added too. The line is split into quote markers, list
 * marker and content, and the content decides whether a block opens. The lines below are then
 * searched for an existing closer, and without one the result repeats the quote and indents past
 * the list marker. The other helpers build the next list marker, the prefix of a continuation line
 * and a quote prefix one level shallower.
 */
#include "zand-preview/markdown/markdown_enter.h"

#include "zand-preview/markdown/markdown_chars.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::preview {
namespace {

bool is_space_or_tab(char c) {
    return c == ' ' || c == '\t';
}

size_t skip_spaces_and_tabs(std::string_view s, size_t pos) {
    while (pos < s.size() && is_space_or_tab(s[pos]))
        ++pos;
    return pos;
}

std::string_view trim_end_white_space(std::string_view s) {
    while (!s.empty()) {
        size_t len = platform::utf8_prev_len(s, s.size());
        auto step = platform::utf8_decode(s, s.size() - len);
        // Invalid UTF-8 ends the trimming, so such bytes are kept as content.
        if (!step.valid || step.len != len || !platform::is_white_space(step.cp)) break;
        s.remove_suffix(len);
    }
    return s;
}

// The length of the run of `c` at the start of `s`.
size_t run_of(std::string_view s, char c) {
    size_t n = 0;
    while (n < s.size() && s[n] == c)
        ++n;
    return n;
}

// Whether a line below closes the fence of `r` times `fence`.
bool fence_closed_below(char fence, size_t r, std::span<const std::string_view> lines) {
    for (std::string_view line : lines) {
        size_t i = 0;
        // Quote markers and indentation are skipped in any mix, so a closer is found at whatever
        // depth it stands.
        while (i < line.size() && (is_space_or_tab(line[i]) || line[i] == '>'))
            ++i;
        std::string_view rest = line.substr(i);
        if (run_of(rest, fence) < 3) continue;
        rest = trim_end_white_space(rest);
        // The first line with a run of three or more decides. For four backticks, "````" closes,
        // while "```" or "````cpp" gives false without looking further down.
        return run_of(rest, fence) == rest.size() && rest.size() >= r;
    }
    return false;
}

bool math_closed_below(std::span<const std::string_view> lines) {
    for (std::string_view line : lines) {
        // A blank line ends the search, so a `$$` in a later paragraph doesn't count as the
        // closer.
        if (is_blank(line)) return false;
        std::string_view t = trim_end_white_space(line);
        if (t.size() >= 2 && t.ends_with("$$")) return true;
    }
    return false;
}

} // namespace

// Splits "> - [ ] x" into quote "> ", marker "-", gap " " and content "x". Without a list marker,
// the content is all that follows the quote.
LinePrefix parse_markdown_line_prefix(std::string_view line) {
    LinePrefix p;
    size_t pos = 0;
    while (true) {
        size_t spaces = 0;
        while (pos + spaces < line.size() && line[pos + spaces] == ' ')
            ++spaces;
        // Each quote level allows up to three spaces before its ">", and one space or tab after it
        // belongs to the quote.
        if (spaces > 3 || pos + spaces >= line.size() || line[pos + spaces] != '>') break;
        pos += spaces + 1;
        if (pos < line.size() && is_space_or_tab(line[pos])) ++pos;
    }
    p.quote = line.substr(0, pos);
    p.content = line.substr(pos);

    size_t marker_start = skip_spaces_and_tabs(line, pos);
    size_t marker_end = marker_start;
    if (marker_start < line.size() &&
        (line[marker_start] == '-' || line[marker_start] == '*' || line[marker_start] == '+')) {
        marker_end = marker_start + 1;
    } else {
        size_t digits = 0;
        while (marker_start + digits < line.size() && line[marker_start + digits] >= '0' &&
               line[marker_start + digits] <= '9')
            ++digits;
        size_t delim = marker_start + digits;
        // A number marker has one to nine digits and then "." or ")"; with ten digits the line is
        // no item.
        if (digits >= 1 && digits <= 9 && delim < line.size() && (line[delim] == '.' || line[delim] == ')'))
            marker_end = delim + 1;
    }
    if (marker_end == marker_start) return p;
    size_t gap_end = skip_spaces_and_tabs(line, marker_end);
    if (gap_end == marker_end) return p; // "-a", or a marker at the line's end
    p.indent = line.substr(pos, marker_start - pos);
    p.marker = line.substr(marker_start, marker_end - marker_start);
    p.gap = line.substr(marker_end, gap_end - marker_end);
    std::string_view rest = line.substr(gap_end);
    auto is_box = [](std::string_view s) { return s == "[ ]" || s == "[x]" || s == "[X]"; };
    // The box needs a space after it or must end the line, so "- [x]y" is a plain item with
    // content "[x]y".
    if (rest.size() >= 4 && is_box(rest.substr(0, 3)) && rest[3] == ' ') {
        p.kind = ItemKind::TaskItem;
        p.content = rest.substr(4);
    } else if (is_box(rest)) {
        p.kind = ItemKind::TaskItem;
        p.content = rest.substr(3);
    } else {
        p.kind = ItemKind::PlainItem;
        p.content = rest;
    }
    return p;
}

std::string next_list_marker(std::string_view marker, std::string_view gap, ItemKind kind) {
    std::string out;
    if (marker.size() >= 2) {
        std::string_view digits = marker.substr(0, marker.size() - 1);
        uint64_t n = 0;
        bool fits = true;
        for (char c : digits) {
            uint64_t d = uint64_t(c - '0');
            // Tests before multiplying, so `n * 10 + d` can't wrap around.
            if (n > (UINT64_MAX - d) / 10) {
                fits = false;
                break;
            }
            n = n * 10 + d;
        }
        // Past the largest 64-bit number the marker stays as it is.
        out = fits && n < UINT64_MAX ? std::to_string(n + 1) + marker.back() : std::string(marker);
    } else {
        out = std::string(marker);
    }
    out += gap;
    // A new task always starts unchecked, whatever the state of the item above.
    if (kind == ItemKind::TaskItem) out += "[ ] ";
    return out;
}

std::string list_continuation_prefix(std::string_view line) {
    LinePrefix p = parse_markdown_line_prefix(line);
    std::string out = "\n";
    out += p.quote;
    out += p.indent;
    // Spaces replace the marker, gap and task box so that the text lines up: "1. [ ] a" gives 2 +
    // 1 + 4 = 7 spaces.
    if (p.kind != ItemKind::NotAnItem)
        out.append(p.marker.size() + p.gap.size() + (p.kind == ItemKind::TaskItem ? 4 : 0), ' ');
    return out;
}

std::string_view strip_quote_markers(std::string_view quote) {
    // Cuts from the last ">" on, so "> > " becomes ">" and a single level becomes empty.
    size_t last = quote.rfind('>');
    if (last == std::string_view::npos) return {};
    std::string_view out = quote.substr(0, last);
    while (out.ends_with(' '))
        out.remove_suffix(1);
    while (out.ends_with('\t'))
        out.remove_suffix(1);
    return out;
}

std::optional<EnterInsertion> markdown_enter_edit(std::string_view before, std::string_view after,
                                                  std::span<const std::string_view> following) {
    // Text after the cursor means the line is being split, so nothing is closed.
    if (!is_blank(after)) return std::nullopt;
    std::string_view content = parse_markdown_line_prefix(before).content;
    if (content.starts_with("    ")) return std::nullopt; // indented code
    size_t lead = 0;
    while (lead < content.size() && content[lead] == ' ')
        ++lead;
    std::string_view text = trim_end_white_space(content.substr(lead));
    if (text.empty()) return std::nullopt;

    std::string closing;
    if (text == "$$") {
        if (math_closed_below(following)) return std::nullopt;
        closing = "$$";
    } else {
        char fence = text[0];
        size_t r = fence == '`' || fence == '~' ? run_of(text, fence) : 0;
        if (r < 3) return std::nullopt;
        // A backtick in the info string makes it no fence.
        if (fence == '`' && text.substr(r).find('`') != std::string_view::npos) return std::nullopt;
        if (fence_closed_below(fence, r, following)) return std::nullopt;
        // The closer repeats the opener's length, since a shorter run wouldn't close it.
        closing.assign(r, fence);
    }
    // The helper's leading line break is dropped because both strings add their own. For "> - ```"
    // the prefix is ">" and three spaces, which keeps the new lines inside the quote and the item.
    std::string prefix = list_continuation_prefix(before).substr(1);
    return EnterInsertion{"\n" + prefix, "\n" + prefix + closing};
}

} // namespace zand::preview
