#pragma once
// CLDR plural categories of numbers for one locale, through ICU.

#include <memory>
#include <mutex>
#include <string_view>

struct UPluralRules;

namespace zand::i18n {

class PluralRules {
  public:
    // `icu_locale` such as "en_US" or "zh_CN", which must outlive the rules
    // (a literal). A locale ICU cannot open gives rules that always answer
    // "other". ICU opens them on the first selection: a start that formats
    // no number does not read ICU's data.
    explicit PluralRules(const char* icu_locale);

    // The category ("zero", "one", "two", "few", "many" or "other") of a
    // number written without trailing fraction zeros. Safe to call from
    // several threads at once (ICU's select is a const operation).
    std::string_view select(double number) const;

  private:
    struct Closer {
        void operator()(UPluralRules* rules) const;
    };
    // Apart from the rules, so that they stay movable.
    struct Opened {
        std::once_flag once;
        std::unique_ptr<UPluralRules, Closer> rules;
    };
    const UPluralRules* rules() const;

    const char* m_locale;
    std::unique_ptr<Opened> m_opened;
};

} // namespace zand::i18n
