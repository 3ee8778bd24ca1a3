#pragma once
// The places popup's rows for a document's bookmarks.

#include "zand-editor/document.h"
#include "zand-navigation/place.h"

#include <vector>

namespace zand::app {

// One place per bookmark in line order: no column, the document's path and
// name, and the line without its indentation, cut to 160 chars and "…".
std::vector<navigation::Place> bookmark_places(const editor::Document& doc);

} // namespace zand::app
