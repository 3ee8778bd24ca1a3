#pragma once
// For tests of every package that read messages: English while it lives.

#include "zand-i18n/ui_language.h"

namespace zand::test_support {

// Messages in English while it lives.
class EnglishMessages {
  public:
    EnglishMessages() : m_saved(i18n::current_ui_language()) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    }
    ~EnglishMessages() { i18n::set_current_ui_language(m_saved); }

  private:
    i18n::UiLanguage m_saved;
};

} // namespace zand::test_support
