#include "zand-navigation/markdown_fence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace zand::navigation;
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

// Runs the reference CommonMark parser on every document at once (one shell
// for all, so the test process forks once); cmark's XML output of each.
std::vector<std::string> cmark_xml(const std::vector<std::string>& documents) {
    char pattern[] = "/tmp/zand-fence-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    std::string dir = pattern;
    for (size_t i = 0; i < documents.size(); ++i)
        std::ofstream(dir + "/" + std::to_string(i) + ".md", std::ios::binary) << documents[i];
    std::string command = "cd " + dir + " && for f in *.md; do cmark --sourcepos -t xml \"$f\" > \"$f.xml\" || exit 1; done";
    std::vector<std::string> out;
    if (::system(command.c_str()) == 0) {
        for (size_t i = 0; i < documents.size(); ++i) {
            std::ifstream in(dir + "/" + std::to_string(i) + ".md.xml", std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    std::filesystem::remove_all(dir);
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
    struct Probe {
        std::string document; // the first n lines and the probe line
        size_t lines_before;
    };
    std::vector<Probe> probes;
    for (int doc = 0; doc < 150; ++doc) {
        std::vector<std::string> lines;
        for (int n = 1 + int(rng() % 6); n > 0; --n)
            lines.push_back(std::string(starts[rng() % std::size(starts)]) +
                            std::string(runs[rng() % std::size(runs)]) + std::string(tails[rng() % std::size(tails)]));
        std::string prefix;
        for (size_t n = 0; n <= lines.size(); ++n) {
            probes.push_back({prefix + "PROBE\n", n});
            if (n < lines.size()) prefix += lines[n] + "\n";
        }
    }
    std::vector<std::string> documents;
    for (const Probe& p : probes)
        documents.push_back(p.document);
    std::vector<std::string> xml = cmark_xml(documents);
    ASSERT_EQ(xml.size(), probes.size()) << "cmark failed";
    for (size_t i = 0; i < probes.size(); ++i) {
        Rope rope(probes[i].document);
        EXPECT_EQ(markdown_fence_open_after(rope, probes[i].lines_before), probe_in_code_block(xml[i]))
            << probes[i].document;
    }
}

} // namespace
