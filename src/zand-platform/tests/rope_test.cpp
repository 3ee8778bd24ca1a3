/*
 * Checks Rope, its iterators and RopeBuilder against simple models made of ordinary strings.
 * Random texts and edits are applied to a rope and to a model side by side, and expect_matches
 * then compares lengths, offset conversions, lines, iteration, slices and equality. The models are
 * mostly UTF-32 strings, because edit offsets count chars while the stored text is UTF-8. Much of
 * the input aims at the edges between leaves, where a CR LF pair or a long char could be cut.
 * Later tests keep copies of a rope while the original is edited, once from a second thread, and
 * require the copies to stay the same.
 */
#include "zand-platform/rope.h"

#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace zand::platform;

namespace {

// Pieces weighted towards line breaks and multi-byte chars so CR LF pairs and
// chars of every length land on leaf edges often.
const char* const PIECES[] = {
    "a", "b", "c", " ", "\n", "\r", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "xyz"};

// The count is in pieces, not chars or bytes: one piece adds one to three chars and one to four
// bytes. A "\r" piece followed by a "\n" piece also forms a CR LF pair.
std::string random_text(std::mt19937& rng, size_t pieces) {
    std::string s;
    std::uniform_int_distribution<size_t> pick(0, std::size(PIECES) - 1);
    for (size_t i = 0; i < pieces; ++i)
        s += PIECES[pick(rng)];
    return s;
}

size_t model_byte(const std::string& m, size_t c) {
    return utf8_char_to_byte(m, c);
}

// Char offsets where each line starts (a break is LF, CR LF or a lone CR).
std::vector<size_t> model_line_starts(const std::u32string& u) {
    // Starting with 0 gives an empty text one line. In "a\r\nb" the CR is passed over because an
    // LF follows, so the starts are 0 and 3.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < u.size(); ++i) {
        if (u[i] == '\n' || (u[i] == '\r' && (i + 1 == u.size() || u[i + 1] != '\n')))
            starts.push_back(i + 1);
    }
    return starts;
}

// Lines with their breaks, as RopeLines returns them.
std::vector<std::string> model_lines(const std::string& m) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < m.size(); ++i) {
        cur += m[i];
        if (m[i] == '\n' || (m[i] == '\r' && (i + 1 == m.size() || m[i + 1] != '\n'))) {
            lines.push_back(cur);
            cur.clear();
        }
    }
    // The rest is added even when empty, so "a\n" gives "a\n" and "", and the number of lines
    // stays one above the number of breaks.
    lines.push_back(cur);
    return lines;
}

