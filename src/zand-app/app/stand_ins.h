#pragma once
// Operations of subsystems that are not built yet. Each records its call
// here and does nothing; each query answers what the record says (no, or
// nothing, unless a test sets it). The owner of an operation replaces its
// stand-in and drops its lines here. Main thread only.

#include "zand-app/git/git_form.h"
#include "zand-app/input/context_menu/popup.h"
#include "zand-app/input/pointer_state.h"
#include "zand-app/settings/hit.h"
#include "zand-app/sidebar/overflow_label.h"
#include "zand-app/view/hit_rect.h"
#include "zand-git/conflict_region.h"
#include "zand-git/repository.h"
#include "zand-git/status.h"
#include "zand-render/geometry.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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
    bool select_all_matches = false;


    // ---- Pointer moves and drags (input/drag_stand_ins.cpp).
    // The settings page's element under the pointer and the one
    // last stored; a hovered terminal file reference; the search result
    // count; the
    // terminal's scrollbar geometry (a type the window keeps).
    struct TerminalScrollbar {
        render::Rect view;
        float content = 0, scroll = 0;
    };

    // ---- Presses (input/press_stand_ins.cpp).
    // The settings page: the row whose field the stand-in edit opened.
    std::optional<size_t> settings_edit_row;

    // ---- The sidebar (git/sidebar_stand_ins.cpp and the views' own).
    // -- sidebar frame --
    // -- search view --
    // -- file tree view --
    // -- tabs and prompt --

    void record(std::string_view name, std::initializer_list<int64_t> args = {});
    void record(std::string_view name, std::string_view text);
    // Whether `name` was called (with exactly `args` when given).
    bool called(std::string_view name) const;
    bool called(std::string_view name, std::initializer_list<int64_t> args) const;
};

} // namespace zand::app
