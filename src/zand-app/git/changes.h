#pragma once
// What the window does with the records of zand-app/git/state/changes.h.

#include "zand-app/git/state/changes.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zand::app {

struct App;

// None unless the window has a repository, the tab shows editable source
// text (not large, no diff, history or preview tab) and its path lies under
// the root, compared component by component without resolving links.
std::optional<ChangeKey> change_key(const App& app, size_t tab);

// Starts what the document's markers still need: its file's HEAD text once
// per path, then one line diff per document version and generation; the
// results come back as ChangeMarkersReady. A file without a HEAD version
// loses its hunks.
void refresh_change_markers(App& app, const editor::Document& doc);

// The change under a point of the gutter strip: the first hunk covering the
// line (a deletion also from the line just before it).
std::optional<ChangeMarkerHit> change_marker_hit(const App& app, float x, float y);

// The overview mark within 2 px of a point: the nearest, the earlier on a
// tie.
std::optional<ChangeOverviewHit> change_overview_hit(const App& app, float x, float y);

} // namespace zand::app
