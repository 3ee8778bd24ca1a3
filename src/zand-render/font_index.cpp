/*
 * Finds font files by name from a list built by walking the font folders. File stems and queried
 * names are reduced to the same kind of key, so a lookup is a prefix test over the sorted list
 * followed by a ranking of what remains. The list is filled inside a run-once guard and not
 * changed afterwards, which is what lets lookups hold references into it without a lock.
 */
#include "zand-render/font_index.h"

#include "zand-config/xdg_paths.h"
#include "zand-platform/ascii.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace zand::render {

namespace fs = std::filesystem;

std::string font_name_key(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        // "DejaVu Sans" and the stem of "DejaVuSans.ttf" both become "dejavusans". A "[" is kept,
        // as the ranking in find_font_by_name relies on it.
        if (c == ' ' || c == '-' || c == '_') continue;
        key.push_back(platform::ascii_lower(c));
    }
    return key;
}

namespace {

// The name up to its last "."; empty when the only "." is the first char.
std::string_view file_stem(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

void scan_font_folder(const fs::path& folder, std::vector<FontIndexEntry>& entries, unsigned depth) {
    // Roots are scanned at depth 0, so folders at depth 4 are still read and those at depth 5 are
    // not. The bound also ends the walk when a link leads back to a parent folder.
    if (depth > FONT_FOLDER_MAX_DEPTH) return;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        fs::path path = folder / name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            scan_font_folder(path, entries, depth + 1);
            continue;
        }
        if (!platform::utf8_is_valid(name)) continue;
        entries.push_back({font_name_key(file_stem(name)), std::move(path)});
    }
}

std::vector<fs::path> font_index_roots() {
    std::vector<fs::path> roots{"/usr/share/fonts", "/usr/local/share/fonts"};
    if (auto data = config::xdg_data_home()) roots.push_back(*data / "fonts");
    const char* home = std::getenv("HOME");
    if (home && *home) roots.push_back(fs::path(home) / ".fonts");
    return roots;
}

std::vector<FontIndexEntry> build_font_index(const std::vector<fs::path>& roots) {
    std::vector<FontIndexEntry> entries;
    for (const fs::path& root : roots)
        scan_font_folder(root, entries, 0);
    // Sorting compares component lists, made once per entry.
    std::vector<std::pair<std::vector<std::string_view>, size_t>> order;
    // The component views point into the paths held by `entries`, so those must stay untouched
    // until the sort is done; only then are they moved out. By components "a/b" comes before
    // "a-b/c", whereas plain byte order would reverse them, as "-" is below "/".
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order.emplace_back(platform::path_components(entries[i].path.native()), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FontIndexEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& [components, i] : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

FontIndex::FontIndex(std::vector<fs::path> roots) : m_roots(std::move(roots)) {}

FontIndex::FontIndex() = default;

const std::vector<FontIndexEntry>& FontIndex::entries() {
    std::call_once(m_once, [this] {
        // Without explicit roots the environment is read here, at the first lookup, not at
        // construction.
        m_entries = build_font_index(m_roots ? *m_roots : font_index_roots());
        ++m_builds;
    });
    return m_entries;
}

std::optional<fs::path> FontIndex::find_font_by_name(std::string_view name) {
    const std::vector<FontIndexEntry>& all = entries();
    std::string q = font_name_key(name);
    // Rank 0 is the best: the family itself, then its regular face, then a
    // variable file of it, then any file whose key merely starts with it
    // (DejaVuSans-Bold.ttf sorts before DejaVuSans.ttf).
    auto rank = [&q](std::string_view key) {
        // Relies on the caller having checked that the key starts with `q`; otherwise the
        // remainder would be meaningless.
        std::string_view rest = key.substr(q.size());
        if (rest.empty()) return 0;
        if (rest == "regular" || rest == "book" || rest == "roman") return 1;
        if (rest.starts_with('[')) return 2;
        return 3;
    };
    const FontIndexEntry* best = nullptr;
    int best_rank = 4;
    for (const FontIndexEntry& entry : all) {
        if (!entry.key.starts_with(q)) continue;
        int r = rank(entry.key);
        // The strict comparison keeps the first entry in path order among equals. For "DejaVu
        // Sans", "dejavusansbold" is taken at rank 3, then "dejavusans" replaces it at rank 0 and
        // ends the search.
        if (r < best_rank) {
            best = &entry;
            best_rank = r;
            if (r == 0) break;
        }
    }
    if (!best) return std::nullopt;
    return best->path;
}

std::optional<StyledFontMatch> FontIndex::find_styled_font(std::string_view family, bool bold, bool italic) {
    if (bold || italic) {
        std::string styled(family);
        styled += bold && italic ? " Bold Italic" : bold ? " Bold" : " Italic";
        // The flags repeat the request that matched by name; the file itself is not examined. When
        // bold italic is not found, bold or italic alone is not tried.
        if (auto path = find_font_by_name(styled)) return StyledFontMatch{std::move(*path), bold, italic};
    }
    if (auto path = find_font_by_name(family)) return StyledFontMatch{std::move(*path), false, false};
    return std::nullopt;
}

FontIndex& process_font_index() {
    static FontIndex index;
    return index;
}

} // namespace zand::render
