#pragma once
// Labels without arguments, formatted once per language for the life of the
// process.

#include "zand-i18n/ui_language.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string_view>

namespace zand::i18n {

// One language's cell of a cached label. The text is never released.
class MessageSlot {
  public:
    // Fills the slot with the message formatted without arguments in
    // `language`, once; a thread that arrives meanwhile waits for it.
    void init_once(UiLanguage language, std::string_view id);
    // The text, or nothing before the slot is filled.
    std::string_view text() const {
        const char* data = m_data.load(std::memory_order_acquire);
        return data ? std::string_view(data, m_size) : std::string_view();
    }
    bool is_filled() const { return m_data.load(std::memory_order_acquire) != nullptr; }

  private:
    std::once_flag m_once;
    std::atomic<const char*> m_data{nullptr}; // published after m_size
    size_t m_size = 0;
};

// Indexed by UiLanguage.
using MessageSlots = std::array<MessageSlot, UI_LANGUAGE_COUNT>;

// The label `id` in the current UI language; after the first call per
// language this costs one load and one test.
inline std::string_view cached_message(MessageSlots& slots, std::string_view id) {
    UiLanguage language = current_ui_language();
    MessageSlot& slot = slots[ui_language_index(language)];
    if (!slot.is_filled()) [[unlikely]]
        slot.init_once(language, id);
    return slot.text();
}

} // namespace zand::i18n

// cached_message with slots of its own at the place of use:
// `ZAND_CACHED_MESSAGE("common-cancel")`.
#define ZAND_CACHED_MESSAGE(id)                                                                              \
    ([]() -> std::string_view {                                                                              \
        static ::zand::i18n::MessageSlots zand_message_slots;                                                \
        return ::zand::i18n::cached_message(zand_message_slots, (id));                                       \
    }())
