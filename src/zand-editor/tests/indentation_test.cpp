/*
 * Checks how a document's indentation is found and which source decides it. detect_indentation
 * lets the first lines of a text vote for tabs or a number of spaces. Document::indentation() then
 * weighs that result against EditorConfig settings, the user's choice and the language default,
 * and effective_indent_width turns the outcome into a column count within limits. Most cases set
 * the detected value and the settings directly on a document, so each source can be tried without
 * a file; the last one loads a real large file.
 */
#include "zand-editor/document.h"
#include "zand-editor/files/indentation.h"
#include "zand-editor/files/load_file.h"

#include "zand-editor/testing/large_text_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zand::editor;
using zand::platform::Rope;

namespace {

// Lines indented by these many spaces (-1: a blank line).
std::string indented(std::initializer_list<int> widths) {
    std::string text;
    for (int w : widths)
        text += w < 0 ? "\n" : std::string(size_t(w), ' ') + "x\n";
    return text;
}

std::optional<Indentation> detect(std::string_view text) {
    return detect_indentation(DocumentText(Rope(text)));
}

// Sets the fields straight on an empty document, so nothing is detected from text and each test
// controls the sources itself.
Document doc_with(std::optional<Indentation> detected, EditorConfigSettings ec = {}) {
    Document doc = Document::new_document(1, Rope());
    doc.indent_detected = detected;
    doc.editorconfig = ec;
    return doc;
}

} // namespace

TEST(Indentation, Detection) {
    // Space votes come from the change in width between neighbouring lines. Widths 0, 4, 8, 4, 0
    // change by 4 each time, while 0, 2, 4, 0, 4 change by 2, 2, 4 and 4, which is the tie in the
    // third case.
    struct Case {
        std::string text;
        std::optional<Indentation> expected;
    } cases[] = {
        {"a\nb\nc\n", std::nullopt},
        {indented({0, 4, 8, 4, 0}), Indentation::spaces(4)},
        {indented({0, 2, 4, 0, 4}), Indentation::spaces(2)},       // 2 votes each: the smaller wins
        {indented({0, 3}), Indentation::spaces(3)},                // only the smallest indentation
        {indented({0, 12}), std::nullopt},                         // a difference of 12 does not count
        {indented({0, 4, -1, 8}), Indentation::spaces(4)},         // a blank line keeps the previous
        {"/*\n * c\n * c\n */\nx\n  y\n", Indentation::spaces(2)}, // comment middles don't vote
        {"x\n\ty\n\ty\n  z\n", Indentation::tabs()},
        {"x\n\ty\n  z\n", Indentation::spaces(2)}, // a tie goes to spaces
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect(c.text), c.expected) << c.text;

    // Ten of each: spaces; eleven tab lines: tabs.
    std::string ten, eleven;
    for (int i = 0; i < 10; ++i)
        ten += "\tt\n    s\n";
    // One more tab line breaks the tie of ten against ten, which goes to spaces.
    eleven = ten + "\tt\n";
    EXPECT_EQ(detect(ten), Indentation::spaces(4));
    EXPECT_EQ(detect(eleven), Indentation::tabs());

    // Only the first 2,000 lines vote.
    std::string late_tabs;
    // A thousand pairs make exactly 2,000 lines, so the tab lines that follow lie wholly past the
    // limit.
    for (int i = 0; i < 1000; ++i)
        late_tabs += "x\n  y\n";
    for (int i = 0; i < 1000; ++i)
        late_tabs += "\tz\n";
    EXPECT_EQ(detect(late_tabs), Indentation::spaces(2));
    IndentVote vote;
    // A true return ends the voting. Though 3,000 lines are on offer, lines_seen must stop at the
    // limit.
    for (uint64_t line = 0; line < 3000; ++line)
        if (indent_vote_line(vote, line, "\tx")) break;
    EXPECT_EQ(vote.lines_seen, INDENT_VOTE_LINES);
}

