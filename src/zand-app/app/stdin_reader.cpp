// The reader of standard input: 64 KiB reads decoded as a stream, so a char
// split between two reads arrives whole and only a char cut by the end of
// the input becomes U+FFFD.

#include "zand-app/app/state/stdin_reader.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/utf8.h"
#include "zand-platform/utf8_stream.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

namespace zand::app {

namespace {

void wake_window(const StdinReader& reader) {
    // A loop that has ended takes no more events; reading goes on until the
    // window's receiver is gone.
    if (reader.proxy) (void)post(*reader.proxy, reader.target, UserEvent::LargeDocumentProgress{});
}

// Valid text, the common case, is checked a vector at a time and copied
// whole; only invalid text takes the char-by-char path.
void append_lossy(std::string& out, std::string_view bytes) {
    if (platform::utf8_is_valid(bytes))
        out.append(bytes);
    else
        platform::utf8_lossy_append(out, bytes);
}

std::string read_failed_text(int code) {
    std::string error = fmt::format("{} (os error {})", platform::Error::from_errno(code).text(), code);
    return i18n::format_message_current("workspace-stdin-read-failed",
                                        i18n::MessageArgs().set("error", error));
}

} // namespace

void read_stdin_job(StdinReader reader) {
    // One buffer for the whole run; each piece is a string of its own, as it
    // travels to the window.
    auto buffer = std::make_unique_for_overwrite<char[]>(STDIN_READ_SIZE);
    platform::Utf8StreamDecoder decoder;
    uint64_t total = 0;
    std::optional<std::string> stopped;
    for (;;) {
        ssize_t got;
        do
            got = ::read(reader.fd, buffer.get(), STDIN_READ_SIZE);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            // No standard input at all reads as an empty one.
            if (errno != EBADF) stopped = read_failed_text(errno);
            break;
        }
        if (got == 0) break;
        platform::Utf8StreamDecoder::Ready ready = decoder.feed(std::string_view(buffer.get(), size_t(got)));
        if (!ready.held.empty() || !ready.body.empty()) {
            std::string piece;
            piece.reserve(ready.held.size() + ready.body.size() + 3);
            append_lossy(piece, ready.held);
            append_lossy(piece, ready.body);
            if (!reader.sender.send(StdinMessage{StdinMessage::Text{std::move(piece)}})) return;
            wake_window(reader);
        }
        total += uint64_t(got);
        if (total >= STDIN_LIMIT) {
            stopped = i18n::format_message_current(
                "workspace-stdin-truncated", i18n::MessageArgs().set("size", int64_t(STDIN_LIMIT >> 20)));
            break;
        }
    }
    // A char cut by the end (or by the stop) is one U+FFFD.
    std::string_view cut = decoder.finish();
    if (!cut.empty()) (void)reader.sender.send(StdinMessage{StdinMessage::Text{platform::utf8_lossy(cut)}});
    (void)reader.sender.send(StdinMessage{StdinMessage::Finished{std::move(stopped)}});
    wake_window(reader);
}

platform::ErrorOr<void> start_stdin_reader(StdinReader reader) {
    // Unnamed: the thread keeps the process's name.
    try {
        std::thread(read_stdin_job, std::move(reader)).detach();
    } catch (const std::system_error& e) {
        return std::unexpected(platform::Error::from_errno(e.code().value(), "pthread_create"));
    }
    return {};
}

} // namespace zand::app
