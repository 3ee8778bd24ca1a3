// The command palette's matching. The list is filtered again on every
// keystroke, so scoring folds each text into one buffer reused for the whole
// list and ranks on the stack: a query costs two vectors, whatever the
// number of commands.

#include "zand-app/input/state/palette.h"
#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <array>

namespace zand::app {

namespace {

constexpr uint32_t SCATTERED_SCORE = 1000;

constexpr bool is_ascii_white_space(char32_t c) {
    return c == U' ' || (c >= U'\t' && c <= U'\r');
}

// Calls emit(ch, position) for each folded char of `text`. A position counts
// every source char, white space and undecodable bytes included, so it
// indexes the text as the painter walks it.
template <class Emit> void for_each_folded(std::string_view text, Emit&& emit) {
    uint32_t position = 0;
    platform::utf8_for_each(text, [&](char32_t c, size_t, size_t) {
        uint32_t at = position++;
        if (c < 0x80) {
            if (is_ascii_white_space(c)) return;
            emit(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c, at);
            return;
        }
        if (platform::is_white_space(c)) return;
        // Every char whose full lower-case form differs from it also has a
        // simple mapping of its own, so the common case needs no string.
        if (c < 0xC0 || platform::simple_lower(c) == c) {
            emit(c, at);
            return;
        }
        std::string lower = platform::to_lower(platform::utf8_encode(c));
        platform::utf8_for_each(lower, [&](char32_t l, size_t, size_t) { emit(l, at); });
    });
}

void fold_into(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    for_each_folded(text, [&](char32_t c, uint32_t) { out.push_back(c); });
}

// The first index of T at which Q occurs whole.
std::optional<size_t> find_contiguous(std::span<const char32_t> query, std::span<const char32_t> folded) {
    if (query.empty() || folded.size() < query.size()) return std::nullopt;
    char32_t first = query.front();
    for (size_t p = 0; p + query.size() <= folded.size(); ++p) {
        if (folded[p] == first && std::equal(query.begin() + 1, query.end(), folded.begin() + p + 1))
            return p;
    }
    return std::nullopt;
}

// Earliest chars in order: calls on_match(index) for each matched char of T
// and tells whether every char of Q was found.
template <class OnMatch>
bool match_scattered(std::span<const char32_t> query, std::span<const char32_t> folded, OnMatch&& on_match) {
    size_t t = 0;
    for (char32_t q : query) {
        while (t < folded.size() && folded[t] != q)
            ++t;
        if (t == folded.size()) return false;
        on_match(t++);
    }
    return true;
}

std::optional<uint32_t> score_folded(std::span<const char32_t> query, std::span<const char32_t> folded) {
    if (std::optional<size_t> p = find_contiguous(query, folded)) return uint32_t(*p);
    size_t first = 0;
    bool matched = match_scattered(query, folded, [&, seen = false](size_t t) mutable {
        if (!seen) first = t;
        seen = true;
    });
    if (!matched) return std::nullopt;
    return SCATTERED_SCORE + uint32_t(first);
}

std::string_view skip_prompt(std::string_view raw_query) {
    size_t start = raw_query.find_first_not_of('>');
    return start == std::string_view::npos ? std::string_view() : raw_query.substr(start);
}

// Commands that only make sense as keys or in one place.
constexpr bool is_left_out_of_palette(Command id) {
    using enum Command;
    return id == ShowAllCommands || id == RecordKeys || id == Quit || (id >= Cut && id <= Paste) ||
           (id >= ColumnSelectUp && id <= ColumnSelectRight) || (id >= FindNext && id <= ToggleRegex) ||
           (id >= ReplaceAllInFiles && id <= FindInFolder);
}

struct PaletteCommands {
    std::array<Command, COMMAND_COUNT> ids{};
    size_t count = 0;
};

PaletteCommands build_palette_commands() {
    PaletteCommands commands;
    for (Command id : COMMAND_DISPLAY_ORDER) {
        if (!is_left_out_of_palette(id)) commands.ids[commands.count++] = id;
    }
    ZAND_INVARIANT(commands.count == PALETTE_COMMAND_COUNT, "the palette lists 135 commands");
    return commands;
}

bool module_enabled(Command id, bool git_enabled, bool terminal_enabled) {
    switch (command_module(id)) {
    case CommandModule::None:
        return true;
    case CommandModule::Git:
        return git_enabled;
    case CommandModule::Terminal:
        return terminal_enabled;
    }
    return false;
}

} // namespace

std::vector<FoldedChar> fold_text(std::string_view text) {
    std::vector<FoldedChar> folded;
    folded.reserve(text.size());
    for_each_folded(text, [&](char32_t c, uint32_t position) { folded.push_back({c, position}); });
    return folded;
}

std::vector<char32_t> normalise_query(std::string_view query) {
    std::vector<char32_t> chars;
    chars.reserve(query.size());
    fold_into(query, chars);
    return chars;
}

std::optional<uint32_t> fuzzy_match_score(std::span<const char32_t> query, std::string_view text) {
    ZAND_INVARIANT(!query.empty(),
                   "fuzzy_match_score needs a query: callers list everything for an empty one");
    std::vector<char32_t> folded;
    fold_into(text, folded);
    return score_folded(query, folded);
}

std::vector<uint32_t> palette_match_positions(std::string_view raw_query, std::string_view text) {
    std::vector<char32_t> query = normalise_query(skip_prompt(raw_query));
    if (query.empty()) return {};
    std::vector<FoldedChar> folded_with_positions = fold_text(text);
    if (query.size() > folded_with_positions.size()) return {};
    std::vector<char32_t> folded;
    folded.reserve(folded_with_positions.size());
    for (const FoldedChar& f : folded_with_positions)
        folded.push_back(f.ch);

    std::vector<uint32_t> positions;
    positions.reserve(query.size());
    // The chars of one multi-char lower-case form share a position: the
    // source char is highlighted once.
    auto add = [&](size_t t) {
        uint32_t position = folded_with_positions[t].position;
        if (positions.empty() || positions.back() != position) positions.push_back(position);
    };
    if (std::optional<size_t> p = find_contiguous(query, folded)) {
        for (size_t t = *p; t < *p + query.size(); ++t)
            add(t);
        return positions;
    }
    if (!match_scattered(query, folded, add)) return {};
    return positions;
}

std::span<const Command> palette_commands() {
    static const PaletteCommands PALETTE_COMMANDS = build_palette_commands();
    return {PALETTE_COMMANDS.ids.data(), PALETTE_COMMANDS.count};
}

std::vector<PaletteRow> palette_list(std::string_view raw_query, bool git_enabled, bool terminal_enabled) {
    std::span<const Command> commands = palette_commands();
    std::vector<char32_t> query = normalise_query(skip_prompt(raw_query));
    std::vector<PaletteRow> rows;
    rows.reserve(commands.size());
    if (query.empty()) {
        for (Command id : commands) {
            if (module_enabled(id, git_enabled, terminal_enabled)) rows.push_back({id, 0});
        }
        return rows;
    }

    // Sorting (score, list index) keys keeps equal scores in list order
    // without the buffer a stable sort allocates.
    std::array<uint64_t, COMMAND_COUNT> keys;
    size_t key_count = 0;
    std::vector<char32_t> folded;
    folded.reserve(64);
    for (size_t index = 0; index < commands.size(); ++index) {
        Command id = commands[index];
        // Leaving a switched-off module's commands out before ranking gives
        // the order that removing them afterwards would.
        if (!module_enabled(id, git_enabled, terminal_enabled)) continue;
        fold_into(command_label(id), folded);
        std::optional<uint32_t> score = score_folded(query, folded);
        if (score != 0u) {
            fold_into(command_english_name(id), folded);
            std::optional<uint32_t> english = score_folded(query, folded);
            if (english && (!score || *english < *score)) score = english;
        }
        if (score) keys[key_count++] = uint64_t(*score) << 32 | uint64_t(index) << 8 | std::to_underlying(id);
    }
    std::sort(keys.begin(), keys.begin() + key_count);
    for (size_t k = 0; k < key_count; ++k)
        rows.push_back({Command(keys[k] & 0xFF), uint32_t(keys[k] >> 32)});
    return rows;
}

} // namespace zand::app
