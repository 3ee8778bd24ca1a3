// Raw inflate: whole and in chunks, its limit, and damaged streams.

#include "zand-platform/codecs/inflate.h"

#include "zand-platform/testing/mangle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

using namespace zand::platform;

namespace {

// Makes the input for the tests with zlib. Negative window bits ask for raw deflate, without
// zlib's header and checksum.
std::string deflate_raw(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can reach the
    // end of the stream; the string is cut to the real length afterwards.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Only a view: the string must outlive it. A temporary passed in the same call does, as it lives
// to the end of the full expression.
std::span<const uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The fixed seed gives the same text on each run. 20000 rows of 6 to 8 bytes make 120000 to 160000
// bytes.
std::string sample_text() {
    std::string s;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) s += "row " + std::to_string(rng() % 1000) + (i % 7 ? ";" : "\n");
    return s;
}

} // namespace

TEST(Inflate, WholeAndChunkedGiveTheData) {
    std::string data = sample_text();
    std::string packed = deflate_raw(data);
    EXPECT_EQ(inflate_raw(bytes(packed), data.size()).value(), data);
    // From one byte at a time to a chunk larger than the whole text.
    for (size_t chunk : {size_t(1), size_t(1000), size_t(1) << 20}) {
        std::string joined;
        auto done = inflate_raw_chunks(bytes(packed), data.size(), chunk, [&](std::string_view piece) -> ErrorOr<void> {
            EXPECT_LE(piece.size(), chunk);
            EXPECT_FALSE(piece.empty());
            joined += piece;
            return {};
        });
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(joined, data);
    }
    // An empty text still packs to a few bytes, and a limit of 0 must accept it.
    EXPECT_EQ(inflate_raw(bytes(deflate_raw("")), 0).value(), "");
}

TEST(Inflate, LimitTruncationAndDamageAreErrors) {
    std::string data = sample_text();
    std::string packed = deflate_raw(data);
    // One byte below the size that is accepted above.
    auto over = inflate_raw(bytes(packed), data.size() - 1);
    ASSERT_FALSE(over.has_value());
    EXPECT_NE(over.error().message().find("limit"), std::string::npos);
    auto cut = inflate_raw(bytes(packed.substr(0, packed.size() / 2)), data.size());
    ASSERT_FALSE(cut.has_value());
    EXPECT_NE(cut.error().message().find("ends early"), std::string::npos);
    EXPECT_FALSE(inflate_raw(bytes(std::string("\xFF\xFF\xFF\xFF", 4)), 100).has_value());
    // A sink's error ends the inflate and comes back.
    auto stopped = inflate_raw_chunks(bytes(packed), data.size(), 100, [](std::string_view) -> ErrorOr<void> {
        return std::unexpected(Error::from_string("enough"));
    });
    EXPECT_EQ(stopped.error().message(), "enough");

    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        std::string bad = zand::test_support::mangle(packed, rng);
        auto out = inflate_raw(bytes(bad), data.size());
        // Raw deflate has no checksum, so a damaged stream may still inflate to something; only
        // the limit has to hold then.
        if (out) {
            EXPECT_LE(out->size(), data.size());
        }
    }
}
