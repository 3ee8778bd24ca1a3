#pragma once
// Release signing for tests: a key pair from a fixed seed, detached
// signatures and standard Base64, so that feeds and downloads can be made
// that verify (or, with one bit flipped, do not).

#include "zand-platform/desktop/ed25519.h"

#include <sodium.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform::testing {

struct TestKeyPair {
    Ed25519Key public_key{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

inline TestKeyPair test_key_pair(uint8_t seed_byte = 7) {
    if (sodium_init() < 0) std::abort();
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed;
    seed.fill(seed_byte);
    TestKeyPair pair;
    crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
    return pair;
}

inline Ed25519Signature test_sign(std::span<const uint8_t> message, const TestKeyPair& pair) {
    Ed25519Signature signature;
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), pair.secret_key.data());
    return signature;
}

inline Ed25519Signature test_sign(std::string_view message, const TestKeyPair& pair) {
    return test_sign({reinterpret_cast<const uint8_t*>(message.data()), message.size()}, pair);
}

inline std::string test_base64(std::span<const uint8_t> bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

} // namespace zand::platform::testing
