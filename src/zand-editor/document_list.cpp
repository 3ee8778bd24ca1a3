/*
 * Holds the open documents and swaps their contents in place as files are read or tabs recomputed.
 * A path first becomes a pending entry; reading it yields a result that is matched back by id,
 * built into a fresh document and put in the same slot. Text, diff and log tabs have no path and
 * are found by name or id. The active document is kept as an index, so reordering the list has to
 * adjust it.
 */
#include "zand-editor/document_list.h"

#include "zand-editor/document_paths.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

namespace {

// Binary and too-large files report their size and no reason. I/O errors leave the switch and get
// a message instead, with size 0.
UnsupportedFile unsupported_from(const OpenError& error) {
    switch (error.kind) {
    case OpenError::Kind::Binary:
        return {UnsupportedKind::Binary, error.size, {}};
    case OpenError::Kind::TooLarge:
        return {UnsupportedKind::TooLarge, error.size, {}};
    case OpenError::Kind::Io:
        break;
    }
    std::string reason;
    int code = error.io.code();
    if (code == ENOENT)
        reason = ZAND_CACHED_MESSAGE("editor-unreadable-not-found");
    else if (code == EACCES || code == EPERM)
        reason = ZAND_CACHED_MESSAGE("editor-unreadable-permission");
    else if (platform::is_not_regular_file(error.io))
        reason = ZAND_CACHED_MESSAGE("preview-image-not-regular-file");
    else
        reason = i18n::format_message_current("editor-unreadable-failed",
                                              i18n::MessageArgs().set("error", error.io.text()));
    return {UnsupportedKind::Unreadable, 0, std::move(reason)};
}

} // namespace

UnsupportedFile unsupported_file_for(const OpenError& error) {
    return unsupported_from(error);
}

// The fresh document must see the old one before the assignment overwrites it. The slot's index
// does not change, so the active index stays valid.
void DocumentList::replace_document(size_t index, Document fresh) {
    Document& old = documents[index];
    fresh.take_place_of(old);
    old = std::move(fresh);
}

void DocumentList::new_untitled() {
    documents.push_back(Document::new_document(next_id(), Rope()));
    active = documents.size() - 1;
}

// Paths are canonicalized before comparing, so different spellings of one file can find the same
// entry. Nothing is read here and the active document is not changed; the caller gets the index.
size_t DocumentList::open_path(const std::filesystem::path& given) {
    std::filesystem::path path = canonicalize_lenient(given);
    for (size_t i = 0; i < documents.size(); ++i)
        if (documents[i].path && *documents[i].path == path) return i;
    documents.push_back(Document::new_pending(next_id(), std::move(path)));
    return documents.size() - 1;
}

// Reads the file at once and hands it to finish_load, tagged with the path and id that it checks.
// False means there was nothing pending to load or the result no longer fitted; a file that failed
// to open still counts as loaded, as an unsupported document.
bool DocumentList::load_pending(size_t index) {
    if (index >= documents.size() || !documents[index].pending || !documents[index].path) return false;
    const Document& doc = documents[index];
    DocumentFileRead read = read_document_file(*doc.path, doc.open_binary ? OpenAsText::Yes : OpenAsText::No);
    read.path = *doc.path;
    read.id = doc.id;
    return finish_load(std::move(read)).has_value();
}

const Document* DocumentList::find_by_id(uint64_t id) const {
    auto it = std::find_if(documents.begin(), documents.end(), [&](const Document& d) { return d.id == id; });
    return it == documents.end() ? nullptr : &*it;
}

