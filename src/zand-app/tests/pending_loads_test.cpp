// Pending tabs read on the pool while the window goes on: each result to its
// own document and only from its newest read, the loading mark, what waited
// for the text run after it (and only for that document), the read-only
// reason of the active tab, queued work of a closed tab released unrun, and
// the disk check of every tab of the path.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/navigation/deferred_actions.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/navigation/text_tab.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-editor/testing/large_text_fixture.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

namespace fs = std::filesystem;

std::string numbered_lines(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// A window with a loop: reads run on the pool and post their event here.
class PendingLoads : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
        app.window_id = 4;
    }

    fs::path file(const std::string& name, std::string_view bytes) {
        fs::path path = fs::canonical(dir.path()) / name;
        editor::test::write_file(path, bytes);
        return path;
    }
    // A restored tab of the file, not read yet.
    uint64_t add_pending(const fs::path& path) {
        app.documents.documents.push_back(editor::Document::new_pending(++app.documents.last_id, path));
        return app.documents.last_id;
    }
    editor::Document& doc(uint64_t id) {
        return *std::ranges::find(app.documents.documents, id, &editor::Document::id);
    }
    // The tab shown, as tab activation and the redraw do it.
    void activate(uint64_t id) {
        app.documents.active = size_t(std::ranges::find(app.documents.documents, id, &editor::Document::id) -
                                      app.documents.documents.begin());
        app.load_active_tab_if_pending();
    }
    // The next event posted to the window, waited for.
    std::unique_ptr<UserEvent> next_event() {
        if (waiting.empty())
            for (auto& event : loop.wait_for(1))
                waiting.push_back(std::move(event));
        std::unique_ptr<UserEvent> event = std::move(waiting.front());
        waiting.pop_front();
        EXPECT_EQ(event->target, EventTarget::of(4));
        return event;
    }
    static bool is_load(const UserEvent& event) {
        return std::holds_alternative<UserEvent::LoadsFinished>(event.body);
    }
    // Hands the window what was posted until `count` reads have finished
    // (disk checks post their own events meanwhile).
    void deliver_loads(size_t count) {
        while (count > 0) {
            std::unique_ptr<UserEvent> event = next_event();
            if (is_load(*event)) --count;
            app.handle_user_event(*event);
        }
    }
    // The next read's event, not handed on yet; others are on the way.
    std::unique_ptr<UserEvent> next_load_event() {
        for (;;) {
            std::unique_ptr<UserEvent> event = next_event();
            if (is_load(*event)) return event;
            app.handle_user_event(*event);
        }
    }

    test_support::TempDir dir;
    PostedEvents loop;
    std::deque<std::unique_ptr<UserEvent>> waiting;
    shell::FakeShell shell;
    App app = App::create(loop.proxy(), BenchRun{}, config::Settings{});
};

TEST_F(PendingLoads, EachReadGoesToItsOwnDocumentAndTheNewestReadWins) {
    const uint64_t a = add_pending(file("a.txt", "alpha"));
    const uint64_t b = add_pending(file("b.txt", "beta"));
    activate(a);
    EXPECT_EQ(app.frame.load_hold.document, a);
    EXPECT_TRUE(app.frame.load_hold.since);
    // Switched on before the first read is in.
    activate(b);
    EXPECT_EQ(app.frame.load_hold.document, b);
    EXPECT_TRUE(app.pending_loads.current(a));
    deliver_loads(2);
    EXPECT_EQ(text_of(doc(a)), "alpha");
    EXPECT_EQ(text_of(doc(b)), "beta");
    EXPECT_FALSE(doc(a).pending);
    EXPECT_FALSE(doc(b).pending);
    EXPECT_FALSE(app.frame.load_hold.since);
    EXPECT_FALSE(app.pending_loads.current(a));
    EXPECT_FALSE(app.pending_loads.current(b));

    // A read superseded by a newer one of the same document: the older
    // result, arriving last, changes nothing.
    const fs::path c_path = file("c.txt", "old");
    const uint64_t c = add_pending(c_path);
    activate(c);
    // A second activation while it reads starts no second read.
    const std::optional<uint64_t> first = app.pending_loads.current(c);
    activate(c);
    EXPECT_EQ(app.pending_loads.current(c), first);
    std::unique_ptr<UserEvent> posted = next_load_event();
    std::optional<editor::LoadJobResult> older = app.results.loads.receiver.recv();
    ASSERT_TRUE(older);
    editor::test::write_file(c_path, "new");
    editor::open_document_job(app.results.loads.sender, c_path, editor::OpenAsText::No, c,
                              app.pending_loads.raise(c));
    (void)app.results.loads.sender.send(std::move(*older));
    app.handle_user_event(*posted);
    EXPECT_EQ(text_of(doc(c)), "new");
    EXPECT_FALSE(app.pending_loads.current(c));
}

