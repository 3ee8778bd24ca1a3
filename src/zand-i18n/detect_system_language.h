#pragma once
// Choosing the UI language from the locale environment.

#include "zand-i18n/ui_language.h"

#include <functional>

namespace zand::i18n {

// Reads an environment variable: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Looks at LANGUAGE (each colon-separated piece), then LC_ALL, LC_MESSAGES
// and LANG; the first that names Chinese or English decides; otherwise en-US.
UiLanguage detect_system_language();
UiLanguage detect_system_language(const EnvironmentLookup& lookup);

} // namespace zand::i18n
