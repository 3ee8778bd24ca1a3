/*
 * Checks the language records and the lookups built on them: feature flags, keyword tables, and
 * the choice of a language by file name, first line or name. The tests reach the records either
 * through all_records(), which yields all 63, or through lang(), which fetches one by id, and
 * compare them with lists and counts written out here. A change to a record therefore often needs
 * the matching change in these lists. The keyword tests also hold each table against a plain
 * search of its word lists. The tests only read the records, so they do not depend on running in
 * order.
 */
#include "zand-syntax/language.h"
#include "zand-syntax/word_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zand::syntax;

namespace {

// Every record, Plain Text last, as the flag lists below name them.
std::vector<const Language*> all_records() {
    // The pointers refer to the records themselves and not to copies, so a caller can tell Plain
    // Text apart by address, as the completeness test does with l != &PLAIN_TEXT.
    std::vector<const Language*> out;
    for (const Language& language : LANGUAGES)
        out.push_back(&language);
    out.push_back(&PLAIN_TEXT);
    return out;
}

// Fetches a record by id for the tests. A failed lookup is reported together with the id and then
// falls back to PLAIN_TEXT, so the test goes on without dereferencing null. The id "text" cannot
// be fetched this way, because by_name finds no record for it.
const Language& lang(std::string_view id) {
    const Language* l = Language::by_name(id);
    EXPECT_NE(l, nullptr) << id;
    return l ? *l : PLAIN_TEXT;
}

} // namespace

// The five input words give three entries: "else" is stored once although listed twice, and "if",
// present in both lists, counts only as a keyword. Declaring the table constexpr also makes the
// compiler prove that build can run at compile time.
TEST(WordTable, KeywordWinsOverBuiltinAndDuplicatesAreHarmless) {
    static constexpr std::string_view kw[] = {"else", "if", "else"};
    static constexpr std::string_view bi[] = {"if", "true"};
    static constexpr WordTable table = WordTable::build(kw, bi);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.find("if"), WordKind::Keyword);
    EXPECT_EQ(table.find("else"), WordKind::Keyword);
    EXPECT_EQ(table.find("true"), WordKind::Builtin);
    // A word one letter short or one letter long must miss, so a lookup has to compare the length
    // as well as the leading letters.
    EXPECT_EQ(table.find("tru"), WordKind::None);
    EXPECT_EQ(table.find("truee"), WordKind::None);
    EXPECT_EQ(table.find(""), WordKind::None);
}

