/*
 * Runs the program's event handler against windows, a clipboard and a clock held in memory. Calls
 * on a window change its fields and are logged by name, so a test can check both. The loop takes
 * scripted events in order and, before each one, hands out posted user events and pending redraws.
 * It ends when the handler asks to exit or the script is used up.
 */
#include "zand-shell/fake_shell.h"

#include "zand-shell/proxy_queue_close.h"

#include <cmath>

namespace zand::shell {

ErrorOr<std::unique_ptr<render::PresenterSurface>> FakeWindow::create_surface() {
    if (surface_error) return std::unexpected(*surface_error);
    auto surface = std::make_unique<render::MemorySurface>(width_dev, height_dev);
    // The pointer is borrowed: it dangles once the renderer that owns the surface is gone.
    surfaces.push_back(surface.get());
    return std::unique_ptr<render::PresenterSurface>(std::move(surface));
}

void FakeWindow::set_visible(bool visible_) {
    visible = visible_;
    calls.push_back(visible_ ? "show" : "hide");
}

void FakeWindow::set_title(std::string_view title) {
    attributes.title = title;
    calls.push_back("set_title");
}

void FakeWindow::set_decorations(bool decorations) {
    attributes.decorations = decorations;
    calls.push_back("set_decorations");
}

void FakeWindow::request_redraw() {
    redraw_pending = true;
    calls.push_back("request_redraw");
}

void FakeWindow::set_ime_allowed(bool allowed) {
    ime_allowed = allowed;
    calls.push_back(allowed ? "allow_ime" : "disallow_ime");
}

void FakeWindow::minimize() {
    minimized = true;
    calls.push_back("minimize");
}

void FakeWindow::set_maximized(bool maximized_) {
    maximized = maximized_;
    // A restore also brings a minimised window back.
    if (!maximized_) minimized = false;
    calls.push_back(maximized_ ? "maximize" : "restore");
}

void FakeWindow::start_interactive_move() {
    move_resize.push_back(INTERACTIVE_MOVE);
    calls.push_back("start_interactive_move");
}

void FakeWindow::start_interactive_resize(uint8_t direction) {
    move_resize.push_back(direction);
    calls.push_back("start_interactive_resize");
}

// `clock` has its initialiser in the class, so it exists before this body installs it.
FakeShell::FakeShell() : m_queue(std::make_shared<detail::ProxyQueue>()) {
    m_previous_clock = set_process_clock(clock);
}

FakeShell::~FakeShell() {
    // Puts back the clock found at construction, so shells whose lifetimes overlap must go in
    // reverse order of creation.
    set_process_clock(m_previous_clock);
}

ErrorOr<std::shared_ptr<NativeWindow>> FakeShell::create_window(const WindowAttributes& attributes) {
    // A failed creation uses up no id, which keeps the id equal to the window's index plus 1.
    if (create_error) return std::unexpected(*create_error);
    auto window = std::make_shared<FakeWindow>(m_next_id++, attributes, scale);
    // Attributes hold logical sizes and the window device pixels: a width of 801 at scale 1.25
    // gives 1001.
    window->width_dev = uint32_t(std::lround(attributes.inner_size.width * scale));
    window->height_dev = uint32_t(std::lround(attributes.inner_size.height * scale));
    window->surface_error = surface_error;
    window->clipboard = clipboard;
    windows.push_back(window);
    return std::shared_ptr<NativeWindow>(window);
}

void FakeShell::push_window_event(size_t index, WindowEvent event) {
    // Window ids are handed out from 1 in creation order.
    script.push_back(WindowEventFor{NativeWindowId(index + 1), std::move(event)});
}

void FakeShell::deliver_user_events(const ShellHandler& handler) {
    std::deque<std::unique_ptr<UserPayload>> events;
    {
        std::lock_guard lock(m_queue->mutex);
        // Taking the whole queue at once leaves the lock free while handlers run, so a handler may
        // send. What it sends waits for the next round.
        events.swap(m_queue->queue);
    }
    for (auto& event : events) {
        // Events left over when the handler asks to exit are dropped.
        if (exit_requested) return;
        handler(UserEventFor{std::move(event)}, *this);
    }
}

void FakeShell::deliver_redraws(const ShellHandler& handler) {
    // Goes by index and holds its own reference because the handler may create windows, which can
    // reallocate the list.
    for (size_t i = 0; i < windows.size() && !exit_requested; ++i) {
        auto window = windows[i];
        if (!window->redraw_pending) continue;
        // Cleared before the handler runs, so that a redraw requested while drawing stays pending
        // for the next round.
        window->redraw_pending = false;
        handler(WindowEventFor{window->id_value, RedrawRequested{}}, *this);
    }
}

// Only input method events can be held back. Those for an id that no window has still go through.
bool FakeShell::input_method_reaches(const ShellEvent& event) const {
    auto* for_window = std::get_if<WindowEventFor>(&event);
    if (!for_window || !std::holds_alternative<ImeInput>(for_window->event)) return true;
    for (const auto& window : windows)
        if (window->id_value == for_window->window) return window->ime_allowed;
    return true;
}

// With one scripted event and no exit, the handler sees NewEvents, Resumed, AboutToWait, redraws,
// NewEvents, the event, AboutToWait, redraws and LoopExiting, and `about_to_wait_count` ends at 2.
ErrorOr<void> FakeShell::run(const ShellHandler& handler) {
    handler(NewEvents{}, *this);
    handler(Resumed{}, *this);
    for (;;) {
        deliver_user_events(handler);
        if (exit_requested) break;
        ++about_to_wait_count;
        handler(AboutToWait{}, *this);
        if (exit_requested) break;
        deliver_redraws(handler);
        if (exit_requested || script.empty()) break;
        handler(NewEvents{}, *this);
        ShellEvent next = std::move(script.front());
        script.pop_front();
        // A dropped event still uses up its place in the script, and a full round follows it.
        if (!input_method_reaches(next)) continue;
        handler(std::move(next), *this);
        if (exit_requested) break;
    }
    // Closed before the handler hears of the exit, so anything sent from LoopExiting is refused
    // and events still queued are discarded.
    close_proxy_queue(*m_queue);
    handler(LoopExiting{}, *this);
    if (run_error) return std::unexpected(*run_error);
    return {};
}

bool FakeClipboard::put_text(std::string_view text) {
    // Refused puts count as well.
    ++put_count;
    if (refuse_put) return false;
    content = ClipboardBytes{std::string(text), false};
    file_list.reset();
    image.reset();
    return true;
}

bool FakeClipboard::put_file_list(std::string_view uri_list) {
    ++put_count;
    if (refuse_put) return false;
    file_list = std::string(uri_list);
    content.reset();
    image.reset();
    return true;
}

ErrorOr<std::shared_ptr<Clipboard>> FakeWindow::create_clipboard() {
    // Logged first, so failed attempts show up in `calls` too.
    calls.push_back("create_clipboard");
    if (!clipboard) return std::unexpected(Error::from_string("no clipboard"));
    if (clipboard->create_error) return std::unexpected(*clipboard->create_error);
    return std::shared_ptr<Clipboard>(clipboard);
}

} // namespace zand::shell
