/*
 * Runs Fluent catalogue text through the parser and the resolver and checks the formatted text,
 * the reported errors and the lifetime of the parsed strings. Small catalogues go either through
 * MessageBundle, which also resolves references, selects and arguments, or straight into
 * parse_fluent_resource when error lines or text storage matter. bundle_of insists on an
 * error-free parse, so tests that expect errors do without it. The later tests feed cyclic,
 * exploding, deeply nested and randomly damaged input, where coming to a bounded end is what
 * counts.
 */
#include "zand-i18n/fluent_syntax.h"
#include "zand-i18n/message_bundle.h"

#include <gtest/gtest.h>

#include <random>

using namespace zand::i18n;

namespace {

// Builds a bundle from one source and records a failure if parsing reported anything. The check is
// an EXPECT because the ASSERT macros return without a value, which this function cannot do.
MessageBundle bundle_of(std::string_view text, UiLanguage language = UiLanguage::EnUS) {
    std::vector<std::string> errors;
    MessageSource source{"test", text};
    MessageBundle bundle = MessageBundle::create(language, std::span(&source, 1), errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return bundle;
}

// A lookup without a result becomes "<missing>", so a comparison fails with readable text instead
// of touching an empty optional.
std::string format(const MessageBundle& bundle, std::string_view id, const MessageArgs& args = {}) {
    return bundle.format(id, &args).value_or("<missing>");
}

} // namespace

TEST(FluentParser, PatternsAttributesAndComments) {
    // Spacing is part of the test. The two spaces after "Hello, world!" must vanish, and the lines
    // of block share an indentation of 4, so the line indented by 6 keeps 2 spaces. The first line
    // of inline-then-block does not count towards the common indentation, or "continued" would
    // keep its 2 spaces. The literals line ends in CR LF while the others end in LF.
    auto bundle = bundle_of("# a comment\n"
                            "## Section\n"
                            "### Resource\n"
                            "plain = Hello, world!  \n"
                            "\n"
                            "block =\n"
                            "    First line\n"
                            "      indented more\n"
                            "\n"
                            "    after a blank line\n"
                            "inline-then-block = Start\n"
                            "  continued\n"
                            "with-attrs = Value\n"
                            "    .title = Title text\n"
                            "    .tip = Tip { $x }\n"
                            "attrs-only =\n"
                            "    .label = Label\n"
                            "literals = { \"quote \\\" back \\\\ \\u00E9 \\U01F600\" } { 1.50 } { -3 }\r\n"
                            "nested = a { { \"b\" } } c\n"
                            "ref = <{ plain }> <{ with-attrs.title }>\n");
    EXPECT_EQ(format(bundle, "plain"), "Hello, world!");
    EXPECT_EQ(format(bundle, "block"), "First line\n  indented more\n\nafter a blank line");
    EXPECT_EQ(format(bundle, "inline-then-block"), "Start\ncontinued");
    EXPECT_EQ(format(bundle, "with-attrs"), "Value");
    const FluentMessage* message = bundle.find("with-attrs");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->attributes.size(), 2u);
    EXPECT_EQ(message->attributes[1].name, "tip");
    EXPECT_EQ(bundle.format_pattern(message->attributes[1].value, nullptr), "Tip {$x}");
    EXPECT_FALSE(bundle.format("attrs-only", nullptr)) << "a message without a value has nothing to format";
    EXPECT_EQ(format(bundle, "literals"), "quote \" back \\ é 😀 1.50 -3");
    EXPECT_EQ(format(bundle, "nested"), "a b c");
    EXPECT_EQ(format(bundle, "ref"), "<Hello, world!> <Title text>");
}

