#include "zand-config/xdg_paths.h"

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zand::config;
using zand::config::testing::ScopedEnv;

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
