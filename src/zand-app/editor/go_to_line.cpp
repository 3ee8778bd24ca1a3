// Go to line and jumps to a place of the active document: the go-to-line
// prompt, the reading of "line:column" and the jump itself.
#include "zand-app/editor/go_to_line.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/white_space.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-navigation/place.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <limits>

namespace zand::app {

namespace {

// Starts from an empty span, start at the end and end at 0, and widens it around each character
// that isn't white space. Empty or all-blank input leaves start past or equal to end and gives an
// empty view. The offsets are bytes at character boundaries, so the slice never splits a UTF-8
// character; the result points into `s`.
std::string_view trim_white_space(std::string_view s) {
    size_t start = s.size(), end = 0;
    platform::utf8_for_each(s, [&](char32_t c, size_t at, size_t len) {
        if (platform::is_white_space(c)) return;
        start = std::min(start, at);
        end = at + len;
    });
    return start < end ? s.substr(start, end - start) : std::string_view{};
}

// A typed number counted from 1, as a zero-based index: anything that is not
// a plain decimal number (an optional '+', then digits) counts as 1.
uint64_t zero_based(std::string_view part) {
    part = trim_white_space(part);
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return 0;
    uint64_t n = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return 0;
        uint64_t digit = uint64_t(c - '0');
        // Tests for overflow before multiplying: with n at 1844674407370955161 a further digit 5
        // still fits, while 6 would pass the 64-bit limit and gives index 0.
        if (n > (std::numeric_limits<uint64_t>::max() - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    // Both "0" and "1" give index 0, and "12" gives 11.
    return n == 0 ? 0 : n - 1;
}

// Tabs that show something other than their text have no lines to go to.
bool shows_text_lines(const App& app, const editor::Document& doc) {
    // A table preview rules the tab out only when it isn't split, since a split one still has its
    // text beside it.
    return !doc.unsupported && !doc.image_preview && !doc.markdown_preview_only &&
           !(doc.table_preview && !doc.preview_split) && !doc.diff_tab && !doc.log_tab &&
           !app.diff_view_shown() && !app.active_tab_shows_history_log();
}

// Ends a name edit in the file tree, committing it before the state is cleared. Focus goes to the
// tree only if the edit had the keyboard, that is, prompt focus with no prompt field open.
void drop_tree_name_edit(App& app) {
    if (!app.tree_view.name_edit) return;
    bool typing_there = app.focus == Focus::Prompt && !app.prompt_field;
    app.commit_tree_edit();
    app.tree_view.name_edit.reset();
    if (typing_there) app.focus = Focus::FileTree;
}

} // namespace

std::string places_count_label(PlaceKind kind, uint64_t count) {
    // Any kind other than definitions and usages gets the bookmarks message, so a new kind needs
    // its own branch here.
    std::string_view id = kind == PlaceKind::Definitions ? "editor-places-definitions-count"
                          : kind == PlaceKind::Usages    ? "editor-places-usages-count"
                                                         : "editor-places-bookmarks-count";
    return i18n::format_message_current(id, i18n::MessageArgs().set("count", count));
}

void App::open_go_to_line() {
    // Running the command again closes the prompt. This comes before the document check, so it
    // closes whatever tab is active.
    if (prompt_field && prompt_kind.tag == PromptKind::Tag::GoToLine) {
        prompt_field.reset();
        tree_view.name_edit.reset();
        focus = Focus::Editor;
        relayout();
        needs_redraw = true;
        return;
    }
    const editor::Document* doc = active_document();
    if (!doc || !shows_text_lines(*this, *doc)) return;
    drop_tree_name_edit(*this);
    TextField field;
    field.char_filter = CharFilter::LineNumber;
    open_prompt_overlay(PromptKind{}, std::move(field));
}

void App::open_prompt_overlay(PromptKind kind, TextField field) {
    drop_tree_name_edit(*this);
    // A path prompt it replaces goes unanswered.
    drop_unanswered_path_prompt();
    prompt_field = std::move(field);
    prompt_kind = std::move(kind);
    focus = Focus::Prompt;
    relayout();
    needs_redraw = true;
}

void App::open_location_spec(std::string_view text) {
    size_t colon = text.find(':');
    uint64_t line = zero_based(text.substr(0, colon));
    uint64_t column = 0;
    if (colon != std::string_view::npos) {
        std::string_view rest = text.substr(colon + 1);
        column = zero_based(rest.substr(0, rest.find(':')));
    }
    go_to_char_offset(line, column, 0);
}

void App::go_to_char_offset(uint64_t line, uint64_t column, uint64_t length) {
    editor::Document* doc = active_document();
    if (!doc) return;
    const editor::DocumentText& text = doc->text();
    // Relies on the text having at least one line.
    line = std::min(line, text.len_lines() - 1);
    const uint64_t start = text.line_to_char(line), line_length = text.line_len_chars(line);
    // Read before the scrolling below, so the animation gets the position the view had before the
    // jump.
    float before = doc->scroll_y;
    scroll_line_into_view(line, false, 1.0f / 3);
    // A column past the line's end lands on its end: start 100, length 8 and column 20 give 108.
    uint64_t anchor = start + std::min(column, line_length);
    // Limiting the length to what is left keeps the sum from overflowing. The selection may cross
    // lines, and length 0 leaves just a caret.
    uint64_t head = anchor + std::min(length, text.len_chars() - anchor);
    doc->set_selection(anchor, head);
    doc->primary_goal_column = std::nullopt;
    reveal_caret();
    animated_scroll_y(before);
    restart_caret_blink();
    needs_redraw = true;
}

} // namespace zand::app
