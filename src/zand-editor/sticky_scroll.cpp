/*
 * Works out which scope headers to pin over the top rows of a view and where each of those scopes
 * ends. sticky_scroll_rows drives it: for each top line it gets a scope state, resumed from the
 * nearest cached one at or above, turns that into header lines with scope_header_rows, and then
 * picks one header per row, one level deeper each time. Markdown is walked downwards by headings
 * and fences, other languages upwards by falling indentation. States are shared between calls
 * through the document's paint cache.
 */
#include "zand-editor/sticky_scroll.h"

#include "zand-editor/document.h"
#include "zand-editor/enclosing_scopes.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

#include <algorithm>

namespace zand::editor {
namespace {

bool is_markdown(const Document& doc) {
    return doc.language().id == "markdown";
}

// The result is a view into `s`; scope_header_line relies on that when it subtracts data pointers
// to find a bracket's byte offset.
std::string_view trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The lines the scope walks read, with the questions they ask of each.
struct Lines {
    Document& doc;
    uint64_t tab_width;

    const DocumentText& text() const { return doc.text(); }
    uint64_t count() const { return doc.text().len_lines(); }
    std::string at(uint64_t line) const { return scope_line_text(doc.text(), line); }
    // A line whose state is not computed yet counts as code.
    bool starts_in_code(uint64_t line) const { return !starts_in_open_construct(doc.lex, doc.text(), line); }
    bool opens_scope(uint64_t line) const {
        return line_opens_scope(doc.text(), doc.language(), line, tab_width,
                                [this](uint64_t l) { return !starts_in_code(l); });
    }
};

ScopeState markdown_state(const Lines& lines, uint64_t n, const ScopeState* cached) {
    ScopeState state;
    uint64_t from = n > STICKY_LOOKBACK_LINES ? n - STICKY_LOOKBACK_LINES : 0;
    if (cached && cached->line <= n) {
        state = *cached;
        from = cached->line;
    }
    state.line = n;
    if (from < n) {
        auto visit = [&](uint64_t k, uint64_t, std::string_view t) {
            if (k >= n) return ScanStep::Stop;
            if (is_code_fence_line(t)) {
                state.in_fence = !state.in_fence;
            } else if (!state.in_fence) {
                if (auto level = markdown_heading_level(t)) {
                    // Levels on the stack rise strictly: after headings of level 1, 2 and 3, a new
                    // level 2 pops the 3 and the old 2 and leaves 1, 2.
                    while (!state.headings.empty() && state.headings.back().level >= *level)
                        state.headings.pop_back();
                    state.headings.push_back({*level, k});
                }
            }
            return ScanStep::Continue;
        };
        lines.text().visit_lines(from, VISIT_LINE_LIMIT, visit);
    }
    return state;
}

// Walks up from n and takes each code line indented less than the last one taken. With a reference
// of 8 and lines above indented 4, 6 and 0 (nearest first), the headers are the 4 and the 0; the 6
// is not below 4.
ScopeState indentation_state(const Lines& lines, uint64_t n, const ScopeState* cached) {
    ScopeState state;
    state.line = n;
    const syntax::Language& language = lines.doc.language();
    uint64_t stop = std::min(n + STICKY_LOOKAHEAD_LINES, lines.count() - 1);
    std::optional<uint64_t> reference;
    // A blank line, or one that starts inside an open construct, has no usable indentation, so the
    // next code line below lends its own.
    for (uint64_t k = n; k <= stop && !reference; ++k) {
        std::string t = lines.at(k);
        if (!is_blank_line(t) && lines.starts_in_code(k)) reference = line_indent_width(t, lines.tab_width);
    }
    if (!reference || *reference == 0) return state;
    uint64_t indent = *reference;
    state.reference_indent = indent;
    std::vector<ScopeHeaderEntry> found; // innermost first
    std::vector<ScopeHeaderEntry> taken; // from the cached state, outermost first
    uint64_t bottom = n > STICKY_LOOKBACK_LINES ? n - STICKY_LOOKBACK_LINES : 0;
    // The cached state's headers are what walking on from its line would
    // find for any indentation up to its reference, so the walk stops there
    // once the indentation looked for is that low: before the cached line,
    // or right after taking it as a header.
    auto take_cached = [&](uint64_t k) {
        // If the cached reference is 4 and 8 is looked for, headers indented 4 to 7 would be
        // absent from the cached list, so the walk has to go on.
        if (!cached || cached->line != k || cached->reference_indent < indent) return false;
        for (const ScopeHeaderEntry& h : cached->headers)
            if (h.indent < indent) taken.push_back(h);
        return true;
    };
    // The test runs before the decrement, so the first line read is n - 1 and the last is
    // `bottom`. Indentation 0 ends the walk, as nothing can be lower.
    for (uint64_t k = n; k-- > bottom && indent > 0;) {
        if (take_cached(k)) break;
        std::string t = lines.at(k);
        if (is_blank_line(t) || !lines.starts_in_code(k) ||
            starts_with_comment(language, first_chars_after_indent(t)))
            continue;
        uint64_t u = line_indent_width(t, lines.tab_width);
        if (u >= indent) continue;
        // The entry names the line found by scope_header_line but keeps the indentation of line k,
        // from which the walk goes on.
        found.push_back({scope_header_line(lines.text(), k, lines.tab_width), u});
        indent = u;
        if (indent > 0 && take_cached(k)) break;
    }
    // Cached headers are all indented less than those just found, so they come first and the found
    // ones follow reversed.
    state.headers = std::move(taken);
    state.headers.insert(state.headers.end(), found.rbegin(), found.rend());
    return state;
}

// Where a scope shown in a sticky row ends, looked for below top-row line
// `top` up to STICKY_LOOKAHEAD_LINES lines on.
struct ScopeEnd {
    bool known = false;
    uint64_t last_line = 0;
};

// The scope runs to the next heading of the same or a lower level number outside a fence. For a
// level 2 heading at 10, a level 3 at 14 stays inside; a level 1 at 20 after a blank 19 ends it
// with last_line 18.
ScopeEnd markdown_scope_end(const Lines& lines, uint64_t header, uint64_t bound) {
    ScopeEnd end{false, header};
    uint8_t level = markdown_heading_level(lines.at(header)).value_or(1);
    bool in_fence = false;
    bool ended = false;
    uint64_t k = header + 1;
    if (k < bound) {
        auto visit = [&](uint64_t line, uint64_t, std::string_view t) {
            k = line;
            if (line >= bound) return ScanStep::Stop;
            if (is_code_fence_line(t)) {
                in_fence = !in_fence;
            } else if (!in_fence) {
                if (auto n = markdown_heading_level(t); n && *n <= level) {
                    ended = true;
                    return ScanStep::Stop;
                }
            }
            if (!is_blank_line(t)) end.last_line = line;
            k = line + 1;
            return ScanStep::Continue;
        };
        lines.text().visit_lines(header + 1, VISIT_LINE_LIMIT, visit);
    }
    // `k` is the first line not taken in. If the walk merely reached `bound` before the end of the
    // text, the scope may go on, and last_line is only as far as it was seen.
    end.known = ended || k >= lines.count();
    return end;
}

// Starts below `top`, not below the header, since the caller passes a header whose scope already
// holds `top`. Lines that start inside an open construct count as part of the scope whatever their
// indentation.
ScopeEnd indentation_scope_end(const Lines& lines, uint64_t header, uint64_t top, uint64_t bound) {
    ScopeEnd end{false, top};
    uint64_t header_indent = line_indent_width(lines.at(header), lines.tab_width);
    uint64_t k = top + 1;
    for (; k < bound; ++k) {
        std::string t = lines.at(k);
        if (is_blank_line(t)) continue;
        if (lines.starts_in_code(k)) {
            uint64_t u = line_indent_width(t, lines.tab_width);
            if (u < header_indent) break;
            // A line level with the header normally ends the scope, so a closing "}" is not
            // counted. The exception is a line such as "{" or ") {" that opens the body of a
            // header begun further up.
            if (u == header_indent) {
                std::string_view trimmed = trim(t);
                bool continues = trimmed == "{" || trimmed.starts_with(')') || trimmed.starts_with(']');
                if (!continues || !lines.opens_scope(k)) break;
            }
        }
        end.last_line = k;
    }
    end.known = k < bound || k >= lines.count();
    return end;
}

} // namespace

uint64_t scope_header_line(const DocumentText& text, uint64_t line, uint64_t tab_width) {
    std::string own = scope_line_text(text, line);
    std::string_view trimmed = trim(own);
    uint64_t indent = line_indent_width(own, tab_width);
    if (trimmed == "{") {
        uint64_t bottom = line > STICKY_BRACE_LOOKUP_LINES ? line - STICKY_BRACE_LOOKUP_LINES : 0;
        // For "if (a &&" at 0, "b)" at 4 and "{" at 0, the line at 4 is passed over and the "if"
        // line is returned. A less indented line names the brace only when directly above it.
        for (uint64_t k = line; k-- > bottom;) {
            std::string above = scope_line_text(text, k);
            bool directly_above = k + 1 == line;
            if (is_blank_line(above)) return line;
            if (directly_above) {
                std::string_view a = trim(above);
                // The line above finishes a statement or opens another block, so the brace stands
                // for itself.
                if (a.ends_with('}') || a.ends_with(';') || a.ends_with('{')) return line;
            }
            uint64_t u = line_indent_width(above, tab_width);
            if (u == indent) return k;
            if (u < indent) return directly_above ? k : line;
            // More indented: a wrapped condition; keep looking up.
        }
        return line;
    }
    if (trimmed.starts_with(')') || trimmed.starts_with(']')) {
        // Just after the bracket, so that it is the char before the offset.
        uint64_t bracket =
            text.line_to_char(line) +
            platform::utf8_char_count(std::string_view(own).substr(0, size_t(trimmed.data() - own.data())));
        // The pair counts only if this bracket is its closing end and the opening line has the
        // same indentation; otherwise the line names itself.
        if (auto range = text.matching_bracket(bracket + 1, STICKY_BRACKET_BUDGET);
            range && range->second == bracket) {
            uint64_t open_line = text.char_to_line(range->first);
            if (line_indent_width(scope_line_text(text, open_line), tab_width) == indent) return open_line;
        }
        return line;
    }
    return line;
}

// The result may lie above `a`, for instance when `a` is a lone "{". A line followed by a lone "{"
// counts as opening the scope if that brace is named by it.
std::optional<uint64_t> scope_header_of_line_itself(Document& doc, uint64_t a, uint64_t tab_width) {
    Lines lines{doc, tab_width};
    if (a >= lines.count()) return std::nullopt;
    if (lines.opens_scope(a)) return scope_header_line(doc.text(), a, tab_width);
    if (a + 1 < lines.count() && trim(lines.at(a + 1)) == "{" &&
        scope_header_line(doc.text(), a + 1, tab_width) == a && lines.opens_scope(a + 1))
        return a;
    return std::nullopt;
}

ScopeState scope_state_for_line(Document& doc, uint64_t n, uint64_t tab_width, const ScopeState* cached) {
    Lines lines{doc, tab_width};
    // A state for n itself is kept: Markdown returns a copy of it, while the indentation walk
    // reads only lines above n and never meets it.
    if (cached && cached->line > n) cached = nullptr;
    return is_markdown(doc) ? markdown_state(lines, n, cached) : indentation_state(lines, n, cached);
}

std::vector<uint64_t> scope_header_rows(Document& doc, const ScopeState& state, uint64_t tab_width) {
    std::vector<uint64_t> rows;
    const uint64_t n = state.line;
    if (is_markdown(doc)) {
        auto headings = state.headings;
        // The state leaves out line n, so a heading there must first close its equals and deeper
        // ones: with levels 1 and 2 above and a level 2 at n, only the 1 remains.
        if (!state.in_fence && n < doc.text().len_lines()) {
            if (auto level = markdown_heading_level(scope_line_text(doc.text(), n)))
                while (!headings.empty() && headings.back().level >= *level)
                    headings.pop_back();
        }
        for (const MarkdownHeadingEntry& h : headings)
            rows.push_back(h.line);
    } else {
        // Two neighbouring entries can name one line: a "{" indented deeper than the line directly
        // above is named by that line, which the walk then finds again.
        for (const ScopeHeaderEntry& h : state.headers)
            if (rows.empty() || rows.back() != h.line) rows.push_back(h.line);
    }
    if (auto own = scope_header_of_line_itself(doc, n, tab_width);
        own && *own < n && (rows.empty() || rows.back() != *own))
        rows.push_back(*own);
    return rows;
}

StickyRows sticky_scroll_rows(Document& doc, std::span<const uint64_t> top_lines, IncludeOwnLine own_line,
                              size_t max_rows, uint64_t tab_width) {
    StickyRows out;
    if (top_lines.empty()) return out;
    Lines lines{doc, tab_width};
    const uint64_t line_count = lines.count();
    // The furthest line the walks may look ahead to; its lexer state answers for the lines before
    // it.
    uint64_t ahead = std::min(top_lines.back() + STICKY_LOOKAHEAD_LINES, line_count - 1);
    out.states_available = doc.lex_state_at(ahead) != syntax::LEX_STATE_UNKNOWN;

    // Cached states hold line numbers and indentation widths, so an edit or another tab width
    // voids them.
    if (doc.paint_cache_version != doc.version() || doc.paint_cache_key != tab_width) {
        doc.paint_cache.clear();
        doc.paint_cache_version = doc.version();
        doc.paint_cache_key = tab_width;
    }

    size_t kept = 0;
    while (kept < top_lines.size() && top_lines[kept] < line_count)
        ++kept;
    std::vector<std::vector<uint64_t>> headers(kept);
    for (size_t v = 0; v < kept; ++v) {
        const uint64_t u = top_lines[v];
        const ScopeState* cached = nullptr;
        for (const ScopeState& s : doc.paint_cache)
            if (s.line <= u && (!cached || s.line > cached->line)) cached = &s;
        ScopeState state = scope_state_for_line(doc, u, tab_width, cached);
        headers[v] = scope_header_rows(doc, state, tab_width);
        // Stored at once so that the next top line can resume from it. The push may move the
        // elements `cached` points to, so it must follow the last use of that pointer.
        doc.paint_cache.push_back(std::move(state));
    }
    auto& cache = doc.paint_cache;
    std::stable_sort(cache.begin(), cache.end(),
                     [](const ScopeState& a, const ScopeState& b) { return a.line < b.line; });
    // std::unique drops only neighbouring duplicates, hence the sort before it. The trim below
    // then keeps the states with the highest lines.
    cache.erase(std::unique(cache.begin(), cache.end(),
                            [](const ScopeState& a, const ScopeState& b) { return a.line == b.line; }),
                cache.end());
    if (cache.size() > STICKY_CACHE_ENTRIES) cache.erase(cache.begin(), cache.end() - STICKY_CACHE_ENTRIES);

    // Row v shows header v of the line at row v, because the rows above it cover the earlier
    // lines. The loop stops at the first row whose line is not nested deeply enough.
    for (size_t v = 0; v < std::min(max_rows, kept); ++v) {
        const uint64_t top = top_lines[v];
        std::vector<uint64_t> h = headers[v];
        if (own_line == IncludeOwnLine::Yes && h.size() == v) {
            auto own = scope_header_of_line_itself(doc, top, tab_width);
            if (own && *own == top && (h.empty() || h.back() != top)) h.push_back(top);
        }
        if (h.size() <= v) break;
        bool same_prefix = true;
        for (size_t i = 0; i < v; ++i)
            same_prefix = same_prefix && h[i] == out.rows[i].header_line;
        // The line at this row lies in other scopes than those pinned above it, so a deeper header
        // would not belong under them.
        if (!same_prefix) break;

        StickyRow row;
        row.header_line = h[v];
        uint64_t bound = std::min(top + STICKY_LOOKAHEAD_LINES, line_count);
        ScopeEnd end = is_markdown(doc) ? markdown_scope_end(lines, row.header_line, bound)
                                        : indentation_scope_end(lines, row.header_line, top, bound);
        row.end_known = end.known;
        row.last_line = end.last_line;
        row.last_row = v;
        for (size_t r = v; r < kept; ++r) {
            const auto& hr = headers[r];
            if (top_lines[r] == row.header_line ||
                std::find(hr.begin(), hr.end(), row.header_line) != hr.end())
                row.last_row = r;
        }
        row.ends_in_view = row.last_row + 1 < kept;
        out.rows.push_back(row);
    }
    // Lines with unknown states were taken as code, so these results must not feed later calls.
    if (!out.states_available) doc.paint_cache.clear();
    return out;
}

} // namespace zand::editor
