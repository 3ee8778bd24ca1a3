// zand_key_path_file FILE: the whole-process side of the key-path line of
// bench/compare-navigation. Reads a JSON file into a rope and prints the key
// path of a caret just inside its last closing brackets, as the window would
// compute it for a document opened a moment ago.

#include "zand-navigation/key_path_at.h"

#include "read_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_key_path_file FILE\n");
        return 2;
    }
    std::string bytes = zand::bench::read_file(argv[1]);
    // Before the trailing closers and blanks: inside the deepest last value.
    size_t end = bytes.find_last_not_of("]} \t\r\n");
    end = end == std::string::npos ? 0 : end + 1;
    zand::platform::Rope text(bytes);
    zand::navigation::KeyPathCache cache;
    std::optional<std::string> path =
        zand::navigation::key_path_at_caret(cache, 1, 1, "json", text, text.byte_to_char(end));
    std::printf("%s\n", path ? path->c_str() : "(none)");
    return path ? 0 : 1;
}
