#pragma once
// The line-level pieces of the caret's key path in YAML and TOML documents:
// one YAML line read into its list marker, key and indentation; a list
// item's index among its siblings; a dotted TOML key split into its parts.
// key_path_at.h assembles the path from them. Pure functions; any thread.

#include "zand-platform/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::navigation {

// One YAML line that is neither blank nor a comment.
struct YamlLine {
    bool list_item = false; // "- " or a lone "-" after the indentation
    // Where the key or the item's content starts, in bytes (spaces before it).
    uint64_t key_column = 0;
    std::optional<std::string> key; // without quotes
    uint64_t indent = 0;            // leading spaces (U+0020 only; a tab is no indentation)
    bool operator==(const YamlLine&) const = default;
};

// None for a line that is empty after its leading spaces or starts a comment.
std::optional<YamlLine> parse_yaml_line(std::string_view line);

// The lines of a rope read upward, without their breaks, a block of about
// 64 KiB at a time: a line looked up alone costs a search of the tree and a
// scan of its leaf, which dominates walks over many short lines.
class LinesUp {
  public:
    // Starts with the line above `below` (the last line when `below` is past it).
    LinesUp(const platform::Rope& text, uint64_t below);
    // The next line upward, valid until the following call; none above line 0.
    std::optional<std::string_view> next();
    uint64_t line() const { return m_line; } // the index of the line last given
    // Goes on with the line above `below` (earlier lines are read again).
    void seek(uint64_t below);

  private:
    void fill(uint64_t line);
    const platform::Rope& m_text;
    uint64_t m_below = 0;
    uint64_t m_line = 0;
    std::string m_block;                            // lines m_first.. of the text, with breaks
    std::vector<std::pair<size_t, size_t>> m_spans; // each line's bytes in the block, top down
    uint64_t m_first = 0;
};

// The index of the list item that starts on `line` at `indent`: the number
// of sibling items above it.
uint64_t keypath_scan_up(const platform::Rope& text, uint64_t line, uint64_t indent);
// The same over lines read upward from the line above the item; the line
// that ended the count is the next one `lines` gives.
uint64_t count_items_above(LinesUp& lines, uint64_t indent);

// The parts of a dotted TOML key; quoted parts keep their dots.
std::vector<std::string> split_toml_key(std::string_view key);

} // namespace zand::navigation
