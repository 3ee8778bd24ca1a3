// Opening a context menu by kind, and the entry lists of the menus other
// than the Git ones.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_menu_view.h"
#include "zand-app/input/context_menu/menu_builders.h"
#include "zand-app/input/context_menu/menu_entries.h"
#include "zand-app/input/state/popup.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/state.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/terminal/selection_text.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document_list.h"
#include "zand-editor/files/text_encoding.h"
#include "zand-i18n/format_message.h"
#include "zand-syntax/language.h"
#include "zand-workspace/file_tree.h"

// The formatter table arrives with the formatters' own package; until it
// does, the settings menus list no presets.
#include "zand-tools/formatter_presets.h"

#include <algorithm>
#include <array>
#include <string>

namespace zand::app {

namespace {

using T = MenuActionTag;

// Shorthand for a plain action entry. A disabled entry stays in the list, whereas the builders
// below drop an entry by not adding it.
MenuEntry item(T tag, bool enabled = true) {
    return MenuEntry::item(MenuAction::of(tag), enabled);
}

// Null means no open document has this id any more. The builders turn that into nullopt, and
// build_context_menu then opens nothing.
const editor::Document* document_by_id(const App& app, uint64_t id) {
    return app.documents.find_by_id(id);
}

// Gives the index as well as proof that the document is open, because tab_entries needs the
// position to work out which tabs lie to its left and right.
std::optional<size_t> document_position(const App& app, uint64_t id) {
    const auto& docs = app.documents.documents;
    for (size_t i = 0; i < docs.size(); ++i)
        if (docs[i].id == id) return i;
    return std::nullopt;
}

// Editable means that the document reports no reason for being read-only.
bool editable(const editor::Document& doc) {
    return !doc.readonly_reason().has_value();
}

// Large documents lose the conversions of indentation and line endings, reopening in another
// encoding, and saving in anything but UTF-8.
bool large(const editor::Document& doc) {
    return doc.text().is_large();
}

// A document without a path is in no repository. The test on the path must come first, since the
// call dereferences it.
bool path_in_repo(const App& app, const std::optional<std::filesystem::path>& path) {
    return path && app.path_in_repository(*path);
}

// The presets of a task that serve a language, as (table index, manual).
struct PresetFit {
    // Position in FORMATTER_PRESETS, not in the filtered list, because ToolPreset actions carry it
    // as their index.
    size_t index = 0;
    // Set for presets of the Manual tier, which don't count towards offering ToolAuto.
    bool manual = false;
};

// Filters the table by task and language and keeps its order. The row kind is compared with the
// numeric value of the preset's task, so the two numberings must stay in step.
std::vector<PresetFit> presets_for(uint8_t row_kind, std::string_view language) {
    std::vector<PresetFit> fits;
    for (size_t i = 0; i < tools::FORMATTER_PRESETS.size(); ++i) {
        const tools::FormatterPreset& preset = tools::FORMATTER_PRESETS[i];
        if (uint8_t(preset.task) == row_kind && preset.serves(language))
            fits.push_back({i, preset.tier == tools::PresetTier::Manual});
    }
    return fits;
}

// Row kind 0 selects the format list and every other value the fix list. The reference points into
// the settings page, so it must not outlive a change of those rows.
const std::vector<std::string>& settings_tool_languages(const App& app, uint8_t row_kind) {
    const FormatterRows& rows = app.settings_page.formatter_rows;
    return row_kind == 0 ? rows.format_languages : rows.fix_languages;
}

// Chooses between three lists: the one for empty space when the menu has no path, the one for a
// selection of several rows, and the one for a single file or folder.
std::vector<MenuEntry> tree_entries(const App& app, const MenuKind& kind) {
    const bool can_paste = app.clipboard_can_paste();
    if (!kind.path) return tree_menu_entries(2, can_paste, false);
    const workspace::FileTree* tree = app.file_tree ? &*app.file_tree : nullptr;
    // One selected row isn't enough for this menu. From two rows on, the entries speak for the
    // whole selection, so those that concern a single item, such as Rename, are left out.
    if (app.folder && tree && tree->selection.size() >= 2) {
        // Counts the files alone. With one file and two folders selected it ends at 1, so
        // OpenSelected is enabled but CompareSelected is missing.
        size_t files = 0;
        for (size_t row = 0; row < tree->rows.size(); ++row)
            if (workspace::tree_is_selected(*tree, row) && tree->rows[row].entry().is_file) ++files;
        std::vector<MenuEntry> entries{item(T::OpenSelected, files >= 1)};
        // Comparing takes exactly two files. Folders selected along with them don't count against
        // it.
        if (files == 2) entries.push_back(item(T::CompareSelected));
        append_menu_group(entries, {item(T::Cut), item(T::Copy)});
        append_menu_group(entries, {item(T::CopyPath), item(T::CopyRelativePath)});
        append_menu_group(entries, {item(T::Delete)});
        return entries;
    }
    // In the codes tree_menu_entries reads, 1 is a file, 2 is nothing, and any other value gets
    // the folder entries. The repository is asked about only for a file, since no other type shows
    // the history entry.
    const uint8_t type = tree_path_is_file(tree, *kind.path);
    return tree_menu_entries(type, can_paste, type == 1 && app.path_in_repository(*kind.path));
}

// Gathers the facts about the clicked tab and its neighbours, then leaves the choice of entries to
// tab_menu_entries, which needs no App.
std::optional<std::vector<MenuEntry>> tab_entries(const App& app, uint64_t id) {
    std::optional<size_t> position = document_position(app, id);
    if (!position) return std::nullopt;
    const auto& docs = app.documents.documents;
    const editor::Document& doc = docs[*position];
    TabMenuFacts facts;
    facts.count = docs.size();
    // First and last position of the tabs the menu speaks for. They decide whether anything is
    // left to close on either side.
    std::tie(facts.first, facts.last) = app.tab_selection_span(id, *position);
    const std::vector<uint64_t> selected = app.dragged_tab_ids();
    // The selection counts only when it holds at least two tabs and the clicked one is among them.
    // A menu opened on a tab outside it acts on that tab alone.
    const bool in_selection = selected.size() >= 2 && std::ranges::find(selected, id) != selected.end();
    // Counted over the open documents instead of taken from the size of the selection, so an id
    // without an open document adds nothing. With five tabs open and three selected, a click on
    // one of the three gives 3, and a click on another tab gives 1.
    facts.applies_to = 0;
    for (const editor::Document& d : docs)
        if (in_selection ? std::ranges::find(selected, d.id) != selected.end() : d.id == id)
            ++facts.applies_to;
    // Saved here means that the history holds no unsaved change. One such tab is enough to enable
    // CloseSavedTabs.
    facts.some_tab_saved =
        std::ranges::any_of(docs, [](const editor::Document& d) { return !d.history().is_modified(); });
    facts.has_path = doc.path.has_value();
    // Having a path isn't enough for a relative one: a file opened from elsewhere keeps CopyPath
    // but has CopyRelativePath and RevealInTree disabled.
    facts.inside_folder = doc.path && app.has_workspace_relative_path(*doc.path);
    facts.in_repository = path_in_repo(app, doc.path);
    return tab_menu_entries(facts);
}

// Reads the caret and selection of the document named by the id, which need not be the active one.
// Only the table submenu depends on the document being active.
std::optional<std::vector<MenuEntry>> editor_entries(const App& app, uint64_t id) {
    const editor::Document* doc = document_by_id(app, id);
    if (!doc) return std::nullopt;
    // The head is held to the length of the text before the line lookup, so a head past the end
    // counts as the end.
    const uint64_t caret = std::min(doc->primary_head, doc->text().len_chars());
    const uint64_t line = doc->text().char_to_line(caret);
    // The binary search relies on the bookmarks being kept as line numbers in ascending order. In
    // an unsorted list it could miss one and offer AddBookmark on a line that has it.
    const bool bookmarked = std::ranges::binary_search(doc->bookmarks, line);
    // The anchor may lie before or after the head, so a selection exists whenever the two differ.
    std::vector<MenuEntry> entries = editor_menu_entries(editable(*doc), doc->primary_anchor != doc->primary_head,
                                                         bookmarked, path_in_repo(app, doc->path));
    // A Markdown table under the caret offers its edits here too.
    if (doc == app.active_document())
        if (std::optional<std::vector<MenuEntry>> table = app.table_menu_items())
            append_menu_group(entries,
                              {MenuEntry::submenu(i18n::format_message_current("menu-table"), std::move(*table))});
    return entries;
}

// Builds one of two menus. Without focus the preview offers copying from the rendered text. With
// focus it offers editing entries, which follow the selection of the active document.
std::vector<MenuEntry> preview_entries(const App& app) {
    // RevealSource is listed in both menus but enabled only while a place in the source is known
    // to jump to.
    const bool source = app.previews->markdown_preview.source_jump.has_value();
    if (!app.markdown_preview_focused())
        return {item(T::Copy, app.copy_preview_selection().has_value()), item(T::SelectAllText),
                MenuEntry::separator(), item(T::RevealSource, source)};
    const editor::Document* doc = app.active_document();
    // With no active document this is false, which disables Cut and Copy and avoids reading
    // through a null pointer.
    const bool selected = doc && doc->primary_anchor != doc->primary_head;
    std::vector<MenuEntry> entries{item(T::Cut, selected), item(T::Copy, selected), item(T::Paste)};
    append_menu_group(entries, {item(T::SelectAllText)});
    if (std::optional<std::vector<MenuEntry>> table = app.table_menu_items())
        append_menu_group(entries,
                          {MenuEntry::submenu(i18n::format_message_current("menu-table"), std::move(*table))});
    append_menu_group(entries, {item(T::RevealSource, source)});
    return entries;
}

// The flag of the kind tells whether the clicked side of the diff can be edited.
std::optional<std::vector<MenuEntry>> diff_entries(const App& app, const MenuKind& kind) {
    const editor::Document* active = app.active_document();
    // The hunk test below takes no document and so can't be pointed at another one. A menu for a
    // document that is no longer active is therefore refused.
    if (!active || active->id != kind.document) return std::nullopt;
    return diff_menu_entries(kind.flag, app.diff_has_hunk_at_caret());
}

// Offers the languages that have no row of this kind yet, in two groups: first those a preset
// serves, then those that would need a command of their own.
std::vector<MenuEntry> add_tool_language_entries(const App& app, uint8_t row_kind) {
    const std::vector<std::string>& listed = settings_tool_languages(app, row_kind);
    std::vector<MenuEntry> served, others;
    for (size_t i = 0; i < syntax::LANGUAGES.size(); ++i) {
        const std::string_view id = syntax::LANGUAGES[i].id;
        // A language already listed is skipped, so this menu can't add it a second time.
        if (std::ranges::find(listed, id) != listed.end()) continue;
        // The action carries the index into LANGUAGES, so it stays right although the entries are
        // split into two groups.
        MenuEntry entry = MenuEntry::item(MenuAction::with_index(T::AddToolLanguage, i));
        (presets_for(row_kind, id).empty() ? others : served).push_back(std::move(entry));
    }
    append_menu_group(served, std::move(others));
    return served;
}

// Goes through LANGUAGES instead of the settings list, so the entries follow the order of the
// table, and a listed id the table doesn't know gets no entry. Row kind 0 makes this the format
// list.
std::vector<MenuEntry> tool_language_entries(const App& app) {
    const std::vector<std::string>& listed = settings_tool_languages(app, 0);
    std::vector<MenuEntry> entries;
    for (size_t i = 0; i < syntax::LANGUAGES.size(); ++i)
        if (std::ranges::find(listed, syntax::LANGUAGES[i].id) != listed.end())
            entries.push_back(MenuEntry::item(MenuAction::with_index(T::ToolLanguage, i)));
    return entries;
}

// Builds the choices for one language and one task. The text of the kind is the language id,
// compared both with the presets and with the settings rows.
std::vector<MenuEntry> tool_choice_entries(const App& app, const MenuKind& kind) {
    const std::vector<PresetFit> fits = presets_for(kind.row_kind, kind.text);
    // Auto and the presets it chooses among make one group.
    std::vector<MenuEntry> entries;
    // Auto needs at least one preset that isn't manual. With one automatic and one manual preset
    // the group is Auto followed by both; with manual ones alone, Auto is left out.
    if (std::ranges::any_of(fits, [](const PresetFit& f) { return !f.manual; }))
        entries.push_back(item(T::ToolAuto));
    // Passes on the index in the table, not the place in this menu. If a language is served by
    // presets 3 and 7, the entries carry 3 and 7.
    for (const PresetFit& fit : fits)
        entries.push_back(MenuEntry::item(MenuAction::with_index(T::ToolPreset, fit.index)));
    append_menu_group(entries, {item(T::ToolCustomCommand)});
    // Row kind 1 means Fix and everything else Format, so that the kind can be compared with the
    // typed task of the settings rows.
    const tools::FormatTask task = kind.row_kind == 1 ? tools::FormatTask::Fix : tools::FormatTask::Format;
    const tools::FormatterRowInfo* described = nullptr;
    // The loop doesn't stop at a match, so the last fitting row would win if there were several.
    // The pointer stays null when the language has no row for this task.
    for (const tools::FormatterRowInfo& row : app.settings_page.formatter_rows.rows)
        if (row.row_kind == task && row.language == kind.text) described = &row;
    // Help with installing appears only when the row names tools that are missing.
    if (described && !described->missing_tools.empty()) append_menu_group(entries, {item(T::ToolInstallHelp)});
    // Every described row may leave its box.
    if (described) append_menu_group(entries, {item(T::ToolRemove)});
    return entries;
}

// Sets how the document is indented, with conversions of the existing text kept apart in a group
// of their own.
std::optional<std::vector<MenuEntry>> indentation_entries(const App& app, uint64_t id) {
    const editor::Document* doc = document_by_id(app, id);
    if (!doc) return std::nullopt;
    std::vector<MenuEntry> sizes;
    // The index of a TabSize action is the size itself, from 1 to 8, not a position counted from
    // zero.
    for (uint64_t size = 1; size <= 8; ++size)
        sizes.push_back(MenuEntry::item(MenuAction::with_index(T::TabSize, size)));
    // The kind of indentation changes only the title of the submenu. The sizes offered are the
    // same for spaces and tabs.
    const bool spaces = doc->indentation().kind == editor::IndentKind::Spaces;
    // Only the two conversions need an editable document that isn't large. The other entries stay
    // enabled for every document.
    const bool convertible = editable(*doc) && !large(*doc);
    return std::vector<MenuEntry>{
        item(T::IndentUsingSpaces),
        item(T::IndentUsingTabs),
        MenuEntry::separator(),
        MenuEntry::submenu(i18n::format_message_current(spaces ? "menu-indent-size" : "menu-tab-size"),
                           std::move(sizes)),
        MenuEntry::separator(),
        item(T::ConvertIndentationToSpaces, convertible),
        item(T::ConvertIndentationToTabs, convertible),
        MenuEntry::separator(),
        item(T::DetectIndentation),
    };
}

// A document with LF or CRLF gets two entries, and one with CR gets three.
std::optional<std::vector<MenuEntry>> line_ending_entries(const App& app, uint64_t id) {
    const editor::Document* doc = document_by_id(app, id);
    if (!doc) return std::nullopt;
    // A document that can't be converted still gets the list, with its entries disabled, instead
    // of no menu.
    const bool enabled = editable(*doc) && !large(*doc);
    std::vector<MenuEntry> entries;
    for (core::LineEnding ending : {core::LineEnding::Lf, core::LineEnding::CrLf, core::LineEnding::Cr}) {
        // CR is offered only to keep a document that already uses it.
        if (ending == core::LineEnding::Cr && doc->line_ending != core::LineEnding::Cr) continue;
        // The action carries the numeric value of the line ending, not the place in the list, so
        // leaving CR out doesn't shift the others.
        entries.push_back(MenuEntry::item(MenuAction::with_byte(T::SetLineEnding, uint8_t(ending)), enabled));
    }
    return entries;
}

// Builds two submenus over the same table of encodings, one to read the file again and one to save
// it. Rows that can't be used are disabled, never dropped.
std::optional<std::vector<MenuEntry>> encoding_entries(const App& app, uint64_t id) {
    using editor::TextEncodingTag;
    const editor::Document* doc = document_by_id(app, id);
    if (!doc) return std::nullopt;
    const TextEncodingTag tag = doc->encoding.tag;
    // A Lossy document may be reopened; a Binary one would only read as
    // binary again.
    const bool reopen = doc->path && !large(*doc) && tag != TextEncodingTag::Binary;
    // Despite its name, this gates every save entry. An encoding that makes the document
    // read-only, or a document marked read-only, disables them all.
    const bool utf8_save = !doc->encoding.makes_read_only() && !doc->read_only;
    std::vector<MenuEntry> reopen_items, save_items;
    const std::span<const editor::EncodingRow> rows = editor::encoding_rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Both UTF-8 rows, with and without the byte order mark, stay open to a large document.
        // Every other encoding can be saved only when the document isn't large.
        const bool utf8 = rows[i].tag == TextEncodingTag::Utf8 || rows[i].tag == TextEncodingTag::Utf8Bom;
        // Both lists carry the index into encoding_rows(), so whatever handles the action must
        // look it up in that same table.
        reopen_items.push_back(MenuEntry::item(MenuAction::with_index(T::ReopenWithEncoding, i), reopen));
        save_items.push_back(MenuEntry::item(MenuAction::with_index(T::SaveWithEncoding, i),
                                             utf8_save && (utf8 || !large(*doc))));
    }
    return std::vector<MenuEntry>{
        MenuEntry::submenu(i18n::format_message_current("menu-reopen-with-encoding"),
                           std::move(reopen_items)),
        MenuEntry::submenu(i18n::format_message_current("menu-save-with-encoding"), std::move(save_items)),
    };
}

// Display names compared by their lower-cased bytes.
bool name_before(std::string_view a, std::string_view b) {
    // Only A to Z are folded, whatever the locale; other bytes compare as they are. \"Cobol\"
    // sorts before \"CSS\" because \"cobol\" comes before \"css\", while the unfolded bytes would
    // put the capital S first.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::lexicographical_compare(a, b, {}, lower, lower);
}

std::optional<std::vector<MenuEntry>> language_entries(const App& app, uint64_t id) {
    const editor::Document* doc = document_by_id(app, id);
    if (!doc) return std::nullopt;
    std::vector<MenuEntry> entries;
    // Detection is offered only to a document with a path.
    if (doc->path) entries = {item(T::DetectLanguage), MenuEntry::separator()};
    entries.push_back(item(T::SetPlainText));
    // Sorts positions instead of the table, so the menu reads alphabetically while each
    // SetLanguage action still carries the index into LANGUAGES.
    std::array<size_t, syntax::LANGUAGE_COUNT> order{};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::sort(order, [](size_t a, size_t b) {
        return name_before(syntax::LANGUAGES[a].name, syntax::LANGUAGES[b].name);
    });
    for (size_t i : order)
        entries.push_back(MenuEntry::item(MenuAction::with_index(T::SetLanguage, i)));
    return entries;
}

// Lists the tree tools that have no button on screen, so that each one can be reached either way.
std::vector<MenuEntry> tree_tools_entries(const App& app) {
    // The order must match that of the buttons, because only their number is compared. If the two
    // differed, the menu would repeat a visible tool and hide a missing one.
    static constexpr std::array<T, TREE_TOOL_COUNT> TOOLS = {T::NewFile, T::NewFolder, T::TreeRefresh,
                                                             T::TreeCollapseAll, T::TreeRevealActive};
    // With three button areas recorded, the menu starts at index 3 and offers TreeCollapseAll and
    // TreeRevealActive. The bound keeps the count within the table, and with all tools shown the
    // list is empty.
    const size_t shown = std::min(app.hits.tree_tools.size(), TOOLS.size());
    std::vector<MenuEntry> entries;
    for (size_t i = shown; i < TOOLS.size(); ++i)
        entries.push_back(item(TOOLS[i]));
    return entries;
}

// Each action carries the position of the document, not its id, so it points at the right tab only
// while the order of the documents stays the same.
std::vector<MenuEntry> tab_list_entries(const App& app) {
    std::vector<MenuEntry> entries;
    for (size_t i = 0; i < app.documents.documents.size(); ++i)
        entries.push_back(MenuEntry::item(MenuAction::with_index(T::ShowTab, i)));
    return entries;
}

// The entries don't depend on the state of the tab, which only has to exist still.
std::optional<std::vector<MenuEntry>> terminal_tab_entries(const App& app, uint16_t id) {
    if (std::ranges::none_of(app.terminal.tabs, [&](const TerminalTab& t) { return t.id == id; }))
        return std::nullopt;
    return std::vector<MenuEntry>{item(T::TerminalRename), MenuEntry::separator(), item(T::TerminalClose)};
}

// Works on the active terminal tab, and with none there is no menu. Entries for a command block
// come first when the click fell on one.
std::optional<std::vector<MenuEntry>> terminal_entries(const App& app, const MenuKind& kind) {
    const TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return std::nullopt;
    std::vector<MenuEntry> entries;
    // The flag says that the kind names a block. If that block has no menu state, only its group
    // is left out and the rest of the menu still opens.
    if (kind.flag)
        if (std::optional<TerminalBlockMenuState> block =
                terminal_block_menu_state(tab->blocks, app, kind.block))
            entries = {item(T::TerminalCopyCommand, block->has_command), item(T::TerminalCopyOutput),
                       item(T::TerminalRerun, block->may_run_again), MenuEntry::separator()};
    // Both the helper and the process of this tab must still be running. Otherwise Paste and Clear
    // are disabled, while copying and searching what was printed still work.
    const bool alive = !app.terminal.helper_exited && !tab->exit_status;
    // The temporary list lives until the loop ends, so its entries can be moved out one by one
    // behind those of the block.
    for (MenuEntry& e : std::vector<MenuEntry>{
             item(T::Copy, terminal_selection_range(*tab).has_value()), item(T::Paste, alive), item(T::SelectAllText),
             MenuEntry::separator(), item(T::TerminalFind), item(T::TerminalClear, alive),
             MenuEntry::separator(), item(T::TerminalMaximize), MenuEntry::separator(), item(T::TerminalNew),
             item(T::TerminalClose)})
        entries.push_back(std::move(e));
    return entries;
}

// Three fixed choices, told apart by the index 0, 1 or 2 that the action carries.
std::vector<MenuEntry> ui_language_entries() {
    std::vector<MenuEntry> entries;
    for (uint64_t choice = 0; choice < 3; ++choice)
        entries.push_back(MenuEntry::item(MenuAction::with_index(T::ChooseUiLanguage, choice)));
    return entries;
}

// The entries of a kind; none when what the menu is about is gone.
std::optional<std::vector<MenuEntry>> kind_entries(const App& app, const MenuKind& kind) {
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // kind that has no case here.
    switch (kind.tag) {
    case MenuKindTag::TreeMenu:
        return tree_entries(app, kind);
    case MenuKindTag::TabMenu:
        return tab_entries(app, kind.document);
    case MenuKindTag::EditorMenu:
        return editor_entries(app, kind.document);
    case MenuKindTag::PreviewMenu:
        return preview_entries(app);
    case MenuKindTag::DiffMenu:
        return diff_entries(app, kind);
    case MenuKindTag::AddToolLanguageMenu:
        return add_tool_language_entries(app, kind.row_kind);
    case MenuKindTag::ToolLanguagesMenu:
        return tool_language_entries(app);
    case MenuKindTag::UiLanguageMenu:
        return ui_language_entries();
    case MenuKindTag::ToolChoiceMenu:
        return tool_choice_entries(app, kind);
    case MenuKindTag::IndentationMenu:
        return indentation_entries(app, kind.document);
    case MenuKindTag::LineEndingMenu:
        return line_ending_entries(app, kind.document);
    case MenuKindTag::EncodingMenu:
        return encoding_entries(app, kind.document);
    case MenuKindTag::LanguageMenu:
        return language_entries(app, kind.document);
    case MenuKindTag::TreeToolsMenu:
        return tree_tools_entries(app);
    case MenuKindTag::TabListMenu:
        return tab_list_entries(app);
    case MenuKindTag::TerminalTabMenu:
        return terminal_tab_entries(app, kind.terminal);
    case MenuKindTag::TerminalMenu:
        return terminal_entries(app, kind);
    case MenuKindTag::SearchResultMenu:
        // The flag tells a file heading from a single match.
        return search_result_menu_entries(kind.flag, app.search_panel.replace_shown);
    // An empty list differs from nullopt: build_context_menu still opens the popup for it.
    case MenuKindTag::BreadcrumbMenu:
        // The breadcrumb fills the popup with folder entries itself.
        return std::vector<MenuEntry>{};
    case MenuKindTag::FoldersMenu:
    case MenuKindTag::GitBranchesMenu:
    case MenuKindTag::CommitPanelMenu:
    case MenuKindTag::CommitOptionsMenu:
    case MenuKindTag::ChangeListMenu:
    case MenuKindTag::LogBranchFilterMenu:
    case MenuKindTag::FormBaseBranchMenu:
    case MenuKindTag::LogAuthorFilterMenu:
    case MenuKindTag::LogCommitMenu:
    case MenuKindTag::CommitDetailsFileMenu:
        return git_menu_entries(app, kind);
    }
    return std::nullopt;
}

} // namespace

