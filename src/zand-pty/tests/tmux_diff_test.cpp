// Differential check against tmux: the same bytes go through a Term and
// through a detached 80×24 tmux session on a private server; screen text,
// attributes, cursor and history must agree, except for the differences
// listed with their reasons in data/tmux-allowlist.txt.
#include "term_fixture.h"
#include "zand-platform/tests/run_command.h"

#include "zand-platform/utf8.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace zand::pty;
using zand::pty::test::Emu;

namespace {

constexpr size_t COLUMNS = 80, ROWS = 24, HISTORY = 2000; // tmux's default history-limit

// Runs a shell command line; its standard output.
std::string run(const std::string& command) {
    // Error output is dropped, so a command that is not installed shows up as an empty string. The
    // checks for tmux and tput rely on that.
    return zand::platform::test::run_command_output(command + " 2>/dev/null");
}

bool tmux_available() {
    unsetenv("TMUX"); // a test run inside tmux must not talk to that server
    return run("command -v tmux").find("tmux") != std::string::npos;
}

// A file that cannot be opened gives an empty string, not an error. Callers that need the content
// have to check for it.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Empty lines inside the text are kept, since a line's index is its row: "a\n\nb\n" gives a, an
// empty string and b. The final newline adds no line of its own.
std::vector<std::string> split_lines(std::string_view s) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string_view::npos) nl = s.size();
        lines.emplace_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

