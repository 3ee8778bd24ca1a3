#pragma once
// A home folder of the test's own, its configuration folder under it, and
// windows that save their settings there.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-config/config_file.h"
#include "zand-config/settings.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zand::app::test {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SettingsHome {
    test_support::TempDir dir;
    test_support::ScopedEnv home{"HOME", dir.path().c_str()};
    test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", (dir.path() / ".config").c_str()};

    std::filesystem::path config() const { return *config::config_file_path(); }
    std::filesystem::path backup() const { return config().parent_path() / "config.json.bak"; }
    void put(std::string_view bytes) const {
        std::filesystem::create_directories(config().parent_path());
        std::ofstream(config(), std::ios::binary) << bytes;
    }
    std::string bytes() const { return read_bytes(config()); }
    // A window whose settings and file settings are what `file` holds.
    App window(std::string_view file = {}) const {
        App app = App::create(std::nullopt, BenchRun{}, config::load_settings(file).settings);
        app.settings_path = config::config_file_path();
        return app;
    }
};

} // namespace zand::app::test
