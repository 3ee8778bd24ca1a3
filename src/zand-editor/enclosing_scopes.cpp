#include "zand-editor/enclosing_scopes.h"

#include "zand-core/display_width.h"
#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <algorithm>

namespace zand::editor {
namespace {

thread_local uint64_t t_lines_read = 0;

// scope_line_text into a buffer kept between calls, valid until the next
// one: the per-keystroke scope search reads lines without allocating.
std::string_view scope_line_view(const DocumentText& text, uint64_t line);

bool is_markdown(const syntax::Language& language) {
    return language.id == "markdown";
}

bool only_blanks(std::string_view line) {
    return !core::first_non_blank_char(line).has_value();
}

// Lines that the indentation rules take as code: not blank, not a comment,
// not inside a multi-line construct.
struct LineShape {
    bool blank = true; // spaces and tabs only
    bool comment = false;
    uint64_t indent = 0;
};

LineShape shape_of(const syntax::Language& language, std::string_view line, uint64_t tab_width) {
    if (only_blanks(line)) return {};
    return {false, starts_with_comment(language, first_chars_after_indent(line)),
            line_indent_width(line, tab_width)};
}

// Code-fence lines among [first, end), counted along one walk.
uint64_t fence_lines_between(const DocumentText& text, uint64_t first, uint64_t end) {
    uint64_t count = 0;
    if (first >= end) return 0;
    auto visit = [&](uint64_t line, uint64_t, std::string_view t) {
        if (line >= end) return ScanStep::Stop;
        ++t_lines_read;
        if (is_code_fence_line(t)) ++count;
        return ScanStep::Continue;
    };
    text.visit_lines(first, VISIT_LINE_LIMIT, visit);
    return count;
}

// The Markdown answer once the heading is known to be outside a fence: the
// first non-blank line after it exists and is no heading of level n or less.
bool heading_section_not_empty(const DocumentText& text, uint64_t line, uint8_t level) {
    bool answer = false;
    auto visit = [&](uint64_t, uint64_t, std::string_view t) {
        ++t_lines_read;
        if (is_blank_line(t)) return ScanStep::Continue;
        auto next = markdown_heading_level(t);
        answer = !next || *next > level;
        return ScanStep::Stop;
    };
    text.visit_lines(line + 1, VISIT_LINE_LIMIT, visit);
    return answer;
}

std::vector<ScopeRange> markdown_scopes(const DocumentText& text) {
    std::vector<ScopeRange> out;
    struct Open {
        uint8_t level;
        uint64_t line;
    };
    std::vector<Open> stack;
    bool in_fence = false;
    uint64_t last_solid = 0; // the last non-blank line so far
    auto pop_until = [&](uint8_t level) {
        while (!stack.empty() && stack.back().level >= level) {
            if (stack.back().line < last_solid) out.push_back({stack.back().line, last_solid, stack.size()});
            stack.pop_back();
        }
    };
    auto visit = [&](uint64_t k, uint64_t, std::string_view t) {
        ++t_lines_read;
        if (is_code_fence_line(t)) {
            in_fence = !in_fence;
        } else if (!in_fence) {
            if (auto n = markdown_heading_level(t)) {
                pop_until(*n);
                stack.push_back({*n, k});
            }
        }
        if (!is_blank_line(t)) last_solid = k;
        return ScanStep::Continue;
    };
    text.visit_lines(0, VISIT_LINE_LIMIT, visit);
    pop_until(0);
    std::sort(out.begin(), out.end(),
              [](const ScopeRange& a, const ScopeRange& b) { return a.header_line < b.header_line; });
    return out;
}

std::vector<ScopeRange> indentation_scopes(const DocumentText& text, const syntax::Language& language,
                                           uint64_t tab_width,
                                           platform::FunctionRef<bool(uint64_t)> in_construct) {
    std::vector<ScopeRange> out;
    struct Open {
        uint64_t header;
        uint64_t last;
        uint64_t indent;
        bool has_body;
    };
    std::vector<Open> stack;
    auto pop = [&] {
        const Open& e = stack.back();
        if (e.has_body) out.push_back({e.header, e.last, stack.size()});
        stack.pop_back();
    };
    auto visit = [&](uint64_t k, uint64_t, std::string_view t) {
        ++t_lines_read;
        LineShape shape = shape_of(language, t, tab_width);
        if (shape.blank) return ScanStep::Continue;
        if (!shape.comment && !in_construct(k)) {
            while (!stack.empty() && stack.back().indent >= shape.indent)
                pop();
            for (Open& e : stack) {
                e.has_body = true;
                e.last = k;
            }
            stack.push_back({k, k, shape.indent, false});
        } else {
            for (Open& e : stack)
                if (e.indent < shape.indent && e.has_body) e.last = k;
        }
        return ScanStep::Continue;
    };
    text.visit_lines(0, VISIT_LINE_LIMIT, visit);
    while (!stack.empty())
        pop();
    std::sort(out.begin(), out.end(),
              [](const ScopeRange& a, const ScopeRange& b) { return a.header_line < b.header_line; });
    return out;
}

// The headings open above `line` (lowest level first) and whether the line
// lies in a fence, walking down from at most SCOPE_LOOKBACK_LINES above it.
std::vector<uint64_t> markdown_headers_around(const DocumentText& text, uint64_t line) {
    struct Open {
        uint8_t level;
        uint64_t line;
    };
    std::vector<Open> stack;
    bool in_fence = false;
    const uint64_t from = line > SCOPE_LOOKBACK_LINES ? line - SCOPE_LOOKBACK_LINES : 0;
    if (from < line) {
        auto visit = [&](uint64_t k, uint64_t, std::string_view t) {
            if (k >= line) return ScanStep::Stop;
            ++t_lines_read;
            if (is_code_fence_line(t)) {
                in_fence = !in_fence;
            } else if (!in_fence) {
                if (auto n = markdown_heading_level(t)) {
                    while (!stack.empty() && stack.back().level >= *n)
                        stack.pop_back();
                    stack.push_back({*n, k});
                }
            }
            return ScanStep::Continue;
        };
        text.visit_lines(from, VISIT_LINE_LIMIT, visit);
    }
    if (stack.empty()) return {};
    // A section holds the line when a non-blank line at or after it comes
    // before the heading that closes the section: so the first non-blank
    // line decides, closing the sections of its level and deeper when it is
    // a heading outside a fence.
    std::optional<uint8_t> closes;
    bool found = false;
    const uint64_t end = std::min(line + SCOPE_LOOKAHEAD_LINES, text.len_lines() - 1) + 1;
    auto ahead = [&](uint64_t k, uint64_t, std::string_view t) {
        if (k >= end) return ScanStep::Stop;
        ++t_lines_read;
        if (is_blank_line(t)) return ScanStep::Continue;
        found = true;
        if (!in_fence && !is_code_fence_line(t)) closes = markdown_heading_level(t);
        return ScanStep::Stop;
    };
    text.visit_lines(line, VISIT_LINE_LIMIT, ahead);
    std::vector<uint64_t> out;
    if (!found) return out;
    for (const Open& e : stack)
        if (!closes || e.level < *closes) out.push_back(e.line);
    return out;
}

// The indentation stack just before `line` is the chain of clean lines that
// each are the nearest above the one before with a smaller indentation,
// starting at the last clean line above it. Of that chain, the lines at or
// after `line` up to the first clean one tell which scopes reach the line.
std::vector<uint64_t> indentation_headers_around(const DocumentText& text, const syntax::Language& language,
                                                 uint64_t line, uint64_t tab_width,
                                                 platform::FunctionRef<bool(uint64_t)> in_construct) {
    struct Open {
        uint64_t header;
        uint64_t indent;
    };
    // Kept between calls, so that a keystroke's search allocates nothing.
    thread_local std::vector<Open> chain; // innermost first
    chain.clear();
    const uint64_t bottom = line > SCOPE_LOOKBACK_LINES ? line - SCOPE_LOOKBACK_LINES : 0;
    for (uint64_t k = line; k-- > bottom;) {
        LineShape shape = shape_of(language, scope_line_view(text, k), tab_width);
        if (shape.blank || shape.comment || in_construct(k)) continue;
        if (!chain.empty() && shape.indent >= chain.back().indent) continue;
        chain.push_back({k, shape.indent});
        if (shape.indent == 0) break;
    }
    if (chain.empty()) return {};
    // The first clean line pops the scopes indented as much or more and
    // extends the rest; comment and continuation lines before it extend the
    // scopes indented less than them that have a body, which all but the
    // innermost have.
    std::optional<uint64_t> clean_indent;
    uint64_t other_indent = 0;
    const uint64_t stop = std::min(line + SCOPE_LOOKAHEAD_LINES, text.len_lines() - 1);
    for (uint64_t k = line; k <= stop; ++k) {
        LineShape shape = shape_of(language, scope_line_view(text, k), tab_width);
        if (shape.blank) continue;
        if (!shape.comment && !in_construct(k)) {
            clean_indent = shape.indent;
            break;
        }
        other_indent = std::max(other_indent, shape.indent);
    }
    std::vector<uint64_t> out;
    for (size_t i = chain.size(); i-- > 0;) {
        const Open& e = chain[i];
        bool holds = (clean_indent && e.indent < *clean_indent) || (i > 0 && e.indent < other_indent);
        if (!holds) break;
        out.push_back(e.header);
    }
    return out;
}

} // namespace

bool is_blank_line(std::string_view line) {
    bool blank = true;
    platform::utf8_for_each(line, [&](char32_t c, size_t, size_t) {
        if (blank && !platform::is_white_space(c)) blank = false;
    });
    return blank;
}

bool is_code_fence_line(std::string_view line) {
    size_t i = 0;
    while (i < line.size()) {
        platform::Utf8Step step = platform::utf8_decode(line, i);
        if (!platform::is_white_space(step.cp)) break;
        i += step.len;
    }
    std::string_view rest = line.substr(i);
    return rest.starts_with("```") || rest.starts_with("~~~");
}

std::optional<uint8_t> markdown_heading_level(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && line[n] == '#')
        ++n;
    if (n == 0 || n > 6) return std::nullopt;
    if (n < line.size() && line[n] != ' ' && line[n] != '\t') return std::nullopt;
    return uint8_t(n);
}

