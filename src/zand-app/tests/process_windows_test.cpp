// The windows of one process: the work after each event (settings spread,
// closed windows, the quit asking one window at a time, queued requests),
// new windows and a second start's files routed to the right window.

#include "window_fixture.h"

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/workspace/state/close_answer.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>

#include <thread>

#include <fstream>
#include <sstream>

using namespace zand;
using namespace zand::app;
using namespace zand::shell;
namespace fs = std::filesystem;

namespace {

// An AppHost over a fake shell, with windows registered by hand so that a test picks their ids and
// order. The member order matters: the host is built from the shell's proxy and a reference to the
// diagnostics, so both must exist before it and outlive it.
struct Process {
    explicit Process(Persistence persistence = {})
        : host(shell.proxy(), std::move(persistence), diagnostics) {
        // The language is process-wide state, and tests here compare message texts in English.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        // Windows the host makes itself count from 10, so they never clash with the small ids
        // given to add and are easy to tell apart.
        host.next_window_id = 10;
    }
    FakeShell shell;
    std::ostringstream diagnostics;
    AppHost host;

    // A shown window with the folder as the process records it; drawing a
    // folder's tree needs real fonts, discovered once for every test.
    void add(uint32_t id, std::optional<fs::path> folder = {}) {
        static render::FontSetRef fonts = *render::discover_fonts(std::nullopt, std::nullopt);
        App app = App::create(shell.proxy(), BenchRun{}, {});
        // Set before registering, so the host sees the window with its folder from the start.
        app.folder = std::move(folder);
        register_window(host, id, std::move(app));
        // The app was moved into the host's list, so the rest of the setup must go to the stored
        // one and not to the local variable.
        App& added = host.windows.back();
        WindowAttributes attributes;
        attributes.inner_size = {1280, 820};
        auto window = *shell.create_window(attributes);
        added.native_window = window;
        added.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, fonts));
    }
    // The id must belong to a window still in the list, since the result is dereferenced without a
    // check.
    App& window(uint32_t id) { return *host.find_window(id); }
    // The cast holds because the native windows in these tests all come from the fake shell.
    FakeWindow& native(uint32_t id) { return static_cast<FakeWindow&>(*window(id).native_window); }
    void focus(uint32_t id) {
        // Writes the host's record directly. No focus event is sent, so nothing else reacts to it.
        host.focused_known = true;
        host.focused_id = id;
    }
    // A modified document no backup keeps (the window has no backups
    // folder), so that a close asks about it.
    void modify(uint32_t id) {
        App& app = window(id);
        // Each call opens one more document, so calling this twice leaves the window with two
        // unsaved texts to ask about.
        test::open_document(app, "text\n");
        app.relayout();
        app.apply_edit_action(editor::EditAction::with_text(editor::EditActionKind::InsertText, "typed "));
    }
    // Goes straight into the shared queue and is not run until the next after().
    void queue(AppRequest request) { host.shared->requests.borrow_mut()->push_back(std::move(request)); }
    // Runs the work that follows an event without an event, so a test can change state by hand and
    // then step the host once.
    void after() { host.after_event(shell); }
    std::vector<uint32_t> ids() const {
        std::vector<uint32_t> out;
        for (const App& app : host.windows)
            out.push_back(app.window_id);
        return out;
    }
};

// Windows A, B (focused), C with unsaved text and D, whose close of the
// only kind that agrees to the end of the process starts the quit.
void start_quit(Process& p) {
    for (uint32_t id : {0u, 1u, 2u, 3u})
        p.add(id);
    p.focus(1);
    for (uint32_t id : {0u, 1u, 2u})
        p.modify(id);
    // D has no documents, so there is nothing to ask and it agrees at once. No other window is
    // asked until the host's next pass.
    p.window(3).confirm_close_unsaved({CloseKind::LastWindow, {}, {}});
    ASSERT_TRUE(p.window(3).quit_confirmed);
}

