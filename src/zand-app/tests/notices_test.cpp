// Notices on the in-memory shell: a question is a banner at the top of the
// editor area, an error a box at its top right; the close asks in the save
// question instead.

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/notice_banner.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
using namespace std::chrono_literals;

namespace {

// Slots 3 (notice face), 16 (accent) and 2 (editor) of the dark default
// theme.
constexpr uint32_t FACE = 0x23272e, ACCENT = 0x78aef2, EDITOR = 0x1b1e24;

render::FontSetRef discovered_fonts() {
    static render::FontSetRef fonts = *render::discover_fonts(std::nullopt, std::nullopt);
    return fonts;
}

// A one-off process (as `zand -w`: no backups keep unsaved text) with one
// window holding a file's text.
struct Host {
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host{shell.proxy(), Persistence{true, {}, {}, {}}, diagnostics};

    Host() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        App app = App::create(shell.proxy(), BenchRun{}, {});
        app.font_state = discovered_fonts();
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("text\n"));
        doc.path = "/tmp/notes.txt";
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = 0;
        register_window(host, 0, std::move(app));
    }
    App& app() { return host.windows.at(0); }
    void create() { host.create_window(app(), shell); }
    render::MemorySurface& surface() { return *shell.windows.at(0)->surfaces.back(); }
    // The last presented frame's pixel at logical (x, y).
    uint32_t pixel(float x, float y) {
        auto s = float(app().scale_factor);
        return surface().pixels[uint32_t(y * s) * surface().width_dev + uint32_t(x * s)] & 0xffffff;
    }
    // The colours of the banner row `row` from `from` to `to` (logical x).
    std::set<uint32_t> row_colours(size_t row, float from, float to) {
        std::set<uint32_t> seen;
        const Rect& area = app().layout.editor_area;
        for (float y = area.y + float(row) * NOTICE_BANNER_HEIGHT + 2;
             y < area.y + float(row + 1) * NOTICE_BANNER_HEIGHT - 2; ++y)
            for (float x = from; x < to; ++x)
                seen.insert(pixel(x, y));
        return seen;
    }
};

} // namespace

// As a user meets it: type, close the window twice; the save question stays
// open, typing does not reach the text behind it, and the program keeps
// running.
TEST(CloseQuestion, ASecondCloseLeavesTheQuestionOpen) {
    Host h;
    h.shell.push_window_event(0, ImeInput{ImeInput::Kind::Commit, "typed ", {}});
    h.shell.push_window_event(0, CloseRequested{});
    h.shell.push_window_event(0, ImeInput{ImeInput::Kind::Commit, "more ", {}});
    h.shell.push_window_event(0, CloseRequested{});
    ASSERT_TRUE(
        h.shell.run([&](ShellEvent&& e, ActiveLoop& loop) { h.host.handle_event(std::move(e), loop); }));
    EXPECT_FALSE(h.shell.exit_requested);
    ASSERT_TRUE(h.app().dialog);
    EXPECT_EQ(h.app().dialog->title, "Do you want to save the changes you made to “notes.txt”?");
    EXPECT_EQ(h.app().documents.documents[0].text().slice_string(0, 10), "typed text");
}

// Only a question is a banner, ending with the key that answers it; the
// error notice floats at the top right and information goes to the status
// bar. Information expires after 4 s, the error after 5 s, the question
// stays.
TEST(NoticeBanner, OnlyTheQuestionIsABanner) {
    EXPECT_EQ(notice_key_hint(NoticeOffer::Save), "Ctrl+S Save");
    Host h;
    h.create();
    App& app = h.app();
    const Rect& area = app.layout.editor_area;
    float middle = area.x + area.width / 2, right = area.x + area.width;

    app.show_notice("Saved notes.txt");
    app.redraw();
    EXPECT_FALSE(h.row_colours(0, area.x, right).contains(FACE)) << "no banner";

    app.show_error_notice("Couldn’t save");
    h.shell.clock->advance(200ms);
    app.redraw();
    ASSERT_TRUE(app.bars.notice);
    const Rect box = app.bars.notice->box;
    EXPECT_FLOAT_EQ(box.x + box.width, right - 8);
    EXPECT_EQ(box.y, area.y + 8);
    EXPECT_EQ(h.pixel(box.x + box.width - 6, box.y + 18), FACE);
    EXPECT_FALSE(h.row_colours(0, area.x, middle).contains(FACE)) << "no banner";

    h.shell.clock->advance(5s);
    (void)app.before_wait();
    h.shell.clock->advance(200ms);
    app.redraw();
    EXPECT_FALSE(app.bars.notice);
    EXPECT_NE(h.pixel(box.x + box.width - 6, box.y + 18), FACE) << "faded out";

    app.show_question_notice("The file changed on disk", NoticeOffer::Save);
    app.redraw();
    EXPECT_TRUE(h.row_colours(0, middle, right).contains(ACCENT));
    h.shell.clock->advance(1h);
    (void)app.before_wait();
    app.redraw();
    EXPECT_TRUE(h.row_colours(0, middle, right).contains(ACCENT));
}
