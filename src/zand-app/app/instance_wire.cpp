/*
 * Turns a list of files into request bytes and back, and reads the one-line answer off a socket.
 * Encoding writes three NUL-ended pieces per file after the header; decoding checks size and
 * header, cuts the body at its NULs and parses the pieces in threes. One bad piece fails the whole
 * request, so a caller never gets part of a list. The functions share no state, and only the reply
 * reader touches a descriptor.
 */
#include "zand-app/app/instance_wire.h"

#include "zand-platform/utf8.h"

#include <cerrno>
#include <charconv>
#include <sys/socket.h>

namespace zand::app {

namespace {

// Empty is absent; anything but digits after one optional "+" fails, as
// does a number past 64 bits.
std::optional<std::optional<uint64_t>> parse_wire_number(std::string_view text) {
    // The outer optional says whether the text is valid, the inner one whether it holds a number:
    // "" gives a valid absence, while "+" alone fails below.
    if (text.empty()) return std::optional<uint64_t>();
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 18446744073709551616, one past the largest value, passes the digit check and fails here.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return std::optional<uint64_t>(value);
}

void append_number(std::string& out, const std::optional<uint64_t>& value) {
    if (value) out += std::to_string(*value);
    out += '\0';
}

} // namespace

std::string encode_open_request(std::span<const OpenRequestEntry> entries) {
    std::string request(REQUEST_HEADER);
    for (const OpenRequestEntry& entry : entries) {
        // A path must hold no NUL of its own, since the decoder cuts at each one.
        request += entry.path;
        request += '\0';
        append_number(request, entry.line);
        append_number(request, entry.column);
    }
    return request;
}

std::optional<OpenRequestEntry> parse_open_request_entry(std::string_view path, std::string_view line,
                                                         std::string_view column) {
    auto parsed_line = parse_wire_number(line);
    auto parsed_column = parse_wire_number(column);
    if (!parsed_line || !parsed_column) return std::nullopt;
    return OpenRequestEntry{*parsed_line, *parsed_column, std::string(path)};
}

std::optional<std::vector<OpenRequestEntry>> decode_open_request(std::string_view request) {
    if (request.size() < REQUEST_HEADER.size() || request.size() > MAX_REQUEST_BYTES) return std::nullopt;
    if (!request.starts_with(REQUEST_HEADER)) return std::nullopt;
    std::vector<OpenRequestEntry> entries;
    std::string_view body = request.substr(REQUEST_HEADER.size());
    // A bare header is a valid request for no files, not a failure.
    if (body.empty()) return entries;
    if (body.back() != '\0') return std::nullopt;
    // Without this the final NUL would add a fourth piece: "a", NUL, "5", NUL, NUL must give "a",
    // "5" and "".
    body.remove_suffix(1);
    // Every NUL but the last separates two pieces; two in a row give an
    // empty one.
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        size_t end = body.find('\0', start);
        pieces.push_back(
            body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (pieces.size() % 3 != 0) return std::nullopt;
    for (size_t i = 0; i < pieces.size(); i += 3) {
        auto entry = parse_open_request_entry(pieces[i], pieces[i + 1], pieces[i + 2]);
        if (!entry) return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

platform::ErrorOr<std::string> read_reply_line(int fd) {
    char buffer[REPLY_BUFFER_BYTES];
    size_t used = 0;
    while (used < sizeof(buffer)) {
        ssize_t got = ::recv(fd, buffer + used, sizeof(buffer) - used, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(platform::Error::from_last_errno("recv"));
        // An end of stream before any byte gives an empty line, which the client takes as a
        // refusal.
        if (got == 0) break;
        std::string_view fresh(buffer + used, static_cast<size_t>(got));
        size_t newline = fresh.find('\n');
        if (newline != std::string_view::npos) {
            // Bytes received after the newline are dropped.
            used += newline + 1;
            break;
        }
        used += static_cast<size_t>(got);
    }
    std::string line(buffer, used);
    if (!platform::utf8_is_valid(line))
        return std::unexpected(platform::Error::from_string("reply is not UTF-8"));
    return line;
}

} // namespace zand::app
