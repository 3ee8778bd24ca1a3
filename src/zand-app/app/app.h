#pragma once
// The state of one window, a table of contents of its subsystems: each
// section below names the files that define its methods, one folder of
// zand-app per subsystem, and a subsystem's fields live in a record of its
// own declared in its folder.

#include "zand-app/frame/state/closing_slots.h"
#include "zand-app/kit/focus.h"
#include "zand-app/kit/scrollbar_fade.h"
#include "zand-platform/path_set.h"
#include "zand-shell/shell.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The names the window's records and methods use; app/app_records.h
// includes their definitions.
namespace zand::config {
enum class LanguageSetting : uint8_t;
enum class ThemeMode : uint8_t;
struct AppState;
struct Settings;
}
namespace zand::core {
enum class LineEnding : uint8_t;
}
namespace zand::editor {
class Document;
class DocumentList;
class DocumentText;
class JobGenerations;
enum class PreviewMode : uint8_t;
struct ChangeHunksResult;
struct EditAction;
struct LoadJobResult;
struct RestoredBackups;
struct SaveJobResult;
struct TextEncoding;
}
namespace zand::git {
class ChangeMarkerState;
struct BlameCommit;
struct BlameReply;
struct CommitPanelResult;
struct ConflictRegion;
struct GitBranchRef;
struct GitChangedFile;
struct GitCommitDetailsResult;
struct GitCommitFilesResult;
struct GitFileDiffReply;
struct GitHeadTextReply;
struct GitLogFilter;
struct GitLogPageResult;
struct GitLogResult;
struct GitRefListing;
struct GitStash;
struct GitStatus;
struct OperationRequest;
struct WorktreeCheckFacts;
}
namespace zand::navigation {
struct Place;
}
namespace zand::platform {
class MainWake;
struct FileDialogRequest;
template <class Signature> class FunctionRef;
}
namespace zand::preview {
enum class TableMove : uint8_t;
}
namespace zand::pty {
struct WireCommandBlock;
}
namespace zand::render {
class Canvas;
class FontSet;
class FontSetRef;
class PendingFontDiscovery;
class WindowRenderer;
struct DeviceRoundedRect;
struct FontMetrics;
struct FontSources;
struct Rect;
struct Theme;
}
namespace zand::syntax {
struct Language;
struct Token;
}
namespace zand::tools {
class ToolEnvironment;
enum class FormatTask : uint8_t;
struct FormatError;
struct ProjectConfig;
}
namespace zand::workspace {
struct FileTree;
using OpenDocumentTexts =
    std::shared_ptr<const platform::PathMap<std::shared_ptr<const editor::DocumentText>>>;
}
namespace zand::app {
class WindowBackups;
enum class BranchOp : uint8_t;
enum class ChangeGroup : uint8_t;
enum class ChangePopupAction : uint8_t;
enum class CloseAnswer : uint8_t;
enum class Command : uint8_t;
enum class DiskConflictAction : uint8_t;
enum class FileDialogKind : uint8_t;
enum class FileDiffOrigin : uint8_t;
enum class FindBarButton : uint8_t;
enum class FoldCommand : uint8_t;
enum class FolderExpand : uint8_t;
enum class FollowedOpening : uint8_t;
enum class GitFormKind : uint8_t;
enum class GitFormTarget : uint8_t;
enum class GitRemoteOp : uint8_t;
enum class MenuActionTag : uint8_t;
enum class MouseReportButton : uint8_t;
enum class MouseReportKind : uint8_t;
enum class NoticeOffer : uint8_t;
enum class PanelAction : uint8_t;
enum class PointerButton : uint8_t;
enum class ReportWait : uint8_t;
enum class ScrollArea : uint8_t;
enum class SearchPanelControl : uint8_t;
enum class SelectionUnit : uint8_t;
enum class SettingsPage : uint8_t;
enum class SettingsRowId : uint64_t;
enum class SidebarView : uint8_t;
enum class StashOpCode : uint8_t;
enum class StatusSegment : uint8_t;
enum class TabShows : uint8_t;
enum class TerminalChromeRegion : uint8_t;
enum class TextUnit : uint8_t;
enum class ToolAnswer : uint8_t;
enum class TreeTool : uint8_t;
enum class WindowButton : uint8_t;
enum class ZoomKind : uint8_t;
struct AfterLoadAction;
struct Animation;
struct App;
struct AppShared;
struct BenchRun;
struct BlameState;
struct BlockReveal;
struct BreadcrumbSegment;
struct ChangeListLabel;
struct ChangePopupView;
struct CloseRequest;
struct CloseStep;
struct ClosedTab;
struct ClosingSnapshot;
struct CommitListModel;
struct CommitPanel;
struct CommitPanelLayout;
struct ConfirmDialog;
struct ConflictActionRef;
struct ConflictCache;
struct DiffRightOffset;
struct DiffTabAction;
struct DiffTabRegistry;
struct DiffTarget;
struct EditorAreaKindState;
struct EditorPaintCaches;
struct EditorPane;
struct FileDrain;
struct FindState;
struct FloatingBars;
struct FolderWatchState;
struct FormatState;
struct FrameState;
struct GitForm;
struct GitFormView;
struct GitJobDone;
struct GitLogListScroll;
struct GitLogOperation;
struct GitLogTab;
struct GitLogTarget;
struct GitLogWindow;
struct GitMenuView;
struct GitPanelTarget;
struct GitState;
struct GitTextFields;
struct GitViewState;
struct HitRect;
struct ImeArea;
struct InputState;
struct JobGenerationSet;
struct KeyChord;
struct KeyPathState;
struct KeysPageLayout;
struct KeysPageState;
struct LayoutMetrics;
struct LineColumnTarget;
struct MarkdownCaretBlock;
struct MenuAction;
struct MenuChoice;
struct MenuEntry;
struct MenuItemTexts;
struct MenuKind;
struct MergeAction;
struct NavigationState;
struct Notices;
struct OpenMenu;
struct OverflowLabel;
struct PanelFlags;
struct PasteResult;
struct PendingClose;
struct PendingMarkResolved;
struct PendingPreviewAnchor;
struct PinnedTreeRow;
struct PlaceSearch;
struct PlacesPopup;
struct PointerHits;
struct PointerState;
struct PointerTarget;
struct PreviewHit;
struct PreviewPanes;
struct PromptKind;
struct QuickOpenPaint;
struct QuickOpenState;
struct ReplaceAllReport;
struct ResultChannels;
struct ScrollbarFadeState;
struct ScrollbarHit;
struct SearchFields;
struct SearchPanel;
struct SearchPanelLayout;
struct SearchRestart;
struct SearchViewState;
struct SettingsHit;
struct SettingsLayout;
struct SettingsPageState;
struct SettingsRow;
struct SidebarState;
struct StartPageState;
struct StatusBarState;
struct StdinDocument;
struct StickyRowHit;
struct TabStripState;
struct TableCursorState;
struct TerminalGridHit;
struct TerminalPanel;
struct TerminalPanelReveal;
struct TerminalScrollbar;
struct TextField;
struct ToolApprovalQuestion;
struct TooltipText;
struct TopBarState;
struct TreeCommandsState;
struct TreeCopyPlan;
struct TreeCopyResult;
struct TreeGitStates;
struct TreeRowAt;
struct TreeRowY;
struct TreeViewState;
struct UnkeptText;
struct UserEvent;
struct WindowRegion;
using CommandBlock = pty::WireCommandBlock;
using DeferredLocationAction = std::function<void(App&)>;
using editor::SaveJobResult;
using platform::FileDialogRequest;
using render::Rect;
}


namespace zand::app {

using shell::Instant;
struct AppRecords;

// The small codes some methods take, each defined in its room's state/
// header: workspace/state/, app/state/, terminal/state/, diff/state/,
// frame/state/, git/state/, format/state/, editor/state/ and input/state/.
enum class CloseAnswer : uint8_t;
enum class DiskConflictAction : uint8_t;
enum class WindowButton : uint8_t;
enum class TerminalChromeRegion : uint8_t;
enum class MouseReportButton : uint8_t;
enum class MouseReportKind : uint8_t;
enum class FileDiffOrigin : uint8_t;
enum class StatusSegment : uint8_t;
enum class GitFormTarget : uint8_t;
enum class ToolAnswer : uint8_t;
enum class FoldCommand : uint8_t;
enum class FindBarButton : uint8_t;
enum class TextUnit : uint8_t;
enum class ScrollArea : uint8_t;

struct EditorPaintCaches;
// One drain of the file-result channel: its work lists (workspace/files/file_drain.h).
struct FileDrain;
// Navigation's larger records, defined with their code.
struct KeyPathState;
struct PlacesPopup;
struct PlaceSearch;
// The preview panes' state (preview/state/preview_panes.h).
struct PreviewPanes;
// What a point of the terminal panel is for a context menu (terminal/state/terminal_ops.h).
struct TerminalGridHit;
// The diff tab's pointer queries (diff/diff_pointer.h).
struct DiffRightOffset;
enum class FollowedOpening : uint8_t;
enum class SelectionUnit : uint8_t;
// The history list's scroll figures (git/log/list_scroll.h).
struct GitLogListScroll;
// The Shortcuts page laid out (settings/keys_page.h).
struct KeysPageLayout;
// A text a closing window could not keep (workspace/unkept_texts.h).
struct UnkeptText;
struct BlockReveal;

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
std::vector<std::filesystem::path>
derive_recent_paths(std::span<const std::optional<std::filesystem::path>> tab_paths,
                    std::optional<size_t> active);

// The remote operations of the commit panel; Sync is its sync button's.
enum class GitRemoteOp : uint8_t { Fetch, Push, Pull, Continue, Abort, Sync };

// A new window's documents (app/state/window_documents.h).
struct WindowDocuments;

struct App {
    // The window's records live in a block of their own (app/app_records.h),
    // so that this header names their types without defining them: each
    // member below declared as a reference is one of them.
    App();
    App(App&& other) noexcept;
    App& operator=(App&& other) noexcept;
    ~App();
    std::unique_ptr<AppRecords> window_records;

    // What follows comes in one block per room: each block's methods are
    // defined in the folder its banner names (scripts/check-layers holds
    // that), and a group inside it headed by a source names where those are.

    // ======== app/: the window's life cycle, its events and jobs, update and the instance ========
    // ---- Life cycle (app/): the record (app_new.cpp), its window
    // (window_creation.cpp, window_show.cpp), its events
    // (window_events.cpp), its timed work (timed_work.cpp) and its closing.

    // Builds a window's record; no input or output, no thread, no window.
    static App create(WindowDocuments documents, std::optional<shell::LoopProxy> proxy, BenchRun bench,
                      config::Settings settings);
    static App create(std::optional<shell::LoopProxy> proxy, BenchRun bench, config::Settings settings);
    uint32_t window_id = 0;
    std::shared_ptr<AppShared>& shared;
    std::optional<shell::LoopProxy>& proxy;
    std::shared_ptr<shell::NativeWindow>& native_window;
    std::optional<render::WindowRenderer>& renderer;
    bool hidden = false;
    bool occluded = false;
    bool quit_confirmed = false;
    bool close_resume = false;
    PendingClose& pending_close;
    uint64_t settings_generation = 0;
    uint64_t applied_generation = 0;
    bool needs_redraw = true;
    uint64_t frames_drawn = 0;
    std::chrono::nanoseconds& frame_interval;
    std::optional<Instant>& next_frame_at;
    float scale_factor = 1;
    bool window_focused = true;
    // Taken by window creation: a position for the window and a font set
    // shared from the window it was opened from.
    std::optional<std::pair<int32_t, int32_t>>& window_position;
    std::optional<render::FontSetRef>& font_state;
    // The first window's font discovery, started before the window system
    // loads; taken by window creation when no font set is shared.
    std::optional<render::PendingFontDiscovery>& pending_fonts;
    bool login_capture_submitted = false;
    void handle_window_event(const shell::WindowEvent& event);
    void handle_user_event(UserEvent& event);
    // Timed work before the loop sleeps: the earliest instant it must wake.
    std::optional<Instant> before_wait();
    // Closing (workspace/close_flow.cpp): what backups cannot keep is asked
    // about in the save question, whose answer continues the close.
    // The caret shows at once and its blink starts over.
    void restart_caret_blink();
    void record_recent_folder();
    void first_frame();
    void bring_back_window();
    static void set_window_title(shell::NativeWindow* window, std::string_view title);

