#include "zand-preview/markdown/markdown_source_map.h"

#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zand::preview {
namespace {

constexpr uint64_t RUN_LIMIT = uint64_t(1) << 32;
constexpr uint64_t SEARCH_WINDOW = 4096;

// A byte that is not a continuation byte always starts a char; only at a
// continuation byte does the decoder's rule need asking.
bool is_char_boundary(std::string_view s, size_t pos) {
    if (pos == 0 || pos >= s.size()) return true;
    if (!platform::utf8_is_continuation(static_cast<unsigned char>(s[pos]))) return true;
    return platform::utf8_floor_char_boundary(s, pos) == pos;
}

// The end of a search window: min(end, limit, source length), moved back to
// a char boundary.
size_t window_end(std::string_view source, uint64_t end, uint64_t limit) {
    size_t e = size_t(std::min({end, limit, uint64_t(source.size())}));
    return is_char_boundary(source, e) ? e : platform::utf8_floor_char_boundary(source, e);
}

size_t find_in(std::string_view hay, size_t from, size_t to, std::string_view needle) {
    if (to < from || to - from < needle.size()) return std::string_view::npos;
    const void* at = memmem(hay.data() + from, to - from, needle.data(), needle.size());
    return at ? size_t(static_cast<const char*>(at) - hay.data()) : std::string_view::npos;
}

} // namespace

void record_source_run(std::vector<SourceRun>& map, uint64_t t, uint64_t s, uint64_t len) {
    if (t >= RUN_LIMIT || s >= RUN_LIMIT || len >= RUN_LIMIT) return;
    if (!map.empty()) {
        SourceRun& last = map.back();
        if (last.len > 0 && t == uint64_t(last.text_offset) + last.len &&
            s == uint64_t(last.source_offset) + last.len && uint64_t(last.len) + len < RUN_LIMIT) {
            last.len = uint32_t(last.len + len);
            return;
        }
        if (last.len == 0 && last.text_offset == t) {
            last = SourceRun{uint32_t(t), uint32_t(s), uint32_t(len)};
            return;
        }
    }
    map.push_back(SourceRun{uint32_t(t), uint32_t(s), uint32_t(len)});
}

size_t SourceSearchCache::find_char(std::string_view source, std::string_view needle, size_t from, size_t to,
                                    uint64_t& steps) {
    uint32_t key = 0;
    std::memcpy(&key, needle.data(), std::min<size_t>(needle.size(), 4));
    Entry& e = m_entries[key];
    size_t m = needle.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        ++steps;
        if (e.scanned_to == 0 || e.from > from) e = Entry{from, from, SIZE_MAX};
        if (e.found == SIZE_MAX && e.scanned_to < to) {
            // Only bytes past what was searched before are new (an occurrence
            // may straddle the old end).
            size_t resume = std::max(e.from, e.scanned_to >= m - 1 ? e.scanned_to - (m - 1) : 0);
            size_t r = find_in(source, resume, to, needle);
            steps += (r == std::string_view::npos ? to : r + m) - resume;
            e.scanned_to = to;
            e.found = r == std::string_view::npos ? SIZE_MAX : r;
        }
        if (e.found == SIZE_MAX) return std::string_view::npos;
        if (e.found >= from) return e.found + m <= to ? e.found : std::string_view::npos;
        e = Entry{}; // the entry's occurrence lies before `from`: search again from there
    }
    return std::string_view::npos;
}

