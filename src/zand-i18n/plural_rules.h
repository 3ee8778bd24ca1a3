#pragma once
// CLDR plural categories of numbers for one locale, through ICU.

#include <memory>
#include <string_view>

struct UPluralRules;

namespace zand::i18n {

class PluralRules {
  public:
    // `icu_locale` such as "en_US" or "zh_CN". A locale ICU cannot open
    // gives rules that always answer "other".
    explicit PluralRules(const char* icu_locale);

    // The category ("zero", "one", "two", "few", "many" or "other") of a
    // number written without trailing fraction zeros. Safe to call from
    // several threads at once (ICU's select is a const operation).
    std::string_view select(double number) const;

  private:
    struct Closer {
        void operator()(UPluralRules* rules) const;
    };
    std::unique_ptr<UPluralRules, Closer> m_rules;
};

} // namespace zand::i18n