// The windows whose save question is open.
std::vector<uint32_t> asked(Process& p) {
    // An open question is recognised by its stored answer slot. The ids come in list order, which
    // is not the order of asking.
    std::vector<uint32_t> out;
    for (const App& app : p.host.windows)
        if (app.pending_close.unsaved_answer) out.push_back(app.window_id);
    return out;
}

constexpr CloseAnswer DONT_SAVE = CloseAnswer::DontSave, CANCEL = CloseAnswer::Cancel;

} // namespace

TEST(ProcessQuit, WindowsAreAskedFromTheEndOfTheListWithTheFocusedOneLast) {
    Process p;
    start_quit(p);
    p.after();
    // Pending B, A, C: C is taken first.
    ASSERT_TRUE(p.host.pending_quit);
    // Windows are taken from the back of this list. With C gone, A (0) is next, and B (1), the
    // focused one, stands in front and so comes last.
    EXPECT_EQ(*p.host.pending_quit, (std::vector<uint32_t>{1, 0}));
    std::vector<uint32_t> order;
    for (int step = 0; step < 3; ++step) {
        std::vector<uint32_t> now = asked(p);
        // Only one window may have its question open at a time.
        ASSERT_EQ(now.size(), 1u) << "step " << step;
        order.push_back(now[0]);
        // The question is for the quit's own kind of close, the one whose consent counts towards
        // ending the process.
        EXPECT_EQ(p.window(now[0]).pending_close.unsaved_answer->request.kind, CloseKind::LastWindow);
        EXPECT_FALSE(p.shell.exit_requested);
        // The answer only settles this window. The pass after it moves on to the next one or, when
        // none is left, requests the exit.
        p.window(now[0]).continue_close(DONT_SAVE);
        p.after();
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_TRUE(p.shell.exit_requested);
    // Agreeing does not remove windows one by one: all four are still listed when the exit is
    // requested.
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST(ProcessQuit, DecliningInAnyWindowAbandonsTheQuitAndTheRestart) {
    // How many windows agree before one declines: the first asked, the last.
    for (int agreeing : {0, 2}) {
        SCOPED_TRACE(agreeing);
        Process p;
        start_quit(p);
        // Set as if the quit were for a restart, so that the check below can show it being dropped
        // along with the quit.
        p.host.shared->restart_requested = true;
        p.after();
        for (int i = 0; i < agreeing; ++i) {
            // With 2 agreeing, C and A say yes here and B is left to decline. With 0 the loop is
            // skipped and C declines straight away.
            p.window(asked(p).at(0)).continue_close(DONT_SAVE);
            p.after();
        }
        p.window(asked(p).at(0)).continue_close(CANCEL);
        p.after();
        EXPECT_FALSE(p.host.pending_quit);
        EXPECT_EQ(p.host.asking.state, AppHost::ASKING_NONE);
        EXPECT_FALSE(p.host.shared->restart_requested);
        // Consent already given is taken back as well, also from D, which started the quit.
        // Otherwise a later quit could count an old yes.
        for (const App& app : p.host.windows)
            EXPECT_FALSE(app.quit_confirmed) << app.window_id;
        EXPECT_FALSE(p.shell.exit_requested);
        EXPECT_TRUE(asked(p).empty());
        // The process goes on: requests run again.
        p.queue(FocusWindowRequest{0});
        p.after();
        // The focus was on window 1, so 0 here can only come from the queued request having run.
        EXPECT_EQ(p.host.focused_id, 0u);
    }
}

// A question that belongs to the window's own close must not be overwritten by the quit's. The
// host waits for it to end and then looks again at what is left to ask.
TEST(ProcessQuit, AWindowBusyWithAnotherCloseIsAskedAgainOnceThatEnds) {
    struct Case {
        CloseKind busy_with;
        // The window asked once that close was agreed to.
        uint32_t asked_next;
    };
    // A tab close leaves C to be asked again; C closed alone is gone, and
    // A is next.
    for (const Case& c : {Case{CloseKind::Tabs, 2}, Case{CloseKind::WindowWhileOthersStay, 0}}) {
        SCOPED_TRACE(int(c.busy_with));
        Process p;
        start_quit(p);
        // The tab closed is one of two with unsaved text: the other is what
        // C is asked about again.
        if (c.busy_with == CloseKind::Tabs) p.modify(2);
        // The first document is the one being closed. In the tab case the second, added just
        // above, remains unsaved.
        uint64_t tab = p.window(2).documents.documents.front().id;
        // Planted by hand before the host's first pass, so the quit reaches C while C is already
        // asking about something else.
        p.window(2).pending_close.unsaved_answer = UnsavedQuestion{{c.busy_with, {tab}, {}}, {tab}};
        p.after();
        EXPECT_EQ(p.host.asking.window_id, 2u);
        EXPECT_EQ(p.host.asking.state, AppHost::ASKING_BUSY);
        // A pass without any answer must change nothing: the host keeps waiting for C.
        p.after();
        EXPECT_EQ(asked(p), (std::vector<uint32_t>{2})) << "A is not asked while C is busy";
        // The open question is still C's own, not replaced by the quit's.
        EXPECT_EQ(p.window(2).pending_close.unsaved_answer->request.kind, c.busy_with);

        // Ends C's own close. For a tab, C stays with its other unsaved text and is asked for the
        // quit. For the whole window, C is gone and the quit goes on to A.
        p.window(2).continue_close(DONT_SAVE);
        p.after();
        ASSERT_EQ(asked(p), (std::vector<uint32_t>{c.asked_next}));
        EXPECT_EQ(p.window(c.asked_next).pending_close.unsaved_answer->request.kind, CloseKind::LastWindow);
        // The state has moved from busy to asked, so the next answer counts for the quit itself.
        EXPECT_EQ(p.host.asking.state, AppHost::ASKING_ASKED);
    }
}

TEST(ProcessQuit, AFinishedQuitRunsMovesButDropsOtherRequests) {
    Process p;
    p.add(0);
    // A lone window without documents agrees at once, so the next pass both finishes the quit and
    // finds the two requests waiting.
    p.window(0).confirm_close_unsaved({CloseKind::LastWindow, {}, {}});
    p.queue(OpenInNewWindowRequest{});
    // Unlike opening a window, a moved path is still passed on to the windows while the process is
    // ending.
    p.queue(PathMovedRequest{"/x", "/y"});
    // Cleared first, so that finding it set afterwards proves the move arrived.
    p.window(0).needs_redraw = false;
    p.after();
    EXPECT_TRUE(p.shell.exit_requested);
    EXPECT_TRUE(p.window(0).needs_redraw) << "the move reached the window";
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0})) << "no window opened";
    // The dropped request is taken off the queue too, not left for later.
    EXPECT_TRUE(p.host.shared->requests.borrow()->empty());
}

