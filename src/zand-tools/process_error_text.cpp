/*
 * Maps each kind of process failure to one text: a start failure keeps the error's own
 * description, the others take a catalogue message.
 */
#include "zand-tools/process_error_text.h"

#include "zand-i18n/cached_message.h"

namespace zand::tools {

std::string process_error_text(const platform::ProcessError& error) {
    switch (error.kind) {
    case platform::ProcessErrorKind::Spawn:
        return error.error.text();
    case platform::ProcessErrorKind::Timeout:
        return std::string(ZAND_CACHED_MESSAGE("editor-process-timeout"));
    case platform::ProcessErrorKind::TooLarge:
        return std::string(ZAND_CACHED_MESSAGE("editor-process-too-large"));
    case platform::ProcessErrorKind::Cancelled:
        return std::string(ZAND_CACHED_MESSAGE("editor-process-cancelled"));
    }
    // Reached only with a kind outside the cases above, which gives an empty text.
    return {};
}

} // namespace zand::tools
