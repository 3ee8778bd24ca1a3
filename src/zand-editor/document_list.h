#pragma once
// A window's tabs: the documents by value in tab order, the active one, the
// id counter, the bookmarks kept for files whose tabs were closed, and the
// window's default tab width and preview mode. A path opens as a pending
// document, filled later by a read (finish_load) that replaces it with a
// fresh document of the same id.
//
// Threads: main thread only.

#include "zand-editor/document.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::editor {

class DocumentList {
  public:
    std::optional<size_t> active;
    std::vector<Document> documents;
    uint64_t default_tab_width = 4;
    // Paths are ordered and compared by their components.
    std::map<std::filesystem::path, std::vector<uint64_t>> bookmarks_by_path;
    uint64_t last_id = 0; // the first document gets 1
    PreviewMode default_preview_mode = PreviewMode::Source;

    // A new empty untitled tab, made active.
    void new_untitled();
    // The document for a path (made canonical first), else a new pending one
    // appended; the active tab stays.
    size_t open_path(const std::filesystem::path& path);
    // Reads a pending document's file now; whether it was installed.
    bool load_pending(size_t index);
    // Installs a read when its document is still pending at that path;
    // dropped otherwise (a large text's file closes with it).
    std::optional<size_t> finish_load(DocumentFileRead read);
    // A read-only tab of that name holding the text, replacing the first
    // untitled tab of that name (its id kept) or appended; made active.
    size_t set_named_text(std::string_view name, std::string_view text);
    // The same with an empty text carrying a comparison.
    size_t put_named_document(std::string_view name, DiffTabState diff);
    // Replaces the comparison tab with that id (made active), else as
    // put_named_document.
    size_t show_diff_tab(std::optional<uint64_t> id, std::string_view name, DiffTabState diff);
    // Rebuilds the comparison tab with that id, keeping its scroll and the
    // old view's state (focus, kept lines, folding, the repository path when
    // the new view has none, the left selection over an unchanged left text,
    // the unfolded runs at an unchanged hunk count); the index, or none when
    // there is no such tab. The active tab stays.
    std::optional<size_t> refresh_diff_tab(uint64_t id, std::string_view name, DiffTabState diff);
    // The history tab of that name made active, else a new one holding what
    // `make_tab` makes; the index and whether it was made.
    std::pair<size_t, bool> open_named(std::string_view name,
                                       const std::function<std::unique_ptr<LogTabState>()>& make_tab);
    // Moves a tab, the active index following the tab it marked.
    void move_document(size_t from, size_t to);
    // The active document's tab width, else the default.
    uint64_t active_tab_width() const;
    // The document with that id, none once its tab closed.
    const Document* find_by_id(uint64_t id) const;

  private:
    uint64_t next_id() { return ++last_id; }
    // Puts `fresh` in place of documents[index]: same id, version past both.
    void replace_document(size_t index, Document fresh);
};

// The placeholder for a file the loader refused: Binary and TooLarge with the
// size; a system error as Unreadable with the not-found, permission or
// other-failure message.
UnsupportedFile unsupported_file_for(const OpenError& error);

// Remembered paths under `old_path` (by components) with the paths they move
// to under `new_path`, in map order.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>>
bookmark_paths_under(const std::map<std::filesystem::path, std::vector<uint64_t>>& bookmarks,
                     const std::filesystem::path& old_path, const std::filesystem::path& new_path);

} // namespace zand::editor
