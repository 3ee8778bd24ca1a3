#include "zand-editor/testing/large_text_fixture.h"

#include "zand-platform/thread.h"

#include <algorithm>

using namespace zand::editor;
using namespace zand::editor::test;

namespace {

// About 34 MiB (a real build scans it in one part; the parallel scan is
// driven directly below). Lines of random length, two lines longer than
// 64 KiB and invalid bytes; built from a repeated random 1 MiB chunk so that
// writing stays fast.
std::string generated_text() {
    std::mt19937_64 rng(7);
    std::string chunk = random_lines(rng, 1 << 20, true);
    std::string text;
    text.reserve(35u << 20);
    for (int i = 0; text.size() < (34u << 20); ++i) {
        text += "chunk " + std::to_string(i) + "\n";
        if (i == 3 || i == 20) text += std::string(70000, 'q') + "\n";
        text += chunk;
    }
    return text;
}

struct GeneratedFile {
    TempDir dir;
    std::string text = generated_text();
    ReferenceIndex ref{text};
    std::filesystem::path path = dir / "big.txt";
    GeneratedFile() { write_file(path, text); }
};

GeneratedFile& generated() {
    static GeneratedFile file;
    return file;
}

// Checkpoints lie on line starts, agree with the reference, and follow each
// other after 64 line breaks or once more than 65,535 bytes have passed.
void expect_checkpoint_rule(const std::vector<LineCheckpoint>& cps, const ReferenceIndex& ref,
                            const std::vector<uint64_t>& part_starts) {
    ASSERT_FALSE(cps.empty());
    EXPECT_EQ(cps[0], (LineCheckpoint{0, 0, 0}));
    for (size_t i = 0; i < cps.size(); ++i) {
        const LineCheckpoint& c = cps[i];
        ASSERT_LT(c.lines_before, ref.line_bytes.size());
        ASSERT_EQ(ref.line_bytes[c.lines_before], c.byte_offset) << "checkpoint " << i;
        ASSERT_EQ(ref.line_chars[c.lines_before], c.char_offset) << "checkpoint " << i;
        if (i == 0) continue;
        const LineCheckpoint& a = cps[i - 1];
        ASSERT_GT(c.lines_before, a.lines_before);
        if (std::ranges::binary_search(part_starts, c.byte_offset)) continue;
        uint64_t lines = c.lines_before - a.lines_before;
        ASSERT_TRUE(lines == 64 || c.byte_offset - a.byte_offset > 65535) << "checkpoint " << i;
        // No earlier line start met the rule.
        uint64_t before = ref.line_bytes[c.lines_before - 1];
        ASSERT_TRUE(lines == 1 || (lines - 1 < 64 && before - a.byte_offset <= 65535)) << "checkpoint " << i;
    }
}

// Mid-line checkpoints lie inside lines on char boundaries and agree with
// the text; with the line checkpoints, no stretch of the text between two
// checkpoints (or after the last) is longer than CHECKPOINT_GAP.
void expect_mid_line_checkpoints(const std::vector<LineCheckpoint>& lines,
                                 const std::vector<LineCheckpoint>& mids, const ReferenceIndex& ref,
                                 std::string_view text) {
    for (const LineCheckpoint& c : mids) {
        uint64_t line = c.lines_before;
        ASSERT_LT(line, ref.line_bytes.size());
        uint64_t from = ref.line_bytes[line];
        ASSERT_GT(c.byte_offset, from);
        ASSERT_TRUE(line + 1 == ref.line_bytes.size() || c.byte_offset < ref.line_bytes[line + 1]);
        // A char boundary of the lossy decoding from the line's start.
        uint64_t pos = from, chars = ref.line_chars[line];
        while (pos < c.byte_offset) {
            pos += zand::platform::utf8_decode(text, pos).len;
            ++chars;
        }
        ASSERT_EQ(pos, c.byte_offset);
        ASSERT_EQ(chars, c.char_offset);
    }
    std::vector<uint64_t> points;
    for (const LineCheckpoint& c : lines)
        points.push_back(c.byte_offset);
    for (const LineCheckpoint& c : mids)
        points.push_back(c.byte_offset);
    std::ranges::sort(points);
    points.push_back(text.size());
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_LE(points[i] - points[i - 1], CHECKPOINT_GAP) << "after " << points[i - 1];
}

} // namespace

