#include "zand-i18n/message_bundle.h"

#include "zand-i18n/catalogue_data.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <utility>

namespace zand::i18n {

// A lazy bundle's messages live in slots laid out by the id index: each
// source owns the run of slots of the ids it defines, filled (sorted by id)
// when it is parsed. The slots never move, so a message found stays valid
// while other sources are parsed on other threads. They are made only when
// filled: a start that formats one message writes one source's run.
struct MessageBundle::Lazy {
    explicit Lazy(std::span<const MessageSource> given)
        : sources(given.begin(), given.end()), parsed(given.size()), filled(given.size()), starts(given.size() + 1),
          texts(given.size()) {}
    Lazy(const Lazy&) = delete;
    Lazy& operator=(const Lazy&) = delete;
    ~Lazy() {
        for (size_t i = 0; i < filled.size(); ++i)
            if (filled[i]) std::destroy(slots + starts[i], slots + starts[i + 1]);
        std::allocator<FluentMessage>().deallocate(slots, slot_count);
    }

    std::vector<MessageSource> sources;
    // Every id with its source, sorted by id; what a scan found is kept in
    // the two stores.
    MessageIdIndex index;
    std::string scanned_names;
    std::vector<MessageIdEntry> scanned_entries;
    std::vector<std::once_flag> parsed;
    std::vector<uint8_t> filled; // per source, written once under its flag (bytes: no two threads share one)
    // Source i's slots are [starts[i], starts[i + 1]).
    std::vector<size_t> starts;
    FluentMessage* slots = nullptr;
    size_t slot_count = 0;
    std::vector<FluentTextStore> texts;
    std::once_flag all;
};

MessageBundle::MessageBundle(UiLanguage language)
    : m_language(language), m_plural_rules(language == UiLanguage::ZhCN ? "zh_CN" : "en_US") {}
MessageBundle::MessageBundle(MessageBundle&&) noexcept = default;
MessageBundle& MessageBundle::operator=(MessageBundle&&) noexcept = default;
MessageBundle::~MessageBundle() = default;

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_identifier_char(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; }

// The ids of the messages a source defines: a line that starts with a letter
// begins a message entry ("id =", blanks optional); comments, terms and the
// indented lines of a pattern start otherwise.
void scan_message_ids(std::string_view text, size_t source, std::vector<std::pair<std::string_view, size_t>>& out) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || !is_ascii_letter(line[0])) continue;
        size_t i = 0;
        while (i < line.size() && is_identifier_char(line[i]))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] == ' ')
            ++j;
        if (j < line.size() && line[j] == '=') out.emplace_back(line.substr(0, i), source);
    }
}

bool message_before(const FluentMessage& message, std::string_view id) { return message.id < id; }
bool by_id(const FluentMessage& a, const FluentMessage& b) { return a.id < b.id; }

} // namespace

MessageBundle MessageBundle::create_lazy(UiLanguage language, std::span<const MessageSource> sources) {
    std::vector<std::pair<std::string_view, size_t>> found;
    for (size_t i = 0; i < sources.size(); ++i)
        scan_message_ids(sources[i].text, i, found);
    std::sort(found.begin(), found.end());
    for (size_t i = 1; i < found.size(); ++i)
        ZAND_INVARIANT(found[i - 1].first != found[i].first, "a built-in message id is defined twice");
    std::string names;
    std::vector<MessageIdEntry> entries;
    for (const auto& [id, source] : found) {
        entries.push_back({uint32_t(names.size()), uint16_t(id.size()), uint16_t(source)});
        names.append(id);
    }
    MessageBundle bundle(language);
    bundle.m_lazy = std::make_unique<Lazy>(sources);
    Lazy& lazy = *bundle.m_lazy;
    lazy.scanned_names = std::move(names);
    lazy.scanned_entries = std::move(entries);
    lazy.index = {lazy.scanned_names, lazy.scanned_entries};
    bundle.lay_out_slots();
    return bundle;
}

MessageBundle MessageBundle::create_lazy(UiLanguage language, std::span<const MessageSource> sources,
                                         const MessageIdIndex& ids) {
    MessageBundle bundle(language);
    bundle.m_lazy = std::make_unique<Lazy>(sources);
    bundle.m_lazy->index = ids;
    bundle.lay_out_slots();
    return bundle;
}

void MessageBundle::lay_out_slots() {
    Lazy& lazy = *m_lazy;
    std::fill(lazy.starts.begin(), lazy.starts.end(), 0);
    for (const MessageIdEntry& entry : lazy.index.entries) {
        ZAND_INVARIANT(entry.source < lazy.sources.size(), "a message id names a source the bundle lacks");
        ++lazy.starts[entry.source + 1];
    }
    for (size_t i = 1; i < lazy.starts.size(); ++i)
        lazy.starts[i] += lazy.starts[i - 1];
    lazy.slot_count = lazy.index.entries.size();
    lazy.slots = std::allocator<FluentMessage>().allocate(lazy.slot_count);
}

