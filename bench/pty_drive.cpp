// zand_pty_drive: the editor's side of bench/compare-pty-helper. It starts the
// helper program on pipes, speaks the wire protocol to it and answers every
// screen update with FrameShown at once, as a window that draws instantly.
//
//   zand_pty_drive --write-text=PATH BYTES    writes text lines as programs print them
//   zand_pty_drive HELPER cat FILE            one 80 × 24 terminal runs `cat FILE`;
//                                             prints the milliseconds from Open to Exited
//   zand_pty_drive HELPER memory FILE N       N terminals of 10,000 history rows run
//                                             `cat FILE`; prints the helper's resident memory
#include "zand-pty/protocol.h"

#include "zand-platform/child_process.h"
#include "zand-platform/poll.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>

using namespace zand;
using namespace zand::pty;
using Clock = std::chrono::steady_clock;

namespace {

// History rows asked for in each Open, in cat mode as well as memory mode, so changing it moves
// both printed figures.
constexpr uint32_t SCROLLBACK = 10'000;

// Ends the process with status 1 from any depth. std::exit does not unwind the stack, so a Helper
// local to main is not destroyed and the child is not waited for. Being noreturn lets resident_mib
// end on it without a return value.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "zand_pty_drive: %s\n", what.c_str());
    std::exit(1);
}

// Lines of words, numbers and some non-ASCII text, 0 to about 110 columns.
void write_text(const std::string& path, size_t bytes) {
    const char* words[] = {"int",    "return", "const", "auto", "std::string", "if", "{", "}", "=", "0x1f",
                           "éléments", "数据", "->",   "//",   "build:",      "ok", "warning", "12345"};
    // The seed is fixed and the raw generator output is reduced with %, so the same BYTES gives
    // the same text on each run.
    std::mt19937 rng(16);
    std::string out;
    // The loop can pass the target by one line. The longest is 108 bytes, then "std::string" and a
    // space, then the newline: 121 bytes, which the spare 256 cover without a reallocation.
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        // Counts bytes, 0 to 109, so a line with non-ASCII words takes fewer columns than its
        // length. When the indent below (0, 4, 8 or 12 spaces) already reaches the target, the
        // line holds spaces alone.
        size_t target = rng() % 110;
        std::string line(rng() % 4 * 4, ' ');
        while (line.size() < target) {
            line += words[rng() % std::size(words)];
            line += ' ';
        }
        out += line;
        out += '\n';
    }
    std::ofstream(path, std::ios::binary) << out;
}

class Helper {
  public:
    // Returns only after the helper's Hello has arrived, so a caller can send Open at once and the
    // helper's start-up stays out of the time that cat mode measures.
    explicit Helper(const std::string& program) {
        platform::ProcessCommand command;
        command.program = program;
        command.stdin_mode = command.stdout_mode = platform::StdioMode::Pipe;
        auto child = platform::ChildProcess::spawn(command);
        if (!child) fail("cannot start " + program + ": " + child.error().describe());
        m_child.emplace(std::move(*child));
        wait([&](const HelperMessage& m) { return std::holds_alternative<HelperMessage::Hello>(m.value); });
    }
    ~Helper() {
        // The input must close before the wait: a helper that reads until end of input would
        // otherwise never finish, and wait would block.
        m_child->stdin_pipe().reset();
        (void)m_child->wait();
    }

