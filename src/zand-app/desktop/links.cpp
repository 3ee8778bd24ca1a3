/*
 * Hands a link to the desktop only when its scheme is on a short fixed list. The opener makes that
 * check itself, so its callers need not.
 */
#include "zand-app/desktop/links.h"

#include "zand-i18n/cached_message.h"
#include "zand-platform/detached_task.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zand::app {

namespace {

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts matter because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool link_scheme_allowed(std::string_view link) {
    const size_t colon = link.find(':');
    // A link without a colon, such as "example.org/a", is refused, and "localhost:80" is too, its
    // scheme being read as "localhost".
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = link.substr(0, colon);
    return equals_ascii_nocase(scheme, "http") || equals_ascii_nocase(scheme, "https") ||
           equals_ascii_nocase(scheme, "mailto");
}

platform::ErrorOr<void> open_link_with_xdg_open(std::string_view link) {
    if (!link_scheme_allowed(link))
        return std::unexpected(
            platform::Error::from_string(std::string(ZAND_CACHED_MESSAGE("common-link-scheme-not-allowed"))));
    platform::ProcessCommand command;
    command.program = "xdg-open";
    command.args = {std::string(link)};
    return platform::spawn_detached_task(command);
}

} // namespace zand::app
