/*
 * Formats a message by trying one bundle, then a second, and finally returns the id itself, so a
 * caller gets text even for an unknown id.
 */
#include "zand-i18n/format_message.h"

#include "zand-i18n/message_bundle.h"

namespace zand::i18n {

std::string format_message_in(const MessageBundle& bundle, const MessageBundle& fallback, std::string_view id,
                              const MessageArgs& args) {
    // An empty result still counts as found; only nullopt moves on.
    if (auto text = bundle.format(id, &args)) return std::move(*text);
    // Asking the same bundle again would only miss again.
    if (&fallback != &bundle)
        if (auto text = fallback.format(id, &args)) return std::move(*text);
    return std::string(id);
}

std::string format_message(UiLanguage language, std::string_view id, const MessageArgs& args) {
    const MessageBundle& bundle = message_bundle(language);
    // The fallback bundle is built only when it is needed.
    if (auto text = bundle.format(id, &args)) return std::move(*text);
    if (language != UiLanguage::ZhCN)
        if (auto text = message_bundle(UiLanguage::ZhCN).format(id, &args)) return std::move(*text);
    return std::string(id);
}

std::string format_message_current(std::string_view id, const MessageArgs& args) {
    return format_message(current_ui_language(), id, args);
}

} // namespace zand::i18n
