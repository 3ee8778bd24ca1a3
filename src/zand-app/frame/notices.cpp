// The notice slots and the editor hint: showing replaces what a slot held
// at once; App::before_wait lets them expire.

#include "zand-app/frame/state/notices.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/timed_work.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-pty/wire_types.h"

#include <algorithm>

namespace zand::app {

// Visits the action at compile time by type. The last branch takes every alternative other than
// ShowOutput and Install, so a newly added one gets the settings label until it has its own
// branch.
std::string_view notice_action_label_id(const NoticeAction& action) {
    return std::visit(
        []<class A>(const A&) -> std::string_view {
            if constexpr (std::is_same_v<A, NoticeAction::ShowOutput>)
                return "workspace-notice-show-output";
            else if constexpr (std::is_same_v<A, NoticeAction::Install>)
                return "workspace-notice-install";
            else
                return "workspace-notice-open-settings";
        },
        action.kind);
}

HintBox place_hint_box(const render::Rect& area, float anchor_x, float line_top, float line_bottom,
                       float text_width) {
    HintBox box;
    // A text 100 wide gives a box of 128. In an area from 0 to 500 with the anchor at 450, x is
    // min(430, 352) = 352.
    box.width = text_width + 28;
    // The right-edge rule gives way to the left-edge one in a narrow area.
    box.x = std::max(std::min(anchor_x - 20, area.x + area.width - 20 - box.width), area.x + 8);
    // With area.y at 0, a line top of 46 puts the box at 4, just allowed; 45 would give 3, so the
    // box goes below the line.
    float above = line_top - 42;
    box.y = above >= area.y + 4 ? above : line_bottom + 8;
    return box;
}

void expire_closing_snapshot(ClosingSnapshot& slot, shell::Instant now) {
    if (slot.duration) {
        if (now - slot.started < *slot.duration) return;
        // Later calls then skip the time test, so an image held back by slot.shown is released on
        // the first call after that turns false.
        slot.duration.reset();
    }
    slot.background.reset();
    // Dropping a shown overlay's image would lose the picture its close
    // animates, and cost an allocation for every frame's capture.
    if (slot.shown) return;
    slot.image.reset();
    if (!slot.keep) slot.second.reset();
}

void App::show_notice(std::string_view text) {
    show_notice_owned(std::string(text));
}

void App::show_notice_owned(std::string text) {
    notices.info = InfoNotice{std::move(text), instant_after(shell::monotonic_now(), Notices::INFO_DURATION),
                              std::nullopt, ++notices.last_serial};
    needs_redraw = true;
}

void App::show_lasting_notice(std::string text) {
    notices.info = InfoNotice{std::move(text), std::nullopt, std::nullopt, ++notices.last_serial};
    needs_redraw = true;
}

// The returned serial is the one draw_notice_banners adds to notices.painted, so this question can
// be matched with what was drawn. The offer is what makes the banner appear.
uint64_t App::show_question_notice(std::string text, NoticeOffer offer) {
    notices.info = InfoNotice{std::move(text), std::nullopt, offer, ++notices.last_serial};
    needs_redraw = true;
    return notices.last_serial;
}

void App::show_error_notice(std::string text) {
    // An error told while the user looks at another window would run out
    // unseen: it waits for the focus to come back.
    if (!window_focused && native_window) {
        // A later error told without focus replaces this one; the error slot and the serials stay
        // untouched.
        deferred_error = std::move(text);
        return;
    }
    ErrorNotice& slot = notices.error;
    // Compared before the text is moved in: repeating the same error renews its time without
    // replaying its appearance.
    if (slot.text != text) slot.appear = start_animation(*this, Notices::APPEAR);
    slot.text = std::move(text);
    slot.expiry = instant_after(shell::monotonic_now(), Notices::ERROR_DURATION);
    // The slot is reused, so the previous error's action and closing animation must not carry
    // over.
    slot.action.reset();
    slot.closing.reset();
    slot.serial = ++notices.last_serial;
    needs_redraw = true;
}

void App::show_editor_hint(std::string text) {
    const editor::Document* doc = active_document();
    if (!doc) {
        show_notice_owned(std::move(text));
        return;
    }
    core::Selection primary = doc->primary();
    // A selection anchors at its start, a bare caret at the start of its word: caret 13 in a word
    // from 10 gives 10.
    uint64_t anchor = primary.start();
    if (primary.is_empty())
        if (auto word = doc->word_at(primary.head)) anchor = word->first;
    EditorHint& hint = notices.hint;
    hint.appear = start_animation(*this, Notices::APPEAR);
    hint.text = std::move(text);
    hint.expiry = instant_after(shell::monotonic_now(), Notices::HINT_DURATION);
    hint.closing.reset();
    hint.document = doc->id;
    hint.anchor = anchor;
    needs_redraw = true;
}

void App::close_editor_hint() {
    EditorHint& hint = notices.hint;
    if (!hint.text || hint.closing) return;
    hint.expiry.reset();
    Animation closing = start_animation(*this, Notices::CLOSING);
    // An animation that is not running has no end to wait for, so the text goes at once.
    if (closing.running())
        hint.closing = closing;
    else
        hint.text.reset();
    needs_redraw = true;
}

bool App::hint_visible() const {
    const editor::Document* doc = active_document();
    // A closing hint still counts as visible, because its text is kept during the animation.
    return notices.hint.text && doc && doc->id == notices.hint.document;
}

} // namespace zand::app
