#pragma once
// The state of one window. Its methods are split across files by concern:
// construction (app_new.cpp), window events and timed work
// (window_events.cpp). Later subsystems add their groups here.

#include "zand-app/app/app_shared.h"
#include "zand-app/app/bench_mode.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-platform/shell/shell.h"
#include "zand-render/window_renderer.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zand::app {

using platform::Instant;

// What a close asks for: 0 tabs, 1 the window when it is the last one, 2 a
// window while others stay.
struct CloseRequest {
    uint8_t kind = 0;
};

struct FontSizes {
    float editor_font_size = 12;
    float editor_line_height = 18;
    float ui_font_size = 13;
    float ui_font_size_small = 12;
    float ui_font_size_smaller = 10;
    bool operator==(const FontSizes&) const = default;
};

// Sizes from the settings: editor 12 and UI 13 when unset; the line height
// is the font size × 1.5384616 rounded half away from zero, at least 8.
FontSizes derive_font_sizes(const config::Settings& settings);

// Quick open's recent section: the document paths from the last tab to the
// first, the active one first and never twice. `tab_paths` holds one entry
// per tab (none for a tab without a path).
std::vector<std::filesystem::path> derive_recent_paths(std::span<const std::optional<std::filesystem::path>> tab_paths,
                                                       std::optional<size_t> active);

enum class PreviewMode : uint8_t { Source, Split, Preview };

// A new window's documents as far as its record reads them, until the files
// layer hands in its document list: one entry per tab (none for a tab
// without a path), the active tab, and the folder.
struct WindowDocuments {
    std::vector<std::optional<std::filesystem::path>> tab_paths;
    std::optional<size_t> active;
    std::optional<std::filesystem::path> folder;
};

struct App {
    // Builds a window's record; no input or output, no thread, no window.
    static App create(WindowDocuments documents, std::optional<platform::LoopProxy> proxy, BenchRun bench,
                      config::Settings settings);
    static App create(std::optional<platform::LoopProxy> proxy, BenchRun bench, config::Settings settings) {
        return create({}, std::move(proxy), std::move(bench), std::move(settings));
    }

    // Window identity and life cycle.
    uint32_t window_id = 0;
    std::shared_ptr<AppShared> shared = std::make_shared<AppShared>();
    std::optional<platform::LoopProxy> proxy;
    std::shared_ptr<platform::NativeWindow> native_window;
    std::optional<render::WindowRenderer> renderer;
    bool hidden = false;
    bool occluded = false;
    bool quit_confirmed = false;
    bool close_resume = false;
    // Unsaved-documents answer, save-as dialog, saves after formatting,
    // running terminal programs.
    std::array<std::optional<CloseRequest>, 4> pending_close;
    uint64_t settings_generation = 0;
    uint64_t applied_generation = 0;
    bool needs_redraw = true;
    uint64_t frames_drawn = 0;
    std::chrono::nanoseconds frame_interval{16'667'000};
    std::optional<Instant> next_frame_at;
    float scale_factor = 1;

    // Documents and folder. The files layer puts the window's DocumentList
    // here, whose folder slot then holds the folder; until then a window has
    // no document and this is its folder.
    std::optional<std::filesystem::path> folder;
    std::vector<std::filesystem::path> recent_paths;

    // Settings, state and persistence.
    config::Settings settings;
    config::Settings settings_baseline;
    std::optional<std::filesystem::path> settings_path;
    config::AppState state;
    std::optional<std::filesystem::path> state_path;
    std::optional<std::filesystem::path> backups_dir;
    BenchRun bench;

    // Input and appearance.
    bool window_focused = true;
    bool caret_visible = true;
    Instant last_input_at{};
    uint8_t theme_mode = 0;
    FontSizes fonts;
    bool sidebar_visible = false;
    float sidebar_width = 300;
    PreviewMode preview_mode = PreviewMode::Source;
    bool commit_tree = false;

    // Window events (stand-ins until the window's views exist: a frame is
    // the clear colour).
    void handle_window_event(const platform::WindowEvent& event);
    void handle_user_event(UserEvent& event);
    // Timed work before the loop sleeps: the earliest instant it must wake.
    std::optional<Instant> before_wait();
    void redraw();
    void confirm_close_unsaved(CloseRequest request);
    void apply_restored_backups() {}
    void record_recent_folder();
    void save_window_state() {}
    bool backup_tick() const { return false; }
    void backup_all_now() {}
};

// Asks about programs running in the window's terminals; true when it took
// the close over. No window has terminals yet.
inline bool confirm_close_folder_terminals(App&, CloseRequest) { return false; }

} // namespace zand::app