std::string_view first_chars_after_indent(std::string_view line) {
    line.remove_prefix(core::leading_blank_count(line));
    return line.substr(0, platform::utf8_char_to_byte(line.substr(0, 16), 4));
}

bool starts_with_comment(const syntax::Language& language, std::string_view first) {
    for (std::string_view token : language.line_comments)
        if (!token.empty() && first.starts_with(token)) return true;
    return first.starts_with('#') || first.starts_with('*') || first.starts_with("/*");
}

uint64_t line_indent_width(std::string_view line, uint64_t tab_width) {
    return core::rope_slice_prefix_width(line, core::leading_blank_count(line),
                                         size_t(std::max<uint64_t>(tab_width, 1)));
}

std::string scope_line_text(const DocumentText& text, uint64_t line) {
    return std::string(scope_line_view(text, line));
}

namespace {

std::string_view scope_line_view(const DocumentText& text, uint64_t line) {
    ++t_lines_read;
    thread_local std::string out;
    out.clear();
    if (const Rope* rope = text.rope()) {
        // One descent to the line, then its chunks up to its break: the
        // scope walks read many short lines.
        if (line >= rope->len_lines()) return out;
        auto chunks = rope->chunks_at_byte(rope->line_to_byte(size_t(line)));
        while (auto chunk = chunks.next()) {
            std::string_view c = *chunk;
            size_t brk = c.find_first_of("\r\n");
            size_t room = VISIT_LINE_LIMIT - out.size();
            out.append(c.substr(0, std::min({brk, c.size(), room})));
            if (brk != std::string_view::npos || out.size() >= VISIT_LINE_LIMIT) break;
        }
        out.resize(platform::utf8_char_to_byte(out, SCOPE_LINE_CHARS));
        return out;
    }
    uint64_t start = text.line_to_char(line);
    out = text.slice_string(start, start + std::min(text.line_len_chars(line), SCOPE_LINE_CHARS));
    return out;
}

} // namespace