TEST(LineIndex, GeneratedFileMatchesANaiveScan) {
    GeneratedFile& g = generated();
    auto text = open_large(g.path);
    EXPECT_EQ(text->len_chars(), g.ref.chars);
    EXPECT_EQ(text->len_line_breaks(), g.ref.line_breaks());
    EXPECT_EQ(text->file().len, g.text.size());
    EXPECT_EQ(text->file().longest_line, g.ref.longest_line);
    EXPECT_FALSE(text->file().valid_utf8);
    EXPECT_EQ(text->file().line_ending, LargeLineEnding::Lf); // "chunk 0" ends in LF
    ASSERT_EQ(text->file().tail.size(), 4096u);
    EXPECT_TRUE(std::equal(text->file().tail.begin(), text->file().tail.end(), g.text.end() - 4096,
                           [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));

    // Part starts of the real (possibly parallel) build also carry checkpoints.
    size_t parts = line_index_part_count(g.text.size(), zand::platform::available_parallelism().value_or(1));
    auto bounds = line_index_cut_points(text->file().fd.get(), 0, g.text.size(), parts);
    ASSERT_TRUE(bounds.has_value());
    std::vector<uint64_t> starts(bounds->begin(), bounds->end() - 1);
    expect_checkpoint_rule(text->file().checkpoints, g.ref, starts);
    expect_mid_line_checkpoints(text->file().checkpoints, text->file().mid_line_checkpoints, g.ref, g.text);
    EXPECT_FALSE(text->file().mid_line_checkpoints.empty()); // the two lines of 70,000 bytes

    std::mt19937_64 rng(11);
    for (int i = 0; i < 10000; ++i) {
        uint64_t line = rng() % (g.ref.line_breaks() + 1);
        LargeLinePosition pos = ok(text->line_to_char(line));
        ASSERT_EQ(pos.char_offset, g.ref.line_chars[line]) << "line " << line;
        ASSERT_EQ(pos.byte, g.ref.line_bytes[line]) << "line " << line;
        uint64_t c = rng() % (g.ref.chars + 1);
        ASSERT_EQ(ok(text->char_to_line(c)), c == g.ref.chars ? g.ref.line_breaks() : g.ref.line_of_char(c))
            << "char " << c;
    }
    for (int i = 0; i < 2000; ++i) {
        uint64_t line = rng() % (g.ref.line_breaks() + 1);
        uint64_t from = g.ref.line_bytes[line];
        uint64_t to = line < g.ref.line_breaks() ? g.ref.line_bytes[line + 1] - 1 : g.text.size();
        std::string raw = g.text.substr(from, to - from);
        if (line < g.ref.line_breaks() && !raw.empty() && raw.back() == '\r') raw.pop_back();
        ASSERT_EQ(ok(text->read_line(line)), zand::platform::utf8_lossy(raw)) << "line " << line;
    }
}

TEST(LineIndexThreads, EightLineAlignedPartsJoinToTheOnePartIndex) {
    GeneratedFile& g = generated();
    UniqueFd fd = open_read(g.path);
    uint64_t len = g.text.size();
    std::vector<uint64_t> bounds{0};
    for (int i = 1; i < 8; ++i)
        bounds.push_back(g.text.find('\n', i * len / 8) + 1);
    bounds.push_back(len);

    // The parts as the build scans them: on the caller and seven helper threads.
    auto scanned = scan_line_index_parts(MUST(fd.duplicate()), 0, bounds);
    ASSERT_TRUE(scanned.has_value());
    std::vector<LineIndexPart>& parts = *scanned;
    ASSERT_EQ(parts.size(), 8u);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].checkpoints.front().byte_offset, bounds[i]);
        EXPECT_EQ(parts[i].end, bounds[i + 1]);
    }
    auto whole = scan_original_part(fd.get(), 0, 0, len);
    ASSERT_TRUE(whole.has_value());
    JoinedLineIndex joined = join_line_index_parts(parts);
    JoinedLineIndex one = join_line_index_parts(std::span(&*whole, 1));

    EXPECT_EQ(joined.len, one.len);
    EXPECT_EQ(joined.chars, one.chars);
    EXPECT_EQ(joined.line_breaks, one.line_breaks);
    EXPECT_EQ(joined.longest_line, one.longest_line);
    EXPECT_EQ(joined.valid_utf8, one.valid_utf8);
    EXPECT_EQ(joined.line_ending, one.line_ending);
    EXPECT_EQ(one.chars, g.ref.chars);
    std::vector<uint64_t> starts(bounds.begin(), bounds.end() - 1);
    expect_checkpoint_rule(joined.checkpoints, g.ref, starts);
    expect_checkpoint_rule(one.checkpoints, g.ref, {});
    expect_mid_line_checkpoints(joined.checkpoints, joined.mid_line_checkpoints, g.ref, g.text);
    expect_mid_line_checkpoints(one.checkpoints, one.mid_line_checkpoints, g.ref, g.text);
    for (uint64_t s : starts)
        EXPECT_TRUE(std::ranges::any_of(joined.checkpoints,
                                        [&](const LineCheckpoint& c) { return c.byte_offset == s; }));
}

