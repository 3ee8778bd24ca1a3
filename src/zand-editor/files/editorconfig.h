#pragma once
// .editorconfig files: found in a file's folder and the folders above it,
// parsed, their section globs turned into regular expressions and matched
// against the file's path, and the six properties the editor understands
// resolved into one record. Nearer files override farther ones; a later
// section overrides an earlier one; "unset" clears a value.
//
// The patterns come from whatever project is opened: they are compiled with
// the regular-expression layer's match and depth limits, and a match that
// hits a limit counts as no match.
//
// Threads: any thread; nothing is cached between calls.

#include "zand-core/line_ending.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::editor {

enum class IndentStyle : uint8_t { Tab, Space };

// indent_size: a number of columns, or "tab" (the tab width).
struct IndentSize {
    bool is_tab = false;
    uint64_t width = 0; // when not a tab
    static IndentSize tab() { return {true, 0}; }
    static IndentSize of(uint64_t width) { return {false, width}; }
    bool operator==(const IndentSize&) const = default;
};

struct EditorConfigSettings {
    std::optional<uint64_t> tab_width;
    std::optional<IndentSize> indent_size;
    std::optional<IndentStyle> indent_style;
    std::optional<bool> trim_trailing_whitespace;
    std::optional<bool> insert_final_newline;
    std::optional<core::LineEnding> end_of_line;
    bool operator==(const EditorConfigSettings&) const = default;
};

// The properties that apply to the file at `path` (all unset when no file
// applies). Never fails: unreadable files, bad lines and patterns that do not
// compile are skipped one by one.
EditorConfigSettings editorconfig_for_path(const std::filesystem::path& path);

// An optional "+" or "-" and one or more ASCII digits, nothing else; none on
// overflow.
std::optional<int64_t> parse_signed_integer(std::string_view text);

// A section glob as a regular expression, with the {n..m} ranges of its
// capture groups in order; exposed for tests.
struct EditorConfigGlob {
    std::string expression;
    std::vector<std::pair<int64_t, int64_t>> ranges;
};
EditorConfigGlob translate_editorconfig_glob(std::string_view glob);

} // namespace zand::editor