TEST(ProcessAfterEvent, SavedSettingsReachEveryWindowBeforeItReturns) {
    Process p;
    for (uint32_t id : {0u, 1u, 2u})
        p.add(id);
    App& saver = p.window(1);
    saver.settings.editor.size = 20;
    // A baseline different from the value lets the checks below tell whether both were passed on,
    // and not just the setting.
    saver.settings_baseline.editor.size = 19;
    // Saving happens in window 1 alone. The other two learn of it in the host's pass that follows.
    saver.save_settings();
    p.after();
    for (const App& app : p.host.windows) {
        EXPECT_EQ(app.settings.editor.size, std::optional<float>(20)) << app.window_id;
        // Equal generations mean the new settings are already applied, not merely stored for a
        // later event.
        EXPECT_EQ(app.applied_generation, app.settings_generation) << app.window_id;
    }
    // The baseline travels with the settings: window 0 now has the saver's 19.
    EXPECT_EQ(p.window(0).settings_baseline.editor.size, std::optional<float>(19));
}

TEST(ProcessAfterEvent, HiddenWindowsGoOnlyOnceAnotherShows) {
    Process p;
    for (uint32_t id : {0u, 1u, 2u})
        p.add(id);
    for (App& app : p.host.windows)
        app.hidden = true;
    // With no window showing, none is removed, so the process is not left without windows.
    p.after();
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1, 2}));
    p.window(1).bring_back_window();
    // Window 1 shows again, so the two that are still hidden can go.
    p.after();
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{1}));
    // The count shared with the windows has to follow the removal.
    EXPECT_EQ(p.host.shared->window_count, 1u);
}