// Everything the rope answers, checked against the plain string.
void expect_matches(const Rope& r, const std::string& m, std::mt19937& rng) {
    // A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(r.check_invariants());
    ASSERT_EQ(r.to_string(), m);
    std::u32string u = utf8_to_u32(m);
    std::vector<size_t> starts = model_line_starts(u);
    ASSERT_EQ(r.len_bytes(), m.size());
    ASSERT_EQ(r.len_chars(), u.size());
    ASSERT_EQ(r.len_lines(), starts.size());

    // byte and line follow c through the text, and the loop includes c == u.size(), since the
    // position after the last char is a valid offset too.
    size_t byte = 0, line = 0;
    for (size_t c = 0; c <= u.size(); ++c) {
        while (line + 1 < starts.size() && starts[line + 1] <= c)
            ++line;
        ASSERT_EQ(r.char_to_byte(c), byte) << c;
        ASSERT_EQ(r.byte_to_char(byte), c) << byte;
        ASSERT_EQ(r.char_to_line(c), line) << c;
        ASSERT_EQ(r.byte_to_line(byte), line) << byte;
        if (c < u.size()) {
            size_t len = utf8_len(u[c]);
            if (len > 1) {
                // The last byte of a long char must map back to that char: for a four-byte char at
                // byte 8, byte 11 still gives c.
                ASSERT_EQ(r.byte_to_char(byte + len - 1), c); // inside a char
            }
            ASSERT_EQ(r.char_at(c), u[c]);
            byte += len;
        }
    }
    std::vector<std::string> lines = model_lines(m);
    for (size_t l = 0; l < starts.size(); ++l) {
        ASSERT_EQ(r.line_to_char(l), starts[l]) << l;
        ASSERT_EQ(r.line_to_byte(l), model_byte(m, starts[l])) << l;
        size_t with_break = utf8_char_count(lines[l]);
        std::string bare = lines[l];
        // A line holds at most one break, at its end, so this strips one byte, or two for CR LF,
        // and cannot reach into the text.
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r'))
            bare.pop_back();
        ASSERT_EQ(r.line_len_chars_with_break(l), with_break) << l;
        ASSERT_EQ(r.line_len_chars(l), utf8_char_count(bare)) << l;
        ASSERT_EQ(r.line_string(l), bare);
    }
    // One past the last line is accepted and means the end of the text.
    ASSERT_EQ(r.line_to_char(starts.size()), u.size());

    // Lines both ways from a random line.
    size_t l0 = std::uniform_int_distribution<size_t>(0, lines.size())(rng);
    RopeLines it = r.lines_at(l0);
    for (size_t l = l0; l < lines.size(); ++l)
        ASSERT_EQ(it.next(), lines[l]);
    ASSERT_EQ(it.next(), std::nullopt);
    // The failed next() must leave the iterator at the end, so that going back starts with the
    // last line and covers all of them, not just those before l0.
    for (size_t l = lines.size(); l-- > 0;)
        ASSERT_EQ(it.prev(), lines[l]);
    ASSERT_EQ(it.prev(), std::nullopt);
    // Turning round mid-way.
    if (lines.size() > 2) {
        ASSERT_EQ(it.next(), lines[0]);
        ASSERT_EQ(it.next(), lines[1]);
        // The iterator stands between lines, so turning round returns the line just passed once
        // more.
        ASSERT_EQ(it.prev(), lines[1]);
        ASSERT_EQ(it.next(), lines[1]);
        ASSERT_EQ(it.next(), lines[2]);
    }

    // Chars both ways from a random offset.
    size_t c0 = std::uniform_int_distribution<size_t>(0, u.size())(rng);
    RopeChars ch = r.chars_at(c0);
    std::u32string fwd, back;
    while (auto c = ch.next())
        fwd += *c;
    ASSERT_EQ(fwd, u.substr(c0));
    // The forward pass ended at the end of the text, so the way back collects the whole text in
    // reverse, not only the part before c0.
    while (auto c = ch.prev())
        back += *c;
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back, u);
    ASSERT_EQ(ch.char_pos(), 0u);

    // Chunks both ways from a random char boundary.
    size_t b0 = model_byte(m, c0);
    RopeChunks ck = r.chunks_at_byte(b0);
    std::string chunked;
    while (auto c = ck.next()) {
        ASSERT_FALSE(c->empty());
        chunked += *c;
    }
    // b0 may lie inside a leaf, in which case the first chunk has to be the rest of that leaf.
    ASSERT_EQ(chunked, m.substr(b0));
    std::string rev;
    std::vector<std::string_view> parts;
    while (auto c = ck.prev())
        parts.push_back(*c);
    // prev() hands out the last chunk first, but the bytes within a chunk keep their order, so the
    // chunks are joined from the back of the list.
    for (size_t i = parts.size(); i-- > 0;)
        rev += parts[i];
    ASSERT_EQ(rev, m);

    // Slices, and equality with ropes chunked differently.
    size_t s0 = std::uniform_int_distribution<size_t>(0, u.size())(rng);
    // Drawing from s0 upwards keeps the range in order, and an empty slice can occur.
    size_t s1 = std::uniform_int_distribution<size_t>(s0, u.size())(rng);
    std::string expect = m.substr(model_byte(m, s0), model_byte(m, s1) - model_byte(m, s0));
    ASSERT_EQ(r.slice_string(s0, s1), expect);
    Rope sl = r.slice(s0, s1);
    ASSERT_TRUE(sl.check_invariants());
    ASSERT_EQ(sl, expect);
    ASSERT_EQ(sl, Rope(expect));
    ASSERT_TRUE(r == Rope(m));
    ASSERT_TRUE(r == m);
    if (!m.empty()) {
        std::string other = m;
        // The changed byte may belong to a long char, which would leave invalid UTF-8, so the text
        // goes through utf8_lossy before a rope is made of it.
        other[other.size() / 2] = other[other.size() / 2] == 'q' ? 'r' : 'q';
        ASSERT_FALSE(r == Rope(utf8_lossy(other)));
    }
}

