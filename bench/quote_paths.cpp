// The whole-process quoting of bench/compare-quoted-paths:
//   zand_quote_paths    reads NUL-separated file names from standard input
//                       and writes each quoted for the terminal's shell (as
//                       a dropped file is typed), followed by its space

#include "zand-app/terminal/quoted_paths.h"

#include <cstdio>
#include <string>
#include <string_view>

int main() {
    std::string input;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;)
        input.append(buf, n);
    std::string out;
    out.reserve(input.size() * 2);
    std::string_view rest = input;
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        zand::app::append_quoted_path(out, rest.substr(0, end), zand::app::ShellSyntax::Posix);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
