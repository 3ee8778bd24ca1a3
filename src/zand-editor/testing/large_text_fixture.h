#pragma once
// Temporary files and a naive reference index for the large-text tests.

#include "zand-editor/large_text.h"
#include "zand-editor/line_index.h"
#include "zand-platform/invariant.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zand::editor::test {

using zand::test_support::TempDir;

inline void write_file(const std::filesystem::path& path, std::string_view bytes, int flags = O_TRUNC) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    ZAND_INVARIANT(fd >= 0, "open for writing");
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ZAND_INVARIANT(n > 0, "write");
        done += size_t(n);
    }
    ::close(fd);
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in a folder, for "no temporary file is left".
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

inline UniqueFd open_read(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ZAND_INVARIANT(fd >= 0, "open for reading");
    return UniqueFd(fd);
}

inline std::unique_ptr<LargeText> open_large(const std::filesystem::path& path) {
    auto text = build_original_line_index(open_read(path), path.string());
    ZAND_INVARIANT(text.has_value(), "build_original_line_index");
    return std::move(*text);
}

// The value of a result that must succeed; a failure fails the test.
template <class T> T ok(platform::ErrorOr<T> result) {
    if (!result) {
        ADD_FAILURE() << result.error().describe();
        return T{};
    }
    return std::move(*result);
}
inline void ok(platform::ErrorOr<void> result) {
    if (!result) ADD_FAILURE() << result.error().describe();
}

// Every line start of a text, by bytes and by chars of the lossy decoding.
struct ReferenceIndex {
    std::vector<uint64_t> line_bytes{0};
    std::vector<uint64_t> line_chars{0};
    uint64_t chars = 0;
    uint64_t longest_line = 0;

    explicit ReferenceIndex(std::string_view text) {
        auto* p = reinterpret_cast<const unsigned char*>(text.data());
        size_t i = 0;
        while (i < text.size()) {
            size_t len = p[i] < 0x80 ? 1 : zand::platform::utf8_decode(p + i, text.size() - i).len;
            ++chars;
            i += len;
            if (p[i - 1] == '\n' && len == 1) {
                longest_line = std::max<uint64_t>(longest_line, i - 1 - line_bytes.back());
                line_bytes.push_back(i);
                line_chars.push_back(chars);
            }
        }
        longest_line = std::max<uint64_t>(longest_line, text.size() - line_bytes.back());
    }
    uint64_t line_breaks() const { return line_bytes.size() - 1; }
    uint64_t line_of_char(uint64_t c) const {
        return uint64_t(std::upper_bound(line_chars.begin(), line_chars.end(), c) - line_chars.begin()) - 1;
    }
};

// Random lines of ASCII, 2-, 3- and 4-byte chars, some CR LF and, when asked,
// now and then invalid bytes: a stray FF, which no sequence can absorb, and
// the two halves of 中 (E4 B8 ending a line, AD starting the next), which a
// deletion of the line break between them brings together.
inline std::string random_lines(std::mt19937_64& rng, size_t bytes, bool invalid) {
    static const char* const pieces[] = {"a", "b", "x", " ", "\t", "é", "中", "😀", "Ω", "z", "0"};
    std::string out;
    out.reserve(bytes + 256);
    bool halves = false;
    while (out.size() < bytes) {
        if (halves) out += '\xAD';
        size_t len = rng() % 120;
        for (size_t i = 0; i < len; ++i)
            out += pieces[rng() % std::size(pieces)];
        if (invalid && rng() % 400 == 0) out += '\xFF';
        halves = invalid && rng() % 40 == 0;
        if (halves) out += "\xE4\xB8";
        out += rng() % 5 == 0 ? "\r\n" : "\n";
    }
    return out;
}

} // namespace zand::editor::test
