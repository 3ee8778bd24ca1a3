#include "zand-i18n/detect_system_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace zand::i18n;

TEST(DetectSystemLanguage, LocaleEnvironments) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        Env env;
        UiLanguage expected;
    };
    const Case cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, UiLanguage::ZhCN},
        {{{"LANG", "zh_TW.UTF-8"}}, UiLanguage::ZhCN},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "en_GB.UTF-8"}}, UiLanguage::EnUS},
        {{{"LANGUAGE", "fr:de"}, {"LANG", "zh_CN.UTF-8"}}, UiLanguage::ZhCN},
        {{{"LANGUAGE", "fr:zh"}, {"LANG", "en_US.UTF-8"}}, UiLanguage::ZhCN},
        {{{"LANG", "C"}}, UiLanguage::EnUS},
        {{{"LANG", "POSIX"}, {"LC_ALL", "C.UTF-8"}}, UiLanguage::EnUS},
        {{}, UiLanguage::EnUS},
        // An empty LANGUAGE is ignored and LC_ALL consulted.
        {{{"LANGUAGE", ""}, {"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, UiLanguage::ZhCN},
        // LC_ALL comes before LC_MESSAGES, which comes before LANG.
        {{{"LC_MESSAGES", "zh_SG"}, {"LANG", "en_US.UTF-8"}}, UiLanguage::ZhCN},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN"}}, UiLanguage::EnUS},
        // Empty pieces, modifiers, scripts and odd case.
        {{{"LANGUAGE", "::ZH_hant_TW"}}, UiLanguage::ZhCN},
        {{{"LANGUAGE", "sr_RS@latin:zh"}}, UiLanguage::ZhCN},
        {{{"LANGUAGE", "zh-Hans-CN"}}, UiLanguage::ZhCN},
        // Not language identifiers, or languages not of two letters.
        {{{"LANGUAGE", "zh_!!:und:chi"}, {"LANG", "en_US"}}, UiLanguage::EnUS},
        {{{"LANG", "z"}}, UiLanguage::EnUS},
        // A value that is not UTF-8 is ignored.
        {{{"LC_ALL", "en_US\xff"}, {"LANG", "zh_CN"}}, UiLanguage::ZhCN},
    };
    for (const Case& c : cases) {
        auto lookup = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        std::string described;
        for (auto& [k, v] : c.env)
            described += k + "=" + v + " ";
        EXPECT_EQ(detect_system_language(lookup), c.expected) << described;
    }
}
