// The file tree's own keys, for the keys no binding took: cursor moves,
// folder expansion and type-ahead.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/keyboard_navigation.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/app_state.h"
#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zand::app {

using shell::KeyEvent;
using shell::NamedKey;
using workspace::FileTree;
using workspace::TreeRow;

namespace {

// Type-ahead keys that come closer than this continue the typed text.
constexpr auto TYPE_AHEAD_PAUSE = std::chrono::milliseconds(800);

// No C0 or C1 control char, nor DEL.
bool all_printable(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, at);
        if (step.cp < 0x20 || (step.cp >= 0x7f && step.cp <= 0x9f)) return false;
        at += step.len;
    }
    return true;
}

// Appends the lower-cased text to what was typed before and tries each row once from the start
// row, wrapping past the end. The first match takes the cursor; without a match the cursor stays
// put. The tree must have rows, which tree_handle_key checks before calling.
void type_ahead(App& app, FileTree& tree, std::string_view text) {
    TreeTypeAhead& state = app.input_state.tree_type_ahead;
    shell::Instant now = shell::monotonic_now();
    std::string typed;
    // The pause runs from the previous key, not the first, so steady typing can build a long
    // prefix.
    if (state.typed && now - state.typed_at < TYPE_AHEAD_PAUSE) typed = *state.typed;
    typed += platform::to_lower(text);
    // The first char looks past the current row; further chars refine the
    // current match instead of moving on from it.
    size_t cursor = tree.cursor.value_or(0);
    // With the cursor on row 4, "a" starts at row 5, and a following "b" looks for "ab" from row 4
    // again, so a row that still fits is kept. Without a cursor the first char starts at row 1 and
    // tries row 0 last.
    size_t start = platform::utf8_char_count(typed) == 1 ? cursor + 1 : cursor;
    for (size_t k = 0; k < tree.rows.size(); ++k) {
        RowPrefixMatch match = tree_row_matches_prefix(tree.rows, start + k, typed);
        if (match.matches) {
            tree_set_cursor(tree, match.row);
            app.tree_scroll_row_into_view(match.row);
            break;
        }
    }
    // Kept even when nothing matched, so the next char within the pause extends the failed prefix
    // instead of starting a new one.
    state.typed = std::move(typed);
    state.typed_at = now;
}

} // namespace

// Only the name is lower-cased here, so `typed` must arrive lower-cased.
RowPrefixMatch tree_row_matches_prefix(std::span<const TreeRow> rows, size_t index, std::string_view typed) {
    ZAND_INVARIANT(!rows.empty(), "type-ahead over a tree without rows");
    // The index may run past the end: with 10 rows, index 12 tests row 2, and that wrapped row is
    // what the caller gets back.
    size_t row = index % rows.size();
    return {platform::to_lower(rows[row].entry().name).starts_with(typed), row};
}

void App::tree_handle_key(const KeyEvent& key) {
    if (!file_tree) {
        focus = Focus::Editor;
        needs_redraw = true;
        return;
    }
    FileTree& tree = *file_tree;
    if (tree.rows.empty()) return;
    const shell::Modifiers& mods = input_state.modifiers;

    if (key.kind == KeyEvent::Kind::Character) {
        // Shift is let through, since capitals are typed with it and matching ignores case.
        if (!mods.ctrl && !mods.alt && !mods.super && !key.text.empty() && all_printable(key.text))
            type_ahead(*this, tree, key.text);
        return;
    }
    if (key.kind != KeyEvent::Kind::Named) return;

    size_t last = tree.rows.size() - 1;
    bool up_or_down = key.named == NamedKey::ArrowUp || key.named == NamedKey::ArrowDown;
    // Without a cursor, the first Up or Down lands on row 0 instead of moving from it, even with
    // Shift held.
    if (!tree.cursor && up_or_down) {
        tree_set_cursor(tree, 0);
        tree_scroll_row_into_view(0);
        return;
    }
    size_t cursor = tree.cursor.value_or(0);
    // One row less than fits, so a page move keeps a row of context: a view 10.5 rows tall moves
    // by 9. At least 1, so the key still moves in a tiny view.
    auto page = size_t(std::max(std::floor(layout.file_tree.height / TREE_ROW_HEIGHT) - 1, 1.0f));
    auto go_to = [&](size_t row) {
        tree_set_cursor(tree, row);
        tree_scroll_row_into_view(row);
    };

    std::optional<size_t> target;
    switch (key.named) {
    case NamedKey::ArrowDown:
        target = std::min(cursor + 1, last);
        break;
    case NamedKey::ArrowUp:
        target = cursor > 0 ? cursor - 1 : 0;
        break;
    case NamedKey::PageDown:
        target = std::min(cursor + page, last);
        break;
    case NamedKey::PageUp:
        // Compared before subtracting because rows are unsigned and would wrap below 0.
        target = cursor > page ? cursor - page : 0;
        break;
    case NamedKey::Home:
        target = 0;
        break;
    case NamedKey::End:
        target = last;
        break;
    case NamedKey::ArrowLeft: {
        const TreeRow& row = tree.rows[cursor];
        // An open folder collapses first; a file or closed folder goes to its parent, and a row
        // without a parent stays.
        if (!row.entry().is_file && row.expanded) {
            set_tree_folder_expanded(cursor, FolderExpand::Collapse);
        } else if (row.parent) {
            go_to(*row.parent);
        }
        return;
    }
    case NamedKey::ArrowRight: {
        const TreeRow& row = tree.rows[cursor];
        if (row.entry().is_file) return;
        // The first press only expands; the next one steps inside.
        if (!row.expanded) {
            set_tree_folder_expanded(cursor, FolderExpand::Expand);
        } else if (cursor + 1 < row.subtree_end) {
            // Only into the folder: an empty one has no first child.
            go_to(cursor + 1);
        }
        return;
    }
    case NamedKey::Escape:
        // With several rows selected, Escape stays in the tree and goes back to the cursor row;
        // otherwise it hands focus to the editor, if a document is open.
        if (tree.selection.size() > 1) {
            tree_set_cursor(tree, cursor);
            needs_redraw = true;
        } else if (active_document()) {
            focus = Focus::Editor;
            needs_redraw = true;
        }
        return;
    default:
        return;
    }
    // Only the moves that set `target` get here; Left, Right and Escape have returned, so Shift
    // does not extend with them.
    if (mods.shift) {
        tree_extend_selection(tree, *target);
        tree_scroll_row_into_view(*target);
    } else {
        go_to(*target);
    }
}

} // namespace zand::app
