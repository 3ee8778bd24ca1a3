#pragma once
// The named arguments of one message, kept sorted by name so lookups are a
// binary search and a repeated name replaces the earlier value.

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::i18n {

class MessageArgs {
  public:
    // A text or a number.
    using Value = std::variant<std::string, double>;
    using Entry = std::pair<std::string, Value>;

    MessageArgs() = default;

    MessageArgs& set(std::string_view name, std::string_view text) {
        return set_value(name, std::string(text));
    }
    MessageArgs& set(std::string_view name, const char* text) { return set(name, std::string_view(text)); }
    MessageArgs& set(std::string_view name, const std::string& text) {
        return set(name, std::string_view(text));
    }
    MessageArgs& set(std::string_view name, double number) { return set_value(name, number); }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) MessageArgs& set(std::string_view name,
                                                                                T number) {
        return set_value(name, static_cast<double>(number));
    }

    const Value* get(std::string_view name) const;
    std::span<const Entry> entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

  private:
    MessageArgs& set_value(std::string_view name, Value value);
    std::vector<Entry> m_entries; // ascending byte order of names, names unique
};

} // namespace zand::i18n
