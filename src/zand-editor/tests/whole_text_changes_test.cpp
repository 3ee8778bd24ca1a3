// Whole-text rewrites: indentation to spaces or tabs and line breaks to one
// kind, applied as the change lists they give.

#include "zand-editor/document_text.h"
#include "zand-editor/whole_text_changes.h"

#include <gtest/gtest.h>

#include <string>

using namespace zand;
using namespace zand::editor;

namespace {

std::string applied(const std::string& before, const std::vector<core::TextChange>& changes) {
    DocumentText text{platform::Rope(before)};
    EXPECT_TRUE(text.apply_changes(changes).has_value());
    return text.slice_string(0, text.len_chars());
}

} // namespace

TEST(WholeTextChanges, IndentationToSpacesOrTabsAtWidthFour) {
    struct Case {
        const char* before;
        bool to_tabs;
        const char* after;
    } cases[] = {
        {"      x", true, "\t  x"},        // six spaces: a tab and two spaces
        {"\t  x", true, "\t  x"},          // a tab then fewer than four spaces stays
        {" \tx", true, "\tx"},             // a space then a tab is one stop
        {"\t    x", true, "\t\tx"},        // four spaces after a tab make a tab
        {"\t x", false, "     x"},         // a tab and a space: five spaces
        {"    x", false, "    x"},         // spaces only stay
        {"x\n\ty\n", false, "x\n    y\n"}, // lines without blanks are left alone
        {"  \t", false, "    "},           // a blank line is all lead
        {"é\n\tü\r\n\t\tß", false, "é\n    ü\r\n        ß"},
        {"\t\n\t\n", true, "\t\n\t\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applied(c.before, indentation_changes(platform::Rope(c.before), 4, c.to_tabs)), c.after)
            << c.before << (c.to_tabs ? " to tabs" : " to spaces");
    // Nothing to do gives no change at all.
    EXPECT_TRUE(indentation_changes(platform::Rope("a\n    b\n"), 4, false).empty());
    // Offsets count in the text the earlier changes left: two lines shrink.
    const std::vector<core::TextChange> two =
        indentation_changes(platform::Rope("        a\n        b"), 4, true);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].offset, 2u + 2u); // "\t\ta\n" before it
}

TEST(WholeTextChanges, LineBreaksToOneKind) {
    const std::string mixed = "a\r\nb\rc\nd";
    EXPECT_EQ(applied(mixed, line_ending_changes(platform::Rope(mixed), core::LineEnding::Lf)), "a\nb\nc\nd");
    EXPECT_EQ(line_ending_changes(platform::Rope(mixed), core::LineEnding::Lf).size(),
              2u); // only CR LF and CR
    EXPECT_EQ(applied(mixed, line_ending_changes(platform::Rope(mixed), core::LineEnding::CrLf)),
              "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(applied(mixed, line_ending_changes(platform::Rope(mixed), core::LineEnding::Cr)), "a\rb\rc\rd");
    EXPECT_TRUE(line_ending_changes(platform::Rope("no break"), core::LineEnding::CrLf).empty());
    EXPECT_EQ(applied("é\nü\n", line_ending_changes(platform::Rope("é\nü\n"), core::LineEnding::CrLf)),
              "é\r\nü\r\n");
}
