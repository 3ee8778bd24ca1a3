#include "zand-editor/lex_state_window.h"

#include "zand-editor/document.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <random>
#include <string>
#include <vector>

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

namespace {

// The states of every line of `rope` lexed from the start in one walk.
std::vector<LexState> fresh_states(const Language& language, const Rope& rope) {
    LexStateCache cache = LexStateCache::new_cache(language);
    (void)state_at(cache, rope, rope.len_line_breaks(), UNLIMITED_LEX_LOOKAHEAD);
    return cache.states;
}

// Texts and insertions made of the pieces that open and close the lexers'
// multi-line constructs, with every kind of line break.
constexpr std::string_view PIECES[] = {"int x = 1;", "/* ", "*/",   "\"",  "'",    "\\",       "// c",
                                       "\"\"\"",     "#",   "R\"(", ")\"", "    ", "def f():", "é",
                                       "\n",         "\n",  "\r\n", "\r",  "{",    "}",        "x"};

std::string random_pieces(std::mt19937& rng, size_t count) {
    std::string out;
    std::uniform_int_distribution<size_t> pick(0, std::size(PIECES) - 1);
    for (size_t i = 0; i < count; ++i)
        out += PIECES[pick(rng)];
    return out;
}

} // namespace

// Edits keep the states after them and stop lexing where the new states meet
// the old ones: whatever the edits and the lookahead, every state the cache
// holds and every scope answer is the one a fresh lex of the text gives.
TEST(LexStateWindow, StatesKeptThroughEditsMatchAFreshLex) {
    std::mt19937 rng(104);
    for (int round = 0; round < 60; ++round) {
        const char* file = round % 3 == 0 ? "x.py" : round % 3 == 1 ? "x.cpp" : "x.sh";
        Document doc = Document::new_document(1, Rope(random_pieces(rng, 200)));
        doc.detect_language(file);
        const Language& language = doc.language();
        for (int step = 0; step < 60; ++step) {
            const uint64_t len = doc.text().len_chars();
            const uint64_t lines = doc.text().len_lines();
            std::uniform_int_distribution<uint64_t> offset(0, len), line(0, lines - 1);
            switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
            case 0:
            case 1:
            case 2: { // one change
                uint64_t at = offset(rng);
                uint64_t end = std::min(len, at + std::uniform_int_distribution<uint64_t>(0, 6)(rng));
                EditStep edit;
                edit.changes.push_back({.removed = doc.text().slice_string(at, end),
                                        .inserted = random_pieces(rng, rng() % 3),
                                        .offset = at});
                ASSERT_TRUE(doc.apply_edit(std::move(edit)));
                break;
            }
            case 3: { // two changes in one step
                uint64_t a = offset(rng), b = offset(rng);
                EditStep edit;
                edit.changes.push_back({.removed = "", .inserted = random_pieces(rng, 1), .offset = a});
                edit.changes.push_back({.removed = "", .inserted = random_pieces(rng, 1), .offset = b});
                ASSERT_TRUE(doc.apply_edit(std::move(edit)));
                break;
            }
            case 4:
                ASSERT_TRUE(doc.run_edit_action(EditAction::of(EditActionKind::Undo), 10, 4));
                break;
            case 5:
                ASSERT_TRUE(doc.run_edit_action(EditAction::of(EditActionKind::Redo), 10, 4));
                break;
            case 6:
            case 7: // a partial lex, as a frame's painter does
                (void)state_at(doc.lex, *doc.text().rope(), line(rng), 1 + rng() % 40);
                break;
            case 8: {
                uint64_t at = line(rng);
                Document fresh = Document::new_document(2, Rope(doc.text().rope()->to_string()));
                fresh.detect_language(file);
                ASSERT_EQ(doc.enclosing_scope_headers(at, 4), fresh.enclosing_scope_headers(at, 4))
                    << "round " << round << " step " << step << " line " << at;
                break;
            }
            default: {
                Document fresh = Document::new_document(2, Rope(doc.text().rope()->to_string()));
                fresh.detect_language(file);
                ASSERT_EQ(*doc.enclosing_scopes(4), *fresh.enclosing_scopes(4))
                    << "round " << round << " step " << step;
                break;
            }
            }
            const std::vector<LexState> expected = fresh_states(language, *doc.text().rope());
            const std::vector<LexState>& held = doc.lex.states;
            ASSERT_LE(held.size(), expected.size()) << "round " << round << " step " << step;
            for (size_t k = 0; k < held.size(); ++k)
                ASSERT_EQ(held[k], expected[k]) << "round " << round << " step " << step << " line " << k;
        }
    }
}

// A char typed into a long lexed text lexes its own line again and takes the
// states below it as they were: with a lookahead of one line, the lines far
// below are known at once.
TEST(LexStateWindow, ATypedCharLexesOnlyItsLine) {
    Document doc = Document::new_document(1, Rope(lines_of(100'000)));
    doc.set_language(cpp());
    const Rope* rope = doc.text().rope();
    ASSERT_EQ(state_at(doc.lex, *rope, 20'000, UNLIMITED_LEX_LOOKAHEAD), 0u);
    EditStep step;
    step.changes.push_back({.removed = "", .inserted = "y", .offset = doc.text().line_to_char(10) + 4});
    ASSERT_TRUE(doc.apply_edit(std::move(step)));
    rope = doc.text().rope();
    EXPECT_EQ(doc.lex.states.size(), 11u);
    EXPECT_EQ(state_at(doc.lex, *rope, 500, 1), 0u);
    EXPECT_EQ(doc.lex.states.size(), 11u + STALE_LEX_LINES); // line 11's state on, kept
    // A new line shifts the kept states down by one.
    EditStep enter;
    enter.changes.push_back({.removed = "", .inserted = "\n", .offset = doc.text().line_to_char(10) + 2});
    ASSERT_TRUE(doc.apply_edit(std::move(enter)));
    rope = doc.text().rope();
    EXPECT_EQ(state_at(doc.lex, *rope, 600, 2), 0u);
    // An opened comment changes the states below: nothing is taken from before.
    EditStep open;
    open.changes.push_back({.removed = "", .inserted = "/*", .offset = doc.text().line_to_char(10)});
    ASSERT_TRUE(doc.apply_edit(std::move(open)));
    rope = doc.text().rope();
    EXPECT_EQ(state_at(doc.lex, *rope, 600, 2), LEX_STATE_UNKNOWN);
    EXPECT_NE(state_at(doc.lex, *rope, 600, UNLIMITED_LEX_LOOKAHEAD), 0u);
}
