#pragma once
// The environment of every tool and git child: the login shell's environment,
// captured once per process, and the lookup of programs on its PATH.
//
// A desktop launcher often starts the editor with a bare PATH; the user's
// login shell knows where the tools are. The capture runs that shell once
// (never when the editor was started from a terminal) and falls back to our
// own environment with a few usual tool folders when it fails.

#include "zand-platform/child_process.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::tools {

using platform::EnvVar;

// The variables in the order they were obtained.
struct LoginEnvironment {
    std::vector<EnvVar> vars;
    // The value of the variable named exactly `name`.
    const std::string* get(std::string_view name) const;
};

inline constexpr std::chrono::seconds LOGIN_SHELL_TIMEOUT{5};
inline constexpr std::string_view LOGIN_ENVIRONMENT_MARKER = "__ZAND_ENVIRONMENT__";

// What the capture reads of the world, as seams for tests.
struct LoginCaptureOptions {
    // The editor's own environment.
    std::vector<EnvVar> own_environment = platform::own_environment();
    // The shell's working folder; empty: ours.
    std::filesystem::path cwd;
    std::chrono::nanoseconds timeout = LOGIN_SHELL_TIMEOUT;
    // Receives the diagnostic line (with its line feed); standard error when empty.
    std::function<void(std::string_view)> diagnostic;
};

// The shared record every tool and git user takes its environment from.
// Concurrency: every method may run on any thread at once; the first blocking
// users of an uncaptured record wait for one capture, and afterwards the
// environment is read-only.
class ToolEnvironment {
  public:
    // With `explicit_vars`, those are used as they are and nothing is captured.
    static std::shared_ptr<ToolEnvironment>
    create(std::optional<std::vector<EnvVar>> explicit_vars = std::nullopt, LoginCaptureOptions options = {});

    const std::optional<std::vector<EnvVar>>& explicit_vars() const { return m_explicit; }
    // The login environment, captured first when needed (blocking).
    const LoginEnvironment& login();
    // Whether the capture has finished (never waits).
    bool login_captured() const { return m_captured.load(std::memory_order_acquire); }
    // `explicit_vars` when given, else the login environment (blocking).
    const std::vector<EnvVar>& variables();

  private:
    friend void capture_login_environment(ToolEnvironment& tools);
    ToolEnvironment(std::optional<std::vector<EnvVar>> explicit_vars, LoginCaptureOptions options);
    std::optional<std::vector<EnvVar>> m_explicit;
    LoginCaptureOptions m_options;
    std::once_flag m_once;
    std::atomic<bool> m_captured{false};
    LoginEnvironment m_login;
};

// Fills the login environment of `tools` once; later and concurrent callers
// wait for that capture and share it.
void capture_login_environment(ToolEnvironment& tools);

// The capture itself: our environment when TERM is set (even empty), else
// the login shell's, else the fallback (after one diagnostic line).
LoginEnvironment capture_login_shell_environment(const LoginCaptureOptions& options);

// Parses the shell's NUL-separated dump: records without "=", names that are
// not UTF-8, the empty name, "_", "PWD", "OLDPWD", "SHLVL" and
// "ZAND_RESOLVING_ENVIRONMENT" are skipped; invalid UTF-8 in values becomes
// U+FFFD; the order is kept.
std::vector<EnvVar> clean_captured_environment(std::string_view dump);

// Our environment without PATH, then a PATH of our entries and those of
// "/opt/homebrew/bin", "/usr/local/bin", HOME/.cargo/bin and HOME/go/bin
// that are folders and not listed yet.
std::vector<EnvVar> fallback_environment(const std::vector<EnvVar>& own);

// A command for `program` whose environment is exactly the tool environment
// plus NO_COLOR=1 (blocking while the login environment is captured).
platform::ProcessCommand build_child_environment(ToolEnvironment& tools, std::string program);

// What a caller asks to find.
struct ToolSpec {
    enum class Kind : uint8_t {
        // A bare program name, looked up on PATH.
        Name,
        // An absolute path written in a command.
        Path,
        // A path worked out for a command word: inside a project tool folder
        // (`in_project`, `folder` the project folder holding it), or a
        // relative word joined to `folder`.
        Resolved,
    };
    Kind kind = Kind::Name;
    // The name, or the path.
    std::string text;
    std::string folder;
    bool in_project = false;

    static ToolSpec name(std::string name) { return {Kind::Name, std::move(name), {}, false}; }
    static ToolSpec path(std::string path) { return {Kind::Path, std::move(path), {}, false}; }
    static ToolSpec resolved(std::string path, std::string folder, bool in_project) {
        return {Kind::Resolved, std::move(path), std::move(folder), in_project};
    }
    bool operator==(const ToolSpec&) const = default;
};

enum class ToolPresence : uint8_t { NotFound, Found, Pending };

// The first executable `name` on the tool environment's PATH (blocking).
std::optional<std::string> find_in_path(ToolEnvironment& tools, std::string_view name);
// Never waits and never starts the capture: a name is Pending until the
// login environment has been captured (unless the record has explicit_vars).
ToolPresence find_tool(ToolEnvironment& tools, const ToolSpec& spec);
ToolPresence find_tool_by_name(ToolEnvironment& tools, std::string_view name);
// The executable's path, or nothing (blocking): a name on PATH, a path when
// it is an executable regular file.
std::optional<std::string> find_tool_cached(ToolEnvironment& tools, const ToolSpec& spec);

} // namespace zand::tools