// A char offset on a leaf edge, or any offset when there is one leaf.
size_t leaf_edge(const Rope& r, std::mt19937& rng) {
    // byte_pos is read after next(), so an entry is the end of the chunk just returned and the
    // last entry is the end of the text.
    std::vector<size_t> edges;
    RopeChunks it = r.chunks();
    while (it.next())
        edges.push_back(it.byte_pos());
    size_t b = edges.empty() ? 0 : edges[std::uniform_int_distribution<size_t>(0, edges.size() - 1)(rng)];
    return r.byte_to_char(b);
}

} // namespace

TEST(Rope, EmptyAndSmallTexts) {
    Rope e;
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.len_lines(), 1u);
    EXPECT_EQ(e.line_to_char(1), 0u);
    EXPECT_EQ(e.char_to_line(0), 0u);
    RopeLines l = e.lines();
    EXPECT_EQ(l.next(), "");
    EXPECT_EQ(l.next(), std::nullopt);
    EXPECT_TRUE(e.check_invariants());
    EXPECT_TRUE(e == Rope(""));

    // A break belongs to the line it ends, so a text ending in a break has an empty last line. In
    // "\r\r\n\n" the first CR stands alone because another CR follows, and the second pairs with
    // the LF, which makes four lines.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\rc\n", {"a\r\n", "b\r", "c\n", ""}},
        {"\r\r\n\n", {"\r", "\r\n", "\n", ""}},
        {"\n\r", {"\n", "\r", ""}},
        {"x", {"x"}},
    };
    for (const Case& c : cases) {
        Rope r(c.text);
        std::vector<std::string> got;
        RopeLines it = r.lines();
        while (auto s = it.next())
            got.push_back(*s);
        EXPECT_EQ(got, c.lines) << c.text;
        EXPECT_EQ(r.len_lines(), c.lines.size());
    }
    // The LF of a CR LF is on its CR's line.
    Rope r("a\r\nb");
    EXPECT_EQ(r.char_to_line(1), 0u);
    EXPECT_EQ(r.char_to_line(2), 0u);
    EXPECT_EQ(r.char_to_line(3), 1u);
    EXPECT_EQ(r.line_len_chars(0), 1u);
    EXPECT_EQ(r.line_len_chars_with_break(0), 3u);
    // Invalid input becomes U+FFFD, one per maximal subpart.
    Rope bad(std::string_view("a\xF0\x9F\x98z\xFF", 6));
    // The three bytes F0 9F 98 are one char cut short and share a single U+FFFD, and FF gets its
    // own, so the six bytes become four chars.
    EXPECT_EQ(bad, "a\xEF\xBF\xBDz\xEF\xBF\xBD");
    EXPECT_EQ(bad.len_chars(), 4u);
}

// Document edits hand offsets through unchecked; past the end they clamp.
TEST(Rope, EditsPastTheEndClamp) {
    Rope r("ab\xC3\xA9");
    // The rope has three chars, so offset 10 becomes 3 and the insert acts as an append.
    r.insert(10, "x");
    EXPECT_EQ(r, "ab\xC3\xA9x");
    r.remove(2, 10);
    EXPECT_EQ(r, "ab");
    // A range wholly past the end and a range whose end lies before its start both remove nothing.
    r.remove(5, 9);
    r.remove(1, 0);
    EXPECT_EQ(r, "ab");
    // Both offsets clamp to 2, which turns the replace into an append of one CR LF pair.
    r.replace(7, 9, "\r\n");
    EXPECT_EQ(r, "ab\r\n");
    EXPECT_EQ(r.len_lines(), 2u);
    EXPECT_TRUE(r.check_invariants());
}

