/*
 * Finds out which environment external tools should run with and looks programs up in it. The
 * user's login shell is started once and its variables are read from between two markers in its
 * output; if that fails, the process's own variables are used with some common tool folders added
 * to PATH. ToolEnvironment keeps the result, and explicit variables bypass the shell altogether.
 * Lookups through find_tool answer Pending until the capture is done, while calls that need the
 * variables themselves wait for it.
 */
#include "zand-tools/login_environment.h"

#include "zand-platform/executable_lookup.h"
#include "zand-platform/path_components.h"
#include "zand-platform/process_runner.h"
#include "zand-platform/utf8.h"
#include "zand-tools/process_error_text.h"

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::tools {

using namespace zand::platform;

namespace {

// The first entry wins if a name occurs twice. The pointer goes into `vars` and is valid only
// while that vector is unchanged.
const std::string* find_var(const std::vector<EnvVar>& vars, std::string_view name) {
    for (const EnvVar& var : vars)
        if (var.name == name) return &var.value;
    return nullptr;
}

// SHELL when set and not empty, else the account's login shell, else /bin/sh.
std::string login_shell(const std::vector<EnvVar>& own) {
    if (const std::string* shell = find_var(own, "SHELL"); shell && !shell->empty()) return *shell;
    passwd entry{};
    passwd* found = nullptr;
    // The account strings lie in this buffer, so the shell path is copied into the returned string
    // before the buffer goes away. An entry that does not fit makes the call fail and leads to
    // /bin/sh.
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_shell &&
        found->pw_shell[0] != '\0')
        return found->pw_shell;
    return "/bin/sh";
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Compares by path components instead of text, so different spellings can count as one folder.
bool same_path(std::string_view a, std::string_view b) {
    return path_components(a) == path_components(b);
}

// The line, with its line break, goes to the caller's sink if one is set and to stderr otherwise.
void write_diagnostic(const LoginCaptureOptions& options, std::string_view failure) {
    std::string line =
        "zand: 无法取得登录 shell 的环境（" + std::string(failure) + "），外部程序按默认的 PATH 找\n";
    if (options.diagnostic) {
        options.diagnostic(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

// The login shell's environment, or the failure text.
std::expected<std::vector<EnvVar>, std::string> run_login_shell(const LoginCaptureOptions& options) {
    ProcessRequest request;
    request.command.program = login_shell(options.own_environment);
    std::string marker(LOGIN_ENVIRONMENT_MARKER);
    // Interactive and login mode make the shell read its startup files. `command env` avoids a
    // shell function of that name, and -0 ends each record with a zero byte, so values with line
    // breaks survive. The marker stands in a single-quoted printf format, so it must not contain a
    // quote, a percent sign or a backslash.
    request.command.args = {"-i", "-l", "-c",
                            "printf '" + marker + "'; command env -0; printf '" + marker + "'"};
    request.command.env = options.own_environment;
    // Lets startup files detect this run; clean_captured_environment removes the variable again.
    request.command.set_env("ZAND_RESOLVING_ENVIRONMENT", "1");
    request.command.cwd = options.cwd;
    request.command.stderr_mode = StdioMode::Null;
    request.timeout = options.timeout;
    auto result = run_process(std::move(request));
    if (!result) return std::unexpected(process_error_text(result.error()));

    constexpr std::string_view no_environment = "shell 未输出环境变量";
    std::string_view out = result->stdout;
    // Whatever the startup files print before the first marker is skipped.
    size_t first = out.find(LOGIN_ENVIRONMENT_MARKER);
    if (first == std::string_view::npos) return std::unexpected(std::string(no_environment));
    size_t start = first + LOGIN_ENVIRONMENT_MARKER.size();
    size_t second = out.find(LOGIN_ENVIRONMENT_MARKER, start);
    // Without the closing marker the dump may be cut short, so it counts as a failure rather than
    // as a partial environment.
    if (second == std::string_view::npos) return std::unexpected(std::string(no_environment));
    std::vector<EnvVar> vars = clean_captured_environment(out.substr(start, second - start));
    // An environment without PATH is useless for finding tools, so the fallback is preferred.
    if (!find_var(vars, "PATH")) return std::unexpected(std::string(no_environment));
    return vars;
}

} // namespace

const std::string* LoginEnvironment::get(std::string_view name) const {
    return find_var(vars, name);
}

// Splits the zero-separated dump into variables and drops those that describe the capturing shell
// itself, such as PWD and SHLVL.
std::vector<EnvVar> clean_captured_environment(std::string_view dump) {
    std::vector<EnvVar> vars;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\0', start);
        // The last record is accepted without its closing zero byte.
        if (end == std::string_view::npos) end = dump.size();
        std::string_view record = dump.substr(start, end - start);
        start = end + 1;
        // Only the first "=" separates: "A=b=c" gives the name A and the value "b=c".
        size_t eq = record.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view name = record.substr(0, eq);
        // A damaged name would be a different variable, so the record is dropped, while a value is
        // repaired with utf8_lossy and kept.
        if (!utf8_is_valid(name)) continue;
        if (name.empty() || name == "_" || name == "PWD" || name == "OLDPWD" || name == "SHLVL" ||
            name == "ZAND_RESOLVING_ENVIRONMENT")
            continue;
        vars.push_back({std::string(name), utf8_lossy(record.substr(eq + 1))});
    }
    return vars;
}

// Appends the extra folders after the existing PATH entries, so programs found there before still
// win. For example, "/usr/bin:/bin" with just /usr/local/bin present becomes
// "/usr/bin:/bin:/usr/local/bin".
std::vector<EnvVar> fallback_environment(const std::vector<EnvVar>& own) {
    std::vector<EnvVar> vars;
    for (const EnvVar& var : own)
        if (var.name != "PATH") vars.push_back(var);

    std::vector<std::string> entries;
    if (const std::string* path = find_var(own, "PATH"); path && !path->empty()) {
        size_t start = 0;
        // Empty segments are kept, so "a::b" is joined again unchanged; an empty segment has a
        // meaning of its own in PATH.
        while (true) {
            size_t end = path->find(':', start);
            entries.push_back(
                path->substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    std::vector<std::string> candidates = {"/opt/homebrew/bin", "/usr/local/bin"};
    if (const std::string* home = find_var(own, "HOME")) {
        std::string base = *home;
        if (!base.empty() && base.back() != '/') base += '/';
        candidates.push_back(base + ".cargo/bin");
        candidates.push_back(base + "go/bin");
    }
    for (const std::string& candidate : candidates) {
        if (!is_directory(candidate)) continue;
        bool listed = false;
        for (const std::string& entry : entries)
            listed = listed || same_path(entry, candidate);
        if (!listed) entries.push_back(candidate);
    }
    // An entry holding ":" cannot be written as a PATH; then none is set.
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The split entries cannot hold a colon, so this can happen only for a folder built from
        // HOME.
        if (entries[i].find(':') != std::string::npos) return vars;
        if (i > 0) joined += ':';
        joined += entries[i];
    }
    vars.push_back({"PATH", std::move(joined)});
    return vars;
}

// Does not report failure to the caller: a failed capture writes a diagnostic and returns the
// fallback.
LoginEnvironment capture_login_shell_environment(const LoginCaptureOptions& options) {
    // A set TERM is taken as a sign that the process was started from a terminal, so its own
    // variables are used and no shell is run.
    if (find_var(options.own_environment, "TERM")) return {options.own_environment};
    auto captured = run_login_shell(options);
    if (captured) return {std::move(*captured)};
    write_diagnostic(options, captured.error());
    return {fallback_environment(options.own_environment)};
}

ToolEnvironment::ToolEnvironment(std::optional<std::vector<EnvVar>> explicit_vars,
                                 LoginCaptureOptions options)
    : m_explicit(std::move(explicit_vars)), m_options(std::move(options)) {}

std::shared_ptr<ToolEnvironment> ToolEnvironment::create(std::optional<std::vector<EnvVar>> explicit_vars,
                                                         LoginCaptureOptions options) {
    return std::shared_ptr<ToolEnvironment>(
        new ToolEnvironment(std::move(explicit_vars), std::move(options)));
}

void capture_login_environment(ToolEnvironment& tools) {
    // Concurrent callers wait here until the one running capture has finished; later calls return
    // at once.
    std::call_once(tools.m_once, [&] {
        tools.m_login = capture_login_shell_environment(tools.m_options);
        // Set after m_login is written, with release order, so a thread that sees the flag through
        // an acquire load also sees the finished variables.
        tools.m_captured.store(true, std::memory_order_release);
    });
}

// The first call may block for as long as the shell takes, so code that must not wait goes through
// find_tool.
const LoginEnvironment& ToolEnvironment::login() {
    capture_login_environment(*this);
    return m_login;
}

// Explicit variables are returned without touching login(), so no shell is started for them.
const std::vector<EnvVar>& ToolEnvironment::variables() {
    return m_explicit ? *m_explicit : login().vars;
}

// Copies the variables into the command, so the added NO_COLOR stays out of the shared
// environment. Like variables(), it may wait for the capture.
platform::ProcessCommand build_child_environment(ToolEnvironment& tools, std::string program) {
    ProcessCommand command;
    command.program = std::move(program);
    command.env = tools.variables();
    command.set_env("NO_COLOR", "1");
    return command;
}

// Searches the PATH of the tool environment, which may differ from that of this process.
std::optional<std::string> find_in_path(ToolEnvironment& tools, std::string_view name) {
    const std::string* path = find_var(tools.variables(), "PATH");
    if (!path) return std::nullopt;
    return find_executable_in_path(*path, name);
}

// A name is searched in PATH and may wait for the capture; any other kind is checked as a path
// exactly as written.
std::optional<std::string> find_tool_cached(ToolEnvironment& tools, const ToolSpec& spec) {
    if (spec.kind == ToolSpec::Kind::Name) return find_in_path(tools, spec.text);
    if (is_executable_file(spec.text)) return spec.text;
    return std::nullopt;
}

ToolPresence find_tool(ToolEnvironment& tools, const ToolSpec& spec) {
    // Has to come before the lookup, which would start the capture and wait for it. A path needs
    // no environment and is answered even while the capture is pending.
    if (spec.kind == ToolSpec::Kind::Name && !tools.explicit_vars() && !tools.login_captured())
        return ToolPresence::Pending;
    return find_tool_cached(tools, spec) ? ToolPresence::Found : ToolPresence::NotFound;
}

ToolPresence find_tool_by_name(ToolEnvironment& tools, std::string_view name) {
    return find_tool(tools, ToolSpec::name(std::string(name)));
}

} // namespace zand::tools