    // ---- Events and jobs: what jobs, worker threads and dialogs hand the
    // window (app/event_dispatch.cpp), the jobs it starts (app/jobs.cpp)
    // and the results it takes in (app/job_results.cpp).
    // The job results: drains the event's channel.
    void on_job_result(UserEvent& event);
    // After a save, the parties that follow a file, in their order
    // (app/after_save.cpp): the file holds the document's text now; a
    // background save ended, `written` when it wrote the document's file.
    void after_file_written(uint64_t document);
    void after_background_save(uint64_t document, bool written);
    // The channels jobs report on, and the generations their results must
    // carry to count.
    ResultChannels& results;
    JobGenerationSet& job_generations;
    // What document jobs started with `editor::start_job` call when they
    // have sent their result: a posted `FileResultsReady`. None without a
    // loop proxy (the job then runs at once).
    std::optional<platform::MainWake> main_wake() const;
    // Standard input's document takes what the reader sent
    // (app/stdin_document.cpp).
    void apply_stdin_chunks();
    // The "-" document while standard input fills it.
    std::optional<StdinDocument>& stdin_document;

    // -- app/redraw.cpp --
    // Where the benchmark lines go.
    std::ostream*& bench_output;
    uint64_t frames_presented = 0;
    void redraw();
    void expire_timed_states(Instant now);
    void update_panel_flags();
    bool animating(Instant now) const;

    // -- app/window_controls.cpp --
    // A window button the program draws.
    void on_close_requested(WindowButton button);

    // -- app/window_events.cpp --
    // The window gained or lost the keyboard focus.
    void focus_gained();

    // ======== frame/: the chrome and its layers: top bar, tab strip, status bar, start page, notices, dialogs, popups, tooltips ========
    // ---- Appearance (frame/theme_apply.cpp, frame/fonts.cpp).
    config::ThemeMode& theme_mode;
    const render::Theme*& theme;
    FontSizes& fonts;
    render::FontMetrics& ui_font_metrics;
    render::FontMetrics& editor_font_metrics;
    float editor_char_width = 0;
    bool commit_tree = false;
    void apply_system_theme(config::ThemeMode mode);
    void apply_theme(bool dark);
    // None on success, else the text to show.
    std::optional<std::string> reload_fonts();
    std::optional<std::string> reload_fonts(const render::FontSources& sources);
    void apply_font_metrics(float editor_font_size, float ui_font_size);

    // ---- Frame: its state between frames (frame/paint/draw_frame.cpp,
    // frame/notices.cpp); the redraw itself is app/'s (app/redraw.cpp,
    // app/upkeep.cpp).
    FrameState& frame;
    PanelFlags& panel_flags;
    Notices& notices;
    TabStripState& tab_strip;
    ScrollbarFades& scrollbars;
    // Overlays animating out after they closed.
    ClosingSnapshots& closing_snapshots;
    std::optional<std::filesystem::path>& hovered_file;
    std::optional<std::string>& deferred_error;
    std::vector<HitRect>& sidebar_hits;
    std::vector<HitRect>& status_hits;
    std::vector<HitRect>& editor_hits;
    // Painters of the views that later work provides: each logs its call
    // while `log_painters` is on, so the order of the layers can be checked.
    bool log_painters = false;
    std::vector<std::string_view>& painter_log;
    // Upkeep's record of the previous active documents, for preview release.
    std::array<std::optional<uint64_t>, 2>& preview_keep;
    void draw_frame(render::Canvas& canvas);
    // An information notice for 4 s.
    void show_notice(std::string_view text);
    void show_notice_owned(std::string text);
    // An error notice for 5 s, without a button; while the window is
    // unfocused it waits for the focus.
    void show_error_notice(std::string text);
    // Beside the active tab's caret for 3 s; without a tab, a notice.
    void show_editor_hint(std::string text);
    // The hint is shown: its tab is the active one.
    bool hint_visible() const;
    // A notice that offers `offer` and stays until another replaces it;
    // its serial.
    uint64_t show_question_notice(std::string text, NoticeOffer offer);
    // The banner of a question notice, one line at the top of the editor
    // area naming the key that answers it (frame/notice_banner.cpp).
    void draw_notice_banners(render::Canvas& canvas);
    // The modal question (frame/dialog.cpp): at most one; opening another is
    // refused with a notice (false). Answering is the only way it closes.
    std::optional<ConfirmDialog>& dialog;
    bool open_dialog(ConfirmDialog question);
    // Closes the dialog, then hands the event its answer gives for the
    // button to handle_user_event. Nothing without a dialog.
    void answer_dialog(uint64_t index);
    // A key pressed while the dialog is open; it takes every key.
    void dialog_handle_key(const shell::KeyEvent& key, bool ctrl);

    // ---- Window chrome (frame/paint/tab_strip.cpp, frame/paint/top_bar.cpp,
    // editor/paint/editor_area_kind.cpp, frame/paint/start_page.cpp, frame/paint/status_bar.cpp;
    // what the pointer finds on them, input/hit_testing.cpp).
    TopBarState& top_bar;
    StartPageState& start_page;
    StatusBarState& status_bar;
    EditorAreaKindState& editor_kind;
    void draw_tab_strip(render::Canvas& canvas);
    // The view-mode switch, the link button and the sidebar toggle.
    void draw_top_bar_buttons(render::Canvas& canvas);
    void draw_window_controls(render::Canvas& canvas);
    void draw_start_page(render::Canvas& canvas);
    void draw_status_bar(render::Canvas& canvas);

    // ---- Floating layers, above the panels in the frame's order.
    // The error notice, the disk-conflict bar and the merge card
    // (frame/paint/notice_box.cpp, frame/paint/conflict_bars.cpp), with what they record.
    FloatingBars& bars;
    void draw_notices(render::Canvas& canvas);
    void draw_disk_conflict_bar(render::Canvas& canvas);
    void draw_merge_card(render::Canvas& canvas);
    // The change popup (git/change_popup_view.cpp) over the change markers'
    // tables, and the caret hint (editor/paint/caret_hint.cpp).
    git::ChangeMarkerState& change_markers;

    // -- frame/notices.cpp --
    // The editor hint starts closing: at once without a window.
    void close_editor_hint();
    // A notice that stays until the next one replaces it or a key clears it.
    void show_lasting_notice(std::string text);

    // -- frame/paint/draw_frame.cpp --
    // Logs a painter's name while `log_painters` is on.
    void log_painter(std::string_view painter);

    // -- frame/paint/overlay_layer.cpp --
    // The overlays (frame/paint/overlay_layer.cpp): the prompt, quick open and the
    // fading places list; then the modal layer, true when a dialog is shown.
    std::optional<GitForm>& git_form;
    void draw_overlay_layer(render::Canvas& canvas);
    bool draw_modal_layer(render::Canvas& canvas);
    void track_overlay_transition(size_t slot, bool visible);
    void paint_with_open_animation(render::Canvas& canvas, size_t slot, const Rect& rect, float radius,
                                   platform::FunctionRef<void(render::Canvas&)> painter);

    // -- frame/paint/popup_layer.cpp --
    // The context menu and the confirmation dialog (frame/paint/popup_layer.cpp,
    // frame/paint/confirm_dialog.cpp); the open menu is `context_menu`.
    void draw_popup_layer(render::Canvas& canvas);

    // ======== input/: keys, commands, the pointer's routing and the menu framework ========
    // ---- Keys, typed text and the pointer (input/key_routing.cpp,
    // input/shortcut_dispatch.cpp, input/keyboard_navigation.cpp,
    // input/pointer_target.cpp).
    InputState& input_state;
    Focus focus = Focus::Editor;
    // Origin of the caret's blink phases: every key press, edit, caret move
    // and focus gain sets it to now.
    Instant& caret_blink_start;
    void handle_key_input(const shell::KeyInput& input);
    void handle_ime_input(const shell::ImeInput& input);
    // True when the key bindings took the key (a command acted, a two-key
    // chord started or ended).
    bool handle_shortcut_key(const KeyChord& chord);
    // The focused element's own keys, for a key no binding took.
    void editor_tab_handle_key(const shell::KeyEvent& key, bool ctrl);
    void tree_handle_key(const shell::KeyEvent& key);
    void quick_open_handle_key(const shell::KeyEvent& key, std::string_view text, bool ctrl);
    // The click count of a press: 1, 2 or 3, cycling for quick repeats at
    // one place.
    uint8_t note_click(float x, float y);

    // ---- Window input routing: keys (input/key_routing.cpp), typed text
    // (input/ime_routing.cpp), presses (input/press_routing.cpp), releases
    // (input/release_routing.cpp), the wheel (input/wheel_routing.cpp),
    // dropped files (input/drop_routing.cpp) and the window's own controls
    // (app/window_controls.cpp).

    // Pointer buttons: presses (input/press_routing.cpp) and releases
    // (input/release_routing.cpp). Buttons other than the left one go to
    // the dialog, the menu, history, the terminal, context menus and the
    // middle-button close; a left press goes by what lies under it; a
    // release ends what the press began.
    void handle_button(const shell::Button& button);
    void handle_release(PointerButton button);
    // Tabs, previews and the start page.
    std::optional<size_t> tab_bar_hit_test(float x, float y) const;

    // ---- Commands (input/command_executor.cpp, a file per group).
    // True when the command acted, false when it declined.
    bool run_command(Command command);
    void open_command_palette();
    void focus_sidebar();
    // Runs `edit` in the tab of the work-tree file a diff tab follows, then
    // brings the diff tab back in front, followed, with the caret in view.
    void edit_through_comparison(uint64_t comparison, size_t file_tab, const std::function<void()>& edit);
    void copy_one_path(const std::filesystem::path& path, bool relative);
    // Operations of the rooms, each declared once below under the room that
    // owns it and defined in that room's folder.

    // Git: the repository, its status and the running operation
    // (git/discovery.cpp, git/status_results.cpp, git/trust_question.cpp,
    // git/operations.cpp).
    GitState& git;

    // The commit panel: its change list (git/commit_list.cpp), painting
    // (git/paint/commit_panel_view.cpp) and actions (git/commit_actions.cpp).
    CommitPanel& commit_panel;

    // Git.
    GitViewState& git_view;
    // The commit message and the history filter (input/owner_field_keys.cpp).
    GitTextFields& git_fields;
    // Blame annotations (git/blame_results.cpp takes the blame channel's
    // results).
    BlameState& blame;

    // ---- Text fields (input/field_keys.cpp).
    // The field the focus names; none for a focus without one.
    TextField* field_of_focus();
    // The editing keys of the focused field; `key_text` is the key's text
    // without Shift.
    void text_field_shortcut(const shell::KeyEvent& key, std::string_view key_text, bool ctrl);
    // The focused field's live reaction to a change of its text.
    void field_changed();
    // A caret move of the focused field: forward (bit 0), extend (bit 8),
    // the MoveKind in bits 16 to 23.
    void focused_field_op(uint32_t flags);
    // Redo in the focused field.
    void after_focused_field_edit();
    // How many live reactions ran, so that the wiring of a field can be
    // checked whatever its reaction does.
    uint64_t live_reactions = 0;
    // The project search's restart after typing in its fields, counted by
    // before_wait.
    SearchRestart& search_restart;

    // ---- Pointer: what lies under it (input/hit_testing.cpp,
    // input/pointer_target.cpp), its moves and drags (input/pointer_move.cpp,
    // input/drags.cpp, input/text_drags.cpp), its presses
    // (input/press_routing.cpp, input/press_handlers.cpp), the cursor shape
    // (input/cursor_shape.cpp) and presses in editor text
    // (input/editor_press.cpp).
    PointerState& pointer;
    PointerHits& hits;
    // Hit testing: the window-level region under a point, and the hover
    // target the region maps to (captured by drags and menus).
    WindowRegion window_region_at(float x, float y) const;
    PointerTarget pointer_target_at(float x, float y) const;
    // Records the hover target: a new one restarts the hover instant.
    void set_pointer_target(const PointerTarget& target);
    // Hover and cursor shape again for the last pointer position.
    void refresh_hover();

