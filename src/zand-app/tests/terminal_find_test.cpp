// The terminal's find: smart case, matches in cells, the history fetched for
// it, the order Enter walks, and scan slices that keep to their time.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-config/settings.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
using pty::EditorMessage;
using pty::HelperMessage;
using shell::KeyEvent;
using shell::NamedKey;
using Match = TerminalFindMatch;
using Matches = std::vector<Match>;

// A window without a native one, its one tab's screen 24 rows from `top`
// down, history from 0, and a fake helper.
struct Find {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});

    explicit Find(uint64_t top = 0) {
        give_terminal_tabs(app, 1);
        connect_fake_helper(app);
        tab().screen_top = top;
    }
    TerminalTab& tab() { return app.terminal.tabs.at(0); }
    // Valid only while a find is open: after Escape `app.terminal.find` is empty and must be
    // tested itself, not through here.
    TerminalFind& find() { return *app.terminal.find; }
    // The query typed, and the scan run to its end.
    void search(std::string_view query) {
        // A find the test has already opened is kept, so rows fetched for it before the query was
        // typed still count.
        if (!app.terminal.find) app.start_terminal_find();
        find().query.set_text(query);
        // The query is set directly on the field, so the window has to be told of the edit as it
        // would be after typing.
        app.field_changed();
        // The bound turns a scan that never finishes into a failed assertion instead of a hung
        // test. That assertion only leaves this helper; the calling test goes on.
        for (int i = 0; i < 1000 && find().scanning; ++i)
            app.update_terminal_find();
        ASSERT_FALSE(find().scanning);
    }
    // Reading empties the outbox, so each call returns only the requests made since the last one,
    // and messages of other kinds read with them are dropped.
    std::vector<EditorMessage::RowsRequest> requests() {
        std::vector<EditorMessage::RowsRequest> out;
        for (EditorMessage& m : take_sent(app))
            if (auto* r = std::get_if<EditorMessage::RowsRequest>(&m.value)) out.push_back(*r);
        return out;
    }
    // Answers a request with rows reading `text(line)`.
    template <class Text> void answer(const EditorMessage::RowsRequest& r, Text text) {
        // The id, token and first line are echoed from the request. Its end line is exclusive, so
        // a request for [0, 80) gets 80 rows.
        HelperMessage::Rows rows;
        rows.id = r.id;
        rows.token = r.token;
        rows.first_line = r.first_line;
        for (uint64_t line = r.first_line; line < r.end_line; ++line) {
            pty::WireRow row;
            row.text = text(line);
            rows.rows.push_back(std::move(row));
        }
        deliver(app, HelperMessage{std::move(rows)});
    }
    void key(NamedKey named, bool shift = false) {
        // Set on each call, because the modifier stays in the input state: a plain Enter after a
        // shifted one would otherwise still walk backwards.
        app.input_state.modifiers.shift = shift;
        KeyEvent event;
        event.kind = KeyEvent::Kind::Named;
        event.named = named;
        app.goto_terminal_find_match(event, "", false);
    }
};

TEST(TerminalFind, MatchesByCellWithSmartCase) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::string query;
        Matches matches;
    };
    // A match reads start line, start column, end line, end column, with the end column exclusive.
    // In "中文 ok OK" the two wide chars take columns 0 to 3 and the blank column 4, so "ok" is 5 to
    // 7 and "OK" 8 to 10.
    const Case cases[] = {
        {"lower case finds every case", {"an Error here", "ERROR: x", "errors"}, "error",
         {{0, 3, 0, 8}, {1, 0, 1, 5}, {2, 0, 2, 5}}},
        {"an upper-case letter makes case count", {"an Error here", "ERROR: x"}, "Error", {{0, 3, 0, 8}}},
        {"matches do not overlap", {"aaaa"}, "aa", {{0, 0, 0, 2}, {0, 2, 0, 4}}},
        {"a wide char spans two columns", {"x中文y"}, "中", {{0, 1, 0, 3}}},
        {"columns after wide chars", {"中文 ok OK"}, "ok", {{0, 5, 0, 7}, {0, 8, 0, 10}}},
        {"a lower-casing that grows the row finds nothing", {"İstanbul istanbul"}, "istanbul", {}},
        {"unless case counts", {"İstanbul istanbul"}, "İstanbul", {{0, 0, 0, 8}}},
        {"non-ASCII letters fold", {"ÉTÉ été"}, "été", {{0, 0, 0, 3}, {0, 4, 0, 7}}},
        {"invalid bytes are one cell each", {"\xff\xfe error"}, "error", {{0, 3, 0, 8}}},
        {"combining marks have no cell", {"e\xcc\x81t\xc3\xa9"}, "et", {{0, 0, 0, 2}}},
        {"an empty query finds nothing", {"aaaa"}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Find f;
        for (size_t i = 0; i < c.rows.size(); ++i) f.tab().rows[i].text = c.rows[i];
        f.search(c.query);
        EXPECT_EQ(f.find().matches, c.matches);
    }
}

