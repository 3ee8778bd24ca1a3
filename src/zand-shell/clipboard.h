#pragma once
// The system clipboard as a window reaches it: text put on it and read back.
// The X11 clipboard keeps no text of its own; a handle serves what it put
// until another client takes the selection over, and hands nothing to a
// clipboard manager on the way, so neither call waits for one.
//
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace zand::shell {

// Text as the clipboard's owner handed it over: UTF-8, or Latin-1 when it
// came through the plain string target.
struct ClipboardBytes {
    std::string bytes;
    bool latin1 = false;
    bool operator==(const ClipboardBytes&) const = default;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // False when the clipboard refused the text.
    virtual bool put_text(std::string_view text) = 0;
    // None when the clipboard holds no text.
    virtual std::optional<ClipboardBytes> get_text() = 0;
    // The clipboard's text as UTF-8: Latin-1 converted byte by byte, bytes
    // that are not valid UTF-8 read as none.
    std::optional<std::string> text();
};

// Latin-1 bytes to UTF-8, or UTF-8 checked; none for invalid UTF-8.
std::optional<std::string> decode_clipboard_bytes(const ClipboardBytes& raw);

} // namespace zand::shell
