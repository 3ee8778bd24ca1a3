#include "zand-editor/lex_state_window.h"

#include "zand-editor/document.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include "zand-editor/testing/large_text_fixture.h"

using namespace zand::editor;
using namespace zand::editor::test;
using zand::platform::Rope;
using namespace zand::syntax;

namespace {

const Language& cpp() {
    return language_for_file_name("x.cpp");
}

std::string lines_of(size_t count, std::string_view line = "int x = 1;") {
    std::string text;
    text.reserve(count * (line.size() + 1));
    for (size_t i = 0; i < count; ++i) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace

TEST(LexStateWindow, RopeLexesAtMostTheLookaheadPerCall) {
    Rope rope(lines_of(100000));
    LexStateCache cache = LexStateCache::new_cache(cpp());
    EXPECT_EQ(state_at(cache, rope, 0, PAINT_LEX_LOOKAHEAD), 0u);
    EXPECT_EQ(cache.states.size(), 1u); // nothing lexed for line 0
    EXPECT_EQ(state_at(cache, rope, 50000, PAINT_LEX_LOOKAHEAD), LEX_STATE_UNKNOWN);
    EXPECT_EQ(cache.states.size(), 20001u); // lines 0 to 19,999
    EXPECT_EQ(state_at(cache, rope, 50000, PAINT_LEX_LOOKAHEAD), LEX_STATE_UNKNOWN);
    EXPECT_EQ(cache.states.size(), 40001u);
    EXPECT_EQ(state_at(cache, rope, 50000, PAINT_LEX_LOOKAHEAD), 0u);
    EXPECT_EQ(cache.states.size(), 50001u);
    // Lookahead 0 only answers what is known.
    EXPECT_EQ(state_at(cache, rope, 60000, 0), LEX_STATE_UNKNOWN);
    // Past the end: the state of the last line, lexed without limit.
    EXPECT_EQ(state_at(cache, rope, 999999, UNLIMITED_LEX_LOOKAHEAD), 0u);
    EXPECT_EQ(cache.states.size(), 100001u);
}

TEST(LexStateWindow, OpenCommentsCarryAndEditsCutTheStates) {
    Document doc = Document::new_document(1, Rope("a;\nb;\nc;\n/* open\nx\ny\nz\n"));
    doc.set_language(cpp());
    const Rope& rope = *doc.text().rope();
    for (uint64_t line = 0; line <= 3; ++line)
        EXPECT_EQ(state_at(doc.lex, rope, line, UNLIMITED_LEX_LOOKAHEAD), 0u) << line;
    for (uint64_t line = 4; line <= 7; ++line)
        EXPECT_NE(state_at(doc.lex, rope, line, UNLIMITED_LEX_LOOKAHEAD) & 0xFF, 0u) << line;

    std::string text = lines_of(30);
    Document edited = Document::new_document(1, Rope(text));
    edited.set_language(cpp());
    EXPECT_EQ(state_at(edited.lex, *edited.text().rope(), 25, UNLIMITED_LEX_LOOKAHEAD), 0u);
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = "/*", .offset = edited.text().line_to_char(10) + 3});
    ASSERT_TRUE(edited.apply_edit(std::move(step)));
    EXPECT_EQ(edited.lex.states.size(), 11u);
    EXPECT_NE(state_at(edited.lex, *edited.text().rope(), 12, UNLIMITED_LEX_LOOKAHEAD), 0u);
    EXPECT_EQ(edited.lex.states.size(), 13u); // lines 10 and 11 lexed again
}

TEST(LexStateWindow, LargeDocumentWindow) {
    TempDir dir;
    std::string text = lines_of(3000);
    text.replace(text.find("int", 1000 * 11), 3, "/* "); // a comment opened on line 1,000, never closed
    write_file(dir / "f", text);
    auto large = open_large(dir / "f");
    LexStateCache cache = LexStateCache::new_cache(cpp());

    EXPECT_EQ(state_at_large(cache, *large, 1000), 0u);
    EXPECT_EQ(cache.window_start, 744u);
    EXPECT_EQ(cache.window.size(), 257u); // lines 744 to 999 lexed
    EXPECT_NE(state_at_large(cache, *large, 1200) & 0xFF, 0u);
    EXPECT_EQ(cache.window_start, 744u); // the same window, extended
    EXPECT_EQ(cache.window.size(), 457u);
    EXPECT_EQ(state_at_large(cache, *large, 700), 0u);
    EXPECT_EQ(cache.window_start, 444u); // restarted
    // Far past the window: a restart in the plain state.
    EXPECT_EQ(state_at_large(cache, *large, 2000), 0u);
    EXPECT_EQ(cache.window_start, 1744u);
    // Past the end of the text: the start state.
    EXPECT_EQ(state_at_large(cache, *large, 5000), 0u);
    EXPECT_EQ(state_at_large(cache, *large, 2), 0u);
    EXPECT_EQ(cache.window_start, 0u);
}

TEST(LexStateWindow, RopeAndLargeWalksAgree) {
    // The two line walks hand the lexer the same lines: with an unclosed
    // construct that spans chunk edges, both forms give every line's state.
    std::mt19937_64 rng(5);
    std::string text;
    while (text.size() < 600000) {
        static const char* const lines[] = {"int a = \"s\";", "/* open", "close */ x;", "// c", "",
                                            "char c = '\\'';", "R\"(raw", ")\" ;"};
        text += lines[rng() % std::size(lines)];
        if (rng() % 50 == 0) text += std::string(50000, 'q');
        text += '\n';
    }
    TempDir dir;
    write_file(dir / "f", text);
    auto large = open_large(dir / "f");
    Rope rope(text);
    LexStateCache rope_cache = LexStateCache::new_cache(cpp());
    uint64_t last = rope.len_line_breaks();
    state_at(rope_cache, rope, last, UNLIMITED_LEX_LOOKAHEAD);
    ASSERT_EQ(rope_cache.states.size(), last + 1);
    // The large window from line 0 holds the same states as the rope's list.
    LexStateCache window = LexStateCache::new_cache(cpp());
    for (uint64_t line = 0; line <= last; line += 200)
        ASSERT_EQ(state_at_large(window, *large, line), rope_cache.states[size_t(line)]) << line;
}
