/*
 * Pins down the JSON reader and writers: number and string spelling, the lenient, strict and
 * prefix readers, object order, nesting limit and equality. Most tests send text through a reader
 * and compare the result after writing it out again with to_string or write_pretty. Two seeded
 * random tests close the file: one builds values and requires them to survive a round trip, the
 * other damages a sample text and requires that whatever still reads can be written and read
 * again.
 */
#include "zand-config/json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace zand::config;

namespace {

std::string compact(const JsonValue& v) {
    return v.to_string();
}

std::string pretty(const JsonValue& v) {
    std::string s;
    v.write_pretty(s, 0);
    return s;
}

// A failed parse is recorded without stopping the test, and a default value is returned so that
// the caller's expression can still be evaluated.
JsonValue strict(std::string_view text) {
    auto v = json_parse_strict(text);
    EXPECT_TRUE(v.has_value()) << "strict parse failed: " << text;
    return v ? *v : JsonValue();
}

// Wraps inner in depth arrays: nested(2, "0") gives [[0]].
std::string nested(int depth, std::string_view inner) {
    return std::string(size_t(depth), '[') + std::string(inner) + std::string(size_t(depth), ']');
}

} // namespace

// Numbers are written without an exponent and with just enough digits to read back to the same
// double, so 0.1 + 0.2 needs seventeen digits while 0.1 needs one. Negative zero loses its sign,
// and NaN and the infinities become null because JSON has no spelling for them.
TEST(Json, NumbersWrittenExactly) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.1, "0.1"},
        {1e15, "1000000000000000"},
        {2.5e15, "2500000000000000"},
        {1e21, "1000000000000000000000"},
        {1e-7, "0.0000001"},
        {-1.5, "-1.5"},
        {-42, "-42"},
        {999999999999999.0, "999999999999999"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        std::string out;
        json_write_number(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
    EXPECT_EQ(json_shortest_decimal(40), "40");
    EXPECT_EQ(json_shortest_decimal(12.5), "12.5");
    // Shortest digits, spelled out: not the exact binary expansion.
    EXPECT_EQ(json_shortest_decimal(1e23), "1" + std::string(23, '0'));
    EXPECT_EQ(json_shortest_decimal(-1e300), "-1" + std::string(300, '0'));
    EXPECT_EQ(json_shortest_decimal(1.5e-7), "0.00000015");
    EXPECT_EQ(json_shortest_decimal(123.456), "123.456");
    // The smallest positive double has its single digit 5 in decimal place 324, hence 323 zeros
    // after the point.
    EXPECT_EQ(json_shortest_decimal(5e-324), "0." + std::string(323, '0') + "5");
}

// Even the strict reader takes some spellings that standard JSON refuses: leading zeros, a bare
// trailing point, and a point straight after the minus sign. The same point without the minus, as
// in .5, is refused.
TEST(Json, NumberReading) {
    struct Case {
        const char* text;
        double value;
    } good[] = {{"007", 7},    {"1.", 1},      {"-.5", -0.5}, {"1e2", 100},
                {"1E+2", 100}, {"25e-1", 2.5}, {"-0", -0.0}};
    for (const auto& c : good) {
        auto v = json_parse_strict(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->as_number(), c.value) << c.text;
    }
    for (const char* bad : {"-", "-.", "1e", "1e+", ".5", "+1", "Infinity", "NaN", "--1", "0x10"})
        EXPECT_FALSE(json_parse_strict(bad).has_value()) << bad;

    // Out of range: infinity above, zero of the same sign below.
    EXPECT_EQ(compact(strict("[1e400]")), "[null]");
    EXPECT_TRUE(std::isinf(strict("1e400").as_number()));
    EXPECT_EQ(strict("-1e400").as_number(), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::signbit(strict("-1e-400").as_number()));
    EXPECT_EQ(strict("1e-400").as_number(), 0.0);
    EXPECT_EQ(strict("0.0000000000000001e-400").as_number(), 0.0);
    // The exponent itself is too large for a 64-bit integer, so this checks that it ends as
    // infinity and doesn't wrap round to some small number.
    EXPECT_TRUE(std::isinf(strict("1e99999999999999999999").as_number()));
    EXPECT_EQ(strict("4.9406564584124654e-324").as_number(), std::numeric_limits<double>::denorm_min());
}

TEST(Json, StringEscapes) {
    // A surrogate pair is joined into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(strict(R"("\uD83D\uDE00")").as_string(), "\U0001F600");
    EXPECT_EQ(strict(R"("\u00e9\u00C9")").as_string(), "éÉ");
    // Built with a count because a plain literal would end at the NUL and compare as an empty
    // string.
    EXPECT_EQ(strict(R"("\u0000")").as_string(), std::string(1, '\0'));
    EXPECT_EQ(strict(R"("\"\\\/\b\f\n\r\t")").as_string(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(strict("\"a\tb\nc\"").as_string(), "a\tb\nc"); // raw controls are accepted
    // In order: four surrogates without a proper partner, an unknown escape, too few hex digits, a
    // non-hex digit, two strings cut off before their end, and three byte runs that aren't UTF-8.
    // The last of these is a surrogate encoded directly as three bytes.
    for (const char* bad :
         {R"("\uD83D")", R"("\uD83Dx")", R"("\uD83D\u0041")", R"("\uDC00")", R"("\x")", R"("\u12")",
          R"("\u12G4")", "\"abc", "\"\\", "\"\xC3\"", "\"\xFF\"", "\"\xED\xA0\x80\""})
        EXPECT_FALSE(json_parse_strict(bad).has_value()) << bad;

    std::string out;
    json_write_string(out, std::string("a\"b\\c/\x1b\x7f\b\t\n\f\r\x01") + std::string(1, '\0') + "é");
    EXPECT_EQ(out, "\"a\\\"b\\\\c/\\u001b\x7f\\b\\t\\n\\f\\r\\u0001\\u0000é\"");
    out.clear();
    // An invalid byte is replaced by U+FFFD (EF BF BD), so the output stays valid UTF-8. The
    // literal is split because the b would otherwise be read as another hex digit of the escape.
    json_write_string(out, "a\xFF"
                           "b");
    EXPECT_EQ(out, "\"a\xEF\xBF\xBD"
                   "b\"");
}

