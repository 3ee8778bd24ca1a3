/*
 * Gives an error's stored message, except that a cancelled run's wording is looked up here.
 */
#include "zand-tools/format_error.h"

#include "zand-i18n/cached_message.h"

namespace zand::tools {

std::string FormatError::text() const {
    if (kind == FormatErrorKind::Cancelled) return std::string(ZAND_CACHED_MESSAGE("format-cancelled"));
    return message;
}

} // namespace zand::tools
