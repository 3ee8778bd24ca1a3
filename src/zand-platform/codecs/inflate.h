#pragma once
// Raw DEFLATE (RFC 1951, no zlib or gzip wrapper) under an output limit, for
// the parts of ZIP archives: whole into one buffer, or chunk by chunk into a
// sink so that a large part never exists at once.

#include "zand-platform/error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

// Inflates `compressed` whole. Output that would pass `limit` bytes, a
// malformed stream and one that ends before its final block are errors, each
// with a fixed English text as its message.
ErrorOr<std::string> inflate_raw(std::span<const uint8_t> compressed, uint64_t limit);

// The same, handing the output to `sink` in pieces of at most `chunk_bytes`
// (the last may be shorter, none is empty) as it is produced; an error of
// the sink ends the inflate and is returned.
ErrorOr<void> inflate_raw_chunks(std::span<const uint8_t> compressed, uint64_t limit, size_t chunk_bytes,
                                 const std::function<ErrorOr<void>(std::string_view)>& sink);

} // namespace zand::platform
