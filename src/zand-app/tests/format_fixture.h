#pragma once
// A window on a temporary folder whose formatter runs find their tools in a
// bin folder of the test's own, with the runs' wake-ups collected.

#include "zand-app/tests/folder_fixture.h"
#include "zand-app/tests/posted_events.h"

#include <filesystem>

namespace zand::app::test {

struct ToolsWindow : FolderWindow {
    PostedEvents posted;
    test_support::TempDir bin_temp;
    std::filesystem::path bin = std::filesystem::canonical(bin_temp.path());

    ToolsWindow() {
        app.proxy = posted.proxy();
        std::filesystem::create_directories(bin / "log");
        app.formatting.tool_environment = tools::ToolEnvironment::create(
            std::vector<platform::EnvVar>{{"PATH", bin.string() + ":/usr/bin:/bin"}, {"LANG", "C.UTF-8"}});
    }
    // A tab of the file `relative` holding `text`, as read from disk.
    editor::Document& open_file(const std::string& relative, std::string_view text) {
        std::filesystem::path path = write(relative, text);
        editor::Document& doc = open_document(app, text, path);
        doc.refresh_disk_stamp();
        doc.detect_language(path.filename().string());
        return doc;
    }
    // Waits for a run's wake-up and lets the window handle its result.
    void finish_run() {
        (void)posted.wait_for(1);
        app.on_format_result();
    }
};

} // namespace zand::app::test
