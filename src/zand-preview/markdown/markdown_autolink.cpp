#include "zand-preview/markdown/markdown_autolink.h"

#include "zand-preview/markdown/emoji_shortcodes.h"
#include "zand-preview/markdown/markdown_chars.h"
#include "zand-preview/markdown/markdown_source_map.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <string_view>

namespace zand::preview {
namespace {

bool is_shortcode_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '_';
}

bool untouchable(StyleFlags flags) {
    return (flags & (style::CODE | style::MATH)) != 0;
}

// ---- bare addresses ----

constexpr char32_t OBJECT_REPLACEMENT_CHAR = 0xFFFC;

// An address stops at white space, "<", an inline image or a CJK char.
bool stops_address(char32_t c) {
    return c == '<' || c == OBJECT_REPLACEMENT_CHAR || is_cjk(c) || platform::is_white_space(c);
}

bool may_precede_address(char32_t c) {
    return c == '(' || c == '*' || c == '_' || c == '~' || is_cjk(c) || platform::is_white_space(c);
}

bool is_trailing_punctuation(char c) {
    return std::string_view(")?!.,:*_~'\"").find(c) != std::string_view::npos;
}

bool ends_host(char c) {
    return c == '/' || c == '?' || c == '#' || c == ':';
}

bool is_host_char(char32_t c) {
    return c == '-' || c == '_' || c == '.' || platform::is_alphanumeric(c);
}

// The prefix that starts at `i` ("https://", "http://" or "www."), by length.
size_t address_prefix_at(std::string_view text, size_t i, size_t end) {
    std::string_view rest = text.substr(i, end - i);
    if (rest.starts_with("https://")) return 8;
    if (rest.starts_with("http://")) return 7;
    if (rest.starts_with("www.")) return 4;
    return 0;
}

// What the candidates of one stretch (a run of chars without a stopping
// char) share, found once per stretch: where the address text ends, the
// trailing punctuation, the parentheses, and forward pointers for the host
// check. Candidates come in ascending order, so every pointer only moves on.
class Stretch {
  public:
    Stretch(std::string_view text, size_t segment_end, uint64_t* steps)
        : m_text(text), m_segment_end(segment_end), m_steps(steps) {}
    ~Stretch() {
        if (m_steps) *m_steps += m_work;
    }
    Stretch(const Stretch&) = delete;
    Stretch& operator=(const Stretch&) = delete;

    // Whether `prefix_end` lies in the stretch found last; else finds the
    // stretch that starts there.
    void enter(size_t prefix_end) {
        if (m_valid && prefix_end >= m_origin && prefix_end <= m_end) return;
        m_valid = true;
        m_origin = prefix_end;
        m_end = prefix_end;
        ++m_work;
        while (m_end < m_segment_end) {
            ++m_work;
            auto step = platform::utf8_decode(m_text, m_end);
            if (stops_address(step.cp)) break;
            m_end += step.len;
        }
        m_trimmed = m_end;
        while (m_trimmed > m_origin && is_trailing_punctuation(m_text[m_trimmed - 1]))
            --m_trimmed;
        m_tail_closes.clear();
        m_work += 2 * (m_end - m_origin);
        for (size_t i = m_trimmed; i < m_end; ++i)
            if (m_text[i] == ')') m_tail_closes.push_back(i);
        m_total_opens = m_total_closes = 0;
        for (size_t i = m_origin; i < m_trimmed; ++i) {
            m_total_opens += m_text[i] == '(';
            m_total_closes += m_text[i] == ')';
        }
        m_counted_to = m_origin;
        m_opens_before = m_closes_before = 0;
        m_end_of_host = m_bad = m_dot = Memo{};
    }

    // The address end for a candidate whose prefix ends at `prefix_end`, or
    // none when nothing follows the prefix once trailing punctuation goes.
    std::optional<size_t> address_end(size_t prefix_end) {
        if (m_trimmed <= prefix_end) return std::nullopt;
        m_work += 1 + (prefix_end > m_counted_to ? prefix_end - m_counted_to : 0);
        for (; m_counted_to < prefix_end; ++m_counted_to) {
            m_opens_before += m_text[m_counted_to] == '(';
            m_closes_before += m_text[m_counted_to] == ')';
        }
        int64_t opens = int64_t(m_total_opens - m_opens_before);
        int64_t closes = int64_t(m_total_closes - m_closes_before);
        size_t end = m_trimmed;
        if (opens > closes) {
            size_t k = std::min<size_t>(size_t(opens - closes), m_tail_closes.size());
            if (k > 0) end = m_tail_closes[k - 1] + 1;
        }
        return end;
    }

    // The host (after the prefix, up to "/", "?", "#", ":" or the address
    // end) is not empty and holds only letters, digits, "-", "_" and "."
    // (and, for "www.", a ".").
    bool host_ok(size_t prefix_end, size_t address_end, bool needs_dot) {
        size_t host_end = std::min(
            forward(m_end_of_host, prefix_end, [&](size_t i) { return ends_host(m_text[i]); }), address_end);
        if (host_end <= prefix_end) return false;
        size_t bad = forward(m_bad, prefix_end,
                             [&](size_t i) { return !is_host_char(platform::utf8_decode(m_text, i).cp); });
        if (bad < host_end) return false;
        if (!needs_dot) return true;
        return forward(m_dot, prefix_end, [&](size_t i) { return m_text[i] == '.'; }) < host_end;
    }

