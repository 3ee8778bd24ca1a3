#pragma once
// A stub `xdg-open` alone on PATH for a test's life: it writes its
// arguments, one a line, then "end", to a record file.

#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zand::app::test {

class XdgOpenStub {
  public:
    // Without `install` PATH holds no `xdg-open` at all.
    explicit XdgOpenStub(bool install = true) {
        std::filesystem::create_directory(m_bin);
        if (!install) return;
        const std::filesystem::path script = m_bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > '"
                              << m_record.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // The arguments once the stub has finished; none when it never ran
    // within a generous bound.
    std::optional<std::vector<std::string>> arguments() const {
        for (int i = 0; i < 4000; ++i) {
            std::ifstream in(m_record);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().ends_with("end\n")) {
                std::vector<std::string> lines;
                for (std::string line; std::getline(text, line) && line != "end";) lines.push_back(line);
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    bool ran() const { return std::filesystem::exists(m_record); }

  private:
    test_support::TempDir m_dir;
    std::filesystem::path m_bin = m_dir / "bin";
    std::filesystem::path m_record = m_dir / "record";
    test_support::ScopedEnv m_path{"PATH", m_bin.c_str()};
};

} // namespace zand::app::test
