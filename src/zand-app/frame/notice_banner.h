#pragma once
// Notices as banners: until notices get their floating boxes, each shown
// notice is one line across the top of the editor area in the theme's
// notice colours, the error notice above the information one, so that no
// message, least of all a question, goes unseen.

#include "zand-app/frame/notices.h"

#include <string>

namespace zand::app {

// Logical pixels.
inline constexpr float NOTICE_BANNER_HEIGHT = 28;

// The key hint of a notice's offer, in the current language: the key
// bound to it and what it does ("Ctrl+S Save").
std::string notice_key_hint(NoticeOffer offer);

} // namespace zand::app