    void send(const EditorMessage& m) {
        std::string bytes;
        encode_editor_message(bytes, m);
        // A pipe may take fewer bytes than offered, so the view shrinks by what each write
        // accepted until nothing is left. It points into bytes, which must stay unchanged
        // meanwhile.
        std::string_view rest = bytes;
        while (!rest.empty()) {
            ssize_t n = ::write(m_child->stdin_pipe().get(), rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("the helper went away");
            rest.remove_prefix(size_t(n));
        }
    }
    // Only sends the request; the outcome is seen by a later wait, as Exited or Error. The
    // absolute program path and the fixed environment keep the caller's own environment out of the
    // run.
    void open(uint16_t id, const std::string& file, uint16_t columns, uint16_t rows) {
        EditorMessage::Open o;
        o.id = id;
        o.program = "/bin/cat";
        o.arguments = {file};
        o.environment = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
        o.scrollback = SCROLLBACK;
        o.size = {columns, rows, 0, 0};
        send({std::move(o)});
    }
    // Reads messages, acknowledging updates, until `done` accepts one.
    template <class F> void wait(F&& done) {
        // One read may hold several messages or part of one. m_reader is a member so that bytes
        // left over from one call are there for the next.
        for (;;) {
            char buf[65536];
            ssize_t n = ::read(m_child->stdout_pipe().get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("the helper's output ended");
            m_reader.append(std::string_view(buf, size_t(n)));
            bool finished = false;
            auto broken = drain_helper_messages(m_reader, [&](HelperMessage m) {
                // Updates are acknowledged before done sees the message, and also after done has
                // accepted one, for the rest of the same chunk.
                if (auto* u = std::get_if<HelperMessage::ScreenUpdate>(&m.value)) send({EditorMessage::FrameShown{u->id}});
                // An Error for any terminal ends the whole run, even when others are still going.
                if (auto* e = std::get_if<HelperMessage::Error>(&m.value)) fail("start failed: " + e->message);
                // Once done has accepted a message it is not called again, so later messages in
                // this chunk are not seen by it, nor by the next wait.
                finished = finished || done(m);
            });
            // Checked before finished, so a damaged stream fails the run even if the awaited
            // message came first.
            if (broken) fail("broken stream: " + wire_error_message(*broken));
            if (finished) return;
        }
    }
    pid_t pid() const { return m_child->pid(); }

  private:
    std::optional<platform::ChildProcess> m_child;
    WireFrameReader m_reader;
};

// Reads the kernel's resident size, given in kB, from /proc, so it needs Linux and a helper that
// is still running. stod skips the padding and stops at the unit: "VmRSS:   20480 kB" gives 20.0.
double resident_mib(pid_t pid) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    fail("no VmRSS");
}

} // namespace

int main(int argc, char** argv) {
    std::string first = argc > 1 ? argv[1] : "";
    if (first.starts_with("--write-text=") && argc == 3) {
        // 13 is the length of "--write-text=", so the rest of the argument is the path.
        write_text(first.substr(13), std::stoull(argv[2]));
        return 0;
    }
    if (argc < 4) fail("usage: zand_pty_drive HELPER (cat FILE | memory FILE N) | --write-text=PATH BYTES");
    std::string mode = argv[2], file = argv[3];
    Helper helper(first);
    if (mode == "cat") {
        // The clock starts after the constructor has seen Hello and is read before the destructor
        // shuts the helper down.
        auto start = Clock::now();
        helper.open(1, file, 80, 24);
        helper.wait([](const HelperMessage& m) { return std::holds_alternative<HelperMessage::Exited>(m.value); });
        auto ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("%.1f\n", ms);
        return 0;
    }
    if (mode == "memory" && argc == 5) {
        int terminals = std::atoi(argv[4]);
        // All terminals are requested before any output is read, so their programs can run side by
        // side. Ids run from 1 to N and must fit in 16 bits to stay distinct.
        for (int id = 1; id <= terminals; ++id)
            helper.open(uint16_t(id), file, 120, 40);
        // A set counts each terminal once however often its id is reported: with N = 3 the wait
        // ends when ids 1, 2 and 3 are all in it.
        std::set<uint16_t> exited;
        helper.wait([&](const HelperMessage& m) {
            if (auto* e = std::get_if<HelperMessage::Exited>(&m.value)) exited.insert(e->id);
            return int(exited.size()) == terminals;
        });
        // Measured while the helper still runs; its input is closed only when helper goes out of
        // scope on return.
        std::printf("%.1f\n", resident_mib(helper.pid()));
        return 0;
    }
    // Also reached by memory without its N, since that mode needs exactly five arguments.
    fail("unknown mode " + mode);
}
