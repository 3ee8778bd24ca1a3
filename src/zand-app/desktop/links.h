#pragma once
// Links that leave the editor: only web and mail addresses are handed to
// the desktop, through "xdg-open", which is never waited for.

#include "zand-platform/error.h"

#include <string_view>

namespace zand::app {

// The text before the first ':' is http, https or mailto, in any ASCII case.
bool link_scheme_allowed(std::string_view link);

// Starts "xdg-open" with the link when its scheme is allowed; the error is a
// failed start, or for another scheme the text of
// `common-link-scheme-not-allowed`.
platform::ErrorOr<void> open_link_with_xdg_open(std::string_view link);

} // namespace zand::app
