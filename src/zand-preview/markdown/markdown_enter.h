#pragma once
// What Enter inserts when a Markdown document is edited through its
// preview: the line's block-quote markers, list marker and task box, the
// next list item's marker, the prefix that aligns a continuation line, and
// the closing line of a code fence or display-math block opened on the line.
// Pure functions of their texts; the slices they return point into the
// line they were given.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::preview {

enum class ItemKind : uint8_t { PlainItem = 0, TaskItem = 1, NotAnItem = 2 };

// One line taken apart, as slices of it in their order.
struct LinePrefix {
    std::string_view
        quote; // block-quote markers: up to three spaces, ">", an optional space or tab; repeated
    std::string_view indent;  // spaces and tabs before a list marker (empty when no item)
    std::string_view marker;  // "-", "*", "+", or 1 to 9 digits and "." or ")" (empty when no item)
    std::string_view gap;     // the spaces and tabs after the marker, at least one (empty when no item)
    std::string_view content; // the rest after the prefix and a task box; for NotAnItem all after `quote`
    ItemKind kind = ItemKind::NotAnItem;
};

// Text to insert at the caret, and right after it, with the caret between.
struct EnterInsertion {
    std::string before_caret;
    std::string after_caret;
    bool operator==(const EnterInsertion&) const = default;
};

// `line` without its line break.
LinePrefix parse_markdown_line_prefix(std::string_view line);

// The start of the next item: "1." → "2.", "9)" → "10)", a bullet as it is;
// then the same gap, then "[ ] " for a task item.
std::string next_list_marker(std::string_view marker, std::string_view gap, ItemKind kind);

// Shift+Enter: a line feed and the prefix that lines a continuation up with
// the item's content ("- a" → "\n  ").
std::string list_continuation_prefix(std::string_view line);

// The quote prefix one level shallower ("> > " → ">", "> " → "").
std::string_view strip_quote_markers(std::string_view quote);

// The closing line for a fence ("```", "~~~~") or "$$" that the text before
// the caret opens, unless a line below already closes it; none for anything
// else, or when text follows the caret.
std::optional<EnterInsertion> markdown_enter_edit(std::string_view before_caret, std::string_view after_caret,
                                                  std::span<const std::string_view> following_lines);

} // namespace zand::preview