// Looks the document up by id, as its index may have shifted since the read began. A result is
// dropped when the document is gone, is no longer pending or has another path.
std::optional<size_t> DocumentList::finish_load(DocumentFileRead read) {
    auto it =
        std::find_if(documents.begin(), documents.end(), [&](const Document& d) { return d.id == read.id; });
    if (it == documents.end() || !it->pending || !it->path || *it->path != read.path) return std::nullopt;
    size_t index = size_t(it - documents.begin());

    Document fresh = Document::new_document(read.id, Rope());
    std::string_view name = platform::path_file_name(read.path.native());
    if (!name.empty() && platform::utf8_is_valid(name)) fresh.detect_language(name);
    // Must be set before install_loaded_text, which takes the line ending from it for text without
    // a break.
    fresh.editorconfig = read.editorconfig;
    // The name above comes from this path, so the move waits until the language is detected.
    fresh.path = std::move(read.path);
    if (auto* image = std::get_if<ImageRead>(&read.outcome)) {
        fresh.read_only = true;
        fresh.unsupported = UnsupportedFile{UnsupportedKind::Image, 0, {}};
        fresh.image_preview = ImagePreviewPending{};
        fresh.disk_mtime = image->disk_mtime;
    } else if (auto* workbook = std::get_if<WorkbookRead>(&read.outcome)) {
        fresh.read_only = true;
        fresh.unsupported = UnsupportedFile{UnsupportedKind::Workbook, 0, {}};
        fresh.table_preview = TablePreview{TableLoading{}, fresh.version(), {}};
        fresh.disk_mtime = workbook->disk_mtime;
    } else if (auto* failed = std::get_if<OpenError>(&read.outcome)) {
        fresh.read_only = true;
        fresh.unsupported = unsupported_file_for(*failed);
    } else {
        fresh.install_loaded_text(std::move(std::get<LoadedFile>(read.outcome)));
    }
    if (default_preview_mode != PreviewMode::Source) fresh.set_preview_mode(default_preview_mode);
    if (!fresh.unsupported && fresh.path) {
        // Extracting hands the remembered bookmarks over to the document and removes them from the
        // map. Lines past the end are dropped: a text of 5 lines keeps 0 to 4. For an unsupported
        // file the entry stays in the map.
        if (auto node = bookmarks_by_path.extract(*fresh.path)) {
            uint64_t lines = fresh.text().len_lines();
            for (uint64_t line : node.mapped())
                if (line < lines) fresh.bookmarks.push_back(line);
        }
    }
    replace_document(index, std::move(fresh));
    return index;
}

// Reuses the first document without a path that has this name, so an open file of the same name is
// never overwritten. The result is read-only and becomes active either way.
size_t DocumentList::set_named_text(std::string_view name, std::string_view text) {
    Document fresh = Document::new_document(0, Rope(text));
    fresh.name = std::string(name);
    fresh.read_only = true;
    for (size_t i = 0; i < documents.size(); ++i) {
        if (!documents[i].path && documents[i].name == name) {
            replace_document(i, std::move(fresh));
            active = i;
            return i;
        }
    }
    // Only an appended document draws a new id; a replacement uses none up.
    fresh.id = next_id();
    documents.push_back(std::move(fresh));
    active = documents.size() - 1;
    return *active;
}

size_t DocumentList::put_named_document(std::string_view name, DiffTabState diff) {
    size_t index = set_named_text(name, "");
    // Attached afterwards, because set_named_text always builds a document without a diff.
    documents[index].diff_tab = std::make_unique<DiffTabState>(std::move(diff));
    return index;
}

// Prefers the diff tab with the given id, which may get a new name. If the id is absent or belongs
// to no diff tab, the name decides, and a new tab is added when that fails too.
size_t DocumentList::show_diff_tab(std::optional<uint64_t> id, std::string_view name, DiffTabState diff) {
    if (id) {
        for (size_t i = 0; i < documents.size(); ++i) {
            if (documents[i].id != *id || !documents[i].diff_tab) continue;
            Document fresh = Document::new_document(0, Rope());
            fresh.name = std::string(name);
            fresh.read_only = true;
            fresh.diff_tab = std::make_unique<DiffTabState>(std::move(diff));
            replace_document(i, std::move(fresh));
            active = i;
            return i;
        }
    }
    return put_named_document(name, std::move(diff));
}

