#pragma once
// The banner of a question notice: one line across the top of the editor
// area in the theme's notice colours, ending with the key that answers it,
// so that the question goes unseen neither in the status bar nor under a
// passing error.

#include "zand-app/frame/state/notices.h"

#include <string>

namespace zand::app {

// Logical pixels.
inline constexpr float NOTICE_BANNER_HEIGHT = 28;

// The key hint of a notice's offer, in the current language: the key
// bound to it and what it does ("Ctrl+S Save").
std::string notice_key_hint(NoticeOffer offer);

} // namespace zand::app
