// The find bar: opening, searching as the query changes, stepping,
// replacing and showing only matching lines. The search itself is the
// window's SearchState (pane.find.search); `find` is what the painter reads.
#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/internal.h"
#include "zand-app/editor/state/find_bar_button.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document_list.h"
#include "zand-editor/find/replace.h"
#include "zand-editor/word_boundaries.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using editor::FindMatch;
using editor::MAX_FIND_MATCHES;

// Longest selection (in chars) that becomes the query; a word at the caret
// may be longer.
constexpr uint64_t SEED_SELECTION_LIMIT = 199;
constexpr uint64_t SEED_WORD_LIMIT = 1023;

// A diff tab that follows a work-tree file hands the find operations to
// that file's tab and comes back to the front afterwards. True when the
// active tab is such a diff tab, whether or not the file could be opened.
template <class Op> bool through_comparison(App& app, Op&& op) {
    // The operation passed in is the calling method itself. It enters again with the file's tab
    // active, finds no following diff this time and runs its own body.
    const std::optional<App::FollowingDiff> diff = app.active_following_diff();
    if (!diff) return false;
    const App::DocumentForPath file = app.document_for_path(diff->path, true);
    // When the file cannot be opened or edited the operation is skipped, yet the result is still
    // true, so the caller does not go on to work on the diff tab.
    if (file.editable && file.index)
        app.edit_through_comparison(diff->tab, *file.index, std::forward<Op>(op));
    return true;
}

// The document find runs over: the preview's plain text while the preview
// takes the input, else the active tab's.
editor::Document* find_document(App& app) {
    return app.preview_takes_input() ? app.preview_search_document() : app.active_document();
}

bool is_preview_text(App& app, const editor::Document& doc) {
    const std::optional<editor::Document>& text = app.previews->markdown_preview.search_document;
    // Compared by address, not by content: this asks whether `doc` is the very object the preview
    // searches.
    return text && &*text == &doc;
}

