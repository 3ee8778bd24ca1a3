#pragma once
// The Shortcuts page's list: every command with the keys bound to it, in six
// groups, built once from the fixed binding table; the search that filters
// it by name or by recorded keys; and one frame's geometry of the list.

#include "zand-app/input/state/commands.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-render/geometry.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

// One line of the list: a command in one context, with the keys of that
// context (binding texts, no duplicates, in table order). Anywhere means the
// line shows no context.
struct KeysPageEntry {
    std::vector<std::string> key_texts;
    BindingWhen when = BindingWhen::Anywhere;
    Command command = Command::None;
};

struct KeysPageGroupRows {
    CommandGroup group = CommandGroup::General;
    std::vector<KeysPageEntry> entries;
};

inline constexpr size_t COMMAND_GROUP_COUNT = 6;

// Built on first use and never changed.
const std::array<KeysPageGroupRows, COMMAND_GROUP_COUNT>& keys_page_rows();

// The context label of a line; empty for none.
std::string_view binding_when_label(BindingWhen when);

// Whether the line answers the search text: recorded keys find the lines
// whose keys start with them (Ctrl+K finds Ctrl+K Ctrl+S); typed text finds
// the command's label or English name, or keys typed in any spelling
// ("control shift p" finds Ctrl+Shift+P).
bool shortcut_entry_matches(const KeysPageEntry& entry, std::string_view query, bool recorded);

struct KeysPageLine {
    const KeysPageEntry* entry = nullptr;
    render::Rect rect;
};

struct KeysPageGroupLayout {
    CommandGroup group = CommandGroup::General;
    render::Rect header;
    render::Rect card;
    std::vector<KeysPageLine> lines;
    std::vector<render::Rect> separators;
};

struct KeysPageLayout {
    render::Rect search_field;
    render::Rect record_button;
    render::Rect viewport;
    // Only the groups with a matching line.
    std::vector<KeysPageGroupLayout> groups;
    float content_height = 0;
};

inline constexpr float KEYS_PAGE_LINE_HEIGHT = 34;

// The page laid out in `content` (the settings body) scrolled by `scroll`.
KeysPageLayout shortcut_groups_of(const render::Rect& content, float scroll, std::string_view query,
                                  bool recorded);

} // namespace zand::app