std::string trim_right(std::string s) {
    // Just spaces are removed. Both sides of a comparison go through this, so blanks at the end of
    // a row do not count as a difference.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A row's text as tmux prints it: wrap gaps are spaces, trailing spaces dropped.
std::string row_text(const CellRow& row) {
    WireRow w;
    row.to_wire_row(w);
    return trim_right(w.text);
}
// History already holds rows in wire form, so unlike row_text this one has nothing to convert.
std::string wire_text(const WireRow& w) {
    return trim_right(w.text);
}

// What tmux shows after consuming a stream.
struct TmuxView {
    std::vector<std::string> screen_escaped; // capture-pane -e, one per row
    std::vector<std::string> history;        // oldest first
    size_t cursor_x = 0, cursor_y = 0;
    // Stays false when the end mark was not seen in time. The other fields are then empty and must
    // not be compared.
    bool ok = false;
};

TmuxView tmux_consume(const std::string& dir, std::string_view stream, int serial) {
    TmuxView v;
    // Process id and serial make the server name unique, so test runs at the same time do not
    // share a server.
    std::string name = fmt::format("zand-test-{}-{}", getpid(), serial);
    write_file(dir + "/stream.bin", stream);
    // No output processing: the pane gets the bytes exactly; a title marks the end.
    write_file(dir + "/run.sh", "stty -opost -echo\ncat \"$1\"\nprintf '\\033]2;zand-done-mark\\007'\n"
                                "exec sleep 100000\n");
    // -L gives the session a server of its own, and the empty configuration keeps the user's
    // settings out of the result.
    std::string tmux = "tmux -L " + name + " -f /dev/null";
    // ED 2 clears in place here (tmux's scroll-on-clear would move the screen
    // into history); the pane's program starts once the option is set.
    run(fmt::format(
        "{} new-session -d -x {} -y {} -s t 'sleep 100000' \\; set-option -g scroll-on-clear off \\; "
        "respawn-pane -k -t t \"sh {}/run.sh {}/stream.bin\"",
        tmux, COLUMNS, ROWS, dir, dir));
    // The script sets the title after cat has written the whole stream. tmux reads the pane's
    // output in order, so once the title shows, all the bytes before it have been handled. The
    // pauses add up to five seconds at most, on top of the time the commands take.
    for (int i = 0; i < 500; ++i) {
        if (run(tmux + " display-message -p -t t '#{pane_title}'").starts_with("zand-done-mark")) {
            v.ok = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (v.ok) {
        std::string pos = run(tmux + " display-message -p -t t '#{cursor_x} #{cursor_y} #{history_size}'");
        size_t history = 0;
        std::istringstream(pos) >> v.cursor_x >> v.cursor_y >> history;
        // -e keeps the colours and attributes as escape sequences, and -N keeps trailing spaces,
        // which matter when they have a background colour.
        v.screen_escaped = split_lines(run(tmux + " capture-pane -p -e -N -t t"));
        // The range runs from the start of the history to line -1, the one just above the screen,
        // so no screen row is counted twice.
        if (history > 0) v.history = split_lines(run(tmux + " capture-pane -p -t t -S - -E -1"));
    }
    // Runs after a timeout as well. The script ends in a long sleep, so the session would
    // otherwise stay alive after the test.
    run(tmux + " kill-server");
    return v;
}

// An entry excuses one aspect of one stream: "text", "attrs", "cursor" or "history", the names
// that compare() gives out. An excused aspect is ignored as a whole, not just for one row.
struct Allowlist {
    std::set<std::pair<std::string, std::string>> entries; // (stream, aspect)
    static Allowlist load() {
        Allowlist a;
        // If the file cannot be opened the list is empty, so no difference is excused.
        std::ifstream in(std::string(ZAND_PTY_TEST_DATA) + "/tmux-allowlist.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream ss(line);
            std::string stream, aspect;
            // The first two words are the key. The rest of the line is not read, which leaves room
            // for the reason.
            ss >> stream >> aspect;
            a.entries.insert({stream, aspect});
        }
        return a;
    }
    bool allows(const std::string& stream, const std::string& aspect) const {
        return entries.count({stream, aspect}) > 0;
    }
};

struct NamedStream {
    // Also the key in the allowlist, so renaming a stream means changing its entries there.
    std::string name;
    std::string bytes;
};

// Compares one stream; returns the aspects that differ, each with a detail.
std::vector<std::pair<std::string, std::string>> compare(const NamedStream& s, const TmuxView& v) {
    std::vector<std::pair<std::string, std::string>> diffs;
    Emu ours(COLUMNS, ROWS, HISTORY);
    ours.feed(s.bytes);
    // A stream may end on the alternate screen, and tmux's capture shows whichever screen is
    // active.
    const TermScreen& screen = ours.term.active_screen();

    // tmux's attributed screen replayed into a Term of our own, so that cells
    // compare as cells.
    std::string replay;
    for (size_t r = 0; r < v.screen_escaped.size() && r < ROWS; ++r) {
        // The line break goes between rows and not after the last one, where it would scroll the
        // first row away. A full row of 80 columns leaves a wrap pending, which the carriage
        // return cancels, so no empty row slips in.
        if (r) replay += "\r\n";
        replay += v.screen_escaped[r];
    }
    // The replay has no history, and what it shows is on the primary screen, whatever screen the
    // stream itself ended on.
    Emu theirs(COLUMNS, ROWS, 0);
    theirs.feed(replay);

    for (size_t r = 0; r < ROWS; ++r) {
        std::string a = row_text(screen.rows[r]), b = row_text(theirs.term.primary.rows[r]);
        if (a != b) {
            diffs.push_back({"text", fmt::format("row {}: ours {:?} tmux {:?}", r, a, b)});
            // One example per aspect is enough. Rows after the first difference are often shifted
            // and would repeat the same report.
            break;
        }
    }
    for (size_t r = 0; r < ROWS; ++r) {
        const CellRow& mine = screen.rows[r];
        const CellRow& other = theirs.term.primary.rows[r];
        // Goes as far as the longer of the two rows, so that a coloured blank present on one side
        // alone is still noticed.
        size_t end = std::max(mine.content_end(), other.content_end());
        for (size_t c = 0; c < end; ++c) {
            const TermCell &x = mine.cells[c], &y = other.cells[c];
            // The replayed rows are ended by line breaks and do not wrap, so they cannot carry the
            // gap flag. Without the mask each wrap before a wide char would count as a difference.
            uint16_t mask = uint16_t(~attr::WRAP_GAP);
            if (x.foreground != y.foreground || x.background != y.background ||
                (x.flags & mask) != (y.flags & mask)) {
                diffs.push_back(
                    {"attrs", fmt::format("row {} col {}: ours fg {}:{} bg {}:{} flags {:x}, tmux fg {}:{} "
                                          "bg {}:{} flags {:x}",
                                          r, c, x.foreground.tag, x.foreground.v0, x.background.tag,
                                          x.background.v0, x.flags, y.foreground.tag, y.foreground.v0,
                                          y.background.tag, y.background.v0, y.flags)});
                // The break leaves just the inner loop. Setting the row to the end stops the outer
                // one too.
                r = ROWS;
                break;
            }
        }
    }
    if (screen.cursor_column != v.cursor_x || screen.cursor_row != v.cursor_y)
        diffs.push_back({"cursor", fmt::format("ours {},{} tmux {},{}", screen.cursor_column,
                                               screen.cursor_row, v.cursor_x, v.cursor_y)});
    // History is compared as text alone, oldest line first. The captured lines were fetched
    // without attributes, so there is nothing more to compare.
    std::vector<std::string> hist;
    for (size_t i = 0; i < ours.term.history.size(); ++i)
        hist.push_back(wire_text(ours.term.history[i]));
    std::vector<std::string> their_hist;
    for (const std::string& line : v.history)
        their_hist.push_back(trim_right(line));
    if (hist != their_hist)
        diffs.push_back(
            {"history", fmt::format("ours {} rows, tmux {} rows", hist.size(), their_hist.size())});
    return diffs;
}

void check_streams(const std::vector<NamedStream>& streams) {
    // The skip returns from this function, and so do the ASSERT macros below. They need a function
    // returning void, and nothing after them runs.
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zand-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    Allowlist allow = Allowlist::load();
    // Static, so the numbers go on across the tests of this file and each stream gets a new server
    // name within the process.
    static int serial = 0;
    for (const NamedStream& s : streams) {
        TmuxView v = tmux_consume(dir, s.bytes, serial++);
        ASSERT_TRUE(v.ok) << s.name << ": tmux did not finish the stream";
        // An unexpected difference is recorded without stopping, so one run reports all aspects of
        // all streams that tmux finished.
        for (const auto& [aspect, detail] : compare(s, v)) {
            if (allow.allows(s.name, aspect)) continue;
            ADD_FAILURE() << s.name << " " << aspect << ": " << detail;
        }
    }
    run("rm -rf " + dir);
}

// The last line is ended too, which leaves the cursor on an empty row. On 24 rows, lines(60, ...)
// therefore fills 61 rows and sends 61 - 24 = 37 of them into history.
std::string lines(int n, std::string_view prefix) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += fmt::format("{}{}\r\n", prefix, i);
    return s;
}

// tput output for a capability of xterm-256color.
std::string cap(const std::string& args) {
    // The bytes come from the terminfo entry on the machine, so the streams follow what programs
    // there would really send. Numbers in args count from 0 where the capability says so: "cup 5
    // 10" moves to row 6, column 11.
    return run("tput -T xterm-256color " + args);
}

} // namespace

TEST(TmuxDiff, StreamsOfEachPart) {
    // Each stream runs in a fresh session and a fresh Emu, so nothing carries over between entries
    // and none has to clean up after itself. Some literals are split after \x1b because a
    // following 7, 8, D, E or c would be read as part of the hex escape.
    std::vector<NamedStream> streams = {
        // Printing and C0 controls.
        {"print-text", "hello world\r\nsecond\tline\ttabs\r\nback\x08\x08X\rY"},
        {"print-wrap", std::string(100, 'w') + "\r\n" + std::string(80, 'x') + "y"},
        {"print-wide", "中文字符 and 한국어\r\n" + std::string(79, '.') + "中"},
        {"print-combining", "e\xCC\x81 a\xCC\x88\xCC\x81 x\r\n中\xCC\x81"},
        {"print-dec-graphics", "\x1b(0lqqqk\r\nx   x\r\nmqqqj\x1b(B done\x0e\x1b)0q\x0fq"},
        {"print-autowrap-off", "\x1b[?7l" + std::string(90, 'n') + "\x1b[?7h"},
        {"print-insert", "abcdef\r\x1b[3C\x1b[4hXY\x1b[4l"},
        // Scrolling, erasing and line editing.
        {"scroll-history", lines(60, "line ")},
        {"scroll-region", lines(5, "top ") + "\x1b[3;10r\x1b[10;1H" + lines(8, "in ") + "\x1b[r"},
        {"scroll-su-sd", lines(10, "r ") + "\x1b[3S\x1b[2T"},
        {"edit-lines", lines(10, "row ") + "\x1b[3;1H\x1b[2L\x1b[6;1H\x1b[3M"},
        {"edit-chars", "0123456789\r\x1b[3C\x1b[2@\x1b[5C\x1b[3P\x1b[2;1Habcdefgh\x1b[2;3H\x1b[3X"},
        {"erase-line", "left right\x1b[6D\x1b[K\r\nleft right\x1b[1;5H\x1b[2;5H\x1b[1K\r\nwhole\x1b[2K"},
        {"erase-display", lines(10, "e ") + "\x1b[5;3H\x1b[J\x1b[2;2H\x1b[1J"},
        {"erase-colour", "\x1b[44m\x1b[2J\x1b[5;5Hx\x1b[0m\x1b[K"},
        // CSI and SGR.
        {"csi-motion",
         "\x1b[5;10Ha\x1b[2Ab\x1b[3Bc\x1b[4Cd\x1b[2De\x1b[2Ef\x1b[Fg\x1b[20Gh\x1b[7di\x1b[30`j"},
        {"csi-origin", "\x1b[5;15r\x1b[?6h\x1b[1;1Horigin\x1b[20;1Hclamped\x1b[?6l\x1b[r"},
        {"csi-rep", "ab\x1b[5b\r\n=\x1b[100b"},
        {"sgr-basic", "\x1b[1mbold\x1b[22m \x1b[2mfaint\x1b[0m \x1b[3mitalic\x1b[23m \x1b[4munder\x1b[24m "
                      "\x1b[7mrev\x1b[27m \x1b[9mstrike\x1b[29m \x1b[5mblink\x1b[25m"},
        {"sgr-colours", "\x1b[31mred\x1b[42mgreen\x1b[93mbright\x1b[104mbg\x1b[39;49m \x1b[38;5;196m256"
                        "\x1b[48;5;22mbg\x1b[0m \x1b[38;2;10;20;30mrgb\x1b[48:2::1:2:3mrgbbg\x1b[0m"},
        {"sgr-underline-styles", "\x1b[4:1ma\x1b[4:2mb\x1b[4:3mc\x1b[4:4md\x1b[4:5me\x1b[21mf\x1b[0m"},
        {"csi-alt-screen", "primary\x1b[?1049h\x1b[2J\x1b[5;5Halternate\x1b[?1049lback"},
        {"csi-alt-screen-on", "primary\x1b[?1049h\x1b[3;3Hstill on the alternate"},
        {"csi-save-restore", "\x1b[3;7H\x1b[s\x1b[10;10Hx\x1b[uy\x1b[1;31m\x1b"
                             "7\x1b[0m\x1b[20;1Hz\x1b"
                             "8w"},
        {"csi-tabs", "\x1b[3g\x1b[5G\x1bH\x1b[15G\x1bH\r\tA\tB\tC\x1b[2ZD"},
        // ESC sequences.
        {"esc-index", lines(3, "i ") + "\x1b[24;1H\x1b"
                                       "D\x1b"
                                       "D\x1b[1;1H\x1bM\x1bMtop\x1b"
                                       "Enext"},
        {"esc-decaln", "\x1b#8\x1b[12;30Hmiddle"},
        {"esc-ris", "junk\x1b[31m\x1b"
                    "cclean"},
    };
    check_streams(streams);
}

TEST(TmuxDiff, TputCapabilities) {
    // Without tput each cap() call would give an empty string, and the streams would shrink to
    // their plain letters and prove little.
    if (run("command -v tput").empty()) GTEST_SKIP() << "tput is not installed";
    std::vector<NamedStream> streams = {
        {"tput-cursor", cap("clear") + cap("cup 5 10") + "A" + cap("cuu 2") + "B" + cap("cud 4") + "C" +
                            cap("cuf 6") + "D" + cap("cub 3") + "E" + cap("hpa 40") + "F" + cap("vpa 20") +
                            "G" + cap("home") + "H" + cap("cud1") + cap("cub1") + "I"},
        {"tput-attributes", cap("bold") + "bold" + cap("sgr0") + cap("dim") + "dim" + cap("sgr0") +
                                cap("sitm") + "it" + cap("ritm") + cap("smul") + "ul" + cap("rmul") +
                                cap("rev") + "rev" + cap("sgr0") + cap("smso") + "so" + cap("rmso") +
                                cap("blink") + "bl" + cap("sgr0") + cap("smxx") + "st" + cap("rmxx") +
                                cap("setaf 1") + "1" + cap("setaf 202") + "202" + cap("setab 4") + "b4" +
                                cap("setab 250") + "b250" + cap("op") + "default"},
        {"tput-editing", lines(12, "edit ") + cap("cup 3 0") + cap("il1") + cap("cup 5 0") + cap("dl 2") +
                             cap("cup 7 2") + cap("ich 3") + cap("cup 8 2") + cap("dch1") + cap("cup 9 1") +
                             cap("ech 3") + cap("cup 10 4") + cap("el") + cap("cup 11 4") + cap("el1") +
                             cap("cup 2 0") + cap("smir") + "ins" + cap("rmir")},
        {"tput-region", lines(20, "reg ") + cap("csr 3 10") + cap("cup 10 0") + cap("ind") + cap("ind") +
                            cap("cup 3 0") + cap("ri") + cap("csr 0 23") + cap("cup 23 0") + "end"},
        {"tput-screens", "main" + cap("smcup") + cap("clear") + "alt" + cap("rmcup") + cap("sc") +
                             cap("cup 9 9") + "x" + cap("rc") + "y" + cap("civis") + cap("cnorm")},
        {"tput-erase", lines(24, "fill ") + cap("cup 12 5") + cap("ed") + cap("cup 1 0") + cap("el")},
        {"tput-wrap", cap("rmam") + std::string(85, 'r') + cap("smam") + "\r\n" + std::string(85, 's')},
    };
    check_streams(streams);
}

TEST(TmuxDiff, RecordedSessions) {
    std::string dir = ZAND_PTY_TEST_DATA;
    std::vector<NamedStream> streams = {
        {"recorded-vim", read_file(dir + "/vim-session.bin")},
        {"recorded-ls", read_file(dir + "/ls-session.bin")},
    };
    // A missing recording reads as an empty stream, which would leave both screens blank and pass,
    // so it has to fail here.
    for (const NamedStream& s : streams)
        ASSERT_FALSE(s.bytes.empty()) << s.name;
    check_streams(streams);
}
