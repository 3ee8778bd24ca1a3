#pragma once
// The state of one window, a table of contents of its subsystems: each
// section below names the files that define its methods, one folder of
// zand-app per subsystem, and a subsystem's fields live in a record of its
// own declared in its folder.

#include "zand-app/app/animation.h"
#include "zand-app/app/app_shared.h"
#include "zand-app/app/bench_mode.h"
#include "zand-app/app/close_request.h"
#include "zand-app/app/window_state.h"
#include "zand-app/editor/overwrite_offer.h"
#include "zand-app/input/focus.h"
#include "zand-app/input/input_state.h"
#include "zand-app/input/key_chord.h"
#include "zand-app/layout/layout.h"
#include "zand-app/view/hit_rect.h"
#include "zand-app/view/terminal_palette.h"
#include "zand-app/view/themes.h"
#include "zand-app/workspace/backups.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_restore.h"
#include "zand-editor/document.h"
#include "zand-editor/document_list.h"
#include "zand-editor/edit_action.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/shell.h"
#include "zand-syntax/token.h"
#include "zand-workspace/file_tree.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zand::app {

using shell::Instant;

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
FontSizes font_sizes_for(float editor_font_size, float ui_font_size);

// Quick open's recent section: the document paths from the last tab to the
// first, the active one first and never twice. `tab_paths` holds one entry
// per tab (none for a tab without a path).
std::vector<std::filesystem::path> derive_recent_paths(std::span<const std::optional<std::filesystem::path>> tab_paths,
                                                       std::optional<size_t> active);

enum class PreviewMode : uint8_t { Source, Split, Preview };

// What the sidebar shows.
enum class SidebarPanel : uint8_t { FileTree = 0, Search = 1, Git = 2 };

// A new window's documents: its document list and, beside it, the folder
// slot holding the folder's file tree.
struct WindowDocuments {
    editor::DocumentList list;
    std::optional<workspace::FileTree> folder;
    // What a normal start restored, for the window to take over; none for a
    // one-off process.
    std::optional<editor::RestoredBackups> restored;
    // The last session's other windows, reopened once the loop runs.
    std::vector<std::filesystem::path> other_windows;
};

struct App {
    // ---- Life cycle (app/): the record (app_new.cpp), its window
    // (window_creation.cpp, window_show.cpp), its events and timed work
    // (window_events.cpp) and its closing.

    // Builds a window's record; no input or output, no thread, no window.
    static App create(WindowDocuments documents, std::optional<shell::LoopProxy> proxy, BenchRun bench,
                      config::Settings settings);
    static App create(std::optional<shell::LoopProxy> proxy, BenchRun bench, config::Settings settings) {
        return create({}, std::move(proxy), std::move(bench), std::move(settings));
    }
    uint32_t window_id = 0;
    std::shared_ptr<AppShared> shared = std::make_shared<AppShared>();
    std::optional<shell::LoopProxy> proxy;
    std::shared_ptr<shell::NativeWindow> native_window;
    std::optional<render::WindowRenderer> renderer;
    bool hidden = false;
    bool occluded = false;
    bool quit_confirmed = false;
    bool close_resume = false;
    PendingClose pending_close;
    // The question the last close asked, until it is answered or moot.
    std::optional<CloseQuestion> close_question;
    uint64_t settings_generation = 0;
    uint64_t applied_generation = 0;
    bool needs_redraw = true;
    uint64_t frames_drawn = 0;
    std::chrono::nanoseconds frame_interval{16'667'000};
    std::optional<Instant> next_frame_at;
    float scale_factor = 1;
    bool window_focused = true;
    // Taken by window creation: a position for the window and a font set
    // shared from the window it was opened from.
    std::optional<std::pair<int32_t, int32_t>> window_position;
    std::optional<render::FontSetRef> font_state;
    // The first window's font discovery, started before the window system
    // loads; taken by window creation when no font set is shared.
    std::optional<render::PendingFontDiscovery> pending_fonts;
    bool update_timer_started = false;
    bool login_capture_submitted = false;
    void handle_window_event(const shell::WindowEvent& event);
    void handle_user_event(UserEvent& event);
    // Timed work before the loop sleeps: the earliest instant it must wake.
    std::optional<Instant> before_wait();
    void confirm_close_unsaved(CloseRequest request);
    // The window is gone under the program (another client destroyed it):
    // a close that asks nothing and keeps what the backups can keep.
    void window_destroyed();
    void record_recent_folder();
    void first_frame();
    void bring_back_window();
    static void set_window_title(shell::NativeWindow* window, std::string_view title);