// Names the context whose key bindings the menu shows beside its entries.
std::optional<BindingContext> menu_shortcut_context(MenuKindTag tag) {
    switch (tag) {
    case MenuKindTag::TreeMenu:
        return BindingContext::Tree;
    case MenuKindTag::EditorMenu:
    case MenuKindTag::PreviewMenu:
    case MenuKindTag::DiffMenu:
        return BindingContext::Editor;
    case MenuKindTag::TerminalTabMenu:
    case MenuKindTag::TerminalMenu:
        return BindingContext::Terminal;
    case MenuKindTag::SearchResultMenu:
        return BindingContext::SearchPanel;
    case MenuKindTag::BreadcrumbMenu:
        // The only kind without a context. build_context_menu falls back to Other, so a caller
        // that must tell the two apart has to check for nullopt itself.
        return std::nullopt;
    default:
        return BindingContext::Other;
    }
}

// Replaces the open menu with one of the given kind at a point. The entries are worked out first,
// then the menu is stored, and last its popup is built from the stored copy.
void App::build_context_menu(MenuKind kind, float x, float y) {
    std::optional<std::vector<MenuEntry>> entries = kind_entries(*this, kind);
    // Leaves before anything has changed, so a menu that is already open stays open.
    if (!entries) return;
    // Copied because the kind is moved into the menu on the next line, while its tag is needed
    // further down.
    const MenuKindTag tag = kind.tag;
    OpenMenu menu{std::move(kind), std::move(*entries), {}, {}, {}};
    // Actions count in these copies, so they act on what the user saw even
    // after a status refresh replaced the lists.
    if (tag == MenuKindTag::GitBranchesMenu || tag == MenuKindTag::LogBranchFilterMenu ||
        tag == MenuKindTag::FormBaseBranchMenu)
        menu.branches = git_state().branches;
    // Of the three kinds that copy the branches, only this one also needs the stashes.
    if (tag == MenuKindTag::GitBranchesMenu) menu.stashes = git_state().stashes;
    context_menu.reset();
    // Stored before the items are built: their texts read the open kind.
    context_menu = std::move(menu);
    // The popup tracks its own hover while it is open.
    set_pointer_target(PointerTarget{});
    uint64_t counter = 0;
    // Reads the entries from the stored menu, since the local list has been moved from. A kind
    // without a shortcut context is built with Other.
    std::vector<MenuItem> items = build_menu_items(
        *this, context_menu->entries, menu_shortcut_context(tag).value_or(BindingContext::Other), counter);
    Popup popup = context_menu_open_at(std::move(items), x, y);
    popup.open_leftward = tag == MenuKindTag::CommitOptionsMenu || tag == MenuKindTag::TabListMenu;
    // Overrides the true that context_menu_open_at sets, so only these two kinds keep it.
    popup.align_checked = tag == MenuKindTag::IndentationMenu || tag == MenuKindTag::LineEndingMenu;
    context_menu->popup = std::move(popup);
    frame.context_menu_open = true;
    needs_redraw = true;
}

