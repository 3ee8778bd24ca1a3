/*
 * Sets HOME and the three XDG variables for each row of a table and checks which base folder the
 * config, state and data lookups choose, or that they find none.
 */
#include "zand-config/xdg_paths.h"

#include "zand-platform/testing/scoped_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zand::config;
using zand::test_support::ScopedEnv;

TEST(XdgPaths, AbsoluteValuesUsedOthersFallBackToHome) {
    struct Case {
        const char* xdg;
        const char* home;
        // Config and state are listed apart because they differ for "/x/\xFF": it is absolute but
        // not valid UTF-8, so config falls back to HOME while state takes it.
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
        // A null entry stands for an unset variable. One value goes to all three XDG variables, so
        // a row tests three lookups.
        ScopedEnv home("HOME", c.home);
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        ScopedEnv data("XDG_DATA_HOME", c.xdg);
        auto got_config = xdg_config_home();
        auto got_state = xdg_state_home();
        // The data home follows the state home's rule with its own fallback.
        auto got_data = xdg_data_home();
        std::optional<std::string> want_data = c.state;
        // "/home/u/.local/state" loses its last 5 characters, "state", and gains "share"; a value
        // taken from the variable, such as "/x/cfg", stays as it is.
        if (want_data && want_data->ends_with("/.local/state"))
            want_data = want_data->substr(0, want_data->size() - 5) + "share";
        // Strings are compared, not paths, because path equality would overlook repeated slashes.
        EXPECT_EQ(got_data ? std::optional(got_data->string()) : std::nullopt, want_data)
            << (c.xdg ? c.xdg : "unset");
        EXPECT_EQ(got_config ? std::optional(got_config->string()) : std::nullopt, c.config)
            << (c.xdg ? c.xdg : "unset");
        EXPECT_EQ(got_state ? std::optional(got_state->string()) : std::nullopt, c.state)
            << (c.xdg ? c.xdg : "unset");
    }
}
