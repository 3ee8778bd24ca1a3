/*
 * Gathers the larger parts of one window's state in a single struct, with defaults that describe a
 * window not yet opened. `App::create` fills in the documents, settings and fonts,
 * `register_window` ties the window to the process, and the host's event handling then reads and
 * changes these members between events. Several are bare or shared pointers whose lifetime rules
 * the types don't show.
 */
#pragma once
// The window's records: the members of `App` that app/app.h names by
// reference, in the order app.h declares them, so they are made and
// destroyed in the order they always were. A source includes this header
// (through app/app_all.h) or just the headers of the records it uses.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_documents.h"
#include "zand-app/kit/animation.h"
#include "zand-app/app/state/app_shared.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/stdin_document.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/state/diff_tabs.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/kit/text_field.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/format/state/format_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/frame/state/popup_menu.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/state/change_popup_view.h"
#include "zand-app/git/state/changes.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_view_state.h"
#include "zand-app/git/state/tree_git_states.h"
#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/menu_kind.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/key_chord.h"
#include "zand-app/input/state/palette.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/table_cursor_state.h"
#include "zand-app/settings/state/commands.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/workspace/state/quick_open_paint.h"
#include "zand-app/kit/scrollbar_fade.h"
#include "zand-app/frame/state/start_page.h"
#include "zand-app/frame/state/status_bar.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/kit/themes.h"
#include "zand-app/frame/state/tooltips.h"
#include "zand-app/frame/state/top_bar.h"
#include "zand-app/sidebar/state/panel_state.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-app/workspace/state/backups.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/workspace/state/window_files.h"
#include "zand-app/workspace/state/folder_watch.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-app/workspace/state/tree_commands.h"
#include "zand-app/workspace/state/tree_rows.h"
#include "zand-config/app_state.h"
#include "zand-config/settings.h"
#include "zand-editor/backup_restore.h"
#include "zand-editor/document.h"
#include "zand-editor/document_list.h"
#include "zand-editor/edit_action.h"
#include "zand-git/change_markers.h"
#include "zand-git/conflict_region.h"
#include "zand-platform/function_ref.h"
#include "zand-render/canvas.h"
#include "zand-render/font_discovery.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/shell.h"
#include "zand-syntax/token.h"
#include "zand-workspace/file_tree.h"

