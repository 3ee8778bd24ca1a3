#pragma once
// Who of a Markdown preview beside its source and the source takes the
// keys (preview_text.cpp).

namespace zand::app {

struct App;

// An editing key typed while the preview beside the source has the keys
// gives them back to the source: the preview's focus and selection go.
// True when the preview had them.
bool return_keys_to_source(App& app);

} // namespace zand::app