    // Moves: hover, then the drag in progress.
    void handle_pointer_move(float x, float y);
    // The scrollbar strip under a point and the grab offset in its thumb.
    std::optional<ScrollbarHit> scrollbar_hit(float x, float y) const;
    // Scrolls the active editor while y lies above or below its text; true
    // when it scrolled.
    bool drag_autoscroll_step(float y);
    // A text drag must keep scrolling (frames keep coming while it does).
    bool editor_autoscroll_pending() const;

    // Presses: the primary button's dispatch on the region under it.
    void press_region(const WindowRegion& region, float x, float y);
    // The top band: a double press toggles maximised, else the window moves.
    void title_bar_press(float x, float y);
    void find_bar_press(float x, float y);
    void quick_open_press(float x, float y);
    // The sidebar's element under a point; none outside the sidebar.
    std::optional<PointerTarget> sidebar_target_at(float x, float y) const;
    void sidebar_panel_press(float x, float y);
    // The focus of the text field under a point.
    std::optional<Focus> field_focus_at(float x, float y) const;
    void tree_press(float x, float y);
    void settings_page_press(float x, float y);
    // The disk-conflict buttons.
    void disk_conflict_action(DiskConflictAction button);

    // Cursor shapes: recomputed for the last pointer position, sent only
    // when changed.
    void apply_cursor_icon();
    // The point lies on the notice, the merge card or the disk-conflict bar.
    bool overlay_hit(float x, float y) const;

    // Presses in editor text and column selections.
    void editor_press(float x, float y);
    void start_box_selection(float x, float y);

    // ---- Context menus (input/context_menu/): the open menu with its
    // popup (painted by frame/paint/popup_layer.cpp); opening a menu by kind
    // (menus.cpp, git_menus.cpp) and from a secondary press or a button
    // (present.cpp); the popup's keys, presses, wheel and pointer
    // (popup_input.cpp); carrying the chosen action out (run.cpp).
    std::optional<OpenMenu>& context_menu;
    // -- opening menus --
    // Builds the kind's entries, replaces any open menu and opens the popup
    // at (x, y); opens nothing when the kind's document, tab or terminal is
    // gone.
    void build_context_menu(MenuKind kind, float x, float y);
    // The sidebar's title button (folders and worktrees) and branch pill.
    void open_sidebar_menu_primary();
    void open_sidebar_menu_secondary();
    // A secondary press: the menu of what lies under (x, y).
    void open_context_menu_at_pointer(float x, float y);
    // The window's recent folders, most recent first, and one's item texts.
    MenuItemTexts recent_folder_menu_item(uint64_t index) const;
    // -- the popup --
    // A key, a press of any button and a wheel turn while a menu is open;
    // whether a point lies over one of its levels.
    MenuChoice menu_key(const shell::KeyEvent& key);
    MenuChoice menu_click(float x, float y);
    bool menu_contains(float x, float y) const;
    void menu_wheel(float x, float y, float dy);
    void on_menu_choice(MenuChoice choice);
    void close_context_menu();
    // -- running actions --
    void run_menu_action(const MenuAction& action);
    void run_tree_item_action(const MenuAction& action, const std::optional<std::filesystem::path>& target);
    void run_tab_item_action(const MenuAction& action, uint64_t document);
    void run_editor_menu_item(const MenuAction& action, uint64_t document);
    void run_terminal_item_action(const MenuAction& action, bool block_flag, uint32_t block);
    // The path lies inside the window's folder.
    bool has_workspace_relative_path(const std::filesystem::path& path) const;
    // The path lies inside the window's repository, as given or resolved.
    bool path_in_repository(const std::filesystem::path& path) const;
    // The first and last tab positions a tab menu's actions span.
    std::pair<size_t, size_t> tab_selection_span(uint64_t document, size_t position) const;

    // ---- The active document's scrolled part, for the editor's scrolling
    // (input/scrollbar_geometry.cpp).
    // The active document tab's scrolled part: the editor area, below the
    // header band of history log and diff tabs.
    Rect document_scroll_view() const;

    // -- input/owner_field_keys.cpp --
    void text_field_input(const shell::KeyEvent& key, std::string_view text, bool ctrl);

    // -- input/settings_page_keys.cpp --
    // The shortcuts page's recorder on (the search field emptied) or off.
    void toggle_key_recording();
    KeysPageState& keys_page;
    SearchFields& search_fields;

    // -- input/wheel_routing.cpp --
    // The wheel (input/wheel_routing.cpp) scrolls the first area under the
    // pointer in place; a dropped file (input/drop_routing.cpp) goes to the
    // terminal, into a tree folder, or opens.
    void handle_wheel(const shell::Wheel& wheel);
    void handle_dropped_file(const std::string& path);

    // ======== editor/: the editor pane ========
    // ---- The editor pane (editor/edit_apply.cpp, editor/editor_area.cpp).
    bool caret_visible = true;
    // Records the active caret in the location history when it moved.
    void record_location();
    // Scratch of the editor painter, reused from frame to frame.
    std::vector<char32_t>& row_chars;
    std::vector<syntax::Token>& row_tokens;
    // The active tab's document, if any.
    editor::Document* active_document();
    const editor::Document* active_document() const;
    // Carries the action out on the active document, keeps the caret in view
    // and restarts its blink; a refusal is shown as a notice.
    void apply_edit_action(editor::EditAction action);
    // Columns of a tab stop in a document.
    uint64_t document_tab_width(const editor::Document& doc) const;
    void draw_editor_area(render::Canvas& canvas, size_t tab);
    // What the editor area's painting keeps from frame to frame: its caches
    // and the hit lists pointer handling reads (editor/paint/paint_caches.h);
    // made by the first frame.
    std::shared_ptr<EditorPaintCaches>& editor_paint;
    // Navigation (editor/navigation, editor/definition): the location
    // history, work waiting for documents to load, the key path cache, the
    // places popup and the folder-wide place search (none while idle).
    NavigationState& navigation;
    std::vector<AfterLoadAction>& after_load_actions;
    std::shared_ptr<KeyPathState>& key_paths;
    std::shared_ptr<PlacesPopup>& places_popup;
    std::shared_ptr<PlaceSearch>& place_search;
    void go_to_line_column(uint64_t line, uint64_t column);
    void go_to_line_centered(std::optional<LineColumnTarget> target);
    void restore_scroll_after_preview();
    void report_word_wrap();
    std::optional<std::string> key_path_at_caret();
    std::vector<BreadcrumbSegment> breadcrumb_segments() const;
    // Runs the work waiting for the active document once it has loaded, and
    // drops the work of documents closed meanwhile.
    void apply_pending_locations();
    std::optional<std::string> identifier_at_caret();
    void open_place(const navigation::Place& place, std::string_view name);
    void advance_place_search();
    std::string active_document_title() const;
    // The unsaved texts of the open documents, which searches read instead
    // of their files (editor/definition/place_search.cpp).
    workspace::OpenDocumentTexts snapshot_open_documents() const;

    // ---- Editor pane: edit actions at every cursor (editor/edit_apply.cpp,
    // editor/multi_cursor_edit.cpp).
    // The clipboard, the fold animation, the painted sticky rows and the
    // find bar's search (editor/state/editor_pane.h).
    EditorPane& pane;
    // [edit actions]

    // ---- Editor pane: clipboard, copy and paste (editor/clipboard.cpp,
    // editor/paste.cpp).
    // True when the clipboard took the text. `whole_line`: the text is whole
    // lines, which a paste at empty carets puts above their lines.
    bool set_clipboard_text(std::string text, bool whole_line = false);
    // The clipboard's text; none without a clipboard, without text, or for
    // bytes that are not text.
    std::optional<std::string> read_clipboard();
    // The clipboard's image as PNG bytes; none without one, or when what it
    // offers is no image it can read.
    std::optional<std::string> clipboard_png() const;
    void copy_selection(bool cut);
    void paste();
    // Pastes `text`; `select` (chars of `text`) becomes the primary
    // selection afterwards.
    void paste_text_selecting(std::string text, std::optional<std::pair<uint64_t, uint64_t>> select);
    // [clipboard]

    // ---- Editor pane: scrolling and caret reveal (editor/scroll.cpp),
    // pointer selection and sticky rows (editor/pointer_select.cpp), go to
    // line (editor/go_to_line.cpp).
    void clamp_active_editor_scroll();
    void reveal_caret();
    float max_scroll_rows() const;
    void animated_scroll_y(float previous_row);
    void reveal_caret_keep_scroll();
    std::optional<uint64_t> editor_offset_at_point(float x, float y) const;
    Rect editor_text_rect() const;
    float scroll_extent_px() const;
    std::optional<std::pair<uint64_t, uint64_t>> box_point_at(float x, float y) const;
    void drag_box_select(float x, float y);
    void drag_select_to(float x, float y);
    std::optional<StickyRowHit> sticky_row_at(float x, float y) const;
    void press_sticky_row(uint64_t line, uint64_t row, float x);
    void open_go_to_line();
    // Puts the active document's caret at a zero-based line and column.
    void go_to_location(uint64_t line, uint64_t column, uint64_t length = 0);
    // The scroll row a document shows now: its animation's eased value while
    // one runs for it, else its `scroll_y`.
    float shown_scroll_y(const editor::Document& doc) const;
    // Puts a line at `fraction` of the view (animated); with
    // `only_if_needed`, a line already in view stays where it is.
    void scroll_line_into_view(uint64_t line, bool only_if_needed, float fraction);
    // Rows of sticky scope headers a caret on `line` must stay below.
    uint64_t caret_margin_rows(uint64_t line);
    void open_prompt_overlay(PromptKind kind, TextField field);
    // "line[:column]" counted from 1, as typed in the go-to-line prompt.
    void open_location_spec(std::string_view text);
    // Zero-based line and column in chars; `length` chars after it selected.
    void go_to_char_offset(uint64_t line, uint64_t column, uint64_t length);
    // [scroll]

    // ---- Editor pane: folding (editor/folding.cpp) and multiple cursors
    // (editor/cursors.cpp).
    void fold_command(FoldCommand command, uint8_t level);
    std::optional<uint64_t> gutter_fold_marker_at(float x, float y) const;
    void toggle_fold_at_line(uint64_t line);
    void unfold_line(uint64_t line);
    void add_cursor_vertical(bool below);
    void add_next_occurrence(bool move_last);
    void select_all_occurrences();
    void keep_primary_cursor();
    void add_cursors_to_line_ends();
    void cursor_history_step(bool forward);
    void column_select(int64_t columns, int64_t lines);
    // True when it acted.
    bool toggle_cursor_at(uint64_t offset);
    // [folding and cursors]

    // ---- Editor pane: the find bar (editor/find_bar.cpp and its kin).
    void open_find_bar(bool replace);
    void find_step(bool forward);
    void replace_one();
    void replace_all();
    bool select_all_matches();
    void find_bar_action(FindBarButton action);
    // The live reactions of the find and replace fields, and the search run
    // again from the selection.
    void set_find_query(std::string_view text);
    void set_find_replacement(std::string_view text);
    void find_in_file_tab();
    // The common step to the match at or after (before) a position; a step
    // that an unfinished search can't decide yet waits for a later frame.
    void step_to_match(bool previous);
    void close_find_bar();
    // The word at the caret or a short one-line selection, to search for.
    std::optional<std::string> seed_find_query() const;
    // Once per frame: the search advances a slice and a waiting step runs.
    void refresh_find();
    // The search is still running for the open bar or a waiting step.
    bool find_search_running() const;
    // [find bar]

