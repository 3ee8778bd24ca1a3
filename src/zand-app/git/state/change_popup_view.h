#pragma once
// The change popup over the editor: one hunk of the active document
// against HEAD. The old lines are split, lexed and compared once per hunk
// and document version (the model); each frame records where the popup and
// its toolbar buttons were painted. Main thread only.

#include "zand-render/canvas.h"
#include "zand-render/geometry.h"
#include "zand-syntax/token.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::git {
class ChangeMarkerState;
}

namespace zand::app {

// At most this many old lines are shown.
inline constexpr size_t CHANGE_POPUP_MAX_ROWS = 14;

struct ChangePopupKey {
    uint64_t document = 0;
    uint64_t version = 0;
    uint64_t old_start = 0, old_end = 0, new_start = 0, new_end = 0;
    uint8_t language = 0;
    uint64_t head_generation = 0;
    bool operator==(const ChangePopupKey&) const = default;
};

struct ChangePopupRow {
    std::u32string chars;
    std::vector<syntax::Token> tokens;
    // Changed char ranges of this old line, [start, end).
    std::vector<std::pair<uint64_t, uint64_t>> changed;
};

struct ChangePopupModel {
    ChangePopupKey key;
    // A lexer state was known at the hunk when the rows were lexed.
    bool lexed = false;
    std::vector<ChangePopupRow> rows;
    uint64_t more = 0;
};

// 0 previous, 1 next, 2 revert, 3 compare, 4 close.
struct ChangePopupButton {
    render::Rect rect;
    uint8_t kind = 0;
};

struct ChangePopupView {
    std::shared_ptr<const ChangePopupModel> model;
    // How many models were built, for checking reuse.
    uint64_t model_builds = 0;
    // This frame's popup; cleared at the start of each frame.
    bool shown = false;
    render::Rect rect;
    std::vector<ChangePopupButton> buttons;
};

// What a toolbar button of the popup needs to paint itself and record.
struct PopupToolbar {
    float centre_y = 0;
    size_t hunk_index = 0;
    size_t hunk_count = 0;
    render::Rect clip;
    std::vector<ChangePopupButton>* buttons = nullptr;
};

// For each line of `old_text`, its changed char ranges against `new_text`.
std::vector<std::vector<std::pair<uint64_t, uint64_t>>> diff_two_texts(std::string_view old_text,
                                                                       std::string_view new_text);

// The text of lines [first, end): lines end at LF, a CR before it dropped.
std::string line_range_text(std::string_view text, uint64_t first, uint64_t end);

} // namespace zand::app
