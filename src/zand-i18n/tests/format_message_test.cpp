/*
 * Checks how a message id becomes the text a user sees, from the built-in catalogues to stored
 * results. Formatting takes a language, given or read from the process-wide setting, looks the id
 * up in that language's bundle, then in the Chinese one, and at last returns the id itself. Other
 * tests hold the two built-in catalogues and their id index against what the parser finds, race
 * threads for one cached text, and check when lazily made bundles parse their sources.
 */
#include "zand-i18n/cached_message.h"
#include "zand-i18n/catalogue_data.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/message_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

using namespace zand::i18n;

namespace {

// Restores the process-wide language after a test changes it.
class LanguageGuard {
  public:
    // Must be declared before the first change, as it saves whatever language is set at that
    // point. The destructor also runs when an ASSERT returns early, so later tests in the process
    // start from the old language.
    LanguageGuard() : m_saved(current_ui_language()) {}
    ~LanguageGuard() { set_current_ui_language(m_saved); }

  private:
    UiLanguage m_saved;
};

} // namespace

TEST(FormatMessage, CatalogueExamples) {
    struct Case {
        UiLanguage language;
        std::string_view id;
        MessageArgs args;
        std::string_view expected;
    };
    // Expected texts come from the built-in catalogues, so a change of wording there has to be
    // made here too. English takes the singular for a count of 1 and the plural for 3 and also for
    // 0, as in "0 lines". An unknown id comes back as its own text, and an argument left out shows
    // as {$key}.
    const Case cases[] = {
        {UiLanguage::EnUS, "common-trash-moved-items", MessageArgs().set("count", 1),
         "Moved 1 item to the Trash"},
        {UiLanguage::EnUS, "common-trash-moved-items", MessageArgs().set("count", 3),
         "Moved 3 items to the Trash"},
        {UiLanguage::ZhCN, "common-trash-moved-items", MessageArgs().set("count", 1), "已将 1 项移到回收站"},
        {UiLanguage::EnUS, "common-reveal-in-folder", MessageArgs(), "Show in Folder"},
        {UiLanguage::ZhCN, "common-reveal-in-folder", MessageArgs(), "在目录中显示"},
        {UiLanguage::EnUS, "common-reveal-in-folder", MessageArgs().set("platform", "macos"),
         "Reveal in Finder"},
        {UiLanguage::EnUS, "common-trash", MessageArgs(), "Trash"},
        {UiLanguage::ZhCN, "common-trash", MessageArgs(), "回收站"},
        {UiLanguage::EnUS, "no-such-message", MessageArgs(), "no-such-message"},
        {UiLanguage::ZhCN, "no-such-message", MessageArgs(), "no-such-message"},
        // Arguments are inserted without isolation marks; unused ones are ignored.
        {UiLanguage::EnUS, "config-unknown-key", MessageArgs().set("key", "Editor").set("zzz", 1),
         "Unknown setting Editor; ignored"},
        {UiLanguage::EnUS, "config-unknown-key", MessageArgs(), "Unknown setting {$key}; ignored"},
        // Texts quoted for the interface, and the three keys of another desktop
        // written as this one's.
        {UiLanguage::EnUS, "cmd-quick-open", {}, "Go to File…"},
        {UiLanguage::EnUS, "cmd-go-back", {}, "Back"},
        {UiLanguage::EnUS, "cmd-chord-pending", MessageArgs().set("key", "Ctrl+K"),
         "Ctrl+K was pressed. Press the second key…"},
        {UiLanguage::EnUS, "workspace-goto-total", MessageArgs().set("count", 1), "1 line"},
        {UiLanguage::EnUS, "workspace-goto-total", MessageArgs().set("count", 0), "0 lines"},
        {UiLanguage::EnUS, "git-worktree-copied-ignored", MessageArgs().set("count", 1),
         "Copied 1 ignored file"},
        {UiLanguage::EnUS, "git-worktree-copied-ignored", MessageArgs().set("count", 2),
         "Copied 2 ignored files"},
        {UiLanguage::EnUS, "workspace-open-folder-failed",
         MessageArgs().set("name", "src").set("error", "gone"), "Couldn’t open folder “src”: gone"},
        {UiLanguage::EnUS, "editor-encoding-gb18030", {}, "Simplified Chinese (GB18030)"},
        {UiLanguage::EnUS, "git-op-busy", {}, "The previous Git operation hasn’t finished yet"},
        {UiLanguage::EnUS, "workspace-font-missing", MessageArgs().set("fonts", "x"),
         "Couldn’t use the configured fonts x; using the default font instead (press Ctrl+, to open "
         "Settings)"},
        {UiLanguage::EnUS, "terminal-close-hint", {}, "Ctrl+Shift+W Close"},
        {UiLanguage::EnUS, "git-log-hint-cmd-click", {}, "Ctrl-Click"},
        {UiLanguage::EnUS, "git-time-date", MessageArgs().set("month", 3).set("day", 5), "Mar 5"},
        {UiLanguage::EnUS, "git-time-date-year",
         MessageArgs().set("month", 12).set("day", 1).set("year", 2024), "Dec 1, 2024"},
        {UiLanguage::ZhCN, "git-time-date-year",
         MessageArgs().set("month", 12).set("day", 1).set("year", 2024), "2024年12月1日"},
        {UiLanguage::EnUS, "format-applied",
         MessageArgs().set("task", "fix").set("tool", "Ruff").set("count", 1),
         "Fixed with Ruff; 1 line changed"},
        {UiLanguage::ZhCN, "format-failed", MessageArgs().set("task", "format").set("error", "x"),
         "无法格式化：x"},
        {UiLanguage::EnUS, "git-worktree-files-separator", {}, " and "},
        {UiLanguage::EnUS, "common-list-separator", {}, ", "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_message(c.language, c.id, c.args), c.expected) << c.id;
}

TEST(FormatMessage, CurrentLanguage) {
    LanguageGuard guard;
    set_current_ui_language(UiLanguage::ZhCN);
    // The same id is formatted again below with only the setting changed, so the language has to
    // be read at each call.
    EXPECT_EQ(format_message_current("config-label-tab-width"), "制表符长度");
    set_current_ui_language(UiLanguage::EnUS);
    EXPECT_EQ(format_message_current("config-label-tab-width"), "tab width");
}

TEST(FormatMessage, MissingMessageFallsBackToChinese) {
    std::vector<std::string> errors;
    // only-en is defined in both sources, so the first bundle must win over the fallback.
    // attrs-only has an attribute but no value in English, which counts as missing.
    MessageSource en_source{"common", "only-en = English\nattrs-only =\n    .label = English label\n"};
    MessageSource zh_source{"common", "only-en = 英文\nonly-zh = 中文\nattrs-only = 中文值\n"};
    MessageBundle en = MessageBundle::create(UiLanguage::EnUS, std::span(&en_source, 1), errors);
    MessageBundle zh = MessageBundle::create(UiLanguage::ZhCN, std::span(&zh_source, 1), errors);
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(format_message_in(en, zh, "only-en"), "English");
    EXPECT_EQ(format_message_in(en, zh, "only-zh"), "中文");
    EXPECT_EQ(format_message_in(en, zh, "attrs-only"), "中文值")
        << "a message without a value falls back too";
    EXPECT_EQ(format_message_in(en, zh, "neither"), "neither");
}

TEST(FormatMessage, BuiltInCataloguesAgree) {
    for (UiLanguage language : {UiLanguage::ZhCN, UiLanguage::EnUS}) {
        auto resources = catalogue_resources(language);
        for (const CatalogueResource& resource : resources) {
            // Parsing the text directly gives the line and reason of a syntax error. errors[0] in
            // the message is evaluated only when the check fails, so an empty list is not indexed.
            FluentResource parsed = parse_fluent_resource(resource.text);
            EXPECT_TRUE(parsed.errors.empty())
                << ui_language_tag(language) << "/" << resource.name << ".ftl line " << parsed.errors[0].line
                << ": " << parsed.errors[0].what;
        }
    }
    const MessageBundle& en = message_bundle(UiLanguage::EnUS);
    const MessageBundle& zh = message_bundle(UiLanguage::ZhCN);
    for (const FluentMessage& message : en.messages())
        EXPECT_NE(zh.find(message.id), nullptr) << message.id;
    for (const FluentMessage& message : zh.messages())
        EXPECT_NE(en.find(message.id), nullptr) << message.id;
    // Even when each id is found in the other catalogue, the sizes would differ if one list held
    // an id twice.
    EXPECT_EQ(en.messages().size(), zh.messages().size());
}

TEST(CachedMessage, FormatsOnceUnderRacingThreads) {
    LanguageGuard guard;
    set_current_ui_language(UiLanguage::EnUS);
    static MessageSlots slots;
    constexpr int THREADS = 16;
    // Holds the threads until all 16 have arrived, so that their calls overlap. Without it the
    // early ones could fill the slot before the last is even created, and no race would be tested.
    std::barrier start(THREADS);
    // Sized before the threads start: each one writes its own element, so no lock is needed and
    // nothing is reallocated under them. The joins come before the reads.
    std::vector<std::string_view> seen(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = cached_message(slots, "common-reveal-in-folder");
        });
    for (auto& thread : threads)
        thread.join();
    for (std::string_view text : seen) {
        EXPECT_EQ(text, "Show in Folder");
        EXPECT_EQ(text.data(), seen[0].data()) << "every thread sees the one stored text";
    }
    // Slots are filled per language, so English requests leave the Chinese one empty. Switching to
    // Chinese and back must then leave the English text at its old address, which views handed out
    // earlier depend on.
    EXPECT_FALSE(slots[ui_language_index(UiLanguage::ZhCN)].is_filled());

    set_current_ui_language(UiLanguage::ZhCN);
    EXPECT_EQ(cached_message(slots, "common-reveal-in-folder"), "在目录中显示");
    set_current_ui_language(UiLanguage::EnUS);
    EXPECT_EQ(cached_message(slots, "common-reveal-in-folder").data(), seen[0].data());
    EXPECT_EQ(ZAND_CACHED_MESSAGE("common-trash"), "Trash");
}