    // -- editor/merge_view.cpp --
    // The merge-conflict view is shown; its keys, true when it
    // took the key (editor/merge_view.cpp).
    bool merge_view_active() const;
    bool merge_view_handle_key(const shell::KeyEvent& key);
    // The point lies on the merge card; its wheel (editor/merge_view.cpp).
    bool merge_card_hit(float x, float y) const;
    void merge_view_scroll(float dx, float dy, float x, float y);
    void merge_view_drag(float x, float y);                // the merge-conflict view's drag
    bool merge_view_header_at(float x, float y) const;                 // merge view: its header band
    std::optional<size_t> merge_view_card_at(float x, float y) const;  // merge view: the card there
    void merge_view_select_card(size_t card);                          // the card current, its state reset
    std::optional<uint64_t> merge_view_row_at(float x, float y) const; // merge view: the list row there
    void merge_view_scroll_to(float x, float y, bool extend);          // the list position there, applied

    // -- editor/navigation/bookmarks.cpp --
    // A bookmark on the caret's line added, removed or flipped;
    // the active document's line endings, encoding and language.
    enum class BookmarkOp : uint8_t { Remove = 0, Add = 1, Toggle = 2 };
    void toggle_bookmark(BookmarkOp op);
    void change_line_endings(core::LineEnding ending);
    void save_with_encoding(editor::TextEncoding encoding);
    void set_document_language(const syntax::Language& language);

    // -- editor/navigation/breadcrumb.cpp --
    void open_breadcrumb_menu(uint64_t segment);

    // -- editor/navigation/deferred_actions.cpp --
    // Places a deferred location action (editor/navigation/
    // deferred_actions.cpp): queued while the active document loads, else
    // run at once.
    void place_location_action(DeferredLocationAction action);

    // -- editor/navigation/symbols_and_wrap.cpp --
    void open_symbol_picker();
    void go_to_definition();
    void find_references();
    void navigate_history(bool forward);
    void set_indent_style(bool tabs);
    void convert_indentation(bool tabs);
    void detect_indentation();
    void open_status_bar_menu(StatusSegment segment);
    void open_language_menu();
    void toggle_bookmark();
    void jump_to_bookmark(bool next);
    void list_bookmarks();
    void clear_bookmarks();
    void copy_key_path();
    void merge_view_select_all();

    // -- editor/paint/caret_hint.cpp --
    void draw_caret_hint(render::Canvas& canvas);
    // Where a char offset of the active document shows: its caret's x and
    // its line's top; none when it is off screen (editor/paint/caret_hint.cpp).
    struct CaretSpot {
        float x = 0, line_top = 0;
    };
    std::optional<CaretSpot> active_cursor_position(uint64_t offset, float line_height) const;

    // -- editor/paint/editor_area_kind.cpp --
    // The active tab's view, else the start page or the welcome; then the
    // split preview pane.
    void draw_editor_area_by_kind(render::Canvas& canvas);

    // -- editor/paint/find_bar.cpp --
    // The find bar (editor/paint/find_bar.cpp) over the find state the find
    // commands keep.
    FindState& find;
    void draw_find_bar(render::Canvas& canvas);

    // -- editor/paint/places_popup.cpp --
    // The places list in the picker's rectangle
    // (editor/paint/places_popup.cpp): the query caret's area it reports.
    std::optional<ImeArea> draw_places_popup(render::Canvas& canvas, const Rect& rect,
                                             std::optional<size_t> hovered_row, bool caret_shown);

    // -- editor/paste/clipboard_files.cpp --
    // Whether the clipboard offers anything a paste can take
    // (editor/paste/clipboard_files.cpp).
    bool clipboard_can_paste() const;

    // -- editor/paste/tree_clipboard.cpp --
    void on_paste_job_done(PasteResult result);
    void cut_tree_items(std::span<const std::string> paths);
    void copy_tree_items(std::span<const std::string> paths);
    bool tree_path_is_cut(std::string_view path) const;
    void paste_clipboard_as_file();

    // ======== workspace/: the folder, tabs, saving, the file tree, quick open and search ========
    // ---- Documents and folder: the tabs, and the folder's file tree with
    // its root as the window's folder (set together).
    editor::DocumentList& documents;
    std::optional<workspace::FileTree>& file_tree;
    TreeViewState& tree_view;
    // The file tree's commands (workspace/tree/): the rest of the name box,
    // an outside file's drop target and the trash. A new file named after a
    // suggestion (its base name selected) with the content given; a path
    // relative to the tree's root (lossy; none outside it and for the root);
    // the folder a drag of `paths` may move (or copy) into at a point; the
    // desktop's trash.
    TreeCommandsState& tree_commands;
    void new_tree_file_with_content(std::string suggested_name, std::string content);
    std::optional<std::filesystem::path> tree_drop_target(std::span<const std::filesystem::path> paths, bool copy,
                                                          float x, float y) const;
    platform::ErrorOr<void> trash_with_desktop(const std::filesystem::path& path);
    std::optional<std::filesystem::path>& folder;
    std::vector<std::filesystem::path>& recent_paths;
    // Folder lifecycle (workspace/folder_lifecycle.cpp): a folder opens
    // here, raises the window that shows it, or switches this window's
    // folder once its tabs may close; loading makes it the folder and
    // restores its session; closing drops it and what belonged to it.
    void open_folder(const std::filesystem::path& path);
    void load_folder(const std::filesystem::path& path);
    // The terminals of the folder's session, for a window that starts with
    // its folder already made (a plain start reopening the last one).
    void restore_folder_terminals();
    void close_folder();
    void clear_folder_state();
    // Recent folders and the start page (workspace/recent_folders.cpp;
    // `start_page_action`, `open_recent_in_new_window` and
    // `apply_trust_answer` are declared beside their callers).
    // The folder's watch (workspace/watch/folder_watch.cpp).
    void start_folder_watch();
    // Switches the sidebar to a view, sliding from the one it showed.
    void set_sidebar_search_shown(SidebarView view);
    void note_recent_file();
    // A one-off process (app/one_off_window.cpp): the documents whose tabs
    // it waits for (`zand -w`); the window closes once none is left.
    std::optional<std::set<uint64_t>>& wait_ids;
    // Closes tabs whose close was agreed to.
    void close_tabs_by_id(std::span<const uint64_t> ids);
    // Folder lifecycle, continued (workspace/folder_lifecycle.cpp): the
    // switch to another folder once the close flow agreed to it, and the
    // tabs a switch or a close of the folder lets go of.
    void switch_folder(const std::filesystem::path& path);
    FolderWatchState& folder_watch;
    // Timed work of the workspace:
    // the project search runs and takes in its new results; the tree drag
    // and a foreign file's drop target follow the pointer; a dragged tab's
    // insertion slot; the folder's gathered changes are released.
    bool global_search_running() const;
    void poll_global_search();
    void tree_drag_move(float x, float y);
    void update_drop_target(float x, float y);
    void tab_drag_move(float x);
    // The folder watcher (workspace/watch/folder_watch.cpp): the gathered
    // changes released once their debounce passed.
    void release_watch_batch();

    // ---- Backups of unsaved documents (workspace/backups.cpp,
    // workspace/restored_backups.cpp) and the folder's session
    // (workspace/session.cpp).
    WindowBackups& window_backups;
    bool backups_out_of_date() const;
    void poll_backup_result(ReportWait wait);
    // Brings every backup up to date now, on this thread; the ids of the
    // documents whose backups are current on disk afterwards.
    std::set<uint64_t> backup_all_now();
    void drop_unkept_backups();
    // The periodic pass of the timed work; its pending deadline.
    std::optional<Instant> backup_step(Instant now);
    void apply_restored_backups(editor::RestoredBackups restored);
    void save_window_state();
    // Records the session when its tabs or active tab changed since it was
    // last recorded, a little after the change, so that a crash reopens
    // them; its pending deadline (workspace/session.cpp).
    std::optional<Instant> session_step(Instant now);
    // The file a pass that failed for the document left behind, until a
    // later write or a save removes it.
    std::map<uint64_t, std::filesystem::path>& failed_backup_files;

    // ---- The window's files (workspace/files/): disk checks and reloads
    // (file_results.cpp), disk conflicts (disk_conflicts.cpp), reopened
    // encodings (reopen_results.cpp), pending loads (loads.cpp).
    // The newest disk check or reload, and the newest reopen or disk-version
    // read, of each document; the newest load of each pending document.
    editor::JobGenerations& file_checks;
    editor::JobGenerations& file_reads;
    editor::JobGenerations& pending_loads;
    // Documents whose save job has not reported yet: their disk checks are
    // neither started nor applied.
    std::set<uint64_t>& saves_in_flight;
    // Takes every file result waiting, then starts the reloads, applies the
    // reopens and disk versions, refreshes the editor, shows one notice and
    // checks again what could not be reloaded.
    void drain_file_results();
    // One disk check of every open document whose path equals one of
    // `paths` (component by component) and has no save in flight.
    void check_documents_at(std::span<const std::filesystem::path> paths);
    // The disk-conflict bar's buttons on the active document.
    void resolve_disk_conflict(DiskConflictAction action);
    // Starts the read of the active tab's document when it is pending and
    // not being read yet.
    void load_active_tab_if_pending();
    // The anchor the next laid-out Markdown preview of its document
    // scrolls to.
    std::optional<PendingPreviewAnchor>& pending_preview_anchor;

    // ---- Opening paths and the file tree's rows (workspace/open_path.cpp,
    // workspace/tree_rows.cpp). The files of recently closed tabs, oldest
    // first, are kept by the tab strip below and renamed by saving.
    std::vector<ClosedTab>& closed_tabs;
    void tree_follow_active_tab();
    // Whether a pinned row, or else a plain row, lies under a window y.
    bool tree_pinned_row_at(float y) const;

    // ---- The tab strip: activation, selection, drags, closing and
    // reopening tabs (workspace/tabs/).
    // The close box of tab `index` was clicked: the strip holds that slot's
    // width until the pointer leaves the top bar, so the next tab's close
    // box comes under the pointer.
    void keep_tab_width(size_t index);

    // ---- Saving (workspace/saving/): the .editorconfig pass, background
    // saves of large documents and their results, renamed paths.
    // Saves asked for while the document's background save ran: the
    // automatic flag of the last one.
    std::map<uint64_t, bool>& resave_requests;
    // Documents whose "deleted from disk" notice was shown and still holds.
    std::set<uint64_t>& deleted_notices_shown;
    // Saves with the format steps that apply, else plainly.
    bool save_with_format_steps(uint64_t id);
    // Moves every record keyed by a path under `from` to `to`.
    void retarget_moved_path(const std::filesystem::path& from, const std::filesystem::path& to);

    // ---- Closing tabs, folders and windows (workspace/close_flow.cpp).
    // Quits the program from this window (the quit command).
    void request_window_close();
    // Saves the step's documents one by one, then carries the close out.
    void save_before_close(CloseStep step);

    // ---- Quick open (workspace/quick_open*.cpp) and the folder's file
    // index.
    void start_file_index(const std::filesystem::path& root);
    // Tells the index of files created, changed, moved (both paths) or
    // deleted, as absolute paths. Main thread: the index state is the
    // window's; the scan runs on the pool.
    void refresh_file_index_entry(std::vector<std::string> paths);

    // ---- What a closing window or process keeps of unsaved texts
    // (workspace/unkept_texts.cpp).
    // The last pass of a window that ends without a question: every backup
    // brought up to date (`App::backup_all_now`), then, for each modified
    // document a backup should keep (backups on, a backups folder) but none
    // does, one more try whose failure says why. What stays unkept. A window
    // that keeps no backups at all (hot exit off, a one-off process) asks, or
    // has asked, about its documents instead.
    std::vector<UnkeptText> last_backup_pass();
    // A window that ends alone without a question (another client destroyed
    // it): its last pass, and what that cannot keep named and written to the
    // private folder.
    void keep_texts_of_ending_window();

