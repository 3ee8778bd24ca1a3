/*
 * Turns an Error into text, with describe() building on text(), and ends the process with a
 * message on stderr when an invariant fails.
 */
#include "zand-platform/error.h"
#include "zand-platform/invariant.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zand::platform {

std::string Error::text() const {
    if (m_code != 0) {
        char buffer[256];
        // GNU strerror_r returns the text, which may or may not be in buffer.
        const char* s = strerror_r(m_code, buffer, sizeof buffer);
        // Copied into the returned string before `buffer` goes out of scope.
        return s;
    }
    return m_message;
}

std::string Error::describe() const {
    std::string out = m_call;
    if (!m_path.empty()) {
        if (!out.empty()) out += ' ';
        out += m_path;
    }
    if (!out.empty()) out += ": ";
    return out + text();
}

void invariant_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "zand: internal error at %s:%d: %s\n", file, line, what);
    // abort() need not flush stdio, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

} // namespace zand::platform