TEST(Rope, RandomEditsAgreeWithStringModel) {
    std::mt19937 rng(12345);
    // ~20 KiB: dozens of leaves on three levels. The model is indexed by char.
    std::u32string model = utf8_to_u32(random_text(rng, 8000));
    // The byte count is carried along by hand, so the length check after each step does not have
    // to encode the whole model again.
    size_t model_bytes = u32_to_utf8(model).size();
    Rope rope(u32_to_utf8(model));
    // Both bounds are included, so rnd(0, n) can also give the position after the last char.
    auto rnd = [&](size_t lo, size_t hi) { return std::uniform_int_distribution<size_t>(lo, hi)(rng); };
    auto bytes_of = [](std::u32string_view s) {
        size_t n = 0;
        for (char32_t c : s)
            n += utf8_len(c);
        return n;
    };
    auto insert = [&](size_t c, const std::string& t) {
        rope.insert(c, t);
        std::u32string u = utf8_to_u32(t);
        model.insert(c, u);
        model_bytes += t.size();
    };
    auto remove = [&](size_t a, size_t e) {
        rope.remove(a, e);
        // The bytes have to be counted before the erase, while the removed chars are still in the
        // model.
        model_bytes -= bytes_of(std::u32string_view(model).substr(a, e - a));
        model.erase(a, e - a);
    };

    for (int step = 0; step < 10000; ++step) {
        size_t n = model.size();
        int op = int(rnd(0, 99));
        // Out of 100 draws, 35 are small inserts, 30 small removals, 5 large changes, 8
        // replacements and 22 changes at a leaf edge.
        if (op < 35) {
            insert(rnd(0, n), random_text(rng, rnd(1, 6)));
        } else if (op < 65) {
            size_t a = rnd(0, n);
            remove(a, std::min(n, a + rnd(0, 8)));
        } else if (op < 70) {
            // Large insert or remove, spanning many leaves.
            if (n < 16000 || rnd(0, 1)) {
                // Below 16000 chars a large change is an insert, and above that it is one half of
                // the time, so large removals cannot use up the text.
                insert(rnd(0, n), random_text(rng, rnd(100, 3000)));
            } else {
                size_t a = rnd(0, n);
                remove(a, std::min(n, a + rnd(500, 6000)));
            }
        } else if (op < 78) {
            size_t a = rnd(0, n), e = std::min(n, a + rnd(0, 5));
            std::string t = random_text(rng, rnd(0, 4));
            // The range and the new text can each be empty, so this also covers a pure insert, a
            // pure removal and a replace that changes nothing.
            rope.replace(a, e, t);
            model_bytes -= bytes_of(std::u32string_view(model).substr(a, e - a));
            model.replace(a, e - a, utf8_to_u32(t));
            model_bytes += t.size();
        } else {
            // Break pairs made and unmade right on a leaf edge.
            static const char* const EDGE_TEXTS[] = {"\n", "\r", "\r\n", "x\r", "\ny", "\xF0\x9F\x98\x80\r"};
            size_t c = leaf_edge(rope, rng);
            if (rnd(0, 3) < 2) {
                insert(c, EDGE_TEXTS[rnd(0, std::size(EDGE_TEXTS) - 1)]);
            } else {
                // Remove what sits between a CR and an LF across the edge.
                size_t a = c > 0 ? c - rnd(0, 1) : c;
                // For an edge at 100 the range starts at 99 or 100 and ends between 100 and 102,
                // so it can take the char before the edge, up to two after it, or nothing.
                remove(a, std::min(n, c + rnd(0, 2)));
            }
        }
        // Cheap checks every step, the full comparison now and then.
        ASSERT_EQ(rope.len_bytes(), model_bytes) << step;
        ASSERT_EQ(rope.len_chars(), model.size()) << step;
        if (step % 16 == 0) {
            size_t q = rnd(0, model.size());
            ASSERT_EQ(rope.char_to_byte(q), bytes_of(std::u32string_view(model).substr(0, q))) << step;
            if (q < model.size()) {
                ASSERT_EQ(rope.char_at(q), model[q]) << step;
            }
        }
        if (step % 500 == 0) {
            ASSERT_TRUE(rope.check_invariants()) << step;
            ASSERT_EQ(rope.to_string(), u32_to_utf8(model)) << step;
        }
        // True at steps 4999 and 9999, so the second full comparison comes after the last edit.
        if (step % 5000 == 4999) expect_matches(rope, u32_to_utf8(model), rng);
    }
}

