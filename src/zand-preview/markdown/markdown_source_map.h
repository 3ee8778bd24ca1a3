#pragma once
// Where the preview's text comes from in the Markdown source: recording
// source runs as text is appended, correcting them when text is replaced,
// and making a finished block's offsets relative to the block.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zand::preview {

// Appends (T, S, L), growing the last run when the new one continues it;
// nothing when any value reaches 2^32.
void record_source_run(std::vector<SourceRun>& map, uint64_t text_offset, uint64_t source_offset,
                       uint64_t len);

// Remembers, per char, where a search found it or how far it found nothing,
// so that the per-char mapping of a long text does not search the same
// source bytes again for every char (see append_source_runs).
class SourceSearchCache {
  public:
    // The first occurrence of `needle` (one char) inside [from, to) of
    // `source`, or npos. `steps` counts the bytes searched.
    size_t find_char(std::string_view source, std::string_view needle, size_t from, size_t to,
                     uint64_t& steps);

  private:
    struct Entry {
        size_t from = 0;
        size_t scanned_to = 0;
        size_t found = SIZE_MAX; // first occurrence at or after `from`, or none before `scanned_to`
    };
    std::unordered_map<uint32_t, Entry> m_entries;
};

// Maps `text`, just appended at `text_offset`, into `map`: the whole text in a
// window of the source from `cursor` (at most 4,096 bytes past the text's
// length, never past `limit`), else char by char, anchoring chars without a
// counterpart. Moves `cursor` past what it matched.
void append_source_runs(std::vector<SourceRun>& map, uint64_t text_offset, std::string_view text,
                        std::string_view source, uint64_t& cursor, uint64_t limit, SourceSearchCache& cache,
                        uint64_t& steps);

// Corrects a map after the text range [start, end) became `new_len` bytes:
// an anchor keeps the replaced text's position (when a run starts at or
// before it), runs inside the range go, later runs move.
void splice_source_map(std::vector<SourceRun>& map, uint64_t start, uint64_t end, uint64_t new_len);

// One replaced text range: [start, end) of the old text became `new_len` bytes.
struct TextReplacement {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t new_len = 0;
};

// The map as splice_source_map applied from the last replacement to the
// first would leave it, in one pass over the map: replacements must be
// ascending and not overlapping, each at least one byte long.
void splice_source_map_all(std::vector<SourceRun>& map, std::span<const TextReplacement> replacements);

// Rewrites the source offsets inside a finished top-level block relative to
// its range start `base`.
void make_offsets_relative(MarkdownBlock& block, uint64_t base);

// The number of line feeds before each top-level block (positions made
// non-decreasing; the footnote section, from `body_blocks` on, sits at the
// source's end).
std::vector<uint64_t> count_block_lines(std::string_view source, const std::vector<SourceRange>& ranges,
                                        size_t body_blocks, uint64_t& steps);

// Sorts regions by start, then end, and keeps each one that starts at or
// after the end of the last one kept.
void sort_and_thin_regions(std::vector<SourceRegion>& regions);

} // namespace zand::preview
