/*
 * Checks Ed25519 signatures with libsodium. Base64 key text is turned into a checked key, and that
 * key then serves to verify a block of memory or a whole file; the file variant maps the file and
 * hands its bytes to the in-memory check.
 */
#include "zand-platform/desktop/ed25519.h"

#include "zand-platform/base64.h"
#include "zand-platform/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace zand::platform {

namespace {

// sodium_init gives 0 the first time, 1 when already done and a negative number on failure. The
// static keeps the first outcome, so a failure lasts for the life of the process.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

std::optional<Ed25519Key> usable_ed25519_key(std::string_view base64) {
    auto bytes = decode_base64(base64);
    // The size has to be settled first, as the point check reads 32 bytes whatever the buffer
    // holds.
    if (!bytes || bytes->size() != 32 || !sodium_ready()) return std::nullopt;
    if (crypto_core_ed25519_is_valid_point(bytes->data()) != 1) return std::nullopt;
    Ed25519Key key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

bool ed25519_verify(std::span<const uint8_t> message, const Ed25519Signature& signature, const Ed25519Key& key) {
    if (!sodium_ready()) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

ErrorOr<bool> ed25519_verify_file(const std::filesystem::path& path, const Ed25519Signature& signature,
                                  const Ed25519Key& key) {
    auto opened = UniqueFd::open(path.c_str(), O_RDONLY);
    if (!opened) return std::unexpected(opened.error());
    UniqueFd fd = std::move(*opened);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(Error::from_errno(errno, "stat", path.native()));
    // mmap refuses a length of zero, so an empty file is verified as an empty message.
    if (st.st_size == 0) return ed25519_verify({}, signature, key);
    void* mapped = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) return std::unexpected(Error::from_errno(errno, "mmap", path.native()));
    // One sequential pass: the pages are read ahead and need not stay.
    ::madvise(mapped, size_t(st.st_size), MADV_SEQUENTIAL);
    bool valid = ed25519_verify({static_cast<const uint8_t*>(mapped), size_t(st.st_size)}, signature, key);
    ::munmap(mapped, size_t(st.st_size));
    // The verdict was taken before the unmapping, as the span pointed into the mapping.
    return valid;
}

} // namespace zand::platform
