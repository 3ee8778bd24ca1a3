#pragma once
// What the files of input share of the window, and no other room calls.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_area_kind.h"
#include "zand-app/kit/text_field.h"

namespace zand::app {

// A key no binding took, to the focused element.
void route_focused_key(App& app, const shell::KeyEvent& key, const std::string& text, bool ctrl);
void editor_middle_press(App& app, float x, float y);
// Keys while the settings page covers the window.
void settings_page_key(App& app, const shell::KeyEvent& key, const std::string& text, bool ctrl);
// Committed input-method text, to what has the focus.
void commit_text(App& app, const std::string& text);
void text_field_escape_key(App& app, const shell::KeyEvent& key, std::string_view text, bool ctrl);
// The editor's find and replace fields, the prompt and tree name edit,
// the search panel's fields and result list.
void text_field_key(App& app, const shell::KeyEvent& key, std::string_view text, bool ctrl);
void prompt_key(App& app, const shell::KeyEvent& key, std::string_view text, bool ctrl);
void tree_open_selected(App& app, bool keep_focus_in_tree);
void open_selected_tree_files(App& app);
std::vector<std::filesystem::path> selected_tree_files(const App& app);
// The field a focus value names; none while its input is closed.
TextField* field_for(App& app, Focus which);
// A pointer move during a field-selection drag: only the caret follows
// (input/field_pointer.cpp).
void field_selection_step(App& app, float x, float y);
// The text drags: by chars or words from an anchor range, by lines from
// an anchor line.
void drag_select_by_unit(App& app, TextUnit granularity, uint64_t anchor_start, uint64_t anchor_end, float x,
                         float y);
void drag_select_lines(App& app, uint64_t anchor_line, float x, float y);
// an open context menu follows the pointer
void popup_pointer_move(App& app, float x, float y);
// The message panel's buttons.
void message_panel_action(App& app, PanelAction button);
// The editor-text case of a secondary press; true when it applies.
bool editor_context_press(App& app, float x, float y);
// The window's recent folders, most recent first, and one's item texts.
std::span<const std::filesystem::path> recent_folders(const App& app);

} // namespace zand::app
