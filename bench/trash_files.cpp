// The whole-process trash of bench/compare-trash: moves each path given on
// the command line into the desktop's trash, one by one, as the file tree
// does for a selection.

#include "zand-platform/desktop/trash.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zand_trash_files PATH...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        zand::platform::ErrorOr<void> done = zand::platform::trash_path(argv[i]);
        if (!done) {
            std::fprintf(stderr, "zand_trash_files: %s: %s\n", argv[i], done.error().describe().c_str());
            return 1;
        }
    }
    return 0;
}
