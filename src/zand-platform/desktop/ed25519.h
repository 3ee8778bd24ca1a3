#pragma once
// Ed25519 signatures (SHA-512): the release key's check and the
// verification of a signed feed and of a whole downloaded file.

#include "zand-platform/error.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace zand::platform {

using Ed25519Key = std::array<uint8_t, 32>;
using Ed25519Signature = std::array<uint8_t, 64>;

// Exactly 32 bytes of standard Base64 that form a valid Ed25519 public key.
std::optional<Ed25519Key> usable_ed25519_key(std::string_view base64);

// The detached signature over `message`.
bool ed25519_verify(std::span<const uint8_t> message, const Ed25519Signature& signature, const Ed25519Key& key);

// The detached signature over the whole file, read through a mapping so
// that a large file costs no heap. An unreadable file is an error; a wrong
// signature is false.
ErrorOr<bool> ed25519_verify_file(const std::filesystem::path& path, const Ed25519Signature& signature,
                                  const Ed25519Key& key);

} // namespace zand::platform
