#pragma once
// The open places popup: the definitions, usages or bookmarks it lists and
// what its painter keeps between frames. Its anchor, filter, selected row,
// scroll and animations are quick open's (app/state/window_state.h).

#include "zand-navigation/place.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zand::app {

struct PlacesPopup {
    // The identifier the places belong to (empty for bookmarks).
    std::string name;
    std::vector<navigation::Place> items;
    // The active document's title when it opened.
    std::string document_title;
    // The widest name column, for the interface sizes it was measured at.
    struct NameColumn {
        bool valid = false;
        float ui_size = 0;
        float ui_small_size = 0;
        float width = 0;
    } name_column;
    navigation::PlaceKind kind = navigation::PlaceKind::Definitions;
    // The document it was opened over.
    uint64_t document_id = 0;
};

} // namespace zand::app
