#pragma once
// zand-pty's process: one thread and one poll loop over standard input (editor
// messages), the SIGCHLD self-pipe and the pty master of every terminal. Each
// pass reads and dispatches editor messages, moves bytes between the masters
// and the terminals, reaps children, finishes closed terminals, collects what
// the editor has to learn and writes it out in one flush.
//
// Nothing here is thread-safe: the helper has no other threads.

#include "zand-pty/osc_guard.h"
#include "zand-pty/protocol.h"
#include "zand-pty/term.h"
#include "zand-pty/vt_parser.h"

#include "zand-platform/unique_fd.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zand::pty {

using HelperClock = std::chrono::steady_clock;
using HelperTime = HelperClock::time_point;

// Limits of the helper, in bytes.
inline constexpr size_t READ_BUFFER_SIZE = 65'536;
inline constexpr size_t PTY_READ_CAP = 1'048'576;      // per terminal and pass
inline constexpr size_t PENDING_INPUT_LIMIT = 16'777'216;
inline constexpr size_t BUFFER_KEEP_CAPACITY = 1'048'576; // emptied buffers shrink back to this
inline constexpr size_t ROWS_BATCH_LIMIT = 8'388'608;
inline constexpr size_t BLOCK_TEXT_BUDGET = 8'388'608;

// Time rules of the loop.
inline constexpr std::chrono::milliseconds CLOSE_KILL_DELAY{500};
inline constexpr std::chrono::milliseconds FOREGROUND_GROUP_RECHECK{50};
inline constexpr std::chrono::milliseconds SYNC_HOLD{150};
inline constexpr std::chrono::milliseconds FOREGROUND_CHECK_INTERVAL{300};
inline constexpr std::chrono::milliseconds MAX_POLL_WAIT{1000};

// Bytes waiting to be written to a pty master, taken from the front.
class ByteQueue {
  public:
    size_t size() const { return m_bytes.size() - m_start; }
    bool empty() const { return size() == 0; }
    std::string_view front() const { return std::string_view(m_bytes).substr(m_start); }
    void append(std::string_view bytes) { m_bytes.append(bytes); }
    // Drops n bytes from the front; the storage is compacted once more than
    // half of it is consumed, so writing a large paste costs linear time.
    void consume(size_t n);
    void clear();

  private:
    std::string m_bytes;
    size_t m_start = 0;
};

// State of a multi-chunk Input run: decided on its first chunk.
enum class InputRun : uint8_t { Refusing = 0, Admitting = 1, None = 2 };

// One terminal.
struct TerminalSession {
    explicit TerminalSession(Term t) : term(std::move(t)) {}

    Term term;
    VtParser parser;
    OscGuard osc_guard;
    // Accepted input and the terminal's replies, for the master.
    ByteQueue pending_input;
    // Invalid once the child has been reaped.
    platform::UniqueFd master;
    // Leads its own session and process group.
    pid_t child = -1;
    // A screen update may be sent (the editor has shown the last one).
    bool ready = true;
    // The master reported end of file or EIO.
    bool hung_up = false;
    InputRun input_run = InputRun::None;
    bool foreground_check = false;
    std::optional<HelperTime> last_foreground_check;
    std::optional<pid_t> last_foreground_group;
    std::optional<HelperTime> sync_hold_start;
};

// A closed terminal whose processes may still run.
struct ClosingTerminal {
    // The pty's foreground group at Close time, when it was not the child's own.
    std::optional<pid_t> foreground_group;
    // Close time + 500 ms; cleared once the SIGKILLs went out.
    std::optional<HelperTime> kill_deadline;
    platform::UniqueFd master;
    pid_t child = -1;
    bool reaped = false;
};

struct HelperState {
    // Walked in increasing id order everywhere.
    std::map<uint16_t, TerminalSession> sessions;
    std::vector<ClosingTerminal> closing;
    WireFrameReader input;
    std::string output;
    std::vector<char> read_buffer = std::vector<char>(READ_BUFFER_SIZE);
    std::optional<std::array<Rgb, 19>> palette;
    // A terminal has been started once: from now on the helper ends by itself
    // when no terminal and no closing process is left.
    bool started = false;
};

// The whole program: returns the exit status, 0 or 1.
int helper_main();

// ---- the loop's steps (also used by tests) ----

// Handles one editor message (Open, Input, Resize, FrameShown, RowsRequest,
// Clear, Close, Palette). Messages for unknown ids are ignored.
void dispatch_editor_message(HelperState& state, EditorMessage message, HelperTime now);
// Input admission: appends the chunk to the pending input when the run it
// belongs to is admitted (decided on the run's first chunk against 16 MiB).
// Returns whether the chunk was taken.
bool admit_input(TerminalSession& session, std::string_view data, uint64_t remaining);
// Step 7 of a pass: children that exited keep their terminal (screen and
// history stay readable) but lose their master; one Exited each.
void reap_children(HelperState& state);
// Step 8 of a pass: drops the closed terminals whose processes are gone and
// SIGKILLs what is left 500 ms after Close.
void finish_closing(HelperState& state, HelperTime now);
// Writes the whole output buffer to standard output; shrinks it afterwards.
platform::ErrorOr<void> flush_output(HelperState& state);

// ---- per-terminal output (what the editor has to learn after a pass) ----

// Events of one pass: ShellMark dropped; with more than one, only the newest
// Title, Cwd, Bell, Notification and Clipboard kept, every Hyperlink kept,
// queue order kept.
std::vector<TerminalEvent> thin_events(std::vector<TerminalEvent> events);
// Rebuilds the terminal's command blocks when marks, the table or the history
// start changed; returns the message when the list differs from the last sent.
std::optional<HelperMessage::CommandBlocks> update_command_blocks(uint16_t id, Term& term);
// Encodes the screen update when anything changed since the last one,
// resetting the change tracking; false when the editor would learn nothing.
bool take_screen_update(uint16_t id, Term& term, std::string& output);
// A terminal's output pass: what the editor has to learn of it, encoded in
// order into `output` (the main loop's buffer, flushed once per pass).
void terminal_output_pass(uint16_t id, TerminalSession& session, HelperTime now, std::string& output);
// The Rows answer of a RowsRequest, clamped to the held history and cut into
// batches of at most 8 MiB, encoded into `output`.
void answer_rows_request(uint16_t id, const Term& term, uint32_t token, uint64_t first_line, uint64_t end_line,
                         std::string& output);

// ---- sessions (pseudo-terminals and children) ----

// Starts a terminal for an Open message, or queues an Error for it.
void open_session(HelperState& state, EditorMessage::Open open);
// Reads the master into the terminal: until it would block or 1 MiB was read.
void read_pty(TerminalSession& session, std::span<char> buffer);
// Writes pending input to the master until it would block.
void flush_pty_input(TerminalSession& session);
// Reports the foreground process when a check is due (at most every 300 ms).
void poll_foreground_process(uint16_t id, TerminalSession& session, HelperTime now, std::string& output);
// Every descriptor of 3 or more inherited by this process becomes close-on-exec.
void mark_inherited_fds_cloexec();

} // namespace zand::pty
