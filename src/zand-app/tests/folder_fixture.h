#pragma once
// A window without a loop showing a temporary folder: what the tests of the
// folder's commands share (the tree's edits, dragging, replacing in files).

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"
#include "zand-workspace/file_tree.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app::test {

inline std::string message(std::string_view id, const i18n::MessageArgs& args = {}) {
    return i18n::format_message_current(id, args);
}

struct FolderWindow {
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    test_support::TempDir temp;
    std::filesystem::path dir = std::filesystem::canonical(temp.path());

    FolderWindow() {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        give_window(shell, app);
    }
    // Writes a file inside the folder, making the folders on its way.
    std::filesystem::path write(const std::string& relative, std::string_view content = "x") {
        std::filesystem::path path = dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string read(const std::string& relative) const { return test_support::slurp(dir / relative); }
    // The folder open in the window, its tree at the top level.
    void open_folder() {
        app.folder = dir;
        app.file_tree = *workspace::FileTree::create(dir.string());
        app.relayout();
    }
    std::optional<std::string> error() const { return app.notices.error.text; }
};

} // namespace zand::app::test