TEST(ProcessAfterEvent, RequestsRunInOrderAndTheirAftermathInTheNextPass) {
    Process p;
    p.add(0);
    p.add(1);
    p.focus(0);
    // The new window cannot be created: it is hidden, and the next pass
    // of the same call removes it; the focus request after it still runs.
    p.shell.create_error = Error::from_string("no display");
    p.queue(OpenInNewWindowRequest{});
    p.queue(FocusWindowRequest{1});
    p.queue(FocusWindowRequest{77}); // gone: only recorded
    p.after();
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1}));
    // The failed window was counted out again, so the number is back to the two real ones.
    EXPECT_EQ(p.host.shared->window_count, 2u);
    EXPECT_TRUE(p.host.shared->requests.borrow()->empty());
    // Requests run in queue order, so the last one decides the recorded focus, even though no
    // window has the id 77.
    EXPECT_EQ(p.host.focused_id, 77u);
    auto& calls = p.native(1).calls;
    // Raising a window leaves an "unminimize" among the fake window's calls. It shows that the
    // request after the failed one did run.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "unminimize"), calls.end());
    EXPECT_FALSE(p.shell.exit_requested);
}

TEST(ProcessAfterEvent, AResumedCloseClosesTheWindowOnceItsTabsAreClosed) {
    Process p;
    p.add(0);
    App& app = p.window(0);
    app.close_resume = true;
    // Saves still waiting for formatting hold the resumed close back. The step itself is empty, as
    // its presence is what counts.
    app.pending_close.saves_after_formatting = CloseStep{CloseRequest{CloseKind::Tabs, {}, {}}, {}};
    p.after();
    EXPECT_TRUE(app.close_resume) << "waits for the saves";
    // Stands for the saves having finished.
    app.pending_close.saves_after_formatting.reset();
    p.after();
    EXPECT_FALSE(app.close_resume);
    // The window has nothing unsaved and is the only one, so the resumed close agrees to the end
    // of the process and the same pass requests the exit.
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_TRUE(p.shell.exit_requested);
}

// ---- New windows

struct Folders {
    test_support::TempDir temp;
    // The temporary folder may itself be reached through a link. Starting from the resolved path
    // lets the tests compare paths for equality. It has to be declared after temp, which it is
    // read from.
    fs::path root = fs::canonical(temp.path());
    fs::path make(const std::string& relative) {
        fs::create_directories(root / relative);
        return root / relative;
    }
    fs::path file(const std::string& relative, const std::string& text) {
        // The file's folder must have been made before, since opening a stream creates no folders.
        // The temporary stream is closed by the end of the statement.
        std::ofstream(root / relative) << text;
        return root / relative;
    }
};

TEST(NewWindow, AFolderAnotherWindowShowsRaisesThatWindow) {
    Folders f;
    fs::path x = f.make("x");
    fs::create_directory_symlink(x, f.root / "link");
    Process p;
    p.add(0, x);
    p.add(1);
    p.focus(1);
    // Asked for directly and through a link: both name the same folder, so both must find window
    // 0.
    for (const fs::path& asked_for : {x, f.root / "link"}) {
        // Cleared so that a raise from the first round cannot pass for one in the second.
        p.native(0).calls.clear();
        open_new_window(p.host, p.shell, asked_for);
        EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1}));
        auto& calls = p.native(0).calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "unminimize"), calls.end()) << asked_for;
        EXPECT_EQ(p.host.focused_id, 0u);
        // The focus goes back to window 1, so the next round has to move it again.
        p.focus(1);
    }
}

