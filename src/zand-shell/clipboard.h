#pragma once
// The system clipboard as a window reaches it: text, file lists and images
// put on it and read back. The X11 clipboard keeps nothing of its own; a
// handle serves what it put until another client takes the selection over,
// and hands nothing to a clipboard manager on the way, so no put waits for
// one. A text and a file list take the clipboard from each other.
//
// Main thread only.

#include <cstddef>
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

// An image as the clipboard's owner offered it.
struct ClipboardImage {
    std::string mime; // "image/png", "image/jpeg", "image/gif", "image/webp" or "image/bmp"
    std::string bytes;
    bool operator==(const ClipboardImage&) const = default;
};

// The most an image or a text read from the clipboard may take (our
// limits).
inline constexpr size_t CLIPBOARD_IMAGE_LIMIT = size_t(64) << 20;
inline constexpr size_t CLIPBOARD_TEXT_LIMIT = size_t(64) << 20;

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // False when the clipboard refused the text.
    virtual bool put_text(std::string_view text) = 0;
    // None when the clipboard holds no text.
    virtual std::optional<ClipboardBytes> get_text() = 0;
    // Offers `uri_list` as the clipboard's only data, under `text/uri-list`;
    // false when the clipboard refused it.
    virtual bool put_file_list(std::string_view) { return false; }
    // The `text/uri-list` data the owner offers, as it came; none when it
    // offers none.
    virtual std::optional<std::string> get_file_list() { return std::nullopt; }
    // The first image the owner offers, by the order of `mime` above; none
    // when it offers none or a larger one than the limit.
    virtual std::optional<ClipboardImage> get_image() { return std::nullopt; }
    // Whether the owner offers a file list, a text or an image.
    virtual bool has_content() { return get_text().has_value(); }
    // The clipboard's text as UTF-8: Latin-1 converted byte by byte, bytes
    // that are not valid UTF-8 read as none.
    std::optional<std::string> text();
};

// Latin-1 bytes to UTF-8, or UTF-8 checked; none for invalid UTF-8.
std::optional<std::string> decode_clipboard_bytes(const ClipboardBytes& raw);

} // namespace zand::shell