// A part scanned one byte at a time: LF count, longest line, whether the
// first LF follows a CR, and the line checkpoints, whose chars come from the
// reference index of the whole text.
struct ModelPart {
    std::vector<LineCheckpoint> checkpoints;
    uint64_t newlines = 0, longest = 0;
    PartLineEnding ending = PartLineEnding::None;
};

ModelPart model_part(std::string_view text, const ReferenceIndex& ref, uint64_t start, uint64_t end) {
    uint64_t first_line = uint64_t(std::ranges::lower_bound(ref.line_bytes, start) - ref.line_bytes.begin());
    uint64_t chars_before = ref.line_chars[first_line];
    ModelPart m;
    m.checkpoints.push_back({0, start, 0});
    uint64_t line_start = start, since = 0, checkpoint_byte = start;
    for (uint64_t i = start; i < end; ++i) {
        if (text[i] != '\n') continue;
        if (m.ending == PartLineEnding::None)
            m.ending = i > start && text[i - 1] == '\r' ? PartLineEnding::CrLf : PartLineEnding::Lf;
        ++m.newlines;
        ++since;
        m.longest = std::max(m.longest, i - line_start);
        line_start = i + 1;
        if (since > 63 || line_start - checkpoint_byte > 65535) {
            m.checkpoints.push_back(
                {m.newlines, line_start, ref.line_chars[first_line + m.newlines] - chars_before});
            since = 0;
            checkpoint_byte = line_start;
        }
    }
    m.longest = std::max(m.longest, end - line_start);
    return m;
}

// Random texts of short and long lines, runs of bare LFs and CR LFs, invalid
// bytes and lines that end with CR LF across a 128 KiB read, cut after
// random LFs into parts of odd sizes: every part agrees with the byte loop,
// whether scanned alone or on the helper threads, and the parts join to the
// reference index of the whole text.
TEST(LineIndexThreads, RandomPartsMatchAByteLoop) {
    std::mt19937_64 rng(71);
    TempDir dir;
    for (int round = 0; round < 6; ++round) {
        std::string text;
        while (text.size() < 700000) {
            switch (rng() % 6) {
            case 0:
                text += std::string(rng() % 40, '\n');
                break;
            case 1:
                for (size_t n = rng() % 30; n > 0; --n)
                    text += "\r\n";
                break;
            case 2:
                text += std::string(rng() % 140000, 'w') + (rng() % 2 ? "\r\n" : "\n");
                break;
            case 3:
                text += std::string(131071 - text.size() % 131072, 'c') + "\r\n";
                break;
            default:
                text += random_lines(rng, rng() % 20000, true);
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) + " bytes");
        ReferenceIndex ref(text);
        write_file(dir / "f", text);
        UniqueFd fd = open_read(dir / "f");

        std::vector<uint64_t> bounds{0};
        for (size_t parts = 2 + rng() % 8; bounds.size() < parts;) {
            size_t lf = text.find('\n', bounds.back() + rng() % (2 * text.size() / parts));
            if (lf == std::string::npos || lf + 1 >= text.size()) break;
            bounds.push_back(lf + 1);
        }
        bounds.push_back(text.size());

        auto scanned = scan_line_index_parts(MUST(fd.duplicate()), 0, bounds);
        ASSERT_TRUE(scanned.has_value());
        ASSERT_EQ(scanned->size(), bounds.size() - 1);
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            SCOPED_TRACE("part " + std::to_string(i) + " from " + std::to_string(bounds[i]));
            ModelPart m = model_part(text, ref, bounds[i], bounds[i + 1]);
            auto alone = scan_original_part(fd.get(), 0, bounds[i], bounds[i + 1]);
            ASSERT_TRUE(alone.has_value());
            for (const LineIndexPart* part : {&*alone, &(*scanned)[i]}) {
                EXPECT_EQ(part->checkpoints, m.checkpoints);
                EXPECT_EQ(part->newlines, m.newlines);
                EXPECT_EQ(part->longest_line, m.longest);
                EXPECT_EQ(part->line_ending, m.ending);
                EXPECT_EQ(part->end, bounds[i + 1]);
                EXPECT_EQ(part->mid_line_checkpoints, alone->mid_line_checkpoints);
            }
        }
        JoinedLineIndex joined = join_line_index_parts(*scanned);
        EXPECT_EQ(joined.chars, ref.chars);
        EXPECT_EQ(joined.line_breaks, ref.line_breaks());
        EXPECT_EQ(joined.longest_line, ref.longest_line);
        EXPECT_EQ(joined.valid_utf8, zand::platform::utf8_is_valid_scalar(text));
        expect_mid_line_checkpoints(joined.checkpoints, joined.mid_line_checkpoints, ref, text);
    }
}

