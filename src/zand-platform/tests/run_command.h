#pragma once
// Runs a shell command line for a test that holds our code against another
// program's; its standard output.
#include <cstdio>
#include <string>

namespace zand::platform::test {

inline std::string run_command_output(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    pclose(f);
    return out;
}

} // namespace zand::platform::test