TEST(Indentation, ExplicitDetectedEditorConfigAndLanguage) {
    EditorConfigSettings space_tab_2;
    space_tab_2.indent_style = IndentStyle::Space;
    // An indent_size of tab means the tab width: 2 here, and 4 once tab_width is reset. Either way
    // the space style overrules the detected tabs.
    space_tab_2.indent_size = IndentSize::tab();
    space_tab_2.tab_width = 2;
    EXPECT_EQ(doc_with(Indentation::tabs(), space_tab_2).indentation(), Indentation::spaces(2));
    space_tab_2.tab_width.reset();
    EXPECT_EQ(doc_with(Indentation::tabs(), space_tab_2).indentation(), Indentation::spaces(4));
    EditorConfigSettings tab_style;
    tab_style.indent_style = IndentStyle::Tab;
    EXPECT_EQ(doc_with(Indentation::spaces(2), tab_style).indentation(), Indentation::tabs());
    EXPECT_EQ(doc_with(std::nullopt).indentation(), Indentation::spaces(4)); // the language default

    // The user's size: a tab width for tabs, spaces for spaces.
    Document tabs = doc_with(Indentation::tabs());
    // A size changes how wide tabs are shown but does not turn them into spaces.
    tabs.set_indent_size(2);
    EXPECT_EQ(tabs.indentation(), Indentation::tabs());
    EXPECT_EQ(tabs.tab_width(4), 2u);
    Document spaces = doc_with(Indentation::spaces(4));
    spaces.set_indent_size(2);
    EXPECT_EQ(spaces.indentation(), Indentation::spaces(2));
    // Zero would make indenting do nothing, so it is raised to 1.
    spaces.set_indent_size(0);
    EXPECT_EQ(spaces.indentation(), Indentation::spaces(1));
}

TEST(Indentation, EffectiveWidth) {
    // Static, so the language outlives the document it is given to.
    static const zand::syntax::Language twelve_spaces{
        .id = "twelve", .name = "Twelve", .default_indent = "            "};
    EditorConfigSettings size_8;
    size_8.indent_size = IndentSize::of(8);
    EditorConfigSettings width_8;
    width_8.tab_width = 8;
    EditorConfigSettings width_40;
    width_40.tab_width = 40;
    EditorConfigSettings size_0;
    size_0.indent_size = IndentSize::of(0);
    EditorConfigSettings style_space;
    style_space.indent_style = IndentStyle::Space;

    EXPECT_EQ(effective_indent_width(doc_with(Indentation::spaces(2)), 4), 2u);
    Document chosen = doc_with(Indentation::spaces(4), size_8);
    chosen.indent_override = Indentation::spaces(2);
    EXPECT_EQ(effective_indent_width(chosen, 4), 2u); // the user's 2 spaces beat indent_size 8
    // The second argument is the tab width used when EditorConfig names none; with tab_width 8 the
    // next case gives 8.
    EXPECT_EQ(effective_indent_width(doc_with(Indentation::tabs()), 4), 4u);
    EXPECT_EQ(effective_indent_width(doc_with(Indentation::tabs(), width_8), 4), 8u);
    // Widths are limited: a tab width of 40 is cut to 16, and an indent_size of 0 becomes 1.
    EXPECT_EQ(effective_indent_width(doc_with(Indentation::tabs(), width_40), 4), 16u);
    EXPECT_EQ(effective_indent_width(doc_with(Indentation::spaces(4), size_0), 4), 1u);
    EXPECT_EQ(effective_indent_width(doc_with(Indentation::tabs(), style_space), 4), 4u);
    Document language = doc_with(std::nullopt);
    language.set_language(twelve_spaces);
    // The language's indent of twelve spaces counts as 8 here, a lower limit than the 16 for tab
    // widths.
    EXPECT_EQ(effective_indent_width(language, 4), 8u);
}

// A large document votes from the head of its file only.
TEST(Indentation, LargeDocumentsReadOnlyTheirHead) {
    zand::test_support::TempDir dir;
    std::string text;
    // These pairs fill the 2,000 voting lines with three-space indents; the tabs after them only
    // take the file past the size a rope may hold, so that it loads as large text.
    for (int i = 0; i < 1000; ++i) text += "x\n   y\n";
    while (text.size() <= MAX_ROPE_FILE_BYTES) text += "\tz\n";
    zand::editor::test::write_file(dir / "big.txt", text);
    auto loaded = load_file(dir / "big.txt", AllowBinary::No);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->text.is_large());
    // Loading reads the file too, so the count is taken after it and the difference covers
    // detection alone, which must stay under 256 KiB.
    uint64_t before = original_file_bytes_read();
    EXPECT_EQ(detect_indentation(loaded->text), Indentation::spaces(3));
    EXPECT_LT(original_file_bytes_read() - before, uint64_t(262144));
}
