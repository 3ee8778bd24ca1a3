#pragma once
// Holds the Markdown parser against `cmark-gfm` (run as a process): both
// sides become the same normalised tree dump, one node a line.
//
// Normalised away, because the document model ignores them: tight or loose
// lists, how text is cut into adjacent text nodes, and the empty cells that
// `cmark-gfm` pads short table rows with. Positions are line:column (1-based,
// bytes): every block's start, and the end of leaf blocks.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview::commonmark::reference {

// Our parser's tree of `markdown`.
std::string dump_ours(std::string_view markdown);

// `cmark-gfm -e table -e strikethrough -e tasklist --sourcepos -t xml` of
// `markdown`, or nothing when the program is missing.
std::optional<std::string> dump_cmark(std::string_view markdown);

bool cmark_available();

// One top-level piece of a dump: its first line and its text.
struct DumpBlock {
    std::string key; // the start position of the top-level node
    std::string text;
};
std::vector<DumpBlock> split_top_level(const std::string& dump);

// The reference examples: Markdown (tabs restored from "→") and their numbers.
struct ReferenceExample {
    int number;
    std::string markdown;
};
std::vector<ReferenceExample> read_reference_examples(const std::string& reference_text);
// The whole reference text, from the package's gzip file; nothing when missing.
std::optional<std::string> read_reference_text();

} // namespace zand::preview::commonmark::reference
