/*
 * Reduces a JSON fix report to one result: fixed text, an error to show, or the unchanged input.
 * eslint_fix_output looks only at the first element of the report and takes the first answer that
 * applies, with first_fatal and number_or_zero reading fields that may be missing.
 */
#include "zand-tools/eslint_output.h"

#include "zand-config/json.h"
#include "zand-i18n/format_message.h"

namespace zand::tools {

using config::JsonValue;
using i18n::format_message_current;
using i18n::MessageArgs;

namespace {

// Accepts null so that the result of find() can be passed straight in; a missing or non-numeric
// position is reported as 0.
double number_or_zero(const JsonValue* value) {
    return value && value->is_number() ? value->as_number() : 0.0;
}

// The first message ESLint marked fatal (a parse error: nothing was fixed).
const JsonValue* first_fatal(const JsonValue& file) {
    const JsonValue* messages = file.find("messages");
    if (!messages || !messages->is_array()) return nullptr;
    for (const JsonValue& message : messages->as_array()) {
        const JsonValue* fatal = message.find("fatal");
        if (fatal && fatal->is_bool() && fatal->as_bool()) return &message;
    }
    return nullptr;
}

} // namespace

FormatResult<std::string> eslint_fix_output(std::string_view report, std::string_view text,
                                            std::string_view tool) {
    // The report is ESLint's own strict JSON: nothing but blanks around it.
    auto parsed = config::json_parse_strict(report);
    // The order of these tests matters: the array must be known to be nonempty before its first
    // element is read.
    if (!parsed || !parsed->is_array() || parsed->as_array().empty() || !parsed->as_array()[0].is_object())
        return std::unexpected(FormatError::with_message(
            FormatErrorKind::Failed,
            format_message_current("format-eslint-unreadable", MessageArgs().set("tool", tool))));
    const JsonValue& file = parsed->as_array()[0];
    // Checked before the fatal messages, so a string here wins even if one exists. An empty string
    // is a valid result too.
    if (const JsonValue* output = file.find("output"); output && output->is_string())
        return output->as_string();
    if (const JsonValue* fatal = first_fatal(file)) {
        const JsonValue* message = fatal->find("message");
        std::string said = message && message->is_string()
                               ? message->as_string()
                               : format_message_current("format-eslint-parse-error");
        return std::unexpected(FormatError::with_message(
            FormatErrorKind::Failed,
            format_message_current("format-eslint-fatal",
                                   MessageArgs()
                                       .set("message", said)
                                       .set("line", number_or_zero(fatal->find("line")))
                                       .set("column", number_or_zero(fatal->find("column"))))));
    }
    // Also reached when the report holds only messages that are not fatal; these are dropped and
    // the call succeeds.
    return std::string(text);
}

} // namespace zand::tools
