// Go to Definition and Find References without a language server: the name
// at the caret, its definitions in the document by the per-language line
// patterns, then the folder-wide search; and the moves every place result
// ends in (a location, a place revealed in its file).

#include "zand-app/app/app.h"
#include "zand-app/editor/definition/place_search.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/editor/navigation/text_tab.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"
#include "zand-navigation/definition_matcher.h"
#include "zand-navigation/find_usages.h"
#include "zand-navigation/outline_symbols.h"
#include "zand-navigation/places.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"
#include "zand-syntax/token.h"
#include "zand-workspace/fuzzy_score.h"

#include <algorithm>

namespace zand::app {

namespace {

// A longer name is no name: nobody looks one up, and reading it would stall.
constexpr uint64_t IDENTIFIER_READ_LIMIT = 64ull * 1024 * 1024;

bool in_list(std::u32string_view list, char32_t c) {
    return list.find(c) != std::u32string_view::npos;
}

// The line must be the one that holds the caret: for a later line the subtraction would wrap. The
// result is at most the line's length.
uint64_t caret_column_of(const editor::Document& doc, uint64_t line) {
    const editor::DocumentText& text = doc.text();
    const uint64_t head = std::min(doc.primary_head, text.len_chars());
    return std::min(head - text.line_to_char(line), text.line_len_chars(line));
}

// One definition of the name found in the document being looked at.
struct DefinitionMatch {
    uint64_t line = 0;
    uint64_t column = 0;
    // Kind and indentation together decide what a caret on the definition itself does: list usages
    // in the document, or search the folder.
    navigation::DefinitionKind kind = navigation::DefinitionKind::Declaration;
    bool indented = false;
};

} // namespace

// A selection is returned as it is, without a check that it is a name; identifier_at_caret makes
// that check. For a plain caret the word around it is grown on its own line. The range is in
// document characters, with the end exclusive.
std::optional<std::pair<uint64_t, uint64_t>> identifier_range_at_caret(const App& app) {
    const editor::Document* doc = app.active_document();
    if (!doc) return std::nullopt;
    const core::Selection primary = doc->primary();
    if (!primary.is_empty()) return std::pair{primary.start(), primary.end()};
    const syntax::Language& language = doc->language();
    const uint64_t line = caret_line(*doc);
    // Decoded to one element per character, so that indexes into it are character columns and can
    // be added to the line's start below.
    const std::u32string chars = platform::utf8_to_u32(doc->text().line_text(line));
    auto word = [&](size_t i) { return syntax::is_word_char(language, chars[i]); };
    size_t j = std::min<size_t>(caret_column_of(*doc, line), chars.size());
    // A caret right behind a name still counts. In `foo(` with the caret at column 3, the
    // character there is no word character, so the search steps back to column 2 and finds `foo`.
    if (j >= chars.size() || !word(j)) {
        if (j == 0 || !word(j - 1)) return std::nullopt;
        --j;
    }
    size_t start = j;
    while (start > 0 && word(start - 1))
        --start;
    // A whole run of prefix characters is taken in, but at most one suffix character below.
    while (start > 0 && in_list(language.word_prefix_chars, chars[start - 1]))
        --start;
    size_t end = j + 1;
    while (end < chars.size() && word(end))
        ++end;
    if (end < chars.size() && in_list(language.word_suffix_chars, chars[end])) ++end;
    const std::string text = platform::u32_to_utf8(std::u32string_view(chars).substr(start, end - start));
    // Being made of word characters is not enough; the language has the last say on whether the
    // text is a name.
    if (!syntax::is_identifier(language, text)) return std::nullopt;
    const uint64_t line_start = doc->text().line_to_char(line);
    return std::pair{line_start + start, line_start + end};
}

std::optional<std::string> App::identifier_at_caret() {
    const editor::Document* doc = active_document();
    // Without a document that is loaded and shows its text, this returns without a hint. The hint
    // below is for text that holds no name.
    if (!doc || doc->pending || !tab_shows_text(*this, *doc)) return std::nullopt;
    const std::optional<std::pair<uint64_t, uint64_t>> range = identifier_range_at_caret(*this);
    std::string text;
    // The range counts characters and can be checked before anything is read. The second check
    // counts bytes, which can be more, since a character takes up to four in UTF-8.
    if (range && range->second - range->first <= IDENTIFIER_READ_LIMIT) {
        text = doc->text().slice_string(range->first, range->second);
        if (text.size() > IDENTIFIER_READ_LIMIT) text.clear();
    }
    if (!text.empty() && syntax::is_identifier(doc->language(), text)) return text;
    show_editor_hint(i18n::format_message_current("editor-definition-no-name"));
    // The hint points at the start of what was tried, or at the caret when there was no range at
    // all.
    notices.hint.anchor = range ? range->first : std::min(doc->primary_head, doc->text().len_chars());
    return std::nullopt;
}

// A name is resolved in steps: definitions in this document, then usages if the caret is already
// on a definition, then the nearest other definition, and last a search of the folder.
void App::go_to_definition() {
    const std::optional<std::string> found = identifier_at_caret();
    if (!found) return;
    const std::string& name = *found;
    const editor::Document& doc = *active_document();
    const syntax::Language& language = doc.language();
    const bool fold = language.word_lacks_sigil(name);
    // This matcher is used on the document's own lines; the plain one below goes to the usage
    // lists and the folder search. Both fold case when the name lacks its sigil.
    std::optional<navigation::DefinitionMatcher> local =
        navigation::DefinitionMatcher::new_matcher(name, true, fold);
    std::optional<navigation::DefinitionMatcher> plain =
        navigation::DefinitionMatcher::new_matcher(name, false, fold);
    if (!local || !plain) return;
    // Moved into shared ownership because start_usages_search takes the pointer itself. `plain`
    // must not be used after this.
    auto plain_shared = std::make_shared<const navigation::DefinitionMatcher>(std::move(*plain));

    const uint64_t caret_at = caret_line(doc);
    const uint64_t caret_column = caret_column_of(doc, caret_at);

    // Definitions in the document, outside comments and literals; a large
    // document is left to the folder search.
    std::vector<DefinitionMatch> matches;
    if (const platform::Rope* rope = doc.text().rope()) {
        const std::string needle = fold ? platform::to_lower(name) : name;
        platform::RopeLines lines = rope->lines();
        for (uint64_t line = 0; std::optional<std::string> text = lines.next(); ++line) {
            // A cheap substring test comes first, so the patterns run only on lines that contain
            // the name. Needle and line are lowered together when folding.
            if ((fold ? platform::to_lower(*text) : *text).find(needle) == std::string::npos) continue;
            // The matcher leaves the line break aside.
            if (std::optional<navigation::DefinitionHit> hit = local->match_line(*text))
                matches.push_back({line, hit->column, hit->kind, hit->indented});
        }
        if (!matches.empty()) {
            std::vector<navigation::UsagePosition> positions;
            positions.reserve(matches.size());
            for (const DefinitionMatch& m : matches)
                positions.push_back({m.line, m.column});
            // Token kinds are asked for in one call for all matches, in the same order as the
            // positions.
            const std::vector<uint8_t> kinds = navigation::token_kinds_at(*rope, language, positions);
            size_t kept = 0;
            for (size_t i = 0; i < matches.size(); ++i) {
                // A match without a reported kind counts as no token and is kept; only known
                // strings and comments are dropped.
                const uint8_t kind = i < kinds.size() ? kinds[i] : navigation::NO_TOKEN_KIND;
                if (kind == uint8_t(syntax::TokenKind::String) || kind == uint8_t(syntax::TokenKind::Comment))
                    continue;
                // Compacts the list in place and keeps it in text order, which the choice of the
                // nearest definition below depends on.
                matches[kept++] = matches[i];
            }
            matches.resize(kept);
        }
    }
    const uint64_t name_chars = platform::utf8_char_count(name);

    // Both edges of the name count as being on it: for a name of 3 characters at column 4, caret
    // columns 4 to 7 match.
    std::optional<size_t> at_caret;
    for (size_t i = 0; i < matches.size(); ++i)
        if (matches[i].line == caret_at && matches[i].column <= caret_column &&
            caret_column <= matches[i].column + name_chars) {
            at_caret = i;
            break;
        }
    if (at_caret) {
        const DefinitionMatch& here = matches[*at_caret];
        const bool earlier_exists =
            std::ranges::any_of(matches, [&](const DefinitionMatch& m) { return m.line < caret_at; });
        // The empty branch falls through to the search for the nearest definition, which skips
        // this match and so goes to an earlier one.
        if (here.kind == navigation::DefinitionKind::Assignment && earlier_exists) {
            // An assignment that has a definition above is no definition.
        } else if (here.kind != navigation::DefinitionKind::Declaration && here.indented) {
            // An indented match that is not a declaration is treated as local, so its usages are
            // looked up in this document only.
            list_local_usages(*this, name, caret_at, *plain_shared);
            return;
        } else if (folder) {
            // Without an open folder neither branch returns, and the command goes on to look for
            // another definition.
            start_usages_search(*this, name, caret_at, plain_shared);
            return;
        }
    }

    // The nearest definition above the caret (the last on its line), else
    // the first below.
    std::optional<size_t> best;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (at_caret && i == *at_caret) continue;
        if (matches[i].line <= caret_at) best = i;
    }
    if (!best)
        for (size_t i = 0; i < matches.size(); ++i)
            if (!at_caret || i != *at_caret) {
                // Nothing lies at or above the caret's line here, so the first match in text order
                // is the nearest one below.
                best = i;
                break;
            }
    if (best) {
        go_to_location(matches[*best].line, matches[*best].column, name_chars);
        return;
    }
    // If matches exist at this point, the only one is the definition under the caret; another
    // would have been taken as `best`. The flag lets the message say that the caret is already
    // there.
    const bool had_match = !matches.empty();
    if (!folder) {
        hint_definition_not_found(*this, name, had_match);
        return;
    }
    std::shared_ptr<PlaceSearch> search =
        new_place_search(navigation::PlaceKind::Definitions, name, *plain_shared, doc);
    // The folder is searched with a regular expression joined from the definition patterns, so the
    // whole-word option is turned off and the regex option on.
    search->query.text =
        navigation::join_definition_fragments(navigation::DefinitionPatterns::fragments(name, false), false);
    search->query.whole_word = false;
    search->query.regex = true;
    search->at_caret = had_match;
    start_place_search(*this, std::move(search));
}

