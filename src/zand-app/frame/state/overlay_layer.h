#pragma once
// The overlays that zoom in and out: the top-bar prompt, quick open and the
// modal Git form, and what the modal layer paints.

#include "zand-app/git/state/git_form.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-render/canvas.h"

namespace zand::app {

// Overlay slots of `App::closing_snapshots`.
inline constexpr size_t OVERLAY_SLOT_QUICK_OPEN = 0;
inline constexpr size_t OVERLAY_SLOT_PROMPT = 1;
inline constexpr size_t OVERLAY_SLOT_MODAL = 2;
inline constexpr size_t OVERLAY_SLOT_CONFIRM = 3;

// The top-bar prompt's card: centred at the top of the editor area, at most
// 320 px wide (560 for a path, which is longer) and 20 px from each side.
render::Rect top_bar_prompt_rect(const render::Rect& editor_area, const PromptKind& kind = {});

} // namespace zand::app
