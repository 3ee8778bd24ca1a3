// The SDL2 backend of the shell, with the little of X11 that SDL2 lacks: the
// Xft.dpi scale, X errors that report and go on (a window another client
// destroyed must not end the process before its text is kept), a lost X
// server that lets the program keep its text before the end, and handing
// a press to the window manager to move or resize the window.

#include "zand-platform/utf8.h"
#include "zand-shell/clipboard.h"
#include "zand-shell/compose_cache.h"
#include "zand-shell/display_lost.h"
#include "zand-shell/proxy_queue_close.h"
#include "zand-shell/sdl_library.h"
#include "zand-shell/shell.h"
#include "zand-shell/termination_signals.h"
#include "zand-shell/window_placement.h"
#include "zand-shell/x11_selection.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace zand::shell {

using namespace zand::platform;

namespace {

std::atomic<bool> g_shell_created{false};
// Set once, before the loop is created; every SDL and X11 call goes through it.
const SdlLibrary* g_sdl = nullptr;
const SdlLibrary& sdl() {
    return *g_sdl;
}

Error sdl_error(std::string_view call) {
    return Error::from_string(std::string(call) + ": " + sdl().SDL_GetError());
}

// What the Xft.dpi resource of the X server asks for; 1 elsewhere.
double read_x11_scale() {
    const char* driver = sdl().SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return 1.0;
    Display* display = sdl().XOpenDisplay(nullptr);
    if (!display) return 1.0;
    const char* resources = sdl().XResourceManagerString(display);
    double scale = scale_from_xft_dpi(resources ? std::optional<std::string_view>(resources) : std::nullopt);
    sdl().XCloseDisplay(display);
    return scale;
}

int32_t to_device(double logical, double scale) {
    return int32_t(std::lround(logical * scale));
}

// The windows X errors named as missing, until the loop looks at them. The
// handler runs inside Xlib calls of the main thread.
std::vector<XID> g_missing_windows;

// Xlib's default handler ends the process; an error is reported instead, and
// a window that is gone becomes the loop's business.
int report_x_error(Display* display, XErrorEvent* error) {
    // The selection client's own connection: a requestor gone mid-transfer
    // is its business, on its own thread.
    if (X11Selection::is_selection_display(display)) return 0;
    char text[160] = "";
    sdl().XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "zand: X error: %s (request %u.%u, resource 0x%lx)\n", text,
                 unsigned(error->request_code), unsigned(error->minor_code),
                 static_cast<unsigned long>(error->resourceid));
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        g_missing_windows.push_back(error->resourceid);
    return 0;
}

// The thread that runs the loop, and whether the loop runs (loop exiting
// excluded: its work is the same and already under way).
pthread_t g_loop_thread;
bool g_loop_running = false;
std::function<void()> g_display_lost;