void MessageBundle::parse_source(size_t source) const {
    Lazy& lazy = *m_lazy;
    std::call_once(lazy.parsed[source], [&] {
        FluentResource resource = parse_fluent_resource(lazy.sources[source].text, FluentSourceLife::Lasting);
        ZAND_INVARIANT(resource.errors.empty(), "a built-in catalogue does not parse");
        // The scan must have seen exactly the messages the parser found.
        ZAND_INVARIANT(resource.messages.size() == lazy.starts[source + 1] - lazy.starts[source],
                       "the catalogue index and the parser disagree");
        std::sort(resource.messages.begin(), resource.messages.end(), by_id);
        std::uninitialized_move(resource.messages.begin(), resource.messages.end(), lazy.slots + lazy.starts[source]);
        lazy.filled[source] = true;
        lazy.texts[source] = std::move(resource.texts);
    });
}

MessageBundle MessageBundle::create(UiLanguage language, std::span<const MessageSource> sources,
                                    std::vector<std::string>& errors, FluentSourceLife life) {
    MessageBundle bundle(language);
    std::string_view tag = ui_language_tag(language);
    auto report = [&](std::string_view name, std::string_view what) {
        std::string text;
        text.append(tag).append("/").append(name).append(".ftl：").append(what);
        errors.push_back(std::move(text));
    };
    std::vector<std::string_view> origin; // resource of each message, for duplicate reports
    for (const MessageSource& source : sources) {
        FluentResource resource = parse_fluent_resource(source.text, life);
        bundle.m_texts.push_back(std::move(resource.texts));
        for (const FluentParseError& error : resource.errors)
            report(source.name, "line " + std::to_string(error.line) + ": " + error.what);
        for (FluentMessage& message : resource.messages) {
            bundle.m_messages.push_back(std::move(message));
            origin.push_back(source.name);
        }
    }
    // Sort by id, keeping the first definition of an id and reporting the others.
    std::vector<size_t> order(bundle.m_messages.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return bundle.m_messages[a].id < bundle.m_messages[b].id; });
    std::vector<FluentMessage> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) {
        FluentMessage& message = bundle.m_messages[i];
        if (!sorted.empty() && sorted.back().id == message.id) {
            report(origin[i], "message \"" + std::string(message.id) + "\" is defined more than once");
            continue;
        }
        sorted.push_back(std::move(message));
    }
    sorted.shrink_to_fit();
    bundle.m_messages = std::move(sorted);
    return bundle;
}

size_t MessageBundle::text_store_bytes() const {
    size_t bytes = 0;
    for (const FluentTextStore& store : m_texts)
        bytes += store.bytes();
    if (m_lazy)
        for (size_t i = 0; i < m_lazy->sources.size(); ++i) {
            parse_source(i);
            bytes += m_lazy->texts[i].bytes();
        }
    return bytes;
}

const FluentMessage* MessageBundle::find(std::string_view id) const {
    std::span<const FluentMessage> messages = m_messages;
    if (m_lazy) {
        const Lazy& lazy = *m_lazy;
        const MessageIdIndex& index = lazy.index;
        auto entry = std::lower_bound(index.entries.begin(), index.entries.end(), id,
                                      [&](const MessageIdEntry& e, std::string_view key) { return index.id(e) < key; });
        if (entry == index.entries.end() || index.id(*entry) != id) return nullptr;
        size_t source = entry->source;
        parse_source(source);
        messages = {lazy.slots + lazy.starts[source], lazy.starts[source + 1] - lazy.starts[source]};
    }
    auto it = std::lower_bound(messages.begin(), messages.end(), id, message_before);
    if (it == messages.end() || it->id != id) return nullptr;
    return &*it;
}

std::span<const FluentMessage> MessageBundle::messages() const {
    if (!m_lazy) return m_messages;
    std::call_once(m_lazy->all, [&] {
        for (size_t i = 0; i < m_lazy->sources.size(); ++i)
            parse_source(i);
    });
    return {m_lazy->slots, m_lazy->slot_count};
}

std::optional<std::string> MessageBundle::format(std::string_view id, const MessageArgs* args) const {
    const FluentMessage* message = find(id);
    if (!message || !message->value) return std::nullopt;
    return format_pattern(*message->value, args);
}

MessageBundle build_message_bundle(UiLanguage language) {
    std::array<MessageSource, CATALOGUE_RESOURCE_COUNT> sources;
    auto resources = catalogue_resources(language);
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = {resources[i].name, resources[i].text};
    std::vector<std::string> errors;
    // The catalogues are part of the program, so the bundle may point into them.
    MessageBundle bundle = MessageBundle::create(language, sources, errors, FluentSourceLife::Lasting);
    if (!errors.empty()) {
        std::string what;
        for (const std::string& error : errors)
            what.append(error).append("; ");
        platform::invariant_failed(what.c_str(), __FILE__, __LINE__);
    }
    return bundle;
}

const MessageBundle& message_bundle(UiLanguage language) {
    // Never destroyed: other threads may still format while the process exits.
    static std::array<std::once_flag, UI_LANGUAGE_COUNT> once;
    static std::array<const MessageBundle*, UI_LANGUAGE_COUNT> bundles{};
    size_t index = ui_language_index(language);
    std::call_once(once[index], [&] {
        auto resources = catalogue_resources(language);
        std::array<MessageSource, CATALOGUE_RESOURCE_COUNT> sources;
        for (size_t i = 0; i < sources.size(); ++i)
            sources[i] = {resources[i].name, resources[i].text};
        // The catalogues are part of the program, so the bundle may point
        // into them; their ids were indexed when it was built.
        bundles[index] =
            new MessageBundle(MessageBundle::create_lazy(language, sources, catalogue_message_ids(language)));
    });
    return *bundles[index];
}

} // namespace zand::i18n
