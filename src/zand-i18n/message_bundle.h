#pragma once
// The parsed catalogue of one language and the resolution of its messages.

#include "zand-i18n/catalogue_data.h"
#include "zand-i18n/fluent_syntax.h"
#include "zand-i18n/message_args.h"
#include "zand-i18n/plural_rules.h"
#include "zand-i18n/ui_language.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::i18n {

// What `platform` is when the caller does not pass it.
inline constexpr std::string_view PLATFORM_NAME = "linux";

struct MessageSource {
    std::string_view name; // named in diagnostics as "<tag>/<name>.ftl"
    std::string_view text;
};

class MessageBundle {
  public:
    // Parses and adds the resources in order. Parse errors and ids defined
    // twice are appended to `errors` as "<tag>/<name>.ftl：<what>"; the
    // entries concerned are left out, everything else is kept.
    static MessageBundle create(UiLanguage language, std::span<const MessageSource> sources,
                                std::vector<std::string>& errors,
                                FluentSourceLife life = FluentSourceLife::Temporary);

    // The same over sources that outlive the bundle, each parsed only when
    // one of its messages is first looked up. An index of the ids each source
    // defines comes from a scan of the lines that begin an entry; an id
    // defined twice, or a source that fails to parse, ends the process (the
    // built-in catalogues are checked whole by the tests).
    static MessageBundle create_lazy(UiLanguage language, std::span<const MessageSource> sources);
    // The same with the index given: `ids` (which must outlive the bundle)
    // names, for each id the sources define, the source's position.
    static MessageBundle create_lazy(UiLanguage language, std::span<const MessageSource> sources,
                                     const MessageIdIndex& ids);

    MessageBundle(MessageBundle&&) noexcept;
    MessageBundle& operator=(MessageBundle&&) noexcept;
    ~MessageBundle();

    UiLanguage language() const { return m_language; }
    const FluentMessage* find(std::string_view id) const;
    // Sorted by id; a lazy bundle's (which parses every source first)
    // source by source, each sorted by id.
    std::span<const FluentMessage> messages() const;

    // The message's value formatted with `args` (which may be null), with
    // `platform` = "linux" unless the caller passes it. Nothing when the
    // bundle lacks the message or the message has only attributes. Parts
    // that cannot be resolved (a variable not passed, a reference to a
    // missing message) are written as a placeholder such as "{$name}".
    std::optional<std::string> format(std::string_view id, const MessageArgs* args) const;
    std::string format_pattern(const FluentPattern& pattern, const MessageArgs* args) const;

    const PluralRules& plural_rules() const { return m_plural_rules; }
    // Bytes of the texts the bundle keeps beside its sources.
    size_t text_store_bytes() const;

  private:
    explicit MessageBundle(UiLanguage language);

    struct Lazy;
    // Gives each source of a lazy bundle the run of slots of its ids.
    void lay_out_slots();
    // Parses a lazy bundle's source once, into its slots.
    void parse_source(size_t source) const;

    UiLanguage m_language;
    PluralRules m_plural_rules;
    std::vector<FluentMessage> m_messages;
    std::vector<FluentTextStore> m_texts; // what the messages' texts point into
    // Set for a lazy bundle: its sources, their index and what is parsed yet.
    std::unique_ptr<Lazy> m_lazy;
};

// Builds the bundle of the built-in catalogues of a language; a defect in
// them ends the process.
MessageBundle build_message_bundle(UiLanguage language);

// The built-in bundle of a language, made once on first use by whichever
// thread comes first, each catalogue parsed when first needed (so that a
// start printing one message parses one catalogue); alive until the process
// ends. Safe from any thread.
const MessageBundle& message_bundle(UiLanguage language);

} // namespace zand::i18n
