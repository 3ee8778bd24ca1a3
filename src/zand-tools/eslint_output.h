#pragma once
// ESLint's fixer report: with "--fix-dry-run --format json" it prints a JSON
// report instead of the fixed text, so the text is taken out of the report.

#include "zand-tools/format_error.h"

#include <string>
#include <string_view>

namespace zand::tools {

// The fixed text from ESLint's standard output (`report`): the first file's
// "output"; else its first fatal message as a Failed error
// ("format-eslint-fatal"); else `text` (the document's text with LF line
// endings), since ESLint fixed nothing. A report that is not a JSON array
// whose first element is an object, or that has text after the value, fails
// with "format-eslint-unreadable".
FormatResult<std::string> eslint_fix_output(std::string_view report, std::string_view text,
                                            std::string_view tool);

} // namespace zand::tools
