/*
 * Drives the Markdown parser through its pull interface, `next()` until it is empty, and checks
 * the events, their byte ranges and the work counted on the way. `show` turns an event into a
 * short string with its range, and the fixture tests compare lists of those strings. The
 * comparison with `cmark-gfm` uses the tree dumps of the reference helpers instead, and accepts
 * differences named in an allowlist file. The remaining tests hold the parser to limits: steps per
 * source byte, bytes copied for link references, and ranges that nest properly on random input.
 */
#include "zand-preview/markdown/commonmark.h"

#include "commonmark_hostile.h"
#include "commonmark_reference.h"
#include "zand-platform/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace zand::platform;
using namespace zand::preview;
using namespace zand::preview::commonmark;
using reference::commonmark_hostile_inputs;

namespace {

// Gives the label that `show` prints for both ends of an element, so an End event has to carry the
// same payload as its Start: level, list number, destination and title. For links and images
// `text` is the destination, so `[l](/u "t")` becomes "a(/u|t)". An alert is shown by its enum
// value, which ties the fixtures to the enum's order: NOTE is 0 and CAUTION is 4.
std::string tag_name(const Event& e) {
    switch (e.tag) {
    case Tag::Paragraph:
        return "p";
    case Tag::Heading:
        return "h" + std::to_string(e.level);
    case Tag::BlockQuote:
        return e.alert ? "quote!" + std::to_string(int(*e.alert)) : "quote";
    case Tag::CodeBlock:
        return e.fenced ? "code:" + std::string(e.text) : "code";
    case Tag::HtmlBlock:
        return "html";
    case Tag::List:
        return e.ordered ? "ol" + std::to_string(e.start_number) : "ul";
    case Tag::Item:
        return "li";
    case Tag::FootnoteDefinition:
        return "fn:" + std::string(e.text);
    case Tag::Table: {
        std::string s = "table:";
        // The enum value indexes the letters, so reordering Alignment changes these labels. A
        // delimiter row `|:-|-:|` has to give the values 1 and 3 to read as "lr".
        for (Alignment a : e.alignments)
            s += "nlcr"[int(a)];
        return s;
    }
    case Tag::TableHead:
        return "thead";
    case Tag::TableRow:
        return "tr";
    case Tag::TableCell:
        return "td";
    case Tag::Emphasis:
        return "em";
    case Tag::Strong:
        return "strong";
    case Tag::Strikethrough:
        return "del";
    case Tag::Link:
        return "a(" + std::string(e.text) + "|" + std::string(e.title) + ")";
    case Tag::Image:
        return "img(" + std::string(e.text) + "|" + std::string(e.title) + ")";
    case Tag::MetadataBlock:
        return "meta";
    }
    // Reached when the tag matches no case. The switch has no default, which lets a compiler warn
    // when a new tag is not handled here.
    return "?";
}

// One event as "<tag", ">tag", "t'text'", ... followed by its range.
std::string show(const Event& e) {
    std::string s;
    switch (e.kind) {
    case EventKind::Start:
        s = "<" + tag_name(e);
        break;
    case EventKind::End:
        s = ">" + tag_name(e);
        break;
    case EventKind::Text:
        s = "t'" + std::string(e.text) + "'";
        break;
    case EventKind::Code:
        s = "c'" + std::string(e.text) + "'";
        break;
    case EventKind::InlineMath:
        s = "m'" + std::string(e.text) + "'";
        break;
    case EventKind::DisplayMath:
        s = "M'" + std::string(e.text) + "'";
        break;
    case EventKind::Html:
        s = "h'" + std::string(e.text) + "'";
        break;
    case EventKind::FootnoteReference:
        s = "f'" + std::string(e.text) + "'";
        break;
    case EventKind::SoftBreak:
        s = "sb";
        break;
    case EventKind::HardBreak:
        s = "hb";
        break;
    case EventKind::Rule:
        s = "rule";
        break;
    case EventKind::TaskListMarker:
        s = e.checked ? "[x]" : "[ ]";
        break;
    }
    // The range is in bytes and half-open: in `# Head #` the text event is "t'Head' 2-6", where 6
    // is the offset just after the "d".
    return s + " " + std::to_string(e.start) + "-" + std::to_string(e.end);
}

// Each event becomes an owned string before the next one is pulled, so the result stays valid
// after the parser and the source are gone.
std::vector<std::string> events_of(std::string_view md) {
    std::vector<std::string> out;
    Parser p(md);
    while (auto e = p.next())
        out.push_back(show(*e));
    return out;
}

// One line per event, because GoogleTest prints a line diff when two multi-line strings differ,
// which shows the one wrong event in a long list.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v)
        s += x + "\n";
    return s;
}

