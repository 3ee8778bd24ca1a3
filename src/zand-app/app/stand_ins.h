#pragma once
// Operations of subsystems that are not built yet. Each records its call
// here and does nothing; each query answers what the record says (no, or
// nothing, unless a test sets it). The owner of an operation replaces its
// stand-in and drops its lines here. Main thread only.

#include "zand-app/input/press_target.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::app {

struct StandIns {
    // "name arg arg", one per call, in order.
    std::vector<std::string> calls;

    // Answers of the queries.
    bool table_preview_active = false;
    bool preview_takes_input = false;
    bool markdown_preview_focused = false;
    bool merge_view_active = false;
    bool shortcuts_page_shown = false;
    bool history_log_tab = false;
    // What the Git operations report they did.
    bool git_log_history_step = false;
    bool goto_merge_conflict = false;
    bool goto_change = false;
    bool goto_diff_change = false;
    bool select_all_matches = false;
    // The focused item of the tree or the tab the pointer names.
    std::optional<std::filesystem::path> focused_item_path;
    // The terminal panel's tabs.
    size_t terminal_tabs = 0;
    size_t terminal_active = 0;
    bool terminal_program_exited = false;
    // A project search is running.
    bool global_search_running = false;
    // A comparison tab's view, by the id of the tab's document: the file it
    // follows and a selection of its own text.
    struct DiffView {
        uint64_t document = 0;
        std::optional<std::filesystem::path> follows;
        std::optional<std::pair<uint64_t, uint64_t>> selection;
        std::u32string text;
    };
    std::optional<DiffView> diff_view;
    bool table_preview_takes_keys = false;
    std::optional<size_t> tree_new_entry_row;
    bool history_log_shown = false;
    bool diff_view_shown = false;
    bool change_popup_open = false;
    bool markdown_caret_in_table = false;
    bool markdown_preview_takes_keys = false;
    bool preview_has_selection = false;
    float preview_visible_height = 0;
    float preview_line_height = 0;
    // What an open context menu answers.
    MenuChoice menu_key_choice;
    MenuChoice menu_click_choice;
    bool menu_contains_point = false;
    // The wheel's and the drops' areas of subsystems still to come (input/wheel_stand_ins.cpp).
    struct MenuLevel {
        render::Rect card;
        std::vector<render::Rect> entries;
        float scroll = 0, content_height = 0, visible_height = 0;
    };
    std::vector<MenuLevel> menu_levels;
    bool git_form_open = false;
    render::Rect settings_panel;
    render::Rect commit_message_box, change_list;
    float commit_message_scroll = 0, change_list_scroll = 0, commit_panel_height = 0;
    float search_results_scroll = 0, search_results_max_scroll = 0;
    std::optional<render::Rect> tree_overflow_label;
    render::Rect history_list;
    float history_scroll = 0, history_max_scroll = 0;
    render::Rect preview_pane;
    bool merge_card_hit = false;
    // The folder a tree drag would drop into at the pointer.
    std::optional<std::filesystem::path> tree_drag_target;

    void record(std::string_view name, std::initializer_list<int64_t> args = {});
    void record(std::string_view name, std::string_view text);
    // Whether `name` was called (with exactly `args` when given).
    bool called(std::string_view name) const;
    bool called(std::string_view name, std::initializer_list<int64_t> args) const;
};

} // namespace zand::app