void list_local_usages(App& app, const std::string& name, uint64_t caret_line,
                       const navigation::DefinitionMatcher& matcher) {
    // The caller must make sure that there is an active document; it is dereferenced unchecked.
    editor::Document& doc = *app.active_document();
    const platform::Rope* rope = doc.text().rope();
    if (!rope) return;
    const syntax::Language& language = doc.language();
    const navigation::UsageWord word = navigation::make_usage_word(name, matcher, language);
    editor::ScopeList scopes = doc.enclosing_scopes(app.document_tab_width(doc));
    std::optional<std::pair<uint64_t, uint64_t>> scope;
    // Limits the list to the function around the caret. If no scopes are available or no function
    // encloses the line, the whole document counts.
    if (scopes) scope = navigation::enclosing_function_scope(*rope, language, *scopes, caret_line);
    std::vector<navigation::UsagePosition> occurrences = navigation::rope_word_occurrences(word, *rope);
    // Both the first and the last line of the scope belong to it. The filter runs before the
    // classification, so that the flags keep the same indexes as the occurrences.
    if (scope)
        std::erase_if(occurrences, [&](const navigation::UsagePosition& p) {
            return p.line < scope->first || p.line > scope->second;
        });
    const std::vector<bool> usages = navigation::classify_usages(word, language, *rope, occurrences);
    // std::vector<bool> packs its values into bits, so they are copied into plain bytes for the
    // call below.
    std::vector<uint8_t> flags(usages.begin(), usages.end());
    // An unsaved document gives an empty path, which open_place takes to mean the document already
    // shown.
    const std::string path = doc.path ? doc.path->string() : std::string();
    std::vector<navigation::Place> places =
        navigation::usage_place_items(occurrences, flags, caret_line, platform::utf8_char_count(name), *rope,
                                      path, app.active_document_title());
    // Merged before counting, so the choice between a hint, a direct jump and the popup is made on
    // the final list.
    navigation::merge_usage_results_by_file(places);
    if (places.empty())
        app.show_editor_hint(
            i18n::format_message_current("editor-usages-not-found", i18n::MessageArgs().set("name", name)));
    else if (places.size() == 1)
        app.open_place(places.front(), name);
    else
        open_places_popup(app, navigation::PlaceKind::Usages, name, std::move(places));
}