TEST(Rope, AppendAndSliceKeepPairsTogether) {
    std::mt19937 rng(7);
    std::string a = random_text(rng, 3000) + "\r";
    std::string b = "\n" + random_text(rng, 3000);
    Rope r(a);
    // The CR ending a and the LF starting b become one pair at the seam. It must count as a single
    // break, whether b arrives as a rope or as plain text.
    r.append(Rope(b));
    expect_matches(r, a + b, rng);
    Rope s(a);
    s.append(b);
    EXPECT_TRUE(s.check_invariants());
    EXPECT_EQ(s, r);
    // A slice cut between CR and LF, joined back.
    size_t cr = utf8_char_count(a) - 1;
    // left ends in a lone CR and right begins with a lone LF, so each half counts a break of its
    // own. Joining them has to turn the two into one again.
    Rope left = r.slice(0, cr + 1), right = r.slice(cr + 1, r.len_chars());
    EXPECT_TRUE(left.check_invariants() && right.check_invariants());
    left.append(right);
    expect_matches(left, a + b, rng);
}

TEST(Rope, ApplyEditsAgreesWithModel) {
    std::mt19937 rng(99);
    for (int round = 0; round < 5; ++round) {
        // Dense changes touch every leaf; sparse ones leave whole leaves to share.
        bool sparse = round >= 2;
        // Round 0 starts from an empty rope, round 1 makes dense changes, and the other three make
        // sparse changes in a longer text.
        std::string old = random_text(rng, round == 0 ? 0 : sparse ? 12000 : 6000);
        Rope rope(old);
        std::u32string u = utf8_to_u32(old);
        std::vector<Rope::Edit> edits;
        std::vector<std::string> texts;
        // Room for the 1000 texts of the loop and the extra one of round 0, so the vector does not
        // reallocate and its strings stay in place while the edits are in use.
        texts.reserve(1001);
        size_t pos = 0;
        while (texts.size() < 1000) {
            // A start is never before the end of the previous edit, so the list is sorted and free
            // of overlaps, though neighbours may touch.
            size_t start = pos + std::uniform_int_distribution<size_t>(0, sparse ? 3000 : 20)(rng);
            if (start > u.size()) break;
            size_t end = std::min(u.size(), start + std::uniform_int_distribution<size_t>(0, 4)(rng));
            texts.push_back(random_text(rng, std::uniform_int_distribution<size_t>(0, 3)(rng)));
            edits.push_back({start, end, texts.back()});
            pos = end;
        }
        if (round == 0) {
            // With an empty text the loop can stop at its first draw, so this makes sure that
            // round 0 has at least one edit.
            texts.push_back("new\r\n");
            edits.push_back({0, 0, texts.back()});
        }
        std::string expect;
        size_t at = 0;
        for (const auto& e : edits) {
            // Edit offsets refer to the old text, so the expected result is put together from the
            // untouched gaps and the new texts, without shifting any offset.
            expect += u32_to_utf8(u.substr(at, e.start - at));
            expect += e.text;
            at = e.end;
        }
        expect += u32_to_utf8(u.substr(at));
        Rope before = rope;
        rope.apply_edits(edits);
        expect_matches(rope, expect, rng);
        EXPECT_EQ(before, old); // the old snapshot is untouched
    }
    // A few changes in a large text take the path of single edits.
    std::string old = random_text(rng, 100000);
    std::u32string u = utf8_to_u32(old);
    Rope rope(old);
    std::vector<Rope::Edit> edits = {
        {10, 12, "\r"}, {5000, 5000, "\n\xC3\xA9"}, {u.size() - 3, u.size(), "end\r\n"}};
    std::u32string expect = u;
    // Going from the last edit to the first keeps the offsets of the remaining ones valid in the
    // changing string.
    for (size_t i = edits.size(); i-- > 0;)
        expect.replace(edits[i].start, edits[i].end - edits[i].start, utf8_to_u32(edits[i].text));
    rope.apply_edits(edits);
    EXPECT_TRUE(rope.check_invariants());
    EXPECT_EQ(rope, u32_to_utf8(expect));
    EXPECT_EQ(rope.len_line_breaks(), model_line_starts(expect).size() - 1);
}

