/*
 * The old value is copied before the change, and the destructor puts it back, or unsets the
 * variable when it had none; a null value unsets.
 */
#pragma once
// Sets or unsets an environment variable for one scope.

#include <cstdlib>
#include <optional>
#include <string>

namespace zand::test_support {

class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object.
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace zand::test_support
