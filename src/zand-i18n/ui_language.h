#pragma once
// The language of everything the user reads: one process-wide byte.

#include <cstdint>
#include <string_view>

namespace zand::i18n {

// The values index the per-language bundles and message slots.
enum class UiLanguage : uint8_t {
    ZhCN = 0,
    EnUS = 1,
};

inline constexpr size_t UI_LANGUAGE_COUNT = 2;

inline constexpr size_t ui_language_index(UiLanguage language) {
    return static_cast<size_t>(language);
}

// "zh-CN" or "en-US".
std::string_view ui_language_tag(UiLanguage language);

// Written by the main thread (at start, and when the `language` setting
// changes); read from any thread without a lock.
UiLanguage current_ui_language();
void set_current_ui_language(UiLanguage language);

} // namespace zand::i18n