TEST(FluentParser, SelectExpressions) {
    // A number as a variant key is compared with the value itself, while one and other are plural
    // categories. For n = 0 the key [0] wins although English puts 0 in the category other; 1.5
    // falls to other as well.
    auto bundle = bundle_of("items = { $n ->\n"
                            "    [0] none\n"
                            "    [one] one item\n"
                            "   *[other] { $n } items\n"
                            "}\n"
                            "kind = { $kind ->\n"
                            "    [file] A file\n"
                            "   *[folder]\n"
                            "        A folder\n"
                            "        on two lines\n"
                            "}\n"
                            "os = { $platform ->\n"
                            "    [macos] mac\n"
                            "   *[other] other ({ $platform })\n"
                            "}\n"
                            "literal = { 1 ->\n"
                            "    [one] singular\n"
                            "   *[other] plural\n"
                            "}\n");
    struct Case {
        std::string_view id;
        MessageArgs args;
        std::string_view expected;
    };
    // Without an argument the select on $n takes the starred default and the inner reference
    // prints as {$n}. $platform differs: it has a value of its own, expected to be linux here,
    // which an argument of the same name replaces.
    const Case cases[] = {
        {"items", MessageArgs().set("n", 0), "none"},
        {"items", MessageArgs().set("n", 1), "one item"},
        {"items", MessageArgs().set("n", 1.5), "1.5 items"},
        {"items", MessageArgs().set("n", 12), "12 items"},
        {"items", MessageArgs().set("n", "1"), "1 items"}, // a text never takes a plural category
        {"items", MessageArgs(), "{$n} items"},
        {"kind", MessageArgs().set("kind", "file"), "A file"},
        {"kind", MessageArgs().set("kind", "link"), "A folder\non two lines"},
        {"os", MessageArgs(), "other (linux)"},
        {"os", MessageArgs().set("platform", "macos"), "mac"},
        {"literal", MessageArgs(), "singular"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(bundle, c.id, c.args), c.expected) << c.id;

    // Chinese has no "one" category.
    auto zh = bundle_of("items = { $n ->\n    [one] one\n   *[other] other\n}\n", UiLanguage::ZhCN);
    // English would pick [one] for the same source and argument, so the choice depends on the
    // language given to the bundle.
    EXPECT_EQ(format(zh, "items", MessageArgs().set("n", 1)), "other");
}

// Layouts of hand-written catalogues, each read alike with LF, CR LF and
// lone CR line ends.
TEST(FluentParser, HandWrittenLayouts) {
    struct Case {
        std::string_view name;
        std::string_view source; // defines "a" (with $n) and "b" = "B" after it
        std::string_view one;    // "a" with n = 1
        std::string_view many;   // "a" with n = 5
    };
    // Line breaks inside the expected texts are plain LF whichever line end the source uses. In
    // the case with the less indented placeable, Text stands at 8 spaces and the placeable at 4,
    // so 4 are removed from both lines and Text keeps 4.
    const Case cases[] = {
        {"select below the =", "a =\n    { $n ->\n        [one] one\n       *[other] many\n    }\nb = B\n",
         "one", "many"},
        {"select flush below the =", "a =\n{ $n ->\n   [one] one\n  *[other] many\n}\nb = B\n", "one",
         "many"},
        {"variants flush with the braces", "a = { $n ->\n[one] one\n*[other] many\n}\nb = B\n", "one",
         "many"},
        {"variants flush below the =", "a =\n    { $n ->\n    [one] one\n   *[other] many\n    }\nb = B\n",
         "one", "many"},
        {"variant values on their own lines", "a = { $n ->\n[one]\n    one\n*[other]\n    many\n}\nb = B\n",
         "one", "many"},
        {"text around a select",
         "a = Before { $n ->\n    [one] one\n   *[other] many\n} after\n    tail\nb = B\n",
         "Before one after\ntail", "Before many after\ntail"},
        {"placeable starting a continuation line", "a = Text\n    {\".\"} more\nb = B\n", "Text\n. more",
         "Text\n. more"},
        {"placeable starting a flush continuation line", "a = Text\n{\".\"} more\nb = B\n", "Text\n. more",
         "Text\n. more"},
        // A flush placeable line sets the common indentation to none.
        {"placeable less indented than the text", "a =\n        Text\n    {\"*\"} more\nb = B\n",
         "    Text\n* more", "    Text\n* more"},
        {"select then attribute",
         "a =\n    { $n ->\n        [one] one\n       *[other] many\n    }\n    .title = T\nb = B\n", "one",
         "many"},
    };
    auto with_line_ends = [](std::string_view source, std::string_view eol) {
        std::string out;
        for (char c : source)
            if (c == '\n')
                out.append(eol);
            else
                out.push_back(c);
        return out;
    };
    for (const Case& c : cases)
        for (std::string_view eol : {"\n", "\r\n", "\r"}) {
            std::string source = with_line_ends(c.source, eol);
            std::vector<std::string> errors;
            MessageSource message_source{"test", source};
            MessageBundle bundle =
                MessageBundle::create(UiLanguage::EnUS, std::span(&message_source, 1), errors);
            std::string where = std::string(c.name) + (eol == "\n"   ? " (LF)"
                                                       : eol == "\r" ? " (CR)"
                                                                     : " (CR LF)");
            EXPECT_TRUE(errors.empty()) << where << ": " << errors.front();
            EXPECT_EQ(format(bundle, "a", MessageArgs().set("n", 1)), c.one) << where;
            EXPECT_EQ(format(bundle, "a", MessageArgs().set("n", 5)), c.many) << where;
            // Shows that "a" ended where it should: a parser that took too much or too little for
            // "a" would lose or damage the entry after it.
            EXPECT_EQ(format(bundle, "b"), "B") << where;
        }

    // Errors name the line whatever the line ends are.
    for (std::string_view eol : {"\n", "\r\n", "\r"}) {
        FluentResource resource = parse_fluent_resource(with_line_ends("a = A\n\nbad = }\nb = B\n", eol));
        ASSERT_EQ(resource.errors.size(), 1u);
        EXPECT_EQ(resource.errors[0].line, 3u);
        EXPECT_EQ(resource.messages.size(), 2u);
    }
}

// A parsed resource keeps copies of its texts unless its source lasts, in
// which case texts taken as they stand point into the source.
TEST(FluentParser, TextsOutliveATemporarySource) {
    const std::string_view text = "plain = Text\n"
                                  "multi =\n    one\n    two\n"
                                  "lit = { \"a\\u0041\" } { $n ->\n    [one] x\n   *[other] y\n}\n";
    auto source = std::make_unique<std::string>(text);
    FluentResource temporary = parse_fluent_resource(*source);
    source.reset(); // every view into it would now dangle
    ASSERT_EQ(temporary.messages.size(), 3u);
    EXPECT_EQ(temporary.messages[0].id, "plain");
    EXPECT_EQ(temporary.messages[0].value->elements[0].text, "Text");
    EXPECT_EQ(temporary.messages[1].value->elements[0].text, "one\ntwo");
    EXPECT_EQ(temporary.messages[2].value->elements[0].expression->text, "aA");
    // The elements of lit are the literal, the single space between the placeables and the select,
    // hence index 2.
    EXPECT_EQ(temporary.messages[2].value->elements[2].expression->variants[1].key.name, "other");
    EXPECT_GT(temporary.texts.bytes(), 0u);

    FluentResource lasting = parse_fluent_resource(text, FluentSourceLife::Lasting);
    // Tells by address, not by content, whether a view lies within text, since a copy with equal
    // characters would pass a plain comparison.
    auto inside = [&](std::string_view view) {
        return view.data() >= text.data() && view.data() + view.size() <= text.data() + text.size();
    };
    EXPECT_TRUE(inside(lasting.messages[0].id));
    EXPECT_TRUE(inside(lasting.messages[0].value->elements[0].text));
    EXPECT_FALSE(inside(lasting.messages[1].value->elements[0].text)) << "a joined text is kept apart";
    EXPECT_EQ(lasting.messages[1].value->elements[0].text, "one\ntwo");
}

TEST(FluentParser, UnresolvableReferencesBecomePlaceholders) {
    auto bundle = bundle_of("a = x { missing } { b.nope } y\n"
                            "b = B\n"
                            "loop-1 = one { loop-2 }\n"
                            "loop-2 = two { loop-1 }\n"
                            "self = { self }\n");
    EXPECT_EQ(format(bundle, "a"), "x {missing} {b.nope} y");
    EXPECT_EQ(format(bundle, "loop-1"), "one two {???}");
    EXPECT_EQ(format(bundle, "self"), "{???}");
}

TEST(FluentParser, ExponentialReferencesAreCut) {
    std::string source = "m0 = x\n";
    // Each message refers to the previous one twice, so m39 in full would be 2^39 characters,
    // about 550 billion. No message refers back to itself, so a check for cycles alone would not
    // stop this.
    for (int i = 1; i < 40; ++i)
        source += "m" + std::to_string(i) + " = { m" + std::to_string(i - 1) + " }{ m" +
                  std::to_string(i - 1) + " }\n";
    auto bundle = bundle_of(source);
    std::string text = format(bundle, "m39");
    EXPECT_LT(text.size(), 1000u);
    EXPECT_NE(text.find("{???}"), std::string::npos);
}

TEST(FluentParser, ErrorsSkipOnlyTheBrokenEntry) {
    struct Case {
        std::string_view source;
        uint32_t line;
    };
    const Case cases[] = {
        {"ok-1 = A\nbad = { $x\nok-2 = B\n", 3}, // the error shows where the placeable ran on
        {"ok-1 = A\nbad = text } more\nok-2 = B\n", 2},
        {"ok-1 = A\n-term = T\nok-2 = B\n", 2},
        {"ok-1 = A\nbad = { FUNC() }\nok-2 = B\n", 2},
        {"ok-1 = A\nbad = { $x ->\n  [a] A\n}\nok-2 = B\n", 4},            // no default variant
        {"ok-1 = A\nbad = { $x ->\n  *[a] A\n  *[b] B\n}\nok-2 = B\n", 5}, // two defaults
        {"ok-1 = A\nbad = { $x -> *[a] A }\nok-2 = B\n", 2},               // variants on the same line
        {"ok-1 = A\nbad =\nok-2 = B\n", 2},                                // no value
        {"ok-1 = A\n#bad comment\nok-2 = B\n", 2},
        {"ok-1 = A\nbad = { \"open\nok-2 = B\n", 2},
        {"ok-1 = A\nbad = { \"\\q\" }\nok-2 = B\n", 2},
        {"ok-1 = A\n# comment\n  stray indented text\nok-2 = B\n", 3},
        {"ok-1 = A\n=\nok-2 = B\n", 2},
    };
    for (const Case& c : cases) {
        FluentResource resource = parse_fluent_resource(c.source);
        // Exactly one error: the remaining lines of a broken entry must not set off more. ASSERT
        // is needed because elements are indexed next.
        ASSERT_EQ(resource.errors.size(), 1u) << c.source;
        EXPECT_EQ(resource.errors[0].line, c.line) << c.source;
        ASSERT_EQ(resource.messages.size(), 2u) << c.source;
        EXPECT_EQ(resource.messages[0].id, "ok-1");
        EXPECT_EQ(resource.messages[1].id, "ok-2");
    }
}

TEST(FluentParser, DuplicateIdsAreReported) {
    std::vector<std::string> errors;
    // Each source is valid taken alone; the clash over a appears only when the bundle brings them
    // together.
    MessageSource sources[] = {{"first", "a = 1\n"}, {"second", "b = 2\na = 3\n"}};
    MessageBundle bundle = MessageBundle::create(UiLanguage::ZhCN, sources, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "zh-CN/second.ftl：message \"a\" is defined more than once");
    EXPECT_EQ(bundle.format("a", nullptr), "1");
}

TEST(FluentParser, NestingIsBounded) {
    // One line with 10000 nested placeables. A parser that recursed for each brace without a limit
    // could run out of stack; giving up must yield a single error and no partial message.
    std::string deep = "deep = " + std::string(10000, '{') + "\"x\"" + std::string(10000, '}') + "\n";
    FluentResource resource = parse_fluent_resource(deep);
    EXPECT_EQ(resource.errors.size(), 1u);
    EXPECT_TRUE(resource.messages.empty());
}

// Mangled catalogues never crash the parser or the resolver.
TEST(FluentParser, MangledInputDoesNotCrash) {
    // With count 1, sel refers to sel.attr, whose text refers to sel again, so these texts also
    // reach the resolver's handling of cycles.
    std::string base = "## Section\n"
                       "plain = Text\n"
                       "sel = { $count ->\n"
                       "    [0] zero { plain }\n"
                       "    [one] one { sel.attr }\n"
                       "   *[other] { $count } { \"lit\\u0041\" } { -1.5 }\n"
                       "}\n"
                       "    .attr = Attribute { sel }\n"
                       "multi =\n"
                       "    Line one\n"
                       "      { $platform ->\n"
                       "           [linux] L\n"
                       "          *[other] O\n"
                       "      }\n";
    const std::string alphabet = "{}[]*.=$-\"\\ \n\r#abc01u";
    // A fixed seed repeats the same texts on each run, so a crash can be reproduced. The
    // generator's output is set by the standard, and taking remainders avoids the library
    // distributions, whose results may differ between implementations.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 400; ++round) {
        std::string text = base;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the size, which is valid for inserting at the end; the other
            // two edits need an existing character and do nothing there.
            size_t at = rng() % (text.size() + 1);
            switch (rng() % 3) {
            case 0:
                text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1 + rng() % 4);
                break;
            default:
                if (at < text.size()) text[at] = static_cast<char>(rng() % 256);
                break;
            }
        }
        std::vector<std::string> errors;
        MessageSource source{"fuzz", text};
        // Errors are expected and not checked. Whatever entries did parse are formatted below.
        MessageBundle bundle = MessageBundle::create(UiLanguage::EnUS, std::span(&source, 1), errors);
        MessageArgs args;
        // In an undamaged sel the values 0, 1 and 2 pick [0], [one] and the default.
        args.set("count", static_cast<int>(rng() % 3));
        for (const FluentMessage& message : bundle.messages()) {
            (void)bundle.format(message.id, &args);
            for (const FluentAttribute& attribute : message.attributes)
                (void)bundle.format_pattern(attribute.value, &args);
        }
    }
}
