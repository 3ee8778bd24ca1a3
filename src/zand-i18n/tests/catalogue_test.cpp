// Checks over the built-in catalogues: both languages define the same ids
// with the same variables, every id the inventory lists is there with the
// English text it quotes, the code names no id that is missing, and the
// Chinese follows the house style.

// GCC 12 warns falsely inside <regex>'s std::function at -O1.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "zand-i18n/catalogue_data.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/message_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace zand::i18n;

namespace {

using Names = std::set<std::string, std::less<>>;

// Both directories come from the build as macros. The tests read the .tsv lists and the program's
// sources from them at run time, while the catalogues themselves come from catalogue_resources.
const std::filesystem::path CATALOGUES = ZAND_I18N_CATALOGUE_DIR;
const std::filesystem::path SOURCES = ZAND_SOURCE_DIR;

// The resources in bundle order with the number of messages each is planned to hold.
const std::vector<std::pair<std::string, size_t>> PLANNED = {
    {"common", 38},  {"commands", 188}, {"editor", 132}, {"workspace", 231}, {"git", 304},  {"terminal", 45},
    {"preview", 64}, {"settings", 95},  {"config", 28},  {"format", 97},     {"menu", 115},
};

// Quoted texts the catalogue words differently on purpose: keys of another
// desktop become the keys this one uses.
const Names DELIBERATE = {"workspace-font-missing", "terminal-close-hint", "git-log-hint-cmd-click"};

// A file that cannot be opened reads as an empty string, so callers that depend on its content
// need a check of their own, such as the lower bounds on `seen` and `checked` below.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits each line at its tabs, skipping empty lines and those starting with '#'. Empty fields are
// kept, so positions stay fixed: "a<tab><tab>b" gives "a", "" and "b". There is no quoting or
// escaping, hence a field cannot contain a tab.
std::vector<std::vector<std::string>> read_tsv(const std::filesystem::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// One message as planned: its id, its resource, the variables its callers pass and, where there is
// one, the quoted English text. An empty `text` means that there is nothing to compare.
struct InventoryRow {
    std::string id, resource;
    Names args;
    std::string text;
};

// Read once and shared by the tests. The first three columns are required, as at() throws on a
// shorter row; the fourth is optional. The third lists variables between commas, so "name,count"
// gives two args and an empty column gives none.
const std::vector<InventoryRow>& inventory() {
    static const std::vector<InventoryRow> rows = [] {
        std::vector<InventoryRow> out;
        for (auto& fields : read_tsv(CATALOGUES / "inventory.tsv")) {
            InventoryRow row{fields.at(0), fields.at(1), {}, fields.size() > 3 ? fields[3] : ""};
            std::stringstream args(fields.at(2));
            std::string arg;
            while (std::getline(args, arg, ','))
                if (!arg.empty()) row.args.insert(arg);
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

// Declared ahead because the two overloads call each other: a pattern holds expressions, and the
// variants of an expression hold patterns again.
void collect_variables(const FluentPattern& pattern, Names& out);

// Gathers names from the selector as well as from every variant, whichever of them a given call
// would choose. Only Variable expressions add a name, so what a referenced message uses itself is
// not counted here.
void collect_variables(const FluentExpression& expression, Names& out) {
    if (expression.kind == FluentExpression::Kind::Variable) out.emplace(expression.text);
    if (expression.selector) collect_variables(*expression.selector, out);
    for (const FluentVariant& variant : expression.variants)
        collect_variables(variant.value, out);
}

void collect_variables(const FluentPattern& pattern, Names& out) {
    for (const FluentPatternElement& element : pattern.elements)
        if (element.expression) collect_variables(*element.expression, out);
}

// Covers the value and all attributes, so a message that has only attributes is compared too.
Names variables_of(const FluentMessage& message) {
    Names out;
    if (message.value) collect_variables(*message.value, out);
    for (const FluentAttribute& attribute : message.attributes)
        collect_variables(attribute.value, out);
    // The bundle supplies `platform` itself when the caller does not, so it is neither listed in
    // the inventory nor required to match between the languages.
    out.erase("platform");
    return out;
}

// The variables that select a variant by their number.
void collect_count_selectors(const FluentPattern& pattern, std::vector<std::string>& out) {
    for (const FluentPatternElement& element : pattern.elements) {
        const FluentExpression* e = element.expression.get();
        if (!e || e->kind != FluentExpression::Kind::Select) continue;
        if (e->selector->kind == FluentExpression::Kind::Variable && e->selector->text != "platform") {
            // A selector counts as numeric when one of its variants has a number or "one" as key.
            // A variable that chooses between other words is left out, since giving it 1 or 2
            // would test nothing.
            bool numeric = std::any_of(e->variants.begin(), e->variants.end(), [](const FluentVariant& v) {
                return v.key.is_number || v.key.name == "one";
            });
            // Each name is kept once, in order of first appearance. The English test gives each
            // entry one bit of its mask, so a duplicate would only repeat combinations.
            if (numeric && std::find(out.begin(), out.end(), e->selector->text) == out.end())
                out.emplace_back(e->selector->text);
        }
        // Descends even when this select is not numeric: a count may be nested inside a choice by
        // `platform`.
        for (const FluentVariant& variant : e->variants)
            collect_count_selectors(variant.value, out);
    }
}

// A quoted English text as the interface writes it: an ASCII apostrophe
// between two letters is the typographic one.
std::string typographic(std::string text) {
    // Letters are required on both sides, so "Don't" becomes "Don’t" while the apostrophe in
    // "users' files" stays, being followed by a space.
    static const std::regex apostrophe("([A-Za-z])'([A-Za-z])");
    return std::regex_replace(text, apostrophe, "$1’$2");
}

// The quoted text with counts in place: "{ $n } word(s)" reads "1 word" or
// "2 words", and every "{ $n }" of a count reads its number.
std::string with_counts(std::string text, const std::map<std::string, int>& counts) {
    // For "{ $n } file(s)" and n = 1, `rest` is " file(s)", the marked word is found at position 1
    // with length 7 and replaced by "file", giving "1 file". With n = 2 the suffix is kept without
    // its parentheses: "2 files".
    for (auto& [name, n] : counts) {
        std::string placeable = "{ $" + name + " }";
        static const std::regex plural_word(R"(([A-Za-z-]+)\((e?s)\))");
        size_t at = 0;
        while ((at = text.find(placeable, at)) != std::string::npos) {
            // A word marked (s) or (es) after the number, possibly past other words.
            std::smatch m;
            std::string rest = text.substr(at + placeable.size());
            // The search for a marked word ends at the next variable, so that a word goes with the
            // number nearest before it. In "{ $a } of { $b } file(s)" the part after `a` is " of
            // ", and "file(s)" is left for `b`.
            size_t stop = rest.find("{ $");
            std::string head = rest.substr(0, stop);
            if (std::regex_search(head, m, plural_word)) {
                std::string word = m[1].str() + (n == 1 ? "" : m[2].str());
                // `head` is the beginning of `rest`, so positions found in the one are valid in
                // the other.
                rest.replace(m.position(0), m.length(0), word);
            }
            text = text.substr(0, at) + std::to_string(n) + rest;
            // Steps into the number just written, so the search goes on behind the replaced
            // variable and also finds later uses of the same one.
            at += 1;
        }
    }
    return text;
}

// Gives each variable its own spelling as value, so the formatted message reads like the quoted
// text: `name` formats as "{ $name }". Counts are set second because they are usually among the
// row's args too, and the number must be the value in force.
MessageArgs placeholder_args(const InventoryRow& row, const std::map<std::string, int>& counts) {
    MessageArgs args;
    for (const std::string& name : row.args)
        args.set(name, "{ $" + name + " }");
    for (auto& [name, n] : counts)
        args.set(name, n);
    return args;
}

// The expected text with references to other messages resolved as the
// catalogue resolves them.
std::string resolve_references(std::string text, const MessageBundle& bundle) {
    // Matches "{ some-id }" but not "{ $name }", as an id has to begin with a lower-case letter.
    // Variables therefore stay in the text for the comparison.
    static const std::regex reference(R"(\{ ([a-z][a-z0-9-]*) \})");
    std::smatch m;
    std::string out;
    while (std::regex_search(text, m, reference)) {
        // A reference the bundle cannot format is kept as written. The resolved text goes straight
        // to `out` and is not searched again, so the loop ends even if that text contains braces.
        out += m.prefix().str() + bundle.format(m[1].str(), nullptr).value_or(m[0].str());
        text = m.suffix().str();
    }
    return out + text;
}

// Covers ideographs only. Full-width punctuation and brackets such as 「 lie outside both ranges
// and do not count as a Chinese neighbour in the style checks.
bool is_cjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF);
}

// Decodes text expected to be valid UTF-8. The lead byte gives the length and its low bits, and
// each further byte adds six: E4 B8 AD starts as 4, becomes 0x138 and then 0x4E2D. A sequence cut
// off at the end of the text is read only as far as it goes.
std::u32string to_u32(std::string_view text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (int k = 1; k < len && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// What lies between the last " (" and the closing ")" of an encoding's menu
// text: the label of the encoding.
std::string encoding_label(const std::string& text) {
    // For "Japanese (Shift JIS)" the size is 20 and `open` is 8, so 9 characters are taken from
    // position 10: "Shift JIS". Text that does not end in such a group is returned whole, which
    // the encoding test uses to detect a missing label.
    size_t open = text.rfind(" (");
    if (open == std::string::npos || text.empty() || text.back() != ')') return text;
    return text.substr(open + 2, text.size() - open - 3);
}

struct Built {
    std::vector<std::string> errors;
    MessageBundle bundle;
};

// Parses every resource at once and hands back the errors as a list. The shared bundles from
// message_bundle end the process on a defect, whereas this one lets a test report all bad entries
// by name.
Built build(UiLanguage language) {
    std::vector<MessageSource> sources;
    for (const CatalogueResource& resource : catalogue_resources(language))
        sources.push_back({resource.name, resource.text});
    std::vector<std::string> errors;
    MessageBundle bundle = MessageBundle::create(language, sources, errors);
    return {std::move(errors), std::move(bundle)};
}

} // namespace

// Ids are compared in both directions, since either language may have one the other lacks.
// Variables need comparing only in the first loop, which visits every id the two share.
TEST(Catalogues, BothLanguagesBuildWithTheSameIdsAndVariables) {
    Built en = build(UiLanguage::EnUS);
    Built zh = build(UiLanguage::ZhCN);
    for (const std::string& error : en.errors)
        ADD_FAILURE() << error;
    for (const std::string& error : zh.errors)
        ADD_FAILURE() << error;

    std::map<std::string, Names, std::less<>> listed;
    for (const InventoryRow& row : inventory())
        listed[row.id] = row.args;
    for (const FluentMessage& message : en.bundle.messages()) {
        const FluentMessage* other = zh.bundle.find(message.id);
        if (!other) {
            ADD_FAILURE() << message.id << " is missing in zh-CN";
            continue;
        }
        Names vars = variables_of(message);
        EXPECT_EQ(vars, variables_of(*other)) << message.id << ": the languages use different variables";
        auto it = listed.find(message.id);
        // Ids outside the inventory have no list of passed variables to check against; for them
        // only the agreement of the languages counts.
        if (it == listed.end()) continue;
        // The check goes one way: a message may ignore a variable its callers pass, but one that
        // nobody passes would show up as a placeholder.
        for (const std::string& var : vars)
            EXPECT_TRUE(it->second.count(var))
                << message.id << " uses $" << var << ", which no caller passes";
    }
    for (const FluentMessage& message : zh.bundle.messages())
        EXPECT_NE(en.bundle.find(message.id), nullptr) << message.id << " is missing in en-US";
}

TEST(Catalogues, EveryInventoryIdIsDefinedAndEachResourceIsAccountedFor) {
    const MessageBundle& en = message_bundle(UiLanguage::EnUS);
    const MessageBundle& zh = message_bundle(UiLanguage::ZhCN);
    for (const InventoryRow& row : inventory()) {
        EXPECT_NE(en.find(row.id), nullptr) << row.id << " is missing in en-US";
        EXPECT_NE(zh.find(row.id), nullptr) << row.id << " is missing in zh-CN";
    }

    // Resources without a row here, or in `added`, read as 0 later, because operator[] creates the
    // missing entry.
    std::map<std::string, size_t> shortfall;
    for (auto& fields : read_tsv(CATALOGUES / "shortfall.tsv"))
        shortfall[fields.at(0)] = std::stoul(fields.at(1));
    // Messages beyond the plan, each defined in both languages and in its
    // resource, and never one the inventory plans.
    std::map<std::string, size_t> added;
    Names inventory_ids;
    for (const InventoryRow& row : inventory())
        inventory_ids.insert(row.id);
    for (auto& fields : read_tsv(CATALOGUES / "additions.tsv")) {
        const std::string& id = fields.at(0);
        const std::string& resource = fields.at(1);
        EXPECT_FALSE(inventory_ids.count(id)) << id << " is planned, not an addition";
        for (UiLanguage language : {UiLanguage::EnUS, UiLanguage::ZhCN}) {
            auto resources = catalogue_resources(language);
            auto it = std::find_if(resources.begin(), resources.end(),
                                   [&](const CatalogueResource& r) { return r.name == resource; });
            ASSERT_NE(it, resources.end()) << id << ": no resource " << resource;
            // The resource is parsed on its own because a lookup in the bundle would not tell
            // which resource defines the id.
            FluentResource parsed = parse_fluent_resource(it->text);
            EXPECT_TRUE(std::any_of(parsed.messages.begin(), parsed.messages.end(),
                                    [&](const FluentMessage& m) { return m.id == id; }))
                << id << " is missing in " << ui_language_tag(language) << "/" << resource;
        }
        // Counted once per row, after both languages have passed, not once per language.
        ++added[resource];
    }
    size_t total = 0;
    for (UiLanguage language : {UiLanguage::EnUS, UiLanguage::ZhCN}) {
        auto resources = catalogue_resources(language);
        for (size_t i = 0; i < resources.size(); ++i) {
            // PLANNED is matched by position, so a reordered or renamed resource stops the test
            // here before its count is held against another's plan.
            ASSERT_EQ(resources[i].name, PLANNED[i].first);
            size_t count = parse_fluent_resource(resources[i].text).messages.size();
            // Takes the actual count back to the planned one by adding what is still lacking and
            // removing what came on top. "common" is planned with 38: holding 40 messages with no
            // shortfall and 2 additions, it gives 40 + 0 - 2 = 38.
            size_t planned_here = count + shortfall[PLANNED[i].first] - added[PLANNED[i].first];
            EXPECT_EQ(planned_here, PLANNED[i].second)
                << ui_language_tag(language) << "/" << PLANNED[i].first << " holds " << count;
            if (language == UiLanguage::EnUS) total += planned_here;
        }
    }
    // The sum of the PLANNED counts. The loop above visits only resources that exist, so it is
    // this total that fails when a whole resource is absent. A change to PLANNED has to be carried
    // over here.
    EXPECT_EQ(total, 1337u);
}

TEST(Catalogues, IdsNamedInTheCodeExist) {
    // Literals that look like ids but name something else.
    const Names NOT_IDS = {"no-such-message"};
    // The closing quote must follow the id directly, so a longer string that merely begins like an
    // id, or one with spaces or capitals, is not taken. The prefixes are fixed: ids with a new
    // first word go unchecked until it is added.
    static const std::regex literal(
        R"re("((?:common|cmd|menu|editor|workspace|git|terminal|preview|settings|config|format)-[a-z0-9-]*)")re");
    const MessageBundle& en = message_bundle(UiLanguage::EnUS);
    const MessageBundle& zh = message_bundle(UiLanguage::ZhCN);
    size_t seen = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(SOURCES)) {
        auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string text = read_file(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
            std::string id = (*it)[1].str();
            if (NOT_IDS.count(id)) continue;
            ++seen;
            if (id.back() == '-') {
                // A prefix completed at run time: some messages must carry it.
                auto has_prefix = [&](const MessageBundle& bundle) {
                    // Asking a lazy bundle for messages() parses all its sources, which this
                    // search needs in order to see every id.
                    return std::any_of(bundle.messages().begin(), bundle.messages().end(),
                                       [&](const FluentMessage& m) { return m.id.starts_with(id); });
                };
                EXPECT_TRUE(has_prefix(en) && has_prefix(zh)) << entry.path() << ": " << id;
                continue;
            }
            EXPECT_NE(en.find(id), nullptr) << entry.path() << " names " << id << ", missing in en-US";
            EXPECT_NE(zh.find(id), nullptr) << entry.path() << " names " << id << ", missing in zh-CN";
        }
    }
    // Guards against passing on nothing, as would happen if the directory held no sources that
    // name an id.
    EXPECT_GT(seen, 0u);
}

TEST(Catalogues, EnglishTextsAreTheQuotedOnes) {
    const MessageBundle& en = message_bundle(UiLanguage::EnUS);
    size_t checked = 0;
    for (const InventoryRow& row : inventory()) {
        if (row.text.empty() || DELIBERATE.count(row.id)) continue;
        const FluentMessage* message = en.find(row.id);
        if (!message || !message->value) continue; // reported by the completeness test
        ++checked;
        std::vector<std::string> counts;
        collect_count_selectors(*message->value, counts);
        // Formats the current row with the given counts as numbers and its other variables as
        // their own spelling. A message that cannot be formatted gives an empty string, which then
        // fails the comparison.
        auto format_with = [&](const std::map<std::string, int>& c) {
            MessageArgs args = placeholder_args(row, c);
            return en.format(row.id, &args).value_or("");
        };
        // Some rows quote both forms, as in one: "{ $n } file"; other: "{ $n } files". The first
        // is compared with the count at 1 and the second with it at 2, which takes exactly one
        // count to be unambiguous.
        static const std::regex plural(R"re(^one: "(.*)"; other: "(.*)"$)re");
        std::smatch m;
        if (std::regex_match(row.text, m, plural)) {
            ASSERT_EQ(counts.size(), 1u) << row.id << " should select on its count";
            std::string one = resolve_references(typographic(m[1].str()), en);
            std::string other = resolve_references(typographic(m[2].str()), en);
            EXPECT_EQ(format_with({{counts[0], 1}}), with_counts(one, {{counts[0], 1}})) << row.id;
            EXPECT_EQ(format_with({{counts[0], 2}}), with_counts(other, {{counts[0], 2}})) << row.id;
            continue;
        }
        std::string expected = resolve_references(typographic(row.text), en);
        if (counts.empty()) {
            EXPECT_EQ(format_with({}), expected) << row.id;
            continue;
        }
        // Every combination of one and two for the counts.
        bool marked = expected.find("(s)") != std::string::npos || expected.find("(es)") != std::string::npos;
        bool any = false;
        // Each bit of `mask` sets one count, clear for 1 and set for 2. With two counts the mask
        // runs from 0 to 3, and mask 2 means the first count is 1 and the second is 2.
        for (unsigned mask = 0; mask < (1u << counts.size()); ++mask) {
            std::map<std::string, int> c;
            for (size_t i = 0; i < counts.size(); ++i)
                c[counts[i]] = (mask >> i) & 1 ? 2 : 1;
            bool same = format_with(c) == with_counts(expected, c);
            // A text marked with (s) or (es) spells out every form, so all combinations must
            // agree. An unmarked one quotes a single form: "{ $n } files" cannot match at 1, so
            // one agreeing combination is enough.
            if (marked) {
                EXPECT_TRUE(same) << row.id << " with " << format_with(c);
            }
            any = any || same;
        }
        EXPECT_TRUE(any) << row.id << ": no form reads " << expected;
    }
    EXPECT_GT(checked, 900u);
}

TEST(Catalogues, HouseStyle) {
    // zh-CN texts that stay as the English ones: a literal value shown as a placeholder.
    const Names SAME_IN_BOTH = {"common-dialog-branch-name"};
    const std::string ascii_punct = ",:;?()";
    for (UiLanguage language : {UiLanguage::EnUS, UiLanguage::ZhCN}) {
        for (const CatalogueResource& resource : catalogue_resources(language)) {
            std::string where = std::string(ui_language_tag(language)) + "/" + std::string(resource.name);
            std::string_view text = resource.text;
            // Searches the raw resource, so comments and attributes are covered too, unlike the
            // checks on parsed values further down.
            EXPECT_EQ(text.find("..."), std::string_view::npos) << where << ": use the ellipsis …";
            // Sections, in the resource's own language.
            bool section = false, chinese_section = false;
            std::istringstream lines{std::string(text)};
            std::string line;
            while (std::getline(lines, line)) {
                // Only group headings match; a "### " line has a third '#' where the space is
                // expected.
                if (!line.starts_with("## ")) continue;
                section = true;
                for (char32_t c : to_u32(line))
                    chinese_section = chinese_section || is_cjk(c);
            }
            EXPECT_TRUE(section) << where << " has no sections";
            if (language == UiLanguage::ZhCN) {
                EXPECT_TRUE(chinese_section) << where << ": sections in Chinese";
            }

            FluentResource parsed = parse_fluent_resource(text);
            for (const FluentMessage& message : parsed.messages) {
                if (!message.value) continue;
                std::string src;
                for (const FluentPatternElement& element : message.value->elements)
                    src += element.text;
                // Text of the variants too.
                std::vector<const FluentPattern*> stack{&*message.value};
                std::string all;
                while (!stack.empty()) {
                    const FluentPattern* p = stack.back();
                    stack.pop_back();
                    for (const FluentPatternElement& element : p->elements) {
                        all += element.text;
                        // Without the separator, characters on either side of a variable would
                        // seem adjacent, and an ASCII colon after "文件{ $n }" would be taken for
                        // one that follows Chinese text directly.
                        all += '\x01'; // placeables separate runs
                        if (!element.expression) continue;
                        for (const FluentVariant& v : element.expression->variants) {
                            stack.push_back(&v.value);
                            // Chinese has only the category "other" in CLDR, so a number never
                            // selects a variant called "one". Exact number keys such as [1] do
                            // work and stay allowed.
                            if (language == UiLanguage::ZhCN && !v.key.is_number) {
                                EXPECT_NE(v.key.name, "one") << where << ": " << message.id;
                            }
                        }
                    }
                }
                if (language == UiLanguage::EnUS) {
                    static const std::regex apostrophe("[A-Za-z]'[A-Za-z]");
                    EXPECT_FALSE(std::regex_search(all, apostrophe)) << message.id << ": use ’";
                    continue;
                }
                std::u32string u = to_u32(all);
                for (size_t i = 0; i < u.size(); ++i) {
                    char32_t c = u[i];
                    EXPECT_TRUE(c != U'“' && c != U'”' && c != U'‘' && c != U'’')
                        << message.id << ": use 「」 in Chinese";
                    // The range test has to come before the cast: narrowed to a char, U+4E2C would
                    // become 0x2C, which is a comma.
                    if (c < 0x80 && ascii_punct.find(static_cast<char>(c)) != std::string::npos) {
                        bool next_to_chinese =
                            (i > 0 && is_cjk(u[i - 1])) || (i + 1 < u.size() && is_cjk(u[i + 1]));
                        EXPECT_FALSE(next_to_chinese)
                            << message.id << ": full-width punctuation in Chinese text";
                    }
                }
                // Plain text has no variables, so it formats fully without args and `src` holds
                // all of it. A Chinese value equal to the English one then means it was left
                // untranslated, unless it has no letters and may well read the same in both.
                if (!SAME_IN_BOTH.count(message.id) && message.value->is_plain_text()) {
                    auto english = message_bundle(UiLanguage::EnUS).format(message.id, nullptr);
                    bool has_letters =
                        std::any_of(all.begin(), all.end(), [](char c) { return std::isalpha(c); });
                    if (has_letters) {
                        EXPECT_NE(english.value_or(""), src) << message.id << " is not translated";
                    }
                }
            }
        }
    }
}

TEST(Catalogues, EncodingLabelsAgreeInBothLanguages) {
    const char* ids[] = {
        "editor-encoding-gb18030",      "editor-encoding-gbk",          "editor-encoding-big5",
        "editor-encoding-shift-jis",    "editor-encoding-euc-jp",       "editor-encoding-euc-kr",
        "editor-encoding-windows-1252", "editor-encoding-mac-roman",    "editor-encoding-windows-1250",
        "editor-encoding-windows-1251", "editor-encoding-koi8-r",       "editor-encoding-windows-1253",
        "editor-encoding-windows-1254", "editor-encoding-windows-1255", "editor-encoding-windows-1256",
        "editor-encoding-windows-1257", "editor-encoding-windows-1258", "editor-encoding-windows-874",
    };
    for (const char* id : ids) {
        std::string en = format_message(UiLanguage::EnUS, id);
        std::string zh = format_message(UiLanguage::ZhCN, id);
        // encoding_label returns its input when there is no label, so this proves that the English
        // text has one before the languages are compared.
        EXPECT_NE(encoding_label(en), en) << id;
        EXPECT_EQ(encoding_label(zh), encoding_label(en)) << id;
    }
    // Pins one label to its literal text, since the loop proves only that the two languages agree
    // with each other.
    EXPECT_EQ(encoding_label(format_message(UiLanguage::EnUS, "editor-encoding-shift-jis")), "Shift JIS");
}