// Ranges lie inside the source on char boundaries, and every element's range
// encloses what it contains.
void check_ranges(std::string_view md, const std::string& label) {
    // One slot more than there are bytes, since an event may end at `md.size()`.
    std::vector<bool> boundary(md.size() + 1, false);
    // Marks the first byte of each decoded character. For "é" followed by "a", offsets 0 and 2 are
    // marked and 1 is not, so a range that cuts the "é" in half fails below.
    utf8_for_each(md, [&](char32_t, size_t at, size_t) { boundary[at] = true; });
    // The end of the source starts no character, so the loop cannot mark it. For an empty source
    // this is the one slot there is.
    boundary[md.size()] = true;
    // The elements started and not yet ended, innermost last.
    std::vector<Event> open;
    Parser p(md);
    while (auto ev = p.next()) {
        const Event& e = *ev;
        // The ASSERT macros return from this function and do not stop the test that called it, so
        // a caller has to look at HasFatalFailure() itself.
        ASSERT_LE(e.start, e.end) << label << " " << show(e);
        // Together with the line before, this keeps both offsets within `boundary`, so it has to
        // come before the lookup that follows.
        ASSERT_LE(e.end, md.size()) << label << " " << show(e);
        ASSERT_TRUE(boundary[e.start] && boundary[e.end]) << label << " " << show(e);
        // Holds for sources with broken UTF-8 too: the text of an event must already have its bad
        // bytes replaced.
        ASSERT_TRUE(utf8_is_valid(e.text) && utf8_is_valid(e.title)) << label << " " << show(e);
        // Runs before the stack changes. A Start is therefore measured against its parent, and an
        // End against its own Start, whose range it must repeat anyway.
        if (!open.empty()) {
            const Event& parent = open.back();
            ASSERT_TRUE(parent.start <= e.start && e.end <= parent.end)
                << label << ": " << show(e) << " outside " << show(parent);
        }
        if (e.kind == EventKind::Start) open.push_back(e);
        // A Start already reports the range of its whole element, so the End must match it in tag
        // and in both offsets. This also catches elements closed in the wrong order.
        if (e.kind == EventKind::End) {
            ASSERT_FALSE(open.empty()) << label;
            ASSERT_EQ(open.back().tag, e.tag) << label;
            ASSERT_EQ(open.back().start, e.start) << label;
            ASSERT_EQ(open.back().end, e.end) << label;
            open.pop_back();
        }
    }
    // Anything left here was started but never ended.
    ASSERT_TRUE(open.empty()) << label;
}

