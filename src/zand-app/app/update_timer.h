#pragma once
// Whether a window starts the update timer, and the timer itself: a program
// that does not run from an AppImage never checks for updates.

#include "zand-shell/shell.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

// The release channels: white-space separated name=feed-address words.
extern const std::string_view UPDATE_CHANNELS;
// The Ed25519 key that signs the published updates, standard Base64.
extern const std::string_view UPDATE_PUBLIC_KEY;

// The channel list's name=value words, split at the first "="; words without
// "=" are skipped.
std::vector<std::pair<std::string_view, std::string_view>> update_channel_pairs(std::string_view channels);

// Exactly 32 bytes that form a valid Ed25519 public key.
std::optional<std::array<uint8_t, 32>> usable_update_key(std::string_view base64);

struct UpdateConfig {
    std::vector<std::pair<std::string, std::string>> channels;
    std::array<uint8_t, 32> key{};
    std::filesystem::path appimage;
};

// The timer's configuration when the key is usable, APPIMAGE names an
// existing regular file by an absolute path and a channel exists.
std::optional<UpdateConfig> update_timer_config(std::string_view channels, std::string_view key_base64,
                                                const char* appimage);

// Posts the update check 5 s after the start and then once a day, until the
// loop has gone.
void update_timer_thread(shell::LoopProxy proxy, UpdateConfig config);

} // namespace zand::app
