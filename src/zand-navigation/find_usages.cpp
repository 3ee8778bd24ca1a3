/*
 * Filters raw search hits down to real usages of a word. collect_usages takes a file's text from
 * the open documents or from disk and passes it with the hits to keep_usages_in_text, which picks
 * the language, turns the matches into positions and asks classify_usages or token_kinds_at for a
 * verdict per position. Both of those visit positions in line order, so a line is lexed once, and
 * write answers back under the caller's index, which keeps verdicts and matches parallel.
 * merge_usage_results_by_file is a separate step over places, joining neighbours that share a
 * line.
 */
#include "zand-navigation/find_usages.h"

#include "zand-config/whole_file.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/rope_line_walk.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_state_cache.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace zand::navigation {

using namespace zand::editor;
using namespace zand::workspace;

namespace {

using syntax::Language;
using syntax::TokenKind;

// The full lower-case mapping of one char (ICU gives at most three chars);
// ASCII is folded directly.
struct LowerMapping {
    // Zero-filled, because the defaulted comparison covers all three slots: unused ones must be
    // equal for two mappings to be equal.
    std::array<char32_t, 3> chars{};
    uint8_t len = 0;
    bool operator==(const LowerMapping&) const = default;
};

// A mapping is compared as a whole: U+0130 lowers to "i" plus U+0307, two chars, and so does not
// equal a plain "i" of length 1.
LowerMapping lower_mapping(char32_t c) {
    LowerMapping out;
    if (c < 0x80) {
        out.chars[0] = (c >= U'A' && c <= U'Z') ? c + 32 : c;
        out.len = 1;
        return out;
    }
    std::string lowered = platform::to_lower(platform::utf8_encode(c));
    platform::utf8_for_each(lowered, [&](char32_t l, size_t, size_t) {
        // The size test keeps the write inside the array should a mapping be longer than three
        // chars.
        if (out.len < out.chars.size()) out.chars[out.len++] = l;
    });
    return out;
}

// The exact comparison comes first, so the mapping, which allocates strings for chars outside
// ASCII, is computed just for unequal chars in a case-insensitive search.
bool chars_equal(char32_t a, char32_t b, bool case_insensitive) {
    if (a == b) return true;
    if (!case_insensitive) return false;
    return lower_mapping(a) == lower_mapping(b);
}

bool in_chars(Language::Chars set, char32_t c) {
    return set.find(c) != Language::Chars::npos;
}

// A line's chars without its break.
std::u32string line_chars(const platform::Rope& text, uint64_t line) {
    std::string s = text.line_string(size_t(line));
    // A loop rather than one test, so both chars of a CR LF break go.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return platform::utf8_to_u32(s);
}

// Indexes of the positions in (line, column) order, ties in caller order.
std::vector<size_t> line_order(std::span<const UsagePosition> positions) {
    std::vector<size_t> order(positions.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indexes, not positions, so that answers can be stored in the caller's order. Positions
    // (5,2), (1,7), (1,3) give the order 2, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const UsagePosition &x = positions[a], &y = positions[b];
        return x.line != y.line ? x.line < y.line : x.char_in_line < y.char_in_line;
    });
    return order;
}

bool is_literal(uint8_t kind) {
    return kind == uint8_t(TokenKind::String);
}
bool is_comment(uint8_t kind) {
    return kind == uint8_t(TokenKind::Comment);
}

} // namespace

UsageWord make_usage_word(std::string_view name, DefinitionMatcher matcher,
                          const syntax::Language& language) {
    // Read before the matcher is moved from in the next statement.
    const bool case_insensitive = matcher.case_insensitive;
    // The word keeps the address of the language, so the language must outlive it.
    return UsageWord{platform::utf8_to_u32(name), std::move(matcher), &language, case_insensitive};
}

bool UsageWord::occurs_at(std::u32string_view line, uint64_t column) const {
    const Language& origin = *language;
    uint64_t len = chars.size();
    // Written as a subtraction after the column check so that nothing wraps. With a line of 10
    // chars and column 8, two chars remain and a word of three is refused.
    if (column > line.size() || len > line.size() - column) return false;
    for (uint64_t i = 0; i < len; ++i)
        if (!chars_equal(chars[i], line[column + i], case_insensitive)) return false;
    // The neighbours are judged by the origin language's word and prefix chars, even when the line
    // comes from a file in another language. At column 0 there is no char before, and that side
    // passes.
    if (column > 0) {
        char32_t before = line[column - 1];
        if (syntax::is_word_char(origin, before) || in_chars(origin.word_prefix_chars, before)) return false;
    }
    if (column + len < line.size()) {
        char32_t after = line[column + len];
        if (syntax::is_word_char(origin, after) || in_chars(origin.word_suffix_chars, after)) return false;
    }
    return true;
}

