#pragma once
// The window-system shell: the event loop, its thread-safe proxy, native
// windows with their presenter surfaces, and the events the program sees.
// The SDL2 backend is the real one; `FakeShell` (fake_shell.h) runs the same
// program in memory for tests.
//
// Concurrency: everything here belongs to the main thread, except
// `LoopProxy`, whose copies may send from any thread, and `monotonic_now`.

#include "zand-platform/error.h"
#include "zand-render/presenter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zand::shell {

using platform::Error;
using platform::ErrorOr;

using Instant = std::chrono::steady_clock::time_point;

// The process's monotonic clock. Tests replace it (FakeShell does), so every
// reader of "now" in the program goes through here.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};
Instant monotonic_now();
// Installs `clock` (null: the system's) and gives back the one it replaced.
std::shared_ptr<const Clock> set_process_clock(std::shared_ptr<const Clock> clock);

// What a `LoopProxy` carries; the program derives its own events from it.
struct UserPayload {
    virtual ~UserPayload() = default;
};

namespace detail {
struct ProxyQueue {
    std::mutex mutex;
    std::deque<std::unique_ptr<UserPayload>> queue;
    bool closed = false;
    // Wakes the sleeping loop; called once per empty to non-empty change.
    std::function<void()> wake;
};
} // namespace detail

// Posts events to the loop from any thread. A flood of events waits in our
// own queue, so it cannot fill the window system's.
class LoopProxy {
  public:
    explicit LoopProxy(std::shared_ptr<detail::ProxyQueue> queue) : m_queue(std::move(queue)) {}
    // False once the loop has exited (the event is dropped then).
    bool send(std::unique_ptr<UserPayload> event) const;

  private:
    std::shared_ptr<detail::ProxyQueue> m_queue;
};

using NativeWindowId = uint64_t;

class Clipboard;