TEST(MessageBundle, LazySourcesAreParsedWhenTheirMessagesAreNeeded) {
    // The second source does not parse: it is never read unless one of its
    // messages is looked up.
    const MessageSource sources[] = {
        {"first", "a-one = One { b-two }\n# a comment\nA-caps=Caps\n    continued\n"},
        {"second", "b-two = Two\nb-broken = { $\n"},
        {"third", "c-three =\n    multi\n    line\n"},
    };
    // Ids have to be found without a parse of the second source, which would fail. That includes
    // A-caps, which has no space before its equals sign.
    MessageBundle bundle = MessageBundle::create_lazy(UiLanguage::EnUS, sources);
    EXPECT_EQ(bundle.format("A-caps", nullptr), "Caps\ncontinued");
    EXPECT_EQ(bundle.format("c-three", nullptr), "multi\nline");
    // An id that no source defines must be answered without parsing the second source, since that
    // would end the process.
    EXPECT_EQ(bundle.find("b-nothing"), nullptr);
    // b-two is well formed, but it shares a source with b-broken, and the source is parsed as a
    // whole. The death test runs the statement in a child process, so this one carries on.
    EXPECT_DEATH((void)bundle.format("a-one", nullptr), "does not parse");

    const MessageSource clean[] = {sources[0], {"second", "b-two = Two\n"}, sources[2]};
    MessageBundle lazy = MessageBundle::create_lazy(UiLanguage::EnUS, clean);
    EXPECT_EQ(lazy.format("a-one", nullptr), "One Two"); // a reference into a later source
    std::vector<std::string> errors;
    MessageBundle eager = MessageBundle::create(UiLanguage::EnUS, clean, errors);
    std::vector<std::string_view> lazy_ids, eager_ids;
    // Only a-one has been formatted so far, yet messages() must also list c-three from the third
    // source. The lazy list is sorted before the comparison and the eager one is not, so create
    // has to give its messages in byte order, with A-caps before a-one.
    for (const FluentMessage& m : lazy.messages())
        lazy_ids.push_back(m.id);
    for (const FluentMessage& m : eager.messages())
        eager_ids.push_back(m.id);
    std::sort(lazy_ids.begin(), lazy_ids.end());
    EXPECT_EQ(lazy_ids, eager_ids);

    const MessageSource twice[] = {{"a", "x = 1\n"}, {"b", "x = 2\n"}};
    // create reports a repeated id in its error list and keeps the first definition; create_lazy
    // takes no such list and ends the process instead.
    EXPECT_DEATH((void)MessageBundle::create_lazy(UiLanguage::EnUS, twice), "defined twice");
}