// Unlike show_diff_tab this leaves the active document alone and adds no tab: a diff tab closed in
// the meantime gives nullopt.
std::optional<size_t> DocumentList::refresh_diff_tab(uint64_t id, std::string_view name, DiffTabState diff) {
    for (size_t i = 0; i < documents.size(); ++i) {
        if (documents[i].id != id || !documents[i].diff_tab) continue;
        // What the user set up in the tab outlives the recomputation.
        const DiffView& was = documents[i].diff_tab->view;
        DiffView& view = diff.view;
        view.right_focused = was.right_focused;
        view.kept_lines = was.kept_lines;
        view.fold_unchanged = was.fold_unchanged;
        if (!view.repo_path) view.repo_path = was.repo_path;
        // Selection positions fit only the text they were made in, so they carry over only when
        // the left side is identical.
        if (view.left.text == was.left.text) view.left_selection = was.left_selection;
        // Runs are numbered by position: they mean the same lines only while
        // the hunk count stays.
        if (view.hunks.size() == was.hunks.size()) view.expanded_runs = was.expanded_runs;
        // Runs after the fold settings and expanded runs are carried over, so the rows are laid
        // out with them in place.
        view.layout_rows();
        // Saved before the slot is replaced and written back after it, so the view stays where it
        // was.
        float scroll_x = documents[i].scroll_x, scroll_y = documents[i].scroll_y;
        Document fresh = Document::new_document(0, Rope());
        fresh.name = std::string(name);
        fresh.read_only = true;
        fresh.diff_tab = std::make_unique<DiffTabState>(std::move(diff));
        replace_document(i, std::move(fresh));
        documents[i].scroll_x = scroll_x;
        documents[i].scroll_y = scroll_y;
        return i;
    }
    return std::nullopt;
}

// The bool tells whether a tab was created. make_tab is called only then, so an existing log tab
// keeps its state.
std::pair<size_t, bool> DocumentList::open_named(std::string_view name,
                                                 const std::function<std::unique_ptr<LogTabState>()>& make_tab) {
    for (size_t i = 0; i < documents.size(); ++i) {
        if (documents[i].log_tab && documents[i].name == name) {
            active = i;
            return {i, false};
        }
    }
    Document doc = Document::new_document(next_id(), Rope());
    doc.name = std::string(name);
    doc.read_only = true;
    doc.log_tab = make_tab();
    documents.push_back(std::move(doc));
    active = documents.size() - 1;
    return {*active, true};
}

// The target index is the document's final position, counted after its removal. Equal or
// out-of-range indexes change nothing.
void DocumentList::move_document(size_t from, size_t to) {
    if (from == to || from >= documents.size() || to >= documents.size()) return;
    Document moved = std::move(documents[from]);
    documents.erase(documents.begin() + ptrdiff_t(from));
    documents.insert(documents.begin() + ptrdiff_t(to), std::move(moved));
    if (!active) return;
    size_t& e = *active;
    // The same document stays active. Moving 1 to 3 turns an active 1 into 3, 2 into 1 and 3 into
    // 2, while 0 and 4 stay. Moving 3 to 1 shifts 1 and 2 up by one instead.
    if (e == from)
        e = to;
    else if (from < e && e <= to)
        e -= 1;
    else if (to <= e && e < from)
        e += 1;
}

uint64_t DocumentList::active_tab_width() const {
    if (!active || *active >= documents.size()) return default_tab_width;
    return documents[*active].tab_width(default_tab_width);
}

// Lists old and new paths for the remembered files at or below old_path; the map itself is not
// changed. Moving /a/b to /x gives /x/c.txt for /a/b/c.txt, and /x for /a/b itself.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>>
bookmark_paths_under(const std::map<std::filesystem::path, std::vector<uint64_t>>& bookmarks,
                     const std::filesystem::path& old_path, const std::filesystem::path& new_path) {
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    for (const auto& [remembered, lines] : bookmarks) {
        auto r = remembered.begin();
        bool prefix = true;
        // Compares whole components, so /a/b does not match /a/bc. After a match r stands at the
        // first component below old_path, and the rest is appended to the new path.
        for (auto o = old_path.begin(); o != old_path.end(); ++o, ++r) {
            if (r == remembered.end() || *r != *o) {
                prefix = false;
                break;
            }
        }
        if (!prefix) continue;
        std::filesystem::path target = new_path;
        for (; r != remembered.end(); ++r)
            target /= *r;
        moves.emplace_back(remembered, std::move(target));
    }
    return moves;
}

} // namespace zand::editor
