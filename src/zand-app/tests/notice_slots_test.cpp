// The three notice slots: what each show replaces, how long it stays, and
// where the editor hint goes; the closing overlay snapshots.

#include "window_fixture.h"
#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using namespace std::chrono_literals;

namespace {

// An app with a window on the fake shell. Nothing really waits: advance moves the fake clock that
// the notices' start and expiry times are read from. The shell is declared before the app, so it
// is built first and destroyed last.
struct Slots {
    FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    Slots() { test::give_window(shell, app); }
    Instant now() const { return monotonic_now(); }
    void advance(std::chrono::nanoseconds by) { shell.clock->advance(by); }
    // The id comes from the app's own counter, and active is set after the push, when size() - 1
    // is the new tab. A later open may move the documents, so don't keep the reference across it.
    editor::Document& open(std::string text) {
        app.documents.documents.push_back(
            editor::Document::new_document(++app.documents.last_id, platform::Rope(std::move(text))));
        app.documents.active = app.documents.documents.size() - 1;
        app.relayout();
        return app.documents.documents.back();
    }
};

} // namespace

// The second replaces the first and stays its own full 4 s.
TEST(NoticeSlots, ASecondInformationNoticeReplacesTheFirst) {
    Slots s;
    s.app.show_notice("first");
    s.advance(3s);
    s.app.show_notice_owned("second");
    EXPECT_EQ(s.app.notices.info.text, "second");
    // before_wait returns the next deadline. 4 s from now shows that the 1 s left to the first
    // notice went with it.
    EXPECT_EQ(s.app.before_wait(), s.now() + 4s);
    s.advance(3999ms);
    (void)s.app.before_wait();
    EXPECT_EQ(s.app.notices.info.text, "second");
    // The expiry moment itself counts as over: at 3999 ms before_wait keeps the text, at 4000 ms
    // it clears it.
    s.advance(1ms);
    (void)s.app.before_wait();
    EXPECT_FALSE(s.app.notices.info.text);
    EXPECT_FALSE(s.app.notices.info.expiry);
}

// The same text again keeps the appear animation and moves the expiry; a
// different one animates in anew.
TEST(NoticeSlots, AnErrorAnimatesInOnlyForANewText) {
    Slots s;
    s.app.show_error_notice("Couldn’t save");
    // A copy, since the later calls work on the same animation in place.
    Animation first = s.app.notices.error.appear;
    EXPECT_EQ(first.duration, std::chrono::nanoseconds(150ms));
    EXPECT_EQ(s.app.notices.error.expiry, s.now() + 5s);
    s.advance(3s);
    s.app.show_error_notice("Couldn’t save");
    EXPECT_EQ(s.app.notices.error.appear.start, first.start);
    // The expiry moves from 5 s to 8 s after the first show, while the animation's start stays
    // where it was.
    EXPECT_EQ(s.app.notices.error.expiry, s.now() + 5s);
    s.advance(1s);
    s.app.show_error_notice("Couldn’t open");
    EXPECT_EQ(s.app.notices.error.appear.start, s.now());
    EXPECT_EQ(s.app.notices.error.text, "Couldn’t open");
}

// A button keeps the notice 10 s; a plain error after it drops the button
// and the closing copy of the one before.
TEST(NoticeSlots, APlainErrorRemovesTheButton) {
    Slots s;
    s.app.show_error_notice("black failed");
    // The button and the longer expiry are set after the show, which gave the notice 5 s; without
    // them before_wait would have ended it by the 9 s below.
    s.app.notices.error.action = NoticeAction{NoticeAction::ShowOutput{"traceback"}};
    s.app.notices.error.expiry = s.now() + 10s;
    s.advance(9s);
    (void)s.app.before_wait();
    EXPECT_TRUE(s.app.notices.error.action);
    s.app.notices.error.closing = ClosingErrorNotice{"older", {}, std::nullopt};
    s.app.show_error_notice("Couldn’t save");
    EXPECT_FALSE(s.app.notices.error.action);
    EXPECT_FALSE(s.app.notices.error.closing);
    // The full 5 s, not the 1 s that was left of the 10 s.
    EXPECT_EQ(s.app.before_wait(), s.now() + 5s);
    EXPECT_EQ(notice_action_label_id(NoticeAction{NoticeAction::OpenSettings{}}),
              "workspace-notice-open-settings");
}