TEST(NewWindow, AHiddenWindowIsReusedWithTheFolderLoaded) {
    Folders f;
    fs::path y = f.make("y");
    Process p;
    p.add(0);
    p.add(1);
    // Closing only hides the window at first. Without a call to after() it is still in the list
    // and can be taken over.
    p.window(1).run_close({CloseKind::WindowWhileOthersStay, {}, {}});
    ASSERT_TRUE(p.window(1).hidden);
    // Before the work after the close's event has removed it.
    open_new_window(p.host, p.shell, y);
    EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1}));
    EXPECT_FALSE(p.window(1).hidden);
    EXPECT_TRUE(p.native(1).visible);
    EXPECT_EQ(p.window(1).folder, std::optional<fs::path>(y));
    EXPECT_EQ(p.host.focused_id, 1u);
    auto list = p.host.shared->window_list.borrow();
    // Only window 1 is listed, now with its new folder. Window 0 shows none.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].window_id, 1u);
    EXPECT_EQ(p.shell.windows.size(), 2u) << "no native window made";
}

TEST(NewWindow, AOneOffProcessOnlySaysItCannot) {
    Folders f;
    Persistence one_off;
    one_off.one_off = true;
    Process p(one_off);
    p.add(0);
    p.add(1);
    p.focus(1);
    // Refused both without a folder and with one.
    for (std::optional<fs::path> folder : {std::optional<fs::path>(), std::optional(f.make("z"))}) {
        // The notice from the first round would otherwise satisfy the checks of the second.
        p.window(1).notices.info = {};
        p.queue(OpenInNewWindowRequest{folder});
        p.after();
        EXPECT_EQ(p.ids(), (std::vector<uint32_t>{0, 1}));
        ASSERT_TRUE(p.window(1).notices.info.text);
        EXPECT_EQ(*p.window(1).notices.info.text, "Can’t open a new window from a temporary window");
        // The message goes to the focused window only.
        EXPECT_FALSE(p.window(0).notices.info.text);
    }
}

TEST(NewWindow, ANewWindowTakesTheFocusedWindowsSettingsFontsAndPlace) {
    Folders f;
    fs::path w = f.make("w");
    struct Case {
        std::optional<std::pair<int32_t, int32_t>> source_at;
        std::optional<std::pair<int32_t, int32_t>> placed_at;
    };
    // At scale 2 the source's 200, 100 become 100, 50, and 28 is added each way so the new window
    // does not cover the old one: 128, 78. When the source's position is unknown, none is asked
    // for.
    for (const Case& c : {Case{std::pair{200, 100}, std::pair{128, 78}}, Case{std::nullopt, std::nullopt}}) {
        Process p;
        p.add(0);
        p.add(1);
        p.focus(1);
        App& source = p.window(1);
        source.settings.editor.size = 17;
        source.settings_baseline.editor.size = 15;
        // The app and its fake native window each keep a scale, so both are set to agree.
        source.scale_factor = 2;
        p.native(1).position = c.source_at;
        p.native(1).scale = 2;
        // Kept as a plain address taken before the call, to check below that the very same font
        // set is shared and not discovered anew.
        render::FontSet* fonts = source.renderer->fonts.get();

        open_new_window(p.host, p.shell, w);
        // The first id the host hands out is 10, and the new window goes to the end of the list.
        ASSERT_EQ(p.ids(), (std::vector<uint32_t>{0, 1, 10}));
        EXPECT_EQ(p.host.next_window_id, 11u);
        EXPECT_EQ(p.host.focused_id, 10u);
        App& added = p.window(10);
        EXPECT_EQ(added.settings.editor.size, std::optional<float>(17));
        // The baseline is copied apart from the settings: 15 against 17 shows that neither was
        // derived from the other.
        EXPECT_EQ(added.settings_baseline.editor.size, std::optional<float>(15));
        ASSERT_TRUE(added.renderer);
        EXPECT_EQ(added.renderer->fonts.get(), fonts);
        EXPECT_EQ(added.folder, std::optional<fs::path>(w));
        EXPECT_EQ(p.shell.windows.back()->attributes.position, c.placed_at);
        EXPECT_TRUE(p.shell.windows.back()->visible);
        // The folder is already recorded for the process, so asking for it again would find this
        // window.
        EXPECT_EQ(find_window_with_folder(*p.host.shared, w, std::nullopt), std::optional<uint32_t>(10));
    }
}

