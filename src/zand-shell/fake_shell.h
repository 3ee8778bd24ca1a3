#pragma once
// The shell in memory: windows that record every call made on them, a
// scripted event queue, in-memory presenter surfaces and a clock that only
// moves when told. The program runs on it exactly as on the real shell.

#include "zand-shell/clipboard.h"
#include "zand-shell/shell.h"

#include <vector>

namespace zand::shell {

class FakeClock final : public Clock {
  public:
    Instant now() const override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(Instant now) {
        std::lock_guard lock(m_mutex);
        m_now = now;
    }
    void advance(Instant::duration by) {
        std::lock_guard lock(m_mutex);
        m_now += by;
    }

  private:
    mutable std::mutex m_mutex;
    // Far from zero, so that "now minus a delay" stays meaningful.
    Instant m_now = Instant() + std::chrono::hours(1000);
};

// The system clipboard in memory, shared by the windows of a FakeShell.
class FakeClipboard final : public Clipboard {
  public:
    bool put_text(std::string_view text) override;
    std::optional<ClipboardBytes> get_text() override { return content; }
    bool put_file_list(std::string_view uri_list) override;
    std::optional<std::string> get_file_list() override { return file_list; }
    std::optional<ClipboardImage> get_image() override { return image; }
    bool has_content() override { return content || file_list || image; }

    // What the clipboard holds; none: no text. A put replaces all three.
    std::optional<ClipboardBytes> content;
    std::optional<std::string> file_list;
    std::optional<ClipboardImage> image;
    // Creating a handle fails with this error while set.
    std::optional<Error> create_error;
    // Puts are refused (and leave the content) while set.
    bool refuse_put = false;
    size_t put_count = 0;
};

class FakeWindow final : public NativeWindow {
  public:
    FakeWindow(NativeWindowId id_, WindowAttributes attributes_, double scale_)
        : id_value(id_), attributes(std::move(attributes_)), scale(scale_) {}

    double scale_factor() const override { return scale; }
    ErrorOr<std::unique_ptr<render::PresenterSurface>> create_surface() override;
    NativeWindowId id() const override { return id_value; }
    void set_visible(bool visible_) override;
    void focus() override { calls.push_back("focus"); }
    void unminimize() override { calls.push_back("unminimize"); }
    void request_user_attention() override { calls.push_back("request_user_attention"); }
    void set_title(std::string_view title) override;
    void set_decorations(bool decorations) override;
    void set_theme(std::optional<bool>) override { calls.push_back("set_theme"); }
    std::pair<uint32_t, uint32_t> inner_size() const override { return {width_dev, height_dev}; }
    std::optional<std::pair<int32_t, int32_t>> outer_position() const override { return position; }
    std::optional<uint32_t> refresh_rate_millihertz() const override { return refresh_millihertz; }
    void set_ime_area(float, float, float, float) override { calls.push_back("set_ime_area"); }
    void set_cursor(CursorIcon icon) override {
        calls.push_back("set_cursor");
        cursors.push_back(icon);
    }
    void request_redraw() override;
    void pre_present_notify() override { calls.push_back("pre_present_notify"); }
    void set_ime_allowed(bool allowed) override;
    void minimize() override;
    void set_maximized(bool maximized_) override;
    bool is_maximized() const override { return maximized; }
    void start_interactive_move() override;
    void start_interactive_resize(uint8_t direction) override;
    void set_hit_test(std::function<WindowHit(double, double)> test) override { hit_test = std::move(test); }
    ErrorOr<std::shared_ptr<Clipboard>> create_clipboard() override;

    NativeWindowId id_value;
    WindowAttributes attributes;
    double scale;
    uint32_t width_dev = 0;
    uint32_t height_dev = 0;
    bool visible = false;
    bool redraw_pending = false;
    // Physical pixels of the outer top-left corner, as X11 reports it; none
    // as on Wayland.
    std::optional<std::pair<int32_t, int32_t>> position;
    std::optional<uint32_t> refresh_millihertz = 60000;
    // Surface creation fails with this error while set.
    std::optional<Error> surface_error;
    // The input method; the shell drops typed text and preedit for a
    // window that does not allow it.
    bool ime_allowed = false;
    // The cursor icons set, in order.
    std::vector<CursorIcon> cursors;
    bool minimized = false;
    bool maximized = false;
    // Interactive moves and resizes asked for, in order: 8 a move, else the
    // resize direction.
    std::vector<uint8_t> move_resize;
    static constexpr uint8_t INTERACTIVE_MOVE = 8;
    std::function<WindowHit(double, double)> hit_test;
    // Every call, by name, in order.
    std::vector<std::string> calls;
    // The shell's clipboard; none for a window made without a shell.
    std::shared_ptr<FakeClipboard> clipboard;
    // The surfaces handed out, borrowed (owned by their renderers).
    std::vector<render::MemorySurface*> surfaces;
};

class FakeShell final : public Shell, public ActiveLoop {
  public:
    // Installs the fake clock as the process's until destruction.
    FakeShell();
    ~FakeShell() override;

    LoopProxy proxy() override { return LoopProxy(m_queue); }
    // Resumed, then the scripted events one by one, each followed by the
    // posted user events, pending redraws and "about to wait"; loop exiting
    // when asked to exit or when the script runs out.
    ErrorOr<void> run(const ShellHandler& handler) override;

    ErrorOr<std::shared_ptr<NativeWindow>> create_window(const WindowAttributes& attributes) override;
    void set_control_flow(ControlFlow flow) override { control_flow = flow; }
    void exit() override { exit_requested = true; }

    // Queues a window event for the window created `index`-th (0 = first).
    void push_window_event(size_t index, WindowEvent event);
    void push(ShellEvent event) { script.push_back(std::move(event)); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::deque<ShellEvent> script;
    std::vector<std::shared_ptr<FakeWindow>> windows;
    ControlFlow control_flow;
    bool exit_requested = false;
    // Window creation fails with this error while set.
    std::optional<Error> create_error;
    // Windows created while set cannot make a presenter surface.
    std::optional<Error> surface_error;
    // run() ends with this error while set (after loop exiting).
    std::optional<Error> run_error;
    double scale = 1.0;
    size_t about_to_wait_count = 0;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();

  private:
    // False for the input method's events to a window that does not allow it.
    bool input_method_reaches(const ShellEvent& event) const;
    void deliver_user_events(const ShellHandler& handler);
    void deliver_redraws(const ShellHandler& handler);
    std::shared_ptr<detail::ProxyQueue> m_queue;
    std::shared_ptr<const Clock> m_previous_clock;
    NativeWindowId m_next_id = 1;
};

} // namespace zand::shell
