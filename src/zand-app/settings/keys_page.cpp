// The Shortcuts page's lines and their search. The lines are built once per
// process from the binding table, which never changes.

#include "zand-app/settings/keys_page.h"

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/link_paste.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/key_chord.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-i18n/cached_message.h"
#include "zand-platform/unicode.h"

#include <algorithm>

namespace zand::app {

namespace {

// Turns the key binding table into the lines of the Shortcuts page, filters them by the search
// text and places them. lines_of folds one command's bindings into entries, and keys_page_rows
// collects these by group on its first call and keeps them. shortcut_groups_of runs each entry
// through shortcut_entry_matches and gives the remaining ones their rectangles, working afresh on
// every call. Its lines point into the kept table instead of copying it, so that table must not
// change once built.
std::vector<KeysPageEntry> lines_of(Command command, CommandGroup group) {
    std::vector<KeysPageEntry> lines;
    for (const KeyBinding& binding : key_bindings()) {
        if (binding.command != command) continue;
        std::string text = binding_text(binding);
        // One line per context: A and B in the editor and A in the terminal give two lines, {A, B}
        // and {A}. Bindings that read the same within a context are shown once.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const KeysPageEntry& e) { return e.when == binding.when; });
        if (line == lines.end()) {
            lines.push_back({{std::move(text)}, binding.when, command});
        } else if (std::find(line->key_texts.begin(), line->key_texts.end(), text) == line->key_texts.end()) {
            line->key_texts.push_back(std::move(text));
        }
    }
    // The same keys in every context say nothing about the context.
    if (lines.size() > 1 && std::all_of(lines.begin(), lines.end(), [&](const KeysPageEntry& e) {
            // The order of the keys counts too: {A, B} and {B, A} are different and keep their
            // separate lines.
            return e.key_texts == lines[0].key_texts;
        })) {
        lines.resize(1);
        lines[0].when = BindingWhen::Anywhere;
    }
    // These groups' commands act where they obviously do.
    if (lines.size() == 1 &&
        (group == CommandGroup::Edit || group == CommandGroup::Find || group == CommandGroup::Tree))
        lines[0].when = BindingWhen::Anywhere;
    // A command without a binding still gets a line, so it is listed and can be found by name.
    if (lines.empty()) lines.push_back({{}, BindingWhen::Anywhere, command});
    return lines;
}

// `query` split at spaces; empty pieces dropped.
std::vector<std::string_view> split_labels(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        // The pieces are views into `text`, which has to outlive them. For "a  b" the loop takes
        // "a", finds an empty piece at offset 2 and drops it, then takes "b".
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

} // namespace

const std::array<KeysPageGroupRows, COMMAND_GROUP_COUNT>& keys_page_rows() {
    // Built on the first call; the language guarantees that this happens once even if threads race
    // for it.
    static const std::array<KeysPageGroupRows, COMMAND_GROUP_COUNT> rows = [] {
        std::array<KeysPageGroupRows, COMMAND_GROUP_COUNT> out;
        for (size_t g = 0; g < COMMAND_GROUP_COUNT; ++g) {
            // The array index doubles as the enum value, so the groups must be numbered from 0
            // without gaps.
            out[g].group = CommandGroup(g);
            // Sets the order of commands within a group; a command left out of this table would
            // not appear on the page.
            for (Command command : COMMAND_DISPLAY_ORDER) {
                if (command_group(command) != CommandGroup(g)) continue;
                for (KeysPageEntry& line : lines_of(command, CommandGroup(g)))
                    out[g].entries.push_back(std::move(line));
            }
        }
        return out;
    }();
    return rows;
}

std::string_view binding_when_label(BindingWhen when) {
    switch (when) {
    case BindingWhen::Editor:
        return ZAND_CACHED_MESSAGE("cmd-when-editor");
    case BindingWhen::EditorOrFind:
        return ZAND_CACHED_MESSAGE("cmd-when-editor-or-find");
    case BindingWhen::ReplaceField:
        return ZAND_CACHED_MESSAGE("cmd-when-replace-input");
    case BindingWhen::SearchPanel:
        return ZAND_CACHED_MESSAGE("cmd-when-panel");
    case BindingWhen::Tree:
        return ZAND_CACHED_MESSAGE("cmd-when-tree");
    case BindingWhen::KeysPage:
        return ZAND_CACHED_MESSAGE("cmd-when-keys-page");
    case BindingWhen::OutsideEditor:
        return ZAND_CACHED_MESSAGE("cmd-when-not-editor");
    case BindingWhen::Terminal:
        return ZAND_CACHED_MESSAGE("cmd-when-terminal");
    // Anywhere ends up here and gets an empty label, so the lines that lines_of moved to Anywhere
    // name no context.
    default:
        break;
    }
    return {};
}

bool shortcut_entry_matches(const KeysPageEntry& entry, std::string_view query, bool recorded) {
    query = trim_white_space(query);
    // An empty search keeps every entry, so the whole table shows.
    if (query.empty()) return true;
    if (recorded) {
        // A recorded chord matches whole labels from the start of the binding: "Ctrl K" finds
        // "Ctrl K S" but not "Ctrl Shift K", and "F1" does not find "F12".
        std::vector<std::string_view> wanted = split_labels(query);
        for (const std::string& text : entry.key_texts) {
            std::vector<std::string_view> labels = split_labels(text);
            // The size test has to come first, because this form of std::equal reads as many
            // labels as `wanted` has.
            if (labels.size() >= wanted.size() && std::equal(wanted.begin(), wanted.end(), labels.begin()))
                return true;
        }
        return false;
    }
    std::string lowered = platform::to_lower(query);
    if (contains(platform::to_lower(command_label(entry.command)), lowered)) return true;
    // The English name is searched too, so it finds the command whatever language the interface is
    // in.
    if (contains(platform::to_lower(command_english_name(entry.command)), lowered)) return true;
    // Both sides go through the same normalization, so the typed keys need not be spelled exactly
    // as they are displayed.
    std::string keys = normalize_shortcut_text(query);
    for (const std::string& text : entry.key_texts)
        if (contains(normalize_shortcut_text(text), keys)) return true;
    return false;
}

KeysPageLayout shortcut_groups_of(const render::Rect& content, float scroll, std::string_view query,
                                  bool recorded) {
    KeysPageLayout l;
    const float x = content.x, y = content.y;
    const float field_w = std::max(content.width - 48, 0.0f);
    l.search_field = {x + 24, y + 4, field_w, 32};
    // Sits inside the search field: at a width of 600 the field runs from 24 to 576 and the button
    // from 548 to 572.
    l.record_button = {x + 24 + field_w - 28, y + 8, 24, 24};
    l.viewport = {x, y + 48, content.width, std::max(content.height - 48, 0.0f)};
    // Scrolling moves the rectangles themselves, so lines scrolled out of sight lie outside the
    // viewport; nothing is clipped here.
    float top = l.viewport.y - scroll;
    float bottom = top;
    for (const KeysPageGroupRows& rows : keys_page_rows()) {
        KeysPageGroupLayout group;
        group.group = rows.group;
        for (const KeysPageEntry& entry : rows.entries)
            if (shortcut_entry_matches(entry, query, recorded)) group.lines.push_back({&entry, {}});
        // A group with no match takes no space, neither a header nor the gap before the next card.
        if (group.lines.empty()) continue;
        if (!l.groups.empty()) top += 16;
        group.header = {x + 38, top, field_w, 26};
        float line_y = top + 26;
        for (size_t i = 0; i < group.lines.size(); ++i) {
            // Drawn at the top of each line but the first, so three lines get two separators.
            if (i > 0) group.separators.push_back({x + 38, line_y, std::max(field_w - 28, 0.0f), 1});
            group.lines[i].rect = {x + 24, line_y, field_w, KEYS_PAGE_LINE_HEIGHT};
            line_y += KEYS_PAGE_LINE_HEIGHT;
        }
        group.card = {x + 24, top, field_w, line_y - top};
        top = bottom = line_y;
        l.groups.push_back(std::move(group));
    }
    // Adding the scroll back makes the height independent of it. Cards of 100 and 60 with a scroll
    // of 40 end 136 below the viewport's top, and 40 + 136 + 24 is 200, the same as unscrolled.
    // With no matches only the 24 remain.
    l.content_height = scroll + (bottom - l.viewport.y) + 24;
    return l;
}

KeysPageLayout App::shortcut_groups() const {
    return shortcut_groups_of(settings_layout().body, settings_page.scroll, keys_page.search.text,
                              keys_page.recorded_chord);
}

} // namespace zand::app