TEST(NewWindow, TheStateFileGivesThePreviewModeAndTheCommitTree) {
    struct Case {
        std::optional<std::string> preview;
        editor::PreviewMode mode;
    };
    using enum editor::PreviewMode;
    // A value that is not a known mode, such as "side", and a missing one both fall back to
    // Source.
    for (const Case& c : {Case{"split", Split}, Case{"preview", Preview}, Case{"side", Source},
                          Case{std::nullopt, Source}}) {
        Folders f;
        config::AppState state;
        state.previewMode = c.preview;
        state.commitTree = true;
        fs::path state_path = f.root / "state.json";
        ASSERT_TRUE(state.write(state_path));
        Persistence persistence;
        persistence.state_path = state_path;
        persistence.backups_dir = f.root / "backups";
        Process p(persistence);
        // This window is built without the state file. The checks below look at window 10, which
        // the host makes from its persistence.
        p.add(0);
        open_new_window(p.host, p.shell, std::nullopt);
        App& added = p.window(10);
        EXPECT_EQ(added.documents.default_preview_mode, c.mode) << c.preview.value_or("none");
        EXPECT_TRUE(added.commit_tree);
        // The new window also gets the paths themselves, for its own later use of the state file
        // and the backups.
        EXPECT_EQ(added.state_path, std::optional<fs::path>(state_path));
        EXPECT_EQ(added.backups_dir, persistence.backups_dir);
        EXPECT_FALSE(added.folder);
    }
}

// ---- A second start's request

TEST(HandOff, EntriesGoToTheWindowWhoseFolderHoldsThem) {
    Folders f;
    // The folder a/b lies inside a, so a file in it is held by windows showing either. The folders
    // d and out lie apart from both.
    fs::path a = f.make("a"), b = f.make("a/b"), d = f.make("d"), out = f.make("out");
    std::string lines;
    for (int i = 0; i < 14; ++i)
        lines += "line " + std::to_string(i) + "\n";
    fs::path c = f.file("a/b/c.txt", lines);
    fs::path outside = f.file("out/f.txt", "f\n");
    fs::path one = f.file("d/1.txt", "1\n"), two = f.file("d/2.txt", "2\n");

    struct Case {
        const char* name;
        std::vector<std::optional<fs::path>> windows; // ids 0, 1, …; window 0 focused
        std::vector<OpenRequestEntry> entries;
        // The value 10 stands for a window made by the host, as the tests' own ids start at 0.
        uint32_t target;
        std::optional<fs::path> target_folder;
        std::vector<fs::path> opened;
    };
    // In the first case c.txt lies under both a and a/b, and the deeper folder wins. In the
    // second, windows 0 and 2 both show a/b, and the later one wins although 0 has the focus. In
    // the last, no window holds d and the only one already has a folder, so a new one is made.
    std::vector<Case> cases = {
        {"deepest folder wins", {a, b, a}, {{11, 2, c.string()}}, 1, b, {c}},
        {"later of equal depth", {b, a, b}, {{std::nullopt, std::nullopt, c.string()}}, 2, b, {c}},
        {"outside: parent into an empty window",
         {a, std::nullopt},
         {{std::nullopt, std::nullopt, outside.string()}},
         1,
         out,
         {outside}},
        {"a shown folder only raises, a second is not opened",
         {a, d},
         {{std::nullopt, std::nullopt, d.string()}, {std::nullopt, std::nullopt, b.string()}},
         1,
         d,
         {}},
        {"no entries: the focused window", {a, d}, {}, 0, a, {}},
        {"a folder and two files, in order, in a new window",
         {a},
         {{std::nullopt, std::nullopt, d.string()},
          {std::nullopt, std::nullopt, one.string()},
          {std::nullopt, std::nullopt, two.string()}},
         10,
         d,
         {one, two}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Process p;
        for (uint32_t id = 0; id < k.windows.size(); ++id)
            p.add(id, k.windows[id]);
        p.focus(0);
        open_instance_request(p.host, p.shell, k.entries);
        EXPECT_EQ(p.host.focused_id, k.target);
        App& target = p.window(k.target);
        EXPECT_EQ(target.folder, k.target_folder);
        std::vector<fs::path> opened;
        // Documents are kept in the order they were opened, so this also checks the order of the
        // entries.
        for (const editor::Document& doc : target.documents.documents)
            opened.push_back(doc.path.value_or(""));
        EXPECT_EQ(opened, k.opened);
        auto& calls = static_cast<FakeWindow&>(*target.native_window).calls;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "unminimize"), calls.end()) << "raised";
        // An entry must not open in a second window as well.
        for (const App& other : p.host.windows)
            if (other.window_id != k.target) {
                EXPECT_TRUE(other.documents.documents.empty()) << other.window_id;
            }
        // The last file opened is the active one: for two files that is index 1.
        if (!k.opened.empty()) { EXPECT_EQ(target.documents.active, k.opened.size() - 1); }
    }
}