// Told while the window is unfocused, an error waits for the focus, then
// stays its full time.
TEST(NoticeSlots, AnErrorWaitsForTheFocus) {
    Slots s;
    s.app.handle_window_event(FocusChanged{false});
    s.app.show_error_notice("Couldn’t back up");
    EXPECT_FALSE(s.app.notices.error.text);
    // A minute is far past 5 s, so an expiry counted from the call would be over before the focus
    // returns.
    s.advance(1min);
    s.app.handle_window_event(FocusChanged{true});
    EXPECT_EQ(s.app.notices.error.text, "Couldn’t back up");
    EXPECT_EQ(s.app.notices.error.expiry, s.now() + 5s);
}

TEST(NoticeSlots, TheHintAnchorsAtTheSelectionOrTheWordUnderTheCaret) {
    Slots s;
    s.app.show_editor_hint("No definition found");
    EXPECT_FALSE(s.app.notices.hint.text) << "no tab: a notice instead";
    EXPECT_EQ(s.app.notices.info.text, "No definition found");
    EXPECT_EQ(s.app.notices.info.expiry, s.now() + 4s);

    // Positions are char offsets into the text below: "foo" starts at 11, "barbaz" at 15 with its
    // end at 21, and "qux" at 22.
    struct Case {
        uint64_t anchor, head, expect;
    };
    //                 0123456789012345
    std::string text = "first line\nfoo barbaz qux\n";
    // A bare caret goes to the start of the word it is in or just behind: 18 and 21 both give 15.
    // A selection gives its smaller end unchanged: 20 to 13 gives 13, not the 11 where "foo"
    // starts.
    for (Case k : {Case{15, 15, 15}, Case{18, 18, 15}, Case{21, 21, 15}, Case{20, 13, 13}, Case{22, 22, 22},
                   Case{11, 11, 11}}) {
        Slots t;
        editor::Document& doc = t.open(text);
        doc.set_selection(k.anchor, k.head);
        t.app.show_editor_hint("No usages");
        EXPECT_EQ(t.app.notices.hint.anchor, k.expect) << k.anchor << "," << k.head;
        EXPECT_EQ(t.app.notices.hint.document, doc.id);
        EXPECT_EQ(t.app.notices.hint.expiry, t.now() + 3s);
        EXPECT_EQ(t.app.notices.hint.appear.duration, std::chrono::nanoseconds(150ms));
    }
}

// Another tab hides the hint without ending it; back within 3 s it shows
// until its first expiry, then slides away.
TEST(NoticeSlots, SwitchingTabsHidesTheHintWithoutEndingIt) {
    Slots s;
    s.open("alpha\n");
    s.open("beta\n");
    s.app.focus = Focus::FileTree; // no blinking caret to wake for
    s.app.show_editor_hint("No definition found");
    EXPECT_TRUE(s.app.hint_visible());
    s.app.documents.active = 0;
    EXPECT_FALSE(s.app.hint_visible());
    s.advance(2s);
    // The hidden hint still sets the deadline: its 3 s less the 2 s gone.
    EXPECT_EQ(s.app.before_wait(), s.now() + 1s);
    s.app.documents.active = 1;
    EXPECT_TRUE(s.app.hint_visible());
    s.advance(1s);
    // At 3 s before_wait starts the closing instead of clearing the hint. The text stays for the
    // slide, and the redraw after 110 ms drops both.
    EXPECT_EQ(s.app.before_wait(), std::nullopt) << "a closing hint gives no deadline";
    ASSERT_TRUE(s.app.notices.hint.closing);
    EXPECT_TRUE(s.app.notices.hint.text);
    s.advance(110ms);
    s.app.redraw();
    EXPECT_FALSE(s.app.notices.hint.text);
    EXPECT_FALSE(s.app.notices.hint.closing);
}

