/*
 * Picks the plural category of a number by asking ICU and mapping its UTF-16 keyword onto static
 * strings. The first selection opens ICU's rules under a once flag and later ones reuse the
 * pointer. A failed open is not retried: the pointer stays null and every selection answers
 * "other".
 */
#include "zand-i18n/plural_rules.h"

#include <unicode/upluralrules.h>

#include <array>

namespace zand::i18n {

void PluralRules::Closer::operator()(UPluralRules* rules) const {
    uplrules_close(rules);
}

PluralRules::PluralRules(const char* icu_locale) : m_locale(icu_locale), m_opened(std::make_unique<Opened>()) {}

const UPluralRules* PluralRules::rules() const {
    std::call_once(m_opened->once, [&] {
        UErrorCode status = U_ZERO_ERROR;
        UPluralRules* rules = uplrules_open(m_locale, &status);
        if (U_SUCCESS(status))
            m_opened->rules.reset(rules);
        else if (rules)
            uplrules_close(rules);
    });
    return m_opened->rules.get();
}

std::string_view PluralRules::select(double number) const {
    // The categories are a closed set; answering with static names keeps
    // selection free of allocation.
    static constexpr std::array<std::string_view, 6> CATEGORIES = {"zero", "one",  "two",
                                                                   "few",  "many", "other"};
    const UPluralRules* opened = rules();
    if (!opened) return "other";
    UChar keyword[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = uplrules_select(opened, number, keyword, 16, &status);
    // A keyword of 16 units would leave no room for its terminator, so it counts as unknown, like
    // an error or an empty one.
    if (U_FAILURE(status) || len <= 0 || len >= 16) return "other";
    for (std::string_view category : CATEGORIES) {
        if (category.size() != static_cast<size_t>(len)) continue;
        bool same = true;
        // The categories are ASCII, so each byte widens to the one UTF-16 unit it must equal.
        for (int32_t i = 0; i < len; ++i)
            if (keyword[i] != static_cast<UChar>(category[static_cast<size_t>(i)])) same = false;
        if (same) return category;
    }
    return "other";
}

} // namespace zand::i18n