void restart_blink(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

// The selection in text order, clamped to the text: anchor 12 and head 5 give 5 and 12. Equal ends
// mean that nothing is selected.
std::pair<uint64_t, uint64_t> selection_ends(const editor::Document& doc) {
    const uint64_t len = doc.text().len_chars();
    const uint64_t a = std::min(doc.primary_anchor, len), h = std::min(doc.primary_head, len);
    return {std::min(a, h), std::max(a, h)};
}

float visible_rows(const App& app) {
    const float L = app.fonts.editor_line_height;
    // Whole rows that fit, at least one: a height of 95 with rows of 20 gives 4. The test also
    // keeps a zero line height from being divided by.
    return L > 0 ? std::max(std::floor(app.layout.text_area.height / L), 1.0f) : 1.0f;
}

void fill_query_from_seed(App& app, const std::string& seed) {
    TextField& field = app.find.query;
    field.history.push(field.text);
    field.select_all();
    // A seed equal to the text makes no edit, so undo gains no step that changes nothing.
    if (seed != field.text) {
        // An undoable field edit, so that Ctrl+Z in the field brings the old
        // query back.
        field.replace_range(seed, false);
        field.select_all();
    }
    // This sets the search's query without searching; the callers run the search afterwards.
    app.pane.find.search.query = seed;
}

void push_field_histories(App& app) {
    app.find.query.history.push(app.find.query.text);
    app.find.replace.history.push(app.find.replace.text);
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes and counts
// as one. Document positions are in chars, so a byte length would put the caret too far on.
size_t char_count(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

void toggle_line_filter(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || doc->diff_tab || app.preview_takes_input() || app.markdown_preview_focused()) return;
    if (app.find.filter_lines) {
        clear_line_filter(app);
    } else if (doc->shows_source_text()) {
        // The flag goes first, because refresh_line_filter returns at once while it is off.
        app.find.filter_lines = true;
        refresh_line_filter(app);
    } else if (doc->text().is_large()) {
        app.show_notice(i18n::format_message_current("editor-find-large-filter", {}));
    }
}

// What both replacements start with: the histories take the texts, and the
// active document, unless a preview has the keys or it refuses edits (which
// it says).
editor::Document* replace_target(App& app) {
    app.needs_redraw = true;
    if (app.preview_takes_input()) return nullptr;
    push_field_histories(app);
    editor::Document* doc = app.active_document();
    if (!doc) return nullptr;
    if (std::optional<std::string> reason = doc->readonly_reason()) {
        app.show_notice_owned(std::move(*reason));
        return nullptr;
    }
    return doc;
}

} // namespace

// The text the query starts from: the selection, or else the word at the caret. None leaves the
// present query to the caller.
std::optional<std::string> App::seed_find_query() const {
    const editor::Document* doc = active_document();
    if (!doc) return std::nullopt;
    const editor::DocumentText& text = doc->text();
    auto [lo, hi] = selection_ends(*doc);
    if (lo == hi) {
        auto [start, end] = editor::word_range_at(text, lo);
        // An empty range means there is no word here. The length is tested before slicing, so an
        // overlong run is not copied.
        if (end <= start || end - start > SEED_WORD_LIMIT) return std::nullopt;
        std::string word = text.slice_string(start, end);
        for (size_t i = 0; i < word.size();) {
            platform::Utf8Step step = platform::utf8_decode(word, i);
            // The range at the caret may be something other than a word: `foo_1` passes, while
            // `->` is turned down at its first character.
            if (!platform::is_alphanumeric(step.cp) && step.cp != U'_') return std::nullopt;
            i += step.len;
        }
        return word;
    }
    if (hi - lo > SEED_SELECTION_LIMIT) return std::nullopt;
    std::string selected = text.slice_string(lo, hi);
    // A selection across lines is turned down even when it is short enough.
    if (selected.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return selected;
}

void App::open_find_bar(bool replace) {
    if (through_comparison(*this, [&] { open_find_bar(replace); })) return;
    const editor::Document* doc = active_document();
    const bool preview = preview_takes_input();
    // The preview has a text of its own to search, so it needs no interactive document behind it.
    if (!preview && !(doc && doc->text_is_interactive())) return;
    if (tree_view.name_edit) commit_tree_edit();
    // Without a seed the old query stays but is selected, so typing replaces it.
    if (std::optional<std::string> seed = seed_find_query())
        fill_query_from_seed(*this, *seed);
    else
        find.query.select_all();
    find_bar_visible = true;
    pane.find.replace_shown = replace && !preview;
    replace_visible = pane.find.replace_shown;
    // The replacement field gets the focus only when there is already a query to replace;
    // otherwise the query has to be typed first.
    focus = pane.find.replace_shown && !find.query.text.empty() ? Focus::ReplaceField : Focus::FindField;
    // The layout comes before the search, since select_match_near reads the bar's rectangle to see
    // which rows it covers.
    relayout();
    find_in_file_tab();
    restart_blink(*this);
}

void App::set_find_query(std::string_view text) {
    pane.find.search.query = std::string(text);
}

void App::set_find_replacement(std::string_view text) {
    pane.find.search.replacement = std::string(text);
}

// Searching as the query changes: from the start of the selection on.
void App::find_in_file_tab() {
    if (through_comparison(*this, [&] { find_in_file_tab(); })) return;
    needs_redraw = true;
    editor::Document* doc = find_document(*this);
    if (!doc) {
        sync_find_view(*this);
        return;
    }
    pane.find.search.advance(*doc);
    // Starting at the selection's start keeps the current match a candidate, so typing on from
    // `fo` to `foo` stays on the same spot instead of jumping ahead.
    select_match_near(*this, selection_ends(*doc).first, false);
}

void App::find_step(bool forward) {
    if (through_comparison(*this, [&] { find_step(forward); })) return;
    // An empty query is filled from the document, so stepping works without the bar having been
    // opened.
    if (pane.find.search.query.empty())
        if (std::optional<std::string> seed = seed_find_query()) fill_query_from_seed(*this, *seed);
    step_to_match(!forward);
    restart_blink(*this);
}

void App::step_to_match(bool previous) {
    find.query.history.push(find.query.text);
    needs_redraw = true;
    editor::Document* doc = find_document(*this);
    if (!doc || pane.find.search.query.empty()) {
        sync_find_view(*this);
        return;
    }
    pane.find.search.advance(*doc);
    auto [lo, hi] = selection_ends(*doc);
    // With 10 to 13 selected, the next match must start at 13 or later and the previous one before
    // 10, so neither direction finds the selected match again.
    select_match_near(*this, previous ? lo : hi, previous);
}

// Selects the match nearest to `position` in the given direction, wrapping around the ends. While
// the scan could still turn up a nearer one, the step is stored instead and refresh_find repeats
// it.
void select_match_near(App& app, uint64_t position, bool previous) {
    FindBarSearch& f = app.pane.find;
    editor::SearchState& s = f.search;
    // A new step replaces one still waiting; without this the older one could move the caret
    // later.
    f.pending_step.reset();
    app.needs_redraw = true;
    // A running search may still find the match this step is after.
    auto wait = [&] {
        if (s.scanning && s.results_valid)
            f.pending_step = FindStepRequest{s.scan_doc_id, position, previous};
        sync_find_view(app);
    };
    editor::Document* doc = find_document(app);
    // Matches found in another document have positions that mean nothing in this one.
    if (s.matches.empty() || !doc || doc->id != s.scan_doc_id) return wait();
    const size_t n = s.matches.size();
    // The number of matches that start before `position`; it relies on the list being sorted by
    // start. With starts 4, 10 and 20 and position 10 this is 1: forward takes 10, backward takes
    // 4.
    const size_t at = size_t(std::partition_point(s.matches.begin(), s.matches.end(),
                                                  [&](const FindMatch& m) { return m.start < position; }) -
                             s.matches.begin());
    size_t chosen;
    if (!previous) {
        if (at < n)
            chosen = at;
        else if (s.scanning)
            return wait();
        else
            chosen = 0;
    } else if (at == 0 || (s.scanning && s.next_char <= position)) {
        // Going back needs the text before `position` scanned in full: with the scan at 500 and
        // position 800, a match at 700 would be missed. Wrapping to the last match needs the scan
        // to have ended.
        if (s.scanning) return wait();
        chosen = n - 1;
    } else {
        chosen = at - 1;
    }
    s.current = chosen;
    const FindMatch m = s.matches[chosen];
    // The match becomes the selection, which is where the next step measures from.
    doc->set_selection(m.start, m.end);
    // The preview's text has no editor to scroll; the painter shows the
    // current match.
    if (is_preview_text(app, *doc)) return sync_find_view(app);
    // Moving up or down afterwards starts from the match's column, not from one remembered
    // earlier.
    doc->primary_goal_column.reset();
    app.reveal_caret_keep_scroll();
    restart_blink(app);

    // The view stays when the match is clear of the bar and of the bottom
    // rows; else its line goes to the middle.
    const float L = app.fonts.editor_line_height;
    if (L > 0) {
        const float rows = visible_rows(app);
        float cover = 0;
        const Rect& bar = app.layout.find_bar;
        const Rect& text = app.layout.text_area;
        if (bar.height > 0) {
            const uint64_t line = doc->text().char_to_line(m.start);
            const uint64_t column = doc->line_prefix_width(
                nullptr, line, m.start - doc->text().line_to_char(line), app.document_tab_width(*doc));
            const float x = text.x + float(column) * app.editor_char_width - doc->scroll_x;
            // The bar hides rows only for a match to the right of its left edge. A bar ending 50
            // below the text's top with rows of 20 covers 2.5 rows, rounded up to 3.
            if (x > bar.x) cover = std::max(std::ceil((bar.y + bar.height - text.y) / L), 0.0f);
        }
        // The row within the view, counted from its top, as scroll_y is in rows too.
        const float row = float(doc->visual_position_of_char(m.start)) - doc->scroll_y;
        const uint64_t line = doc->text().char_to_line(m.start);
        const float top = std::max({cover, float(app.caret_margin_rows(line)), 1.0f});
        // With 30 rows and a top of 3, a match on rows 3 to 28 leaves the view alone; outside them
        // its line is brought to the middle.
        if (row < top || row > rows - 2) app.scroll_line_into_view(line, false, 0.5f);
    }
    sync_find_view(app);
}

// Replaces the selection only when it is itself a match, then goes to the next one. Otherwise it
// just steps to a match, so a first press shows what the second will replace.
void App::replace_one() {
    if (through_comparison(*this, [&] { replace_one(); })) return;
    editor::Document* doc = replace_target(*this);
    if (!doc) return;
    editor::SearchState& s = pane.find.search;
    // There may be no matcher even after this; `found` then stays empty and the call steps
    // instead.
    s.refresh_matcher();
    auto [lo, hi] = selection_ends(*doc);
    const FindMatch selected{lo, hi};
    std::vector<editor::Replacement> found;
    if (s.matcher) found = editor::collect_replacements(s, *doc, std::span(&selected, 1));
    // The replacement must span exactly the selection: with the query `cat` and `cats` selected
    // the ends differ, so nothing is replaced.
    if (found.empty() || found.front().start != lo || found.front().end != hi) {
        step_to_match(false);
        return;
    }
    const float previous_scroll = doc->scroll_y;
    // The caret lands behind the new text, and the search goes on from there. Replacing `a` with
    // `aa` therefore does not find its own result again.
    const uint64_t caret = lo + char_count(found.front().text);
    platform::ErrorOr<core::EditStep> step = editor::replace_matches(*doc, found, caret, caret);
    if (!step) {
        show_notice_owned(step.error().text());
    } else if (platform::ErrorOr<void> applied = doc->apply_edit(std::move(*step)); !applied) {
        show_notice_owned(applied.error().text());
    } else {
        find_in_file_tab();
    }
    relayout();
    clamp_active_editor_scroll();
    reveal_caret();
    animated_scroll_y(previous_scroll);
    sync_find_view(*this);
}

void App::replace_all() {
    if (through_comparison(*this, [&] { replace_all(); })) return;
    editor::Document* doc = replace_target(*this);
    if (!doc) return;
    editor::SearchState& s = pane.find.search;
    // Advances once and does not wait for the scan, unlike select_all_matches; an unfinished scan
    // is answered with a notice.
    s.advance(*doc);
    // An incomplete list would leave matches behind without saying so.
    if (s.scanning) {
        show_notice(i18n::format_message_current("editor-replace-all-pending", {}));
    } else if (s.matches.size() >= MAX_FIND_MATCHES) {
        // A list at the limit counts as cut short, even if the text holds exactly that many
        // matches.
        show_notice(i18n::format_message_current("editor-replace-all-too-many", {}));
    } else if (s.gave_up) {
        show_notice(i18n::format_message_current("editor-replace-all-gave-up", {}));
    } else {
        const float previous_scroll = doc->scroll_y;
        // A copy, because the call also gets the search state that owns the list; the targets stay
        // fixed whatever happens to it there.
        const std::vector<FindMatch> targets = s.matches;
        platform::ErrorOr<uint64_t> replaced = doc->replace_all_matches(s, targets);
        if (!replaced)
            show_notice_owned(replaced.error().text());
        else if (*replaced == 0)
            show_notice(i18n::format_message_current("editor-replace-none", {}));
        else
            show_notice(
                i18n::format_message_current("editor-replaced", i18n::MessageArgs().set("count", *replaced)));
        relayout();
        clamp_active_editor_scroll();
        reveal_caret();
        animated_scroll_y(previous_scroll);
    }
    sync_find_view(*this);
}

// False means that the command does not apply here; true means it was handled, which includes
// finding no match.
bool App::select_all_matches() {
    editor::Document* doc = active_document();
    editor::SearchState& s = pane.find.search;
    // The preview's matches are not the source's to select.
    if (!find_bar_visible || s.query.empty() || !doc || doc->diff_tab || !doc->text_is_interactive() ||
        preview_takes_input())
        return false;
    const float previous_scroll = doc->scroll_y;
    s.advance(*doc);
    // Runs the scan to its end within this call, since every match is needed before the selections
    // are set.
    while (s.scanning)
        s.advance(*doc);
    if (s.matches.empty()) {
        show_notice(i18n::format_message_current("editor-no-match", {}));
        sync_find_view(*this);
        return true;
    }
    const uint64_t lo = selection_ends(*doc).first;
    const auto after = std::partition_point(s.matches.begin(), s.matches.end(),
                                            [&](const FindMatch& m) { return m.start <= lo; });
    // The primary cursor goes to the last match starting at or before the selection's start, or to
    // the first match if there is none. With starts 4, 10 and 20, a selection at 12 gives index 1
    // and one at 2 gives index 0.
    const uint64_t primary = after == s.matches.begin() ? 0 : uint64_t(after - s.matches.begin() - 1);
    std::vector<core::Selection> selections;
    selections.reserve(s.matches.size());
    for (const FindMatch& m : s.matches)
        selections.push_back({m.start, m.end});
    // Pushed before the selections change, so that the history holds the earlier ones.
    doc->push_selection_history();
    doc->set_selections(selections, primary);
    if (s.matches.size() >= MAX_FIND_MATCHES)
        show_notice(i18n::format_message_current(
            "editor-too-many-matches", i18n::MessageArgs().set("count", uint64_t(MAX_FIND_MATCHES))));
    focus = Focus::Editor;
    // The common tail of the cursor commands.
    if (doc->too_many_cursors) {
        // Cleared once it is reported, or the next command to check it would report it again.
        doc->too_many_cursors = false;
        show_notice(i18n::format_message_current(
            "editor-too-many-cursors", i18n::MessageArgs().set("count", uint64_t(MAX_FIND_MATCHES))));
    }
    reveal_caret();
    animated_scroll_y(previous_scroll);
    restart_blink(*this);
    sync_find_view(*this);
    return true;
}

void App::find_bar_action(FindBarButton action) {
    needs_redraw = true;
    editor::SearchState& s = pane.find.search;
    switch (action) {
    case FindBarButton::ToggleReplace:
        pane.find.replace_shown = !pane.find.replace_shown;
        // The shown state is held in two places, and both must change together.
        replace_visible = pane.find.replace_shown;
        if (!pane.find.replace_shown && focus == Focus::ReplaceField) focus = Focus::FindField;
        relayout();
        break;
    case FindBarButton::MatchCase:
    case FindBarButton::WholeWord:
    case FindBarButton::Regex: {
        // A reference to the chosen option, so the flip below changes the search state itself and
        // the search that follows already uses it.
        bool& option = action == FindBarButton::MatchCase   ? s.case_sensitive
                       : action == FindBarButton::WholeWord ? s.whole_word
                                                            : s.regex;
        option = !option;
        find_in_file_tab();
        break;
    }
    case FindBarButton::Previous:
    case FindBarButton::Next:
        step_to_match(action == FindBarButton::Previous);
        break;
    case FindBarButton::FilterLines:
        toggle_line_filter(*this);
        break;
    case FindBarButton::Close:
        close_find_bar();
        break;
    case FindBarButton::Replace:
        replace_one();
        break;
    case FindBarButton::ReplaceAll:
        replace_all();
        break;
    default:
        break;
    }
    // Some actions, such as showing the replacement row, do not update the painter's copy
    // themselves.
    sync_find_view(*this);
}

void App::close_find_bar() {
    push_field_histories(*this);
    clear_line_filter(*this);
    find_bar_visible = false;
    // refresh_find keeps going for a waiting step even with the bar hidden, so one left here would
    // still move the caret after closing.
    pane.find.pending_step.reset();
    focus = Focus::Editor;
    needs_redraw = true;
    relayout();
}

void clear_line_filter(App& app) {
    const bool was_on = std::exchange(app.find.filter_lines, false);
    app.needs_redraw = true;
    editor::Document* doc = app.active_document();
    if (!was_on || !doc) return;
    doc->show_only_lines(std::nullopt, 0, 0);
    // An unset value differs from every key refresh_line_filter builds, so the next filter is
    // applied even if nothing else has changed.
    app.pane.find.filter_key.query_non_empty.reset();
    app.pane.find.filter_key.filter_present = false;
    const uint64_t len = doc->text().len_chars();
    // The hidden lines return and shift the rows, so the caret's line is placed a third of the way
    // down.
    app.scroll_line_into_view(doc->text().char_to_line(std::min(doc->primary_head, len)), true, 1.0f / 3);
}

void refresh_line_filter(App& app) {
    if (!app.find.filter_lines) return;
    editor::Document* doc = app.active_document();
    // The filter belongs to the active tab; the others get their lines back here, after a switch
    // of tabs for instance.
    for (editor::Document& other : app.documents.documents)
        if (&other != doc && !other.rows().filter_hidden.empty()) other.show_only_lines(std::nullopt, 0, 0);
    const editor::SearchState& s = app.pane.find.search;
    // The line numbers fit one document at one version. Until the results catch up the present
    // filter stays, as applying old numbers would hide the wrong lines.
    if (!doc || !doc->shows_source_text() || !s.results_valid || s.scan_doc_id != doc->id ||
        s.scan_version != doc->version())
        return;
    std::optional<uint64_t> bound;
    if (s.scanning)
        bound = s.next_line;
    else if (s.matches.size() >= MAX_FIND_MATCHES && !s.matching_lines.empty())
        bound = s.matching_lines.back() + 1;
    LineFilterKey key{doc->id, doc->version(), s.matching_lines.size(), bound, !s.query.empty(), false};
    LineFilterKey& stored = app.pane.find.filter_key;
    const bool present = !doc->rows().filter_hidden.empty();
    // Copied so that the comparison ignores this field. Whether the rows really are filtered is
    // tested separately, so a filter lost from the rows is applied again though the key is
    // unchanged.
    key.filter_present = stored.filter_present;
    if (key == stored && present == stored.filter_present) return;
    const float previous_scroll = doc->scroll_y;
    // An empty query has no matching lines, and filtering by them would hide the text; all lines
    // are shown instead.
    if (s.query.empty())
        doc->show_only_lines(std::nullopt, 0, 0);
    else
        doc->show_only_lines(std::span<const uint64_t>(s.matching_lines), s.matches.size(),
                             bound.value_or(UINT64_MAX));
    key.filter_present = !doc->rows().filter_hidden.empty();
    stored = key;
    app.needs_redraw = true;
    app.clamp_active_editor_scroll();
    app.reveal_caret();
    app.animated_scroll_y(previous_scroll);
}

// Carries a running search on by one advance, then repeats a waiting step and updates the filter
// from the newest matches. With the bar closed it works only while a step waits.
void App::refresh_find() {
    FindBarSearch& f = pane.find;
    if (!find_bar_visible && !f.pending_step) return;
    editor::Document* doc = find_document(*this);
    if (!doc) {
        f.pending_step.reset();
        sync_find_view(*this);
        return;
    }
    f.search.advance(*doc);
    if (f.pending_step) {
        // A copy, because select_match_near clears the pending step on entry and may store it anew
        // if the scan is still not far enough.
        const FindStepRequest step = *f.pending_step;
        if (f.search.results_valid && f.search.scan_doc_id == doc->id && step.document == doc->id)
            select_match_near(*this, step.position, step.previous);
        else
            f.pending_step.reset();
    }
    refresh_line_filter(*this);
    sync_find_view(*this);
}

bool App::find_search_running() const {
    // The same condition under which refresh_find has work, joined with a scan that has not ended.
    return (find_bar_visible || pane.find.pending_step) && pane.find.search.scanning;
}

void sync_find_view(App& app) {
    const editor::SearchState& s = app.pane.find.search;
    const editor::Document* doc = find_document(app);
    // Counts and the current match are shown only when they belong to the document now searched;
    // after a switch of tabs they read as zero and none until its own results arrive.
    const bool ours = doc && s.results_valid && s.scan_doc_id == doc->id;
    app.find.match_count = ours ? s.matches.size() : 0;
    app.find.capped = ours && s.matches.size() >= MAX_FIND_MATCHES;
    app.find.current = ours ? s.current : std::nullopt;
    app.find.searching = ours && s.scanning;
    app.find.regex_error = s.error;
    app.find.query_not_empty = !s.query.empty();
    app.find.match_case = s.case_sensitive;
    app.find.whole_word = s.whole_word;
    app.find.regex = s.regex;
}

} // namespace zand::app