// Xlib ends the process once this returns, and nothing can be drawn or
// asked any more; the loop's thread first lets the program write what it
// keeps (the backups of unsaved text, the state file).
int on_x_connection_lost(Display*) {
    if (!pthread_equal(pthread_self(), g_loop_thread)) {
        // Another thread's connection (the selection client's): the loop's
        // own connection breaks as well and ends the process from there.
        for (;;)
            ::pause();
    }
    static bool ending = false;
    if (!ending) {
        ending = true;
        std::fputs("zand: lost the connection to the X server\n", stderr);
        if (g_loop_running && g_display_lost) g_display_lost();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // Not exit(): other threads still run, and the destructors of statics
    // would meet them.
    ::_exit(1);
}

// The X display and window of an SDL window; none elsewhere.
std::pair<Display*, XID> x11_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !sdl().SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The window as the shell and its surfaces share it; the SDL window goes
// when the loop ends, even while the program still holds the handle.
struct WindowCore {
    SDL_Window* window = nullptr;
    Display* x11_display = nullptr;
    XID x11_window = 0;
    uint32_t id = 0;
    double scale = 1;
    bool ime_enabled = false;
    // Text input runs while an allowing window has the keyboard; SDL2's is
    // one switch for all windows.
    bool ime_allowed = false;
    std::optional<SDL_Rect> ime_rect;
    // The last press in the window (window pixels, X button number), which
    // a move or resize hands on to the window manager.
    struct Press {
        int32_t x = 0, y = 0;
        uint8_t button = Button1;
    };
    std::optional<Press> last_press;
    // Where the pointer last moved in the window, for drops on systems that
    // tell no pointer position outside a motion event.
    std::optional<std::pair<int32_t, int32_t>> last_pointer;
    std::function<WindowHit(double, double)> hit_test;
    // Tells the shell that `ime_allowed` changed.
    std::function<void(uint32_t)> ime_allowed_changed;
    std::set<uint32_t>* pending_redraws = nullptr;
    std::map<CursorIcon, SDL_Cursor*>* cursors = nullptr;
};

// A fresh surface's memory is faulted in page by page as the first frame
// writes it, a thousand faults for a 1280 × 820 window; one call maps it
// all. Only advice: a kernel without it (before 5.14) leaves things as
// they were.
void prefault_for_writing(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    auto end = reinterpret_cast<uintptr_t>(data) + bytes;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Draws into the window's own surface when its pixels pack as the canvas
// does; otherwise into a buffer of ours that present copies row by row.
class SdlSurface final : public render::PresenterSurface {
  public:
    explicit SdlSurface(std::shared_ptr<WindowCore> core) : m_core(std::move(core)) {}

    ErrorOr<void> resize(uint32_t, uint32_t) override {
        // SDL makes a new surface for the new size; buffer() fetches it.
        return {};
    }

    ErrorOr<render::FrameBuffer> buffer() override {
        if (!m_core->window) return std::unexpected(Error::from_string("the window is gone"));
        SDL_Surface* surface = sdl().SDL_GetWindowSurface(m_core->window);
        if (!surface) return std::unexpected(sdl_error("SDL_GetWindowSurface"));
        const SDL_PixelFormat* f = surface->format;
        if (f->BytesPerPixel != 4 || f->Rmask != 0x00ff0000 || f->Gmask != 0x0000ff00 ||
            f->Bmask != 0x000000ff)
            return std::unexpected(Error::from_string("the window's pixels are not 32-bit XRGB"));
        if (surface->w <= 0 || surface->h <= 0 || !surface->pixels)
            return std::unexpected(Error::from_string("the window has no pixels"));
        m_surface = surface;
        uint32_t width = uint32_t(surface->w), height = uint32_t(surface->h);
        if (size_t(surface->pitch) == size_t(width) * 4) {
            m_own.clear();
            if (surface->pixels != m_prefaulted) {
                prefault_for_writing(surface->pixels, size_t(surface->pitch) * height);
                m_prefaulted = surface->pixels;
            }
            return render::FrameBuffer{
                std::span<uint32_t>(static_cast<uint32_t*>(surface->pixels), size_t(width) * height), width,
                height};
        }
        m_own.resize(size_t(width) * height);
        return render::FrameBuffer{std::span<uint32_t>(m_own), width, height};
    }

    ErrorOr<void> present(std::span<const render::DeviceRect>) override {
        if (!m_core->window || !m_surface) return std::unexpected(Error::from_string("nothing to present"));
        if (!m_own.empty()) {
            size_t width = size_t(m_surface->w);
            auto* bytes = static_cast<uint8_t*>(m_surface->pixels);
            for (int y = 0; y < m_surface->h; ++y)
                std::memcpy(bytes + size_t(y) * size_t(m_surface->pitch), m_own.data() + size_t(y) * width,
                            width * 4);
        }
        if (sdl().SDL_UpdateWindowSurface(m_core->window) != 0)
            return std::unexpected(sdl_error("SDL_UpdateWindowSurface"));
        return {};
    }

  private:
    std::shared_ptr<WindowCore> m_core;
    SDL_Surface* m_surface = nullptr;
    void* m_prefaulted = nullptr;
    std::vector<uint32_t> m_own;
};

// The selection client the windows share, made on the first clipboard call
// so that a start that never touches the clipboard pays nothing; none
// without an X display, and then not tried again.
std::weak_ptr<X11Selection> g_selection;
bool g_selection_unavailable = false;

std::shared_ptr<X11Selection> shared_selection(Display* sdl_display) {
    if (auto existing = g_selection.lock()) return existing;
    if (g_selection_unavailable || !sdl_display) return nullptr;
    const char* name = sdl().XDisplayString(sdl_display);
    // While a read waits, SDL's own events are pumped: when SDL owns the
    // selection itself, the answer comes from this thread.
    std::shared_ptr<X11Selection> made =
        X11Selection::open(sdl(), name ? name : "", [] { sdl().SDL_PumpEvents(); });
    if (!made) {
        g_selection_unavailable = true;
        return nullptr;
    }
    g_selection = made;
    return made;
}

// The clipboard of the windows. On X11 everything goes through the
// selection client, text of any size included: a text and a file list take
// the selection from each other, putting returns at once, and reading
// follows INCR transfers up to the text limit.
//
// Without an X display SDL's clipboard carries the text alone. SDL2 hands
// the text over in a single request both when it puts it and when it
// serves it, so a text above the server's request size would fail after
// SDL reported success; such a put is refused instead, so that a cut keeps
// its text. A NUL would end SDL's text, so a text holding one is refused
// rather than put cut short, on either path alike.
class SdlClipboard final : public Clipboard {
  public:
    explicit SdlClipboard(Display* x11_display) : m_display(x11_display) {
        if (!x11_display) return;
        long units = sdl().XExtendedMaxRequestSize(x11_display);
        if (units <= 0) units = sdl().XMaxRequestSize(x11_display);
        // Room for the request's own header.
        if (units > 0) m_put_limit = uint64_t(units) * 4 - std::min<uint64_t>(uint64_t(units) * 4, 64);
    }
    bool put_text(std::string_view text) override {
        if (text.find('\0') != std::string_view::npos) return false;
        if (auto selection = this->selection()) return selection->put_text(std::string(text));
        if (m_put_limit && text.size() > *m_put_limit) return false;
        if (sdl().SDL_SetClipboardText(std::string(text).c_str()) != 0) return false;
        // SDL has the selection now; the file list goes before the server
        // tells the client so.
        if (auto selection = g_selection.lock(); selection && selection->owns()) selection->drop();
        return true;
    }
    std::optional<ClipboardBytes> get_text() override {
        if (auto selection = this->selection()) return selection->get_text();
        // Our file list offers no text; SDL would ask our own client for it.
        if (auto selection = g_selection.lock(); selection && selection->owns()) return std::nullopt;
        if (!sdl().SDL_HasClipboardText()) return std::nullopt;
        char* text = sdl().SDL_GetClipboardText();
        if (!text) return std::nullopt;
        ClipboardBytes out{std::string(text), false};
        sdl().SDL_free(text);
        return out;
    }
    bool put_file_list(std::string_view uri_list) override {
        auto selection = this->selection();
        return selection && selection->put_file_list(std::string(uri_list));
    }
    std::optional<std::string> get_file_list() override {
        auto selection = this->selection();
        if (!selection) return std::nullopt;
        return selection->get_file_list();
    }
    std::optional<ClipboardImage> get_image() override {
        auto selection = this->selection();
        if (!selection) return std::nullopt;
        return selection->get_image();
    }
    bool has_content() override {
        auto selection = this->selection();
        if (!selection) return get_text().has_value();
        return selection->has_content();
    }

  private:
    std::shared_ptr<X11Selection> selection() {
        if (!m_selection) m_selection = shared_selection(m_display);
        return m_selection;
    }

    Display* m_display = nullptr;
    std::optional<uint64_t> m_put_limit;
    std::shared_ptr<X11Selection> m_selection;
};

class SdlWindow final : public NativeWindow {
  public:
    explicit SdlWindow(std::shared_ptr<WindowCore> core) : m_core(std::move(core)) {}

    double scale_factor() const override { return m_core->scale; }
    ErrorOr<std::unique_ptr<render::PresenterSurface>> create_surface() override {
        if (!m_core->window) return std::unexpected(Error::from_string("the window is gone"));
        return std::make_unique<SdlSurface>(m_core);
    }
    NativeWindowId id() const override { return m_core->id; }
    void set_visible(bool visible) override {
        if (!m_core->window) return;
        if (visible)
            sdl().SDL_ShowWindow(m_core->window);
        else
            sdl().SDL_HideWindow(m_core->window);
    }
    void focus() override {
        if (m_core->window) sdl().SDL_RaiseWindow(m_core->window);
    }
    void request_user_attention() override {
        if (m_core->window) sdl().SDL_FlashWindow(m_core->window, SDL_FLASH_UNTIL_FOCUSED);
    }
    void unminimize() override {
        // SDL's restore also un-maximises, so only a minimised window gets it.
        if (m_core->window && (sdl().SDL_GetWindowFlags(m_core->window) & SDL_WINDOW_MINIMIZED))
            sdl().SDL_RestoreWindow(m_core->window);
    }
    void set_title(std::string_view title) override {
        if (m_core->window) sdl().SDL_SetWindowTitle(m_core->window, std::string(title).c_str());
    }
    void set_decorations(bool decorations) override {
        if (m_core->window) sdl().SDL_SetWindowBordered(m_core->window, decorations ? SDL_TRUE : SDL_FALSE);
    }
    // SDL2 has no say over the decorations' theme.
    void set_theme(std::optional<bool>) override {}
    std::pair<uint32_t, uint32_t> inner_size() const override {
        if (!m_core->window) return {0, 0};
        int w = 0, h = 0;
        sdl().SDL_GetWindowSizeInPixels(m_core->window, &w, &h);
        return {uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0))};
    }
    std::optional<std::pair<int32_t, int32_t>> outer_position() const override {
        const char* driver = sdl().SDL_GetCurrentVideoDriver();
        if (!m_core->window || !driver || std::strcmp(driver, "x11") != 0) return std::nullopt;
        int x = 0, y = 0, top = 0, left = 0;
        sdl().SDL_GetWindowPosition(m_core->window, &x, &y);
        if (sdl().SDL_GetWindowBordersSize(m_core->window, &top, &left, nullptr, nullptr) != 0)
            top = left = 0;
        return std::pair<int32_t, int32_t>{x - left, y - top};
    }
    std::optional<uint32_t> refresh_rate_millihertz() const override {
        SDL_DisplayMode mode;
        if (!m_core->window || sdl().SDL_GetWindowDisplayMode(m_core->window, &mode) != 0 ||
            mode.refresh_rate <= 0)
            return std::nullopt;
        return uint32_t(mode.refresh_rate) * 1000;
    }
    void set_ime_area(float x, float y, float width, float height) override {
        double s = m_core->scale;
        SDL_Rect rect{to_device(x, s), to_device(y, s), to_device(width, s), to_device(height, s)};
        m_core->ime_rect = rect;
        sdl().SDL_SetTextInputRect(&rect);
    }
    void set_cursor(CursorIcon icon) override {
        auto& cursors = *m_core->cursors;
        auto found = cursors.find(icon);
        SDL_Cursor* cursor = found != cursors.end() ? found->second : nullptr;
        if (!cursor) {
            SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
            bool pointing = false;
            switch (icon) {
            case CursorIcon::Default:
                break;
            case CursorIcon::Text:
                shape = SDL_SYSTEM_CURSOR_IBEAM;
                break;
            case CursorIcon::Pointer:
                shape = SDL_SYSTEM_CURSOR_HAND;
                pointing = true;
                break;
            case CursorIcon::Grab:
            case CursorIcon::Grabbing:
                shape = SDL_SYSTEM_CURSOR_SIZEALL;
                pointing = true;
                break;
            case CursorIcon::ColResize:
                shape = SDL_SYSTEM_CURSOR_SIZEWE;
                break;
            case CursorIcon::RowResize:
                shape = SDL_SYSTEM_CURSOR_SIZENS;
                break;
            case CursorIcon::NotAllowed:
                shape = SDL_SYSTEM_CURSOR_NO;
                break;
            case CursorIcon::Wait:
                shape = SDL_SYSTEM_CURSOR_WAIT;
                break;
            case CursorIcon::NeswResize:
                shape = SDL_SYSTEM_CURSOR_SIZENESW;
                break;
            case CursorIcon::NwseResize:
                shape = SDL_SYSTEM_CURSOR_SIZENWSE;
                break;
            }
            cursor = sdl().SDL_CreateSystemCursor(shape);
            if (!cursor)
                cursor =
                    sdl().SDL_CreateSystemCursor(pointing ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
            if (!cursor && pointing) cursor = sdl().SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
            if (!cursor) return;
            cursors[icon] = cursor;
        }
        sdl().SDL_SetCursor(cursor);
    }
    void request_redraw() override {
        if (m_core->window) m_core->pending_redraws->insert(m_core->id);
    }
    // SDL2 presents synchronously; there is nothing to tell it before.
    void pre_present_notify() override {}
    void set_ime_allowed(bool allowed) override {
        if (m_core->ime_allowed == allowed) return;
        m_core->ime_allowed = allowed;
        if (m_core->ime_allowed_changed) m_core->ime_allowed_changed(m_core->id);
    }
    void minimize() override {
        if (m_core->window) sdl().SDL_MinimizeWindow(m_core->window);
    }
    void set_maximized(bool maximized) override {
        if (!m_core->window) return;
        if (maximized)
            sdl().SDL_MaximizeWindow(m_core->window);
        else
            sdl().SDL_RestoreWindow(m_core->window);
    }
    bool is_maximized() const override {
        return m_core->window && (sdl().SDL_GetWindowFlags(m_core->window) & SDL_WINDOW_MAXIMIZED) != 0;
    }
    void start_interactive_move() override { send_move_resize(NET_WM_MOVERESIZE_MOVE); }
    void start_interactive_resize(uint8_t direction) override {
        // Our directions (east, north, north-east, north-west, south,
        // south-east, south-west, west) as EWMH numbers its edges.
        static constexpr long EWMH_EDGE[8] = {3, 1, 2, 0, 5, 4, 6, 7};
        if (direction < 8) send_move_resize(EWMH_EDGE[direction]);
    }
    ErrorOr<std::shared_ptr<Clipboard>> create_clipboard() override {
        if (!m_core->window) return std::unexpected(Error::from_string("the window is gone"));
        return std::shared_ptr<Clipboard>(std::make_shared<SdlClipboard>(m_core->x11_display));
    }
    void set_hit_test(std::function<WindowHit(double, double)> test) override {
        m_core->hit_test = std::move(test);
        // X11 hears of the press first and hands it on itself
        // (send_move_resize); elsewhere the compositor asks SDL at the press.
        if (!m_core->window || m_core->x11_display) return;
        sdl().SDL_SetWindowHitTest(m_core->window, m_core->hit_test ? &hit_test_region : nullptr,
                                   m_core.get());
    }

  private:
    static constexpr long NET_WM_MOVERESIZE_MOVE = 8;

    // EWMH's _NET_WM_MOVERESIZE: the window manager takes the pointer from
    // the press on and moves or resizes the window until the release.
    void send_move_resize(long action) {
        Display* display = m_core->x11_display;
        if (!m_core->window || !display) return;
        ::Window root = sdl().XDefaultRootWindow(display);
        int root_x = 0, root_y = 0;
        unsigned button = Button1;
        ::Window child = 0;
        if (auto press = m_core->last_press) {
            sdl().XTranslateCoordinates(display, m_core->x11_window, root, press->x, press->y, &root_x,
                                        &root_y, &child);
            button = press->button;
        } else {
            ::Window pointer_root = 0;
            int x = 0, y = 0;
            unsigned mask = 0;
            sdl().XQueryPointer(display, root, &pointer_root, &child, &root_x, &root_y, &x, &y, &mask);
        }
        // The press's implicit grab is ours; the window manager cannot take
        // the pointer while we hold it.
        sdl().XUngrabPointer(display, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_core->x11_window;
        event.xclient.message_type = sdl().XInternAtom(display, "_NET_WM_MOVERESIZE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = root_x;
        event.xclient.data.l[1] = root_y;
        event.xclient.data.l[2] = action;
        event.xclient.data.l[3] = long(button);
        event.xclient.data.l[4] = 1; // a normal application
        sdl().XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        // The window manager's grab keeps the release from us, and SDL,
        // still holding the button down, would swallow the next press: the
        // release is told to SDL now, as the move's end.
        XEvent release{};
        release.xbutton.type = ButtonRelease;
        release.xbutton.display = display;
        release.xbutton.window = m_core->x11_window;
        release.xbutton.root = root;
        release.xbutton.time = CurrentTime;
        release.xbutton.x_root = root_x;
        release.xbutton.y_root = root_y;
        if (auto press = m_core->last_press) {
            release.xbutton.x = press->x;
            release.xbutton.y = press->y;
        }
        release.xbutton.state = Button1Mask << (button - 1);
        release.xbutton.button = button;
        release.xbutton.same_screen = True;
        sdl().XSendEvent(display, m_core->x11_window, False, ButtonReleaseMask, &release);
        sdl().XFlush(display);
    }

    static SDL_HitTestResult hit_test_region(SDL_Window*, const SDL_Point* area, void* data) {
        auto* core = static_cast<WindowCore*>(data);
        if (!core->hit_test) return SDL_HITTEST_NORMAL;
        WindowHit hit = core->hit_test(area->x, area->y);
        if (hit.kind == WindowHit::Kind::Move) return SDL_HITTEST_DRAGGABLE;
        if (hit.kind != WindowHit::Kind::Resize) return SDL_HITTEST_NORMAL;
        static constexpr SDL_HitTestResult EDGE[8] = {
            SDL_HITTEST_RESIZE_RIGHT,      SDL_HITTEST_RESIZE_TOP,    SDL_HITTEST_RESIZE_TOPRIGHT,
            SDL_HITTEST_RESIZE_TOPLEFT,    SDL_HITTEST_RESIZE_BOTTOM, SDL_HITTEST_RESIZE_BOTTOMRIGHT,
            SDL_HITTEST_RESIZE_BOTTOMLEFT, SDL_HITTEST_RESIZE_LEFT};
        return hit.direction < 8 ? EDGE[hit.direction] : SDL_HITTEST_NORMAL;
    }

    std::shared_ptr<WindowCore> m_core;
};

std::optional<NamedKey> named_key(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
        return NamedKey::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return NamedKey::Enter;
    case SDLK_TAB:
        return NamedKey::Tab;
    case SDLK_BACKSPACE:
        return NamedKey::Backspace;
    case SDLK_DELETE:
        return NamedKey::Delete;
    case SDLK_INSERT:
        return NamedKey::Insert;
    case SDLK_HOME:
        return NamedKey::Home;
    case SDLK_END:
        return NamedKey::End;
    case SDLK_PAGEUP:
        return NamedKey::PageUp;
    case SDLK_PAGEDOWN:
        return NamedKey::PageDown;
    case SDLK_LEFT:
        return NamedKey::ArrowLeft;
    case SDLK_RIGHT:
        return NamedKey::ArrowRight;
    case SDLK_UP:
        return NamedKey::ArrowUp;
    case SDLK_DOWN:
        return NamedKey::ArrowDown;
    case SDLK_SPACE:
        return NamedKey::Space;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return NamedKey::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return NamedKey::Control;
    case SDLK_LALT:
    case SDLK_RALT:
        return NamedKey::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI:
        return NamedKey::Super;
    case SDLK_CAPSLOCK:
        return NamedKey::CapsLock;
    case SDLK_APPLICATION:
        return NamedKey::ContextMenu;
    default:
        break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) return NamedKey(uint16_t(NamedKey::F1) + uint16_t(key - SDLK_F1));
    return std::nullopt;
}

// The char of a keypad key, which SDL reports by a keycode of its own
// rather than by the char it types; 0 for other keys.
char32_t keypad_char(SDL_Keycode key) {
    switch (key) {
    case SDLK_KP_DIVIDE:
        return U'/';
    case SDLK_KP_MULTIPLY:
        return U'*';
    case SDLK_KP_MINUS:
        return U'-';
    case SDLK_KP_PLUS:
        return U'+';
    case SDLK_KP_PERIOD:
        return U'.';
    case SDLK_KP_COMMA:
        return U',';
    case SDLK_KP_EQUALS:
        return U'=';
    case SDLK_KP_0:
        return U'0';
    default:
        break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return char32_t(U'1' + (key - SDLK_KP_1));
    return 0;
}

// What a key's place holds on a US keyboard, whatever the layout.
char us_key_of(SDL_Scancode scan) {
    if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return char('a' + (scan - SDL_SCANCODE_A));
    if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return char('1' + (scan - SDL_SCANCODE_1));
    switch (scan) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: return 0;
    }
}

KeyLocation key_location(SDL_Keycode key, SDL_Scancode scan) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_LCTRL:
    case SDLK_LALT:
    case SDLK_LGUI:
        return KeyLocation::Left;
    case SDLK_RSHIFT:
    case SDLK_RCTRL:
    case SDLK_RALT:
    case SDLK_RGUI:
        return KeyLocation::Right;
    default:
        break;
    }
    if (scan >= SDL_SCANCODE_KP_DIVIDE && scan <= SDL_SCANCODE_KP_PERIOD) return KeyLocation::Numpad;
    return KeyLocation::Standard;
}

