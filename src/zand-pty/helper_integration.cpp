// Installing the shell-integration scripts and making session nonces.
#include "zand-pty/helper_integration.h"

#include "zand-pty/helper_diagnostics.h"
#include "zand-pty/integration_scripts.h"

#include "zand-platform/fd_io.h"
#include "zand-platform/unique_fd.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace zand::pty {

using platform::Error;
using platform::ErrorOr;
using platform::UniqueFd;

namespace {

// Maps each shell to its scripts, writes those under the caller's folder and makes random nonces.
// install_integration walks the table that integration_files picks and hands each entry to
// write_script, which leaves a matching file alone and otherwise swaps in a new one by rename. A
// failure stops the walk, and scripts written before it stay in place.
const std::array<IntegrationFile, 2> ZSH_FILES{{{"zsh/.zshenv", ZSHENV_SCRIPT}, {"zsh/zand.zsh", ZSH_SCRIPT}}};
const std::array<IntegrationFile, 1> BASH_FILES{{{"bash/zand.bash", BASH_SCRIPT}}};
const std::array<IntegrationFile, 1> FISH_FILES{{{"fish/fish/vendor_conf.d/zand.fish", FISH_SCRIPT}}};

ErrorOr<void> write_script(const std::filesystem::path& target, std::string_view text) {
    // Unchanged scripts keep their time stamps; an unreadable one is rewritten.
    if (auto current = read_file_bytes(target); current && *current == text) return {};
    std::error_code ec;
    // A folder that already exists is no error here, so ec is set only when one is really missing
    // and can't be made.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(Error::from_errno(ec.value(), "mkdir", target.parent_path().native()));
    // zand.zsh → zand.tmp1234, .zshenv → .zshenv.tmp1234 (process 1234).
    std::filesystem::path temp = target;
    // The temporary file sits beside its target, so the rename stays on one file system and a
    // shell reading the script sees the old or the new text, never half of one. The process id
    // keeps two running helpers off each other's file.
    temp.replace_extension("tmp" + std::to_string(::getpid()));
    {
        // The inner block closes the descriptor before the rename.
        UniqueFd fd = TRY(UniqueFd::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
        TRY(platform::write_all(fd.get(), text, temp.native()));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return std::unexpected(Error::from_last_errno("rename", target.native()));
    return {};
}

} // namespace

std::optional<IntegrationShell> integration_shell_named(std::string_view file_name) {
    if (file_name == "zsh") return IntegrationShell::Zsh;
    if (file_name == "bash") return IntegrationShell::Bash;
    if (file_name == "fish") return IntegrationShell::Fish;
    return std::nullopt;
}

std::span<const IntegrationFile> integration_files(IntegrationShell shell) {
    switch (shell) {
    case IntegrationShell::Zsh: return ZSH_FILES;
    case IntegrationShell::Bash: return BASH_FILES;
    case IntegrationShell::Fish: return FISH_FILES;
    }
    return {};
}

ErrorOr<void> install_integration(const std::string& folder, IntegrationShell shell) {
    for (const IntegrationFile& file : integration_files(shell))
        TRY(write_script(std::filesystem::path(folder) / file.relative_path, file.text));
    return {};
}

ErrorOr<std::string> session_nonce() {
    UniqueFd fd = TRY(UniqueFd::open("/dev/urandom", O_RDONLY));
    std::array<unsigned char, 16> bytes{};
    size_t got = 0;
    // A read may return fewer bytes than asked: after 10, the next asks for 6 at offset 10.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n == 0) return std::unexpected(Error::from_string("failed to fill whole buffer"));
        if (errno == EINTR) continue;
        return std::unexpected(Error::from_last_errno("read", "/dev/urandom"));
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string nonce;
    nonce.reserve(32);
    for (unsigned char b : bytes) {
        // High half first: 0xA7 becomes "a7".
        nonce += HEX[b >> 4];
        nonce += HEX[b & 15];
    }
    return nonce;
}

} // namespace zand::pty