    // ---- Documents and folder: the tabs, and the folder's file tree with
    // its root as the window's folder (set together).
    editor::DocumentList documents;
    std::optional<workspace::FileTree> file_tree;
    std::optional<std::filesystem::path> folder;
    std::vector<std::filesystem::path> recent_paths;
    void load_active_tab_if_pending() {}
    void start_folder_watch() {}

    // ---- Settings, state and persistence. `backups_dir` is the root of the
    // backup sets; none means the window makes no backups.
    config::Settings settings;
    config::Settings settings_baseline;
    std::optional<std::filesystem::path> settings_path;
    config::AppState state;
    std::optional<std::filesystem::path> state_path;
    std::optional<std::filesystem::path> backups_dir;
    BenchRun bench;
    // Where saving reports its failures besides the notice.
    std::ostream* diagnostics = &std::cerr;

    // ---- Backups of unsaved documents (workspace/backups.cpp,
    // workspace/restored_backups.cpp) and the folder's session
    // (workspace/session.cpp).
    WindowBackups window_backups;
    // The window's backup set: the root joined with its folder's name.
    std::optional<std::filesystem::path> backup_set() const;
    bool backups_out_of_date() const;
    BackupCollection collect_backup_records(BackupScope scope);
    void record_backup_entry(uint64_t document_id, std::filesystem::path file, uint64_t version,
                             std::optional<std::string> header);
    void poll_backup_result(ReportWait wait);
    void report_backup_failure(std::span<const BackupFailure> failures);
    // Brings every backup up to date now, on this thread; the ids of the
    // documents whose backups are current on disk afterwards.
    std::set<uint64_t> backup_all_now();
    void drop_unkept_backups();
    void take_backup_lock(BackupLock lock);
    // The periodic pass of the timed work; its pending deadline.
    std::optional<Instant> backup_step(Instant now);
    void apply_restored_backups(editor::RestoredBackups restored);
    void save_window_state();

    // ---- Keys, typed text and the pointer (input/key_routing.cpp,
    // input/pointer_target.cpp).
    InputState input_state;
    Focus focus = Focus::Editor;
    Instant last_input_at{};
    // What pointer handling reports under the pointer; scripted by tests
    // until the pointer layer exists.
    std::function<PointerTarget(float, float)> pointer_target_script;
    CursorScript cursor_script;
    void handle_key_input(const shell::KeyInput& input);
    void handle_ime_input(const shell::ImeInput& input);
    // True when a bound command took the key.
    bool handle_shortcut_key(const shell::KeyEvent& key, const KeyChord& chord);
    // The editor area's keys, with the modifiers `input_state` holds.
    void editor_tab_handle_key(const shell::KeyEvent& key);
    PointerTarget pointer_target_at(float x, float y) const;
    void set_pointer_target(const PointerTarget& target);
    void apply_cursor_icon();
    void refresh_hover();

    // ---- The editor pane (editor/edit_apply.cpp, editor/editor_area.cpp).
    bool caret_visible = true;
    // Scratch of the editor painter, reused from frame to frame.
    std::vector<char32_t> row_chars;
    std::vector<syntax::Token> row_tokens;
    // The active tab's document, if any.
    editor::Document* active_document();
    const editor::Document* active_document() const;
    // Carries the action out on the active document, keeps the caret in view
    // and restarts its blink; a refusal is shown as a notice.
    void apply_edit_action(editor::EditAction action);
    // Writes the active document to its file; a failure is shown and printed,
    // and the document stays modified. A file changed on disk is overwritten
    // only by a second save with the text unchanged since the first.
    void save_command();
    // The question a save refused because the file changed on disk asked.
    std::optional<OverwriteOffer> overwrite_offer;
    // Columns of a tab stop in a document.
    uint64_t document_tab_width(const editor::Document& doc) const;
    void draw_editor_area(render::Canvas& canvas, size_t tab);
    void clamp_active_editor_scroll();
    void reveal_caret();
    float max_scroll_rows() const;
    void scroll_by_wheel(float line_delta);
    void animated_scroll_y(float previous_row);
    bool editor_autoscroll_pending() const { return false; }
    float blame_column_width() const { return 0; }