void App::find_references() {
    if (!folder) {
        show_notice(i18n::format_message_current("editor-open-folder-first"));
        return;
    }
    // Asked before the panel is touched, so a caret without a name leaves the last search as it
    // was.
    const std::optional<std::string> name = identifier_at_caret();
    if (!name) return;
    // The name is searched literally, as a whole word and with its case; these options stay set in
    // the panel afterwards.
    search_panel.case_sensitive = true;
    search_panel.whole_word = true;
    search_panel.regex = false;
    TextField& query = search_fields.query;
    // The old query is saved before the name replaces it, so the user can get back to it.
    query.history.push(query.text);
    if (query.text != *name) {
        query.select_all();
        (void)query.replace_range(*name, false);
    }
    set_sidebar_search_shown(SidebarView::Search);
    if (!sidebar_visible) set_sidebar_visible(true);
    start_global_search();
    focus = Focus::SearchResults;
    relayout();
    needs_redraw = true;
}

void App::go_to_location(uint64_t line, uint64_t column, uint64_t length) {
    focus = Focus::Editor;
    const editor::Document* doc = active_document();
    if (!doc) return;
    // The numbers are captured by value, so the action does not depend on this call's variables
    // when it runs.
    place_location_action([line, column, length](App& app) { app.go_to_char_offset(line, column, length); });
}

