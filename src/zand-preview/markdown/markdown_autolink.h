#pragma once
// The two steps every finished text of the Markdown model goes through:
// emoji shortcodes between colons become their emoji, and bare web
// addresses ("https://…", "http://…", "www.…") become links. Neither
// crosses a style run; code and math runs are left alone.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>

namespace zand::preview {

// replace_emoji_shortcodes, then link_bare_urls. `steps`, when given, grows
// by the work done (bytes examined), for tests that hold it against the
// text's length.
void autolink_and_emoji(InlineText& text, uint64_t* steps = nullptr);

// ":smile:" → U+1F604, in runs other than code and math (link texts
// included). The source map keeps an anchor at each replaced shortcode.
void replace_emoji_shortcodes(InlineText& text, uint64_t* steps = nullptr);

// Splits runs around bare web addresses and links them ("www." addresses to
// "http://…"); the text and the source map stay as they are.
void link_bare_urls(InlineText& text, uint64_t* steps = nullptr);

} // namespace zand::preview
