#include "zand-platform/codecs/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zand::platform {

namespace {

enum class InflateFailure : uint8_t { Malformed, Truncated, OverLimit };

Error inflate_error(InflateFailure failure) {
    switch (failure) {
    case InflateFailure::Truncated: return Error::from_string("deflate data ends early");
    case InflateFailure::OverLimit: return Error::from_string("inflated data passes its limit");
    case InflateFailure::Malformed: break;
    }
    return Error::from_string("malformed deflate data");
}

struct StreamDeleter {
    void operator()(z_stream* stream) const {
        inflateEnd(stream);
        delete stream;
    }
};

// Feeds zlib at most this much at a time, since avail_in is 32-bit.
constexpr size_t MAX_STEP = size_t(1) << 30;

// The common loop: `window` is where output goes, `flush` takes what the
// window holds (and empties it) each time it is full and at the end.
ErrorOr<void> run_inflate(std::span<const uint8_t> compressed, uint64_t limit, std::span<uint8_t> window,
                          const std::function<ErrorOr<void>(size_t produced)>& flush) {
    std::unique_ptr<z_stream, StreamDeleter> stream(new z_stream{});
    if (inflateInit2(stream.get(), -15) != Z_OK) {
        // inflateEnd on a stream whose init failed is harmless.
        return std::unexpected(Error::from_string("inflateInit2 failed"));
    }
    z_stream& z = *stream;
    size_t consumed = 0;
    uint64_t total_out = 0;
    for (;;) {
        if (z.avail_in == 0 && consumed < compressed.size()) {
            size_t step = std::min(MAX_STEP, compressed.size() - consumed);
            z.next_in = const_cast<Bytef*>(compressed.data() + consumed);
            z.avail_in = uInt(step);
            consumed += step;
        }
        // One byte more than the limit allows is room enough to see that
        // the stream would pass it.
        uint64_t room = limit - total_out + 1;
        size_t out_len = size_t(std::min<uint64_t>(window.size(), room));
        z.next_out = window.data();
        z.avail_out = uInt(out_len);
        int status = inflate(&z, Z_NO_FLUSH);
        size_t produced = out_len - z.avail_out;
        total_out += produced;
        if (total_out > limit) return std::unexpected(inflate_error(InflateFailure::OverLimit));
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR)
            return std::unexpected(inflate_error(InflateFailure::Malformed));
        if (status == Z_MEM_ERROR) return std::unexpected(Error::from_errno(ENOMEM, "inflate"));
        if (produced > 0) TRY(flush(produced));
        if (status == Z_STREAM_END) return {};
        if (status == Z_BUF_ERROR || (produced == 0 && z.avail_in == 0 && consumed == compressed.size()))
            return std::unexpected(inflate_error(InflateFailure::Truncated));
    }
}

} // namespace

ErrorOr<std::string> inflate_raw(std::span<const uint8_t> compressed, uint64_t limit) {
    std::string out;
    // A guess that saves most regrowth of ordinary parts.
    out.reserve(size_t(std::min<uint64_t>(limit, std::min<uint64_t>(compressed.size() * 4, 64u << 20))));
    std::vector<uint8_t> window(size_t(64) << 10);
    TRY(run_inflate(compressed, limit, window, [&](size_t produced) -> ErrorOr<void> {
        out.append(reinterpret_cast<const char*>(window.data()), produced);
        return {};
    }));
    return out;
}

ErrorOr<void> inflate_raw_chunks(std::span<const uint8_t> compressed, uint64_t limit, size_t chunk_bytes,
                                 const std::function<ErrorOr<void>(std::string_view)>& sink) {
    std::vector<uint8_t> window(std::max<size_t>(chunk_bytes, 1));
    return run_inflate(compressed, limit, window, [&](size_t produced) -> ErrorOr<void> {
        return sink(std::string_view(reinterpret_cast<const char*>(window.data()), produced));
    });
}

} // namespace zand::platform