std::vector<UsagePosition> rope_word_occurrences(const UsageWord& word, const platform::Rope& text) {
    std::vector<UsagePosition> out;
    // An empty word has no first char to read below, so it must leave here.
    if (word.chars.empty()) return out;
    char32_t first = word.chars.front();
    std::u32string chars;
    auto visit = [&](uint64_t line, uint64_t, std::string_view line_text) {
        chars.clear();
        platform::utf8_for_each(line_text, [&](char32_t c, size_t, size_t) { chars.push_back(c); });
        // Comparing the first char is a cheap filter before the full test. The scan advances one
        // column after a hit too, rather than jumping past the word.
        for (uint64_t column = 0; column < chars.size(); ++column)
            if (chars_equal(first, chars[column], word.case_insensitive) && word.occurs_at(chars, column))
                out.push_back({line, column});
        return ScanStep::Continue;
    };
    visit_rope_lines(text, 0, UINT64_MAX, visit);
    return out;
}

std::vector<uint8_t> token_kinds_at(const platform::Rope& text, const Language& language,
                                    std::span<const UsagePosition> positions) {
    // Positions skipped below keep this value: those past the last line, on a line with no known
    // lex state, or between tokens.
    std::vector<uint8_t> kinds(positions.size(), NO_TOKEN_KIND);
    syntax::LexStateCache cache = syntax::LexStateCache::new_cache(language);
    std::vector<syntax::Token> tokens;
    std::optional<uint64_t> lexed_line; // whose tokens `tokens` holds
    bool line_known = false;            // the cache had a state for it
    for (size_t index : line_order(positions)) {
        const UsagePosition& at = positions[index];
        if (at.line >= text.len_lines()) continue;
        // An empty optional differs from every line number, so the first position lexes its line.
        // Later positions on that line reuse the tokens, which works because the order groups
        // them.
        if (lexed_line != at.line) {
            lexed_line = at.line;
            tokens.clear();
            // The state at the start of the line carries what earlier lines left open, so it has
            // to be found before the line can be lexed alone.
            syntax::LexState state = state_at(cache, text, at.line, UNLIMITED_LEX_LOOKAHEAD);
            line_known = state != syntax::LEX_STATE_UNKNOWN;
            if (line_known) {
                std::u32string chars = line_chars(text, at.line);
                syntax::LexContext context(std::span<const char32_t>(chars.data(), chars.size()), language,
                                           &tokens);
                (void)syntax::lex_chars(context, state);
            }
        }
        if (!line_known) continue;
        for (const syntax::Token& token : tokens) {
            // Token ranges are half open: a token from 4 to 9 covers columns 4 to 8, and column 9
            // belongs to whatever follows.
            if (token.start <= at.char_in_line && token.end > at.char_in_line) {
                kinds[index] = uint8_t(token.kind);
                break;
            }
        }
    }
    return kinds;
}

std::vector<bool> classify_usages(const UsageWord& word, const Language& file_language,
                                  const platform::Rope& text, std::span<const UsagePosition> positions) {
    std::vector<bool> usages(positions.size(), false);
    const Language& origin = *word.language;
    // Checked before any lexing, so a file in an unrelated language costs nothing and has no
    // usages.
    if (!syntax::languages_related(origin.id, file_language.id)) return usages;
    bool literals_count = origin.is_stylesheet || origin.is_markup;
    std::vector<uint8_t> kinds = token_kinds_at(text, file_language, positions);
    // Each line is read and tested for a definition once, however many hits it holds.
    std::optional<uint64_t> line_read;
    std::u32string chars;
    std::optional<DefinitionHit> definition;
    for (size_t index : line_order(positions)) {
        const UsagePosition& at = positions[index];
        if (at.line >= text.len_lines()) continue;
        if (line_read != at.line) {
            line_read = at.line;
            chars = line_chars(text, at.line);
            definition = word.definition.match_line(platform::u32_to_utf8(chars));
        }
        uint8_t kind = kinds[index];
        // Just the name at the reported column is the definition. In "foo = foo + 1", a definition
        // hit at column 0 leaves the "foo" at column 6 a usage.
        bool is_definition = definition && definition->column == at.char_in_line;
        bool excluded_kind = is_comment(kind) || (is_literal(kind) && !literals_count);
        // A position without a token kind is neither comment nor literal, so it still passes if
        // the word occurs there as a whole word.
        usages[index] = !is_definition && !excluded_kind && word.occurs_at(chars, at.char_in_line);
    }
    return usages;
}