    // -- workspace/close_flow.cpp --
    void confirm_close_unsaved(CloseRequest request);
    // The answer of the save question of a close.
    void continue_close(CloseAnswer answer);
    // Carries the close out: the window hides, agrees to the quit, or
    // switches or closes its folder.
    void run_close(const CloseRequest& request);
    void request_close_tab(uint64_t document);
    void reopen_closed_tab();
    void cycle_tab(bool forward);
    void request_close_folder();
    void request_close_window();
    std::optional<std::filesystem::path> focused_item_path() const;
    void copy_paths(std::span<const std::filesystem::path> paths, bool relative);
    void copy_reference(bool absolute);
    void search_panel_command(SearchPanelControl command);
    void open_search_panel(bool replace);
    void request_replace_all();
    void step_search_result(bool forward);
    void start_tree_rename(const std::filesystem::path& path);
    void search_in_folder(const std::filesystem::path& path);
    void confirm_trash(std::span<const std::string> paths);
    void confirm_trash_path(const std::filesystem::path& path);
    void toggle_sidebar();
    void set_sidebar_visible(bool visible);
    void show_files_view();
    void open_path(const std::filesystem::path& path);
    void new_untitled_tab_command();

    // -- workspace/compare/compare_files.cpp --
    // A comparison of two files; a path's row shown in the tree; a tab made
    // active (loaded when pending).
    void compare_files(const std::filesystem::path& first, const std::filesystem::path& second);
    void reveal_in_tree(const std::filesystem::path& path);
    void activate_tab(size_t index);

    // -- workspace/files/disk_conflicts.cpp --
    void on_save_conflict_answer(uint64_t document, uint32_t answer);
    void reopen_with_encoding(uint64_t document, editor::TextEncoding encoding);

    // -- workspace/folder_lifecycle.cpp --
    // True when a window showing the folder was found.
    bool focus_window_with_folder(std::filesystem::path folder);
    void finish_tree_copy(TreeCopyResult result);
    void run_replace_all(uint64_t total);

    // -- workspace/quick_open.cpp --
    void close_quick_open();
    // Quick open (workspace/quick_open*.cpp): a query beginning with ">"
    // lists commands, "@" the active document's symbols, anything else the
    // folder's files.
    void open_quick_open();
    void present_quick_open();
    void update_quick_open_results();
    void quick_open_accept();
    void quick_open_move(int delta);

    // -- workspace/quick_open_index.cpp --
    void poll_file_index();
    void trash_entries(std::vector<std::filesystem::path> paths);
    void tree_drop(std::vector<std::filesystem::path> paths, std::filesystem::path destination);
    void open_folder_from_prompt(std::filesystem::path folder, bool new_window, bool remember);
    void arm_watch_debounce();

    // -- workspace/reopen_encoding.cpp --
    void confirm_reopen_with_encoding(uint64_t document, editor::TextEncoding encoding);

    // -- workspace/replace_in_files.cpp --
    // Replace in files (workspace/replace_in_files.cpp): the confirmation of
    // a Replace All, its one report, and what the replace jobs sent.
    void report_replace_all(ReplaceAllReport report, uint64_t total);
    void take_replace_results();

    // -- workspace/saving/save_command.cpp --
    // Saves the active document; a file changed on disk is asked about
    // first. A failure is shown and printed, and the document stays modified.
    void save_command();

    // -- workspace/saving/save_document.cpp --
    // A background save's outcome: the document takes the written file's
    // stamp (and its new large text when unedited), or the failure is
    // shown; a save asked for meanwhile runs now.
    void on_save_finished(SaveJobResult result);
    void apply_load_result(editor::LoadJobResult result);
    // Saves document `id`: to `target` (Save As) or its own path; an
    // automatic save says nothing on success; a large document may be
    // written in the background. False when refused or failed (said).
    bool save_document(uint64_t id, std::optional<std::filesystem::path> target, bool automatic,
                       bool background);
    // Applies every background save still running, waiting for each.
    void wait_for_saves_in_flight();

    // -- workspace/search_geometry.cpp --
    float search_results_max_scroll() const;
    // The search view's geometry and its result rows' actions.
    SearchPanelLayout search_results_layout() const;
    void click_result_row(size_t row);
    void dismiss_search_result(size_t row);
    void replace_result(size_t row);

    // -- workspace/search_keys.cpp --
    void search_panel_key(const shell::KeyEvent& key, std::string_view text, bool ctrl);
    void search_results_key(shell::KeyEvent::Kind kind, shell::NamedKey named);

    // -- workspace/search_start.cpp --
    // The project search: starts it over now.
    void start_global_search();

    // -- workspace/tabs/activation.cpp --
    bool active_tab_is_pristine() const;

    // -- workspace/tabs/closing.cpp --
    // A reopened tab's caret put back when the active document has that
    // path.
    void restore_reopened_tab_caret(const std::filesystem::path& path, uint64_t caret);
    void search_result_menu_action(const MenuAction& action, uint64_t row, bool file_heading);

    // -- workspace/tabs/tab_drag.cpp --
    void tab_click(size_t index, float x);
    void tab_context_menu();
    void start_page_action(uint64_t action, uint64_t value);
    void open_recent_in_new_window(uint64_t index);
    std::vector<uint64_t> dragged_tab_ids() const;         // the tabs a tab drag carries, in run order
    void tab_drag_slot_offset(uint64_t tab, float offset); // a tab slides by offset px into its slot

    // -- workspace/tabs/tab_shows.cpp --
    // What the active tab shows, asked of its document once
    // (workspace/state/tab_shows.h).
    TabShows active_tab_shows() const;

    // -- workspace/tree/tree_drag.cpp --
    // The file tree's and the tab strip's drags end without a drop.
    void end_tree_drag();
    void tab_drag_end();
    std::optional<std::filesystem::path> tree_drag_target_at(float x, float y) const;
    void apply_tree_copy(std::vector<std::filesystem::path> paths, const std::filesystem::path& target);
    const std::optional<std::string>& tree_external_drop_folder() const;

    // -- workspace/tree/tree_edit.cpp --
    // The row the tree's inline name box for a new entry takes.
    std::optional<size_t> tree_new_entry_row() const;
    void commit_tree_edit();
    std::optional<TreeCopyPlan> plan_tree_copy(std::span<const std::filesystem::path> paths, bool copy,
                                               float x, float y);
    std::optional<size_t> tree_name_edit_row() const; // the tree row the name box sits in
    // The tree's tools menu and tools, and a new entry's name box.
    void open_tree_tools_menu();
    void run_tree_tool(TreeTool tool);
    void new_tree_entry(bool is_file, TextField name, std::optional<std::string> content);

    // -- workspace/tree_rows.cpp --
    // Expands, collapses or toggles a folder row of the tree.
    void set_tree_folder_expanded(size_t row, FolderExpand mode);
    // A tree row's top as drawn, a running expand or collapse included
    // (workspace/tree_rows.cpp).
    TreeRowY tree_row_y(size_t row) const;
    // The tree's pinned ancestor rows, top to bottom, and what lies under a
    // window y (workspace/tree_rows.cpp).
    std::vector<PinnedTreeRow> tree_pinned_rows() const;
    TreeRowAt tree_row_at(float y) const;

    // -- workspace/watch/folder_watch.cpp --
    // Gathered folder changes, deleted files of tabs (ids in tab order), a
    // file dragged over the tree.
    void on_folder_changed();
    void on_deleted_on_disk(std::span<const uint64_t> tabs);
    void update_tree_hover();
    // Takes every tree listing waiting; once any changed the tree, its
    // scroll is clamped to the rows left and the window redrawn.
    void drain_tree_listings();

    // ======== sidebar/: the sidebar and its views ========
    // ---- The sidebar and its views (sidebar/paint/sidebar.cpp,
    // sidebar/paint/panel.cpp, sidebar/paint/tree_view.cpp), the tabs and
    // the top-bar prompt (workspace/paint/top_bar.cpp, workspace/paint/prompt.cpp).
    // The search panel's state; its fields are `search_fields`.
    SearchPanel& search_panel;
    SearchViewState& search_view;
    // What the prompt asks while `prompt_field` is open.
    PromptKind& prompt_kind;
    // -- file tree view --
    // What the tree painter asks of the workspace (sidebar/
    // tree_menu_row.cpp): the row whose
    // context menu is open, and the folder an outside file drag would drop
    // into; and whether a path is in the cut list (editor/paste/
    // tree_clipboard.cpp).
    std::optional<size_t> tree_context_menu_row() const;

    // ---- The sidebar's view buttons, for painting, tooltips and presses
    // (sidebar/view_buttons.cpp).
    // Each with the `SidebarView` it shows as its id.
    std::vector<HitRect> sidebar_view_buttons() const;

    // -- sidebar/overflow_label.cpp --
    // Measures with the frame's fonts: the renderer is lent to the canvas
    // while a frame paints.
    void overflow_label_prepass(render::FontSet& fonts);
    void draw_overflow_labels(render::Canvas& canvas);
    void draw_tree_drag_ghost(render::Canvas& canvas);

    // -- sidebar/tree_scroll.cpp --
    // Scrolls the tree's list so that `row` shows below its pinned ancestors
    // (sidebar/tree_scroll.cpp).
    void tree_scroll_row_into_view(size_t row);

    // ======== layout/: every rectangle of the window ========
    // ---- Layout inputs and results (layout/layout.cpp).
    LayoutMetrics& layout;
    bool sidebar_visible = false;
    float sidebar_width = 300;
    Animation& sidebar_animation;
    float sidebar_animation_from = 0;
    // The view shown, its switch and its header state (sidebar/state/sidebar_state.h).
    SidebarState& sidebar;
    bool client_decorations = true;
    std::optional<float>& split_ratio;
    bool find_bar_visible = false;
    bool replace_visible = false;
    QuickOpenState& quick_open;
    // The terminal panel (terminal/state/terminal_panel.h).
    TerminalPanel& terminal;
    std::optional<uint64_t>& last_wrap_columns;
    void relayout();
    std::optional<std::filesystem::path> active_html_path() const;

    // ======== git/: the repository: status, changes, commits, branches, history ========
    // ---- History tabs (git/log/).
    GitLogWindow& git_log;
    // -- the model, opening, paging and filters (git/log/model.cpp) --
    // The active tab's history, else none.
    GitLogTab* active_git_log_tab();
    const GitLogTab* active_git_log_tab() const;
    // The history tab with that document id (and its index), else none.
    GitLogTab* git_log_tab_by_id(uint64_t id, size_t* index = nullptr);
    // A filter that differs from the tab's: stale rows, list scroll 0, a
    // new first page.
    void set_git_log_filter(size_t tab, git::GitLogFilter filter);
    // The painter's paging: the next page when the list nears the end.
    void page_git_log_if_near_end(size_t tab);
    // -- the history channel's results (git/log/results.cpp) --
    void apply_git_log_page(git::GitLogPageResult page);
    void apply_git_commit_details(git::GitCommitDetailsResult result);
    void apply_git_compare_files(git::GitCommitFilesResult result);
    // -- selection, details, comparisons (git/log/selection.cpp,
    // git/log/compare.cpp, git/log/details.cpp, git/log/keys.cpp) --
    void jump_to_git_commit(size_t index);
    void start_git_commit_file_diff(uint64_t tab, size_t file);
    void open_first_commit_file_diff();
    void open_first_file_of_commit(size_t row);
    void git_log_tab_key(const shell::KeyEvent& key);
    void git_log_action(const GitLogTarget& target);
    // The changed file at that row of the details pane, and its tooltip.
    const git::GitChangedFile* shown_changed_file(size_t index) const;
    std::optional<std::string> git_details_file_tooltip(size_t index) const;
    // A commit file diff tab's next or previous file of its commit; false
    // when there is none.
    bool step_commit_file_diff(bool forward);
    // Copies the details pane's text selection; false when there is none.
    bool copy_git_details_selection();
    // -- operations on a commit (git/log/operations.cpp) --
    // A detached checkout or a hard reset asks first, where the window can
    // show a dialog; a stash drop (already asked about) starts at once.
    void confirm_git_log_op(GitLogOperation operation);