TEST(LanguageTable, RecordsAreCompleteAndUnique) {
    // The count is asserted, not just expected, because front() and back() need a non-empty table.
    // Plain Text is kept outside LANGUAGES and is not part of the 62.
    ASSERT_EQ(LANGUAGES.size(), 62u);
    EXPECT_EQ(LANGUAGES.front().id, "python");
    EXPECT_EQ(LANGUAGES.back().id, "tsv");
    // insert() reports false in its second value when the key is already there, which is how a
    // repeated id or name shows up. Ids and names are kept in separate sets, so one record may use
    // the same text for both.
    std::set<std::string_view> ids, names;
    for (const Language* l : all_records()) {
        SCOPED_TRACE(l->id);
        EXPECT_TRUE(ids.insert(l->id).second);
        EXPECT_TRUE(names.insert(l->name).second);
        EXPECT_FALSE(l->name.empty());
        EXPECT_TRUE(l->default_indent == "\t" || l->default_indent == "  " || l->default_indent == "    ");
        EXPECT_NE(l->escape_char, U'\0');
        // The opening text and closing character of an interpolation are either both set or both
        // unset. Swift, for example, has a backslash with a parenthesis as the opening and ')' as
        // the close. Without an opening, the prefixes and the single-quote flag would have nothing
        // to act on, so they must be unset too.
        EXPECT_EQ(l->interpolation_open.empty(), l->interpolation_close == U'\0');
        if (l->interpolation_open.empty()) {
            EXPECT_TRUE(l->interpolation_prefixes.empty());
            EXPECT_FALSE(l->single_quote_interpolation);
        }
        // Extensions are stored without capital ASCII letters, while file name lookup accepts
        // either case: "x.PY" and "x.TSX" must still find their languages.
        for (std::string_view e : l->extensions) {
            EXPECT_TRUE(std::none_of(e.begin(), e.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << e;
        }
        for (const BlockComment& b : l->block_comments) {
            EXPECT_TRUE(!b.open.empty() && !b.close.empty());
        }
        // is_markup repeats what markup_kind already says, so a record that changes one has to
        // change the other.
        EXPECT_EQ(l->is_markup, l->markup_kind != MarkupKind::None);
        // Each record except the fallback needs at least one extension or file name, or no file
        // name could ever select it.
        if (l != &PLAIN_TEXT) {
            EXPECT_FALSE(l->extensions.empty() && l->file_names.empty());
        }
    }
    EXPECT_EQ(PLAIN_TEXT.id, "text");
    EXPECT_EQ(PLAIN_TEXT.name, "Plain Text");
    EXPECT_EQ(PLAIN_TEXT.default_indent, "    ");
    EXPECT_TRUE(PLAIN_TEXT.extensions.empty() && PLAIN_TEXT.keywords.empty() &&
                PLAIN_TEXT.line_comments.empty());
    // Plain Text has no position since it is not an element of LANGUAGES. The other records must
    // report their own index, 0 to 61, which fits the uint8_t result.
    EXPECT_FALSE(language_position(PLAIN_TEXT).has_value());
    for (size_t i = 0; i < LANGUAGES.size(); ++i) {
        EXPECT_EQ(language_position(LANGUAGES[i]), std::optional<uint8_t>(i));
    }
}

// For each flag, the set of ids that have it is compared with a list written out here, so a flag
// wrongly set is caught as well as one wrongly left out.
TEST(LanguageTable, FlagsMatchTheirLanguageSets) {
    struct Row {
        const char* flag;
        // A pointer to member lets one loop read a different flag for each row, through
        // l->*row.member.
        bool Language::*member;
        bool all_but; // the list names the records that do NOT set the flag
        std::vector<std::string_view> ids;
    };
    // Flags that few records leave unset are listed by their exceptions. double_quote_strings
    // names 12 ids with all_but true, so the other 51 of the 63 records must set it. Plain Text
    // counts as a record here: it has to be named among the exceptions, or it is expected to set
    // the flag, as it is for single_quote_escapes.
    const std::vector<Row> rows = {
        {"case_insensitive_keywords",
         &Language::case_insensitive_keywords,
         false,
         {"php", "powershell", "batch", "cmake", "sql"}},
        {"comment_needs_space",
         &Language::comment_needs_space,
         false,
         {"shell", "fish", "batch", "dockerfile", "makefile", "toml", "yaml", "ini", "properties", "dotenv",
          "ignore", "scss", "sass", "less"}},
        {"nested_block_comments",
         &Language::nested_block_comments,
         false,
         {"rust", "kotlin", "swift", "scala", "dart", "haskell", "julia", "ocaml", "fsharp"}},
        {"block_comments_at_line_start", &Language::block_comments_at_line_start, false, {"ruby", "perl"}},
        {"double_quote_strings",
         &Language::double_quote_strings,
         true,
         {"ignore", "html", "xml", "svg", "vue", "svelte", "markdown", "latex", "diff", "csv", "tsv",
          "text"}},
        {"triple_quote_strings",
         &Language::triple_quote_strings,
         false,
         {"python", "java", "kotlin", "swift", "scala", "groovy", "csharp", "dart", "elixir", "julia",
          "fsharp", "graphql", "toml"}},
        {"multiline_strings",
         &Language::multiline_strings,
         false,
         {"rust", "r", "clojure", "shell", "fish", "dockerfile", "cmake"}},
        {"single_quote_strings",
         &Language::single_quote_strings,
         false,
         {"python",     "typescript", "javascript", "groovy",   "php",    "ruby",  "lua",
          "perl",       "r",          "dart",       "elixir",   "erlang", "shell", "fish",
          "powershell", "dockerfile", "makefile",   "protobuf", "toml",   "yaml",  "ini",
          "properties", "dotenv",     "css",        "scss",     "sass",   "less",  "sql"}},
        {"doubled_quote_escape", &Language::doubled_quote_escape, false, {"csharp", "powershell", "sql"}},
        {"single_quote_escapes",
         &Language::single_quote_escapes,
         true,
         {"shell", "powershell", "dockerfile", "makefile", "toml", "yaml", "ini", "properties", "dotenv",
          "sql"}},
        {"quote_after_word_is_text",
         &Language::quote_after_word_is_text,
         false,
         {"typescript", "javascript", "toml", "yaml", "ini", "properties", "dotenv"}},
        {"backtick_strings",
         &Language::backtick_strings,
         false,
         {"typescript", "javascript", "go", "ruby", "perl", "r", "shell", "fish", "dockerfile", "makefile",
          "sql"}},
        {"backtick_escapes",
         &Language::backtick_escapes,
         false,
         {"typescript", "javascript", "ruby", "shell", "fish", "dockerfile", "makefile"}},
        {"backtick_interpolation", &Language::backtick_interpolation, false, {"typescript", "javascript"}},
        {"regex_literals", &Language::regex_literals, false, {"typescript", "javascript", "ruby", "perl"}},
        {"is_markdown", &Language::is_markdown, false, {"markdown"}},
        {"numbers_and_calls",
         &Language::numbers_and_calls,
         true,
         {"ignore", "html", "xml", "svg", "vue", "svelte", "markdown", "latex", "diff", "csv", "tsv",
          "text"}},
        {"escape_outside_strings",
         &Language::escape_outside_strings,
         false,
         {"shell", "fish", "powershell", "batch", "dockerfile", "makefile", "cmake"}},
        {"annotations",
         &Language::annotations,
         false,
         {"python", "typescript", "javascript", "objective-c", "objective-cpp", "java", "kotlin", "swift",
          "scala", "groovy", "dart", "zig", "elixir", "julia", "graphql", "css", "scss", "sass", "less"}},
        {"attributes", &Language::attributes, false, {"rust", "php"}},
        {"preprocessor_lines",
         &Language::preprocessor_lines,
         false,
         {"c", "cpp", "objective-c", "objective-cpp", "swift", "csharp", "fsharp"}},
        {"is_diff", &Language::is_diff, false, {"diff"}},
        {"section_headers", &Language::section_headers, false, {"toml", "ini"}},
        {"json_keys", &Language::json_keys, false, {"json"}},
        {"sql_quoted_identifiers", &Language::sql_quoted_identifiers, false, {"sql"}},
        {"is_stylesheet", &Language::is_stylesheet, false, {"css", "scss", "sass", "less"}},
        {"symbols", &Language::symbols, false, {"ruby", "elixir", "clojure"}},
        {"yaml_block_scalars", &Language::yaml_block_scalars, false, {"yaml"}},
        {"prose_quote_check", &Language::prose_quote_check, false, {"typescript", "javascript"}},
        {"percent_literals", &Language::percent_literals, false, {"ruby"}},
        {"tex_commands", &Language::tex_commands, false, {"latex"}},
        {"capitalised_types",
         &Language::capitalised_types,
         false,
         {"python",  "rust",   "typescript", "javascript", "java",   "kotlin",   "swift",
          "scala",   "groovy", "csharp",     "php",        "ruby",   "dart",     "zig",
          "haskell", "elixir", "julia",      "ocaml",      "fsharp", "protobuf", "graphql"}},
        {"bang_macros", &Language::bang_macros, false, {"rust"}},
        {"is_markup", &Language::is_markup, false, {"html", "xml", "svg", "vue", "svelte"}},
    };
    // Guards against a row being dropped by accident. Adding a row for a new flag means raising
    // this number.
    ASSERT_EQ(rows.size(), 34u);
    for (const Row& row : rows) {
        std::set<std::string_view> expected;
        for (const Language* l : all_records()) {
            bool listed = std::find(row.ids.begin(), row.ids.end(), l->id) != row.ids.end();
            // The inequality serves both kinds of list. With all_but false a listed id is expected
            // to have the flag; with all_but true an unlisted one is. For double_quote_strings,
            // "html" is listed, so true != true leaves it out, while "rust" gives false != true
            // and goes in.
            if (listed != row.all_but) expected.insert(l->id);
        }
        std::set<std::string_view> actual;
        for (const Language* l : all_records()) {
            if (l->*row.member) actual.insert(l->id);
        }
        EXPECT_EQ(actual, expected) << row.flag;
    }

    // The stored byte of each enum field, as the language records list it.
    struct Small {
        const char* field;
        // The fields have different enum types, so each row supplies a function that reads its
        // field and converts it to a byte. The lambdas capture nothing, which is what lets them
        // convert to this plain function pointer.
        uint8_t (*value)(const Language&);
        std::vector<std::pair<std::string_view, uint8_t>> set;
    };
    // These are the numeric values of the enumerators, so reordering an enum breaks this table
    // even when every record still uses the right name.
    const std::vector<Small> smalls = {
        {"markup_kind",
         [](const Language& l) { return uint8_t(l.markup_kind); },
         {{"html", 2}, {"svg", 2}, {"vue", 2}, {"svelte", 2}, {"xml", 1}}},
        {"raw_string_style",
         [](const Language& l) { return uint8_t(l.raw_string_style); },
         {{"rust", 1}, {"cpp", 2}, {"objective-cpp", 2}, {"swift", 3}}},
        {"heredoc_mode",
         [](const Language& l) { return uint8_t(l.heredoc_mode); },
         {{"php", 3}, {"ruby", 2}, {"perl", 2}, {"shell", 1}, {"dockerfile", 1}, {"hcl", 2}}},
        {"variable_style",
         [](const Language& l) { return uint8_t(l.variable_style); },
         {{"shell", 1},
          {"fish", 1},
          {"dockerfile", 1},
          {"makefile", 2},
          {"php", 3},
          {"perl", 3},
          {"powershell", 3},
          {"cmake", 3},
          {"graphql", 3},
          {"dotenv", 3},
          {"scss", 3},
          {"sass", 3},
          {"kotlin", 4},
          {"scala", 4},
          {"groovy", 4},
          {"dart", 4},
          {"julia", 4},
          {"ruby", 5},
          {"batch", 6}}},
    };
    for (const Small& s : smalls) {
        for (const Language* l : all_records()) {
            // A record that a row does not mention must hold 0 in that field, so only the
            // exceptions have to be listed.
            uint8_t expected = 0;
            for (auto& [id, v] : s.set) {
                if (id == l->id) expected = v;
            }
            EXPECT_EQ(s.value(*l), expected) << s.field << " of " << l->id;
        }
    }
}

TEST(LanguageTable, CommentStringAndIndentFieldsOfTrickyRecords) {
    const Language& cs = lang("csharp");
    // The size is asserted before entries are read by index, since a shorter list would make the
    // reads below run past its end. The indexes also fix the order of the entries: "$@\"" comes
    // first and "@\"" last.
    ASSERT_EQ(cs.delimited_strings.size(), 3u);
    EXPECT_EQ(cs.delimited_strings[0].open, "$@\"");
    EXPECT_TRUE(cs.delimited_strings[0].interpolates);
    EXPECT_EQ(cs.delimited_strings[2].open, "@\"");
    EXPECT_FALSE(cs.delimited_strings[2].interpolates);
    EXPECT_EQ(cs.interpolation_prefixes.size(), 2u);

    const Language& ps = lang("powershell");
    EXPECT_EQ(ps.escape_char, U'`');
    ASSERT_EQ(ps.delimited_strings.size(), 2u);
    EXPECT_EQ(ps.delimited_strings[1].open, "@'");
    EXPECT_EQ(ps.delimited_strings[1].close, "'@");
    EXPECT_EQ(lang("batch").escape_char, U'^');
    EXPECT_EQ(lang("batch").line_comments.size(), 6u);
    EXPECT_EQ(lang("batch").line_comments[1], "REM ");

    // Each pair of backslashes in the source is one in the value: the Zig prefix is two
    // backslashes, and the Swift opening below is one backslash and a parenthesis.
    EXPECT_EQ(lang("zig").line_string_prefix, "\\\\");
    EXPECT_EQ(lang("lua").long_bracket_comment_prefix, "--");
    EXPECT_EQ(lang("cmake").long_bracket_comment_prefix, "#");
    EXPECT_EQ(lang("swift").interpolation_open, "\\(");
    EXPECT_EQ(lang("swift").interpolation_close, U')');
    EXPECT_EQ(lang("python").interpolation_prefixes.size(), 12u);
    EXPECT_EQ(lang("python").raw_string_prefixes.size(), 18u);
    EXPECT_TRUE(lang("python").single_quote_interpolation);
    EXPECT_TRUE(lang("dart").single_quote_interpolation);
    EXPECT_TRUE(lang("elixir").single_quote_interpolation);
    EXPECT_EQ(lang("perl").block_comments.size(), 7u);
    EXPECT_EQ(lang("latex").delimited_strings.size(), 4u);
    EXPECT_EQ(lang("latex").delimited_strings[3].open, "$");
    EXPECT_EQ(lang("nix").delimited_strings[0].open, "''");
    EXPECT_EQ(lang("markdown").surround_chars, U"*_~$");
    EXPECT_EQ(lang("properties").key_separators, U"=:");
    EXPECT_EQ(lang("ini").line_comments[1], ";");
    EXPECT_EQ(lang("clojure").extra_word_chars, U"-*!?<>=+");
    EXPECT_EQ(lang("ruby").word_prefix_chars, U"@$");
    EXPECT_EQ(lang("go").default_indent, "\t");
    EXPECT_EQ(lang("makefile").default_indent, "\t");
    EXPECT_EQ(lang("python").indent_triggers, U":([{");
    EXPECT_TRUE(lang("haskell").indent_triggers.empty());
}

// The sizes count entries as listed, repeats included, so they can exceed the size of the word
// table. Makefile's 41 keywords contain "else" and "export" twice each.
TEST(Keywords, CountsOfEveryList) {
    struct Count {
        std::string_view id;
        size_t keywords, builtins;
    };
    const Count counts[] = {
        {"python", 34, 22},     {"rust", 35, 28},        {"typescript", 59, 17},
        {"javascript", 39, 10}, {"go", 25, 44},          {"c", 39, 28},
        {"cpp", 66, 29},        {"objective-c", 39, 40}, {"objective-cpp", 66, 41},
        {"java", 47, 11},       {"kotlin", 57, 15},      {"swift", 59, 22},
        {"scala", 46, 16},      {"groovy", 52, 11},      {"csharp", 76, 21},
        {"php", 68, 14},        {"ruby", 47, 8},         {"lua", 19, 32},
        {"perl", 40, 37},       {"r", 10, 21},           {"dart", 63, 17},
        {"zig", 49, 30},        {"haskell", 29, 22},     {"elixir", 39, 6},
        {"erlang", 28, 7},      {"julia", 35, 16},       {"clojure", 38, 3},
        {"ocaml", 47, 13},      {"fsharp", 59, 13},      {"shell", 25, 25},
        {"fish", 16, 23},       {"powershell", 36, 0},   {"batch", 23, 25},
        {"dockerfile", 44, 25}, {"makefile", 41, 25},    {"cmake", 30, 7},
        {"hcl", 18, 12},        {"protobuf", 24, 17},    {"graphql", 16, 8},
        {"nix", 10, 10},        {"toml", 0, 4},          {"yaml", 0, 21},
        {"ini", 0, 6},          {"properties", 0, 2},    {"dotenv", 0, 2},
        {"json", 0, 3},         {"css", 7, 0},           {"scss", 7, 0},
        {"sass", 7, 0},         {"less", 7, 0},          {"sql", 114, 38},
    };
    // Remembers which ids have a row, so that the loop below can demand empty lists from the rest.
    // With 51 rows and 63 records, 12 remain, Plain Text among them.
    std::set<std::string_view> listed;
    for (const Count& c : counts) {
        const Language& l = lang(c.id);
        EXPECT_EQ(l.keywords.size(), c.keywords) << c.id;
        EXPECT_EQ(l.builtins.size(), c.builtins) << c.id;
        listed.insert(c.id);
    }
    for (const Language* l : all_records()) {
        if (!listed.count(l->id)) {
            EXPECT_TRUE(l->keywords.empty() && l->builtins.empty()) << l->id;
            // A record without words must still answer a lookup, and answer None, even for a word
            // as common as "if".
            EXPECT_EQ(l->word_kind(std::string_view("if")), WordKind::None);
        }
    }
}

// Looks up each listed word in its own record, first for keywords and then for builtins, and
// collects the distinct words to check the table's size at the end.
TEST(Keywords, EveryListedWordIsFoundWithItsKind) {
    for (const Language* l : all_records()) {
        SCOPED_TRACE(l->id);
        std::set<std::string_view> distinct;
        for (std::string_view w : l->keywords) {
            EXPECT_LE(w.size(), MAX_KEYWORD_LEN);
            // A language that ignores case keeps its keywords in lower case, the form to which the
            // word being looked up is reduced. An entry with a capital letter would not equal the
            // reduced word.
            if (l->case_insensitive_keywords) {
                EXPECT_TRUE(std::none_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
                    << w;
            }
            EXPECT_EQ(l->word_kind(w), WordKind::Keyword) << w;
            distinct.insert(w);
        }
        for (std::string_view w : l->builtins) {
            EXPECT_LE(w.size(), MAX_KEYWORD_LEN);
            // A word may stand in both lists, and the keyword meaning then wins, so the expected
            // kind depends on a search of the keyword list first.
            bool also_keyword = std::find(l->keywords.begin(), l->keywords.end(), w) != l->keywords.end();
            EXPECT_EQ(l->word_kind(w), also_keyword ? WordKind::Keyword : WordKind::Builtin) << w;
            // Copying each char into a char32_t gives the right code point only for ASCII, which
            // is enough for these words. It checks that the UTF-32 overload agrees with the byte
            // overload.
            std::u32string wide(w.begin(), w.end());
            EXPECT_EQ(l->word_kind(std::u32string_view(wide)),
                      also_keyword ? WordKind::Keyword : WordKind::Builtin)
                << w;
            distinct.insert(w);
        }
        // The table is held by pointer and may be null, so its size is read only when there is
        // one. A word that is repeated or appears in both lists is one entry: Makefile has 41 + 25
        // = 66 listed words but at most 64 distinct ones.
        if (l->word_table) {
            EXPECT_EQ(l->word_table->size(), distinct.size());
        }
    }
    // Makefile's list repeats "else" and "export"; they stay keywords.
    const Language& make = lang("makefile");
    EXPECT_EQ(std::count(make.keywords.begin(), make.keywords.end(), "else"), 2);
    EXPECT_EQ(std::count(make.keywords.begin(), make.keywords.end(), "export"), 2);
    EXPECT_EQ(make.word_kind(std::string_view("export")), WordKind::Keyword);
}

// The tables against a scan of the lists, over the listed words changed by
// one letter, cut short, lengthened or recased, and over random words.
TEST(Keywords, TablesAnswerAsAScanOfTheListsDoes) {
    // The reference answer: lower-case the word if the language ignores case, then search the
    // keywords before the builtins, so that a word in both comes out as a keyword. The word is
    // taken by value, which leaves the caller's copy as it was for the failure message.
    auto model = [](const Language& l, std::string word) {
        if (l.case_insensitive_keywords)
            for (char& c : word)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (std::find(l.keywords.begin(), l.keywords.end(), word) != l.keywords.end())
            return WordKind::Keyword;
        if (std::find(l.builtins.begin(), l.builtins.end(), word) != l.builtins.end())
            return WordKind::Builtin;
        return WordKind::None;
    };
    // The fixed seed makes the same words come up on each run, so a failure can be repeated.
    // Adding a record or a listed word shifts the random words that follow it.
    std::mt19937 rng(71);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789$@#-!?";
    auto letter = [&] { return letters[rng() % letters.size()]; };
    for (const Language* l : all_records()) {
        SCOPED_TRACE(l->id);
        std::vector<std::string> words;
        // Adds six probes for each listed word. From "else" come the word itself, a copy with one
        // letter replaced, "els", the word with a letter after it, the word with a letter before
        // it, and "ELSE".
        auto listed = [&](Language::Words list) {
            for (std::string_view w : list) {
                std::string changed(w);
                // The remainder needs a non-empty word, as does the shortening by one letter
                // below. The new letter may happen to equal the old one; that does no harm,
                // because the model works out the expected kind for whatever word results.
                changed[rng() % changed.size()] = letter();
                std::string recased(w);
                for (char& c : recased)
                    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                words.insert(words.end(), {std::string(w), changed, std::string(w.substr(0, w.size() - 1)),
                                           std::string(w) + letter(), letter() + std::string(w), recased});
            }
        };
        listed(l->keywords);
        listed(l->builtins);
        // Adds 300 words of one to eight characters for each record, so records with empty lists
        // are probed as well.
        for (int i = 0; i < 300; ++i) {
            std::string w;
            for (size_t n = 1 + rng() % 8; n > 0; --n)
                w += letter();
            words.push_back(w);
        }
        for (const std::string& w : words)
            EXPECT_EQ(l->word_kind(std::string_view(w)), model(*l, w)) << w;
    }
}

TEST(Keywords, CaseLengthAndNonAsciiRules) {
    struct Case {
        std::string_view id;
        std::string_view word;
        WordKind kind;
    };
    // Case is ignored only where the record says so: "SELECT" matches in SQL, but "IF" does not in
    // Python. Elsewhere the listed spelling decides, which is why Dockerfile knows "FROM" and not
    // "from", and C knows "NULL" and not "null".
    const Case cases[] = {
        {"sql", "select", WordKind::Keyword},
        {"sql", "SELECT", WordKind::Keyword},
        {"sql", "Select", WordKind::Keyword},
        {"sql", "VarChar", WordKind::Builtin},
        {"php", "FUNCTION", WordKind::Keyword},
        {"c", "NULL", WordKind::Builtin},
        {"c", "null", WordKind::None},
        {"c", "Foo", WordKind::None},
        {"python", "True", WordKind::Builtin},
        {"python", "true", WordKind::None},
        {"python", "IF", WordKind::None},
        {"yaml", "Yes", WordKind::Builtin},
        {"dockerfile", "FROM", WordKind::Keyword},
        {"dockerfile", "from", WordKind::None},
        {"go", "complex128", WordKind::Builtin},
        {"rust", "", WordKind::None},
        {"cpp", "reinterpret_cast", WordKind::Keyword},
        {"cpp", "reinterpret_cast_and_more_text", WordKind::None}, // 30 chars
        {"python", "ïf", WordKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lang(c.id).word_kind(c.word), c.kind) << c.id << " " << c.word;
    }
    EXPECT_EQ(lang("sql").word_kind(std::u32string_view(U"SeLeCt")), WordKind::Keyword);
    // A character outside ASCII has to make the word miss, and must not be taken for the "e" of
    // "def".
    EXPECT_EQ(lang("python").word_kind(std::u32string_view(U"d\u00e9f")), WordKind::None);
    // A 25-char word never matches, even one built from a keyword.
    EXPECT_EQ(lang("c").word_kind(std::string_view("_Static_assert___________")), WordKind::None);
}

// A whole name can decide where the extension would not: "CMakeLists.txt" is CMake although
// "notes.txt" is plain text, and "Cargo.lock" and "mix.lock" lead to different languages. Some
// names also match with a suffix, as in "Dockerfile.dev". Case matters for whole names, so
// "MAKEFILE" is plain text, but not for extensions, so "a.H" is C.
TEST(LanguageLookup, FileNames) {
    struct Case {
        std::string_view file_name;
        std::string_view id;
    };
    const Case cases[] = {
        {"Dockerfile.dev", "dockerfile"},
        {"foo.Dockerfile", "dockerfile"},
        {"Dockerfile", "dockerfile"},
        {"Containerfile.prod", "dockerfile"},
        {"Makefile.am", "makefile"},
        {"GNUmakefile", "makefile"},
        {"x.PY", "python"},
        {"BUILD.bazel", "python"},
        {"README", "text"},
        {"name.", "text"},
        {".env", "dotenv"},
        {".env.local", "dotenv"},
        {"Cargo.lock", "toml"},
        {"Pipfile", "toml"},
        {"uv.lock", "toml"},
        {".bashrc", "shell"},
        {"CMakeLists.txt", "cmake"},
        {"notes.txt", "text"},
        {"Jenkinsfile.ci", "groovy"},
        {"a.h", "c"},
        {"a.H", "c"},
        {"a.c++", "cpp"},
        {"a.hs-boot", "haskell"},
        {"x.code-workspace", "json"},
        {".Rprofile", "r"},
        {".gitignore", "ignore"},
        {"makefile", "makefile"},
        {"MAKEFILE", "text"},
        {"dockerfile", "text"},
        {"", "text"},
        {".", "text"},
        {"a.tar.gz", "text"},
        {"x.TSX", "typescript"},
        {"config.ru", "ruby"},
        {"CODEOWNERS", "ignore"},
        {"mix.lock", "elixir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(language_for_file_name(c.file_name).id, c.id) << c.file_name;
    // The fallback must be the PLAIN_TEXT object itself, because callers may compare records by
    // address.
    EXPECT_EQ(&language_for_file_name("README"), &PLAIN_TEXT);
}

// The file name has priority: "script.py" stays Python in spite of its "#!/bin/sh" line. The first
// line counts for names such as "run" that say nothing.
TEST(LanguageLookup, FirstLines) {
    struct Case {
        std::string_view file_name;
        std::string_view first_line;
        std::string_view id;
    };
    // In "#!/usr/bin/env -S python3 -u" the program is env, so the option -S is passed over and
    // python3 picks the language. Without env, the last part of the path is used, and a version as
    // in "python3.12" or "perl5" does not prevent a match. If env is followed by nothing usable,
    // the result is plain text.
    const Case cases[] = {
        {"run", "#!/usr/bin/env -S python3 -u", "python"},
        {"run", "#! /bin/bash", "shell"},
        {"run", "#!/usr/bin/env", "text"},
        {"run", "#!/usr/bin/env -S", "text"},
        {"run", "#!/opt/node", "javascript"},
        {"script.py", "#!/bin/sh", "python"},
        {"run", "#!/usr/bin/python3.12", "python"},
        {"run", "#!/usr/bin/perl5 -w", "perl"},
        {"run", "#!/usr/bin/env bb", "clojure"},
        {"run", "#!/usr/bin/env escript", "erlang"},
        {"run", "#!/usr/bin/env /usr/bin/node", "text"}, // the piece after env is used whole
        {"run", "#!", "text"},
        {"run", "#", "text"},
        {"run", "", "text"},
        {"run", "# !/bin/sh", "text"},
        {"run", "#!\t/bin/zsh\t-f", "shell"},
        {"run", "#!\u3000/bin/sh", "shell"}, // Unicode white space separates too
        {"run", "#!/usr/bin/ruby\xff", "text"},
        {"run", "#!/usr/bin/Rscript", "r"},
        {"run", "#!/usr/bin/make -f", "makefile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(language_for_file(c.file_name, c.first_line).id, c.id) << c.first_line;
}

// Both the id and the display name are accepted, in any letter case, but only as a whole: "pytho"
// and "pythonx" find nothing. Plain Text gives null under either of its names, so callers have to
// handle that result.
TEST(LanguageLookup, ByName) {
    EXPECT_EQ(Language::by_name("C++"), &lang("cpp"));
    EXPECT_EQ(Language::by_name("CPP"), &lang("cpp"));
    EXPECT_EQ(Language::by_name("objective-c++")->id, "objective-cpp");
    EXPECT_EQ(Language::by_name("protocol buffers")->id, "protobuf");
    EXPECT_EQ(Language::by_name("c#")->id, "csharp");
    EXPECT_EQ(Language::by_name("text"), nullptr);
    EXPECT_EQ(Language::by_name("Plain Text"), nullptr);
    EXPECT_EQ(Language::by_name(""), nullptr);
    EXPECT_EQ(Language::by_name("pytho"), nullptr);
    EXPECT_EQ(Language::by_name("pythonx"), nullptr);
    // Looks up each record by its own id and name and compares addresses, which proves that no
    // other record answers to the same text first.
    for (const Language& l : LANGUAGES) {
        EXPECT_EQ(Language::by_name(l.id), &l);
        EXPECT_EQ(Language::by_name(l.name), &l);
    }
}

// The relation holds in both directions and for a language with itself, Plain Text included. It
// does not carry over from one pair to the next: HTML is related to both CSS and JavaScript, yet
// those two are not related to each other.
TEST(LanguageLookup, Families) {
    EXPECT_TRUE(languages_related("html", "css"));
    EXPECT_TRUE(languages_related("css", "html"));
    EXPECT_TRUE(languages_related("html", "javascript"));
    EXPECT_TRUE(languages_related("rust", "rust"));
    EXPECT_TRUE(languages_related("text", "text"));
    EXPECT_TRUE(languages_related("dockerfile", "makefile"));
    EXPECT_FALSE(languages_related("c", "java"));
    EXPECT_FALSE(languages_related("javascript", "css"));
    EXPECT_FALSE(languages_related("csharp", "java"));
}

// Letters, digits and the underscore count as word characters beyond ASCII too, and a record can
// add its own, such as '-' in CSS or '?' in Clojure.
TEST(Words, WordCharsAndIdentifiers) {
    const Language& rust = lang("rust");
    EXPECT_TRUE(is_word_char(rust, U'_'));
    EXPECT_TRUE(is_word_char(rust, U'7'));
    EXPECT_TRUE(is_word_char(rust, U'\u00e9'));
    EXPECT_TRUE(is_word_char(rust, U'\u4e2d'));
    EXPECT_TRUE(is_word_char(rust, U'\u0661')); // Arabic-Indic digit one
    EXPECT_FALSE(is_word_char(rust, U'-'));
    EXPECT_FALSE(is_word_char(rust, U' '));
    EXPECT_TRUE(is_word_char(lang("css"), U'-'));
    EXPECT_TRUE(is_word_char(lang("clojure"), U'?'));
    EXPECT_FALSE(is_word_char(PLAIN_TEXT, U'$'));

    struct Case {
        std::string_view id;
        std::string_view text;
        bool identifier;
    };
    // Ruby shows the parts of the rule: prefix characters may be repeated, as in "@@count", and
    // one '?' or '!' may end the name, but "a?b" fails because the mark is in the middle.
    // Something must remain between them, so "$", "?" and "@?" fail. A digit cannot come first
    // even after a prefix, as PHP's "$1a" shows. Empty text and a stray byte such as \xff are
    // rejected.
    const Case cases[] = {
        {"rust", "x1", true},      {"rust", "1x", false},      {"rust", "", false},
        {"rust", "a-b", false},    {"rust", "_", true},        {"rust", "名前", true},
        {"rust", "x?", false},     {"rust", "$x", false},      {"ruby", "$name", true},
        {"ruby", "empty?", true},  {"ruby", "?", false},       {"ruby", "save!", true},
        {"ruby", "@@count", true}, {"ruby", "a?b", false},     {"ruby", "$", false},
        {"ruby", "@?", false},     {"php", "$$a", true},       {"php", "$", false},
        {"php", "$1a", false},     {"clojure", "-main", true}, {"clojure", "valid?", true},
        {"haskell", "x'", true},   {"haskell", "'x", true},    {"css", "-webkit-box", true},
        {"python", "a b", false},  {"python", "\xff", false},  {"text", "abc", true},
    };
    for (const Case& c : cases) {
        // Plain Text has to be named directly here, since lang("text") would report a failed
        // lookup.
        const Language& l = c.id == "text" ? PLAIN_TEXT : lang(c.id);
        EXPECT_EQ(is_identifier(l, c.text), c.identifier) << c.id << " " << c.text;
    }
}