TEST(Rope, EditsOnLeafEdges) {
    // Changes right at leaf edges: CR LF pairs made and broken there must
    // still sit inside one leaf, in bulk edits between shared leaves too.
    std::mt19937 rng(21);
    std::string text = random_text(rng, 12000);
    Rope rope(text);
    std::u32string u = utf8_to_u32(text);
    std::vector<size_t> edges;
    RopeChunks it = rope.chunks();
    while (it.next())
        edges.push_back(rope.byte_to_char(it.byte_pos()));
    // The last entry is the end of the text and not an edge between two leaves, and a change
    // reaching one char past it would be out of range.
    edges.pop_back();
    // Makes sure the loops below have enough edges to work on.
    ASSERT_GT(edges.size(), 20u);
    struct Change {
        int from, to; // relative to the edge
        const char* text;
    } changes[] = {{0, 0, "\n"}, {0, 0, "\r"}, {0, 0, "\na"}, {0, 0, "a\r"}, {-1, 0, ""},
                   {0, 1, ""},   {-1, 1, ""},  {-1, 0, "\r"}, {0, 1, "\n"}};
    for (size_t edge : edges) {
        for (const Change& c : changes) {
            // A from of -1 wraps when converted to size_t, and the sum wraps back to edge - 1.
            // This needs an edge above 0, which holds because chunks are not empty.
            size_t a = edge + c.from, e = edge + c.to;
            // A fresh copy for each change keeps the leaf edges where they were measured.
            Rope r = rope;
            r.apply_edits(std::vector<Rope::Edit>{{a, e, c.text}});
            std::u32string m = u.substr(0, a) + utf8_to_u32(c.text) + u.substr(e);
            ASSERT_TRUE(r.check_invariants()) << edge;
            ASSERT_EQ(r, u32_to_utf8(m)) << edge;
            ASSERT_EQ(r.len_line_breaks(), model_line_starts(m).size() - 1) << edge;
            Rope single = rope; // the same change as a plain edit
            single.replace(a, e, c.text);
            ASSERT_TRUE(single.check_invariants()) << edge;
            ASSERT_EQ(single, r) << edge;
        }
    }
}

TEST(Rope, ReplaceAllKeepsUntouchedText) {
    std::string line = "let value = compute(value, other_value);\r\n";
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += line;
    Rope rope(text);
    std::vector<Rope::Edit> edits;
    std::string expect;
    // The line is pure ASCII, so its byte length is also its length in chars.
    size_t line_chars = line.size();
    for (size_t i = 0; i < 2000; ++i) {
        size_t at = i * line_chars + 4; // "value"
        edits.push_back({at, at + 5, "v\xC3\xA9"});
        // "let " and "value" fill the first nine chars, so the rest of the line, with its other
        // two uses of value, is taken over from 9.
        expect += "let v\xC3\xA9" + line.substr(9);
    }
    rope.apply_edits(edits);
    EXPECT_TRUE(rope.check_invariants());
    EXPECT_EQ(rope, expect);
    // 2000 breaks and the empty line after the last one.
    EXPECT_EQ(rope.len_lines(), 2001u);
}

