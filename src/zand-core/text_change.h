#pragma once
// One change of an edit: `removed` taken out at char offset `offset` and
// `inserted` put in its place.
//
// The one convention for change lists: the changes apply in list order, and
// each change's offset refers to the text as the changes before it in the
// list left it. A list is reverted by reverting its changes in reverse order.

#include "zand-core/removed_text.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zand::core {

struct TextChange {
    RemovedText removed; // held without a copy when large (see removed_text.h)
    std::string inserted;
    uint64_t offset = 0; // char offset in the text as the earlier changes of its list left it

    bool operator==(const TextChange&) const = default;
};

// Bytes reserved on the heap for a text, raised to a multiple of 16; a text
// held inline (small-string buffer) reserves nothing.
uint64_t text_memory_estimate(const std::string& text);

// The undo-memory estimate of one change: both texts' reserved storage plus
// the record itself.
uint64_t change_memory_estimate(const TextChange& change);

// True when the text holds a char of the Unicode White_Space set.
bool text_has_whitespace(std::string_view text);

// True when every change inserts text without white space and removes
// nothing (an empty list counts as true).
bool changes_are_plain_insertions(std::span<const TextChange> changes);

} // namespace zand::core