    // ---- Change markers and merge conflicts (git/changes.cpp,
    // git/merge.cpp).
    // The active document's hunks brought up to date now, on this thread.
    void ensure_change_hunks();
    // Next/Previous Change; false when the active document has no hunks.
    bool goto_change(bool forward);
    void revert_change_at_caret();
    void press_overview_mark(uint64_t hunk);
    // A press on the gutter strip opens the popup on the change there.
    void press_change_marker(float x, float y);
    void show_change_popup(size_t hunk);
    void change_popup_action(ChangePopupAction action);
    void change_popup_button(ChangePopupAction id);
    bool change_popup_open() const;
    void close_change_popup();
    // Hit testing: the hunk under the overview column or the gutter strip.
    std::optional<uint64_t> change_overview_mark_at(float x, float y) const;
    std::optional<uint64_t> change_marker_at(float x, float y) const;
    // Replies on the window's own HEAD-text and hunk channels join the
    // change markers' tables by the same rules.
    void apply_head_text_reply(git::GitHeadTextReply reply);
    void apply_change_hunks(editor::ChangeHunksResult result);
    // The merge-conflict regions of a tab's document, shared; the cache
    // holds the last document version asked for.
    ConflictCache& conflict_cache;
    std::shared_ptr<const std::vector<git::ConflictRegion>> conflict_regions(size_t tab) const;
    void merge_conflict_command(MergeAction action);
    // The conflict buttons' presses.
    void run_conflict_action(const ConflictActionRef& action);
    // Next/Previous conflict; false when the active document has none.
    bool goto_merge_conflict(bool forward);
    // Mark as Resolved waiting for its document's save to be on disk.
    std::optional<PendingMarkResolved>& pending_mark_resolved;
    void mark_resolved_after_save(uint64_t document, bool written);
    ChangePopupView& change_popup_view;
    void draw_hunk_popup(render::Canvas& canvas);
    // The tree's overflow label (sidebar/overflow_label.cpp): decided before
    // the frame paints, painted above the panels; the tree-drag ghost
    // (sidebar/paint/tree_drag_ghost.cpp).
    OverflowLabel& tree_overflow_label;
    // The change list's, decided and painted with it.
    ChangeListLabel& change_list_label;
    // The tooltip's text as the last frame built it (frame/paint/tooltips.cpp).
    TooltipText& tooltip_text;

    // What the quick-open painter reuses from frame to frame (workspace/paint/quick_open_view.cpp).
    QuickOpenPaint& quick_open_paint;

    // ---- The repository's parts that other rooms call (git/: git_jobs.cpp,
    // log/list_scroll.cpp, worktrees.cpp, commit_list.cpp).
    // The login environment a Git job of the window locates git with
    // (git/discovery.cpp).
    std::shared_ptr<tools::ToolEnvironment> git_job_environment() const;
    // Runs `body` (which sends its result) on a "zand-blocking" thread, or on
    // the worker pool when no thread can start, then posts `done` to the window.
    void start_git_job(std::move_only_function<void()> body, GitJobDone done) const;
    std::optional<GitLogListScroll> active_git_log_list_scroll() const;
    // The largest list scroll of a history tab, in rows.
    float git_log_max_scroll_rows(const GitLogTab& tab) const;
    // The default folder a new worktree for `name` would get ("…" stands in for
    // an empty name), shortened for display: relative to the folder that holds
    // the main worktree when no worktree root is set, else with "~" for the
    // home folder. Empty without a main worktree folder.
    std::string worktree_location_label(std::string_view name) const;
    // The change list's model, cached per (status generation, row version).
    std::shared_ptr<const CommitListModel> commit_list_build();
    std::vector<std::string> commit_list_paths_of_row(size_t row);
    // The panel's parts in the sidebar as `now` draws them (the message box
    // grows and shrinks animated).
    CommitPanelLayout commit_panel_layout(Instant now) const;

    // -- git/blame.cpp --
    // Blame annotations (git/blame.cpp): on and off for the active
    // document, git run when due, the column's width, lines and presses.
    void start_git_blame(uint64_t document);
    void toggle_blame();
    // After a blamed document was written: git runs again at once.
    void blame_after_save(uint64_t document);
    // 176 while the active document shows blame annotations, else 0.
    float blame_column_width() const;
    std::optional<git::BlameCommit> blame_line_at(uint64_t line) const;
    std::optional<uint64_t> blame_gutter_hit(float x, float y) const;
    void open_log_at_blame_line(uint64_t line);

    // -- git/commit_actions.cpp --
    // The commit and what goes with it (git/commit_actions.cpp).
    void confirm_rollback(std::vector<std::string> paths);
    void rollback_paths(std::vector<std::string> paths);
    void show_commit_panel();
    // A commit waiting for a background save of one of its files goes on
    // once every such save wrote its file, and is dropped when one failed.
    void commit_after_save(uint64_t document, bool written);
    // What the commit message's keys call: the commit button, and the
    // change list's first visible row selected with its file's diff opened.
    void commit_checked();
    void commit_list_select_first_visible();
    void commit_list_open_diff();
    // The commit view runs a recorded target of its panel.
    void commit_panel_action(const GitPanelTarget& target);

    // -- git/commit_list.cpp --
    void commit_list_pointer(shell::KeyEvent::Kind kind, shell::NamedKey named);
    float commit_panel_height() const;
    // The change list (git/commit_list.cpp).
    void commit_list_toggle_row(size_t row);
    std::vector<std::string> commit_list_selected_paths() const;
    void commit_list_open_diff(const std::string& path);
    void commit_list_toggle_selected(const std::string& path);
    void commit_list_select_range(size_t row);
    void commit_list_select_paths(std::vector<std::string> paths);
    void toggle_commit_entry(size_t entry);
    void toggle_commit_view_mode();
    void toggle_commit_group_checkbox(ChangeGroup group);
    void toggle_commit_directory_checkbox(size_t row);

    // -- git/commit_results.cpp --
    // One message of a result channel each; change hunks count only from
    // the document's newest change-marker job.
    void apply_commit_result(git::CommitPanelResult result);
    void apply_git_log_result(git::GitLogResult result);
    void apply_blame_reply(git::BlameReply reply);

    // -- git/create_form.cpp --
    // The create form (git/create_form.cpp): opened over everything else
    // (a second request is dropped), closed by its buttons, Escape, a press
    // outside or its operation's success. Its view is derived on every use;
    // submitting starts one operation and waits for it with "Creating…".
    void open_git_form(GitFormKind kind, std::optional<std::string> base_branch = std::nullopt,
                       std::string commit = {});
    void close_git_form();
    void set_git_form_base_branch(std::optional<std::string> branch);
    GitFormTarget git_form_target_at(float x, float y) const;
    void git_form_pointer(float x, float y);
    void git_form_key(const shell::KeyEvent& key, std::string_view text, bool ctrl);
    GitFormView git_form_view() const;
    void submit_git_form();

    // -- git/discovery.cpp --
    // Starts one status refresh, or marks `refresh_again` while one runs
    // (git/discovery.cpp).
    void refresh_git_status();
    // Finds the folder's repository (walking up for `.git`); on a change
    // resets everything of the old one and refreshes (git/discovery.cpp).
    void discover_repository();

    // -- git/git_menu_view.cpp --
    // What the menus read of Git (git/git_menu_view.cpp).
    GitMenuView git_state() const;

    // -- git/log/details.cpp --
    // True when the press starts a selection in the commit details
    // (git/log/details.cpp); the history tab's targets are `git_log_action`.
    bool git_details_press(uint8_t count, float x, float y);
    Rect log_details_pane() const;                                       // the history tab's details pane
    bool sidebar_shows_commit_view() const;           // the sidebar's commit view is the one shown
    void git_details_drag(float x, float y);               // the history log's details pane drag
    std::optional<Rect> commit_list_area() const; // the commit view's commit list
    // The history log's details pane has selectable text at a point.
    bool log_details_text_at(float x, float y) const;
    // The changed-file menu of the history's details pane: finds the file's
    // row and runs `commit_file_menu_action` (git/log/details.cpp).
    void commit_details_file_action(MenuActionTag action, const std::optional<std::filesystem::path>& file);
    enum class WorktreeWindow : uint8_t { This = 0, New = 1 };
    void open_worktree(size_t index, WorktreeWindow where);

    // -- git/log/model.cpp --
    // The active tab shows the history log (its keys are `git_log_tab_key`).
    bool history_log_shown() const;
    // The Git history view: filtered by its filter field's text.
    void filter_git_log_from_field();
    // A file's history; an operation on a branch or a stash of the
    // lists the menu showed; the branch menu's other actions; the commit
    // panel's and the history's menus; the history filters and the form's
    // base branch (none: all, or the current branch); worktrees by their
    // index in the repository's list.
    void open_file_history(const std::filesystem::path& path);
    void start_branch_op(BranchOp operation, git::GitBranchRef branch);
    void start_stash_op(StashOpCode operation, git::GitStash stash);
    void start_git_remote_op(MenuActionTag action);
    void commit_panel_menu_action(MenuActionTag action);
    void commit_options_menu_action(MenuActionTag action);
    void commit_list_menu_action(const MenuAction& action, const std::optional<std::filesystem::path>& row);
    void set_git_log_branch_filter(std::optional<std::string> branch);
    void set_git_log_author_filter(std::optional<std::string> author);
    void git_log_command(MenuActionTag action, std::string_view commit);

    // -- git/log/selection.cpp --
    // What blame asks of the history tab (git/log/model.cpp,
    // git/log/selection.cpp): the index of a loaded commit, selecting it, the
    // whole history with a commit to select once loaded, its first page.
    void select_git_commit(size_t index);
    void start_git_log_page(uint64_t log);
    bool git_log_history_step(bool forward);
    bool active_tab_shows_history_log() const;
    void focus_history_filter();
    void open_git_log();
    void open_file_history_of_tab();
    void focus_commit_message();

    // -- git/operation_results.cpp --
    // Their results (git/operation_results.cpp): the one handler of
    // `GitResultsReady`, and what a successful one asks for after it.
    void apply_operation_results();

    // -- git/operations.cpp --
    // Operations (git/operations.cpp): one at a time. Starting one shows
    // `git-op-busy` while another runs and does nothing without a
    // repository; else the window is busy with `label` and `job` runs off
    // the loop with the request, ending in `GitResultsReady`. True when it
    // started.
    bool start_git_operation(std::string label, std::move_only_function<void(git::OperationRequest)> job);
    // Opens another worktree of the list, here or in a new window.
    void open_worktree_at(size_t index, bool new_window);

    // -- git/status_results.cpp --
    // The handler of `GitStatusFinished`: applies every status waiting, then
    // asks about trust, runs a refresh asked for meanwhile and prefills a
    // merge message (git/status_results.cpp).
    void apply_status_results();
    void apply_status(git::GitStatus status, std::optional<git::GitRefListing> refs);
    // What the sidebar asks of Git: the tree's path states
    // (git/status_results.cpp), the changes count's text (none without
    // changes; git/commit_actions.cpp) and the commit view's body.
    const TreeGitStates& tree_git_states() const;
    std::optional<std::string> git_change_count_badge() const;
    void draw_commit_panel(render::Canvas& canvas);

    // -- git/trust_question.cpp --
    // Git, what events bring (git/trust_question.cpp, git/commit_actions.cpp,
    // git/operations.cpp; a confirmed history operation in
    // git/log/operations.cpp).
    void apply_trust_answer(std::filesystem::path root, uint64_t fingerprint, bool allowed);
    void rollback_checked_changes(std::vector<std::filesystem::path> paths);
    void start_git_remote_op(GitRemoteOp operation);
    void start_git_log_checkout_op(GitLogOperation operation);

    // -- git/worktrees.cpp --
    // Worktrees (git/worktrees.cpp): the folder a new worktree of a branch
    // gets (under `parent` when the user chose one; none without a main
    // folder), the worktree menu, pruning, the removal chain (check,
    // question, trash, git's record), checking a branch out into a new
    // worktree, and the title that names a linked worktree's repository.
    std::optional<std::filesystem::path> new_worktree_folder(std::string_view branch,
                                                             const std::optional<std::string>& parent) const;
    void switch_worktree();
    void prune_worktrees();
    void check_worktree(size_t index);
    void confirm_worktree_removal(git::WorktreeCheckFacts facts);
    void remove_worktree(std::filesystem::path worktree, std::optional<std::string> branch);
    std::optional<git::GitBranchRef> local_branch_for_new_worktree(std::string_view name) const;
    void update_window_title();

