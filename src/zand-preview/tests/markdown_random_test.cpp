// Random Markdown with the extras (HTML, shortcodes, footnotes, addresses)
// through the model and through reveal: nothing crashes, and the model's
// properties hold (spans cover texts, source runs map equal bytes).

#include "zand-preview/markdown/markdown_document.h"
#include "zand-preview/markdown/markdown_reveal.h"
#include "zand-preview/tests/generated_text.h"
#include "zand-preview/tests/markdown_checks.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::preview;

namespace {

// Pieces are whole tokens, so random joins often form real constructs, and many openers come
// without their closers. Two entries are broken UTF-8: a three-byte sequence cut after two bytes,
// and a byte that can start no character.
const std::vector<std::string> FRAGMENTS = {
    "*",
    "**",
    "_",
    "~~",
    "`",
    "$",
    "$$",
    "[",
    "]",
    "![",
    "](u)",
    "(",
    ")",
    "<",
    ">",
    "\\",
    "&amp;",
    "&#x41;",
    "&",
    ";",
    "# ",
    "- ",
    "1. ",
    "> ",
    "    ",
    "\t",
    " ",
    "\n",
    "\n\n",
    "\r\n",
    "|",
    "|-|",
    "---",
    "```",
    "[^a]",
    "[^b]",
    "[^a]: ",
    "a",
    "b c",
    "中文",
    "é",
    "\xF0\x9F\x98\x80",
    "\xE4\xB8",
    "\xFF",
    ":",
    ":smile:",
    ":+1:",
    ":x:",
    "smile",
    "http://",
    "https://a.b/c",
    "www.",
    "www.x.y",
    ".",
    "/",
    "<b>",
    "</b>",
    "<i>",
    "<br>",
    "<div>",
    "</div>",
    "<p>",
    "</p>",
    "<ul>",
    "<li>",
    "</ul>",
    "<ol start='2'>",
    "<table>",
    "<tr>",
    "<td>",
    "<th>",
    "</table>",
    "<details>",
    "<summary>",
    "</details>",
    "<pre>",
    "</pre>",
    "<img src='i' alt='a'>",
    "<a href='h'>",
    "</a>",
    "<!--",
    "-->",
    "<blockquote>",
    "<hr>",
    "<center>",
    "<h2>",
    "<dl><dt>",
    "&nbsp;",
    "<picture><source media='dark' srcset='d'>",
    "---\nk: v\n---\n",
};

// About one piece in 16 is a random byte.
std::string random_markdown(std::mt19937& rng, size_t max_pieces) {
    return zand::preview::test::random_text(rng, FRAGMENTS, max_pieces, 16);
}

} // namespace

TEST(MarkdownExtras, RandomDocumentsKeepTheModelSound) {
    // The fixed seed repeats the same rounds on each run, so the round number in a failure's label
    // is enough to find it again.
    std::mt19937 rng(30);
    for (int round = 0; round < 1500; ++round) {
        std::string md = random_markdown(rng, 50);
        MarkdownDocument d = build_markdown_document(md);
        zand::preview::testing::check_document(
            d, md, "round " + std::to_string(round) + ": " + ::testing::PrintToString(md));
        // A fatal assertion inside a helper returns only from that helper, so the loop has to stop
        // itself at the first bad document.
        if (HasFatalFailure()) return;
    }
}

TEST(Reveal, RandomBlocksMapEqualBytes) {
    std::mt19937 rng(125);
    for (int round = 0; round < 1500; ++round) {
        std::string md = random_markdown(rng, 12);
        while (!md.empty() &&
               (md.back() == ' ' || md.back() == '\n' || md.back() == '\t' || md.back() == '\r'))
            md.pop_back();
        // Three rounds in four have the caret in the block, and a third of those carry
        // input-method text, a quarter of all rounds.
        bool caret_in = rng() % 4 != 0;
        // The caret may stand after the last byte, hence the + 1: three bytes give positions 0 to
        // 3. It may also land inside a multi-byte character.
        uint64_t caret = md.empty() ? 0 : rng() % (md.size() + 1);
        std::optional<std::string_view> preedit;
        if (caret_in && rng() % 3 == 0) preedit = "ime";
        MarkdownBlock b = reveal_markdown_block(md, caret_in, caret, preedit);
        std::string label = "round " + std::to_string(round) + ": " + ::testing::PrintToString(md) + " @" +
                            std::to_string(caret);
        // The result has to be a paragraph or a heading; any other block leaves this null and
        // fails below.
        const InlineText* t = nullptr;
        if (auto* p = b.get<block::Paragraph>()) t = &p->text;
        if (auto* h = b.get<block::Heading>()) t = &h->text;
        ASSERT_TRUE(t) << label;
        uint64_t at = 0;
        for (const StyleSpan& s : t->spans) {
            // A span stores only its end and begins where the one before it stopped, so a rising
            // end means no span is empty.
            ASSERT_GT(s.end, at) << label;
            at = s.end;
        }
        ASSERT_EQ(at, t->text.size()) << label;
        uint64_t text_end = 0;
        for (const SourceRun& r : t->source_map) {
            // Gaps are allowed, since some text has no equal source bytes: "XY" typed into "ab" at
            // 1 gives "aXYb", with runs only for a and b.
            ASSERT_GE(r.text_offset, text_end) << label; // ascending, not overlapping
            text_end = r.text_offset + uint64_t(r.len);
            ASSERT_LE(text_end, t->text.size()) << label;
            // Both ranges are checked before the comparison, because substr throws on a start past
            // the end and silently shortens a length that is too long.
            ASSERT_LE(r.source_offset + uint64_t(r.len), md.size()) << label;
            ASSERT_EQ(t->text.substr(r.text_offset, r.len), md.substr(r.source_offset, r.len)) << label;
        }
    }
}
