#pragma once
// The change markers of the active document against its file at HEAD: which
// documents get them, the jobs the painter starts for them, the Next/Previous
// Change commands, reverting one change, the hit tests of the gutter strip
// and of the overview marks, and the change popup's buttons. The state is
// `App::change_markers` (zand-git/change_markers.h). Main thread only.

#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zand::editor {
class Document;
}
namespace zand::git {
class ChangeMarkerState;
}

namespace zand::app {

// The popup's buttons, as their hit rectangles carry them.
enum class ChangePopupAction : uint8_t { Previous = 0, Next = 1, Revert = 2, OpenDiff = 3, Close = 4 };

// The gutter strip: from this far left of the gutter's right edge, this wide.
inline constexpr float CHANGE_STRIP_FROM_RIGHT = 18;
inline constexpr float CHANGE_STRIP_WIDTH = 7;

// A tab whose document can have markers: its id and path (owned by the
// document; valid until the tab list changes).
struct ChangeKey {
    uint64_t document_id = 0;
    const std::filesystem::path* path = nullptr;
};

struct ChangeMarkerHit {
    size_t hunk = 0;
    uint64_t line = 0;
};

struct ChangeOverviewHit {
    size_t hunk = 0;
    render::Rect rect;
};

// The first 7 bytes of the HEAD commit the HEAD texts belong to.
std::optional<std::string> short_head_id(const git::ChangeMarkerState& markers);

// The first visual row and the end row of lines [first, end), through folds
// and soft wrap; an empty range gives the row of `first` twice (the row
// count beyond the last line).
std::pair<uint64_t, uint64_t> line_range_visual_rows(const editor::Document& doc, uint64_t first, uint64_t end);

// Lines [first, end) of a text, each with its own break (LF, CR LF or a lone
// CR); lines beyond the text add nothing.
std::string text_line_range(std::string_view text, uint64_t first, uint64_t end);

// "Line 5" for (4, 5), "Lines 3–7" for (2, 7).
std::string git_change_line_label(uint64_t first, uint64_t end);

} // namespace zand::app
