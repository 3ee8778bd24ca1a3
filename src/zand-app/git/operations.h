#pragma once
// The small texts of the Git menus and notices.

#include "zand-git/status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::app {

// The first 7 characters of a commit id, all of it when shorter.
std::string_view short_oid(std::string_view oid);
// The branch's local name: a remote-tracking branch's name after its first
// "/" (the remote's name dropped), any other branch's whole name.
std::string_view ref_short_name(const git::GitBranchRef& branch);
// A stash message as the menus show it: the text after the first ": ",
// cut to 40 characters with "…" after when longer.
std::string stash_message_label(std::string_view message);
// "Apply", "Pop" or "Drop…" for stash actions 0, 1 and any other.
std::string_view stash_menu_label(uint8_t action);

} // namespace zand::app