    // ======== diff/: diff tabs ========
    // ---- Diff tabs (diff/).
    DiffTabRegistry& diff_tabs;
    // The controls the last painted diff tab drew, in painting order; empty
    // after a frame without a diff tab.
    std::vector<DiffTarget>& diff_targets;
    // -- opening and Git results (diff/opening.cpp) --
    // The active tab's file against HEAD (mode 0).
    void diff_active_tab();
    // Starts the diff of a file against HEAD; `number` is what the origin
    // says it is.
    void open_file_diff(const std::filesystem::path& path, FileDiffOrigin origin, uint64_t number);
    // The handler of one `FileDiffFinished` result.
    void apply_file_diff_reply(git::GitFileDiffReply reply);
    // After a status: Git diff tabs whose HEAD moved, or whose file is not
    // open, are diffed again.
    void refresh_git_diff_tabs();
    // -- following the work-tree document (diff/following.cpp) --
    // Brings a diff tab's right side up to its document: at once, or on
    // the pool for long documents unless `now`.
    void refresh_worktree_diff(size_t tab, bool now);
    void drain_diff_results();
    // The document with the path (loaded when pending), else with `open` a
    // new one read from the file without changing the active tab. `editable`
    // is true for a document found open, else whether the new one's text may
    // be edited; no index when there is no document (or no such file).
    struct DocumentForPath {
        bool editable = false;
        std::optional<size_t> index;
    };
    DocumentForPath document_for_path(const std::filesystem::path& path, bool open);
    // Scrolls a diff tab so that its followed document's caret shows,
    // unfolding the run that hides it.
    void reveal_caret_in_diff(size_t tab);
    // The active diff tab when its right side follows a document and has the
    // keys: the tab's id and the followed path.
    struct FollowingDiff {
        uint64_t tab = 0;
        std::filesystem::path path;
    };
    std::optional<FollowingDiff> active_following_diff() const;
    // -- navigation, folding, revert and commit inclusion (diff/actions.cpp) --
    // An action of the active diff tab's controls.
    void diff_tab_event(DiffTabAction action);
    // To the next or previous change of the active diff tab; false when
    // there is none (a notice says so).
    bool goto_diff_change(bool forward);
    // Puts the left side's lines of a change back into the work-tree file
    // (its open document, else the file itself).
    void revert_diff_hunk(uint64_t hunk);
    // The change at the work-tree document's caret, else the one at the top.
    void revert_diff_hunk_at_caret();
    bool diff_has_hunk_at_caret() const;
    // Focus to the editor and the action on the active tab; dropped without one.
    void apply_edit_action_if_tab(editor::EditAction action);

    // The prompt overlay's field, while the overlay is open.
    std::optional<TextField>& prompt_field;

    // ---- The diff tab under the pointer, for the pointer's routing
    // (diff/: diff_hit.cpp, diff_drag.cpp, diff_press.cpp); the rest are
    // diff/diff_pointer.h's.
    // The point lies in the left text, or in the right text of a work-tree diff
    // (`diff_over_right_text`: only the latter).
    bool diff_over_text(float x, float y) const;
    bool diff_over_right_text(float x, float y) const;
    // The char offset of the left text under a point; below the last row the end
    // of the text; none on a fold row or without an active diff tab.
    std::optional<uint64_t> diff_left_offset_at(float x, float y) const;
    // The followed document's char offset under a point (see
    // `diff_right_location`).
    std::optional<DiffRightOffset> diff_right_offset_at(FollowedOpening open, float x, float y);
    // One step of each drag for a pointer move to (x, y).
    void diff_drag_left_text(SelectionUnit unit, uint64_t anchor_start, uint64_t anchor_end, float x,
                             float y);
    void diff_drag_right_text(SelectionUnit unit, uint64_t anchor_start, uint64_t anchor_end,
                              bool added_cursor, float x, float y);
    void diff_drag_right_box(uint64_t anchor_line, uint64_t anchor_column, float x, float y);
    // Starts a column selection in the followed document at a point.
    void diff_start_right_box(float x, float y);

    // -- diff/diff_press.cpp --
    // The active tab shows a diff view; its keys (diff/keys.cpp) and presses.
    bool diff_view_shown() const;
    void diff_view_key(const shell::KeyEvent& key, bool ctrl);
    void diff_view_pointer(float x, float y);

    // ======== terminal/: the terminal panel ========
    // ---- The terminal panel's operations that other rooms call
    // (terminal/: helper_link.cpp, panel_state.cpp, tab_strip.cpp,
    // terminal_find.cpp, error_locations.cpp, open_terminals.cpp,
    // terminal_pointer.cpp); the rest are terminal/internal.h's.
    // The redraw's duties once a frame was handed over: the strip's ended
    // animations dropped, the owed FrameShown and the focus reports.
    void after_terminal_frame();
    // A helper that has not greeted within its deadline is ended; the instant
    // to look again.
    std::optional<Instant> check_helper_deadline(Instant now);
    void close_all_terminals();
    // The held button's pointer moves a pressed tab, swapping it with the
    // neighbours it passes; the release lets it glide into its slot.
    void drag_terminal_tab(float x);
    void drop_terminal_tab();
    // Which of the scan's distinct candidate paths exist; an answer for a scan
    // that is gone is dropped.
    void finish_error_scan(uint64_t check, std::vector<uint8_t> exists);
    void hide_terminal_panel();
    void open_terminal_tab(std::string cwd);
    void reset_terminal_panel();
    void reveal_terminal_panel();
    // Sends the theme's palette to a running helper.
    void send_terminal_palette();
    void show_terminal_panel();
    void start_terminal_helper();
    void terminal_focus_gained();
    TerminalGridHit terminal_grid_hit(float x, float y);
    // The active tab's running program asked for mouse events.
    bool terminal_reports_mouse() const;
    // One slice of the find's scan (terminal/terminal_find.cpp).
    void update_terminal_find();

    // ---- The terminal panel's reveal, for the layout and the pointer
    // (terminal/panel_state.cpp): which side the panel is on and how far it
    // shows, as its show, hide and dock-switch animations stand now.
    TerminalPanelReveal terminal_panel_animation() const;

    // -- terminal/helper_link.cpp --
    // Drains the helper's inbox (terminal/helper_link.cpp).
    void handle_helper_message();
    void close_terminal_tab_by_id(uint16_t terminal);
    void send_text_to_terminal(std::string text, uint16_t terminal);

    // -- terminal/insert_quoted_paths.cpp --
    // Types a dropped or dragged path into the active terminal, quoted for
    // its shell and followed by a space.
    void insert_quoted_paths(const std::filesystem::path& path);

    // -- terminal/panel_state.cpp --
    bool terminal_has_active_tab() const;
    bool terminal_program_exited() const;
    void open_pending_terminals();
    size_t terminal_tab_count() const;
    size_t terminal_active_tab() const;
    void copy_terminal_selection();
    void terminal_select_all();
    void focus_or_toggle_terminal_panel();
    void clear_terminal();
    void open_terminal_tab();
    void confirm_close_terminal_tab();
    void activate_terminal_tab(size_t index);
    void start_terminal_find();
    void toggle_terminal_maximized();
    void start_terminal_tab_rename();
    void focus_command_block(bool next);
    void fold_command_output(bool fold);
    void goto_failed_command(bool next);
    void run_selection_in_terminal();

    // -- terminal/tab_strip.cpp --
    // The rename field's region and the tab press, and the panel's own
    // operations the pointer and the keys call.
    TerminalChromeRegion chrome_region_at(float x, float y) const;
    void press_terminal_grid(PointerButton button, float x, float y);
    void confirm_close_terminal_tab(size_t tab);
    void restart_terminal_helper();
    void toggle_terminal_dock();
    void toggle_terminal_panel();
    void press_terminal_tab(size_t tab, float x);
    void request_visible_terminal_rows();
    void send_mouse_report(MouseReportButton button, MouseReportKind kind, float x, float y);
    void clear_terminal_selection();

    // -- terminal/terminal_find.cpp --
    // Its find starts over, when its find field is open.
    void restart_terminal_find();

    // -- terminal/terminal_input.cpp --
    void send_terminal_input(std::string_view bytes);
    void terminal_wheel(float dy);
    // The clipboard pasted into the active tab (confirmed first
    // when needed); the panel shown; a tab's rename field; a command
    // block's output made the selection (false without output); the
    // active tab's mode bits; text prepared as a paste for those modes.
    void confirm_terminal_paste();
    enum class PanelSize : uint8_t { Normal = 0, Maximized = 1 };
    void show_terminal_panel(PanelSize size);
    void start_terminal_tab_rename(size_t tab);
    bool command_block_output_range(uint32_t block);
    uint32_t terminal_modes() const;
    static void encode_terminal_paste(std::string_view text, uint32_t modes, std::string& out);

    // -- terminal/terminal_pointer.cpp --
    // File references under the pointer found again; a
    // tab's notification state; the tab rename committed; the focused
    // elements' keys.
    void locate_output_references();
    void commit_terminal_tab_rename();
    void encode_terminal_key(const shell::KeyEvent& key);
    void goto_terminal_find_match(const shell::KeyEvent& key, std::string_view text, bool ctrl);
    void terminal_rename_field_key(const shell::KeyEvent& key, std::string_view text, bool ctrl);
    std::optional<std::pair<uint64_t, uint64_t>> hyperlink_at_point(float x, float y) const; // terminal link
    void report_terminal_motion(float x, float y);         // motion report to a terminal program
    void drag_autoscroll_terminal(float x, float y);       // terminal selection or reported button drag
    void drag_terminal_scrollbar(float fraction);    // the terminal's thumb at a share of its track
    std::optional<TerminalScrollbar> terminal_scrollbar_geometry() const; // shown terminal bar

    // ======== preview/: previews of the active tab ========
    // ---- Previews (preview/): the modes of the active tab
    // (preview/preview_modes.cpp), the preview requests of the frame
    // (preview/preview_requests.cpp) and the results the jobs bring
    // (preview/preview_results.cpp). Made by `create`, never null.
    std::shared_ptr<PreviewPanes>& previews;
    // The preview command: Preview from Source or Split, Source from Preview.
    void toggle_preview();
    // The mode for the active tab, remembered by the window (and in the
    // state file) when the tab took it.
    void set_preview_mode(editor::PreviewMode mode);
    // Switches the active tab to `mode`, carrying a loaded SVG image along.
    void apply_preview_mode(editor::PreviewMode mode);
    // The handler of `UserEvent::PreviewReady`: every preview channel
    // drained and each result filed where it is still wanted.
    void take_preview_results();
    // The whole plain text of the preview selected (preview/pointer.cpp).
    void preview_select_all();

    // ---- The Markdown preview's pointer, links, find and copy
    // (preview/pointer.cpp, preview/links.cpp, preview/hits.cpp,
    // preview/source_edits.cpp, preview/browser.cpp).
    // A press on a clickable region: copy, task box, table menu, details
    // summary, "#" anchor or link target.
    void markdown_preview_click(uint64_t region);
    // A primary press on the preview off its acting regions, the drag that
    // follows it, and a secondary press (true: the preview's menu opens).
    void press_in_markdown_preview(float x, float y);
    void drag_in_markdown_preview(float x, float y);
    bool markdown_preview_context_press(float x, float y);
    // "Show in Source": the source at the place of the last secondary press.
    void reveal_preview_in_source();
    // The preview's plain text as a document for find; built once until the
    // preview state is reset.
    editor::Document* preview_search_document();
    // The plain text of the preview selection; none without one.
    std::optional<std::string> copy_preview_selection() const;
    // Replaces `old_text` at byte `start` by `new_text`, rewriting only what
    // differs as one undo step, and puts the caret at `start + caret`.
    bool replace_markdown_range(uint64_t start, std::string_view old_text, std::string_view new_text,
                                uint64_t caret);
    // The block of the parsed preview that holds the caret.
    std::optional<MarkdownCaretBlock> markdown_block_at_caret() const;
    // Where an anchor ("#name" without the "#") lies, as a content offset
    // for `scroll_markdown_preview`; the text position under a point.
    std::optional<float> jump_to_preview_anchor(std::string_view name) const;
    PreviewHit preview_hit_at(float x, float y) const;
    // The active HTML document in the desktop's browser.
    void open_preview_in_browser();
    void table_select_all();

