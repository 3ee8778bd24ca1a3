#pragma once
// Document: one open document of a window, owned by its document list and
// moved, never shared. Its text (a rope, or a LargeText over a file above
// 16 MiB), its selections and their history, undo history, visual-row map,
// lexer states, bookmarks, encoding, line ending, disk stamp and the state of
// its previews. Every change of the text goes through Document::apply_edit
// (or DocumentText::apply_changes and Document::clamp_to_line_count), which
// keeps the folds, the wrap table, the bookmarks and the lexer states in step
// and raises `version`, the key of every cache derived from the text.
//
// Positions are char offsets; lines and visual rows count from 0. The text,
// its undo history, the row map, the version and the changed-on-disk flag are
// private: they change only through the methods that keep them in step. The
// other fields are public, as the document's services read and write them;
// the records among them that carry invariants of their own (the other
// selections) guard them themselves.
//
// Threads: main thread only. Background work gets copies (a rope shares its
// storage; a large text makes a clone with its own descriptor).

#include "zand-core/edit_history.h"
#include "zand-core/line_ending.h"
#include "zand-core/selection.h"
#include "zand-core/table_layout.h"
#include "zand-editor/document_text.h"
#include "zand-editor/edit_action.h"
#include "zand-editor/edit_action_kind.h"
#include "zand-editor/enclosing_scopes.h"
#include "zand-editor/files/editorconfig.h"
#include "zand-editor/files/indentation.h"
#include "zand-editor/files/load_file.h"
#include "zand-editor/files/original_file.h"
#include "zand-editor/files/save_file.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-editor/selection_set.h"
#include "zand-editor/sticky_scroll.h"
#include "zand-editor/tab_states.h"
#include "zand-editor/visual_row_map.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_state_cache.h"

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::editor {

using core::EditStep;
using core::LineEnding;

enum class PreviewMode : uint8_t { Source = 0, Split = 1, Preview = 2 };
// The previews a text document can have, tested in this order.
enum class PreviewKind : uint8_t { Svg, Markdown, Table };

// The image shown for an image file, or for an SVG document in preview-only
// mode, while it is made and once it is.
struct ImagePreviewPending {
    bool operator==(const ImagePreviewPending&) const = default;
};
// The previews package, which builds on this one, makes the image and the
// table; the document only keeps them alive for its window, which knows their
// types (`preview::PreviewImage`, `preview::TableWorkbook`).
struct ImagePreviewReady {
    std::shared_ptr<const void> image;
};
struct ImagePreviewFailed {
    std::string message;
};
using ImagePreview = std::variant<ImagePreviewPending, ImagePreviewReady, ImagePreviewFailed>;

struct TableLoading {};
struct TableLoaded {
    std::shared_ptr<const void> workbook;
};
struct TableFailed {
    std::string message;
};
// The table pane's scroll, cell selection (the rectangle from the anchor to
// the cursor) and the detail box of the cursor's cell.
struct TableViewState {
    float scroll_x = 0, scroll_y = 0;
    uint64_t sheet = 0;
    uint64_t anchor_row = 0, anchor_column = 0;
    uint64_t cursor_row = 0, cursor_column = 0;
    float detail_scroll = 0;
    bool detail_dismissed = false; // Escape hid the detail until the cursor moves
};
struct TablePreview {
    std::variant<TableLoading, TableLoaded, TableFailed> source;
    uint64_t version = 0; // the document version the table was made from
    TableViewState view;
};

// The last box selection, so that extending it continues it.
struct BoxSelectionState {
    uint64_t anchor_line = 0, head_line = 0;
    uint64_t anchor_column = 0, head_column = 0; // display cells
    core::Selection primary;                     // the primary selection it produced
    uint64_t version = 0;
};

// The aligned-column layout last built, for the text version and tab width
// it was made for; a document that is no table caches that answer too.
struct TableLayoutCache {
    bool valid = false;
    uint64_t version = 0;
    uint64_t tab_width = 0;
    std::shared_ptr<const core::TableLayout> layout;
};

// One step of expand-selection: the primary selection before and after.
using SelectionExpansion = std::array<uint64_t, 4>;

// After each text change: the new version and the line of the first changed
// char.
struct EditLogEntry {
    uint64_t version = 0;
    uint64_t line = 0;
    bool operator==(const EditLogEntry&) const = default;
};
inline constexpr size_t CHANGE_LOG_CAPACITY = 64;

// Enums instead of bool parameters.
enum class SoftWrap : uint8_t { Off, On };
enum class SelectionExtend : uint8_t { Move, Extend };
enum class HistoryDirection : uint8_t { Back, Forward };
enum class NextMatch : uint8_t { Add, Move }; // add a selection, or move the primary one there
enum class RowSide : uint8_t { Home, End };

// A re-read of a file that changed on disk, for the version it was started
// for: the whole file, the document's text with what was appended to the
// file, or the read error.
struct DiskReloadAppended {
    DocumentText text;
    uint64_t disk_size = 0;
    std::optional<FileTime> disk_mtime;
};
struct DiskReload {
    std::variant<LoadedFile, DiskReloadAppended, Error> outcome;
    std::filesystem::path path;
    uint64_t version = 0;
};
enum class ReloadResult : uint8_t { NotApplied, Reloaded, Appended };

// What Document::replace_text_as_edit did.
enum class ReplaceOutcome : uint8_t { Replaced = 0, Conflict = 1, Refused = 2 };
enum class ForceConflict : uint8_t { No, Yes };

// The id of a document that belongs to no list.
inline constexpr uint64_t FREE_DOCUMENT_ID = ~uint64_t(0);

// The first line keeps at most this many chars for language detection.
inline constexpr size_t DETECT_LINE_CHARS = 256;
// Bytes of UTF-8 that a copy of a range may give out.
inline constexpr uint64_t COPY_RANGE_LIMIT = 67108864;
// Bytes of selected text, over all selections, that an edit may change.
inline constexpr uint64_t EDIT_SELECTION_LIMIT = 16777216;

// The limit of every bracket search of an edit action, in steps.
inline constexpr uint64_t EXPAND_BRACKET_BUDGET = 1000000;

// Offsets on a row are measured over at most this many chars of its line.
inline constexpr uint64_t ROW_MEASURE_CHARS = 10000;

// A box selection stops making selections for lines other than the head
// line once it has made this many (the store keeps MAX_SELECTIONS of them).
inline constexpr size_t BOX_SELECTION_LIMIT = 10001;

struct FindMatch;
struct FindQuery;
struct SearchState;

class Document {
  public:
    // `new` is a keyword. The initial values of every field, the text given.
    static Document new_document(uint64_t id, Rope text);
    // The same over a text of either form (a large file's, say).
    static Document new_document(uint64_t id, DocumentText text);
    // For a file not read yet: empty, read-only and pending, the language
    // from the file name, the path stored.
    static Document new_pending(uint64_t id, std::filesystem::path path);
    // Before it replaces `old` in its list: old's id, and a version past both
    // so that no cache keyed by old's version takes this text for old's.
    void take_place_of(const Document& old);

    Document(Document&&) = default;
    Document& operator=(Document&&) = default;

  private:
    // The text is declared first so that it is released last: a large text
    // closes its file after everything that refers to it is gone.
    DocumentText m_text;

  public:
    std::optional<std::filesystem::path> path; // canonical for a document made for a path
    syntax::LexStateCache lex;                 // its `language` is the document's language
    std::optional<UnsupportedFile> unsupported;
    std::optional<ImagePreview> image_preview;
    std::optional<TablePreview> table_preview;
    std::unique_ptr<DiffTabState> diff_tab;
    std::unique_ptr<LogTabState> log_tab;
    std::optional<std::string> name; // the tab's own name, for documents without a path

    // Selections (selection_set.h): the primary one here, the others stamped.
    SecondarySelections selections;
    uint64_t primary_anchor = 0;
    uint64_t primary_head = 0;
    GoalColumn primary_goal_column;
    bool too_many_cursors = false; // the last store was offered more than MAX_SELECTIONS
    SelectionHistory selection_history;
    // The selections as they were before a caret move in a preview, kept
    // until commit_pending_selection decides whether the history gets them.
    std::optional<SelectionHistoryEntry> pending_selection;
    std::vector<SelectionExpansion> expand_stack;
    std::optional<BoxSelectionState> box_selection_state;
    TableLayoutCache table_layout_cache;
    std::optional<core::TableState> table_state; // while the document is a table

    ScopesCache scopes_cache; // enclosing_scopes' last list
    ScopeHeadersCache scope_headers_cache;
    // Sticky scroll's scope states by line, at most STICKY_CACHE_ENTRIES, for
    // (paint_cache_version, paint_cache_key) = (version, tab width).
    std::vector<ScopeState> paint_cache;
    uint64_t paint_cache_version = 0;
    uint64_t paint_cache_key = 0;
    std::vector<uint64_t> bookmarks;     // line indexes, ascending, no duplicates
    std::deque<EditLogEntry> change_log; // at most CHANGE_LOG_CAPACITY, oldest first

    EditorConfigSettings editorconfig; // of the path, as resolved when it was read or given
    std::optional<uint64_t> tab_width_override;
    std::optional<Indentation> indent_detected; // found in the text
    std::optional<Indentation> indent_override; // chosen by the user
    TextEncoding encoding;
    LineEnding line_ending = LineEnding::Lf;
    std::optional<FileTime> disk_mtime;
    uint64_t disk_size = 0;
    uint64_t id = 0;
    float scroll_x = 0, scroll_y = 0; // logical units
    bool read_only = false;
    bool read_only_saved = false; // what read_only returns to when a preview-only mode ends
    bool preview_split = false;
    bool markdown_preview_only = false;
    bool pending = false;
    bool open_binary = false;

    // ---- the record (document.cpp)
    const DocumentText& text() const { return m_text; }
    const core::EditHistory& history() const { return m_history; }
    const VisualRowMap& rows() const { return m_rows; }
    // Trades the row map for another: a running fold animation paints one
    // frame from the map it copied, then trades back.
    void swap_rows(VisualRowMap& other) { std::swap(m_rows, other); }
    // Raised on every change of the text, of the language, and when a read
    // file replaces the document; caches are keyed by it.
    uint64_t version() const { return m_version; }
    // The file changed on disk since it was read or saved: check_disk_change
    // saw it, or a restored text was made against another version of it.
    bool changed_on_disk() const { return m_changed_on_disk; }
    const syntax::Language& language() const { return *lex.language; }
    core::Selection primary() const { return {primary_anchor, primary_head}; }
    // A copy of the path, for commands that copy or reveal it.
    std::optional<std::filesystem::path> path_clone() const { return path; }
    // The name, else the path's file name (invalid UTF-8 replaced), else
    // "untitled".
    std::string display_name() const;
    std::optional<PreviewKind> preview_kind() const;
    bool has_preview_kind() const { return preview_kind().has_value(); }
    PreviewMode preview_mode() const;
    // False, changing nothing, when the document has no preview kind.
    bool set_preview_mode(PreviewMode mode);
    // Whether caret and paste commands work on the text of this tab.
    bool text_is_interactive() const;
    // Whether the tab shows its text as source: soft wrap, the line filter and
    // fold markers apply only then.
    bool shows_source_text() const;
    // Resets the lexer states to the language's start and raises the version.
    void set_language(const syntax::Language& language);
    // Toggles the bookmark on the primary caret's line; true when it was added.
    bool toggle_bookmark();
    // The language of a file name and the first line of the text (cut to
    // DETECT_LINE_CHARS chars), set even when it is the current one.
    void detect_language(std::string_view file_name);
    // After a text change whose first changed char is `offset`: cuts the
    // lexer states after its line, raises the version once, logs the change
    // and brings the row map up to date.
    void clamp_to_line_count(uint64_t offset);

    // Whether the document's own text may be edited: the read-only flag, or
    // for a preview shown alone the flag it had before the preview took over.
    bool source_editable() const;

    // ---- indentation (indentation.cpp)
    // The user's choice, else the detected or language default indentation
    // adjusted by the .editorconfig properties.
    Indentation indentation() const;
    // The user picked a size: spaces of it (1..8) for a space-indented
    // document, else a tab width of it (1..16).
    void set_indent_size(uint64_t size);
    // The user's tab width, else .editorconfig's tab_width or numeric
    // indent_size (1..16), else `default_width`.
    uint64_t tab_width(uint64_t default_width) const;

    // ---- files (document_install.cpp, document_save.cpp)
    // Puts a read file in: text, encoding, line ending, disk stamp, detected
    // indentation, and the read-only decision (taken aside while a preview
    // shows alone). The history, selections, language and version stay.
    void install_loaded_text(LoadedFile loaded);
    // Applies a re-read when the document is still at that version and path
    // and has no unsaved changes (changed_on_disk is cleared then); the read
    // error of a failed one.
    ErrorOr<ReloadResult> install_reload(DiskReload reload);
    // Puts a read file in place of the text, unsaved changes and all: undo
    // and redo are cleared, the document is clean, and one plain caret keeps
    // the primary head's line and column (clamped to the new text).
    void install_discarding_history(LoadedFile loaded);
    // The text now equals the file `loaded` was read from: its encoding, line
    // ending and stamp are taken, the saved point moves to the current
    // version and the changed-on-disk flag is cleared. The text stays.
    void adopt_disk_version(const LoadedFile& loaded);
    // Puts a restored text in as one undoable edit and places the primary
    // selection; Conflict when it leaves unsaved changes against a disk
    // version other than `disk_mtime`.
    ReplaceOutcome replace_text_as_edit(std::string_view new_text, std::optional<FileTime> mtime,
                                        uint64_t anchor, uint64_t head, ForceConflict force);
    // Whether the file changed since the stamp was taken (then the stamp is
    // renewed and changed_on_disk set); true without a look while it is set.
    bool check_disk_change();
    // Takes the file's current stamp and clears changed_on_disk.
    void refresh_disk_stamp();
    // The file on disk is another version than the one the text was read
    // from or saved to, even where the stamp can't tell: a save asks first.
    void mark_changed_on_disk();
    // The path's .editorconfig properties and language, then the path itself.
    void apply_path_settings(std::filesystem::path new_path);
    // Why the document can't be written to its file, or none: it has no path,
    // it is the placeholder of a file that couldn't be shown as text (the
    // placeholder's text; for an unreadable file, why it couldn't be read),
    // or why it is read-only.
    std::optional<std::string> save_refusal() const;
    // Writes the text to its file in its encoding; on success the document is
    // saved and its stamp is the written file's. The error's text says why not.
    ErrorOr<void> write_to_disk();
    // A background save wrote the text of history version `saved_version`
    // into the file now stamped `stamp`: that version is the saved one and
    // the changed-on-disk flag clears. `text`, when given, is the same text
    // over the written file and takes the large text's place.
    void finish_background_save(uint64_t saved_version, DiskStamp stamp, std::unique_ptr<LargeText> text);

    // ---- selections (document_selections.cpp)
    SelectionSet selection_snapshot() const;
    // Replaces the whole set (at most MAX_SELECTIONS, clamped, sorted and
    // merged); `goal_columns` parallel to `selections`, or empty.
    void store_selections(std::span<const Selection> selections, std::span<const GoalColumn> goal_columns,
                          uint64_t primary);
    void set_selections(std::span<const Selection> selections, uint64_t primary);
    // Replaces the primary selection, keeping the others.
    void set_selection(uint64_t anchor, uint64_t head);
    // The others around the current primary selection (empty: none).
    void set_extra_selections(std::span<const Selection> others);
    void toggle_cursor_at(uint64_t offset);
    // True when there were other selections.
    bool keep_only_primary_selection();
    // The goal columns in snapshot order, the primary's at `primary_index`.
    std::vector<GoalColumn> goal_columns_snapshot(uint64_t primary_index) const;
    void push_selection_history();
    // Pushes the pending selection on the history while the text is still
    // the version it was taken at; drops it either way.
    void commit_pending_selection();
    void selection_history_step(HistoryDirection direction);

    // ---- visual rows (document_rows.cpp)
    // Clamped to the last line (and its last row).
    LineRow line_at_visual_row(uint64_t row) const;
    // At least 1.
    uint64_t visual_row_count() const;
    // Char offsets within the line where its continuation rows begin, and the
    // continuation indent; empty without soft wrap or when the line fits.
    WrapBreaks wrap_breaks(uint64_t line) const;
    uint64_t offset_at_row_column(uint64_t row, uint64_t column, uint64_t tab_width) const;
    // A caret that a move put on a hidden line leaves it: past the hidden
    // lines when it moved forward, else before them.
    void move_caret_out_of_fold(uint64_t previous_head);
    // Recomputes or drops the wrap table; true when one is in force after.
    bool refresh_wrap_rows(SoftWrap wrap, uint64_t width, uint64_t tab_width);

    // ---- positions through folds and wrap (document_positions.cpp)
    // The visual row of an offset: its line's row plus its wrap segment (a
    // caret at a break column is on the next row).
    uint64_t visual_position_of_char(uint64_t offset) const;
    // The line of a visual row, at most the last line.
    uint64_t line_of_visual_row(uint64_t row) const;
    // An offset on a hidden line moves to the end of the visible line above
    // the hidden range; a range from line 0 leaves it.
    static uint64_t move_out_of_fold(const VisualRowMap& rows, const DocumentText& text, uint64_t offset);
    // Removes the folds that hide the offset's line; the line.
    uint64_t unfold_line_of_char(uint64_t offset);
    // Replaces the folds (ordered by header line, at most one per header
    // line) and hides the lines they cover.
    void set_folds(std::vector<FoldRange> folds);
    // "Show only matching lines": hides every line below min(line count,
    // limit) that is not in `lines` (sorted; none: hide nothing), keeping the
    // last line visible when nothing matched; the primary selection leaves
    // the hidden lines. No lines and limit 0 clear the filter.
    void show_only_lines(std::optional<std::span<const uint64_t>> lines, uint64_t count, uint64_t limit);
    // Whether the line shows a fold marker (a scope header), for documents
    // that show their source text.
    bool line_opens_scope(uint64_t line, uint64_t tab_width);
    // Whether the line starts inside a lexer state other than the plain one
    // (a rope line not lexed yet: false).
    bool lex_state_for_scopes(uint64_t line);

    // ---- scopes (enclosing_scopes.cpp)
    // Every scope of the text, cached per version and tab width.
    ScopeList enclosing_scopes(uint64_t tab_width);
    // The header lines of the scopes that hold the line, outermost first,
    // from the lines near it (scope_headers_around): what a keystroke or a
    // caret move asks, at a cost that does not grow with the text.
    std::vector<uint64_t> enclosing_scope_headers(uint64_t line, uint64_t tab_width);

    // ---- limits and text access (document_access.cpp)
    // The text of chars [start, end), or none above COPY_RANGE_LIMIT bytes;
    // a failed read of a large file is an error, never a shorter text.
    ErrorOr<std::optional<std::string>> copy_range_capped(uint64_t start, uint64_t end) const;
    // Why an edit request of this kind can't be carried out, or none (a
    // selection that can't be read is refused with the read's error).
    std::optional<std::string> edit_refusal(EditActionKind kind) const;
    // Why the document can't be edited at all, or none.
    std::optional<std::string> readonly_reason() const;
    // The lexer state at a line's start (a rope lexes at most
    // PAINT_LEX_LOOKAHEAD new lines; LEX_STATE_UNKNOWN past them).
    syntax::LexState lex_state_at(uint64_t line);
    // Appends streamed text at the end of a rope document, without an undo
    // step; a large document is left as it is.
    void append_text(std::string_view appended);
    // After text was appended: re-wraps the lines from the old last line on
    // and brings the hidden lines or the row table up to date.
    void extend_rows(uint64_t old_line_breaks);

    // ---- table layout and box selection (document_table.cpp)
    // The aligned-column layout of a CSV or TSV rope document of at most
    // TABLE_TEXT_LIMIT bytes, else none; cached per version and tab width and
    // updated from the lines an edit touched.
    std::shared_ptr<const core::TableLayout> build_table_layout(uint64_t tab_width);
    // The same without changing the document: the cached layout when it is
    // current, else one built from the whole text and not kept.
    std::shared_ptr<const core::TableLayout> table_layout(uint64_t tab_width) const;
    // The column after the first `count` chars of a line, and the char of a
    // line at a column, through the layout when one is given.
    uint64_t line_prefix_width(const core::TableLayout* layout, uint64_t line, uint64_t count,
                               uint64_t tab_width) const;
    uint64_t line_char_at_column(const core::TableLayout* layout, uint64_t line, uint64_t column,
                                 uint64_t tab_width) const;
    // Replaces the selections by one per line from the anchor line to the head
    // line, each from the anchor column to the head column (a caret at the
    // column on a line that just reaches it), skipping hidden lines and lines
    // narrower than the box; the head line's is primary even when the line is
    // short. At most BOX_SELECTION_LIMIT lines besides the head line.
    void box_selection(uint64_t anchor_line, uint64_t anchor_column, uint64_t head_line, uint64_t head_column,
                       uint64_t tab_width);

    // ---- editing (document_edit.cpp)
    // Applies a finished step: the text changes, the selections take the
    // step's places, the step goes into the undo history (when it changes
    // anything) and the caches learn where the text changed. A read-only
    // document drops the step unchanged.
    ErrorOr<void> apply_edit(EditStep step);
    // The word (a run of word chars) at an offset.
    std::optional<std::pair<uint64_t, uint64_t>> word_at(uint64_t offset) const;
    // "Add Selection to Next Match" / "Move Last Selection to Next Match":
    // whether the selections changed, or the message of a refusal.
    ErrorOr<bool> add_next_match_cursor(NextMatch mode);
    // Moves the primary caret by visual rows through folds and soft wrap,
    // keeping its goal column.
    void move_vertically(int64_t rows_to_move, SelectionExtend extend, uint64_t tab_width);

    // ---- edit actions (edit_actions.cpp)
    // Carries out one request on the primary selection: caret moves and
    // selection changes, the edit commands (applied with apply_edit), expand
    // and shrink selection, go to bracket, undo and redo. `page_rows` is the
    // size of PageUp and PageDown, `tab_width` the document's tab width. The
    // editor pane asks edit_refusal first; a read-only document is never
    // changed here. An error is a text of a large file that could not be read.
    ErrorOr<void> run_edit_action(EditAction action, uint64_t page_rows, uint64_t tab_width);
    // The primary selection after a caret move of kind MoveLeft, MoveRight,
    // LineHome to SelectAll or GoToBracket.
    Selection selection_after_move(const EditAction& action) const;
    // Home or End within the caret's soft-wrapped row; none when soft wrap is
    // off, the line fits on one row, or the plain line Home or End applies
    // (the first row's start, the last row's end, or a caret already at its
    // row's start).
    std::optional<uint64_t> row_home_or_end(RowSide side) const;

    // ---- replace (replace.cpp)
    // Replaces the targets (sorted) that are still matches of the state's
    // query, as one undoable step with the caret at the first; the number
    // replaced, or the text of why nothing could be (a read-only reason, a
    // replaced text that is too long).
    ErrorOr<uint64_t> replace_all_matches(SearchState& state, std::span<const FindMatch> targets);

  private:
    core::EditHistory m_history;
    VisualRowMap m_rows;
    uint64_t m_version = 0;
    bool m_changed_on_disk = false;

    Document() = default;
    // The statistics of a full scan or of an update from the stored state.
    core::TableState table_state_for(char32_t separator, uint64_t tab_width);
    // Whether the record of other selections counts.
    bool others_current() const { return selections.is_current(primary(), m_version); }
};

// The char that separates the cells of a CSV or TSV document: a tab for
// "tsv"; for "csv" a semicolon when the first line holds more semicolons than
// commas, else a comma. None for other languages, large documents and texts
// above TABLE_TEXT_LIMIT bytes.
std::optional<char32_t> table_separator(const Document& doc);

} // namespace zand::editor