// Cursor shapes the window asks for; a shape the system lacks falls back to
// the arrow, or to the hand for the pointing ones. The two diagonal resize
// arrows: north-east/south-west and north-west/south-east.
enum class CursorIcon : uint8_t {
    Default,
    Text,
    Pointer,
    Grab,
    Grabbing,
    ColResize,
    RowResize,
    NotAllowed,
    Wait,
    NeswResize,
    NwseResize,
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct WindowAttributes {
    std::string title;
    LogicalSize inner_size;
    std::optional<LogicalSize> min_inner_size;
    // Logical pixels of the outer top-left corner; none: the system places it.
    std::optional<std::pair<int32_t, int32_t>> position;
    bool resizable = true;
    // The system's title bar and frame.
    bool decorations = true;
    // Minimise and maximise buttons of the system's title bar.
    bool buttons = true;
    // Dark or light decorations; none: the system's choice.
    std::optional<bool> dark_theme;
};

// What a point of a window is to the window system: an ordinary point, the
// area that moves the window, or an edge or corner that resizes it from
// `direction` (as `NativeWindow::start_interactive_resize` numbers them).
struct WindowHit {
    enum class Kind : uint8_t { Normal, Move, Resize };
    Kind kind = Kind::Normal;
    uint8_t direction = 0;
    bool operator==(const WindowHit&) const = default;
};

// A window of the window system, created hidden. Its scale factor and
// presenter surface serve the renderer.
class NativeWindow : public render::Window {
  public:
    virtual NativeWindowId id() const = 0;
    virtual void set_visible(bool visible) = 0;
    virtual void focus() = 0;
    // Restores a minimised window; leaves any other one alone.
    virtual void unminimize() = 0;
    virtual void set_title(std::string_view title) = 0;
    virtual void set_decorations(bool decorations) = 0;
    virtual void set_theme(std::optional<bool> dark) = 0;
    // Physical pixels.
    virtual std::pair<uint32_t, uint32_t> inner_size() const = 0;
    // Physical pixels; known on X11 only.
    virtual std::optional<std::pair<int32_t, int32_t>> outer_position() const = 0;
    // Of the window's monitor, Hz × 1000; none when unknown.
    virtual std::optional<uint32_t> refresh_rate_millihertz() const = 0;
    // The caret rectangle in logical pixels, for the input method's window.
    virtual void set_ime_area(float x, float y, float width, float height) = 0;
    virtual void set_cursor(CursorIcon icon) = 0;
    // A redraw-requested event comes before the loop waits again.
    virtual void request_redraw() = 0;
    virtual void pre_present_notify() = 0;
    // Whether typed text comes through the input method while the window
    // has the focus.
    virtual void set_ime_allowed(bool /*allowed*/) {}
    // Asks the desktop to draw the user's attention to the window (a flash
    // of its task-bar entry until it is focused).
    virtual void request_user_attention() {}
    // The window buttons the program draws itself.
    virtual void minimize() {}
    virtual void set_maximized(bool /*maximized*/) {}
    virtual bool is_maximized() const { return false; }
    // Hands the pointer's current press to the window manager, which moves
    // the window, or resizes it from an edge or corner (0 east, 1 north,
    // 2 north-east, 3 north-west, 4 south, 5 south-east, 6 south-west,
    // 7 west), until the button is released.
    virtual void start_interactive_move() {}
    virtual void start_interactive_resize(uint8_t /*direction*/) {}
    // Where the window system itself must decide what a press does (it
    // tells the program nothing until the press is over, as on Wayland),
    // it asks this test, given a point in the pointer's coordinates.
    virtual void set_hit_test(std::function<WindowHit(double x, double y)> /*test*/) {}
    // A handle on the system clipboard (clipboard.h); an error where the
    // window system offers none.
    virtual ErrorOr<std::shared_ptr<Clipboard>> create_clipboard() {
        return std::unexpected(Error::from_string("no clipboard"));
    }
};

// Keys.
enum class NamedKey : uint16_t {
    Escape, Enter, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Space, Shift, Control, Alt, Super, CapsLock,
    ContextMenu, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
enum class KeyLocation : uint8_t { Standard, Left, Right, Numpad };
struct KeyEvent {
    enum class Kind : uint8_t { Named, Character, Other };
    Kind kind = Kind::Other;
    NamedKey named = NamedKey::Escape;
    // The character of a character key; for text keys also the text typed.
    std::string text;
    KeyLocation location = KeyLocation::Standard;
    bool pressed = true;
    bool repeat = false;
    // The unshifted character the key's place has on a US keyboard (its
    // letter, digit or punctuation block); 0 for other keys.
    char us_key = 0;
};
struct Modifiers {
    bool shift = false, ctrl = false, alt = false, super = false;
    bool left_alt = false, right_alt = false;
    bool operator==(const Modifiers&) const = default;
};

// Window events, in the order of the program's table.
struct Resized { uint32_t width = 0, height = 0; };
struct Moved { int32_t x = 0, y = 0; };
struct CloseRequested {};
struct Destroyed {};
// A file dropped on the window; SDL2 tells neither hovering nor a position.
struct FileDropped { std::string path; };
// A file dragged over the window, and such a drag that left or ended
// without a drop (shells that can tell).
struct FileHovered { std::string path; };
struct FileHoverCancelled {};
struct FocusChanged { bool gained = false; };
struct KeyInput { KeyEvent key; bool synthetic = false; };
struct ModifiersChanged { Modifiers modifiers; };
struct ImeInput {
    enum class Kind : uint8_t { Enabled, Preedit, Commit, Disabled };
    Kind kind = Kind::Commit;
    std::string text;
    std::optional<std::pair<size_t, size_t>> cursor;
};
// Physical pixels.
struct PointerMoved { double x = 0, y = 0; };
struct PointerEntered {};
struct PointerLeft {};
// Lines (or pixels) to scroll; positive moves the content towards its start.
struct Wheel { float dx = 0, dy = 0; bool lines = true; };
// Buttons: 0 left, 1 right, 2 middle, 3 back, 4 forward.
struct Button { bool pressed = true; uint8_t button = 0; };
struct ScaleFactorChanged { double scale = 1; };
struct ThemeChanged { bool dark = true; };
struct OcclusionChanged { bool occluded = false; };
struct RedrawRequested {};
using WindowEvent = std::variant<Resized, Moved, CloseRequested, Destroyed, FileDropped, FileHovered,
                                 FileHoverCancelled, FocusChanged, KeyInput,
                                 ModifiersChanged, ImeInput, PointerMoved, PointerEntered, PointerLeft, Wheel,
                                 Button, ScaleFactorChanged, ThemeChanged, OcclusionChanged, RedrawRequested>;

// Loop events.
struct NewEvents {};
struct Resumed {};
struct WindowEventFor {
    NativeWindowId window = 0;
    WindowEvent event;
};
struct UserEventFor {
    std::unique_ptr<UserPayload> payload;
};
struct AboutToWait {};
struct LoopExiting {};
// The process was asked to end (SIGTERM, SIGHUP): what a quit keeps must
// be kept now, for there is nobody to ask.
struct TerminationRequested {
    int signal = 0;
};
using ShellEvent = std::variant<NewEvents, Resumed, WindowEventFor, UserEventFor, AboutToWait, LoopExiting,
                                TerminationRequested>;

// How long the loop may sleep after "about to wait": until the next event,
// or until an instant.
struct ControlFlow {
    std::optional<Instant> wait_until;
};

// The running loop as the handler sees it.
class ActiveLoop {
  public:
    virtual ~ActiveLoop() = default;
    virtual ErrorOr<std::shared_ptr<NativeWindow>> create_window(const WindowAttributes& attributes) = 0;
    virtual void set_control_flow(ControlFlow flow) = 0;
    // The loop ends after the events in hand: loop exiting comes last.
    virtual void exit() = 0;
};

using ShellHandler = std::function<void(ShellEvent&& event, ActiveLoop& loop)>;

class Shell {
  public:
    virtual ~Shell() = default;
    virtual LoopProxy proxy() = 0;
    // Runs until the handler asks to exit; an error when the window system
    // fails on the way. Windows go and the window system shuts down after
    // loop exiting.
    virtual ErrorOr<void> run(const ShellHandler& handler) = 0;
};

// The SDL2 loop; once per process, a second creation is refused. A failure
// carries SDL's error text.
ErrorOr<std::unique_ptr<Shell>> create_sdl_shell();

// X11's `Xft.dpi` resource string to a scale factor: dpi / 96, 1 when unset
// or unusable, never 0 or less.
double scale_from_xft_dpi(std::optional<std::string_view> resources);

} // namespace zand::shell