    // ---- The previews as the keys see them (preview/preview_text.cpp,
    // preview/preview_modes.cpp).
    // An editing key typed while the preview beside the source has the keys
    // gives them back to the source: the preview's focus and selection go.
    // True when the preview had them.
    bool return_keys_to_source();
    // A Markdown preview is on screen for the active tab: Preview mode, or
    // Split with a pane of positive width.
    bool markdown_preview_visible() const;

    // -- preview/markdown_keys.cpp --
    // The Markdown-aware keys of the editable preview
    // (preview/markdown_keys.cpp): Enter and Shift+Enter, Backspace, Tab
    // and Shift+Tab on list items, Left and Right over blank lines. True
    // when the key was taken; else the normal editing keys run.
    bool markdown_enter(bool shift);
    bool markdown_backspace();
    bool markdown_indent_list_item(bool outdent);
    bool markdown_arrow_key(bool right);

    // -- preview/pointer.cpp --
    std::optional<uint64_t> preview_region_at(float x, float y) const;   // Markdown preview region index
    bool is_preview_action_region(uint64_t region) const;                // one of the preview's own actions

    // -- preview/preview_modes.cpp --
    // A Markdown preview covering the editor area and edited
    // in place (preview/preview_modes.cpp).
    bool markdown_preview_focused() const;
    // The rendered preview, not the source, takes scrolling
    // keys, find, select-all and copy (preview/preview_modes.cpp); the
    // preview's visible height and its text's line height for the
    // scrolling keys (preview/pointer.cpp); its selection cleared, true
    // when there was one.
    bool preview_takes_input() const;
    float preview_visible_height() const;
    float preview_line_height() const;
    bool clear_preview_selection();

    // -- preview/preview_requests.cpp --
    void request_previews();

    // -- preview/scrolling.cpp --
    // Scrolling the Markdown preview (preview/scrolling.cpp): to a content
    // offset in pixels, the source following beside it; by a delta
    // (positive scrolls up, as the wheel's).
    void scroll_markdown_preview(float y);
    void scroll_preview_by(float delta);

    // -- preview/table_cursor.cpp --
    // The table preview has the keys; its own key handling,
    // true when it used the key.
    bool table_preview_active() const;
    bool table_preview_key(shell::KeyEvent::Kind kind, shell::NamedKey named, bool ctrl);
    // The table preview's pointer side (preview/table_cursor.cpp): the point
    // lies in its pane; a wheel turn over it.
    bool table_pane_hit(float x, float y) const;
    void table_preview_wheel(float dx, float dy, float x, float y);
    // The selected cells, grown over merged ranges, as tab-separated text;
    // none without a table shown alone or on an empty sheet.
    std::optional<std::string> table_selection_text() const;
    TableCursorState& table_cursor;
    void table_preview_drag(float x, float y); // a table preview's grid press moving
    // The table preview: the cell (row, column) under a point, the
    // selection's anchor, and the selection's one writer.
    std::optional<std::pair<uint64_t, uint64_t>> table_preview_cell_at(float x, float y) const;
    std::pair<uint64_t, uint64_t> table_selection_anchor() const;
    void set_table_selection(uint64_t anchor_row, uint64_t anchor_column, uint64_t row, uint64_t column,
                             bool scroll);

    // -- preview/table_edit.cpp --
    // Edits of the Markdown table under the caret (preview/table_edit.cpp):
    // an action id ("row", "delete-row", "center", ...); the cell moves of
    // Tab, Shift+Tab and Enter; the "Table" submenu,
    // none outside a table. True when the edit was made or the key taken.
    bool edit_markdown_table(std::string_view action);
    bool markdown_table_tab(preview::TableMove direction);
    std::optional<std::vector<MenuEntry>> table_menu_items() const;

    // ======== settings/: settings, their persistence and the settings page ========
    // ---- Settings, state and persistence. `backups_dir` is the root of the
    // backup sets; none means the window makes no backups.
    config::Settings& settings;
    config::Settings& settings_baseline;
    // Takes settings another window changed, with the file's baseline.
    void apply_changed_settings(const config::Settings& changed, const config::Settings& baseline);
    std::optional<std::filesystem::path>& settings_path;
    config::AppState& state;
    std::optional<std::filesystem::path>& state_path;
    std::optional<std::filesystem::path>& backups_dir;
    BenchRun& bench;
    // Where saving reports its failures besides the notice.
    std::ostream*& diagnostics;

    // ---- Settings page (settings/): its state between frames, and its
    // commands (page_commands.cpp, row_menus.cpp, setting_commands.cpp).
    // A change takes effect at once and is saved at once.
    SettingsPageState& settings_page;
    void open_settings_page();
    void close_settings_page();
    void select_settings_page(SettingsPage page);
    // To the next or previous row over all pages, never wrapping; leaving
    // a page's last row shows the next page.
    void move_settings_focus(bool forward);
    // Left (false) and Right (true) on the focused row; Enter and Space.
    void adjust_settings_row(bool right);
    void settings_activate_row();
    // The focused row becomes `row`; its menu opens (or, for the update
    // row, a check starts).
    void open_settings_row_menu(const SettingsRow& row);
    // A switch's value, an unset key reading as its default; false for a
    // row that is no switch. Setting the value it holds saves nothing.
    bool setting_flag(SettingsRowId row) const;
    void set_setting_flag(const SettingsRow& row, bool value);
    void toggle_setting(const SettingsRow& row);
    void set_theme_mode(config::ThemeMode mode);
    // `index` 0 to 5 in the dark or light list.
    void set_theme_for_mode(bool dark, size_t index);
    void set_language(config::LanguageSetting value);
    void step_numeric_setting(SettingsRowId row, bool up);
    void set_zoom(ZoomKind kind);
    // Columns of a tab stop where a document says nothing; a key removed
    // from config.json leaves it as it was.
    uint64_t tab_width_in_effect = 4;
    // Writes what the program changed in `settings` into config.json,
    // keeping everything else the file holds (settings/write.cpp); outcomes
    // are notices. Callers change `settings` first.
    void save_settings();
    // A text row of the settings page opened for typing (settings/fields.cpp,
    // with commit_settings_field, end_settings_field_edit and
    // preview_font_field).
    void begin_settings_field_edit(const SettingsRow& row);
    // The Format page's tool rows (settings/formatter_rows.cpp): the boxes'
    // languages found again and their rows described; a language added to a
    // box, its tool chosen (none: automatic), skipped on save; what a row's
    // tool menu chose (a preset's index for ToolPreset).
    void refresh_formatter_rows(bool discover);
    void add_formatter_language(bool fix, std::string_view language);
    void toggle_format_exclusion(std::string_view language);
    void settings_row_command(const SettingsRow& row, MenuActionTag action, size_t preset);

    // ---- The settings page's parts other rooms call (settings/keys_page.cpp,
    // settings/transition.cpp).
    // The window's Shortcuts page as it stands.
    KeysPageLayout shortcut_groups() const;
    // Whether the page needs further frames for an animation.
    bool settings_page_animating() const;
    // Before each frame: ends the transition and the control animations whose
    // time is over, and drops the pictures once no transition runs.
    void settings_page_upkeep(shell::Instant now);

    // -- settings/fields.cpp --
    // The settings page: a font name being typed is tried at once.
    void preview_font_field();

    // -- settings/page_geometry.cpp --
    // The settings page: its scroll and its text fields.
    void settings_scroll(float delta_y);
    void commit_settings_field();
    void end_settings_field_edit();
    // The settings page: its geometry this frame and what a point of it
    // hits (settings/page_geometry.cpp), and what a press on a target runs.
    SettingsLayout settings_layout() const;
    std::optional<SettingsHit> settings_hit_test(float x, float y) const;

    // ======== format/: formatters and fixers ========
    // ---- Formatters and fixers (format/).
    FormatState& formatting;
    // The commands, on the active document tab (format/format_commands.cpp).
    void format_document();
    void format_selection();
    void fix_document();
    // Applies the runs' results waiting on the format channel
    // (format/format_results.cpp).
    void on_format_result();
    // Error notices of failed runs, with the button that helps.
    void report_format_failure(tools::FormatTask task, uint64_t id, const tools::FormatError& error);
    // The answer of that question: recorded, then the run prepared again.
    void remember_tool_choice(ToolApprovalQuestion question, ToolAnswer answer);
    // Format and fix on save (format/format_on_save.cpp).
    bool save_action_applies(const std::optional<tools::ProjectConfig>& project, tools::FormatTask task,
                             uint64_t id);
    void start_format_on_save(uint64_t id);
    // Install hints and the error notices' buttons (format/format_output.cpp).
    void show_format_install_hint(std::span<const std::string> tool_names,
                                  const std::optional<std::string>& folder);
    // The tool environment the runs use.
    std::shared_ptr<tools::ToolEnvironment> format_tools();

    // -- format/format_on_save.cpp --
    // Whether format or fix on save applies to the document
    // (format/format_on_save.cpp).
    bool save_action_applies(uint64_t id);

    // -- format/format_output.cpp --
    void open_format_output();

    // ======== desktop/: file dialogs and desktop actions ========
    // ---- File dialogs and desktop actions (desktop/).
    // What the chooser of `kind` is asked to show; `document` is a Save As's.
    FileDialogRequest file_dialog_request(FileDialogKind kind, uint64_t document) const;
    // A button of the message panel, run on the active tab.
    void open_with_default_app(PanelAction action);

    // -- desktop/file_dialog.cpp --
    void show_file_dialog(FileDialogKind kind, std::optional<uint64_t> document);
    void reveal_in_folder(const std::filesystem::path& path);
    void open_terminal_app_at(const std::optional<std::filesystem::path>& path);
    void on_file_dialog_result(uint64_t purpose, uint64_t document,
                               std::optional<std::filesystem::path> path);
    void on_file_dialog_failed(uint64_t purpose, uint64_t document, std::optional<std::string> error);

    // -- desktop/path_prompt.cpp --
    // Without a file chooser the path is asked in the top-bar prompt; its
    // answer goes where the chooser's would (desktop/path_prompt.cpp).
    void submit_path_prompt(PromptKind kind, std::string_view typed);
    // A Save As prompt that closed unanswered lets the close waiting for it go.
    void drop_unanswered_path_prompt();

    // ======== kit/: what every room shares ========

    // -- kit/scrollbar_look.cpp --
    // A scroll area's bar opacity, as the pointer and the painters read it.
    float scrollbar_opacity(ScrollArea area) const;
};

// One row of chars in the editor font, a column per cell of the editor's
// char width, coloured by token kind (comments italic), clipped.
void draw_glyph_row(App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                    std::span<const syntax::Token> tokens, float x, float baseline, uint64_t tab_width,
                    const render::Rect& clip, uint64_t first_column);

// The part of the frame the clear may skip: the editor area shrunk by one
// device pixel, when theme colour 2 is opaque.
std::optional<render::DeviceRoundedRect> editor_clear_hole(const render::Theme& theme,
                                                           const render::Rect& editor_area, float scale);

// The CPU time the process has used (user and system); 0 when unknown.
std::chrono::nanoseconds process_cpu_time();

// Where a window's shown text is painted from: the UI font's baseline rule.
float ui_text_baseline(const App& app, float centre_y, float size);

// What a terminal menu may do with command block `id` of the active tab:
// none when no block has the id.
struct TerminalBlockMenuState {
    bool has_command = false;
    bool may_run_again = false;
};
std::optional<TerminalBlockMenuState>
terminal_block_menu_state(std::span<const CommandBlock> blocks, const App& app, uint32_t id);

// Asks about programs running in the window's terminals before a window or
// folder close; true when the close must wait (terminal/close_confirm.cpp).
bool confirm_close_folder_terminals(App& app, const CloseRequest& request);

} // namespace zand::app
