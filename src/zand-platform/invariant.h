#pragma once
// A broken internal invariant is a bug, not an error value: one line on
// stderr, then abort without unwinding.

namespace zand::platform {
[[noreturn]] void invariant_failed(const char* what, const char* file, int line);
}

#define ZAND_INVARIANT(cond, what)                                                                           \
    do {                                                                                                     \
        if (!(cond)) [[unlikely]]                                                                            \
            ::zand::platform::invariant_failed((what), __FILE__, __LINE__);                                  \
    } while (0)
