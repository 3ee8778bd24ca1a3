#include "zand-editor/markdown_fence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Whether a fence is open after all lines of the text.
bool open_after_all(std::string_view text) {
    Rope rope(text);
    return markdown_fence_open_after(rope, rope.len_lines());
}

TEST(MarkdownFence, OpenAfterLines) {
    const std::pair<std::string_view, bool> cases[] = {
        {"```\ntext", true},
        {"```\ntext\n````", false},
        {"```\ntext\n``", true},
        {"~~~~\ncode\n~~~", true},
        {"~~~~\ncode\n~~~~ text", true},
        {"~~~~\ncode\n~~~~   ", false},
        {"``` a`b\ntext", false}, // an inline code span, no fence
        {"~~~ a`b\ntext", true},  // tilde info strings may hold backticks
        {"    ```\ntext", false},
        {"   ```\ntext", true},
        {"\t```\ntext", false},
        {"```\n~~~~~~\n", true}, // the other char never closes
        {"~~~\n``````\n", true},
        {"```\r\ntext\r\n```\r\n", false},
        {"```js\r\ntext\r\n", true},
        {"```\n   ```\n", false},   // a closer may be indented three spaces
        {"```\n    ```\n", true},   // not four
        {"````\n```\n", true},      // a shorter run stays inside
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(open_after_all(text), expected) << text;

    Rope rope("```\ncode\n```\n");
    EXPECT_FALSE(markdown_fence_open_after(rope, 0)); // no lines read
    EXPECT_TRUE(markdown_fence_open_after(rope, 1));
    EXPECT_TRUE(markdown_fence_open_after(rope, 2));
    EXPECT_FALSE(markdown_fence_open_after(rope, 3));
}

// Runs the reference CommonMark parser on a document; its XML output.
std::optional<std::string> cmark_xml(const std::string& document) {
    char path[] = "/tmp/zand-fence-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::ofstream(path, std::ios::binary) << document;
    std::string command = std::string("cmark --sourcepos -t xml ") + path;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (pipe) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        if (::pclose(pipe) != 0) out.clear();
    }
    ::unlink(path);
    if (out.empty()) return std::nullopt;
    return out;
}

// Whether the probe line lies inside a code block of cmark's tree. The probe
// starts at column 0, so it can never be an indented code block: it is code
// only when a fenced block is open before it.
bool probe_in_code_block(const std::string& xml) {
    size_t probe = xml.find("PROBE");
    if (probe == std::string::npos) return false;
    size_t open = xml.rfind("<code_block", probe);
    size_t close = xml.rfind("</code_block>", probe);
    return open != std::string::npos && (close == std::string::npos || close < open);
}

TEST(MarkdownFence, AgreesWithCmarkOnFenceLikeLines) {
    if (::system("command -v cmark >/dev/null 2>&1") != 0) GTEST_SKIP() << "cmark is not installed";
    // Lines of backticks, tildes, spaces, tabs and letters only: no list,
    // quote or HTML, whose containers this line scan does not follow.
    std::mt19937 rng(4115);
    const std::string_view starts[] = {"", " ", "  ", "   ", "    ", "\t", " \t"};
    const std::string_view runs[] = {"```", "````", "``", "~~~", "~~~~", "~~", "`````", "a"};
    const std::string_view tails[] = {"", " ", "  ", "a", " a", "a`b", "`", "~", " \t", "ab cd"};
    for (int doc = 0; doc < 120; ++doc) {
        std::vector<std::string> lines;
        for (int n = 1 + int(rng() % 6); n > 0; --n)
            lines.push_back(std::string(starts[rng() % std::size(starts)]) +
                            std::string(runs[rng() % std::size(runs)]) + std::string(tails[rng() % std::size(tails)]));
        std::string prefix;
        for (size_t n = 0; n <= lines.size(); ++n) {
            auto xml = cmark_xml(prefix + "PROBE\n");
            ASSERT_TRUE(xml) << "cmark failed";
            Rope rope(prefix + "PROBE\n");
            EXPECT_EQ(markdown_fence_open_after(rope, n), probe_in_code_block(*xml)) << prefix;
            if (n < lines.size()) prefix += lines[n] + "\n";
        }
    }
}

} // namespace
