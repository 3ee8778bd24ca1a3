/*
 * Inserts and looks up arguments by binary search over one sorted vector, so both must use the
 * same byte order of names.
 */
#include "zand-i18n/message_args.h"

#include <algorithm>

namespace zand::i18n {

namespace {
bool name_less(const MessageArgs::Entry& entry, std::string_view name) {
    return entry.first < name;
}
} // namespace

MessageArgs& MessageArgs::set_value(std::string_view name, Value value) {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, name_less);
    if (it != m_entries.end() && it->first == name)
        it->second = std::move(value);
    else
        m_entries.insert(it, Entry{std::string(name), std::move(value)});
    return *this;
}

const MessageArgs::Value* MessageArgs::get(std::string_view name) const {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, name_less);
    // The search stops at the first name not less than the one sought: "b" may land on "c", hence
    // the equality test.
    if (it == m_entries.end() || it->first != name) return nullptr;
    return &it->second;
}

} // namespace zand::i18n
