#include "zand-i18n/ui_language.h"

#include <atomic>

namespace zand::i18n {

namespace {
// Relaxed is enough: the byte is independent of any other data, and a reader
// that sees the old language for a moment merely formats in it.
std::atomic<uint8_t> g_current_language{static_cast<uint8_t>(UiLanguage::EnUS)};
} // namespace

std::string_view ui_language_tag(UiLanguage language) {
    return language == UiLanguage::ZhCN ? "zh-CN" : "en-US";
}

UiLanguage current_ui_language() {
    return g_current_language.load(std::memory_order_relaxed) == 0 ? UiLanguage::ZhCN : UiLanguage::EnUS;
}

void set_current_ui_language(UiLanguage language) {
    g_current_language.store(static_cast<uint8_t>(language), std::memory_order_relaxed);
}

} // namespace zand::i18n
