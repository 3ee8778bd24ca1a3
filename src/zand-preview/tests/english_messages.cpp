// The image and table tests compare message texts in English.
#include "zand-i18n/ui_language.h"

namespace {
[[maybe_unused]] const bool english = (zand::i18n::set_current_ui_language(zand::i18n::UiLanguage::EnUS), true);
}