Modifiers modifiers_of(SDL_Keymod mod) {
    Modifiers m;
    m.shift = mod & KMOD_SHIFT;
    m.ctrl = mod & KMOD_CTRL;
    m.alt = mod & KMOD_ALT;
    m.super = mod & KMOD_GUI;
    m.left_alt = mod & KMOD_LALT;
    m.right_alt = mod & KMOD_RALT;
    return m;
}

class SdlShell final : public Shell, public ActiveLoop {
  public:
    SdlShell(uint32_t wake_type, double scale) : m_wake_type(wake_type), m_scale(scale) {
        m_queue = std::make_shared<detail::ProxyQueue>();
        m_queue->wake = [type = wake_type] {
            SDL_Event event{};
            event.type = type;
            sdl().SDL_PushEvent(&event);
        };
        auto signals = TerminationSignals::install([type = terminate_type()](int signal) {
            SDL_Event event{};
            event.type = type;
            event.user.code = signal;
            sdl().SDL_PushEvent(&event);
        });
        // Without the watcher the signals keep their default action.
        if (signals) m_signals = std::move(*signals);
    }

    ~SdlShell() override {
        close_proxy();
        shut_down();
    }

    LoopProxy proxy() override { return LoopProxy(m_queue); }

    ErrorOr<void> run(const ShellHandler& handler) override {
        m_handler = &handler;
        g_loop_running = true;
        handler(NewEvents{}, *this);
        handler(Resumed{}, *this);
        while (!m_exit) {
            SDL_Event event;
            while (!m_exit && sdl().SDL_PollEvent(&event))
                translate(event);
            flush_commits();
            report_missing_windows();
            drain_user_events();
            if (m_exit) break;
            deliver_redraws();
            if (m_exit) break;
            handler(AboutToWait{}, *this);
            if (m_exit) break;
            // Redraws asked for while about to wait are delivered at the top
            // of the next round, which ends in "about to wait" again: a frame
            // that wants another one is asked about it before the loop sleeps.
            if (m_pending_redraws.empty()) wait();
            handler(NewEvents{}, *this);
        }
        close_proxy();
        g_loop_running = false;
        handler(LoopExiting{}, *this);
        m_handler = nullptr;
        shut_down();
        return {};
    }

