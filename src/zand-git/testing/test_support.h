#pragma once
// Test support for the git engine: a repository in a temporary folder with a
// home of its own (no user or system configuration, no network), and a fake
// git first on the login PATH that records each call's arguments and
// environment before it runs the real one.

#include "zand-i18n/testing/english_messages.h"
#include "zand-platform/testing/temp_folder.h"

#include "zand-git/runner.h"
#include "zand-platform/process_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace zand::git::test {

using zand::test_support::EnglishMessages;
using zand::test_support::read_text;
using zand::test_support::TempFolder;

inline constexpr const char* REAL_GIT = "/usr/bin/git";

// One recorded call of the fake git.
struct GitCall {
    std::vector<std::string> args;
    std::vector<platform::EnvVar> env;

    const std::string* var(std::string_view name) const {
        for (const auto& v : env)
            if (v.name == name) return &v.value;
        return nullptr;
    }
    // The first argument after the global options ("-C dir", "-c k=v").
    std::string subcommand() const {
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "-C" || args[i] == "-c") {
                ++i;
                continue;
            }
            return args[i];
        }
        return {};
    }
    bool has_arg(std::string_view arg) const { return std::find(args.begin(), args.end(), arg) != args.end(); }
};

class GitFixture {
  public:
    // `extra` joins the login environment (ZAND_FAKE_GIT_* switches of the
    // fake git: FAIL=<word> fails a call naming that word; SLEEP=1 sleeps;
    // OUTPUT_FOR=<subcommand> with OUTPUT=<printf format> replaces git).
    explicit GitFixture(std::vector<platform::EnvVar> extra = {}, bool init = true) {
        m_home = m_folder.mkdir("home");
        m_bin = m_folder.mkdir("bin");
        m_log = m_folder.mkdir("log");
        m_root = m_folder.mkdir("repo");
        m_folder.write("bin/git",
                       "#!/bin/sh\n"
                       "n=$(date +%s%N)-$$\n"
                       "printf '%s\\0' \"$@\" > '" + m_log + "'/$n.args\n"
                       "env -0 > '" + m_log + "'/$n.env\n"
                       "if [ -n \"$ZAND_FAKE_GIT_FAIL\" ]; then\n"
                       "  case \" $* \" in *\" $ZAND_FAKE_GIT_FAIL \"*) echo 'error: planned failure' >&2; exit 1;; esac\n"
                       "fi\n"
                       "if [ -n \"$ZAND_FAKE_GIT_SLEEP\" ]; then\n"
                       "  echo $$ > '" + m_log + "'/sleeper.pid\n"
                       "  sleep 30 & echo $! > '" + m_log + "'/child.pid\n"
                       "  wait\n"
                       "fi\n"
                       "if [ -n \"$ZAND_FAKE_GIT_OUTPUT_FOR\" ]; then\n"
                       "  case \" $* \" in *\" $ZAND_FAKE_GIT_OUTPUT_FOR \"*) printf \"$ZAND_FAKE_GIT_OUTPUT\"; exit 0;; esac\n"
                       "fi\n"
                       "exec " + std::string(REAL_GIT) + " \"$@\"\n",
                       0755);
        m_env = {
            {"PATH", m_bin + ":/usr/bin:/bin"},
            {"HOME", m_home},
            {"XDG_CONFIG_HOME", m_home + "/.config"},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"LANG", "C"},
        };
        for (auto& v : extra)
            m_env.push_back(v);
        m_tools = tools::ToolEnvironment::create(m_env);
        if (!init) return;
        git({"init", "-q", "-b", "main"});
        git({"config", "user.name", "Zand Test"});
        git({"config", "user.email", "test@example.invalid"});
        git({"config", "commit.gpgsign", "false"});
    }

    const std::string& root() const { return m_root; }
    const std::string& home() const { return m_home; }
    std::string path(const std::string& relative) const { return m_root + "/" + relative; }
    const TempFolder& folder() const { return m_folder; }
    const std::shared_ptr<tools::ToolEnvironment>& tools() const { return m_tools; }
    std::shared_ptr<GitContextSlot>& slot() { return m_slot; }

    GitContext context() {
        auto c = git_context(*m_slot, m_tools);
        EXPECT_TRUE(c.has_value());
        return *c;
    }

    struct Run {
        int code = -1;
        std::string out;
        std::string err;
    };
    // The real git in the repository, with the fixture's environment.
    Run run_git(std::vector<std::string> args, std::string input = {}, const std::string& cwd = {}) const {
        platform::ProcessRequest request;
        request.command.program = REAL_GIT;
        request.command.args = {"-C", cwd.empty() ? m_root : cwd};
        request.command.args.insert(request.command.args.end(), args.begin(), args.end());
        // The fixture's own git never follows a planted GIT_DIR.
        request.command.env = m_env;
        std::erase_if(*request.command.env, [](const platform::EnvVar& v) {
            return std::find(GIT_REPOSITORY_VARIABLES.begin(), GIT_REPOSITORY_VARIABLES.end(), v.name) !=
                   GIT_REPOSITORY_VARIABLES.end();
        });
        request.command.stderr_mode = platform::StdioMode::Pipe;
        request.input = std::move(input);
        request.timeout = std::chrono::seconds(60);
        auto result = platform::run_process(std::move(request));
        if (!result) return {};
        return {WIFEXITED(result->status) ? WEXITSTATUS(result->status) : -1, result->stdout, result->stderr};
    }
    // The same, failing the test unless git succeeds; its output.
    std::string git(std::vector<std::string> args, std::string input = {}) const {
        std::string shown;
        for (auto& a : args)
            shown += a + " ";
        Run r = run_git(std::move(args), std::move(input));
        EXPECT_EQ(r.code, 0) << "git " << shown << ": " << r.err;
        return r.out;
    }
    std::string write(const std::string& relative, const std::string& content, mode_t mode = 0644) const {
        return m_folder.write("repo/" + relative, content, mode);
    }
    std::string read(const std::string& relative) const { return read_text(path(relative)); }
    void commit_all(const std::string& message = "commit") const {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }

    // The calls the fake git recorded, oldest first.
    std::vector<GitCall> calls() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(m_log))
            if (e.path().extension() == ".args") names.push_back(e.path().stem().string());
        std::sort(names.begin(), names.end());
        std::vector<GitCall> out;
        for (auto& name : names) {
            GitCall call;
            call.args = split_nul(read_text(m_log + "/" + name + ".args"));
            for (auto& item : split_nul(read_text(m_log + "/" + name + ".env"))) {
                size_t eq = item.find('=');
                if (eq != std::string::npos) call.env.push_back({item.substr(0, eq), item.substr(eq + 1)});
            }
            out.push_back(std::move(call));
        }
        return out;
    }
    void clear_calls() const {
        for (auto& e : std::filesystem::directory_iterator(m_log))
            std::filesystem::remove(e.path());
    }
    std::vector<std::string> subcommands() const {
        std::vector<std::string> out;
        for (auto& c : calls())
            out.push_back(c.subcommand());
        return out;
    }
    const std::string& log_folder() const { return m_log; }

    static std::vector<std::string> split_nul(const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\0', start);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

  private:
    TempFolder m_folder;
    std::string m_home, m_bin, m_log, m_root;
    std::vector<platform::EnvVar> m_env;
    std::shared_ptr<tools::ToolEnvironment> m_tools;
    std::shared_ptr<GitContextSlot> m_slot = std::make_shared<GitContextSlot>();
};

