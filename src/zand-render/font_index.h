#pragma once
// The editor's own index of the font folders, for finding a font by family
// name without a system font library: every file up to four folder levels
// below the roots, keyed by its normalised stem, sorted by path. Built once,
// on the first lookup, and never refreshed.
//
// Concurrency: the first lookup builds (a run-once guard; callers that come
// meanwhile wait for that build); afterwards lookups read without locking,
// from any thread.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::render {

struct FontIndexEntry {
    std::string key;
    std::filesystem::path path;
};

struct StyledFontMatch {
    std::filesystem::path path;
    // Found under the family name followed by " Bold" or " Bold Italic".
    bool bold_found = false;
    // Found under the family name followed by " Italic" or " Bold Italic".
    bool italic_found = false;
    bool operator==(const StyledFontMatch&) const = default;
};

// ASCII letters lower-cased; spaces, hyphens and low lines removed; every
// other char kept as it is.
std::string font_name_key(std::string_view name);

// How deep below a root folders are scanned.
inline constexpr unsigned FONT_FOLDER_MAX_DEPTH = 4;

// Appends an entry for everything below `folder` (links followed; a folder
// scanned at `depth` + 1; anything else, broken links included, indexed by
// its name when that is valid UTF-8). Nothing deeper than
// FONT_FOLDER_MAX_DEPTH; an unreadable folder adds nothing.
void scan_font_folder(const std::filesystem::path& folder, std::vector<FontIndexEntry>& entries,
                      unsigned depth);

// /usr/share/fonts, /usr/local/share/fonts, the data home's "fonts" (when
// there is a data home) and $HOME/.fonts (when HOME is set).
std::vector<std::filesystem::path> font_index_roots();

// Scans the roots in order and sorts the entries by path, component by
// component, bytes within a component.
std::vector<FontIndexEntry> build_font_index(const std::vector<std::filesystem::path>& roots);

class FontIndex {
  public:
    // An index of `roots`, built on first use.
    explicit FontIndex(std::vector<std::filesystem::path> roots);
    // An index of `font_index_roots()`, read at the first lookup.
    FontIndex();

    // Of the entries whose key starts with the name's key, the first in path
    // order whose key is the name's key; else whose key is it followed by
    // "regular", "book" or "roman"; else by "["; else the first at all.
    std::optional<std::filesystem::path> find_font_by_name(std::string_view name);
    // The family followed by " Bold Italic", " Bold" or " Italic" as asked;
    // when that finds nothing (or neither is asked), the family itself with
    // both flags false.
    std::optional<StyledFontMatch> find_styled_font(std::string_view family, bool bold, bool italic);

    // Builds on first use.
    const std::vector<FontIndexEntry>& entries();
    // How often this index was built (at most once).
    uint32_t build_count() const { return m_builds; }

  private:
    std::once_flag m_once;
    std::optional<std::vector<std::filesystem::path>> m_roots;
    std::vector<FontIndexEntry> m_entries;
    uint32_t m_builds = 0;
};

// The process's index of the real font folders.
FontIndex& process_font_index();

} // namespace zand::render