    ErrorOr<std::shared_ptr<NativeWindow>> create_window(const WindowAttributes& a) override {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (a.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (!a.decorations) flags |= SDL_WINDOW_BORDERLESS;
        WindowPlacement placed =
            place_window(usable_bounds(a.position), a.inner_size, a.position, m_scale, a.min_inner_size);
        int x = placed.position ? placed.position->first : int(SDL_WINDOWPOS_UNDEFINED);
        int y = placed.position ? placed.position->second : int(SDL_WINDOWPOS_UNDEFINED);
        SDL_Window* window =
            sdl().SDL_CreateWindow(a.title.c_str(), x, y, placed.width, placed.height, flags);
        if (!window) return std::unexpected(sdl_error("SDL_CreateWindow"));
        // A minimum above the screen would grow the window past it again.
        if (a.min_inner_size)
            sdl().SDL_SetWindowMinimumSize(
                window, std::min(to_device(a.min_inner_size->width, m_scale), placed.width),
                std::min(to_device(a.min_inner_size->height, m_scale), placed.height));
        auto core = std::make_shared<WindowCore>();
        core->window = window;
        std::tie(core->x11_display, core->x11_window) = x11_window_of(window);
        core->id = sdl().SDL_GetWindowID(window);
        core->scale = m_scale;
        core->pending_redraws = &m_pending_redraws;
        core->cursors = &m_cursors;
        core->ime_allowed_changed = [this](uint32_t id) {
            if (id == m_keyboard_window) sync_text_input(false);
        };
        m_windows[core->id] = core;
        return std::make_shared<SdlWindow>(core);
    }

    void set_control_flow(ControlFlow flow) override { m_flow = flow; }
    void exit() override { m_exit = true; }

  private:
    // The registered type after the proxy's wake-up.
    uint32_t terminate_type() const { return m_wake_type + 1; }

    // A window another client destroyed: SDL lets go of it, and the program
    // hears `Destroyed`, a close with nobody left to ask.
    void report_missing_windows() {
        if (g_missing_windows.empty()) return;
        std::vector<XID> missing = std::move(g_missing_windows);
        g_missing_windows.clear();
        std::vector<uint32_t> gone;
        for (auto& [id, core] : m_windows)
            if (core->x11_window &&
                std::find(missing.begin(), missing.end(), core->x11_window) != missing.end())
                gone.push_back(id);
        for (uint32_t id : gone) {
            if (m_exit) return;
            emit(id, Destroyed{});
            auto found = m_windows.find(id);
            if (found == m_windows.end()) continue;
            // Destroying SDL's side asks X about a window it has no more;
            // its errors are fetched and reported now rather than when
            // SDL's displays close at shutdown.
            if (found->second->window) sdl().SDL_DestroyWindow(found->second->window);
            found->second->window = nullptr;
            if (found->second->x11_display) sdl().XSync(found->second->x11_display, False);
            m_pending_redraws.erase(id);
            m_windows.erase(found);
        }
    }

    // The usable area of the display holding `position` (logical), else of
    // the first display; empty when the window system reports none.
    DeviceBounds usable_bounds(std::optional<std::pair<int32_t, int32_t>> position) const {
        std::optional<DeviceBounds> first;
        for (int i = 0, n = sdl().SDL_GetNumVideoDisplays(); i < n; ++i) {
            SDL_Rect r;
            if (sdl().SDL_GetDisplayUsableBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
            DeviceBounds bounds{r.x, r.y, r.w, r.h};
            if (!position) return bounds;
            if (!first) first = bounds;
            int32_t px = to_device(position->first, m_scale), py = to_device(position->second, m_scale);
            if (px >= r.x && px - r.x < r.w && py >= r.y && py - r.y < r.h) return bounds;
        }
        return first.value_or(DeviceBounds{});
    }

    void emit(uint32_t window, WindowEvent event) {
        if (!m_windows.contains(window)) return;
        (*m_handler)(WindowEventFor{window, std::move(event)}, *this);
    }

    void flush_commits() {
        auto commits = std::move(m_commits);
        m_commits.clear();
        for (auto& [window, text] : commits)
            emit(window, ImeInput{ImeInput::Kind::Commit, std::move(text), std::nullopt});
    }

    void set_ime_enabled(uint32_t window, bool enabled) {
        auto found = m_windows.find(window);
        if (found == m_windows.end() || found->second->ime_enabled == enabled) return;
        found->second->ime_enabled = enabled;
        emit(window,
             ImeInput{enabled ? ImeInput::Kind::Enabled : ImeInput::Kind::Disabled, {}, std::nullopt});
    }

    // Text input on while the window with the keyboard allows it, off
    // otherwise. `announce`: the window hears that its input method is on
    // (not while the program itself is being called).
    void sync_text_input(bool announce) {
        auto found = m_windows.find(m_keyboard_window);
        bool allow = found != m_windows.end() && found->second->window && found->second->ime_allowed;
        if (!allow) {
            if (sdl().SDL_IsTextInputActive()) sdl().SDL_StopTextInput();
            return;
        }
        if (!sdl().SDL_IsTextInputActive()) sdl().SDL_StartTextInput();
        if (found->second->ime_rect) sdl().SDL_SetTextInputRect(&*found->second->ime_rect);
        if (announce) set_ime_enabled(found->first, true);
    }

    // Typed text and preedit only for a window that allows its input method.
    bool ime_allowed(uint32_t window) const {
        auto found = m_windows.find(window);
        return found != m_windows.end() && found->second->ime_allowed;
    }

    // Where a drop landed in the window's pixels: SDL2 tells no position.
    // On X11 the pointer is still where the drop was; elsewhere the last
    // motion over the window is the best guess.
    std::optional<std::pair<int32_t, int32_t>> drop_point(uint32_t window) const {
        auto found = m_windows.find(window);
        if (found == m_windows.end() || !found->second->window) return std::nullopt;
        const WindowCore& core = *found->second;
        if (!core.x11_display) return core.last_pointer;
        int global_x = 0, global_y = 0, window_x = 0, window_y = 0;
        sdl().SDL_GetGlobalMouseState(&global_x, &global_y);
        sdl().SDL_GetWindowPosition(core.window, &window_x, &window_y);
        return std::pair<int32_t, int32_t>{global_x - window_x, global_y - window_y};
    }

    // `mod` is the state the key itself carries: by the time a queued key is
    // read, the keyboard's current state may already hold the chord's
    // releases.
    void check_modifiers(uint32_t window, SDL_Keymod mod) {
        Modifiers now = modifiers_of(mod);
        if (now == m_modifiers) return;
        m_modifiers = now;
        emit(window, ModifiersChanged{now});
    }

    void translate(const SDL_Event& e) {
        if (e.type == m_wake_type) return; // the proxy's queue is drained after the pump
        // Text typed before any other event reaches the window before it:
        // "ab", Enter must not arrive as Enter, "ab", nor a click or a close
        // request overtake the text typed before it (a held key has sent
        // its text but not yet its release).
        if (e.type != SDL_TEXTINPUT) flush_commits();
        // After the text typed before it, which the exit's backups then keep.
        if (e.type == terminate_type()) {
            (*m_handler)(TerminationRequested{e.user.code}, *this);
            return;
        }
        switch (e.type) {
        case SDL_WINDOWEVENT: {
            uint32_t id = e.window.windowID;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                emit(id, OcclusionChanged{false});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                emit(id, OcclusionChanged{false});
                if (m_windows.contains(id)) m_pending_redraws.insert(id);
                break;
            case SDL_WINDOWEVENT_HIDDEN:
            case SDL_WINDOWEVENT_MINIMIZED:
                emit(id, OcclusionChanged{true});
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                emit(id,
                     Resized{uint32_t(std::max(e.window.data1, 0)), uint32_t(std::max(e.window.data2, 0))});
                break;
            case SDL_WINDOWEVENT_MOVED:
                emit(id, Moved{e.window.data1, e.window.data2});
                break;
            case SDL_WINDOWEVENT_ENTER:
                emit(id, PointerEntered{});
                break;
            case SDL_WINDOWEVENT_LEAVE:
                emit(id, PointerLeft{});
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                emit(id, FocusChanged{true});
                m_keyboard_window = id;
                sync_text_input(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                emit(id, FocusChanged{false});
                if (m_keyboard_window == id) {
                    m_keyboard_window = 0;
                    sync_text_input(false);
                }
                set_ime_enabled(id, false);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                emit(id, CloseRequested{});
                break;
            default:
                break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t id = e.key.windowID;
            check_modifiers(id, SDL_Keymod(e.key.keysym.mod));
            KeyEvent key;
            SDL_Keycode code = e.key.keysym.sym;
            if (auto named = named_key(code)) {
                key.kind = KeyEvent::Kind::Named;
                key.named = *named;
            } else if (code > 0 && code < SDLK_SCANCODE_MASK && code >= 32 && code != 127) {
                key.kind = KeyEvent::Kind::Character;
                key.text = utf8_encode(char32_t(code));
            } else if (char32_t c = keypad_char(code)) {
                key.kind = KeyEvent::Kind::Character;
                key.text = utf8_encode(c);
            }
            key.location = key_location(code, e.key.keysym.scancode);
            key.us_key = us_key_of(e.key.keysym.scancode);
            key.pressed = e.type == SDL_KEYDOWN;
            key.repeat = e.key.repeat != 0;
            emit(id, KeyInput{std::move(key), false});
            break;
        }
        case SDL_TEXTINPUT: {
            if (!ime_allowed(e.text.windowID)) break;
            set_ime_enabled(e.text.windowID, true);
            // One pump's chunks arrive as one commit.
            bool joined = false;
            for (auto& [window, text] : m_commits)
                if (window == e.text.windowID) {
                    text += e.text.text;
                    joined = true;
                }
            if (!joined) m_commits.emplace_back(e.text.windowID, e.text.text);
            break;
        }
        case SDL_TEXTEDITING:
            if (!ime_allowed(e.edit.windowID)) break;
            set_ime_enabled(e.edit.windowID, true);
            emit(e.edit.windowID, ImeInput{ImeInput::Kind::Preedit, e.edit.text,
                                           std::pair<size_t, size_t>(size_t(std::max(e.edit.start, 0)),
                                                                     size_t(std::max(e.edit.start, 0)))});
            break;
        case SDL_TEXTEDITING_EXT:
            if (ime_allowed(e.editExt.windowID)) {
                set_ime_enabled(e.editExt.windowID, true);
                emit(e.editExt.windowID,
                     ImeInput{ImeInput::Kind::Preedit, e.editExt.text ? e.editExt.text : "",
                              std::pair<size_t, size_t>(size_t(std::max(e.editExt.start, 0)),
                                                        size_t(std::max(e.editExt.start, 0)))});
            }
            sdl().SDL_free(e.editExt.text);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                std::string path = e.drop.file;
                sdl().SDL_free(e.drop.file);
                // What lies under the drop decides where the file goes.
                if (auto at = drop_point(e.drop.windowID))
                    emit(e.drop.windowID, PointerMoved{double(at->first), double(at->second)});
                emit(e.drop.windowID, FileDropped{std::move(path)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (auto found = m_windows.find(e.motion.windowID); found != m_windows.end())
                found->second->last_pointer = std::pair<int32_t, int32_t>{e.motion.x, e.motion.y};
            emit(e.motion.windowID, PointerMoved{double(e.motion.x), double(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint8_t button;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                button = 0;
                break;
            case SDL_BUTTON_RIGHT:
                button = 1;
                break;
            case SDL_BUTTON_MIDDLE:
                button = 2;
                break;
            case SDL_BUTTON_X1:
                button = 3;
                break;
            case SDL_BUTTON_X2:
                button = 4;
                break;
            default:
                return;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN)
                if (auto found = m_windows.find(e.button.windowID); found != m_windows.end())
                    found->second->last_press = WindowCore::Press{e.button.x, e.button.y, e.button.button};
            emit(e.button.windowID, Button{e.type == SDL_MOUSEBUTTONDOWN, button});
            break;
        }
        case SDL_MOUSEWHEEL: {
            // SDL's y grows away from the user and its x to the right; ours is
            // positive towards the content's start.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            emit(e.wheel.windowID, Wheel{-e.wheel.preciseX * flip, e.wheel.preciseY * flip, true});
            break;
        }
        default:
            break;
        }
    }

    void drain_user_events() {
        std::deque<std::unique_ptr<UserPayload>> events;
        {
            std::lock_guard lock(m_queue->mutex);
            events.swap(m_queue->queue);
        }
        for (auto& event : events) {
            if (m_exit) break;
            (*m_handler)(UserEventFor{std::move(event)}, *this);
        }
    }

    void deliver_redraws() {
        while (!m_pending_redraws.empty() && !m_exit) {
            uint32_t id = *m_pending_redraws.begin();
            m_pending_redraws.erase(m_pending_redraws.begin());
            emit(id, RedrawRequested{});
        }
    }

    bool user_events_waiting() {
        std::lock_guard lock(m_queue->mutex);
        return !m_queue->queue.empty();
    }

    // Sleeps until an event or the deadline; a wake before the deadline
    // without an event sleeps again, so "about to wait" never comes early.
    void wait() {
        for (;;) {
            if (user_events_waiting()) return;
            if (!m_flow.wait_until) {
                sdl().SDL_WaitEvent(nullptr);
                return;
            }
            auto left = *m_flow.wait_until - monotonic_now();
            if (left <= Instant::duration::zero()) return;
            // Whole milliseconds, rounded up, so the loop never spins.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (sdl().SDL_WaitEventTimeout(nullptr, int(std::min<int64_t>(ms, INT32_MAX))) == 1) return;
        }
    }

    void close_proxy() { close_proxy_queue(*m_queue); }

    void shut_down() {
        if (m_down) return;
        m_down = true;
        m_signals.reset();
        for (auto& [id, core] : m_windows) {
            if (core->window) sdl().SDL_DestroyWindow(core->window);
            core->window = nullptr;
        }
        m_windows.clear();
        for (auto& [icon, cursor] : m_cursors)
            sdl().SDL_FreeCursor(cursor);
        m_cursors.clear();
        sdl().SDL_Quit();
    }

    uint32_t m_wake_type;
    std::unique_ptr<TerminationSignals> m_signals;
    double m_scale;
    std::shared_ptr<detail::ProxyQueue> m_queue;
    const ShellHandler* m_handler = nullptr;
    std::map<uint32_t, std::shared_ptr<WindowCore>> m_windows;
    std::map<CursorIcon, SDL_Cursor*> m_cursors;
    std::set<uint32_t> m_pending_redraws;
    std::vector<std::pair<uint32_t, std::string>> m_commits;
    Modifiers m_modifiers;
    // The window SDL last gave the keyboard to; 0 for none.
    uint32_t m_keyboard_window = 0;
    ControlFlow m_flow;
    bool m_exit = false;
    bool m_down = false;
};

} // namespace

void set_display_lost_handler(std::function<void()> handler) {
    g_display_lost = std::move(handler);
}

ErrorOr<std::unique_ptr<Shell>> create_sdl_shell() {
    if (g_shell_created.exchange(true))
        return std::unexpected(Error::from_string("the event loop can be created only once per process"));
    g_sdl = TRY(load_sdl_library());
    // Every close goes through the window; SDL_QUIT is ignored.
    sdl().SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    sdl().SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    sdl().SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // The canvas is drawn on the CPU: its pixels go to the window through the
    // window system's own image path rather than through an OpenGL texture,
    // which would load a GL driver only to copy the whole frame every present.
    sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Before SDL_Init too: SDL keeps the handler it found and puts it back
    // at shutdown, when its displays close and read the errors still due.
    sdl().XSetErrorHandler(report_x_error);
    g_loop_thread = pthread_self();
    sdl().XSetIOErrorHandler(on_x_connection_lost);
    bool initialised = sdl().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // SDL has opened its input method.
    stop_using_compose_cache();
    if (!initialised) {
        Error error = sdl_error("SDL_Init");
        sdl().SDL_Quit();
        return std::unexpected(std::move(error));
    }
    sdl().SDL_EventState(SDL_QUIT, SDL_IGNORE);
    sdl().SDL_EventState(SDL_DROPTEXT, SDL_IGNORE);
    // The proxy's wake-up, then termination requests.
    Uint32 wake_type = sdl().SDL_RegisterEvents(2);
    if (wake_type == Uint32(-1)) {
        Error error = sdl_error("SDL_RegisterEvents");
        sdl().SDL_Quit();
        return std::unexpected(std::move(error));
    }
    // SDL_Init turns text input on for every window; it runs only while a
    // window that allows its input method has the keyboard.
    sdl().SDL_StopTextInput();
    // After SDL_Init, which puts a handler of its own in place on X11.
    if (const char* driver = sdl().SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0) {
        sdl().XSetErrorHandler(report_x_error);
        sdl().XSetIOErrorHandler(on_x_connection_lost);
    }
    return std::unique_ptr<Shell>(new SdlShell(wake_type, read_x11_scale()));
}

} // namespace zand::shell
