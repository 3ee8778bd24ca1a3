// The environment, program, arguments and folder of a terminal's child.
#include "zand-pty/helper_launch.h"

#include "zand-pty/protocol.h"

#include "zand-platform/executable_lookup.h"

#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace zand::pty {

// Works out what a terminal's child gets: environment, program, argument vector and folder. The
// environment is a list of name and value pairs that these functions edit in place, and lookups
// stop at the first match. Order matters: filter_environment must come before apply_integration,
// whose ZAND_ variables it would strip, and build_argv must come after it, because integration can
// change both the arguments and the login flag.
std::optional<std::string> take_env_var(EnvList& env, std::string_view name) {
    for (auto it = env.begin(); it != env.end(); ++it) {
        if (it->first == name) {
            std::string value = std::move(it->second);
            env.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

void set_env_var(EnvList& env, std::string_view name, std::string value) {
    (void)take_env_var(env, name);
    env.emplace_back(std::string(name), std::move(value));
}

const std::string* find_env_var(const EnvList& env, std::string_view name) {
    for (const auto& [n, v] : env)
        if (n == name) return &v;
    return nullptr;
}

void filter_environment(EnvList& env) {
    std::erase_if(env, [](const auto& pair) {
        const std::string& name = pair.first;
        if (name == "TERM" || name == "COLORTERM" || name == "TERM_PROGRAM" || name == "TERM_PROGRAM_VERSION")
            return true;
        return name.starts_with("ZAND_") && name != "ZAND_PROMPT";
    });
    // Any of the three counts as a locale choice, even with an empty value, and is then left
    // alone.
    if (!find_env_var(env, "LC_CTYPE") && !find_env_var(env, "LC_ALL") && !find_env_var(env, "LANG"))
        env.emplace_back("LC_CTYPE", "C.UTF-8"); // "UTF-8" alone is no locale name: shells would fall back to ASCII
    // Plain appends are enough: the erase above took out every entry with these four names.
    env.emplace_back("TERM", "xterm-256color");
    env.emplace_back("COLORTERM", "truecolor");
    env.emplace_back("TERM_PROGRAM", "zand");
    env.emplace_back("TERM_PROGRAM_VERSION", std::string(HELPER_VERSION));
}

std::string choose_program(const std::optional<std::string>& program, const EnvList& env) {
    if (program && !program->empty()) return *program;
    if (const std::string* shell = find_env_var(env, "SHELL"); shell && !shell->empty()) return *shell;
    // getpwuid returns storage that a later call may overwrite; returning a std::string copies the
    // shell path out.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell && *pw->pw_shell) return pw->pw_shell;
    return "/bin/sh";
}

std::optional<std::string> resolve_program(const std::string& name, const EnvList& env) {
    // A name with a slash is a path already, so it skips the search and is returned without a
    // check that it exists.
    if (name.find('/') != std::string::npos) return name;
    const std::string* path = find_env_var(env, "PATH");
    return platform::find_executable_in_path(path ? std::string_view(*path) : "/usr/bin:/bin:/usr/sbin:/sbin", name);
}

std::string_view file_name_of(std::string_view path) {
    size_t slash = path.rfind('/');
    // "/bin/zsh" gives "zsh". The result points into the argument, which must outlive it.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace {

std::string join_path(const std::string& folder, std::string_view relative) {
    return (std::filesystem::path(folder) / relative).native();
}

} // namespace

void apply_integration(IntegrationShell shell, const std::string& folder, const std::string& nonce, EnvList& env,
                       std::vector<std::string>& arguments, bool& login) {
    set_env_var(env, "ZAND_NONCE", nonce);
    switch (shell) {
    case IntegrationShell::Zsh:
        // The user's own value is saved under another name before the next line replaces it; when
        // there was none, ZAND_ZDOTDIR stays unset.
        if (auto zdotdir = take_env_var(env, "ZDOTDIR")) set_env_var(env, "ZAND_ZDOTDIR", std::move(*zdotdir));
        // zsh reads .zshenv from ZDOTDIR, which is how the installed one gets to run.
        set_env_var(env, "ZDOTDIR", join_path(folder, "zsh"));
        break;
    case IntegrationShell::Bash:
        // The script reads the login files itself: bash ignores --rcfile in a login shell.
        if (login) {
            set_env_var(env, "ZAND_BASH_LOGIN", "1");
            // Clearing the caller's flag keeps build_argv from adding the dash that would make
            // bash a login shell.
            login = false;
        }
        arguments = {"--rcfile", join_path(folder, "bash/zand.bash")};
        break;
    case IntegrationShell::Fish: {
        // fish looks for fish/vendor_conf.d below each entry of this list, hence the second "fish"
        // in the script's installed path.
        std::string dirs = join_path(folder, "fish") + ":";
        if (auto old = take_env_var(env, "XDG_DATA_DIRS")) {
            // Copied before the next line moves the string away.
            dirs += *old;
            set_env_var(env, "ZAND_XDG_DATA_DIRS", std::move(*old));
        } else {
            // Setting the variable switches off the standard's default folders, so they are
            // spelled out here.
            dirs += "/usr/local/share:/usr/share";
        }
        set_env_var(env, "XDG_DATA_DIRS", std::move(dirs));
        break;
    }
    }
}

std::vector<std::string> build_argv(const std::string& program, bool login, std::vector<std::string> arguments) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    // A leading dash in argv[0] tells a shell that it is a login shell: "/bin/zsh" becomes "-zsh".
    argv.push_back(login ? "-" + std::string(file_name_of(program)) : program);
    for (std::string& a : arguments)
        argv.push_back(std::move(a));
    return argv;
}

std::string choose_working_folder(const std::string& requested, const EnvList& env) {
    if (!requested.empty()) return requested;
    if (const std::string* home = find_env_var(env, "HOME")) return *home;
    return "/";
}

} // namespace zand::pty