TEST(MessageBundle, BuiltInIdIndexHoldsWhatTheParserFinds) {
    // The index is made when the program is built, by a scan of its own; it
    // must name every message once, sorted, with the resource defining it.
    for (UiLanguage language : {UiLanguage::ZhCN, UiLanguage::EnUS}) {
        auto resources = catalogue_resources(language);
        // Keeps the parsed resources alive while the pairs below hold views of their ids. With a
        // lasting source those ids point into the catalogue text, so growth of this vector does
        // not move them.
        std::vector<FluentResource> parsed;
        std::vector<std::pair<std::string_view, size_t>> expected;
        for (size_t i = 0; i < resources.size(); ++i) {
            parsed.push_back(parse_fluent_resource(resources[i].text, FluentSourceLife::Lasting));
            for (const FluentMessage& message : parsed.back().messages)
                expected.emplace_back(message.id, i);
        }
        std::sort(expected.begin(), expected.end());
        const MessageIdIndex& ids = catalogue_message_ids(language);
        std::vector<std::pair<std::string_view, size_t>> indexed;
        for (const MessageIdEntry& entry : ids.entries)
            indexed.emplace_back(ids.id(entry), entry.source);
        EXPECT_EQ(indexed, expected) << ui_language_tag(language);
        // Finds the first neighbours that are equal or out of order, so reaching the end means
        // strictly ascending ids. The comparison above cannot catch a repeat: an id defined in two
        // resources could stand twice in both lists and still match.
        EXPECT_EQ(std::adjacent_find(indexed.begin(), indexed.end(),
                                     [](const auto& a, const auto& b) { return a.first >= b.first; }),
                  indexed.end())
            << ui_language_tag(language) << ": ids out of order or twice";
    }
}
