#pragma once
// A window's modal question: a title, a detail text, keyed buttons and an
// optional check box. The code that asks gives the dialog its answer, which
// turns the pressed button into at most one event; the window handles that
// event at once, as it handles a job's. Main thread only.

#include "zand-app/app/state/user_event.h"
#include "zand-render/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zand::app {

// The answer a dialog carries: (pressed button's index, check box 0 or 1)
// -> the event, if any. It only copies what it captured into the event and
// changes nothing in the window.
using DialogAnswer = std::function<std::optional<UserEvent>(uint64_t button, uint8_t check)>;

// The key that presses a button: Enter, Escape, or the code of a char (a
// letter in lower case).
using DialogButtonKey = int32_t;
inline constexpr DialogButtonKey DIALOG_KEY_ENTER = -2;
inline constexpr DialogButtonKey DIALOG_KEY_ESCAPE = -1;

struct DialogButton {
    std::string label;
    DialogButtonKey key = 0;
    // A button whose answer destroys something; painted as a warning unless
    // it is the Enter button.
    bool danger = false;
};

// What the pointer is over inside the dialog.
struct DialogHover {
    enum class Kind : uint8_t { None, Button, CheckBox };
    Kind kind = Kind::None;
    // The button's index, with Kind::Button.
    uint64_t button = 0;
    bool operator==(const DialogHover&) const = default;
};

struct ConfirmDialog {
    DialogHover hover;
    std::string title;
    std::string detail;
    // In display order: a button's index is its place here.
    std::vector<DialogButton> buttons;
    // Written by the painter, one per button; empty until the first paint.
    std::vector<render::Rect> button_rects;
    std::optional<render::Rect> check_box_rect;
    // Present when the dialog has a check box.
    std::optional<std::string> check_label;
    DialogAnswer on_answer;
    bool check_state = false;
};

} // namespace zand::app