TEST(LineIndex, PartCountFollowsSizeAndThreads) {
    EXPECT_EQ(line_index_part_count(40u << 20, 8), 1u);
    EXPECT_EQ(line_index_part_count(300u << 20, 8), 8u);
    EXPECT_EQ(line_index_part_count(300u << 20, 3), 3u);
    EXPECT_EQ(line_index_part_count(1u << 30, 15), 15u); // a thread a core
    EXPECT_EQ(line_index_part_count(1u << 30, 64), 16u);
    EXPECT_EQ(line_index_part_count((32u << 20) - 1, 8), 1u);
    EXPECT_EQ(line_index_part_count(1ull << 32, 0), 1u);
}

TEST(LineIndex, CutPointsLieJustAfterLineFeeds) {
    TempDir dir;
    std::string bytes = std::string(9, 'a') + "\n" + std::string(39, 'b') + "\n" + std::string(50, 'c');
    write_file(dir / "f", bytes);
    UniqueFd fd = open_read(dir / "f");
    struct Case {
        uint64_t len;
        size_t parts;
        std::vector<uint64_t> bounds;
    };
    const Case cases[] = {
        {100, 4, {0, 50, 100}},      // targets 25, 50, 75: only the first meets an LF
        {100, 2, {0, 100}},          // no LF at or after 50
        {100, 20, {0, 10, 50, 100}}, // target 5 cuts after the first LF
        {200, 4, {0, 200}},          // the file is shorter than the length asked: no cut past its end
    };
    for (const Case& c : cases) {
        auto bounds = line_index_cut_points(fd.get(), 0, c.len, c.parts);
        ASSERT_TRUE(bounds.has_value());
        EXPECT_EQ(*bounds, c.bounds) << c.len << " bytes in " << c.parts << " parts";
    }
}

TEST(LineIndex, SmallFilesAndTheirFacts) {
    struct Case {
        std::string name;
        std::string bytes;
        uint64_t chars, breaks, longest;
        bool valid;
        LargeLineEnding ending;
        uint64_t text_start;
    };
    std::string block_edge = std::string(131070, 'x') + "\xE4\xB8\xAD\n"; // 中 across the 128 KiB read
    std::string cr_edge = std::string(131071, 'y') + "\r\nz"; // CR ends one read, LF starts the next
    const Case cases[] = {
        {"empty", "", 0, 0, 0, true, LargeLineEnding::Lf, 0},
        {"no line feed", "abc", 3, 0, 3, true, LargeLineEnding::Lf, 0},
        {"crlf first", "ab\r\ncd\nef", 9, 2, 3, true, LargeLineEnding::CrLf, 0},
        {"bom", "\xEF\xBB\xBFh\xC3\xA9\n", 3, 1, 3, true, LargeLineEnding::Lf, 3},
        {"one invalid byte",
         "a\xFF"
         "b\n",
         4, 1, 3, false, LargeLineEnding::Lf, 0},
        {"cut char at the real end", "ab\xE4\xB8", 3, 0, 4, false, LargeLineEnding::Lf, 0},
        {"char across a read block", block_edge, 131072, 1, 131073, true, LargeLineEnding::Lf, 0},
        {"cr lf across a read block", cr_edge, 131074, 1, 131072, true, LargeLineEnding::CrLf, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "f", c.bytes);
        auto text = open_large(dir / "f");
        EXPECT_EQ(text->len_chars(), c.chars);
        EXPECT_EQ(text->len_line_breaks(), c.breaks);
        EXPECT_EQ(text->file().longest_line, c.longest);
        EXPECT_EQ(text->file().valid_utf8, c.valid);
        EXPECT_EQ(text->file().line_ending, c.ending);
        EXPECT_EQ(text->file().text_start, c.text_start);
        EXPECT_EQ(text->file().has_bom, c.text_start == 3);
        EXPECT_EQ(text->piece_count(), c.bytes.size() > c.text_start ? 1u : 0u);
    }
}

