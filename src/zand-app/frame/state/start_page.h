#pragma once
// The start page of a window without folder or tab: what its items leave for
// pointer handling. Main thread only.

#include "zand-i18n/ui_language.h"
#include "zand-render/geometry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// Kinds of start-page items, as presses carry them.
inline constexpr uint64_t START_PAGE_SETTINGS = 0;
inline constexpr uint64_t START_PAGE_NEW_FILE = 1;
inline constexpr uint64_t START_PAGE_OPEN_FILE = 2;
inline constexpr uint64_t START_PAGE_OPEN_FOLDER = 3;
// START_PAGE_RECENT (4) is in press_kinds.h.
inline constexpr uint64_t START_PAGE_REMOVE_RECENT = 5;

struct StartPageItem {
    render::Rect rect;
    uint64_t kind = 0;
    // The recent folder's row, for kinds 4 and 5.
    uint64_t index = 0;
};

// A recent folder's texts, made once for its path.
struct RecentFolderText {
    std::filesystem::path path;
    std::string name;
    // Where the folder lies; empty when the name is the whole path.
    std::string location;
};

// The page's texts, kept while the language and the recent list stay, so
// that a frame of an unchanged page allocates nothing.
struct StartPageTexts {
    std::optional<i18n::UiLanguage> language;
    std::string version;
    std::array<std::string, 4> shortcuts;
    std::vector<RecentFolderText> recent;
};

struct StartPageState {
    // In the order pointer handling searches them: a remove button before
    // its row.
    std::vector<StartPageItem> items;
    StartPageTexts texts;
};

} // namespace zand::app