std::optional<FileMatches> keep_usages_in_text(FileMatches result, const platform::Rope& text,
                                               const UsageWord& word, bool classify) {
    std::string name = platform::utf8_lossy(platform::path_file_name(result.path));
    std::string first_line = text.line_string(0);
    while (!first_line.empty() && (first_line.back() == '\n' || first_line.back() == '\r'))
        first_line.pop_back();
    const Language& language = syntax::language_for_file(name, first_line);

    // Entry i stands for match i; the filtering below relies on the two lists staying parallel.
    std::vector<UsagePosition> positions;
    positions.reserve(result.matches.size());
    for (const SearchMatch& match : result.matches)
        positions.push_back({match.line, match.start_column});
    std::vector<bool> pass(positions.size());
    if (classify) {
        pass = classify_usages(word, language, text, positions);
    } else {
        // Without classify, word boundaries, definitions and related languages are not looked at,
        // and literals are dropped even in markup and style sheets.
        std::vector<uint8_t> kinds = token_kinds_at(text, language, positions);
        for (size_t i = 0; i < kinds.size(); ++i)
            pass[i] = !is_literal(kinds[i]) && !is_comment(kinds[i]);
    }
    // Compacts in place. The write index cannot pass the read index, so no unread match is
    // overwritten: flags 0, 1, 1 move matches 1 and 2 to slots 0 and 1, and the list is cut to 2.
    size_t out = 0;
    for (size_t i = 0; i < result.matches.size(); ++i)
        if (pass[i]) result.matches[out++] = result.matches[i];
    result.matches.resize(out);
    if (result.matches.empty()) {
        drop_file_matches(std::move(result));
        return std::nullopt;
    }
    return result;
}

std::vector<FileMatches> collect_usages(std::vector<FileMatches> results, const UsageWord& word,
                                        bool classify, const OpenDocumentsSnapshot& open_documents) {
    std::vector<FileMatches> kept;
    kept.reserve(results.size());
    for (FileMatches& result : results) {
        platform::Rope text;
        // The open document's text takes precedence over the file on disk, which may differ from
        // it.
        if (auto open = open_documents.find(result.path); open != open_documents.end()) {
            text = open->second;
        } else {
            platform::ErrorOr<std::string> bytes = config::read_whole_file(result.path);
            if (!bytes || !platform::utf8_is_valid(*bytes)) {
                // Gone or not text since the search: its hits stay as found.
                kept.push_back(std::move(result));
                continue;
            }
            text = platform::Rope(*bytes);
        }
        if (std::optional<FileMatches> confirmed =
                keep_usages_in_text(std::move(result), text, word, classify))
            kept.push_back(std::move(*confirmed));
    }
    return kept;
}

namespace {

// The line column of a place's preview char 0 (a "…" there stands for the
// char before the first shown one), known from its column and first
// highlight.
std::optional<int64_t> preview_base(const Place& place) {
    // A place at column 300 whose first highlight starts at 41 has base 259: preview char 0 stands
    // for line column 259.
    if (!place.column || place.highlights.empty()) return std::nullopt;
    return int64_t(*place.column) - int64_t(place.highlights.front().start);
}

} // namespace

void merge_usage_results_by_file(std::vector<Place>& places) {
    size_t out = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        // Compares with the last kept place alone, so places on one line merge fully just when
        // they arrive next to each other.
        if (out > 0 && places[out - 1].line == places[i].line &&
            platform::paths_equal(places[out - 1].path, places[i].path)) {
            Place& into = places[out - 1];
            // Two matches far apart on a long line have previews cut at
            // different places: the later highlights move onto the kept preview.
            int64_t shift = 0;
            std::optional<int64_t> into_base = preview_base(into), base = preview_base(places[i]);
            // With a kept base of 0 and a later base of 259, a highlight from 41 to 44 becomes 300
            // to 303 on the kept preview.
            if (into_base && base) shift = *base - *into_base;
            for (PreviewRange range : places[i].highlights) {
                if (shift != 0 && int64_t(range.start) + shift >= 0) {
                    range.start = uint64_t(int64_t(range.start) + shift);
                    range.end = uint64_t(int64_t(range.end) + shift);
                }
                // Appending leaves the kept place's first highlight in front, so its base stays
                // the same for further merges.
                into.highlights.push_back(range);
            }
            continue;
        }
        // The test avoids moving a place onto itself while nothing has been merged yet.
        if (out != i) places[out] = std::move(places[i]);
        ++out;
    }
    places.resize(out);
}

} // namespace zand::navigation