void append_source_runs(std::vector<SourceRun>& map, uint64_t t0, std::string_view text,
                        std::string_view source, uint64_t& cursor, uint64_t limit, SourceSearchCache& cache,
                        uint64_t& steps) {
    size_t n = text.size();
    if (n == 0) return;
    uint64_t c = cursor;
    bool cursor_ok = c <= source.size() && is_char_boundary(source, size_t(c));
    // The whole text at once (for a single char the char-by-char search
    // below is the same search).
    if (cursor_ok && n > 1) {
        size_t we = window_end(source, c + n + SEARCH_WINDOW, limit);
        if (c <= we) {
            size_t w = std::string_view::npos;
            if (we - c >= n && std::memcmp(source.data() + c, text.data(), n) == 0) {
                w = size_t(c);
                steps += n;
            } else {
                steps += we - c + n;
                w = find_in(source, size_t(c), we, text);
            }
            if (w != std::string_view::npos) {
                record_source_run(map, t0, w, n);
                cursor = w + n;
                return;
            }
        }
    }
    // Char by char.
    size_t k = 0;
    while (k < n) {
        size_t m = platform::utf8_decode(text, k).len;
        std::string_view ch = text.substr(k, m);
        size_t w = std::string_view::npos;
        if (c <= source.size() && is_char_boundary(source, size_t(c))) {
            size_t we = window_end(source, c + SEARCH_WINDOW, limit);
            // Short windows are searched directly; the cache pays off on long ones.
            if (c < we && we - c <= 64) {
                steps += we - c;
                w = find_in(source, size_t(c), we, ch);
            } else if (c < we) {
                w = cache.find_char(source, ch, size_t(c), we, steps);
            }
        }
        ++steps;
        if (w != std::string_view::npos) {
            record_source_run(map, t0 + k, w, m);
            c = w + m;
        } else {
            bool continues = !map.empty() && uint64_t(map.back().text_offset) + map.back().len == t0 + k &&
                             uint64_t(map.back().source_offset) + map.back().len == c;
            if (!continues) record_source_run(map, t0 + k, c, 0);
        }
        k += m;
    }
    cursor = c;
}

void splice_source_map(std::vector<SourceRun>& map, uint64_t a, uint64_t b, uint64_t r) {
    if (map.empty()) return;
    std::vector<SourceRun> out;
    out.reserve(map.size() + 1);
    for (const SourceRun& run : map) {
        if (run.text_offset >= a) break;
        SourceRun cut = run;
        if (uint64_t(cut.text_offset) + cut.len > a) cut.len = uint32_t(a - cut.text_offset);
        out.push_back(cut);
    }
    // The anchor keeps the source position of the replaced text's start, in
    // the last run that starts at or before it. With no such run there is
    // no position to keep, but the runs after the range still move (left
    // where they were, they would map the wrong text).
    if (map.front().text_offset <= a) {
        size_t q = 0;
        for (size_t i = 0; i < map.size() && map[i].text_offset <= a; ++i)
            q = i;
        const SourceRun qr = map[q];
        out.push_back(SourceRun{
            uint32_t(a), uint32_t(qr.source_offset + std::min<uint64_t>(qr.len, a - qr.text_offset)), 0});
    }
    for (const SourceRun& run : map) {
        uint64_t start = run.text_offset, end = start + run.len;
        if (start < b && end <= b) continue;
        if (start < b) {
            uint64_t cut = b - start;
            out.push_back(SourceRun{uint32_t(a + r), uint32_t(run.source_offset + cut), uint32_t(end - b)});
        } else {
            out.push_back(SourceRun{uint32_t(start + a + r - b), run.source_offset, run.len});
        }
    }
    map = std::move(out);
}

void splice_source_map_all(std::vector<SourceRun>& map, std::span<const TextReplacement> reps) {
    if (map.empty() || reps.empty()) return;
    const size_t n = reps.size();

    // Each replacement's anchor keeps the source position of its start: in
    // the last run starting at or before it (none before the first run).
    std::vector<std::optional<uint32_t>> anchor_source(n);
    for (size_t i = 0, k = 0; i < n; ++i) {
        if (reps[i].start < map.front().text_offset) continue;
        while (k + 1 < map.size() && map[k + 1].text_offset <= reps[i].start)
            ++k;
        const SourceRun& q = map[k];
        anchor_source[i] =
            uint32_t(q.source_offset + std::min<uint64_t>(q.len, reps[i].start - q.text_offset));
    }

    std::vector<SourceRun> out;
    out.reserve(map.size() + 2 * n);
    auto emit = [&](int64_t t, uint64_t s, uint64_t len) {
        if (t >= 0 && uint64_t(t) < RUN_LIMIT && s < RUN_LIMIT && len < RUN_LIMIT)
            out.push_back(SourceRun{uint32_t(t), uint32_t(s), uint32_t(len)});
    };
    // Anchors of replacements that start before `pos` go first.
    size_t next_anchor = 0;
    int64_t anchor_shift = 0;
    auto emit_anchors_before = [&](uint64_t pos) {
        for (; next_anchor < n && reps[next_anchor].start < pos; ++next_anchor) {
            const TextReplacement& r = reps[next_anchor];
            if (anchor_source[next_anchor])
                emit(int64_t(r.start) + anchor_shift, *anchor_source[next_anchor], 0);
            anchor_shift += int64_t(r.new_len) - int64_t(r.end - r.start);
        }
    };
    // `shift` is what the replacements ending at or before the current
    // position add to offsets; `j` the first replacement ending after it.
    size_t j = 0;
    int64_t shift = 0;
    auto pass = [&](uint64_t pos) {
        for (; j < n && reps[j].end <= pos; ++j)
            shift += int64_t(reps[j].new_len) - int64_t(reps[j].end - reps[j].start);
    };
    for (const SourceRun& run : map) {
        uint64_t s = run.text_offset, e = s + run.len;
        pass(s);
        if (run.len == 0) {
            if (j < n && reps[j].start <= s) continue; // inside a replaced range
            emit_anchors_before(s);
            emit(int64_t(s) + shift, run.source_offset, 0);
            continue;
        }
        uint64_t cur = s;
        auto piece = [&](uint64_t from, uint64_t to) {
            emit_anchors_before(from);
            emit(int64_t(from) + shift, run.source_offset + (from - s), to - from);
        };
        while (j < n && reps[j].start < e) {
            if (cur < reps[j].start) piece(cur, reps[j].start);
            cur = std::max(cur, reps[j].end);
            if (reps[j].end > e) break;
            pass(reps[j].end);
        }
        if (cur < e) piece(cur, e);
    }
    emit_anchors_before(UINT64_MAX);
    map = std::move(out);
}

