/*
 * Checks how an ESLint JSON report becomes the document's new text or an error. eslint_fix_output
 * looks at the report's first entry: its `output` string wins, then a fatal message makes an
 * error, and otherwise the text that was given comes back.
 */
#include "zand-i18n/testing/english_messages.h"

#include "zand-tools/eslint_output.h"

#include <gtest/gtest.h>

using namespace zand::tools;
using namespace zand::test_support;

TEST(EslintOutput, ReportToFixedTextOrError) {
    EnglishMessages english;
    // Expected when the report is not one JSON array whose first entry is an object; text after
    // the array, invalid UTF-8 and 1000 nested arrays end here too.
    const std::string unreadable = "Couldn’t read the result from “ESLint”";
    // `fatal` must be true itself, so 1 is ignored. A missing message becomes `Parsing error`, and
    // a line that is not a number becomes 0.
    struct Case {
        std::string report;
        std::string result; // the fixed text, or the error's message
        bool ok = true;
    } cases[] = {
        {R"( [{"output":"let a = 1;\n","messages":[{"fatal":true}]}] )"
         "\n",
         "let a = 1;\n"},
        {R"([{"output":""}])", ""},
        // Nothing fixed: the text it was given.
        {R"([{"messages":[{"fatal":false,"message":"no-unused-vars"}]}])", "given\n"},
        {R"([{"output":3,"messages":"x"}])", "given\n"},
        {R"([{},{"output":"second file"}])", "given\n"},
        {R"([{"messages":[{"fatal":false},{"fatal":true,"message":"Unexpected token","line":3,"column":7}]}])",
         "Unexpected token (line 3, column 7)", false},
        {R"([{"messages":[{"fatal":true,"line":"3"}]}])", "Parsing error (line 0, column 0)", false},
        {R"([{"messages":[{"fatal":1,"message":"not fatal"}]}])", "given\n"},
        {"", unreadable, false},
        {"[]", unreadable, false},
        {R"({"output":"x"})", unreadable, false},
        {R"(["x"])", unreadable, false},
        {R"([{"output":"x"}] trailing)", unreadable, false},
        {"Oops! Something went wrong\n", unreadable, false},
        {std::string(1000, '[') + std::string(1000, ']'), unreadable, false},
        {"[{\"output\":\"\xff\"}]", unreadable, false},
    };
    for (const Case& c : cases) {
        auto out = eslint_fix_output(c.report, "given\n", "ESLint");
        ASSERT_EQ(out.has_value(), c.ok) << c.report;
        if (c.ok) {
            EXPECT_EQ(*out, c.result) << c.report;
        } else {
            EXPECT_EQ(out.error().kind, FormatErrorKind::Failed) << c.report;
            EXPECT_EQ(out.error().message, c.result) << c.report;
        }
    }
}