TEST(RopeBuilder, BlocksSplitAnywhereMatchLossyDecoding) {
    std::mt19937 rng(3);
    const std::string bytes_pool[] = {
        "a",    "\n",   "\r",       "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
        "\xFF", "\xC0", "\xE4\xB8", "\xF0\x9F", "\xED\xA0\x80", "\x80"};
    for (int round = 0; round < 200; ++round) {
        std::string input;
        bool with_invalid = round % 2 == 1;
        size_t n = std::uniform_int_distribution<size_t>(0, 3000)(rng);
        for (size_t i = 0; i < n; ++i) {
            // The first six entries are valid on their own and the last six are not, so even
            // rounds stay valid and odd rounds may draw from all twelve.
            size_t k = std::uniform_int_distribution<size_t>(0, with_invalid ? 11 : 5)(rng);
            if (k >= 6 && std::uniform_int_distribution<int>(0, 30)(rng) != 0) k %= 6; // rare
            input += bytes_pool[k];
        }
        RopeBuilder b;
        size_t at = 0;
        while (at < input.size()) {
            // In the first 100 rounds the blocks are one to three bytes long, so many chars and CR
            // LF pairs are cut between blocks. Later blocks reach 2000 bytes.
            size_t len = std::uniform_int_distribution<size_t>(1, round < 100 ? 3 : 2000)(rng);
            b.append(std::string_view(input).substr(at, len));
            at += len;
        }
        Rope r = b.finish();
        ASSERT_TRUE(r.check_invariants());
        // The expected text is decoded from the whole input, since neighbouring pieces can
        // complete each other: E4 B8 followed by 80 is a valid char.
        ASSERT_EQ(r, utf8_lossy(input));
        // The length of the valid prefix is also the offset of the first invalid byte, counted
        // over the whole input and not within a block.
        size_t valid = utf8_valid_up_to(input);
        if (valid == input.size()) {
            EXPECT_FALSE(b.had_invalid());
        } else {
            ASSERT_TRUE(b.had_invalid());
            EXPECT_EQ(b.first_invalid_byte(), valid);
        }
    }
}

// A rope made from one valid text at once cuts the same leaves as one
// gathered block by block, CR LF pairs and long chars on the edges included.
TEST(RopeBuilder, WholeTextCutsTheLeavesOfTheBlockBuilder) {
    std::mt19937 rng(12);
    auto leaves_of = [](const Rope& r) {
        std::vector<std::string> out;
        RopeChunks it = r.chunks();
        while (auto chunk = it.next())
            out.emplace_back(*chunk);
        return out;
    };
    for (int round = 0; round < 150; ++round) {
        std::string text = random_text(rng, std::uniform_int_distribution<size_t>(0, 6000)(rng));
        RopeBuilder b;
        // Steps of 700 bytes take no notice of char boundaries, so a block may end inside a char
        // or between CR and LF.
        for (size_t at = 0; at < text.size(); at += 700)
            b.append(std::string_view(text).substr(at, 700));
        Rope gathered = b.finish();
        Rope whole(text);
        ASSERT_TRUE(whole.check_invariants()) << "round " << round;
        // Comparing the leaves is stricter than comparing the ropes, which can be equal with
        // different leaf edges.
        ASSERT_EQ(leaves_of(whole), leaves_of(gathered)) << "round " << round;
    }
}

TEST(RopeBuilder, ReportsFirstInvalidOffset) {
    // The offset counts across blocks: with "abc" and "d\xFF" the bad byte is at 3 + 1 = 4. For a
    // char cut short it is the char's first byte, so "ab\xE4\xB8" followed by x gives 2.
    struct Case {
        std::vector<std::string> blocks;
        std::string text;
        std::optional<size_t> invalid;
    } cases[] = {
        {{"ab\xE4", "\xB8\xAD"}, "ab\xE4\xB8\xAD", std::nullopt},             // char cut across blocks
        {{"\xF0", "\x9F", "\x98", "\x80"}, "\xF0\x9F\x98\x80", std::nullopt}, // one byte per block
        {{"ab\xE4\xB8", "x"}, "ab\xEF\xBF\xBDx", 2},                          // cut prefix never completed
        {{"abc", "d\xFF"}, "abcd\xEF\xBF\xBD", 4},
        {{"a\xC3"}, "a\xEF\xBF\xBD", 1},                     // incomplete at the end
        {{"\x80z", "\xFF"}, "\xEF\xBF\xBDz\xEF\xBF\xBD", 0}, // the first one wins
    };
    for (const Case& c : cases) {
        RopeBuilder b;
        for (const auto& s : c.blocks)
            b.append(s);
        Rope r = b.finish();
        EXPECT_EQ(r.to_string(), c.text);
        EXPECT_EQ(b.first_invalid_byte(), c.invalid);
    }
}

