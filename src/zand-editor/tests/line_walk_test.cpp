#include "zand-editor/large_line_scan.h"
#include "zand-editor/rope_line_walk.h"

#include "large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;

namespace {

struct Visit {
    uint64_t line, start;
    std::string text;
    bool operator==(const Visit&) const = default;
};

// Collects every line from `first` on, stopping after `stop_after` lines.
struct Collector {
    std::vector<Visit> visits;
    size_t stop_after = SIZE_MAX;
    ScanStep operator()(uint64_t line, uint64_t start, std::string_view text) {
        visits.push_back({line, start, std::string(text)});
        return visits.size() >= stop_after ? ScanStep::Stop : ScanStep::Continue;
    }
};

std::vector<Visit> rope_visits(const std::string& text, uint64_t first, uint64_t limit, size_t stop_after = SIZE_MAX) {
    Collector c{{}, stop_after};
    visit_rope_lines(Rope(text), first, limit, c);
    return c.visits;
}

} // namespace

TEST(LineWalk, RopeLinesEndAtEveryBreak) {
    EXPECT_EQ(rope_visits("a\r\nbc\rd\n", 0, 100),
              (std::vector<Visit>{{0, 0, "a"}, {1, 3, "bc"}, {2, 6, "d"}, {3, 8, ""}}));
    EXPECT_EQ(rope_visits("a\r\nbc\rd\n", 2, 100), (std::vector<Visit>{{2, 6, "d"}, {3, 8, ""}}));
    EXPECT_EQ(rope_visits("x", 1, 100), (std::vector<Visit>{}));
    EXPECT_EQ(rope_visits("a\nb\nc", 0, 100, 2), (std::vector<Visit>{{0, 0, "a"}, {1, 2, "b"}}));
    // Cut at the limit on a char boundary; the next line's start stays exact.
    EXPECT_EQ(rope_visits("ab\xE4\xB8\xAD" "cd\nz", 0, 4), (std::vector<Visit>{{0, 0, "ab"}, {1, 6, "z"}}));
}

TEST(LineWalk, RopeAndLargeFormsAgreeOnLfText) {
    std::mt19937_64 rng(11);
    std::string text = random_lines(rng, 300000, false);
    std::erase(text, '\r');
    text += std::string(100000, 'L') + "\nlast";
    TempDir dir;
    write_file(dir / "f", text);
    auto large = open_large(dir / "f");
    for (uint64_t first : {0u, 1u, 777u}) {
        Collector from_large;
        visit_large_lines(*large, first, VISIT_LINE_LIMIT, from_large);
        EXPECT_EQ(from_large.visits, rope_visits(text, first, VISIT_LINE_LIMIT)) << first;
    }
}