// The lenient reader adds three things to the strict one here: a leading byte-order mark,
// comments, and one trailing comma in an array or object.
TEST(Json, LenientAndStrictReaders) {
    const std::string bom_object = "\xEF\xBB\xBF{}";
    ASSERT_TRUE(json_parse(bom_object).has_value());
    EXPECT_TRUE(json_parse(bom_object)->value.is_object());
    EXPECT_FALSE(json_parse_strict(bom_object).has_value());

    const char* commented = "// settings\n{\"a\": [1, 2,], /* between */ \"b\": {\"c\": true,},}\n";
    auto doc = json_parse(commented);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(doc->comments_seen);
    EXPECT_EQ(compact(doc->value), R"({"a":[1,2],"b":{"c":true}})");
    EXPECT_FALSE(json_parse_strict(commented).has_value());
    EXPECT_FALSE(json_parse(R"({"a": 1})")->comments_seen);

    struct Case {
        const char* text;
        bool lenient_ok;
    } cases[] = {
        {"{} /* open", false}, {"{} // tail", true}, {"{} /*/", false}, {"{} /**/", true},
        {"{} /", false},       {"[,]", false},       {"[1,,2]", false}, {"[1,]", true},
        {"{\"a\":1,}", true},  {"[1,,]", false},     {"", false},       {"  \n\t\r ", false},
        {"truex", false},      {"nul", false},       {"True", false},   {"{\"a\" 1}", false},
        {"{a:1}", false},      {"[1] [2]", false},   {"\f1", false},    {" 1 ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_parse(c.text).has_value(), c.lenient_ok) << c.text;
        // The strict reader accepts nothing the lenient one refuses.
        if (!c.lenient_ok) {
            EXPECT_FALSE(json_parse_strict(c.text).has_value()) << c.text;
        }
    }
}

TEST(Json, ObjectsInByteOrderAndLastDuplicateWins) {
    // Keys sort by their UTF-8 bytes, so Z (5A) comes before a (61) and é (C3 A9) comes last. The
    // second "a" replaces the first, leaving 6.
    JsonValue v = strict(R"({"b": 1, "a": 2, "Z": 3, "ab": 4, "\u00e9": 5, "a": 6})");
    EXPECT_EQ(compact(v), R"({"Z":3,"a":6,"ab":4,"b":1,"é":5})");
    EXPECT_EQ(pretty(strict(R"({"b":1,"a":2})")), "{\n  \"a\": 2,\n  \"b\": 1\n}");
}

TEST(Json, PrettyWriter) {
    EXPECT_EQ(pretty(strict("[1,[2,3],[],{}]")), "[\n  1,\n  [\n    2,\n    3\n  ],\n  [],\n  {}\n]");
    EXPECT_EQ(pretty(strict(R"({"k":{"x":[true,null]}})")),
              "{\n  \"k\": {\n    \"x\": [\n      true,\n      null\n    ]\n  }\n}");
    std::string at_level;
    // The level indents the lines after the first: at level 1 the element gets four spaces and the
    // closing bracket two. The opening bracket gets none, as it continues a line the caller has
    // begun.
    strict("[1]").write_pretty(at_level, 1);
    EXPECT_EQ(at_level, "[\n    1\n  ]");
    EXPECT_EQ(pretty(JsonValue("s")), "\"s\"");
}

// A value inside the innermost array counts as a level of its own. So 256 empty arrays fit, but
// 256 arrays around a 0 make 257 levels and fail, while 255 around a 0 fit.
TEST(Json, NestingLimit) {
    EXPECT_TRUE(json_parse_strict(nested(256, "")).has_value());
    EXPECT_FALSE(json_parse_strict(nested(257, "")).has_value());
    EXPECT_FALSE(json_parse_strict(nested(256, "0")).has_value());
    EXPECT_TRUE(json_parse_strict(nested(255, "0")).has_value());
    std::string objects;
    for (int i = 0; i < 257; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(257, '}');
    EXPECT_FALSE(json_parse(objects).has_value());
    // Far past the limit the reader must still fail cleanly, not exhaust the stack.
    EXPECT_FALSE(json_parse(std::string(100000, '[')).has_value());
}

// Numbers compare as doubles, so 1 equals 1.0, the two zeros are equal and NaN isn't equal even to
// itself. Values of different kinds are never equal in these cases, not even 0 and false.
TEST(Json, Equality) {
    JsonValue nan(std::nan(""));
    EXPECT_FALSE(nan.eq(nan));
    EXPECT_TRUE(JsonValue(0.0).eq(JsonValue(-0.0)));
    EXPECT_TRUE(strict(R"({"a":1})").eq(strict(R"({"a":1.0})")));
    EXPECT_FALSE(strict(R"({"a":1})").eq(strict(R"({"b":1})")));
    EXPECT_FALSE(strict("[1,2]").eq(strict("[1]")));
    EXPECT_FALSE(strict("0").eq(strict("false")));
    EXPECT_FALSE(strict("null").eq(strict("[]")));
    EXPECT_TRUE(strict(R"({"a":[1,{"b":"x"}]})").eq(strict(R"({ "a" : [ 1 , { "b" : "x" } ] })")));
}

TEST(Json, ParsePrefix) {
    size_t end = 0;
    auto v = json_parse_prefix(R"( {"a":1} trailing text)", &end);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(compact(*v), R"({"a":1})");
    // One leading space plus the seven characters of the object: end is an offset into the whole
    // text, just past the value.
    EXPECT_EQ(end, 8u);
    EXPECT_FALSE(json_parse_prefix("// no\n{}").has_value());
    EXPECT_FALSE(json_parse_prefix("{\"a\":").has_value());
    EXPECT_FALSE(json_parse_prefix("").has_value());
}

namespace {

// Builds a random value for the round trip test. Beyond depth 4 just the four scalar kinds can be
// picked, which ends the recursion.
JsonValue random_value(std::mt19937_64& rng, int depth) {
    auto pick = [&](int n) { return int(rng() % uint64_t(n)); };
    int kind = depth > 4 ? pick(4) : pick(6);
    switch (kind) {
    case 0:
        return JsonValue();
    case 1:
        return JsonValue(pick(2) == 1);
    case 2: {
        switch (pick(4)) {
        case 0:
            // The remainder is made signed before the subtraction, giving whole numbers from
            // -1000000 to 1000000; an unsigned one would wrap below zero.
            return JsonValue(double(int64_t(rng() % 2000001) - 1000000));
        case 1:
            // Setting the lowest bit keeps the divisor from being zero.
            return JsonValue(double(rng()) / double(rng() | 1));
        case 2: {
            // Random bits reach extreme exponents and subnormals. NaN and infinity are swapped for
            // 0.5 because they are written as null and could not come back equal.
            double d = std::bit_cast<double>(rng());
            return JsonValue(std::isfinite(d) ? d : 0.5);
        }
        default:
            // The shift leaves 53 bits, the full precision of a double, scaled by a power of two
            // from -100 to 99.
            return JsonValue(std::ldexp(double(rng() >> 11), pick(200) - 100));
        }
    }
    case 3: {
        std::string s;
        int len = pick(12);
        for (int i = 0; i < len; ++i) {
            // Mixes what the string writer has to handle: control characters, two- and four-byte
            // UTF-8, the characters quote, backslash and slash, and plain letters.
            switch (pick(5)) {
            case 0:
                s += char(pick(0x20));
                break;
            case 1:
                s += "é";
                break;
            case 2:
                s += "\U0001F600";
                break;
            case 3:
                s += "\"\\/"[pick(3)];
                break;
            default:
                s += char('a' + pick(26));
            }
        }
        return JsonValue(s);
    }
    case 4: {
        JsonValue a = JsonValue::array();
        int n = pick(5);
        for (int i = 0; i < n; ++i)
            a.push(random_value(rng, depth + 1));
        return a;
    }
    default: {
        // Each key is the JSON text of a scalar made at depth 5, so a key can itself hold quotes
        // and backslashes that must be escaped.
        JsonValue o = JsonValue::object();
        int n = pick(5);
        for (int i = 0; i < n; ++i)
            o.set(random_value(rng, 5).to_string(), random_value(rng, depth + 1));
        return o;
    }
    }
}

} // namespace

TEST(Json, RandomRoundTrip) {
    // A fixed seed lets a failing value turn up again on the next run.
    std::mt19937_64 rng(20261213);
    for (int i = 0; i < 2000; ++i) {
        JsonValue v = random_value(rng, 0);
        std::string c = compact(v), p;
        v.write_pretty(p, 0);
        auto back = json_parse_strict(c);
        ASSERT_TRUE(back.has_value()) << c;
        // Equality and identical text are both checked, and the pretty form must lead back to the
        // same compact text through either reader.
        EXPECT_TRUE(back->eq(v)) << c;
        EXPECT_EQ(compact(*back), c);
        auto back_pretty = json_parse_strict(p);
        ASSERT_TRUE(back_pretty.has_value()) << p;
        EXPECT_EQ(compact(*back_pretty), c);
        auto lenient = json_parse(p);
        ASSERT_TRUE(lenient.has_value());
        EXPECT_EQ(compact(lenient->value), c);
    }
}

TEST(Json, MangledInputsNeverCrash) {
    std::mt19937_64 rng(4);
    const std::string seed_text = "\xEF\xBB\xBF// c\n{\"a\": [1, -2.5e3, true, null, "
                                  "\"x\\u00e9\\uD83D\\uDE00\"], /* b */ \"b\": {\"c\": {}},}";
    // The characters that steer the parser, plus single bytes of a byte-order mark and of é, so
    // that inserts often land on a grammar or UTF-8 boundary.
    const char alphabet[] = "{}[],:\"\\/*-+.eE0123456789tfnu \n\xEF\xBB\xBF\xC3\xA9";
    for (int i = 0; i < 30000; ++i) {
        std::string s = seed_text;
        int edits = 1 + int(rng() % 4);
        // Stops once the text is empty, since the modulo by its size below would divide by zero.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            size_t at = rng() % s.size();
            switch (rng() % 3) {
            case 0:
                s.erase(at, 1 + rng() % 3);
                break;
            case 1:
                s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
                break;
            default:
                s[at] = char(rng());
            }
        }
        // The unary plus turns each lambda into a plain function pointer, giving the list one
        // element type. The results are dropped: reaching the end is the test.
        for (auto* parse : {+[](std::string_view t) { return json_parse(t).has_value(); },
                            +[](std::string_view t) { return json_parse_strict(t).has_value(); },
                            +[](std::string_view t) { return json_parse_prefix(t).has_value(); }}) {
            parse(s);
        }
        // Whatever reads must write back into something that reads to the same value.
        if (auto doc = json_parse(s)) {
            auto again = json_parse_strict(doc->value.to_string());
            ASSERT_TRUE(again.has_value()) << s;
            // Text with null in it is exempt from equality, because an edit can push a number out
            // of range: -2.5e3 turned into -2.5e399 reads as infinity, is written as null and
            // comes back as a different value.
            EXPECT_TRUE(again->eq(doc->value) || doc->value.to_string().find("null") != std::string::npos)
                << s;
        }
    }
}
