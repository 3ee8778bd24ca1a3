// What the window hands to the desktop: an item shown in the file manager, a
// terminal opened in a folder, a file given to its default application, and
// the message panel's buttons. Programs started here are let go of at once.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/desktop/desktop_bridge.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/child_process.h"
#include "zand-platform/detached_task.h"
#include "zand-platform/thread.h"
#include "zand-platform/utf8.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace zand::app {

namespace fs = std::filesystem;

namespace {

// Tried in this order on PATH when neither the setting nor TERMINAL names one.
constexpr std::array<std::string_view, 6> TERMINAL_NAMES = {
    "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "xterm",
};

// stat follows symbolic links, so a link to a program counts, while a folder or a dangling link
// does not.
bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first of the usual terminal names found on a PATH value.
std::optional<std::string> terminal_on_path(std::string_view path_value) {
    // The names are the outer loop, so their order outranks the order of the folders: konsole in
    // the last folder wins over xterm in the first.
    for (std::string_view name : TERMINAL_NAMES) {
        size_t start = 0;
        // For "/usr/bin:/bin", 13 characters long, the first colon is at 8 and gives "/usr/bin";
        // start becomes 9, no colon follows, end is 13 and gives "/bin"; start becomes 14 and the
        // loop ends. A start equal to the size is still valid for substr and yields an empty
        // entry.
        while (start <= path_value.size()) {
            size_t end = path_value.find(':', start);
            if (end == std::string_view::npos) end = path_value.size();
            std::string_view entry = path_value.substr(start, end - start);
            // An empty entry, as between the colons of "/usr/bin::/bin", is passed over; joined
            // with a name it would point into the root folder.
            if (!entry.empty() && is_regular_file(std::string(entry) + "/" + std::string(name)))
                return std::string(name);
            start = end + 1;
        }
    }
    return std::nullopt;
}

// The first source that yields a name wins: the setting, then TERMINAL, then the search of PATH.
// The setting and TERMINAL are taken without looking for the program, so a wrong name shows up
// only when it is started.
std::string terminal_program(const config::Settings& settings) {
    if (settings.terminal.external) return *settings.terminal.external;
    if (const char* terminal = std::getenv("TERMINAL"); terminal && platform::utf8_is_valid(terminal))
        return terminal;
    if (const char* path = std::getenv("PATH"))
        if (std::optional<std::string> found = terminal_on_path(path)) return *found;
    // Even with nothing found a name is returned, so the caller has one path only: it tries the
    // start and reports the failure.
    return std::string(TERMINAL_NAMES[0]);
}

// A folder is used itself and a file gives the folder it is in: "/a/b.txt" leads to "/a". A path
// that no longer exists is treated like a file, since is_directory with an error code returns
// false instead of throwing.
fs::path terminal_folder(const std::optional<fs::path>& path, const std::optional<fs::path>& window_folder) {
    if (path) {
        std::error_code error;
        if (fs::is_directory(*path, error)) return *path;
        return path->has_parent_path() ? path->parent_path() : *path;
    }
    if (window_folder) return *window_folder;
    // An empty HOME counts as unset, as an empty path would name no folder.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    return "/";
}

} // namespace

platform::ProcessCommand xdg_open(const fs::path& target) {
    platform::ProcessCommand command;
    command.program = "xdg-open";
    command.args = {target.string()};
    return command;
}

// Each branch returns as soon as its task or thread has started; otherwise it leaves its reason in
// error_text for the one notice at the end.
void App::reveal_in_folder(const fs::path& path) {
    std::string error_text;
    std::error_code error;
    (void)fs::status(path, error);
    if (error) {
        // Gone, or out of reach: its folder is the nearest thing to show.
        const fs::path parent = path.has_parent_path() ? path.parent_path() : path;
        auto started = platform::spawn_detached_task(xdg_open(parent));
        if (started) return;
        error_text = started.error().text();
    } else {
        // A relative path is resolved against this process's current folder, because the file
        // manager is another process and has its own.
        fs::path absolute = fs::absolute(path, error);
        if (!error) {
            auto started =
                platform::spawn_detached_thread("zand-reveal", 0, [absolute = std::move(absolute)]() mutable {
                    reveal_in_file_manager_dbus(std::move(absolute));
                });
            // Only a thread that could not start is reported here; the window doesn't wait for the
            // file manager's answer.
            if (started) return;
            error_text = started.error().text();
        } else {
            error_text = error.message();
        }
    }
    show_error_notice(i18n::format_message_current(
        "workspace-reveal-failed", i18n::MessageArgs()
                                       .set("action", i18n::format_message_current("common-reveal-in-folder"))
                                       .set("error", error_text)));
}

// The folder is settled first, so the built-in terminal and an external program open in the same
// place. An unset `enabled` counts as off and leads to the external program.
void App::open_terminal_app_at(const std::optional<fs::path>& path) {
    const fs::path at = terminal_folder(path, folder);
    if (settings.terminal.enabled.value_or(false)) {
        open_terminal_tab(at.string());
        return;
    }
    // A benchmark run must not leave windows of other programs behind.
    if (bench.mode != BenchMode::None) return;

    platform::ProcessCommand command;
    command.program = terminal_program(settings);
    // The folder is passed as the working directory and not as an argument, so nothing depends on
    // the options of a particular terminal.
    command.cwd = at;
    auto started = platform::spawn_detached_task(command);
    if (started) return;
    // Only a program named in the settings is shown by name; one that came from TERMINAL or PATH
    // goes by the general wording.
    const std::string app = settings.terminal.external
                                ? *settings.terminal.external
                                : i18n::format_message_current("workspace-terminal-app-fallback");
    show_error_notice(i18n::format_message_current(
        "workspace-open-app-failed",
        i18n::MessageArgs().set("app", app).set("error", started.error().text())));
}

void App::open_with_default_app(PanelAction action) {
    editor::Document* doc = active_document();
    if (!doc || !doc->path) return;
    const fs::path path = *doc->path;
    switch (action) {
    case PanelAction::OpenAnyway:
    case PanelAction::Retry: {
        // Only a placeholder may be replaced; a document that did load would lose its text to the
        // pending one.
        if (!doc->unsupported) return;
        // A fresh pending document in the placeholder's place: same tab, same
        // id, a version past the placeholder's, read again when shown.
        editor::Document fresh = editor::Document::new_pending(doc->id, path);
        // This has to run while *doc still holds the placeholder, before the assignment below
        // overwrites it.
        fresh.take_place_of(*doc);
        // Retry leaves this false, so the file has to pass the usual checks again.
        fresh.open_binary = action == PanelAction::OpenAnyway;
        *doc = std::move(fresh);
        load_active_tab_if_pending();
        break;
    }
    case PanelAction::OpenWithDefaultApp:
        if (auto started = platform::spawn_detached_task(xdg_open(path)); !started)
            show_error_notice(
                i18n::format_message_current("workspace-open-default-app-failed",
                                             i18n::MessageArgs().set("error", started.error().text())));
        break;
    case PanelAction::RevealInFolder:
        reveal_in_folder(path);
        break;
    case PanelAction::ShowSource:
        toggle_preview();
        break;
    }
    // A case that breaks gets here even when its program failed to start; the early returns above
    // changed nothing and skip it.
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
