#pragma once
// RemovedText: the text an edit took out, kept for undo. Small texts are held
// as a string; a large removal is held the way its document stores text, so
// undoing it costs no copy: a rope slice that shares the removed leaves, or a
// form of the editor's own (the removed pieces of a large text, which point
// into the file or the add buffer).

#include "zand-platform/error.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace zand::core {

// A removed text held by the editor in a form of its own. Immutable once
// made; used on the thread of its document.
class HeldText {
  public:
    virtual ~HeldText() = default;
    virtual uint64_t len_chars() const = 0;
    virtual uint64_t len_bytes() const = 0;
    // Bytes of memory the held form keeps alive, for the undo budget.
    virtual uint64_t memory_estimate() const = 0;
    // A copy of the text; reading it may fail.
    virtual platform::ErrorOr<std::string> to_string() const = 0;
};

class RemovedText {
  public:
    RemovedText() = default;
    RemovedText(std::string text);
    RemovedText(std::string_view text) : RemovedText(std::string(text)) {}
    RemovedText(const char* text) : RemovedText(std::string(text)) {}
    explicit RemovedText(platform::Rope slice);
    explicit RemovedText(std::shared_ptr<const HeldText> held);

    uint64_t len_chars() const;
    uint64_t len_bytes() const;
    bool empty() const { return len_bytes() == 0; }
    // The undo-memory estimate: a string's reserved storage raised to a
    // multiple of 16 (nothing when held inline), a rope slice's bytes and one
    // leaf more, or what the held form says.
    uint64_t memory_estimate() const;
    // A copy of the text (fails only for a held form that cannot be read).
    platform::ErrorOr<std::string> to_string() const;

    // The form it is held in: at most one of these is set.
    const std::string* string() const { return std::get_if<std::string>(&m_text); }
    const platform::Rope* rope() const { return std::get_if<platform::Rope>(&m_text); }
    const HeldText* held() const;

    // Equal text, whatever the forms; a held text that cannot be read equals
    // nothing.
    bool operator==(const RemovedText& other) const;

  private:
    std::variant<std::string, platform::Rope, std::shared_ptr<const HeldText>> m_text;
    uint64_t m_chars = 0; // of the string form
};

} // namespace zand::core