TEST(Rope, SnapshotUnchangedByEdits) {
    std::mt19937 rng(5);
    std::string text = random_text(rng, 6000);
    Rope rope(text);
    Rope snap = rope;
    // The iterator is made before the edits and read after them, so it must go on seeing the old
    // text.
    RopeChars chars = snap.chars_at(10);
    for (int i = 0; i < 300; ++i) {
        size_t n = rope.len_chars();
        size_t a = std::uniform_int_distribution<size_t>(0, n)(rng);
        if (i % 2)
            rope.insert(a, random_text(rng, 50));
        else
            rope.remove(a, std::min(n, a + 40));
    }
    rope.apply_edits(std::vector<Rope::Edit>{{0, 5, "zz"}});
    EXPECT_TRUE(snap.check_invariants());
    EXPECT_EQ(snap, text);
    EXPECT_EQ(chars.next(), utf8_to_u32(text)[10]);
    EXPECT_FALSE(rope == snap);
}

TEST(RopeThread, SnapshotReadWhileEditing) {
    std::mt19937 rng(11);
    std::string text = random_text(rng, 20000);
    Rope rope(text);
    Rope snap = rope;
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    // The reader has its own copy of the snapshot and shares the rest by reference. The text is
    // only read from here on, and rope and rng are used by the main thread alone.
    std::thread reader([&, snap] {
        size_t lines = snap.len_lines();
        // The body runs before the flag is tested, so at least one full pass is made even if the
        // edits finish first.
        do {
            if (snap.to_string() != text) ++bad;
            for (size_t l = 0; l < lines; l += 97) {
                if (snap.char_to_line(snap.line_to_char(l)) != l) ++bad;
            }
            // Slices make and drop nodes shared with the edited rope.
            Rope part = snap.slice(1000, 5000);
            // Starts at the end of the slice and walks back, so the number of steps must equal its
            // length.
            RopeChars it = part.chars_at(part.len_chars());
            size_t n = 0;
            while (it.prev())
                ++n;
            if (n != part.len_chars() || !part.check_invariants()) ++bad;
        } while (!done.load());
    });
    for (int i = 0; i < 2000; ++i) {
        size_t n = rope.len_chars();
        size_t a = std::uniform_int_distribution<size_t>(0, n)(rng);
        if (i % 3 == 0)
            rope.remove(a, std::min(n, a + 30));
        else
            rope.insert(a, random_text(rng, 20));
        if (i % 500 == 0) rope = Rope(rope.to_string()); // drop the last shared nodes too
    }
    // Has to come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(snap, text);
}

// Text put in as another rope (an undo putting back a removed slice) shares
// that rope's leaves, by a single insert or in a bulk edit of either kind.
TEST(Rope, RopesPutInShareTheirText) {
    std::mt19937 rng(5);
    std::string text = random_text(rng, 30000);
    Rope rope(text);
    std::u32string u = utf8_to_u32(text);
    Rope removed = rope.slice(1000, 9000);
    Rope single = rope;
    single.remove(1000, 9000);
    // The slice was taken before the removal, so putting it back at the same offset must restore
    // the original text.
    single.insert(1000, removed);
    EXPECT_TRUE(single.check_invariants());
    EXPECT_EQ(single, rope);

    for (size_t n : {3u, 400u}) { // edits along paths, and a walk over the leaves
        std::vector<Rope::Edit> edits;
        std::u32string expect;
        size_t at = 0;
        // One short slice of 10 chars and one long slice of 3000, used in turn.
        Rope slices[2] = {rope.slice(10, 20), rope.slice(2000, 5000)};
        for (size_t i = 0; i < n; ++i) {
            // The text has at least 30000 chars, so even 400 edits start at least 74 apart, and
            // ranges of up to three chars cannot overlap.
            size_t start = (i + 1) * (u.size() / (n + 1)), end = start + i % 4;
            const Rope& put = slices[i % 2];
            // The edit has an empty text and points to the slice instead, so the slices have to
            // stay alive until apply_edits is done.
            edits.push_back({start, end, {}, &put});
            expect += u.substr(at, start - at) + utf8_to_u32(put.to_string());
            at = end;
        }
        expect += u.substr(at);
        Rope r = rope;
        r.apply_edits(edits);
        ASSERT_TRUE(r.check_invariants()) << n;
        EXPECT_EQ(r, u32_to_utf8(expect)) << n;
    }
}
