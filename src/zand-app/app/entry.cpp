#include "zand-app/app/entry.h"

#include "zand-app/app/app.h"
#include "zand-app/app/app_host.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/command_line.h"
#include "zand-app/app/instance_server.h"
#include "zand-app/app/one_off_window.h"
#include "zand-app/app/update/updater.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/frame/fonts.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/workspace/first_window.h"
#include "zand-config/config_file.h"
#include "zand-config/settings.h"
#include "zand-config/state_file.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-i18n/detect_system_language.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/build_version.h"
#include "zand-render/font_discovery.h"
#include "zand-shell/display_lost.h"

#include <unistd.h>

namespace zand::app {

platform::ProcessCommand relaunch_command(pid_t pid, const std::string& program) {
    platform::ProcessCommand command;
    command.program = "/bin/sh";
    command.args = {"-c", std::string(RELAUNCH_SCRIPT), "sh", std::to_string(pid), program};
    command.stdin_mode = platform::StdioMode::Null;
    command.stdout_mode = platform::StdioMode::Null;
    command.stderr_mode = platform::StdioMode::Null;
    return command;
}

void relaunch_shell(const std::string& program, std::ostream& err) {
    auto child = platform::ChildProcess::spawn(relaunch_command(::getpid(), program));
    if (!child) {
        err << "zand: "
            << i18n::format_message_current("cmd-cli-relaunch-failed",
                                            i18n::MessageArgs().set("error", child.error().text()))
            << '\n';
        return;
    }
    child->detach();
}

bool relaunch_after_exit(UpdaterSlot& updater, bool restart_requested, std::ostream& err) {
    std::optional<std::filesystem::path> installed = updater.take_installed_update();
    if (!installed || !restart_requested) return false;
    relaunch_shell(installed->string(), err);
    return true;
}

int run_zand(std::span<const std::string> args, const ShellFactory& make_shell, std::ostream& out,
             std::ostream& err) {
    // 1. The language of messages printed outside a window.
    i18n::set_current_ui_language(i18n::detect_system_language());

    // 2. Command line.
    auto command_line = parse_command_line(args);
    if (!command_line) {
        err << usage_error_text(command_line.error());
        err.flush();
        return 2;
    }
    if (command_line->help) {
        out << i18n::format_message_current("cmd-cli-usage") << '\n';
        out.flush();
        return 0;
    }
    if (command_line->version) {
        out << "zand " << platform::BUILD_VERSION << '\n';
        out.flush();
        return 0;
    }

    // 3. Benchmark switch.
    BenchSwitch bench = read_bench_mode();
    if (bench.set) {
        out << bench_entry_line(std::chrono::system_clock::now());
        out.flush();
    }
    bool benchmark = bench.run.mode != BenchMode::None;

    // 4 to 6. Settings, the language they choose, their problems.
    auto settings_path = config::config_file_path();
    config::LoadedSettings loaded;
    if (settings_path) loaded = config::read_settings_file(*settings_path);
    i18n::UiLanguage language = config::ui_language_for_setting(loaded.settings.language);
    i18n::set_current_ui_language(language);
    render::set_font_language(language == i18n::UiLanguage::ZhCN ? std::optional<std::string_view>("zh-cn")
                                                                  : std::nullopt);
    config::report_settings_problems(loaded.problems, err);
    // 7. The encoding detector's region hint, from the locale.
    if (auto region = editor::derive_locale_region()) editor::set_encoding_hint_from_locale(*region);

    // 8. State, never in a benchmark run.
    config::AppState state;
    std::optional<std::filesystem::path> state_path, backups_dir;
    if (!benchmark) {
        state_path = config::state_file_path();
        if (state_path) {
            state = config::AppState::read(*state_path);
            if (state_path->has_parent_path()) backups_dir = state_path->parent_path() / "backups";
        }
    }
    bool one_off = command_line->wait || command_line->read_stdin || benchmark;

    // 9. Hand-off to a running instance; any failure makes this one.
    std::optional<std::filesystem::path> state_folder;
    if (state_path && state_path->has_parent_path()) state_folder = state_path->parent_path();
    if (!command_line->new_instance && !one_off && try_hand_off(command_line->files, state_folder)) return 0;
    // 10. The first window's documents, read before the loop exists.
    std::optional<WindowDocuments> documents = build_first_window_documents(*command_line, state, err, backups_dir);
    if (!documents) return 1;
    std::optional<editor::RestoredBackups> restored = std::move(documents->restored);
    std::vector<std::filesystem::path> other_windows = std::move(documents->other_windows);

    // The first window's fonts are looked for while the window system loads.
    FontSettings font_settings = font_settings_from_config(loaded.settings);
    auto pending_fonts = render::PendingFontDiscovery::start(font_settings.editor, font_settings.ui);

    // 11. Event loop.
    auto shell = make_shell();
    if (!shell) {
        err << "zand: "
            << i18n::format_message_current("cmd-cli-event-loop-failed",
                                            i18n::MessageArgs().set("error", shell.error().text()))
            << '\n';
        err.flush();
        return 1;
    }

    // 12. Process object.
    Persistence persistence;
    persistence.one_off = one_off;
    if (!one_off) {
        persistence.settings_path = config::config_file_path();
        persistence.state_path = state_path;
        persistence.backups_dir = backups_dir;
    }
    AppHost host((*shell)->proxy(), std::move(persistence), err);

    // 13. First window.
    App app = App::create(std::move(*documents), (*shell)->proxy(), std::move(bench.run), std::move(loaded.settings));
    app.settings_path = settings_path;
    app.commit_tree = state.commitTree;
    // A new window lists changes the way the user last chose.
    app.commit_panel.flat = !app.commit_tree;
    // Every document that finishes loading, a file named on the command
    // line among them, takes the mode last chosen.
    app.documents.default_preview_mode = preview_mode_named(state.previewMode);
    app.state = std::move(state);
    app.pending_fonts = std::move(pending_fonts);

    // 14. A one-off window's standard-input tab and waited tabs; a full
    // instance's window keeps its state and restores its backups.
    set_up_one_off_window(app, *command_line);
    if (!one_off) {
        app.state_path = state_path;
        app.backups_dir = backups_dir;
        if (restored) app.apply_restored_backups(std::move(*restored));
        app.record_recent_folder();
        // The last folder reopened brings its terminals back too.
        app.restore_folder_terminals();
    }

    // 15. Registered as window 0; later windows count from 1.
    register_window(host, 0, std::move(app));
    host.next_window_id = 1;

    // 16, 17. The last session's other windows; the listener.
    if (!one_off && command_line->files.empty()) reopen_other_windows(host.windows.front(), other_windows);
    if (!one_off && !command_line->new_instance && host.proxy)
        host.instance_server = start_instance_server(*host.proxy, state_folder);

    // 18. The loop; the X server going away ends the process from inside
    // it, once what the windows keep is written.
    shell::set_display_lost_handler([&host] { host.end_without_display(); });
    auto ran = (*shell)->run([&](shell::ShellEvent&& event, shell::ActiveLoop& loop) {
        host.handle_event(std::move(event), loop);
    });
    shell::set_display_lost_handler(nullptr);
    if (!ran) {
        err << "zand: " << ran.error().text() << '\n';
        err.flush();
        return 1;
    }
    // 20. A restart asked for starts the installed release once we are gone.
    relaunch_after_exit(process_updater(), host.shared->restart_requested, err);
    // 21. Release: windows before the loop.
    // Ended by a signal, the status says so, as the signal's default action
    // did: a caller waiting on `zand -w` must not take it for a finished edit.
    int status = host.termination_signal ? 128 + *host.termination_signal : host.exit_status;
    host.windows.clear();
    host.instance_server.reset();
    return status;
}

} // namespace zand::app