void reveal_definition_target(App& app, const PendingPlace& place) {
    const editor::Document* doc = app.active_document();
    if (!doc) return;
    // A line past the end, as after the file has become shorter, lands on the last line. The
    // subtraction needs a text of at least one line.
    const uint64_t line = std::min(place.line, doc->text().len_lines() - 1);
    uint64_t column = 0;
    if (place.column) {
        column = *place.column;
    } else {
        // A place without a column has it worked out from the text of its line, with the same
        // folding rule as the search. If nothing matches there, column 0 is used.
        const bool fold = doc->language().word_lacks_sigil(place.name);
        if (auto matcher = navigation::DefinitionMatcher::new_matcher(place.name, false, fold))
            if (auto hit = matcher->match_line(doc->text().line_text(line))) column = hit->column;
    }
    app.go_to_location(line, column, platform::utf8_char_count(place.name));
}

void App::open_place(const navigation::Place& place, std::string_view name) {
    // A place of a document without a path is in the document it was found in.
    if (!place.path.empty()) open_path(std::filesystem::path(place.path));
    const editor::Document* doc = active_document();
    if (!doc) return;
    // The name is copied into a string, because the view's text may be gone when the action runs.
    // The line and column are resolved only then, against the document active at that time.
    place_location_action([pending = PendingPlace{place.column, std::string(name), place.line}](App& app) {
        reveal_definition_target(app, pending);
    });
}

// go_to_definition passes true when the only definition found is the one under the caret, which
// gets its own message.
void hint_definition_not_found(App& app, std::string_view name, bool at_caret) {
    app.show_editor_hint(
        i18n::format_message_current(at_caret ? "editor-definition-at-caret" : "editor-definition-not-found",
                                     i18n::MessageArgs().set("name", std::string(name))));
}

} // namespace zand::app
