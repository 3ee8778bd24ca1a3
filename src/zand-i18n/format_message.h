#pragma once
// Formatting a message of the built-in catalogues by id.

#include "zand-i18n/message_args.h"
#include "zand-i18n/ui_language.h"

#include <string>
#include <string_view>

namespace zand::i18n {

class MessageBundle;

// Formats `id` in `language` with `platform` = "linux" added (a caller's own
// `platform` replaces it). A message the language lacks is taken from the
// Chinese catalogue; a message neither has formats as its id. Safe from any
// thread.
std::string format_message(UiLanguage language, std::string_view id, const MessageArgs& args = {});
// format_message in the current UI language.
std::string format_message_current(std::string_view id, const MessageArgs& args = {});

// The lookup order of format_message over given bundles.
std::string format_message_in(const MessageBundle& bundle, const MessageBundle& fallback, std::string_view id,
                              const MessageArgs& args = {});

} // namespace zand::i18n
