#pragma once
// Runs a test body on a thread with a stack of a given size, as the main
// thread of the editor has (8 MiB): deep recursion overflows it here exactly
// as it would there, whatever the test runner's own stack.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace zand::test_support {

inline constexpr size_t MAIN_THREAD_STACK = 8u << 20;

inline void run_with_stack(size_t stack_bytes, const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    int rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("pthread_create failed");
    pthread_join(thread, nullptr);
}

} // namespace zand::test_support