TEST(TerminalFind, TheNewestMatchComesFirstAndEnterWalksUpwards) {
    // History [0, 80) comes from the helper; the screen holds 80 to 103.
    Find f(80);
    f.tab().history_start = 0;
    f.app.start_terminal_find();
    EXPECT_EQ(f.app.focus, Focus::TerminalFind);
    std::vector<EditorMessage::RowsRequest> asked = f.requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first_line, 0u);
    EXPECT_EQ(asked[0].end_line, 80u);
    EXPECT_FALSE(f.find().history_complete);
    f.tab().rows[10].text = "line 90: warning";
    f.search("warning");
    EXPECT_EQ(f.find().matches, (Matches{{90, 9, 90, 16}}));
    f.answer(asked[0], [](uint64_t line) { return line % 40 == 10 ? "warning at " + std::to_string(line) : "-"; });
    EXPECT_TRUE(f.find().history_complete);
    // Runs the scan on without `search`, which would set the query again; the rows that arrived
    // must be enough to extend the results.
    for (int i = 0; i < 100 && f.find().scanning; ++i)
        f.app.update_terminal_find();
    ASSERT_EQ(f.find().matches.size(), 3u);
    // Checks that the tab's selection is exactly the current match, then returns its line. With no
    // current match `value()` throws and the test fails.
    auto selected_line = [&] {
        EXPECT_EQ(f.tab().selection.mode, TerminalSelectionMode::Character);
        const Match& m = f.find().matches.at(f.find().current.value());
        EXPECT_EQ(f.tab().selection, (TerminalSelection{m.start_line, m.start_column, m.end_line, m.end_column,
                                                        TerminalSelectionMode::Character}));
        return m.start_line;
    };
    EXPECT_EQ(selected_line(), 90u);
    std::vector<uint64_t> lines;
    for (int i = 0; i < 3; ++i) {
        f.key(NamedKey::Enter);
        lines.push_back(selected_line());
        if (i == 0) {
            EXPECT_GT(f.tab().scroll_back, 0u) << "line 50 was scrolled into view";
        }
    }
    for (int i = 0; i < 3; ++i) {
        f.key(NamedKey::Enter, true);
        lines.push_back(selected_line());
    }
    // Enter goes up from 90 to 50 and 10, then wraps to 90; Shift+Enter wraps the other way to 10
    // and comes back down through 50 to 90.
    EXPECT_EQ(lines, (std::vector<uint64_t>{50, 10, 90, 10, 50, 90}));

    // Escape drops the find with its requests; the terminal has the keys.
    f.app.start_terminal_find();
    // Starting a find that is already open keeps its query and selects all seven bytes of
    // "warning", so typing would replace it.
    EXPECT_EQ(f.find().query.selection_start(), 0u);
    EXPECT_EQ(f.find().query.selection_end(), 7u);
    f.key(NamedKey::Escape);
    EXPECT_FALSE(f.app.terminal.find);
    EXPECT_EQ(f.app.focus, Focus::Terminal);
}