    // ---- Appearance (view/theme_apply.cpp, view/fonts.cpp).
    config::ThemeMode theme_mode = config::ThemeMode::Auto;
    const render::Theme* theme = &dark_themes().front().theme;
    FontSizes fonts;
    render::FontMetrics ui_font_metrics;
    render::FontMetrics editor_font_metrics;
    float editor_char_width = 0;
    PreviewMode preview_mode = PreviewMode::Source;
    bool commit_tree = false;
    // A running terminal helper; the terminal panel builds the real one.
    std::optional<HelperConnection> terminal_helper;
    void apply_system_theme(config::ThemeMode mode);
    void apply_theme(bool dark);
    // None on success, else the text to show.
    std::optional<std::string> reload_fonts(const render::FontSources& sources = render::FontSources::system());
    void apply_font_metrics(float editor_font_size, float ui_font_size);

    // ---- Layout inputs and results (layout/layout.cpp).
    LayoutMetrics layout;
    bool sidebar_visible = false;
    float sidebar_width = 300;
    Animation sidebar_animation;
    float sidebar_animation_from = 0;
    SidebarPanel sidebar_panel = SidebarPanel::FileTree;
    uint8_t drag_kind = 0;
    bool client_decorations = true;
    std::optional<float> split_ratio;
    bool find_bar_visible = false;
    bool replace_visible = false;
    QuickOpenState quick_open;
    TerminalPanelState terminal;
    std::optional<uint64_t> last_wrap_columns;
    void relayout();
    std::optional<std::filesystem::path> active_html_path() const;
    void close_quick_open();

    // ---- Frame (app/redraw.cpp, app/upkeep.cpp, view/draw_frame.cpp).
    FrameState frame;
    PanelFlags panel_flags;
    Notices notices;
    std::optional<std::filesystem::path> hovered_file;
    std::optional<std::string> deferred_error;
    std::vector<HitRect> sidebar_hits;
    std::vector<HitRect> status_hits;
    std::vector<HitRect> editor_hits;
    // Painters of the views that later work provides: each logs its call
    // while `log_painters` is on, so the order of the layers can be checked.
    bool log_painters = false;
    std::vector<std::string_view> painter_log;
    // Upkeep's record of the previous active documents, for preview release.
    std::array<std::optional<uint64_t>, 2> preview_keep;
    // Where the benchmark lines go.
    std::ostream* bench_output = &std::cout;
    uint64_t frames_presented = 0;
    void redraw();
    bool load_hold_applies(Instant now) const;
    void draw_frame(render::Canvas& canvas);
    void expire_timed_states(Instant now);
    void update_panel_flags();
    void request_previews();
    bool animating(Instant now) const;
    void show_notice(std::string text);
    void show_error_notice(std::string text);
    // A notice that offers `action` and stays until another replaces it;
    // its serial.
    uint64_t show_question_notice(std::string text, NoticeAction action);
    // Drops the notices whose time is up; the earliest expiry still ahead.
    std::optional<Instant> expire_notices(Instant now);
    // The banners of the notices, one line each at the top of the editor
    // area (frame/notice_banner.cpp).
    void draw_notice_banners(render::Canvas& canvas);

  private:
    void stand_in(std::string_view painter);
    void show_hidden();
    void bench_step(std::chrono::nanoseconds frame_time);
};

// One row of chars in the editor font, a column per cell of the editor's
// char width, coloured by token kind (comments italic), clipped.
void draw_glyph_row(App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                    std::span<const syntax::Token> tokens, float x, float baseline, uint64_t tab_width,
                    const render::Rect& clip, uint64_t first_column);

// The part of the frame the clear may skip: the editor area shrunk by one
// device pixel, when theme colour 2 is opaque.
std::optional<render::DeviceRoundedRect> editor_clear_hole(const render::Theme& theme, const render::Rect& editor_area,
                                                           float scale);

// The CPU time the process has used (user and system); 0 when unknown.
std::chrono::nanoseconds process_cpu_time();

// Where a window's shown text is painted from: the UI font's baseline rule.
float ui_text_baseline(const App& app, float centre_y, float size);

// Asks about programs running in the window's terminals; true when it took
// the close over. No window has terminals yet.
inline bool confirm_close_folder_terminals(App&, CloseRequest) { return false; }

} // namespace zand::app
