#pragma once
// The status bar's state between frames. Main thread only.

#include "zand-app/kit/hit_rect.h"
#include "zand-app/frame/state/status_items.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-git/repository.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zand::editor {
class Document;
}

namespace zand::app {

struct KeyPathSegment;

// Where a clickable breadcrumb segment was painted, with its index.
struct BreadcrumbHit {
    render::Rect rect;
    size_t index = 0;
};

// A text made again only when what it is made from changes, so that a frame
// in which nothing changed allocates nothing.
template <class Key> struct CachedText {
    std::optional<Key> key;
    std::string text;

    template <class Make> std::string_view get(const Key& new_key, Make make) {
        if (key != new_key) {
            text = make();
            key = new_key;
        }
        return text;
    }
};

// The texts of the status bar, kept from frame to frame.
struct StatusBarTexts {
    using Language = i18n::UiLanguage;
    std::optional<std::tuple<Language, uint8_t>> update_key;
    std::string update_note;
    std::string update;
    // The image: its identity and language.
    CachedText<std::tuple<Language, const void*>> not_shown;
    CachedText<std::tuple<uint32_t, uint32_t>> dimensions;
    CachedText<uint64_t> file_size;
    // Line, column, cursors, selected chars.
    CachedText<std::tuple<Language, uint64_t, uint64_t, uint64_t, uint64_t>> position;
    CachedText<editor::TextEncoding> encoding;
    CachedText<std::tuple<Language, uint8_t, uint64_t, uint64_t>> indentation;
    CachedText<Language> read_only, large_file, formatting, fixing;
    // The Git task or operation after the branch name.
    CachedText<std::tuple<Language, std::string, int>> branch_activity;
    std::string branch;
    // A key path segment or notice that had to be shortened.
    std::string elided;
};

struct StatusBarState {
    StatusItems items;
    std::vector<BreadcrumbHit> breadcrumbs;
    // Shown while the branch item fades out.
    std::optional<std::string> remembered_branch;
    StatusBarTexts texts;
    // This frame's items, kept for their buffers.
    std::vector<StatusItem> scratch;
};

// The branch segment's facts, read from the window's last Git status:
// views into it, valid until the status changes.
struct GitBranchStatus {
    // The branch, or the detached commit's short id.
    std::string_view name;
    bool detached = false;
    uint32_t ahead = 0, behind = 0;
    // The running Git operation's label.
    const std::string* running_task = nullptr;
    std::optional<git::GitOperation> operation;
};

} // namespace zand::app
