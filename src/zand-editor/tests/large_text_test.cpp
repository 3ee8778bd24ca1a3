#include "zand-editor/testing/large_text_fixture.h"

#include "zand-editor/document_text.h"
#include "zand-editor/large_piece_tree.h"

#include <atomic>
#include <cstring>
#include <numeric>
#include <sys/stat.h>
#include <thread>

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::u32_to_utf8;
using zand::platform::utf8_to_u32;

namespace {

struct SmallFile {
    TempDir dir;
    std::unique_ptr<LargeText> text;
    explicit SmallFile(std::string_view bytes) {
        write_file(dir / "f", bytes);
        text = open_large(dir / "f");
    }
    std::filesystem::path path() const { return dir / "f"; }
};

std::string whole(const LargeText& t) {
    return ok(t.range_to_string(0, t.len_chars()));
}

// Bytes each char of the text takes where it is stored (an invalid sequence
// its own length, not that of the U+FFFD it reads as).
std::vector<uint8_t> char_widths(std::string_view text) {
    std::vector<uint8_t> widths;
    zand::platform::utf8_for_each(text,
                                  [&](char32_t, size_t, size_t len) { widths.push_back(uint8_t(len)); });
    return widths;
}

// The line texts of a model the way large-text reads give them.
std::vector<std::u32string> model_lines(const std::u32string& model) {
    std::vector<std::u32string> lines{{}};
    for (char32_t c : model) {
        if (c == U'\n') {
            if (!lines.back().empty() && lines.back().back() == U'\r') lines.back().pop_back();
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace

TEST(LargeText, RandomEditsMatchAStringModel) {
    std::mt19937_64 rng(3);
    // Invalid bytes in the first 32 KiB only: lookups in blocks that hold
    // them decode char by char, and the test is to stay quick.
    std::string initial = random_lines(rng, 32768, true) + random_lines(rng, 270000, false);
    SmallFile f(initial);
    LargeText& t = *f.text;
    std::u32string model = utf8_to_u32(initial);
    std::vector<uint8_t> widths = char_widths(initial);
    static const char* const inserts[] = {"a", "xy", "\n", "é\n中", "\r\n", "😀", "line\nline\n", ""};
    // Edits the model in place: large fresh copies would cost more than the
    // text under test.
    auto model_replace = [&](uint64_t at, uint64_t removed, std::string_view text) {
        model.replace(at, removed, utf8_to_u32(text));
        std::vector<uint8_t> added = char_widths(text);
        widths.erase(widths.begin() + ptrdiff_t(at), widths.begin() + ptrdiff_t(at + removed));
        widths.insert(widths.begin() + ptrdiff_t(at), added.begin(), added.end());
    };

    for (int step = 0; step < 5000; ++step) {
        if (rng() % 3 != 0) {
            uint64_t at = rng() % (model.size() + 1);
            uint64_t removed = rng() % 4 == 0 ? rng() % 200 : rng() % 3;
            removed = std::min<uint64_t>(removed, model.size() - at);
            std::string text = inserts[rng() % std::size(inserts)];
            if (rng() % 8 == 0) {
                // Take out just what stands between two invalid chars, which
                // brings their bytes together.
                size_t p = model.find(U'\uFFFD', at);
                size_t q = p == std::u32string::npos ? p : model.find(U'\uFFFD', p + 1);
                if (q != std::u32string::npos && q - p - 1 <= 200) {
                    at = p + 1;
                    removed = q - p - 1;
                    text.clear();
                }
            }
            ok(t.replace(at, removed, text));
            model_replace(at, removed, text);
        } else {
            // A batch of sorted, non-overlapping edits over the unchanged
            // text, each removing a few chars, so the text keeps its size.
            size_t n = 2 + rng() % 4;
            std::vector<uint64_t> starts;
            for (size_t i = 0; i < n; ++i)
                starts.push_back(rng() % (model.size() + 1));
            std::ranges::sort(starts);
            std::vector<uint64_t> cuts;
            for (size_t i = 0; i < n; ++i) {
                uint64_t limit = i + 1 < n ? starts[i + 1] : model.size();
                cuts.push_back(starts[i]);
                cuts.push_back(std::min<uint64_t>(limit, starts[i] + rng() % 20));
            }
            std::vector<LargeEdit> edits;
            for (size_t i = 0; i < n; ++i)
                edits.push_back({cuts[2 * i], cuts[2 * i + 1], inserts[rng() % std::size(inserts)]});
            ok(t.apply_sorted_edits(edits));
            // The same edits one by one, from the last to the first.
            for (size_t i = n; i-- > 0;)
                model_replace(edits[i].start, edits[i].end - edits[i].start, edits[i].text);
        }
        ASSERT_EQ(t.len_chars(), model.size()) << "step " << step;
        if (step % 250 != 0) continue;
        ASSERT_TRUE(t.check_invariants()) << "step " << step;
        ASSERT_EQ(whole(t), u32_to_utf8(model)) << "step " << step;
        std::vector<std::u32string> lines = model_lines(model);
        ASSERT_EQ(t.len_lines(), lines.size());
        uint64_t line_start = 0;
        std::vector<uint64_t> starts;
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i] == U'\n') starts.push_back(i + 1);
        for (int probe = 0; probe < 40; ++probe) {
            uint64_t line = rng() % lines.size();
            line_start = line == 0 ? 0 : starts[line - 1];
            ASSERT_EQ(ok(t.line_to_char(line)).char_offset, line_start)
                << "step " << step << " line " << line;
            ASSERT_EQ(ok(t.read_line(line)), u32_to_utf8(lines[line])) << "step " << step << " line " << line;
            ASSERT_EQ(ok(t.line_len_chars(line)), lines[line].size());
            uint64_t c = rng() % (model.size() + 1);
            uint64_t expected = uint64_t(std::upper_bound(starts.begin(), starts.end(), c) - starts.begin());
            ASSERT_EQ(ok(t.char_to_line(c)), expected) << "step " << step << " char " << c;
            uint64_t e = std::min<uint64_t>(model.size(), c + rng() % 300);
            ASSERT_EQ(ok(t.range_to_string(c, e)), u32_to_utf8(model.substr(c, e - c)));
            ASSERT_EQ(
                ok(t.range_byte_len(c, e)),
                std::accumulate(widths.begin() + ptrdiff_t(c), widths.begin() + ptrdiff_t(e), uint64_t(0)));
        }
    }
}

TEST(LargeText, TypingExtendsOneAddPiece) {
    SmallFile f("0123456789\n");
    LargeText& t = *f.text;
    ok(t.replace(4, 0, "a"));
    ok(t.replace(5, 0, "b"));
    ASSERT_EQ(t.piece_count(), 3u);
    EXPECT_EQ(t.pieces()[1], (LargePiece{0, 2, 2, 0, 0, 0, PieceKind::Add}));
    ok(t.replace(6, 0, "c"));
    EXPECT_EQ(t.piece_count(), 3u);
    // Typing elsewhere, then back at the end of that piece, starts a new one.
    ok(t.replace(0, 0, "z"));
    ok(t.replace(8, 0, "d"));
    EXPECT_EQ(t.piece_count(), 5u);
    EXPECT_EQ(whole(t), "z0123abcd456789\n");
}

TEST(LargeText, DeletingEverythingLeavesOneEmptyLine) {
    SmallFile f("ab\ncd\r\nef");
    LargeText& t = *f.text;
    ok(t.replace(1, 0, "X\n"));
    ok(t.replace(0, t.len_chars(), ""));
    EXPECT_EQ(t.piece_count(), 0u);
    EXPECT_EQ(t.len_chars(), 0u);
    EXPECT_EQ(t.len_lines(), 1u);
    EXPECT_EQ(ok(t.read_line(0)), "");
    EXPECT_EQ(ok(t.line_to_char(5)), (LargeLinePosition{0, 0, 0}));
    EXPECT_EQ(ok(t.char_to_line(0)), 0u);
}

TEST(LargeText, PieceMapping) {
    SmallFile f("abcdefgh");
    LargeText& t = *f.text;
    const LargeEdit edits[] = {{2, 4, "X"}, {6, 6, "Y"}};
    ok(t.apply_sorted_edits(edits));
    EXPECT_EQ(whole(t), "abXefYgh");

    SmallFile g("ab\r\ncd");
    EXPECT_EQ(ok(g.text->line_to_char(1)).char_offset, 4u);
    EXPECT_EQ(ok(g.text->read_line(0)), "ab");
    EXPECT_EQ(ok(g.text->read_line(1)), "cd");
    EXPECT_EQ(ok(g.text->char_to_line(6)), 1u);
    EXPECT_EQ(ok(g.text->char_to_piece(6)), (std::pair<size_t, uint64_t>{1, 0}));

    // A line whose LF ends a piece starts at the next piece.
    ok(g.text->replace(4, 0, "Z"));
    ASSERT_EQ(g.text->piece_count(), 3u);
    EXPECT_EQ(ok(g.text->line_to_char(1)), (LargeLinePosition{1, 0, 4}));
    // Splitting at a piece start changes nothing.
    EXPECT_EQ(ok(g.text->split_at(4)), 1u);
    EXPECT_EQ(g.text->piece_count(), 3u);
    // A deletion inside one piece leaves two around the gap.
    SmallFile h("0123456789");
    ok(h.text->replace(3, 4, ""));
    EXPECT_EQ(h.text->piece_count(), 2u);
    EXPECT_EQ(whole(*h.text), "012789");
}

TEST(LargeText, LineReadsDropOnlyACrBeforeAnLf) {
    struct Case {
        std::string bytes;
        uint64_t line;
        std::string text;
    };
    const Case cases[] = {
        {"\r\nx", 0, ""},         // a line of only CR LF is empty
        {"ab\r", 0, "ab\r"},      // the last line has no LF: its CR stays
        {"a\nb\r\r\n", 1, "b\r"}, // one CR goes with the LF
        {"a\r\n\r", 1, "\r"},
    };
    for (const Case& c : cases) {
        SmallFile f(c.bytes);
        EXPECT_EQ(ok(f.text->read_line(c.line)), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(ok(f.text->line_len_chars(c.line)), c.text.size()) << testing::PrintToString(c.bytes);
    }
    // Deleting exactly one whole piece removes it without splits.
    SmallFile g("abcdef");
    ok(g.text->replace(3, 0, "XY"));
    ok(g.text->replace(1, 0, "Z"));
    ASSERT_EQ(g.text->piece_count(), 5u);
    ok(g.text->replace(4, 2, ""));
    EXPECT_EQ(g.text->piece_count(), 4u);
    EXPECT_EQ(whole(*g.text), "aZbcdef");
}

TEST(LargeText, ByteOrderMarkIsNotText) {
    SmallFile f("\xEF\xBB\xBF"
                "ab\ncd");
    EXPECT_EQ(f.text->file().text_start, 3u);
    EXPECT_EQ(f.text->len_chars(), 5u);
    EXPECT_EQ(ok(f.text->line_to_char(1)).char_offset, 3u);
    EXPECT_EQ(ok(f.text->read_line(1)), "cd");
    EXPECT_EQ(whole(*f.text), "ab\ncd");
}

TEST(LargeText, InvalidBytesCountOneCharPerSubpart) {
    // E0 80: two subparts; F0 9F 98: one cut sequence; then valid text.
    SmallFile f("a\xE0\x80z\xF0\x9F\x98\nb");
    EXPECT_EQ(f.text->len_chars(), 7u);
    EXPECT_EQ(ok(f.text->line_to_char(1)).char_offset, 6u);
    EXPECT_EQ(ok(f.text->read_line(0)), "a\uFFFD\uFFFDz\uFFFD");
    EXPECT_EQ(ok(f.text->line_len_chars(0)), 5u);
    EXPECT_EQ(ok(f.text->range_to_string(1, 3)), "\uFFFD\uFFFD");
}

TEST(LargeText, InvalidBytesThatAnEditBringsTogetherStayTheirOwnChars) {
    // E4 B8 (a cut char) and AD (a stray continuation) would make 中 if they
    // met: each piece keeps counting and reading its own.
    SmallFile f("a\xE4\xB8X\xAD"
                "b\nc\xE4\n\xB8\xAD"
                "d");
    LargeText& t = *f.text;
    ASSERT_EQ(t.len_chars(), 12u);
    ok(t.replace(2, 1, ""));
    ok(t.replace(7, 1, ""));
    ASSERT_EQ(t.len_chars(), 10u);
    EXPECT_EQ(whole(t), "a\uFFFD\uFFFDb\nc\uFFFD\uFFFD\uFFFDd");
    EXPECT_EQ(ok(t.read_line(0)), "a\uFFFD\uFFFDb");
    EXPECT_EQ(ok(t.line_len_chars(0)), 4u);
    EXPECT_EQ(ok(t.read_line(1)), "c\uFFFD\uFFFD\uFFFDd");
    EXPECT_EQ(ok(t.line_len_chars(1)), 5u);
    EXPECT_EQ(ok(t.range_to_string(1, 3)), "\uFFFD\uFFFD");
    EXPECT_EQ(ok(t.range_to_string(6, 9)), "\uFFFD\uFFFD\uFFFD");
}

TEST(LargeText, ReadsAcrossA16KiBBlock) {
    // A 4-byte char whose first two bytes end a 16 KiB block.
    std::string bytes = std::string(16382, 'a') + "\xF0\x9F\x98\x80" + "b\nnext";
    SmallFile f(bytes);
    char buf[16384];
    const OriginalFile& file = f.text->file();
    std::string_view first = ok(file.read_at(0, buf, sizeof buf));
    EXPECT_EQ(first.size(), 16382u);
    std::string_view second = ok(file.read_at(16382, buf, sizeof buf));
    EXPECT_EQ(second.substr(0, 4), "\xF0\x9F\x98\x80");
    EXPECT_EQ(f.text->len_chars(), 16382u + 1 + 2 + 4);
    EXPECT_EQ(ok(f.text->line_to_char(1)).char_offset, 16385u);
    EXPECT_EQ(ok(f.text->char_to_line(16384)), 0u);
    EXPECT_EQ(ok(f.text->char_to_line(16385)), 1u);
    EXPECT_EQ(ok(f.text->read_line(1)), "next");
    // Past the end nothing; a 1-byte block holding a lead byte keeps it.
    EXPECT_TRUE(ok(file.read_at(bytes.size(), buf, sizeof buf)).empty());
    EXPECT_EQ(ok(file.read_at(16382, buf, 1)).size(), 1u);
    EXPECT_EQ(ok(file.read_at(16381, buf, 1)).size(), 1u);
}

// A walk that expects to stop after some bytes starts at the largest block
// when it expects to go that far, reads no block past them, then starts
// over at the first block size; the chunks still add up to the text.
TEST(LargeText, WalksReadNoFurtherThanTheyExpectToGo) {
    std::string bytes;
    while (bytes.size() < 700000)
        bytes += "0123456789abcde\n";
    SmallFile f(bytes);
    for (uint64_t expected : {uint64_t(300000), uint64_t(100), UINT64_MAX}) {
        std::vector<size_t> sizes;
        size_t total = 0;
        f.text->scan_chunks(
            ok(f.text->line_to_char(0)),
            [&](std::string_view chunk) {
                sizes.push_back(chunk.size());
                total += chunk.size();
                return true;
            },
            expected);
        EXPECT_EQ(total, bytes.size()) << expected;
        sizes.resize(8);
        if (expected == 300000) {
            EXPECT_EQ(sizes, (std::vector<size_t>{131072, 131072, 37856, 4096, 8192, 16384, 32768, 65536}));
        } else if (expected == 100) {
            EXPECT_EQ(sizes, (std::vector<size_t>{4096, 4096, 8192, 16384, 32768, 65536, 131072, 131072}));
        } else {
            EXPECT_EQ(sizes, (std::vector<size_t>{4096, 8192, 16384, 32768, 65536, 131072, 131072, 131072}));
        }
    }
}

TEST(LargeText, LongLinesAreCutAtTheLimitOnACharBoundary) {
    SmallFile f("0123456\xE4\xB8\xAD"
                "89\r\nab\r\nxy\r\r\n");
    LargeText& t = *f.text;
    ASSERT_EQ(t.file().longest_line, 13u);
    const std::pair<uint64_t, std::string> cases[] = {{12, "0123456\xE4\xB8\xAD"
                                                           "89"},
                                                      {10, "0123456\xE4\xB8\xAD"},
                                                      {9, "0123456"},
                                                      {8, "0123456"}};
    for (const auto& [limit, expected] : cases) {
        t.set_line_limit(limit); // the file's longest line is past it
        ok(t.replace(0, 0, "")); // no change
        EXPECT_EQ(ok(t.read_line(0)), expected) << "limit " << limit;
        EXPECT_EQ(ok(t.read_line(1)), "ab");
    }
    t.set_line_limit(3);
    EXPECT_EQ(ok(t.read_line(2)), "xy\r"); // a cut line keeps its CR
    t.set_line_limit(13);                  // no line is past it: lines read whole
    EXPECT_EQ(ok(t.read_line(0)), "0123456\xE4\xB8\xAD"
                                  "89");
    EXPECT_EQ(ok(t.read_line(2)), "xy\r");
    ok(t.replace(0, 0, "-"));
    EXPECT_EQ(ok(t.read_line(0)), "-0123456\xE4\xB8\xAD"
                                  "89");

    std::string scratch;
    EXPECT_EQ(large_line_segment_text("abc\r", true, 4, scratch), "abc\r");
    EXPECT_EQ(large_line_segment_text("abc\r", true, 5, scratch), "abc");
    EXPECT_EQ(large_line_segment_text("abc\r", false, 5, scratch), "abc\r");
    EXPECT_EQ(large_line_segment_text("ab", true, 0, scratch), "");
    EXPECT_EQ(large_line_segment_text("a\xFF", true, 9, scratch), "a\uFFFD");
}

TEST(LargeText, RangeByteLength) {
    SmallFile f("aé中\n😀");
    EXPECT_EQ(ok(f.text->range_byte_len(2, 2)), 0u);
    EXPECT_EQ(ok(f.text->range_byte_len(3, 1)), 0u);
    EXPECT_EQ(ok(f.text->range_byte_len(1, 3)), 5u);
    EXPECT_EQ(ok(f.text->range_byte_len(3, 99)), 5u);
}

TEST(LargeText, LooksBinary) {
    auto with_nul_at = [](size_t at) {
        std::string s(9000, 'a');
        s[at] = '\0';
        return s;
    };
    EXPECT_TRUE(looks_binary(with_nul_at(8191)));
    EXPECT_FALSE(looks_binary(with_nul_at(8192)));
    EXPECT_FALSE(looks_binary(std::string("\xFF\xFE"
                                          "a\0b\0",
                                          6)));
    EXPECT_FALSE(looks_binary(std::string("\xFE\xFF\0a", 4)));
    EXPECT_FALSE(looks_binary(""));
}

TEST(LargeText, CompleteLengthOfBlockEnds) {
    EXPECT_EQ(zand::platform::utf8_complete_len("\xE4\xB8"), 0u);
    EXPECT_EQ(zand::platform::utf8_complete_len("A\xE4\xB8\xAD"), 4u);
}

TEST(LargeText, OriginalChangedOnDisk) {
    std::string bytes = random_lines(*std::make_unique<std::mt19937_64>(5), 10000, false);
    auto stat_of = [](const std::filesystem::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st;
    };
    {
        SmallFile f(bytes);
        EXPECT_FALSE(f.text->original_changed());
        write_file(f.path(), "appended\n", O_APPEND);
        EXPECT_FALSE(f.text->original_changed()) << "a pure append";
    }
    {
        SmallFile f(bytes);
        std::string grown = bytes;
        grown[grown.size() - 10] ^= 1;
        grown += "more";
        // Rewrite in place so the kept descriptor sees the new bytes.
        write_file(f.path(), grown, 0);
        EXPECT_TRUE(f.text->original_changed()) << "grew and its old tail differs";
    }
    {
        SmallFile f(bytes);
        struct stat before = stat_of(f.path());
        std::string same_size = bytes;
        same_size[0] ^= 1;
        write_file(f.path(), same_size, 0);
        timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, f.path().c_str(), times, 0);
        EXPECT_FALSE(f.text->original_changed()) << "same size and time are taken as unchanged";
        times[1].tv_sec += 5;
        ::utimensat(AT_FDCWD, f.path().c_str(), times, 0);
        EXPECT_TRUE(f.text->original_changed()) << "same size, new time";
    }
    {
        SmallFile f(bytes);
        write_file(f.path(), bytes.substr(0, 100), O_TRUNC);
        EXPECT_TRUE(f.text->original_changed()) << "shrunk";
    }
}

TEST(LargeText, CloneReadsThroughItsOwnDescriptor) {
    SmallFile f("one\ntwo\nthree\n");
    ok(f.text->replace(0, 0, "zero\n"));
    auto clone = f.text->try_clone();
    ASSERT_TRUE(clone.has_value());
    LargeText& c = **clone;
    EXPECT_NE(c.file().fd.get(), f.text->file().fd.get());
    EXPECT_GE(c.file().fd.get(), 3);
    EXPECT_TRUE(::fcntl(c.file().fd.get(), F_GETFD) & FD_CLOEXEC);
    f.text.reset(); // closes the original descriptor
    EXPECT_EQ(whole(c), "zero\none\ntwo\nthree\n");
    EXPECT_EQ(ok(c.read_line(2)), "two");
    ok(c.replace(0, 5, ""));
    EXPECT_EQ(whole(c), "one\ntwo\nthree\n");
}

TEST(LargeText, OneLineCacheServesRepeatReadsUntilAnEdit) {
    SmallFile f("zero\nseven\nlast");
    LargeText& t = *f.text;
    EXPECT_EQ(ok(t.read_line(1)), "seven");
    // The file changes underneath: a cached line does not see it.
    write_file(f.path(), "zero\nSEVEN\nlast", 0);
    EXPECT_EQ(ok(t.line_len_chars(1)), 5u);
    EXPECT_EQ(ok(t.read_line(1)), "seven");
    ok(t.replace(0, 0, "x"));
    EXPECT_EQ(ok(t.read_line(1)), "SEVEN");
}

TEST(LargeText, GrownFileIsTakenInUpToItsLastWholeChar) {
    std::string start;
    for (int i = 0; i < 300; ++i)
        start += "line " + std::to_string(i) + "\n";
    start += "open";
    SmallFile f(start);
    LargeText& t = *f.text;
    write_file(f.path(), " end\nnext \xE4\xB8", O_APPEND); // the last char is cut
    ASSERT_TRUE(t.extend_grown_file());
    EXPECT_EQ(whole(t), start + " end\nnext ");
    EXPECT_EQ(t.len_lines(), 302u);
    EXPECT_EQ(ok(t.read_line(300)), "open end");
    EXPECT_EQ(t.file().longest_line, 8u);
    write_file(f.path(), "\xAD\n", O_APPEND);
    ASSERT_TRUE(t.extend_grown_file());
    EXPECT_EQ(ok(t.read_line(301)), "next 中");
    EXPECT_EQ(t.len_chars(), zand::platform::utf8_char_count(start + " end\nnext 中\n"));
    EXPECT_FALSE(t.original_changed());
    // Every checkpoint, old or new, is a true line start; the tail is a
    // fresh build's.
    std::string now = start + " end\nnext 中\n";
    ReferenceIndex ref(now);
    for (const LineCheckpoint& c : t.file().checkpoints) {
        EXPECT_EQ(ref.line_bytes[c.lines_before], c.byte_offset);
        EXPECT_EQ(ref.line_chars[c.lines_before], c.char_offset);
    }
    EXPECT_EQ(t.file().tail, open_large(f.path())->file().tail);

    EXPECT_FALSE(t.extend_grown_file()) << "nothing new";
    write_file(f.path(), "\xFF\n", O_APPEND);
    EXPECT_FALSE(t.extend_grown_file()) << "not UTF-8";
    SmallFile g("abc\n");
    ok(g.text->replace(0, 0, "x"));
    write_file(g.path(), "more\n", O_APPEND);
    EXPECT_FALSE(g.text->extend_grown_file()) << "edited";
}

namespace {

// 200 lines of 1,000 bytes, and a large text over them.
struct HundredKFile {
    TempDir dir;
    std::string bytes;
    std::unique_ptr<LargeText> text;
    HundredKFile() {
        for (int i = 0; i < 200; ++i)
            bytes += std::string(999, char('a' + i % 26)) + "\n";
        write_file(dir / "f", bytes);
        text = open_large(dir / "f");
    }
    std::filesystem::path path() const { return dir / "f"; }
};

} // namespace

// A file truncated underneath: whatever reads past its new end gets an error
// naming the call and the file, never a shorter text; an edit that cannot
// read changes nothing; what lies before the cut still reads.
TEST(LargeText, ReadsOfATruncatedFileAreErrors) {
    HundredKFile f;
    LargeText& t = *f.text;
    ASSERT_EQ(::truncate(f.path().c_str(), 100000), 0);

    auto whole_text = t.range_to_string(0, t.len_chars());
    ASSERT_FALSE(whole_text.has_value());
    EXPECT_EQ(whole_text.error().call(), "pread");
    EXPECT_EQ(whole_text.error().path(), f.path().string());
    EXPECT_FALSE(t.read_line(150).has_value());
    EXPECT_FALSE(t.char_to_line(150500).has_value());
    EXPECT_FALSE(t.hold_range(0, 150000).has_value());
    EXPECT_EQ(ok(t.range_to_string(5000, 5010)), f.bytes.substr(5000, 10));
    EXPECT_EQ(ok(t.read_line(3)), std::string(999, 'd'));

    // Two edits, the second past the cut: the first is not made either.
    const LargeEdit edits[] = {{10, 20, "x"}, {150000, 150010, "y"}};
    EXPECT_FALSE(t.apply_sorted_edits(edits).has_value());
    EXPECT_EQ(t.piece_count(), 1u);
    EXPECT_EQ(t.len_chars(), f.bytes.size());
    EXPECT_FALSE(t.replace(150000, 0, "z").has_value());
    EXPECT_EQ(t.piece_count(), 1u);
    ok(t.replace(10, 10, "x"));
    EXPECT_EQ(ok(t.range_to_string(0, 30)), f.bytes.substr(0, 10) + "x" + f.bytes.substr(20, 19));

    // Through the document: copies fail, views show what they can.
    DocumentText doc(std::move(f.text));
    EXPECT_FALSE(doc.read_range(0, UINT64_MAX).has_value());
    EXPECT_EQ(doc.slice_string(140000, 140010), "");
    EXPECT_EQ(doc.line_text(190), "");
    EXPECT_EQ(doc.line_text(2), std::string(999, 'c'));
    bool too_long = false;
    const Replacement everything[] = {{0, 199000, "all"}};
    SelectionTextsLimited walk(doc, everything, too_long);
    EXPECT_FALSE(walk.next().has_value());
    ASSERT_TRUE(walk.error().has_value());
    EXPECT_FALSE(too_long);
}

// A descriptor whose reads fail (here one that names a folder) gives each
// read its error, with the system's code.
TEST(LargeText, ReadsThroughAFailingDescriptorAreErrors) {
    HundredKFile f;
    LargeText& t = *f.text;
    int folder = ::open(f.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_GE(::dup2(folder, t.file().fd.get()), 0);
    ::close(folder);
    for (auto result : {t.range_to_string(0, 10), t.read_line(5)}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code(), EISDIR);
        EXPECT_EQ(result.error().describe(), "pread " + f.path().string() + ": " + strerror(EISDIR));
    }
    EXPECT_FALSE(t.line_len_chars(5).has_value());
    EXPECT_FALSE(t.line_to_char(70).has_value());
    EXPECT_FALSE(t.replace(500, 1, "x").has_value());
    EXPECT_EQ(t.piece_count(), 1u);
}

// After 20,000 scattered edits, one more edit and a lookup visit a number of
// tree nodes that grows with the logarithm of the pieces, not with them.
TEST(LargeText, EditsAndLookupsAmongManyPiecesStayLogarithmic) {
    SmallFile f(std::string(4000, 'q') + "\n");
    LargeText& t = *f.text;
    std::mt19937_64 rng(8);
    for (int i = 0; i < 20000; ++i)
        ok(t.replace(rng() % (t.len_chars() + 1), i % 3 == 0 ? 1 : 0, i % 2 ? "ab" : "\n"));
    ASSERT_GT(t.piece_count(), 20000u);
    ASSERT_TRUE(t.check_invariants());
    uint64_t most = 0;
    for (int i = 0; i < 50; ++i) {
        uint64_t before = large_detail::piece_tree_steps();
        ok(t.replace(rng() % t.len_chars(), 1, "z"));
        ok(t.char_to_line(rng() % t.len_chars()));
        most = std::max(most, large_detail::piece_tree_steps() - before);
    }
    // About 16 passes down a tree some 30 nodes deep; a walk over the pieces
    // would take more than 20,000 steps.
    EXPECT_LT(most, 1000u);
}

// Several threads reading one text at once: line reads share the one-line
// cache under its lock, position lookups read the file by position.
TEST(LargeTextThreads, ConcurrentReadsAgree) {
    std::mt19937_64 rng(4);
    std::string bytes = random_lines(rng, 300000, false);
    SmallFile f(bytes);
    LargeText& t = *f.text;
    ok(t.replace(100, 0, "inserted\nlines\n"));
    std::string now = whole(t);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        size_t lf = now.find('\n', start);
        std::string line = now.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            std::mt19937_64 local(k);
            for (int i = 0; i < 300; ++i) {
                uint64_t line = local() % lines.size();
                auto text = t.read_line(line);
                auto chars = t.line_len_chars(line);
                auto start = t.line_to_char(line);
                if (!text || *text != lines[line] || !chars || !start) ++wrong;
                if (start && ok(t.char_to_line(start->char_offset)) != line) ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
