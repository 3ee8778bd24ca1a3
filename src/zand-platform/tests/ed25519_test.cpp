// Ed25519 verification against the published test vectors, one flipped bit
// anywhere, whole files through a mapping, and the release key's check.

#include "zand-platform/desktop/ed25519.h"
#include "zand-platform/testing/temp_folder.h"
#include "support/test_signing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <vector>

using namespace zand::platform;
using zand::platform::testing::test_base64;
using zand::platform::testing::test_key_pair;
using zand::platform::testing::test_sign;

namespace {

// Takes two digits at a time: "3d40" gives 0x3d, 0x40. A single digit left at the end is dropped.
std::vector<uint8_t> from_hex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Too few digits leave zeros at the end and too many are cut at N, so a mistyped constant shows up
// as a failed verification, not as an error here.
template <size_t N> std::array<uint8_t, N> array_from_hex(std::string_view hex) {
    std::vector<uint8_t> bytes = from_hex(hex);
    std::array<uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// A key, a message and the signature that belongs to both, as raw bytes.
struct Vector {
    Ed25519Key key;
    std::vector<uint8_t> message;
    Ed25519Signature signature;
};

// RFC 8032, section 7.1, TEST 1 (the empty message) and TEST 2.
const Vector TEST_1{
    array_from_hex<32>("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"),
    {},
    array_from_hex<64>("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46"
                       "bd25bf5f0595bbe24655141438e7a100b")};
const Vector TEST_2{
    array_from_hex<32>("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"),
    {0x72},
    array_from_hex<64>("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8"
                       "c387b2eaeb4302aeeb00d291612bb0c00")};

} // namespace

TEST(Ed25519, PublishedVectorsVerifyAndAnyFlippedBitFails) {
    for (const Vector* v : {&TEST_1, &TEST_2}) {
        SCOPED_TRACE(v == &TEST_1 ? "TEST 1" : "TEST 2");
        EXPECT_TRUE(ed25519_verify(v->message, v->signature, v->key));
        // The message of TEST 1 is empty, so this loop has work only for TEST 2, whose single byte
        // gives 8 flips.
        for (size_t bit = 0; bit < v->message.size() * 8; ++bit) {
            std::vector<uint8_t> message = v->message;
            // Bit 13, for example, is bit 5 of byte 1, mask 0x20. Each round starts from a fresh
            // copy, so exactly one bit differs.
            message[bit / 8] ^= uint8_t(1u << (bit % 8));
            EXPECT_FALSE(ed25519_verify(message, v->signature, v->key)) << "message bit " << bit;
        }
        for (size_t bit = 0; bit < v->signature.size() * 8; ++bit) {
            Ed25519Signature signature = v->signature;
            signature[bit / 8] ^= uint8_t(1u << (bit % 8));
            EXPECT_FALSE(ed25519_verify(v->message, signature, v->key)) << "signature bit " << bit;
        }
        // Some flipped keys may no longer encode a curve point at all; that too must come out as a
        // plain false.
        for (size_t bit = 0; bit < v->key.size() * 8; ++bit) {
            Ed25519Key key = v->key;
            key[bit / 8] ^= uint8_t(1u << (bit % 8));
            EXPECT_FALSE(ed25519_verify(v->message, v->signature, key)) << "key bit " << bit;
        }
    }
    // A message one byte longer than the signed one.
    std::vector<uint8_t> longer = TEST_2.message;
    // Makes the message 72 00; the trailing zero must count as content.
    longer.push_back(0);
    EXPECT_FALSE(ed25519_verify(longer, TEST_2.signature, TEST_2.key));
}

TEST(Ed25519, WholeFilesVerifyThroughTheMapping) {
    zand::test_support::TempFolder folder;
    auto pair = test_key_pair();
    // 12305 bytes: three times 4096 and 17 more, so with 4096-byte pages the file ends partway
    // into its last one.
    std::string content(3 * 4096 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 31 + 7);
    auto file = folder.write("release.AppImage", content);
    auto empty = folder.write("empty", "");
    Ed25519Signature good = test_sign(content, pair);
    // mmap refuses a length of zero, which makes the empty file a case of its own. It still has a
    // valid signature, that of the empty message.
    Ed25519Signature of_empty = test_sign(std::string_view(), pair);
    Ed25519Signature flipped = good;
    // The last byte holds the top bits of the number S, which stay below 0x20 in a valid
    // signature, so this flip pushes S past the group order.
    flipped[63] ^= 0x40;
    std::string shorter = content.substr(0, content.size() - 1);
    auto truncated = folder.write("truncated", shorter);

    struct Case {
        const char* name;
        std::filesystem::path path;
        // Refers to the signatures above, which must outlive the table.
        const Ed25519Signature& signature;
        bool valid;
    };
    const Case cases[] = {
        {"signed file", file, good, true},
        {"flipped signature", file, flipped, false},
        {"one byte short", truncated, good, false},
        {"empty file", empty, of_empty, true},
        {"empty file, another signature", empty, good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto verified = ed25519_verify_file(c.path, c.signature, pair.public_key);
        // The outer result tells whether the file could be checked, the inner one the verdict. A
        // wrong signature is a verdict of false, not an error.
        ASSERT_TRUE(verified) << verified.error().describe();
        EXPECT_EQ(*verified, c.valid);
    }
    // A file that cannot be opened must not look like a bad signature: it gives an error carrying
    // the errno value.
    auto missing = ed25519_verify_file(folder / "missing", good, pair.public_key);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code(), ENOENT);
}

TEST(Ed25519, OnlyBase64OfAUsablePointIsAKey) {
    // The standard generator, y = 4/5, written least significant byte first.
    std::vector<uint8_t> base_point = from_hex("5866666666666666666666666666666666666666666666666666666666666666");
    // y = 2 has no x on the curve.
    std::vector<uint8_t> no_point(32, 0);
    // The encoding is little-endian, so setting the first byte makes y = 2.
    no_point[0] = 2;
    // The neutral element: a point, but of small order.
    std::vector<uint8_t> identity(32, 0);
    // y = 1 goes with x = 0. Such a key adds nothing to the verification equation, so one
    // signature would fit every message.
    identity[0] = 1;
    auto pair = test_key_pair();

    struct Case {
        const char* name;
        std::string base64;
        bool usable;
    };
    // The 31 and 33 byte rows are well-formed Base64 and must fail on length alone. The last row
    // keeps the right length but starts with a character outside the alphabet.
    const Case cases[] = {
        {"the base point", test_base64(base_point), true},
        {"a generated key", test_base64(pair.public_key), true},
        {"no point", test_base64(no_point), false},
        {"small order", test_base64(identity), false},
        {"31 bytes", test_base64(std::span(base_point).first(31)), false},
        {"33 bytes", test_base64(std::vector<uint8_t>(33, 0x58)), false},
        {"empty", "", false},
        {"not Base64", "*" + test_base64(base_point).substr(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto key = usable_ed25519_key(c.base64);
        EXPECT_EQ(key.has_value(), c.usable);
    }
    auto key = usable_ed25519_key(test_base64(pair.public_key));
    ASSERT_TRUE(key);
    // The accepted key must be the decoded bytes unchanged, not merely some usable key.
    EXPECT_EQ(*key, pair.public_key);
}
