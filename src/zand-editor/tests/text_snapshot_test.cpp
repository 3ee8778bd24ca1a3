/*
 * Checks that a snapshot carries its title, path, language and decoded text, and that empty text
 * still has one line and one lexer state.
 */
#include "zand-editor/text_snapshot.h"

#include <gtest/gtest.h>

using namespace zand::editor;

TEST(TextSnapshot, NewSnapshot) {
    const auto& rust = zand::syntax::language_for_file_name("a.rs");
    auto snap =
        TextSnapshot::new_snapshot("HEAD", "fn main() {}\r\n\xFF", std::filesystem::path("/w/a.rs"), rust);
    EXPECT_EQ(snap.title, "HEAD");
    EXPECT_EQ(snap.text, std::string_view("fn main() {}\r\n\uFFFD")); // read lossily
    EXPECT_EQ(snap.text.len_lines(), 2u);
    // Compared by address: the snapshot points at the language object it was given, so that object
    // has to outlive the snapshot.
    EXPECT_EQ(snap.language, &rust);
    EXPECT_EQ(snap.path, std::filesystem::path("/w/a.rs"));
    EXPECT_FALSE(snap.missing);

    auto empty = TextSnapshot::new_snapshot("", "", std::nullopt, rust);
    EXPECT_EQ(empty.text.len_lines(), 1u);
    EXPECT_EQ(empty.text.len_chars(), 0u);
    ASSERT_EQ(empty.lex_states.states.size(), 1u); // only the initial state
    EXPECT_EQ(empty.lex_states.states[0], zand::syntax::LexState{0});
    EXPECT_EQ(empty.lex_states.language, &rust);
    EXPECT_FALSE(empty.path.has_value());
}