  private:
    // The answer to the last "first position at or after `from` where
    // `hit` holds (or the stretch end)". A later `from` up to that answer
    // has the same answer; past it, only new bytes are searched.
    struct Memo {
        bool valid = false;
        size_t from = 0, next = 0;
    };
    template <class Hit> size_t forward(Memo& memo, size_t from, Hit hit) {
        if (memo.valid && from >= memo.from && from <= memo.next) return memo.next;
        size_t i = from;
        while (i < m_end && !hit(i)) {
            i += platform::utf8_decode(m_text, i).len;
            ++m_work;
        }
        ++m_work;
        memo = Memo{true, from, i};
        return i;
    }

    std::string_view m_text;
    size_t m_segment_end;
    uint64_t* m_steps;
    uint64_t m_work = 0;
    bool m_valid = false;
    size_t m_origin = 0, m_end = 0, m_trimmed = 0;
    std::vector<size_t> m_tail_closes;
    uint64_t m_total_opens = 0, m_total_closes = 0;
    size_t m_counted_to = 0;
    uint64_t m_opens_before = 0, m_closes_before = 0;
    Memo m_end_of_host, m_bad, m_dot;
};

} // namespace

void replace_emoji_shortcodes(InlineText& t, uint64_t* steps) {
    uint64_t work = t.text.size() / 16 + 1;
    if (t.text.find(':') == std::string::npos) {
        if (steps) *steps += work;
        return;
    }
    const std::string& text = t.text;
    std::string out;
    out.reserve(text.size());
    std::vector<StyleSpan> spans;
    spans.reserve(t.spans.size());
    std::vector<TextReplacement> replaced;
    size_t segment_start = 0;
    for (const StyleSpan& span : t.spans) {
        size_t segment_end = size_t(std::min<uint64_t>(span.end, text.size()));
        if (segment_end < segment_start) segment_end = segment_start;
        std::string_view seg(text.data() + segment_start, segment_end - segment_start);
        if (untouchable(span.flags)) {
            out.append(seg);
        } else {
            size_t i = 0;
            while (true) {
                size_t colon = seg.find(':', i);
                if (colon == std::string_view::npos) break;
                size_t name_end = colon + 1;
                while (name_end < seg.size() && is_shortcode_char(seg[name_end]))
                    ++name_end;
                work += name_end - i + 1;
                if (name_end > colon + 1 && name_end < seg.size() && seg[name_end] == ':') {
                    work += 11 * (name_end - colon); // a binary search of about 11 comparisons
                    if (auto emoji = lookup_emoji(seg.substr(colon + 1, name_end - colon - 1))) {
                        out.append(seg.substr(i, colon - i));
                        out.append(*emoji);
                        replaced.push_back(TextReplacement{segment_start + colon,
                                                           segment_start + name_end + 1, emoji->size()});
                        i = name_end + 1;
                        continue;
                    }
                }
                // A failed candidate's closing colon may open the next one.
                out.append(seg.substr(i, colon + 1 - i));
                i = colon + 1;
            }
            out.append(seg.substr(i));
        }
        spans.push_back(StyleSpan{out.size(), span.flags, span.link});
        segment_start = segment_end;
    }
    if (steps) *steps += work + replaced.size();
    if (replaced.empty()) return;
    out.append(std::string_view(text).substr(segment_start)); // past the last run, should any be
    splice_source_map_all(t.source_map, replaced);
    t.text = std::move(out);
    t.spans = std::move(spans);
}

void link_bare_urls(InlineText& t, uint64_t* steps) {
    const std::string& text = t.text;
    if (steps) *steps += text.size() / 16 + 1;
    if (text.find("http") == std::string::npos && text.find("www.") == std::string::npos) return;
    std::vector<StyleSpan> spans;
    spans.reserve(t.spans.size());
    size_t segment_start = 0;
    for (const StyleSpan& span : t.spans) {
        size_t segment_end = size_t(std::min<uint64_t>(span.end, text.size()));
        if (segment_end < segment_start) segment_end = segment_start;
        if (span.link != 0 || untouchable(span.flags)) {
            spans.push_back(span);
            segment_start = segment_end;
            continue;
        }
        Stretch stretch(text, segment_end, steps);
        size_t pos = segment_start, search = segment_start;
        while (search < segment_end) {
            size_t start = search, prefix = 0;
            if (steps) ++*steps;
            for (; start < segment_end; ++start) {
                char c = text[start];
                if ((c == 'h' || c == 'w') && (prefix = address_prefix_at(text, start, segment_end)) != 0)
                    break;
            }
            if (steps) *steps += start - search;
            if (prefix == 0) break;
            size_t prefix_end = start + prefix;
            search = prefix_end; // where scanning goes on when this candidate fails
            if (start > 0) {
                size_t len = platform::utf8_prev_len(text, start);
                if (!may_precede_address(platform::utf8_decode(text, start - len).cp)) continue;
            }
            stretch.enter(prefix_end);
            auto end = stretch.address_end(prefix_end);
            bool www = prefix == 4;
            if (!end || !stretch.host_ok(prefix_end, *end, www)) continue;
            std::string_view address(text.data() + start, *end - start);
            t.links.push_back(www ? "http://" + std::string(address) : std::string(address));
            uint16_t number = uint16_t(std::min<size_t>(t.links.size(), MAX_LINK_NUMBER));
            if (start > pos) spans.push_back(StyleSpan{start, span.flags, span.link});
            spans.push_back(StyleSpan{*end, span.flags, number});
            pos = search = *end;
        }
        if (pos < segment_end) spans.push_back(StyleSpan{segment_end, span.flags, span.link});
        segment_start = segment_end;
    }
    t.spans = std::move(spans);
}

void autolink_and_emoji(InlineText& text, uint64_t* steps) {
    replace_emoji_shortcodes(text, steps);
    link_bare_urls(text, steps);
}

} // namespace zand::preview