bool starts_in_open_construct(syntax::LexStateCache& cache, const DocumentText& text, uint64_t line) {
    syntax::LexState state =
        text.is_large() ? state_at_large(cache, *text.large(), line) : state_at(cache, *text.rope(), line, 0);
    return state != syntax::LEX_STATE_UNKNOWN && state != 0;
}

bool line_opens_scope(const DocumentText& text, const syntax::Language& language, uint64_t line,
                      uint64_t tab_width, ScopeStateProbe probe) {
    const uint64_t last = text.len_lines() - 1;
    if (line > last) return false;
    if (is_markdown(language)) {
        auto level = markdown_heading_level(scope_line_text(text, line));
        if (!level) return false;
        uint64_t from = line > FENCE_LOOKBACK_LINES ? line - FENCE_LOOKBACK_LINES : 0;
        if (fence_lines_between(text, from, line) % 2 == 1) return false;
        return heading_section_not_empty(text, line, *level);
    }
    LineShape own = shape_of(language, scope_line_view(text, line), tab_width);
    if (own.blank || own.comment || probe(line)) return false;
    uint64_t stop = std::min(line + SCOPE_LOOKAHEAD_LINES, last);
    for (uint64_t k = line + 1; k <= stop; ++k) {
        LineShape next = shape_of(language, scope_line_view(text, k), tab_width);
        if (next.blank || next.comment || probe(k)) continue;
        return next.indent > own.indent;
    }
    return false;
}

bool markdown_heading_opens_section(const DocumentText& text, uint64_t line, FenceCache& cache) {
    if (line >= text.len_lines()) return false;
    auto level = markdown_heading_level(scope_line_text(text, line));
    if (!level) return false;
    uint64_t from = line > FENCE_LOOKBACK_LINES ? line - FENCE_LOOKBACK_LINES : 0;
    uint8_t parity = 0;
    if (cache.parity != 2 && cache.line <= line && line - cache.line <= FENCE_LOOKBACK_LINES) {
        from = cache.line;
        parity = cache.parity;
    }
    parity ^= uint8_t(fence_lines_between(text, from, line) & 1);
    cache = {line, parity};
    if (parity == 1) return false;
    return heading_section_not_empty(text, line, *level);
}

