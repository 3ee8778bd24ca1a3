// File references and links in terminal output: the row scans, file URLs,
// the desktop's link opener, and the hover under a held Ctrl on a window.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/links.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/terminal/output_references.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/tests/terminal_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Kind = TerminalLinkTarget::Kind;

// Flattens a whole result into one string, so a single comparison covers the paths, numbers, spans
// and order of the references. A line or column shows only when it is set, and the span is half
// open: "src/lib.c L10 C5 [0,14)" ends just before column 14. No references give an empty string.
std::string text_of(const std::vector<OutputReference>& refs) {
    std::string out;
    for (const OutputReference& r : refs) {
        if (!out.empty()) out += " | ";
        out += r.path;
        if (r.line) out += " L" + std::to_string(*r.line);
        if (r.column) out += " C" + std::to_string(*r.column);
        out += " [" + std::to_string(r.start_column) + "," + std::to_string(r.end_column) + ")";
    }
    return out;
}

TEST(TerminalReferences, RowsGiveTheirReferences) {
    struct Case {
        std::string_view row;
        bool plain;
        std::string_view expected;
    };
    // The flag is the second argument of find_row_references and decides whether a path without a
    // line number counts. The space in "Program.cs(12, 5)" breaks the number suffix, so the row
    // gives nothing with false and the bare path with true. A zero or a ten-digit number is
    // dropped in the same way, while nine digits still parse.
    const Case cases[] = {
        {"src/lib.c:10:5: error", false, "src/lib.c L10 C5 [0,14)"},
        {"src/lib.c:10: warning", false, "src/lib.c L10 [0,12)"},
        {"src/lib.c:10:x", false, "src/lib.c L10 [0,12)"},
        {"Program.cs(12,5)", false, "Program.cs L12 C5 [0,16)"},
        {"Program.cs(12)", false, "Program.cs L12 [0,14)"},
        {"Program.cs(12, 5)", false, ""},
        {"Program.cs(12, 5)", true, "Program.cs [0,10)"},
        {"Makefile:12", true, ""},
        {"See notes.txt.", true, "notes.txt [4,13)"},
        {"notes.txt.:3", true, "notes.txt [0,9)"},
        {"a.c:0:5", false, ""},
        {"a.c:0:5", true, "a.c [0,3)"},
        {"a.c:1234567890", false, ""},
        {"a.c:1234567890", true, "a.c [0,3)"},
        {"a.c:123456789", false, "a.c L123456789 [0,13)"},
        {"ab.c:1:2x.py:3", true, "ab.c L1 C2 [0,8)"},
        {"  File \"/srv/app.py\", line 7, in main", true, "/srv/app.py L7 [8,19)"},
        {"  File \"/srv/app.py\", line 7, in main", false, "/srv/app.py L7 [8,19)"},
        {"File \"a b.py\", line 2 File \"c.py\", line 3", false, "a b.py L2 [6,12) | c.py L3 [28,32)"},
        {"File \"<stdin>\", line 1", true, ""},
        {"File \"x.py\", line 0", false, ""},
        {". .. ...", true, ""},
        {"日本/語文", true, "日本/語文 [0,9)"},
        {"x\u0301y/z.c:3", false, "xy/z.c L3 [0,8)"},
        {"dir/ (3)", true, "dir/ [0,4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(find_row_references(c.row, c.plain)), c.expected) << c.row << " plain " << c.plain;
}

TEST(TerminalReferences, NumbersTakeOneToNineDigitsAndNotZero) {
    // Indexes used below: the 12 starts at 1, the zeros at 4, the ten digits at 8 and the 7 at 19.
    // The string has 20 characters, so 20 is its end.
    const std::u32string chars = U"x12 000 1234567890 7";
    auto at = [&](size_t i) { return parse_reference_number(chars, chars.size(), i); };
    ASSERT_TRUE(at(1));
    EXPECT_EQ(at(1)->value, 12u);
    // The index after the last digit, 1 + 2, from which a caller can go on reading a suffix.
    EXPECT_EQ(at(1)->next, 3u);
    EXPECT_FALSE(at(0));
    EXPECT_FALSE(at(4));  // zero
    EXPECT_FALSE(at(8));  // ten digits
    EXPECT_FALSE(at(20)); // the end
    EXPECT_EQ(at(19)->value, 7u);
    // The end argument bounds the read, not the string's own size: with an end of 19 the digit at
    // index 19 is out of reach.
    EXPECT_FALSE(parse_reference_number(chars, 19, 19));
}

TEST(TerminalReferences, UrlsAreCutAtTheirEnds) {
    struct Case {
        std::string_view row;
        std::vector<std::string_view> urls;
    };
    const Case cases[] = {
        {"see (https://en.example.org/wiki/C_(lang)).", {"https://en.example.org/wiki/C_(lang)"}},
        {"see https://example.org/a).", {"https://example.org/a"}},
        {"[http://x.org/a[1]]", {"http://x.org/a[1]"}},
        {"xhttps://example.org 9https://example.org", {}},
        {"-https://ok.org", {"https://ok.org"}},
        {"http://a http://ab", {"http://ab"}},
        {"\"https://q.org/x\"'file:///tmp/y'", {"https://q.org/x", "file:///tmp/y"}},
        {"https://a.org/x?;!", {"https://a.org/x"}},
        {"https://a.org/`b", {"https://a.org/"}},
    };
    for (const Case& c : cases) {
        // The start and end of a RowUrl are indexes into these characters, so the text must be cut
        // from the same RowChars that was searched.
        RowChars chars = row_chars_with_columns(c.row);
        std::vector<std::string> found;
        for (const RowUrl& url : find_row_urls(chars))
            found.push_back(row_chars_text(chars, url.start, url.end));
        EXPECT_EQ(found, std::vector<std::string>(c.urls.begin(), c.urls.end())) << c.row;
    }
    EXPECT_EQ(file_url_to_path("file:///tmp/a%20b.txt"), "/tmp/a b.txt");
    EXPECT_EQ(file_url_to_path("file://host.example/etc/hosts"), "/etc/hosts");
    // The host part is skipped without being decoded, so its broken escape does no harm. The
    // cut-off "%2" in the path stays as written.
    EXPECT_EQ(file_url_to_path("file://%zz/a%2"), "/a%2");
    // Escapes are decoded to bytes first: C3 A9 together make one é, FF is not valid UTF-8 and
    // becomes U+FFFD, and the lone percent sign stays.
    EXPECT_EQ(file_url_to_path("file:///a%2f%C3%A9%ff%"), "/a/é\uFFFD%");
    // Without a slash after the host there is no path to return.
    EXPECT_EQ(file_url_to_path("file://host"), std::nullopt);
    EXPECT_EQ(file_url_to_path("http://x/y"), std::nullopt);
}

TEST(TerminalReferences, HostileRowsCostOnePass) {
    // A megabyte of path characters, of traceback openers and of brackets
    // after a URL: each is read once (this would take minutes when
    // quadratic).
    std::string path(1 << 20, 'a');
    // A bare word is no reference, as "Makefile:12" shows in the table above. The slash makes the
    // whole run count as one path.
    path[10] = '/';
    EXPECT_EQ(find_row_references(path, true).size(), 1u);
    std::string openers;
    while (openers.size() < (1 << 20))
        openers += "File \"";
    // Only the end of the row carries a line number. A scan that looked ahead for it from each of
    // the roughly 175,000 openers would be quadratic.
    openers += "\", line 3";
    EXPECT_EQ(find_row_references(openers, false).size(), 1u);
    std::string url = "https://x.org/" + std::string(1 << 20, ')');
    RowChars chars = row_chars_with_columns(url);
    ASSERT_EQ(find_row_urls(chars).size(), 1u);
    EXPECT_EQ(find_row_urls(chars)[0].end, 14u);
    std::string invalid(1 << 20, '\xff');
    EXPECT_TRUE(find_row_references(invalid, true).empty());
}

TEST(TerminalReferences, TargetsAreEqualByPathComponents) {
    TerminalLinkTarget a{Kind::FileLine, 3, 2, "/a//b/./c", 10, 0, 5, 1};
    TerminalLinkTarget b = a;
    // Doubled slashes and a "." component do not tell two file targets apart.
    b.text = "/a/b/c";
    EXPECT_TRUE(same_link_target(a, b));
    // The paths still match, so the missing column alone makes the targets differ.
    b.column.reset();
    EXPECT_FALSE(same_link_target(a, b));
    TerminalLinkTarget url{Kind::Url, 0, {}, "https://x.org/a//b", 10, 0, 5, 1};
    TerminalLinkTarget other = url;
    // The text of a URL is compared as it stands, so here the doubled slash counts.
    other.text = "https://x.org/a/b";
    EXPECT_FALSE(same_link_target(url, other));
    EXPECT_TRUE(same_link_target(std::nullopt, std::nullopt));
    EXPECT_FALSE(same_link_target(url, std::nullopt));
}

// A stub xdg-open alone on PATH that writes its arguments to a file, one a
// line, then "end": a link split into two arguments shows as two lines.
struct StubXdgOpen {
    // The folder must be declared first: the next two members are initialized from it, and since
    // members are destroyed in reverse order it outlives both.
    test_support::TempDir dir;
    fs::path record = dir / "opened";
    test_support::ScopedEnv path_env{"PATH", dir.path().c_str()};
    StubXdgOpen() {
        // The temporary stream closes at the end of this statement. The script is then complete
        // and no longer open for writing, which Linux requires before it will execute a file.
        std::ofstream(dir / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" end > '" << record.string() << "'\n";
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    }
    // What the stub was given, once it has run.
    std::optional<std::string> opened() const {
        // The stub runs as a process of its own and may finish after the opener has returned, so
        // this polls for about 10 seconds (2000 times 5 ms) before giving up.
        for (int i = 0; i < 2000; ++i) {
            std::ifstream in(record);
            std::string text(std::istreambuf_iterator<char>(in), {});
            if (text.ends_with("\nend\n")) return text.substr(0, text.size() - 5);
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
};

TEST(TerminalReferences, OnlyWebAndMailLinksLeaveForTheDesktop) {
    for (std::string_view link : {"http://a", "HTTPS://x", "MailTo:me@x.org"})
        EXPECT_TRUE(link_scheme_allowed(link)) << link;
    for (std::string_view link : {"file:///etc", "javascript:x", "ftp://x", "https", "", "xhttp://a"})
        EXPECT_FALSE(link_scheme_allowed(link)) << link;
    // The refusal is compared as English text below, so the language is fixed first.
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    StubXdgOpen stub;
    EXPECT_TRUE(open_link_with_xdg_open("HTTPS://x").has_value());
    EXPECT_EQ(stub.opened(), "HTTPS://x");
    platform::ErrorOr<void> refused = open_link_with_xdg_open("ftp://x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "Only http, https, and mailto links are supported");
}

// A window with a bottom panel whose grid starts at (14, 534): cells of
// 8 × 17 px, one tab of 10 rows, Ctrl held; folders a/ with here.c and b/
// with elsewhere.c.
struct HoverWindow {
    // The shell is declared before the app, so it is destroyed after it.
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir dir;
    fs::path root = dir.path();

    HoverWindow() {
        test::give_window(shell, app);
        // hover() computes with the same 8 and 17, so these must change together.
        app.editor_font_metrics.zero_width = 8;
        app.fonts.editor_line_height = 17;
        give_terminal_tabs(app, 1);
        tab().rows.resize(10);
        tab().grid_rows = 10;
        // The 34 puts the grid's top at 500 + 34 = 534, the 170 holds 10 rows of 17 px, and 8 px
        // remain below them.
        app.layout.terminal_panel = {0, 500, 800, 34 + 170 + 8};
        app.input_state.modifiers.ctrl = true;
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        std::ofstream(root / "a" / "here.c") << "x";
        std::ofstream(root / "b" / "elsewhere.c") << "x";
    }
    TerminalTab& tab() { return app.terminal.tabs[0]; }
    // The pointer over cell (row, column) of the grid.
    void hover(uint64_t row, uint64_t column) {
        // The 2 px put the point inside the cell and not on its edge: row 0, column 7 becomes (72,
        // 536). The lookup runs right here, so hovered_link is current once hover() returns.
        app.frame.pointer_x = 14 + float(column) * 8 + 2;
        app.frame.pointer_y = 534 + float(row) * 17 + 2;
        app.locate_output_references();
    }
    void set_row(size_t row, std::string text) { tab().rows[row].text = std::move(text); }
};

TEST(TerminalReferences, HoverFindsLinksThenUrlsThenFiles) {
    HoverWindow w;
    // Checks the pixel origin first, so that a changed layout fails here and not in the link
    // checks below.
    ASSERT_EQ(terminal_grid_position(w.app, false, 14 + 2, 534 + 2), (TerminalGridPoint{0, 0}));
    // An OSC 8 link of its style run wins; a refused scheme falls through
    // to the text under it.
    w.set_row(0, "click here: https://text.org/x");
    // The second argument of run_at counts the tab's links from 1, and runs without it carry no
    // link. Columns 6 to 9 therefore have links[0], and column 10 has the refused links[1].
    w.tab().rows[0].runs = {run_at(0), run_at(6, 1), run_at(10, 2), run_at(11)};
    w.tab().links = {"https://osc.org/", "ftp://nope"};
    w.hover(0, 7);
    ASSERT_TRUE(w.app.terminal.hovered_link);
    EXPECT_EQ(w.app.terminal.hovered_link->text, "https://osc.org/");
    EXPECT_EQ(w.app.terminal.hovered_link->start_column, 6u);
    EXPECT_EQ(w.app.terminal.hovered_link->end_column, 10u);
    // The whole row now carries the refused ftp link, so column 15 must find the URL that starts
    // at column 12 of the text.
    w.tab().rows[0].runs = {run_at(0, 2)};
    w.hover(0, 15);
    ASSERT_TRUE(w.app.terminal.hovered_link);
    EXPECT_EQ(w.app.terminal.hovered_link->kind, Kind::Url);
    EXPECT_EQ(w.app.terminal.hovered_link->text, "https://text.org/x");
    w.hover(0, 3); // no link under "ck"
    EXPECT_FALSE(w.app.terminal.hovered_link);

    // file: URLs give their decoded path.
    w.set_row(1, "at file:///tmp/a%20b.txt now");
    w.hover(1, 5);
    ASSERT_TRUE(w.app.terminal.hovered_link);
    EXPECT_EQ(w.app.terminal.hovered_link->kind, Kind::File);
    EXPECT_EQ(w.app.terminal.hovered_link->text, "/tmp/a b.txt");
    EXPECT_EQ(w.app.terminal.hovered_link->row_line, 1u);

    // A relative reference resolves against the tab's folder only: a file
    // of that name elsewhere does not count.
    w.tab().cwd = (w.root / "a").string();
    w.set_row(2, "here.c:4:2 elsewhere.c:1");
    w.hover(2, 3);
    ASSERT_TRUE(w.app.terminal.hovered_link);
    EXPECT_EQ(w.app.terminal.hovered_link->kind, Kind::FileLine);
    EXPECT_EQ(w.app.terminal.hovered_link->text, (w.root / "a" / "here.c").string());
    EXPECT_EQ(w.app.terminal.hovered_link->line, 4u);
    EXPECT_EQ(w.app.terminal.hovered_link->column, 2u);
    // "elsewhere.c:1" starts at column 11. The file exists only in b/, so the tab's folder a/ does
    // not give it.
    w.hover(2, 14);
    EXPECT_FALSE(w.app.terminal.hovered_link);
    // A command block's folder comes before the tab's.
    w.tab().blocks = {{1, 2, 2, 2, 3, 0, {}, "make", (w.root / "b").string()}};
    w.hover(2, 14);
    EXPECT_TRUE(w.app.terminal.hovered_link);
    w.hover(2, 3);
    EXPECT_FALSE(w.app.terminal.hovered_link);

    // Without Ctrl nothing is hovered.
    w.app.input_state.modifiers.ctrl = false;
    // This cell gave a link above, so only the released key can explain the empty result.
    w.hover(1, 5);
    EXPECT_FALSE(w.app.terminal.hovered_link);
}

TEST(TerminalReferences, MovingWithinOneReferenceAsksForNoRedraw) {
    HoverWindow w;
    w.set_row(3, "see https://example.org/page now");
    w.app.needs_redraw = false;
    w.hover(3, 5);
    ASSERT_TRUE(w.app.terminal.hovered_link);
    EXPECT_TRUE(w.app.needs_redraw);
    // The pair names the row and the column where the link starts, 4, not the pointer's column 5.
    // It is thus the same for every cell of this link.
    EXPECT_EQ(w.app.hyperlink_at_point(w.app.frame.pointer_x, w.app.frame.pointer_y),
              (std::pair<uint64_t, uint64_t>(3, 4)));
    w.app.needs_redraw = false;
    // The URL is 24 characters long and covers columns 4 to 27, so column 20 is still in it.
    w.hover(3, 20);
    EXPECT_FALSE(w.app.needs_redraw);
    w.hover(3, 30); // past it
    EXPECT_TRUE(w.app.needs_redraw);
    EXPECT_FALSE(w.app.terminal.hovered_link);
}

TEST(TerminalReferences, ExistenceAnswersAreKeptForTwoSeconds) {
    HoverWindow w;
    w.tab().cwd = (w.root / "a").string();
    w.set_row(0, "new.c:1");
    // This lookup stores the answer that the file does not exist.
    w.hover(0, 1);
    EXPECT_FALSE(w.app.terminal.hovered_link);
    std::ofstream(w.root / "a" / "new.c") << "x";
    w.hover(0, 2);
    EXPECT_FALSE(w.app.terminal.hovered_link); // the kept answer
    // The age of an answer is measured on the fake shell's clock, so the test need not wait.
    w.shell.clock->advance(2s);
    w.hover(0, 2);
    EXPECT_TRUE(w.app.terminal.hovered_link);
}

} // namespace
} // namespace zand::app
