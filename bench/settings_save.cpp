// The whole-process settings save of bench/compare-settings: reads the given
// config.json as the program does at start, flips `editor.wordWrap` and
// writes it back through the window's own save (lock, re-read, merge of the
// changed key, atomic write with fsync). Exits 1 when the file does not end
// up holding the new value.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-config/config_file.h"
#include "zand-config/settings.h"

#include <cstdio>
#include <filesystem>

using namespace zand;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zand_settings_save CONFIG_JSON\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    config::LoadedSettings loaded = config::read_settings_file(path);
    const bool wrap = !loaded.settings.editor.word_wrap.value_or(false);
    app::App app = app::App::create(std::nullopt, app::BenchRun{}, std::move(loaded.settings));
    app.settings_path = path;
    app.settings.editor.word_wrap = wrap;
    app.save_settings();
    return config::read_settings_file(path).settings.editor.word_wrap == wrap ? 0 : 1;
}