namespace {

uint64_t sub0(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

void relative_inline(InlineText& t, uint64_t base) {
    if (t.source_map.empty()) {
        t.source_anchor = sub0(t.source_anchor, base);
        return;
    }
    uint32_t m = UINT32_MAX;
    for (const SourceRun& r : t.source_map)
        m = std::min(m, r.source_offset);
    t.source_anchor = sub0(m, base);
    for (SourceRun& r : t.source_map)
        r.source_offset -= m;
}

} // namespace

void make_offsets_relative(MarkdownBlock& root, uint64_t base) {
    // Nesting in the model stays within about 100 levels (containers beyond
    // that are flattened), but a work list keeps this free of recursion anyway.
    std::vector<MarkdownBlock*> work{&root};
    auto push_children = [&](MarkdownBlocks& children) {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            work.push_back(&*it);
    };
    while (!work.empty()) {
        MarkdownBlock& b = *work.back();
        work.pop_back();
        if (auto* p = b.get<block::Paragraph>()) {
            relative_inline(p->text, base);
        } else if (auto* h = b.get<block::Heading>()) {
            relative_inline(h->text, base);
        } else if (auto* c = b.get<block::CodeBlock>()) {
            uint32_t cb = uint32_t(std::min<uint64_t>(base, UINT32_MAX));
            for (SourceRun& r : c->source_map)
                r.source_offset = r.source_offset > cb ? r.source_offset - cb : 0;
        } else if (auto* q = b.get<block::Quote>()) {
            push_children(q->children);
        } else if (auto* l = b.get<block::List>()) {
            for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) {
                it->task_offset = sub0(it->task_offset, base);
                push_children(it->children);
            }
        } else if (auto* t = b.get<block::Table>()) {
            for (auto& row : t->rows)
                for (auto& cell : row)
                    relative_inline(cell, base);
        } else if (auto* f = b.get<block::FootnoteDefinition>()) {
            push_children(f->children);
        } else if (auto* d = b.get<block::Details>()) {
            relative_inline(d->summary, base);
            push_children(d->children);
        }
    }
}

std::vector<uint64_t> count_block_lines(std::string_view source, const std::vector<SourceRange>& ranges,
                                        size_t body_blocks, uint64_t& steps) {
    std::vector<uint64_t> lines;
    lines.reserve(ranges.size());
    uint64_t pos = 0, count = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        uint64_t want = i < body_blocks ? ranges[i].start : source.size();
        want = std::min<uint64_t>(std::max(want, pos), source.size());
        // Line feeds are counted from the previous position only.
        count += platform::count_line_feeds(source.substr(size_t(pos), size_t(want - pos)));
        steps += want - pos + 1;
        pos = want;
        lines.push_back(count);
    }
    return lines;
}

void sort_and_thin_regions(std::vector<SourceRegion>& regions) {
    std::stable_sort(regions.begin(), regions.end(), [](const SourceRegion& a, const SourceRegion& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<SourceRegion> kept;
    kept.reserve(regions.size());
    for (const SourceRegion& r : regions)
        if (kept.empty() || r.start >= kept.back().end) kept.push_back(r);
    kept.shrink_to_fit();
    regions = std::move(kept);
}

} // namespace zand::preview
