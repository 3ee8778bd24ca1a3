#include "zand-i18n/plural_rules.h"

#include <unicode/upluralrules.h>

#include <array>

namespace zand::i18n {

void PluralRules::Closer::operator()(UPluralRules* rules) const {
    uplrules_close(rules);
}

PluralRules::PluralRules(const char* icu_locale) {
    UErrorCode status = U_ZERO_ERROR;
    UPluralRules* rules = uplrules_open(icu_locale, &status);
    if (U_SUCCESS(status))
        m_rules.reset(rules);
    else if (rules)
        uplrules_close(rules);
}

std::string_view PluralRules::select(double number) const {
    // The categories are a closed set; answering with static names keeps
    // selection free of allocation.
    static constexpr std::array<std::string_view, 6> CATEGORIES = {"zero", "one",  "two",
                                                                   "few",  "many", "other"};
    if (!m_rules) return "other";
    UChar keyword[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = uplrules_select(m_rules.get(), number, keyword, 16, &status);
    if (U_FAILURE(status) || len <= 0 || len >= 16) return "other";
    for (std::string_view category : CATEGORIES) {
        if (category.size() != static_cast<size_t>(len)) continue;
        bool same = true;
        for (int32_t i = 0; i < len; ++i)
            if (keyword[i] != static_cast<UChar>(category[static_cast<size_t>(i)])) same = false;
        if (same) return category;
    }
    return "other";
}

} // namespace zand::i18n
