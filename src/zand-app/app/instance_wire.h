#pragma once
// The bytes of a hand-off: the request a second start sends ("zand-open 1",
// a newline, then path, line and column per file, each ended by NUL) and
// the one-line answer, "ok" or "busy".

#include "zand-app/app/state/command_line.h"
#include "zand-platform/error.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

inline constexpr std::string_view REQUEST_HEADER = "zand-open 1\n";
// The largest request accepted, header included.
inline constexpr size_t MAX_REQUEST_BYTES = 16 * 1024 * 1024;
inline constexpr std::string_view REPLY_OK = "ok\n";
inline constexpr std::string_view REPLY_BUSY = "busy\n";
// The most of an answer the client reads.
inline constexpr size_t REPLY_BUFFER_BYTES = 8 * 1024;

// The request for `entries`; their paths go as they are, lines and columns
// zero-based in decimal, absent ones empty.
std::string encode_open_request(std::span<const OpenRequestEntry> entries);

// The entries of a whole request; none when it is malformed in any way
// (too short or too long, another header, an unended or incomplete entry,
// a line or column that is not a number).
std::optional<std::vector<OpenRequestEntry>> decode_open_request(std::string_view request);

// One entry from its three pieces: the path's bytes as they are; a line or
// column empty (absent) or an unsigned 64-bit decimal with at most a
// leading "+". None for anything else.
std::optional<OpenRequestEntry> parse_open_request_entry(std::string_view path, std::string_view line,
                                                         std::string_view column);

// One line of an answer: the bytes up to and including the first newline,
// or to the end of the stream, at most REPLY_BUFFER_BYTES. Fails on a
// receive error other than an interrupted call (a time-out included) and on
// bytes that are not UTF-8.
platform::ErrorOr<std::string> read_reply_line(int fd);

} // namespace zand::app