TEST_F(PendingLoads, AGoToLineAskedWhileTheTabLoadsIsAppliedAfterToThatDocumentOnly) {
    const uint64_t a = add_pending(file("a.txt", numbered_lines(40)));
    const uint64_t b = add_pending(file("b.txt", numbered_lines(40)));
    // b is shown but not read yet; a go-to-line waits for it.
    app.documents.active = 1;
    app.go_to_location(30, 0);
    activate(a);
    app.go_to_location(25, 2);
    ASSERT_EQ(app.after_load_actions.size(), 2u);
    deliver_loads(1);
    EXPECT_EQ(caret_line(doc(a)), 25u);
    EXPECT_EQ(doc(a).primary_head, doc(a).text().line_to_char(25) + 2);
    // b's request still waits, unrun.
    ASSERT_EQ(app.after_load_actions.size(), 1u);
    EXPECT_EQ(app.after_load_actions[0].document_id, b);
    EXPECT_TRUE(doc(b).pending);

    activate(b);
    deliver_loads(1);
    EXPECT_EQ(caret_line(doc(b)), 30u);
    EXPECT_EQ(caret_line(doc(a)), 25u);
    EXPECT_TRUE(app.after_load_actions.empty());
}

TEST_F(PendingLoads, AProjectSearchMatchInAPendingTabIsSelectedAndCentredAfterTheLoad) {
    const uint64_t a = add_pending(file("a.txt", numbered_lines(200)));
    activate(a);
    app.place_location_action(goto_search_match_action(true, 120, 5, 8));
    EXPECT_EQ(doc(a).primary(), (core::Selection{0, 0}));
    deliver_loads(1);
    const uint64_t start = doc(a).text().line_to_char(120);
    EXPECT_EQ(doc(a).primary(), (core::Selection{start + 5, start + 8}));
    const float visible =
        std::max(std::floor(app.layout.text_area.height / app.fonts.editor_line_height), 1.0f);
    EXPECT_FLOAT_EQ(doc(a).scroll_y, 120 - visible / 2);
}

// UTF-8 but for one byte: readable only with a replacement char.
constexpr std::string_view MOSTLY_UTF8 =
    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xFF end\n";

TEST_F(PendingLoads, ALossyFileShowsItsReadOnlyReasonWhenItsTabIsActive) {
    const uint64_t hidden = add_pending(file("hidden.txt", MOSTLY_UTF8));
    const uint64_t plain = add_pending(file("plain.txt", "fine"));
    // Read while shown, then left for another tab before the result came.
    activate(hidden);
    activate(plain);
    deliver_loads(2);
    EXPECT_EQ(doc(hidden).encoding.tag, editor::TextEncodingTag::Lossy);
    EXPECT_FALSE(app.notices.info.text);

    const uint64_t shown = add_pending(file("shown.txt", MOSTLY_UTF8));
    activate(shown);
    deliver_loads(1);
    ASSERT_TRUE(doc(shown).readonly_reason());
    EXPECT_EQ(app.notices.info.text, doc(shown).readonly_reason());
}

// Owned by a queued action; counts its release.
struct Released {
    int* count;
    explicit Released(int* c) : count(c) {}
    Released(const Released&) = delete;
    ~Released() { ++*count; }
};

TEST_F(PendingLoads, ClosingAPendingTabReleasesItsQueuedActionsUnrun) {
    const uint64_t a = add_pending(file("a.txt", numbered_lines(5)));
    const uint64_t kept = add_pending(file("kept.txt", "kept"));
    activate(a);
    int released_a = 0, released_kept = 0;
    bool ran = false;
    app.place_location_action([owned = std::make_shared<Released>(&released_a), &ran](App&) { ran = true; });
    app.after_load_actions.push_back(
        {kept, [owned = std::make_shared<Released>(&released_kept), &ran](App&) { ran = true; }});
    const uint64_t closing[] = {a};
    app.close_tabs_by_id(closing);
    EXPECT_EQ(released_a, 1);
    ASSERT_EQ(app.after_load_actions.size(), 1u);
    EXPECT_EQ(released_kept, 0);

    // The read of the closed tab comes back to nothing.
    deliver_loads(1);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(app.pending_loads.current(a));
    EXPECT_FALSE(app.frame.load_hold.since);

    // A tab gone another way: the drain of the reads drops its work.
    activate(kept);
    std::erase_if(app.documents.documents, [&](const editor::Document& d) { return d.id == kept; });
    app.documents.active.reset();
    deliver_loads(1);
    EXPECT_TRUE(app.after_load_actions.empty());
    EXPECT_FALSE(ran);
    EXPECT_EQ(released_kept, 1);
}

TEST_F(PendingLoads, AfterALoadEveryOpenDocumentOfThatPathIsChecked) {
    const fs::path path = file("a.txt", "same");
    const fs::path other_path = file("other.txt", "other");
    // A tab of the file already read, one of another file, and a restored
    // tab of the same file.
    editor::Document& read = open_document(app, "same", path);
    const uint64_t read_id = read.id;
    const uint64_t other = open_document(app, "other", other_path).id;
    const uint64_t restored = add_pending(path);
    activate(restored);
    deliver_loads(1);
    ASSERT_FALSE(doc(restored).pending);
    EXPECT_TRUE(app.file_checks.current(read_id));
    EXPECT_TRUE(app.file_checks.current(restored));
    EXPECT_FALSE(app.file_checks.current(other));
    // The check runs on the pool and posts its event (waited for only when
    // it started).
    ASSERT_TRUE(app.file_checks.current(restored));
    while (!std::holds_alternative<UserEvent::FileResultsReady>(next_event()->body)) {
    }
}

} // namespace