// Entry type 1 is a file, 2 is empty space, and anything else is a folder. Empty space can be
// created in, pasted into and searched, but has nothing to cut, rename or delete.
std::vector<MenuEntry> tree_menu_entries(uint8_t entry_type, bool can_paste, bool in_repository) {
    const bool file = entry_type == 1, nothing = entry_type == 2;
    std::vector<MenuEntry> entries{item(T::NewFile), item(T::NewFolder)};
    std::vector<MenuEntry> places{item(T::RevealInFolder), item(T::OpenInTerminal)};
    // Searching makes sense in a folder or in the whole tree, not in a single file.
    if (!file) places.push_back(item(T::FindInFolder));
    append_menu_group(entries, std::move(places));
    std::vector<MenuEntry> clipboard;
    // On empty space the clipboard group is Paste alone. Paste is always listed and only disabled
    // when the clipboard can't be pasted.
    if (!nothing) clipboard = {item(T::Cut), item(T::Copy)};
    clipboard.push_back(item(T::Paste, can_paste));
    append_menu_group(entries, std::move(clipboard));
    append_menu_group(entries, {item(T::CopyPath)});
    if (!nothing) {
        // Added directly instead of as a group, so that it stands in the same group as CopyPath.
        entries.push_back(item(T::CopyRelativePath));
        append_menu_group(entries, {item(T::Rename), item(T::Delete)});
    }
    // A folder gets no history entry, even inside a repository.
    if (file && in_repository) append_menu_group(entries, {item(T::GitFileHistory)});
    return entries;
}

