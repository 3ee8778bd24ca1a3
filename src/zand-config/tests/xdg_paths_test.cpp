#include "zand-config/xdg_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace zand::config;

namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(XdgPaths, AbsoluteValuesUsedOthersFallBackToHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::string> config, state;
    } cases[] = {
        {"/x/cfg", "/home/u", "/x/cfg", "/x/cfg"},
        {nullptr, "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"relative/dir", "/home/u", "/home/u/.config", "/home/u/.local/state"},
        {"/x/\xFF", "/home/u", "/home/u/.config", "/x/\xFF"},
        {nullptr, nullptr, std::nullopt, std::nullopt},
        {nullptr, "", std::nullopt, std::nullopt},
        {"/x", nullptr, "/x", "/x"},
    };
    for (const auto& c : cases) {
        ScopedEnv home("HOME", c.home);
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        auto got_config = xdg_config_home();
        auto got_state = xdg_state_home();
        EXPECT_EQ(got_config ? std::optional(got_config->string()) : std::nullopt, c.config)
            << (c.xdg ? c.xdg : "unset");
        EXPECT_EQ(got_state ? std::optional(got_state->string()) : std::nullopt, c.state)
            << (c.xdg ? c.xdg : "unset");
    }
}