TEST(HandOff, ALineAndColumnPlaceTheCaret) {
    Folders f;
    fs::path b = f.make("b");
    fs::path c = f.file("b/c.txt", "zero\none\ntwo\n");
    struct Case {
        std::optional<uint64_t> line, column;
        uint64_t head;
    };
    for (const Case& k : {Case{1, 2, 7}, Case{2, std::nullopt, 9}, Case{std::nullopt, 3, 0}}) {
        Process p;
        p.add(0, b);
        open_instance_request(p.host, p.shell, {{k.line, k.column, c.string()}});
        ASSERT_EQ(p.window(0).documents.documents.size(), 1u);
        // The file is read in the background; the caret waits for its text.
        App& w = p.window(0);
        // Waits in steps of 5 ms, at most 1000 of them, so a load that never ends cannot hang the
        // test.
        for (int i = 0; i < 1000 && w.documents.documents[0].pending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // No event loop runs here, so the test itself tells the window to collect its finished
            // loads.
            UserEvent loaded(UserEvent::LoadsFinished{});
            w.handle_user_event(loaded);
        }
        EXPECT_EQ(w.documents.documents[0].primary().head, k.head);
    }
}

TEST(HandOff, OpenPathsAreMadeAbsoluteAndDroppedDuringAQuit) {
    Folders f;
    fs::path b = f.make("b");
    fs::path c = f.file("b/c.txt", "c\n");
    fs::create_directory_symlink(b, f.root / "link");
    for (bool quitting : {false, true}) {
        Process p;
        p.add(0);
        p.add(1, b);
        // Set by hand: a list of windows still to ask is what marks a quit as under way.
        if (quitting) p.host.pending_quit = std::vector<uint32_t>{0};
        // Pushed before the loop starts and then handled through handle_event, so the path takes
        // the same way as a real event. It goes through the link twice and has to come out as the
        // plain path of c.txt.
        p.shell.push(UserEventFor{std::make_unique<UserEvent>(
            EventTarget::focused(), UserEvent::OpenPaths{{(f.root / "link/../link/c.txt").string()}})});
        ASSERT_TRUE(
            p.shell.run([&](ShellEvent&& e, ActiveLoop& loop) { p.host.handle_event(std::move(e), loop); }));
        if (quitting) {
            EXPECT_TRUE(p.window(1).documents.documents.empty());
            continue;
        }
        // Window 1 shows the folder that really holds the file, so it is chosen although the
        // request names the file through the link.
        ASSERT_EQ(p.window(1).documents.documents.size(), 1u);
        EXPECT_EQ(p.window(1).documents.documents[0].path, std::optional<fs::path>(c));
        EXPECT_EQ(p.host.focused_id, 1u);
    }
}