// Maps a unit that may differ from `cmark-gfm` to the reason why. A file that cannot be opened
// gives an empty map, which the caller treats as a failure. When a unit is listed twice, the later
// reason replaces the earlier one.
std::map<std::string, std::string> read_allowlist() {
    std::map<std::string, std::string> out;
    std::ifstream in(std::string(ZAND_PREVIEW_TEST_DATA) + "/commonmark_cmark_allowlist.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // "example 12: reason" or "reference 3:1: reason"
        size_t colon = line.find(": ");
        // The separator is a colon with a space after it, so the colon inside a position is passed
        // over: "reference 3:1: reason" is split into "reference 3:1" and "reason".
        out[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return out;
}

} // namespace

// ---- against cmark-gfm ----

TEST(CommonMark, AgreesWithCmarkGfmOnTheSpec) {
    if (!reference::cmark_available())
        GTEST_SKIP() << "cmark-gfm is not installed (scripts/install-deps installs it)";
    auto text = reference::read_reference_text();
    if (!text) GTEST_SKIP() << "/usr/share/doc/cmark-gfm/spec.txt.gz is missing";
    auto allow = read_allowlist();
    ASSERT_FALSE(allow.empty());
    // Collects each unit that differs, allowed or not, for the check of stale allowlist entries at
    // the end.
    std::set<std::string> differing;

    auto examples = reference::read_reference_examples(*text);
    // Pins the number of examples, so that a reader that drops some of them cannot make the test
    // pass by comparing less.
    ASSERT_EQ(examples.size(), 673u);
    for (const auto& ex : examples) {
        std::string ours = reference::dump_ours(ex.markdown);
        // Dereferenced without a check because the test has already been skipped if the program is
        // missing.
        std::string theirs = *reference::dump_cmark(ex.markdown);
        if (ours == theirs) continue;
        std::string unit = "example " + std::to_string(ex.number);
        differing.insert(unit);
        // An EXPECT, so one new difference does not hide those in later examples.
        EXPECT_TRUE(allow.contains(unit)) << unit << ":\n"
                                          << ex.markdown << "--- ours\n"
                                          << ours << "--- cmark-gfm\n"
                                          << theirs;
    }

    // The whole text as one document, compared top-level block by block.
    auto by_key = [](const std::string& dump) {
        // Texts are appended, because two top-level nodes may share a start position and plain
        // assignment would lose the first of them.
        std::map<std::string, std::string> m;
        for (auto& b : reference::split_top_level(dump))
            m[b.key] += b.text;
        return m;
    };
    auto ours = by_key(reference::dump_ours(*text));
    auto theirs = by_key(*reference::dump_cmark(*text));
    // The union of both sides' positions. A block that exists on one side only is compared as
    // well: `operator[]` gives an empty string for the other side, which then counts as a
    // difference.
    std::set<std::string> keys;
    for (auto& [k, v] : ours)
        keys.insert(k);
    for (auto& [k, v] : theirs)
        keys.insert(k);
    for (const auto& k : keys) {
        if (ours[k] == theirs[k]) continue;
        std::string unit = "reference " + k;
        differing.insert(unit);
        EXPECT_TRUE(allow.contains(unit)) << unit << "\n--- ours\n"
                                          << ours[k] << "--- cmark-gfm\n"
                                          << theirs[k];
    }
    // The allowlist must be exact in both directions. Once the parser agrees with `cmark-gfm` on a
    // unit, its entry fails here until it is removed, so it cannot later cover up a new
    // difference.
    for (const auto& [unit, reason] : allow)
        EXPECT_TRUE(differing.contains(unit)) << "allowlisted but no longer different: " << unit;
}

// ---- fixtures: source → events with ranges ----

struct Fixture {
    // A source and the strings `show` must give for its events, in order.
    const char* source;
    std::vector<std::string> events;
};

// Ranges refer to the source and not to the text, so container markers leave gaps. In "> q\n> r"
// the soft break is 3-4 and the next text is 6-7, as bytes 4 and 5 are the second "> " and belong
// only to the quote and the paragraph around them.
TEST(CommonMark, EventsAndRanges) {
    const Fixture fixtures[] = {
        // Escapes and references are text events of their own, each over its bytes.
        {"a\\*b&amp;c", {"<p 0-10", "t'a' 0-1", "t'*' 1-3", "t'b' 3-4", "t'&' 4-9", "t'c' 9-10", ">p 0-10"}},
        {"# Head #\n", {"<h1 0-8", "t'Head' 2-6", ">h1 0-8"}},
        {"Sub\n===\n", {"<h1 0-7", "t'Sub' 0-3", ">h1 0-7"}},
        {"> q\n> r", {"<quote 0-7", "<p 2-7", "t'q' 2-3", "sb 3-4", "t'r' 6-7", ">p 2-7", ">quote 0-7"}},
        {"```js{1}\nx\n```", {"<code:js{1} 0-14", "t'x\n' 9-11", ">code:js{1} 0-14"}},
        {"    a\n    b\n", {"<code 4-11", "t'a\n' 4-6", "t'b\n' 10-11", ">code 4-11"}},
        {"<div>\nx\n</div>\n",
         {"<html 0-14", "h'<div>\n' 0-6", "h'x\n' 6-8", "h'</div>\n' 8-14", ">html 0-14"}},
        {"3. a\n4. b",
         {"<ol3 0-9", "<li 0-4", "<p 3-4", "t'a' 3-4", ">p 3-4", ">li 0-4", "<li 5-9", "<p 8-9", "t'b' 8-9",
          ">p 8-9", ">li 5-9", ">ol3 0-9"}},
        // A task marker's range starts at its "[".
        {"- [x] done",
         {"<ul 0-10", "<li 0-10", "[x] 2-5", "<p 6-10", "t'done' 6-10", ">p 6-10", ">li 0-10", ">ul 0-10"}},
        {"***", {"rule 0-3"}},
        {"|a|b|\n|:-|-:|\n|1|\n",
         {"<table:lr 0-17", "<thead 0-5", "<td 1-2", "t'a' 1-2", ">td 1-2", "<td 3-4", "t'b' 3-4", ">td 3-4",
          ">thead 0-5", "<tr 14-17", "<td 15-16", "t'1' 15-16", ">td 15-16", ">tr 14-17", ">table:lr 0-17"}},
        // Element ends span the whole element, delimiters included.
        {"*a* **b** ~~c~~",
         {"<p 0-15", "<em 0-3", "t'a' 1-2", ">em 0-3", "t' ' 3-4", "<strong 4-9", "t'b' 6-7", ">strong 4-9",
          "t' ' 9-10", "<del 10-15", "t'c' 12-13", ">del 10-15", ">p 0-15"}},
        {"[l](/u \"t\") ![i](/p)",
         {"<p 0-20", "<a(/u|t) 0-11", "t'l' 1-2", ">a(/u|t) 0-11", "t' ' 11-12", "<img(/p|) 12-20",
          "t'i' 14-15", ">img(/p|) 12-20", ">p 0-20"}},
        {"[r]\n\n[r]: /dest 'T'", {"<p 0-3", "<a(/dest|T) 0-3", "t'r' 1-2", ">a(/dest|T) 0-3", ">p 0-3"}},
        {"<http://x.y> `c` <b>",
         {"<p 0-20", "<a(http://x.y|) 0-12", "t'http://x.y' 1-11", ">a(http://x.y|) 0-12", "t' ' 12-13",
          "c'c' 13-16", "t' ' 16-17", "h'<b>' 17-20", ">p 0-20"}},
        {"a  \nb", {"<p 0-5", "t'a' 0-1", "hb 1-4", "t'b' 4-5", ">p 0-5"}},
        // Footnotes: a reference without definition is still one; an
        // unreferenced definition is still reported.
        {"x[^n]", {"<p 0-5", "t'x' 0-1", "f'n' 1-5", ">p 0-5"}},
        {"[^d]: note", {"<fn:d 0-10", "<p 6-10", "t'note' 6-10", ">p 6-10", ">fn:d 0-10"}},
        // Math.
        {"$x$", {"<p 0-3", "m'x' 0-3", ">p 0-3"}},
        {"$ x$", {"<p 0-4", "t'$' 0-1", "t' x' 1-3", "t'$' 3-4", ">p 0-4"}},
        {"$5 and $6", {"<p 0-9", "t'$' 0-1", "t'5 and ' 1-7", "t'$' 7-8", "t'6' 8-9", ">p 0-9"}},
        {"a $$x$$ b", {"<p 0-9", "t'a ' 0-2", "M'x' 2-7", "t' b' 7-9", ">p 0-9"}},
        {"$$a\nb$$", {"<p 0-7", "M'a\nb' 0-7", ">p 0-7"}},
        // Alerts: the marker line gives no text.
        {"> [!NOTE]\n> n", {"<quote!0 0-13", "<p 12-13", "t'n' 12-13", ">p 12-13", ">quote!0 0-13"}},
        {"> [!tip]", {"<quote!1 0-8", ">quote!1 0-8"}},
        {"> [!IMPORTANT]", {"<quote!2 0-14", ">quote!2 0-14"}},
        {"> [!Warning]  ", {"<quote!3 0-12", ">quote!3 0-12"}},
        {"> [!CAUTION]", {"<quote!4 0-12", ">quote!4 0-12"}},
        {"> [!NOTE] x",
         {"<quote 0-11", "<p 2-11", "t'[' 2-3", "t'!' 3-4", "t'NOTE' 4-8", "t']' 8-9", "t' x' 9-11",
          ">p 2-11", ">quote 0-11"}},
        // Front matter at byte 0 only.
        {"---\na: 1\n---\nx",
         {"<meta 0-12", "t'a: 1\n' 4-9", ">meta 0-12", "<p 13-14", "t'x' 13-14", ">p 13-14"}},
        {"\n---\na: 1\n---\n", {"rule 1-4", "<h2 5-13", "t'a: 1' 5-9", ">h2 5-13"}},
        {"---\na: 1\n", {"rule 0-3", "<p 4-8", "t'a: 1' 4-8", ">p 4-8"}},
        // Disabled extensions stay literal.
        {"+++\na\n+++", {"<p 0-9", "t'+++' 0-3", "sb 3-4", "t'a' 4-5", "sb 5-6", "t'+++' 6-9", ">p 0-9"}},
        {"# A {#id}", {"<h1 0-9", "t'A {#id}' 2-9", ">h1 0-9"}},
        {"\"q\" it's...", {"<p 0-11", "t'\"q\" it's...' 0-11", ">p 0-11"}},
        {"[[x]] www.example.com",
         {"<p 0-21", "t'[' 0-1", "t'[' 1-2", "t'x' 2-3", "t']' 3-4", "t']' 4-5", "t' www.example.com' 5-21",
          ">p 0-21"}},
    };
    for (const auto& f : fixtures)
        EXPECT_EQ(joined(events_of(f.source)), joined(f.events)) << "source: " << f.source;
}

TEST(CommonMark, InvalidBytesAndNulReadAsReplacementChars) {
    // An invalid sequence is one U+FFFD of the decoder's length; NUL is U+FFFD.
    using namespace std::string_view_literals;
    // The `sv` suffix keeps the NUL and what follows it, where a plain `const char*` would end
    // there. The source has 8 bytes, and the first text event covers 0-5 although its replaced
    // text is 8 bytes long, so an end offset cannot be computed from the length of the text.
    auto ev = events_of("a\xE4\xB8z\0*b*"sv);
    EXPECT_EQ(joined(ev), joined({"<p 0-8", "t'a\xEF\xBF\xBDz\xEF\xBF\xBD' 0-5", "<em 5-8", "t'b' 6-7",
                                  ">em 5-8", ">p 0-8"}));
}

// A source that ends right after a container marker is read up to its last
// byte and no further. Each is parsed from a heap block of exactly its size
// (a std::string keeps a NUL past its end), so the address sanitizer sees a
// read past the end.
TEST(CommonMark, SourceEndingInAContainerMarkerIsNotReadPast) {
    const char* sources[] = {"-",     "*",   "+",   ">",    "1.",      "1)",       "- -",     "> -",
                             "> 1.",  "- >", "  *", "a\n-", "a\n1.",   "- a\n  -", "[^x]: -", "- [ ]",
                             "* * *", "#",   "```", "<div", "|a|\n|-", "- \t"};
    for (std::string_view source : sources) {
        auto exact = std::make_unique<char[]>(source.size());
        std::memcpy(exact.get(), source.data(), source.size());
        Parser p(std::string_view(exact.get(), source.size()));
        size_t events = 0;
        while (p.next())
            ++events;
        // Guards against a parser that passes by giving up at once: each of these sources has to
        // produce something.
        EXPECT_GT(events, 0u) << source;
    }
}

// ---- hostile input: bounded work, no deep recursion ----

TEST(CommonMark, HostileInputStaysLinear) {
    // Work is measured in steps counted by the parser and not in time, so the result does not
    // depend on the machine. `steps()` is read after the last event, when the count is complete,
    // and may reach 16 per source byte.
    for (const auto& h : commonmark_hostile_inputs()) {
        Parser p(h.source);
        size_t events = 0;
        while (p.next())
            ++events;
        EXPECT_LE(p.steps(), 16 * h.source.size()) << h.name << ": " << events << " events";
    }
}

TEST(CommonMark, WideTableReportsOnlyTheCellsWritten) {
    // A 3,000-column header over 3,000 one-cell rows: padding would make
    // nine million cells of an 18 KB file.
    std::string md;
    for (int i = 0; i < 3000; ++i)
        md += "|a";
    md += "|\n";
    for (int i = 0; i < 3000; ++i)
        md += "|-";
    md += "|\n";
    for (int i = 0; i < 3000; ++i)
        md += "|b|\n";
    Parser p(md);
    size_t cells = 0;
    while (auto e = p.next())
        cells += e->kind == EventKind::Start && e->tag == Tag::TableCell;
    // 3,000 header cells and one cell in each of the 3,000 rows.
    EXPECT_EQ(cells, 6000u);
    // Building padded cells and merely not reporting them would fail here, since nine million
    // steps are far above this limit.
    EXPECT_LE(p.steps(), 16 * md.size());
}

TEST(CommonMark, ReferenceCopiesAreBounded) {
    // A 10 KB destination used 100,000 times would copy a gigabyte.
    std::string md = "[a]: <" + std::string(10'000, 'd') + ">\n\n";
    // Each use is three bytes, so 300,000 bytes of uses follow a definition of 10,009 bytes.
    for (int i = 0; i < 100'000; ++i)
        md += "[a]";
    Parser p(md);
    size_t links = 0;
    while (auto e = p.next())
        links += e->kind == EventKind::Start && e->tag == Tag::Link;
    // The budget the parser is held to: the source size, but at least 100,000 bytes. Here the
    // source is larger, with 310,009 bytes.
    uint64_t cap = std::max<uint64_t>(md.size(), 100'000);
    EXPECT_LE(p.reference_bytes(), cap);
    // Each resolved use costs the 10,000 bytes of its destination, so 310,009 / 10,000 gives 31
    // links.
    EXPECT_EQ(links, cap / 10'000); // the budget runs out, later uses stay text
    EXPECT_LE(p.steps(), 16 * md.size());
}

// ---- random input never breaks the invariants ----

TEST(CommonMark, RandomInputKeepsRangesSound) {
    // Besides markup, the pieces include several kinds of line end, characters of two to four
    // bytes and broken UTF-8, so that a range cut inside a character or a line end handled wrongly
    // shows up in `check_ranges`.
    const char* fragments[] = {
        "*",
        "**",
        "_",
        "~",
        "~~",
        "`",
        "``",
        "$",
        "$$",
        "[",
        "]",
        "![",
        "(",
        ")",
        "<",
        ">",
        "\\",
        "&amp;",
        "&#x41;",
        "&",
        "#",
        "# ",
        "- ",
        "1. ",
        "> ",
        "    ",
        "\t",
        " ",
        "  ",
        "\n",
        "\n\n",
        "\r\n",
        "\r",
        "|",
        "|-|",
        ":-:",
        "---",
        "***",
        "```",
        "~~~",
        "[^a]",
        "[^a]: ",
        "[a]: /u",
        "<div>",
        "</div>",
        "<!--",
        "-->",
        "<a href=\"x\">",
        "[x] ",
        "[ ] ",
        "http://x.y",
        "<http://a.b>",
        "a",
        "b c",
        "中文",
        "é",
        "\xF0\x9F\x98\x80",
        "\xE4\xB8",
        "\xFF",
        "\x80",
        std::string_view("\0", 1).data(),
        "[!NOTE]",
        "===",
        "\"t\"",
        "'t'",
        "(t)",
    };
    const size_t nfrag = sizeof(fragments) / sizeof(fragments[0]);
    // A fixed seed makes a failing round repeatable, as the standard defines the output of mt19937
    // exactly.
    std::mt19937 rng(29);
    for (int round = 0; round < 1500; ++round) {
        std::string md;
        // From 0 to 39 pieces, so empty sources occur as well.
        int pieces = int(rng() % 40);
        for (int i = 0; i < pieces; ++i) {
            // About one piece in ten is a single random byte. Otherwise the first piece is
            // sometimes a "---" line, because front matter is recognised only at byte 0 and would
            // rarely come up by chance.
            if (rng() % 10 == 0)
                md.push_back(char(rng() % 256));
            else if (i == 0 && rng() % 20 == 0)
                md += "---\n";
            else {
                size_t k = rng() % nfrag;
                md += k == 62 ? std::string(1, '\0') : std::string(fragments[k]);
            }
        }
        check_ranges(md, "round " + std::to_string(round));
        // A failed ASSERT in `check_ranges` only left that function. Stopping here reports the
        // first bad source once, printed with its unprintable bytes escaped, instead of running on
        // through the other rounds.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "source: " << ::testing::PrintToString(md);
            return;
        }
    }
}