// Makes the repository run programs of its own from its settings, hooks and
// attributes (a file-system monitor, hooks, a pager, an external diff, a
// required filter, a text converter), each writing its name to a marker
// file; a.txt is committed. Returns the marker's path (not there yet).
inline std::string plant_program_settings(GitFixture& repo) {
    std::string marker = repo.folder() / "marker";
    // Every program writes its name to the marker; filters pass their input on.
    std::string program = repo.folder().write("program.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n", 0755);
    std::string filter = repo.folder().write("filter.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\ncat\n", 0755);
    repo.write(".gitattributes", "* filter=x diff=x\n");
    repo.write("a.txt", "a\n");
    repo.commit_all();
    for (std::string hook : {"pre-commit", "commit-msg", "post-commit", "post-checkout", "post-index-change",
                             "reference-transaction", "pre-auto-gc", "post-rewrite", "prepare-commit-msg",
                             "post-merge", "pre-push", "pre-rebase"})
        repo.write("hooks/" + hook, "#!/bin/sh\necho " + hook + " >> '" + marker + "'\n", 0755);
    for (auto [key, value] : std::initializer_list<std::pair<std::string, std::string>>{
             {"core.fsmonitor", program},
             {"core.hooksPath", "hooks"},
             {"core.pager", program},
             {"diff.external", program},
             {"filter.x.clean", filter},
             {"filter.x.smudge", filter},
             {"filter.x.required", "true"},
             {"diff.x.textconv", program},
         })
        repo.git({"config", key, value});
    repo.write("a.txt", "a\n"); // the same content, newer: status must look again
    std::filesystem::remove(marker);
    return marker;
}

} // namespace zand::git::test
