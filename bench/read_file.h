#pragma once
// A whole file in one read of its size, for the benchmark programs that take
// an input file as a whole process (the tool beside them reads it too).

#include <cstdio>
#include <string>

namespace zand::bench {

// The file's bytes, or "" when it cannot be read.
inline std::string read_file(const char* path) {
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        out.resize(size > 0 ? size_t(size) : 0);
        out.resize(std::fread(out.data(), 1, out.size(), f));
        std::fclose(f);
    }
    return out;
}

} // namespace zand::bench
