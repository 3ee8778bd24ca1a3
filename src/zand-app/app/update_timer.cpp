/*
 * Decides from the channel list, the key and the AppImage path whether update checks can run, and
 * holds the thread body that asks for them. `update_timer_config` tests the key, then the path,
 * then the channels, and the first test that fails ends it without a configuration. The thread
 * body only posts an event and sleeps, so the check itself is left to whoever handles the event.
 */
#include "zand-app/app/update_timer.h"

#include "zand-app/app/user_event.h"
#include "zand-platform/desktop/ed25519.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <sys/stat.h>
#include <thread>

namespace zand::app {

// The returned views point into `channels`, so its text must outlive them.
std::vector<std::pair<std::string_view, std::string_view>> update_channel_pairs(std::string_view channels) {
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    size_t word_start = std::string_view::npos;
    // Closes the open word, if any, and marks none as open, so repeated white space adds no empty
    // words. "a=b=c" gives "a" and "b=c".
    auto finish = [&](size_t end) {
        if (word_start == std::string_view::npos) return;
        std::string_view word = channels.substr(word_start, end - word_start);
        size_t eq = word.find('=');
        if (eq != std::string_view::npos) pairs.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        word_start = std::string_view::npos;
    };
    for (size_t i = 0; i < channels.size();) {
        auto step = platform::utf8_decode(channels, i);
        if (platform::is_white_space(step.cp))
            finish(i);
        else if (word_start == std::string_view::npos)
            word_start = i;
        // Steps over the whole decoded character, so white space of several bytes is recognised as
        // one.
        i += step.len;
    }
    // The last word may have no white space after it.
    finish(channels.size());
    return pairs;
}

std::optional<std::array<uint8_t, 32>> usable_update_key(std::string_view base64) {
    return platform::usable_ed25519_key(base64);
}

std::optional<UpdateConfig> update_timer_config(std::string_view channels, std::string_view key_base64,
                                                const char* appimage) {
    auto key = usable_update_key(key_base64);
    if (!key) return std::nullopt;
    if (!appimage || appimage[0] != '/') return std::nullopt;
    struct stat st;
    if (::stat(appimage, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    UpdateConfig config;
    for (auto [name, value] : update_channel_pairs(channels))
        config.channels.emplace_back(std::string(name), std::string(value));
    if (config.channels.empty()) return std::nullopt;
    config.key = *key;
    config.appimage = appimage;
    return config;
}

// A loop that has gone is noticed only at the next post, up to a day later.
void update_timer_thread(shell::LoopProxy proxy, UpdateConfig) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    while (post(proxy, EventTarget::focused(), UserEvent::UpdateCheckDue{}))
        std::this_thread::sleep_for(std::chrono::seconds(86400));
}

} // namespace zand::app