namespace zand::app {

// Members are initialised from top to bottom and destroyed from bottom to top. One that uses
// another while it is being destroyed must stand below it, so moving a line here can change how a
// window shuts down.
struct AppRecords {
    // A window starts with a state of its own, so the pointer is valid before the window joins a
    // host. `register_window` replaces it with the one the process shares.
    std::shared_ptr<AppShared> shared = std::make_shared<AppShared>();
    std::optional<shell::LoopProxy> proxy;
    // Null until the window is created; the host passes over such windows when it looks for an
    // event's receiver.
    std::shared_ptr<shell::NativeWindow> native_window;
    // Stands below `native_window`, so it is destroyed while this window still holds its reference
    // to the native one.
    std::optional<render::WindowRenderer> renderer;
    // Its slots tell the host whether a close is still waiting. A quit moves past this window only
    // when they are empty or the window has agreed.
    PendingClose pending_close;
    // In nanoseconds: 16,667,000 is 16.667 ms, or about 60 frames a second.
    std::chrono::nanoseconds frame_interval{16'667'000};
    std::optional<Instant> next_frame_at;
    std::optional<std::pair<int32_t, int32_t>> window_position;
    std::optional<render::FontSetRef> font_state;
    std::optional<render::PendingFontDiscovery> pending_fonts;
    ResultChannels results;
    JobGenerationSet job_generations;
    std::optional<StdinDocument> stdin_document;
    editor::DocumentList documents;
    // Holds the tree itself, while `folder` below holds its root as a path. `App::create` sets
    // both from the same value, so code that opens or closes a folder has to keep the two in step.
    std::optional<workspace::FileTree> file_tree;
    TreeViewState tree_view;
    TreeCommandsState tree_commands;
    // The host reads this one, for the list of windows and for the folders recorded at exit.
    std::optional<std::filesystem::path> folder;
    // Most recent first. `App::create` puts the active tab's path at the front.
    std::vector<std::filesystem::path> recent_paths;
    std::optional<std::set<uint64_t>> wait_ids;
    FolderWatchState folder_watch;
    config::Settings settings;
    // Equal to `settings` when the window is made. The host hands both to the other windows when
    // this one's settings change.
    config::Settings settings_baseline;
    std::optional<std::filesystem::path> settings_path;
    // At exit the host changes this copy directly for a one-off process or when `state_path` is
    // unset, and otherwise goes through `update_state_file`.
    config::AppState state;
    std::optional<std::filesystem::path> state_path;
    std::optional<std::filesystem::path> backups_dir;
    BenchRun bench;
    // Not owned: the stream must outlive the window. `register_window` replaces the default with
    // the host's stream.
    std::ostream* diagnostics = &std::cerr;
    WindowBackups window_backups;
    std::map<uint64_t, std::filesystem::path> failed_backup_files;
    editor::JobGenerations file_checks;
    editor::JobGenerations file_reads;
    editor::JobGenerations pending_loads;
    std::set<uint64_t> saves_in_flight;
    std::optional<PendingPreviewAnchor> pending_preview_anchor;
    InputState input_state;
    Instant caret_blink_start{};
    TableCursorState table_cursor;
    DiffTabRegistry diff_tabs;
    std::vector<DiffTarget> diff_targets;
    KeysPageState keys_page;
    SearchFields search_fields;
    std::optional<TextField> prompt_field;
    GitState git;
    CommitPanel commit_panel;
    GitViewState git_view;
    GitTextFields git_fields;
    BlameState blame;
    GitLogWindow git_log;
    SettingsPageState settings_page;
    // Null until `App::create` makes it.
    std::shared_ptr<PreviewPanes> previews;
    FormatState formatting;
    SearchRestart search_restart;
    std::vector<char32_t> row_chars;
    std::vector<syntax::Token> row_tokens;
    // Starts null and is not filled by `App::create`, which also holds for `key_paths`,
    // `places_popup` and `place_search`; test them before use.
    std::shared_ptr<EditorPaintCaches> editor_paint;
    NavigationState navigation;
    std::vector<AfterLoadAction> after_load_actions;
    std::shared_ptr<KeyPathState> key_paths;
    std::shared_ptr<PlacesPopup> places_popup;
    std::shared_ptr<PlaceSearch> place_search;
    EditorPane pane;
    // Stays `Auto` unless the settings name a theme.
    config::ThemeMode theme_mode = config::ThemeMode::Auto;
    // Points into the list of dark themes and owns nothing. That list must have at least one entry
    // and must outlive the window.
    const render::Theme* theme = &dark_themes().front().theme;
    // `App::create` derives these from the settings; the defaults of the type hold until then.
    FontSizes fonts;
    render::FontMetrics ui_font_metrics;
    render::FontMetrics editor_font_metrics;
    LayoutMetrics layout;
    Animation sidebar_animation;
    SidebarState sidebar;
    std::optional<float> split_ratio;
    QuickOpenState quick_open;
    TerminalPanel terminal;
    std::optional<uint64_t> last_wrap_columns;
    FrameState frame;
    PanelFlags panel_flags;
    Notices notices;
    TabStripState tab_strip;
    ScrollbarFades scrollbars;
    ClosingSnapshots closing_snapshots;
    std::optional<std::filesystem::path> hovered_file;
    std::optional<std::string> deferred_error;
    std::vector<HitRect> sidebar_hits;
    std::vector<HitRect> status_hits;
    std::vector<HitRect> editor_hits;
    // Views own no text, so what is logged here must outlive the log, as string literals do.
    std::vector<std::string_view> painter_log;
    std::array<std::optional<uint64_t>, 2> preview_keep;
    // Not owned either. Standard output keeps the benchmark's lines apart from the diagnostics,
    // which go to standard error by default.
    std::ostream* bench_output = &std::cout;
    std::optional<ConfirmDialog> dialog;
    TopBarState top_bar;
    StartPageState start_page;
    StatusBarState status_bar;
    EditorAreaKindState editor_kind;
    SearchPanel search_panel;
    SearchViewState search_view;
    PromptKind prompt_kind;
    PointerState pointer;
    PointerHits hits;
    std::optional<OpenMenu> context_menu;
    FindState find;
    FloatingBars bars;
    git::ChangeMarkerState change_markers;
    ConflictCache conflict_cache;
    std::optional<PendingMarkResolved> pending_mark_resolved;
    ChangePopupView change_popup_view;
    std::optional<GitForm> git_form;
    OverflowLabel tree_overflow_label;
    ChangeListLabel change_list_label;
    TooltipText tooltip_text;
    QuickOpenPaint quick_open_paint;
    std::vector<ClosedTab> closed_tabs;
    // A missing id and one stored as false are different states. Look ids up with `find`, because
    // `operator[]` would insert false for one that is absent.
    std::map<uint64_t, bool> resave_requests;
    std::set<uint64_t> deleted_notices_shown;
};

} // namespace zand::app