TEST(NoticeSlots, TheHintBoxStaysInsideTheArea) {
    // The area from x 100, y 46, 800 × 600; text 100 px wide (box 128).
    Rect area{100, 46, 800, 600};
    struct Case {
        const char* what;
        float anchor_x, line_top, line_bottom;
        HintBox expect;
    };
    // The box is the text's 100 px plus 28 and starts 20 px left of the anchor: 400 gives 380. Its
    // top is line_top - 42 if that leaves 4 px below the area's top: 92 gives 50, but 91 would
    // give 49, so the box goes to line_bottom + 8 = 117. Sideways it keeps 8 px from the left edge
    // and 20 px from the right: 900 - 20 - 128 = 752.
    for (const Case& k : {
             Case{"above the line", 400, 300, 318, {380, 258, 128}},
             Case{"the top line: below it", 400, 46, 64, {380, 72, 128}},
             Case{"4 px left above the area", 400, 92, 110, {380, 50, 128}},
             Case{"3 px: below", 400, 91, 109, {380, 117, 128}},
             Case{"at the right edge", 890, 300, 318, {752, 258, 128}},
             Case{"at the left edge", 102, 300, 318, {108, 258, 128}},
         })
        EXPECT_EQ(place_hint_box(area, k.anchor_x, k.line_top, k.line_bottom, 100), k.expect) << k.what;
    // Too narrow for both margins: the left one wins.
    EXPECT_EQ(place_hint_box({100, 46, 100, 600}, 150, 300, 318, 100).x, 108);
}

TEST(NoticeSlots, AClosingSnapshotIsReleasedWhenItsTimeIsOver) {
    Instant t0 = Instant() + 1h;
    ClosingSnapshot timed{.image = std::vector<uint32_t>(4),
                          .second = std::vector<uint32_t>(4),
                          .started = t0,
                          .duration = 110ms,
                          .keep = 0,
                          .background = {}};
    // The end is inclusive: at 109 ms the image stays, at exactly 110 ms both buffers and the
    // duration are reset.
    expire_closing_snapshot(timed, t0 + 109ms);
    EXPECT_TRUE(timed.image);
    expire_closing_snapshot(timed, t0 + 110ms);
    EXPECT_FALSE(timed.image);
    EXPECT_FALSE(timed.second);
    EXPECT_FALSE(timed.duration);

    ClosingSnapshot kept{.image = std::vector<uint32_t>(4),
                         .second = std::vector<uint32_t>(4),
                         .started = t0,
                         .duration = std::nullopt,
                         .keep = 1,
                         .background = {}};
    expire_closing_snapshot(kept, t0);
    EXPECT_FALSE(kept.image) << "no duration: at once";
    EXPECT_TRUE(kept.second) << "the keep flag keeps the second buffer";

    // Every frame releases the slots that are due first.
    Slots s;
    // Both slots start now, so no time has passed at the redraw: the one with 110 ms keeps its
    // image, and the one without a duration loses it in that same frame.
    s.app.closing_snapshots[2] = ClosingSnapshot{.image = std::vector<uint32_t>(4),
                                                  .second = std::nullopt,
                                                  .started = s.now(),
                                                  .duration = 110ms,
                                                  .keep = 0,
                                                  .background = {}};
    s.app.closing_snapshots[3] = ClosingSnapshot{.image = std::vector<uint32_t>(4),
                                                  .second = std::nullopt,
                                                  .started = s.now(),
                                                  .duration = std::nullopt,
                                                  .keep = 0,
                                                  .background = {}};
    s.app.redraw();
    EXPECT_TRUE(s.app.closing_snapshots[2].image);
    EXPECT_FALSE(s.app.closing_snapshots[3].image);
}
