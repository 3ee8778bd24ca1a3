/*
 * Keeps a text in one of three forms: an owned string, a rope slice or a shared HeldText. Each
 * query tries the rope, then the held text, and otherwise takes the string, whose char count is
 * computed once at construction; the other two forms answer for themselves.
 */
#include "zand-core/removed_text.h"

#include "zand-core/text_change.h"
#include "zand-platform/utf8.h"

namespace zand::core {

namespace {
// A rope slice holds its leaves whole; the two at its ends may be shared
// with the document or not.
constexpr uint64_t ROPE_EDGE_BYTES = 1024;
} // namespace

// The count reads m_text because the parameter has already been moved from, so m_text must be
// declared before m_chars.
RemovedText::RemovedText(std::string text)
    : m_text(std::move(text)), m_chars(platform::utf8_char_count(std::get<std::string>(m_text))) {}

RemovedText::RemovedText(platform::Rope slice) : m_text(std::move(slice)) {}

RemovedText::RemovedText(std::shared_ptr<const HeldText> held) : m_text(std::move(held)) {}

const HeldText* RemovedText::held() const {
    auto* held = std::get_if<std::shared_ptr<const HeldText>>(&m_text);
    return held ? held->get() : nullptr;
}

uint64_t RemovedText::len_chars() const {
    if (const platform::Rope* r = rope()) return r->len_chars();
    if (const HeldText* h = held()) return h->len_chars();
    return m_chars;
}

uint64_t RemovedText::len_bytes() const {
    if (const platform::Rope* r = rope()) return r->len_bytes();
    if (const HeldText* h = held()) return h->len_bytes();
    return std::get<std::string>(m_text).size();
}

uint64_t RemovedText::memory_estimate() const {
    // Rounds the bytes up to a multiple of 16 and adds the edge allowance: 100 bytes give 112 +
    // 1024 = 1136.
    if (const platform::Rope* r = rope()) return ((r->len_bytes() + 15) & ~uint64_t(15)) + ROPE_EDGE_BYTES;
    if (const HeldText* h = held()) return h->memory_estimate();
    return text_memory_estimate(std::get<std::string>(m_text));
}

platform::ErrorOr<std::string> RemovedText::to_string() const {
    if (const platform::Rope* r = rope()) return r->to_string();
    if (const HeldText* h = held()) return h->to_string();
    return std::get<std::string>(m_text);
}

bool RemovedText::operator==(const RemovedText& other) const {
    // Differing lengths settle the answer before any text is copied out.
    if (len_bytes() != other.len_bytes() || len_chars() != other.len_chars()) return false;
    const std::string* a = string();
    const std::string* b = other.string();
    if (a && b) return *a == *b;
    // Any pair other than two strings is compared through copies; if either copy fails, the result
    // is unequal.
    auto x = to_string();
    auto y = other.to_string();
    return x && y && *x == *y;
}

} // namespace zand::core
