#include "zand-i18n/message_bundle.h"

#include "zand-i18n/catalogue_data.h"
#include "zand-platform/invariant.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace zand::i18n {

MessageBundle::MessageBundle(UiLanguage language)
    : m_language(language), m_plural_rules(language == UiLanguage::ZhCN ? "zh_CN" : "en_US") {}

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
    return bytes;
}

const FluentMessage* MessageBundle::find(std::string_view id) const {
    auto it =
        std::lower_bound(m_messages.begin(), m_messages.end(), id,
                         [](const FluentMessage& message, std::string_view key) { return message.id < key; });
    if (it == m_messages.end() || it->id != id) return nullptr;
    return &*it;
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
    std::call_once(once[index], [&] { bundles[index] = new MessageBundle(build_message_bundle(language)); });
    return *bundles[index];
}

} // namespace zand::i18n
