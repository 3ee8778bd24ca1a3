/*
 * Checks where the configuration file is looked for, how read failures are reported, and how
 * reading at start sets the interface language. The tests change process-wide state, the
 * environment and the current UI language, so each one declares an EnvGuard first. Being destroyed
 * last, the guard puts both back after the test's other locals are gone.
 */
#include "zand-config/config_file.h"

#include "temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace zand::config;
using ::testing::ElementsAre;
using zand::config::testing::TempDir;
using zand::config::testing::write_file;
using zand::i18n::UiLanguage;

namespace {

// Sets environment variables for one test and restores them after.
class EnvGuard {
  public:
    // Copies the old value before changing it, because the pointer from getenv may go stale once
    // setenv runs. A null value unsets the variable.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard() {
        // Undone newest first, so a name set twice ends with its first saved value: after the Path
        // test HOME goes back to /home/u and then to what it was before.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        zand::i18n::set_current_ui_language(m_language);
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    // Taken when the guard is built, so the guard must exist before a test changes the language.
    UiLanguage m_language = zand::i18n::current_ui_language();
};

} // namespace

TEST(ConfigFile, Path) {
    EnvGuard env;
    env.set("XDG_CONFIG_HOME", "/xdg/config");
    env.set("HOME", "/home/u");
    EXPECT_EQ(config_file_path(), std::filesystem::path("/xdg/config/zand/config.json"));
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(config_file_path(), std::filesystem::path("/home/u/.config/zand/config.json"));
    env.set("HOME", nullptr);
    EXPECT_EQ(config_file_path(), std::nullopt);
}

TEST(ConfigFile, ReadFailures) {
    EnvGuard env;
    zand::i18n::set_current_ui_language(UiLanguage::EnUS);
    TempDir dir;
    EXPECT_TRUE(read_settings_file(dir / "missing.json").problems.empty());
    EXPECT_THAT(read_settings_file(dir.path()).problems,
                ElementsAre("Couldn’t read the configuration file (Is a directory); using default settings"));
    // Byte E9 alone is é in Latin-1 but not valid UTF-8, so the file is refused and light_theme
    // stays unset.
    write_file(dir / "latin1.json", "{\"lightTheme\": \"caf\xe9\"}");
    auto not_utf8 = read_settings_file(dir / "latin1.json");
    ASSERT_EQ(not_utf8.problems.size(), 1u);
    EXPECT_THAT(not_utf8.problems[0], ::testing::StartsWith("Couldn’t read the configuration file ("));
    EXPECT_FALSE(not_utf8.settings.light_theme);
}

TEST(ConfigFile, ReadingAtStartReportsAndSetsTheLanguage) {
    EnvGuard env;
    zand::i18n::set_current_ui_language(UiLanguage::EnUS);
    TempDir dir;
    write_file(dir / "config.json", R"({"editor":{"tabWidth":0,"size":13},"language":"zh-CN"})");
    std::ostringstream err;
    Settings settings = read_settings_at_start(dir / "config.json", err);
    // Problems are worded in the language current while reading.
    EXPECT_EQ(err.str(), "zand: editor.tabWidth 0 is outside the tab width range (1–16); ignored\n");
    EXPECT_EQ(settings.editor.size, 13.0f);
    EXPECT_EQ(zand::i18n::current_ui_language(), UiLanguage::ZhCN);

    // The current language is still Chinese here, so the theme problem comes out in Chinese. With
    // "auto" the language then follows LANG, the one locale variable left set.
    write_file(dir / "config.json", R"({"language":"auto","theme":"dim"})");
    env.set("LANGUAGE", nullptr);
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "en_US.UTF-8");
    err.str("");
    read_settings_at_start(dir / "config.json", err);
    EXPECT_EQ(err.str(), "zand: theme 的值只能是 auto、dark 或 light，已忽略\n");
    EXPECT_EQ(zand::i18n::current_ui_language(), UiLanguage::EnUS);

    err.str("");
    EXPECT_FALSE(read_settings_at_start(std::nullopt, err).theme);
    EXPECT_EQ(err.str(), "");
}