TEST(LineIndex, CheckpointAfterEverySixtyFourthLine) {
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "line\n";
    TempDir dir;
    write_file(dir / "f", bytes);
    auto text = open_large(dir / "f");
    std::vector<uint64_t> lines;
    for (const LineCheckpoint& c : text->file().checkpoints)
        lines.push_back(c.lines_before);
    EXPECT_EQ(lines, (std::vector<uint64_t>{0, 64, 128, 192}));
}

TEST(LineIndex, FastValidityAndCountAgreeWithTheDecoder) {
    const std::string_view samples[] = {
        "",
        "abc",
        "é中😀",
        "\xC0\x80",
        "\xC2",
        "\xE0\x9F\xBF",
        "\xE0\xA0\x80",
        "\xED\xA0\x80",
        "\xED\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\x80",
        "a\xE4\xB8",
        "12345678\xE4\xB8\xAD"
        "12345678",
    };
    for (std::string_view s : samples) {
        EXPECT_EQ(count_chars_lossy(s), zand::platform::utf8_char_count(s)) << testing::PrintToString(s);
    }
    std::mt19937_64 rng(9);
    const unsigned char alphabet[] = {'a',  '\n', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF,
                                      0xE0, 0xE4, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF, 0xC0};
    // Mostly valid text with a few random bytes, so both answers come up
    // often, at lengths that cross the 32-byte steps of the vector check.
    static const char* const chars[] = {"a", "\n", "é", "中", "😀", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        size_t len = rng() % 100;
        for (size_t k = 0; k < len; ++k)
            s += chars[rng() % std::size(chars)];
        for (size_t k = 0, bad = rng() % 3; k < bad && !s.empty(); ++k)
            s[rng() % s.size()] = char(alphabet[rng() % std::size(alphabet)]);
        ASSERT_EQ(count_chars_lossy(s), zand::platform::utf8_char_count(s)) << testing::PrintToString(s);
    }
    // Plain random bytes, mostly above 0x7F: nearly every block is invalid.
    for (int i = 0; i < 5000; ++i) {
        std::string s(rng() % 200, '\0');
        for (char& c : s)
            c = char(rng() % 4 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
        ASSERT_EQ(count_chars_lossy(s), zand::platform::utf8_char_count(s)) << testing::PrintToString(s);
    }
}

// A file without line feeds, invalid bytes and chars of every length among
// its text: checkpoints inside the one line keep every lookup to one stretch
// of at most CHECKPOINT_GAP bytes, and the lookups agree with the text.
TEST(LineIndex, LongLinesGetCheckpointsInside) {
    std::mt19937_64 rng(12);
    static const char* const pieces[] = {"a", "é", "中", "😀", "\xFF", "\xE4\xB8", "\r"};
    std::string text;
    while (text.size() < (1u << 20))
        text += pieces[rng() % std::size(pieces)];
    text += "\nlast";
    TempDir dir;
    write_file(dir / "f", text);
    auto large = open_large(dir / "f");
    ReferenceIndex ref(text);
    const OriginalFile& file = large->file();
    expect_mid_line_checkpoints(file.checkpoints, file.mid_line_checkpoints, ref, text);
    EXPECT_GE(file.mid_line_checkpoints.size(), 15u);

    // Char offset → byte, compared with a decoding of the whole text.
    std::vector<uint64_t> char_bytes;
    for (size_t pos = 0; pos < text.size(); pos += zand::platform::utf8_decode(text, pos).len)
        char_bytes.push_back(pos);
    char_bytes.push_back(text.size());
    ASSERT_EQ(large->len_chars() + 1, char_bytes.size());
    for (int i = 0; i < 200; ++i) {
        uint64_t c = rng() % (large->len_chars() + 1);
        uint64_t read_before = original_file_bytes_read();
        auto [byte, breaks] = ok(file.walk_to_char(c));
        EXPECT_LE(original_file_bytes_read() - read_before, CHECKPOINT_GAP + WALK_BLOCK);
        ASSERT_EQ(byte, char_bytes[c]) << "char " << c;
        ASSERT_EQ(breaks, c > char_bytes.size() - 6 ? 1u : 0u) << "char " << c;
    }
    EXPECT_EQ(ok(large->line_to_char(1)).char_offset, large->len_chars() - 4);
    EXPECT_EQ(ok(large->char_to_line(large->len_chars() - 5)), 0u);
}