// Entries that don't apply are disabled so that the menu keeps its shape. Only the history entry
// comes and goes.
std::vector<MenuEntry> tab_menu_entries(const TabMenuFacts& facts) {
    // With five tabs and positions 1 to 2 selected, closing others (2 < 5), left (1 > 0) and right
    // (3 < 5) are all enabled. With a single tab open, all three comparisons fail.
    std::vector<MenuEntry> entries{
        item(T::CloseTab),
        item(T::CloseOtherTabs, facts.applies_to < facts.count),
        item(T::CloseTabsLeft, facts.first > 0),
        item(T::CloseTabsRight, facts.last + 1 < facts.count),
        item(T::CloseSavedTabs, facts.some_tab_saved),
        item(T::CloseAllTabs),
    };
    append_menu_group(entries,
                      {item(T::CopyPath, facts.has_path), item(T::CopyRelativePath, facts.inside_folder)});
    append_menu_group(entries,
                      {item(T::RevealInFolder, facts.has_path), item(T::RevealInTree, facts.inside_folder)});
    if (facts.in_repository) append_menu_group(entries, {item(T::GitFileHistory)});
    return entries;
}

// Receives plain facts instead of a document, so the list depends on nothing but its four
// arguments.
std::vector<MenuEntry> editor_menu_entries(bool editable, bool has_selection, bool bookmark_on_caret_line,
                                           bool in_repository) {
    std::vector<MenuEntry> entries{item(T::GoToDefinition), item(T::FindReferences)};
    // Adding and removing are both listed, and the caret's line enables exactly one of them.
    append_menu_group(entries, {item(T::AddBookmark, !bookmark_on_caret_line),
                                item(T::RemoveBookmark, bookmark_on_caret_line), item(T::ListBookmarks)});
    std::vector<MenuEntry> format{item(T::FormatDocument, editable)};
    // Without a selection this entry is dropped, not disabled. With one in a read-only document it
    // is listed but disabled.
    if (has_selection) format.push_back(item(T::FormatSelection, editable));
    format.push_back(item(T::FixProblems, editable));
    append_menu_group(entries, std::move(format));
    // Copy is enabled even in a read-only document and without a selection, unlike Cut and Paste,
    // which change the text.
    append_menu_group(
        entries, {item(T::Cut, editable), item(T::Copy), item(T::Paste, editable), item(T::CopyReference)});
    if (in_repository) append_menu_group(entries, {item(T::GitBlame)});
    return entries;
}