ScopeHeaderWalk::Step scope_header_walk(ScopeHeaderWalk& walk) {
    while (walk.next < walk.end) {
        uint64_t a = walk.next++;
        if (a >= walk.line_count) {
            walk.done = true;
            return {ScopeHeaderWalk::Answer::Done};
        }
        bool opens;
        if (is_markdown(walk.language)) {
            FenceCache fresh;
            opens = markdown_heading_opens_section(walk.text, a, fresh);
        } else {
            opens = line_opens_scope(walk.text, walk.language, a, walk.tab_width, walk.probe);
        }
        if (opens) return {ScopeHeaderWalk::Answer::Header, a};
    }
    return {ScopeHeaderWalk::Answer::Exhausted};
}

std::vector<ScopeRange> compute_scopes(const DocumentText& text, const syntax::Language& language,
                                       uint64_t tab_width,
                                       platform::FunctionRef<bool(uint64_t)> in_construct) {
    if (is_markdown(language)) return markdown_scopes(text);
    return indentation_scopes(text, language, tab_width, in_construct);
}

std::vector<uint64_t> scope_headers_around(const DocumentText& text, const syntax::Language& language,
                                           uint64_t line, uint64_t tab_width,
                                           platform::FunctionRef<bool(uint64_t)> in_construct) {
    if (line >= text.len_lines()) return {};
    if (is_markdown(language)) return markdown_headers_around(text, line);
    return indentation_headers_around(text, language, line, tab_width, in_construct);
}

uint64_t scope_lines_read() {
    return t_lines_read;
}

ScopeList Document::enclosing_scopes(uint64_t tab_width) {
    if (scopes_cache.list && scopes_cache.version == m_version && scopes_cache.tab_width == tab_width)
        return scopes_cache.list;
    const uint64_t last = m_text.len_lines() - 1;
    std::vector<ScopeRange> list;
    if (const Rope* rope = m_text.rope()) {
        state_at(lex, *rope, last, UNLIMITED_LEX_LOOKAHEAD);
        list = compute_scopes(m_text, language(), tab_width, [&](uint64_t line) {
            syntax::LexState s =
                line < lex.states.size() ? lex.states[size_t(line)] : syntax::LEX_STATE_UNKNOWN;
            return s != syntax::LEX_STATE_UNKNOWN && s != 0;
        });
    } else {
        // One walk lexes the lines as it goes, from the plain state at line 0,
        // keeping a bit per line: the state window of a large document would
        // start a walk per line.
        std::vector<bool> open;
        if (language().id != "markdown") {
            syntax::LexState state = 0;
            auto lex_walk = [&](uint64_t, uint64_t, std::string_view t) {
                open.push_back(state != 0);
                state = syntax::lex_line(language(), lex.scratch, t, state);
                return ScanStep::Continue;
            };
            m_text.visit_lines(0, VISIT_LINE_LIMIT, lex_walk);
        }
        list = compute_scopes(m_text, language(), tab_width,
                              [&](uint64_t line) { return line < open.size() && open[size_t(line)]; });
    }
    scopes_cache = {std::make_shared<const std::vector<ScopeRange>>(std::move(list)), m_version, tab_width};
    return scopes_cache.list;
}

std::vector<uint64_t> Document::enclosing_scope_headers(uint64_t line, uint64_t tab_width) {
    ScopeHeadersCache& cache = scope_headers_cache;
    if (cache.valid && cache.version == m_version && cache.tab_width == tab_width && cache.line == line)
        return cache.headers;
    std::vector<uint64_t> headers;
    const uint64_t last = m_text.len_lines() - 1;
    if (const Rope* rope = m_text.rope()) {
        // The lines the search reads are lexed as far as the painter would
        // in one frame; a state still unknown counts as plain, as in the
        // per-line tests.
        if (language().id != "markdown")
            state_at(lex, *rope, std::min(line + SCOPE_LOOKAHEAD_LINES, last), PAINT_LEX_LOOKAHEAD);
        headers = scope_headers_around(m_text, language(), line, tab_width, [&](uint64_t k) {
            syntax::LexState s = k < lex.states.size() ? lex.states[size_t(k)] : syntax::LEX_STATE_UNKNOWN;
            return s != syntax::LEX_STATE_UNKNOWN && s != 0;
        });
    } else {
        headers = scope_headers_around(m_text, language(), line, tab_width,
                                       [&](uint64_t k) { return starts_in_open_construct(lex, m_text, k); });
    }
    cache = {true, m_version, tab_width, line, headers};
    return headers;
}

} // namespace zand::editor
