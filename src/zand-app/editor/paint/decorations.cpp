// The bracket pair, the active indent block and the occurrence word of one
// frame.

#include "zand-app/editor/paint/decorations.h"

#include "zand-editor/document.h"
#include "zand-editor/large_line_scan.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zand::app {

// A search without a result is stored too, so a caret with no partner nearby costs one search of
// up to the budget and not one per frame. The cached state counts only when document, version and
// caret all match; a caret move or an edit that changes the version searches again.
std::optional<BracketPair> bracket_pair_at_caret(BracketPairCache& cache, const editor::Document& doc) {
    const uint64_t caret = doc.primary_head;
    if (cache.state != BracketPairCache::State::NotComputed && cache.document == doc.id &&
        cache.version == doc.version() && cache.caret == caret) {
        if (cache.state == BracketPairCache::State::Found) return cache.pair;
        return std::nullopt;
    }
    cache.document = doc.id;
    cache.version = doc.version();
    cache.caret = caret;
    auto found = doc.text().matching_bracket(caret, BRACKET_PAIR_BUDGET);
    if (!found) {
        cache.state = BracketPairCache::State::NoPair;
        cache.pair = {};
        return std::nullopt;
    }
    cache.state = BracketPairCache::State::Found;
    cache.pair = {found->first, found->second};
    return cache.pair;
}

uint64_t indent_unit(const editor::Document& doc, uint64_t tab_width) {
    const editor::Indentation indentation = doc.indentation();
    return indentation.kind == editor::IndentKind::Tabs ? tab_width : indentation.width;
}

namespace {

struct LineIndent {
    uint64_t line = 0;
    uint64_t width = 0;
    // Empty or only spaces and tabs; the block search ignores the width of such a line.
    bool blank = false;
};

// Reads the leading white space of the lines of one run.
struct IndentReader {
    // Shared by the readers of all runs, so the lines of every visible run end up in one list, in
    // document order.
    std::vector<LineIndent>& out;
    uint64_t end = 0;
    uint64_t tab_width = 1;
    editor::ScanStep operator()(uint64_t line, uint64_t, std::string_view text) {
        if (line >= end) return editor::ScanStep::Stop;
        uint64_t width = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            if (text[i] == ' ')
                ++width;
            else if (text[i] == '\t')
                width += tab_width - width % tab_width;
            else
                break;
        }
        out.push_back({line, width, i == text.size()});
        return line + 1 >= end ? editor::ScanStep::Stop : editor::ScanStep::Continue;
    }
};

} // namespace

std::optional<ActiveGuide> active_indent_block(const editor::DocumentText& text,
                                               std::span<const editor::LineRun> visible, uint64_t caret_line,
                                               uint64_t unit, uint64_t tab_width) {
    // The unit is a divisor below.
    if (unit == 0) return std::nullopt;
    std::vector<LineIndent> lines;
    for (const editor::LineRun& run : visible) {
        if (run.start >= run.end) continue;
        IndentReader reader{lines, run.end, std::max<uint64_t>(tab_width, 1)};
        text.visit_lines(run.start, editor::VISIT_LINE_LIMIT, reader);
    }
    auto caret = std::ranges::find(lines, caret_line, &LineIndent::line);
    if (caret == lines.end()) return std::nullopt;
    // From here on the code works with places in `lines`, not line numbers: hidden lines between
    // two runs have no entry, so neighbours in the list need not be neighbours in the document.
    const size_t c = size_t(caret - lines.begin());

    // The reference indent: the first non-blank line at or below the caret.
    uint64_t reference = 0;
    for (size_t i = c; i < lines.size(); ++i)
        if (!lines[i].blank) {
            reference = lines[i].width;
            break;
        }
    std::optional<uint64_t> next_width;
    for (size_t i = c + 1; i < lines.size(); ++i)
        if (!lines[i].blank) {
            next_width = lines[i].width;
            break;
        }
    // The guide is a multiple of the unit. With unit 4, a caret line at 8 above a line at 12 gives
    // guide 8; a caret line at 8 inside its block gives (8 - 1) / 4 * 4 = 4, the level its block
    // hangs from.
    uint64_t guide = 0;
    size_t start = c;
    if (!lines[c].blank && next_width && *next_width > reference) {
        // The caret line heads the block below it.
        guide = reference / unit * unit;
        start = c + 1;
    } else {
        if (reference == 0) return std::nullopt;
        guide = (reference - 1) / unit * unit;
    }
    // Blank lines belong whatever their width, so an empty line inside a block doesn't split it.
    auto belongs = [&](size_t i) { return lines[i].blank || lines[i].width > guide; };
    if (start >= lines.size() || !belongs(start)) return std::nullopt;
    size_t first = start, last = start;
    while (first > 0 && belongs(first - 1))
        --first;
    while (last + 1 < lines.size() && belongs(last + 1))
        ++last;
    // Blank lines at the end were taken in above and are dropped again; a block of nothing but
    // blank lines is none.
    while (last >= first && lines[last].blank) {
        if (last == first) return std::nullopt;
        --last;
    }
    // The end is exclusive, hence the + 1 on the last line's number.
    return ActiveGuide{guide, lines[first].line, lines[last].line + 1};
}

std::optional<editor::CaretWord> occurrence_word(const editor::Document& doc,
                                                 std::span<const editor::LineRun> visible, bool find_shown) {
    if (find_shown) return std::nullopt;
    std::optional<editor::CaretWord> word = editor::word_at_cursor(doc);
    if (!word) return std::nullopt;
    // One probe goes over all runs with only its end moved, so one occurrence in each of two runs
    // adds up to two. The search ends with the run that reaches it.
    editor::VisibleOccurrenceProbe probe = editor::visible_occurrence_probe(*word, 0);
    for (const editor::LineRun& run : visible) {
        if (run.start >= run.end) continue;
        probe.range_end = run.end;
        doc.text().visit_lines(run.start, editor::VISIT_LINE_LIMIT, probe);
        if (probe.total >= 2) return word;
    }
    return std::nullopt;
}

WordHighlight word_highlight_of(const std::optional<editor::CaretWord>& word) {
    WordHighlight highlight;
    if (!word) return highlight;
    highlight.mode = WordHighlightMode::All;
    highlight.needle = word->chars;
    highlight.whole_word = word->whole_word;
    return highlight;
}

} // namespace zand::app
