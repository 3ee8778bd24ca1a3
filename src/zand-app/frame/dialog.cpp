// The window's modal question: opening it, the keys it takes, and its
// answer, the only way it closes.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"

#include <utility>

namespace zand::app {

bool App::open_dialog(ConfirmDialog question) {
    if (dialog) {
        show_notice(i18n::format_message_current("common-close-dialog-first", {}));
        return false;
    }
    question.hover = {};
    question.button_rects.clear();
    question.check_box_rect.reset();
    dialog = std::move(question);
    // Nothing behind the dialog keeps a hover effect while it is open.
    set_pointer_target({});
    needs_redraw = true;
    return true;
}

void App::answer_dialog(uint64_t index) {
    if (!dialog) return;
    // Out of the slot before its answer runs, so that handling the answer
    // may ask the next question at once.
    ConfirmDialog answered = std::move(*dialog);
    dialog.reset();
    set_pointer_target(frame.pointer_inside ? pointer_target_at(frame.pointer_x, frame.pointer_y)
                                            : PointerTarget{});
    needs_redraw = true;
    if (!answered.on_answer) return;
    if (std::optional<UserEvent> event = answered.on_answer(index, answered.check_state ? 1 : 0))
        handle_user_event(*event);
}

void App::dialog_handle_key(const shell::KeyEvent& key, bool ctrl) {
    using shell::KeyEvent;
    using shell::NamedKey;
    const std::vector<DialogButton>& buttons = dialog->buttons;
    auto answer_first = [&](DialogButtonKey wanted) {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].key == wanted) {
                answer_dialog(i);
                return;
            }
    };
    bool named = key.kind == KeyEvent::Kind::Named;
    if (named && key.named == NamedKey::Enter) {
        // Only the first button answers Enter, so that Enter never picks a
        // button the user cannot see as the default.
        if (!buttons.empty() && buttons[0].key == DIALOG_KEY_ENTER) answer_dialog(0);
    } else if (named && key.named == NamedKey::Escape) {
        answer_first(DIALOG_KEY_ESCAPE);
    } else if ((named && key.named == NamedKey::Space) ||
               (key.kind == KeyEvent::Kind::Character && key.text == " ")) {
        if (dialog->check_label) {
            dialog->check_state = !dialog->check_state;
            needs_redraw = true;
        }
    } else if (key.kind == KeyEvent::Kind::Character && ctrl && !key.text.empty()) {
        // A letter answers with Ctrl only, whatever Shift or Caps Lock made
        // of it; plain letters would answer by accident while typing.
        char32_t c = platform::utf8_decode(key.text, 0).cp;
        if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
        answer_first(DialogButtonKey(c));
    }
}

} // namespace zand::app
