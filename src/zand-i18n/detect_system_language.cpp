/*
 * Turns locale settings into one of the two UI languages the code can return. Values read through
 * the lookup are cleaned up and gathered in order of preference, without repeats; then the first
 * whose language subtag is "zh" or "en" wins. A candidate that is malformed or names another
 * language is passed over, so a later variable can still decide.
 */
#include "zand-i18n/detect_system_language.h"

#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::i18n {

namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool all_of(std::string_view s, bool (*pred)(char)) {
    return std::all_of(s.begin(), s.end(), pred);
}
bool is_alnum(char c) {
    return is_alpha(c) || is_digit(c);
}

// "zh_CN.UTF-8" → "zh-CN", "sr_RS@latin" → "sr-RS".
std::string normalise_locale(std::string_view value) {
    // Without "." or "@" the search gives npos and substr keeps the whole value.
    std::string out(value.substr(0, value.find_first_of(".@")));
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

// The language subtag of a BCP 47 language identifier in lower case;
// nothing when the text is not one ("und" names no language).
std::optional<std::string> language_subtag(std::string_view tag) {
    std::vector<std::string_view> subtags;
    size_t start = 0;
    for (;;) {
        size_t dash = tag.find('-', start);
        // Even an empty tag yields one (empty) subtag, so subtags[0] below exists.
        subtags.push_back(tag.substr(start, dash == std::string_view::npos ? dash : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    std::string_view language = subtags[0];
    // Drops "" and "C" by length; "POSIX" has five letters and passes here, but the caller takes
    // only two-letter results.
    if (!((language.size() >= 2 && language.size() <= 3) || (language.size() >= 5 && language.size() <= 8)) ||
        !all_of(language, is_alpha))
        return std::nullopt;
    // language ["-" script] ["-" region] *("-" variant)
    size_t i = 1;
    if (i < subtags.size() && subtags[i].size() == 4 && all_of(subtags[i], is_alpha)) ++i;
    if (i < subtags.size() && ((subtags[i].size() == 2 && all_of(subtags[i], is_alpha)) ||
                               (subtags[i].size() == 3 && all_of(subtags[i], is_digit))))
        ++i;
    // Whatever is left must be a variant, or the whole tag is refused. "zh-Hans-CN" leaves
    // nothing: script and region moved i from 1 to 3.
    for (; i < subtags.size(); ++i) {
        std::string_view v = subtags[i];
        bool variant =
            ((v.size() >= 5 && v.size() <= 8) || (v.size() == 4 && is_digit(v[0]))) && all_of(v, is_alnum);
        if (!variant) return std::nullopt;
    }
    std::string lower(language);
    for (char& c : lower)
        c = platform::ascii_lower(c);
    if (lower == "und") return std::nullopt;
    return lower;
}

} // namespace

UiLanguage detect_system_language(const EnvironmentLookup& lookup) {
    std::vector<std::string> candidates;
    auto add = [&](std::string_view value) {
        std::string candidate = normalise_locale(value);
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(std::move(candidate));
    };
    // The view points into the lookup's own memory; add copies each piece before the next lookup.
    auto usable = [&](const char* name) -> std::optional<std::string_view> {
        const char* value = lookup(name);
        if (!value || !*value || !platform::utf8_is_valid(value)) return std::nullopt;
        return std::string_view(value);
    };
    // "de:zh_CN:en" adds "de", "zh-CN" and "en"; "de" matches nothing below, so Chinese is chosen.
    if (auto language = usable("LANGUAGE")) {
        size_t start = 0;
        for (;;) {
            size_t colon = language->find(':', start);
            add(language->substr(start, colon == std::string_view::npos ? colon : colon - start));
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
    }
    // LC_ALL does not hide the others: with LC_ALL=fr_FR and LANG=zh_CN the result is Chinese.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (auto value = usable(name)) add(*value);

    for (const std::string& candidate : candidates) {
        auto language = language_subtag(candidate);
        if (!language || language->size() != 2) continue;
        // Script and region play no part, so "zh-TW" also gives ZhCN.
        if (*language == "zh") return UiLanguage::ZhCN;
        if (*language == "en") return UiLanguage::EnUS;
    }
    return UiLanguage::EnUS;
}

UiLanguage detect_system_language() {
    return detect_system_language([](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace zand::i18n
