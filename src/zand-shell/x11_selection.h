#pragma once
// The X11 CLIPBOARD selection: text and file lists offered as the
// clipboard's owner, and text, file lists and images read from other owners
// (SDL2 hands text over in one X request only, so a text above the server's
// request size would neither go nor come). It keeps an X connection and a
// hidden window of its own, served by an owner thread that is the only one
// touching them, so that requests from other clients are answered while the
// window's own thread is busy and large transfers go by INCR both ways.
//
// The calls are the caller's thread's; each hands its request to the owner
// thread and waits for the answer. A read gives up when the owner leaves a
// second without an answer or a piece, and after ten seconds in all, so a
// stuck owner never holds the window longer.

#include "zand-shell/clipboard.h"
#include "zand-shell/sdl_library.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zand::shell {

class X11Selection {
  public:
    // How long an owner may keep a read waiting for its answer or its next
    // INCR piece, and how long a read may take in all (our limits).
    static constexpr std::chrono::milliseconds READ_LIMIT{1000};
    static constexpr std::chrono::milliseconds READ_TOTAL_LIMIT{10000};

    // None when the display cannot be opened. `while_waiting`, when given,
    // runs on the caller's thread again and again while it waits for the
    // owner thread: the SDL window's own event pump, so that SDL answers
    // when it owns the selection itself.
    static std::unique_ptr<X11Selection> open(const SdlLibrary& x11, const std::string& display_name,
                                              std::function<void()> while_waiting = {});
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    // Takes CLIPBOARD and offers `uri_list` as `text/uri-list`; false when
    // the server would not give the selection.
    bool put_file_list(std::string uri_list);
    // Takes CLIPBOARD and offers `text` as UTF-8 (and as the plain string
    // target when it is ASCII, which Latin-1 reads alike); false when the
    // server would not give the selection.
    bool put_text(std::string text);
    // Forgets the data after another part of this process took the
    // selection, before the server's notice of it arrives.
    void drop();
    // Whether it holds the selection with its data.
    bool owns() const;

    // The owner's text as UTF-8, else through the plain string target as
    // Latin-1; none above `CLIPBOARD_TEXT_LIMIT` and while our own data is a
    // file list.
    std::optional<ClipboardBytes> get_text();
    std::optional<std::string> get_file_list();
    // The first image offered in the order of `ClipboardImage::mime`; none
    // above `CLIPBOARD_IMAGE_LIMIT`.
    std::optional<ClipboardImage> get_image();
    // Whether the owner offers a file list, a text or an image.
    bool has_content();

    // Whether `display` is this process's selection connection: X errors on
    // it (a requestor's window gone mid-transfer) belong to the owner thread
    // and are no business of the window's error handling.
    static bool is_selection_display(Display* display);

    struct State;

  private:
    explicit X11Selection(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace zand::shell