TEST(TerminalFind, AHistoryResetFetchesAgainAndRestarts) {
    Find f(80);
    f.app.start_terminal_find();
    std::vector<EditorMessage::RowsRequest> first = f.requests();
    ASSERT_EQ(first.size(), 1u);
    f.answer(first[0], [](uint64_t) { return std::string("old match"); });
    f.search("match");
    EXPECT_EQ(f.find().matches.size(), 80u);
    (void)f.requests(); // what the view asked for
    HelperMessage::ScreenUpdate reset;
    // The id `give_terminal_tabs` gave the only tab.
    reset.id = 1;
    reset.rows = 24;
    reset.columns = 80;
    reset.history_reset = true;
    reset.screen_line = 30;
    deliver(f.app, HelperMessage{std::move(reset)});
    EXPECT_TRUE(f.find().fetched.empty());
    EXPECT_TRUE(f.find().matches.empty());
    EXPECT_FALSE(f.find().history_complete);
    std::vector<EditorMessage::RowsRequest> again = f.requests();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].first_line, 0u);
    EXPECT_EQ(again[0].end_line, 30u);
    // The query is not typed again: it must outlive the reset and find the new text, where "match"
    // starts at column 4.
    f.answer(again[0], [](uint64_t line) { return line == 7 ? "new match" : ""; });
    for (int i = 0; i < 100 && f.find().scanning; ++i)
        f.app.update_terminal_find();
    EXPECT_EQ(f.find().matches, (Matches{{7, 4, 7, 9}}));
}

TEST(TerminalFind, AQueryMatchingEverywhereKeepsTheNewestMatches) {
    Find f(1100);
    f.app.start_terminal_find();
    std::vector<EditorMessage::RowsRequest> asked = f.requests();
    ASSERT_EQ(asked.size(), 1u);
    f.answer(asked[0], [](uint64_t) { return std::string(200, 'a'); });
    f.search("a");
    ASSERT_EQ(f.find().matches.size(), 200'000u);
    EXPECT_EQ(f.find().matches.front(), (Match{100, 0, 100, 1}));
    EXPECT_EQ(f.find().matches.back(), (Match{1099, 199, 1099, 200}));
    EXPECT_EQ(f.find().current, 199'999u);
}

// Moves on by `step` every time it is read.
class SteppingClock final : public shell::Clock {
  public:
    explicit SteppingClock(std::chrono::nanoseconds step) : m_step(step) {}
    // `fetch_add` returns the count before this read, so the first read gives the base time and
    // the next one `step` more. The counter is mutable because `now` is const.
    Instant now() const override { return Instant() + 1000h + m_step * m_reads.fetch_add(1); }

  private:
    std::chrono::nanoseconds m_step;
    mutable std::atomic<int64_t> m_reads{0};
};

TEST(TerminalFind, EachSliceKeepsToItsTimeOverALongHistory) {
    constexpr uint64_t LINES = 100'000;
    Find f(LINES);
    f.app.start_terminal_find();
    std::vector<EditorMessage::RowsRequest> asked = f.requests();
    ASSERT_EQ(asked.size(), 10u) << "chunks of 10,000 lines";
    // Both prefixes are seven chars long, so all rows have the same length and only every
    // thousandth holds the query.
    const std::string filler(190, '.');
    for (const EditorMessage::RowsRequest& r : asked)
        f.answer(r, [&](uint64_t line) { return (line % 1000 == 0 ? "needle " : "hay    ") + filler; });
    ASSERT_TRUE(f.find().history_complete);

    // Every read of the clock, as after every row, takes 50 µs.
    auto clock = std::make_shared<SteppingClock>(50us);
    // The clock is process-wide, so the old one is put back before the checks below. An early
    // return in between would leave the stepping clock to later tests.
    std::shared_ptr<const shell::Clock> kept = shell::set_process_clock(clock);
    f.find().query.set_text("needle");
    f.app.restart_terminal_find();
    size_t slices = 1;
    std::chrono::nanoseconds longest{0};
    while (f.find().scanning && slices < 10'000) {
        Instant before = clock->now();
        f.app.update_terminal_find();
        longest = std::max(longest, clock->now() - before);
        ++slices;
    }
    shell::set_process_clock(kept);
    EXPECT_FALSE(f.find().scanning);
    EXPECT_EQ(f.find().matches.size(), LINES / 1000);
    EXPECT_EQ(f.find().matches.front().start_line, 0u);
    // The slice's own reads run from its start to the one past 8 ms; the
    // test's two reads add one step each.
    EXPECT_LE(longest, 8ms + 3 * 50us);
    // At 50 µs a read, 8 ms is 160 rows. With at most about 170 rows to a slice, 100,000 lines
    // need at least 588 slices, so fewer would mean that slices overran.
    EXPECT_GE(slices, LINES / 170);
}

} // namespace
} // namespace zand::app
