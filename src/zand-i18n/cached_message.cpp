#include "zand-i18n/cached_message.h"

#include "zand-i18n/format_message.h"

#include <cstring>

namespace zand::i18n {

void MessageSlot::init_once(UiLanguage language, std::string_view id) {
    std::call_once(m_once, [&] {
        std::string text = format_message(language, id);
        // Lives until the process ends: callers keep views of it.
        char* data = new char[text.size() + 1];
        std::memcpy(data, text.c_str(), text.size() + 1);
        m_size = text.size();
        m_data.store(data, std::memory_order_release);
    });
}

} // namespace zand::i18n