// A side that can't be edited offers Copy alone. Rolling back is listed on the editable side even
// without a hunk at the caret, but is then disabled.
std::vector<MenuEntry> diff_menu_entries(bool editable_side, bool can_revert) {
    if (!editable_side) return {item(T::Copy)};
    return {item(T::Cut), item(T::Copy), item(T::Paste), MenuEntry::separator(),
            item(T::GitRollBackChange, can_revert)};
}

// A file heading offers its paths and its place in the tree, while a single match offers only its
// text to copy.
std::vector<MenuEntry> search_result_menu_entries(bool file_heading, bool replace_available) {
    std::vector<MenuEntry> entries{item(T::OpenSelected)};
    if (file_heading) {
        append_menu_group(entries, {item(T::CopyPath), item(T::CopyRelativePath)});
        append_menu_group(entries, {item(T::RevealInTree)});
    } else {
        append_menu_group(entries, {item(T::Copy)});
    }
    std::vector<MenuEntry> result;
    // Replacing is left out unless the replace field is shown. The byte tells the action its
    // scope: 1 for all of a file's matches under its heading, 0 for a single match.
    if (replace_available)
        result.push_back(
            MenuEntry::item(MenuAction::with_byte(T::SearchResultReplace, file_heading ? 1 : 0)));
    // Present in both forms, so the last group is never empty.
    result.push_back(item(T::SearchResultDismiss));
    append_menu_group(entries, std::move(result));
    return entries;
}

} // namespace zand::app
