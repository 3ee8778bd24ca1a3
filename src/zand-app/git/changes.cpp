// Change markers: which documents get them, the HEAD-text and line-diff
// jobs the painter starts, the commands that move between changes and put
// one back, the hit tests of the gutter strip and the overview column, and
// the change popup's buttons.

#include "zand-app/git/changes.h"

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-core/line_diff.h"
#include "zand-editor/document_list.h"
#include "zand-git/change_markers.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Distances are measured leftwards from the editor area's right edge. With that edge at 800, a
// mark covers 789 to 792 and the zone that takes the pointer covers 787 to 792, so the zone
// reaches 2 px further left and ends where the mark ends.
constexpr float OVERVIEW_MARK_FROM_RIGHT = 11;
constexpr float OVERVIEW_HIT_FROM_RIGHT = 13;
constexpr float OVERVIEW_HIT_WIDTH = 5;
constexpr float OVERVIEW_MARK_WIDTH = 3;
constexpr float OVERVIEW_TRACK_INSET = 6;
// A one-line change in a long document would shrink to a fraction of a pixel, so marks are
// stretched to this height.
constexpr float OVERVIEW_MIN_HEIGHT = 4;
constexpr float OVERVIEW_HIT_SLACK = 2;
constexpr size_t SHORT_HEAD_ID_BYTES = 7;

// The gate for the marker code. refresh_change_markers dereferences the root, the path and the
// rope after this test alone, so those three checks must stay here, and the root and path checks
// must stay ahead of the path comparison that reads both.
bool can_have_markers(const App& app, const editor::Document& doc) {
    const std::optional<std::filesystem::path>& root = app.git.repository_root;
    return root && doc.path && !doc.diff_tab && !doc.log_tab && !doc.pending && !doc.unsupported &&
           doc.text().rope() && doc.shows_source_text() &&
           platform::path_starts_with(doc.path->native(), root->native());
}

bool is_deletion(const core::DiffHunk& h) {
    return h.new_start >= h.new_end;
}

// The hunks of the active document, only when they are of its current
// version: line numbers of another version would edit the wrong lines.
const core::LineDiff* current_hunks(const App& app, const editor::Document& doc) {
    auto found = app.change_markers.hunks.find(doc.id);
    if (found == app.change_markers.hunks.end() || found->second.version != doc.version()) return nullptr;
    // The pointer leads into the stored map entry. A caller that goes on to edit the document or
    // replace the hunks has to copy the hunk it needs first, as revert_change does.
    return &found->second.hunks;
}

// The head is clamped to the text length, so a position beyond the end counts as the end of the
// text.
uint64_t caret_line(const editor::Document& doc) {
    const editor::DocumentText& text = doc.text();
    return text.char_to_line(std::min(doc.primary_head, text.len_chars()));
}

// Whole rows that fit into the text area, at least 1: 610 px at a line height of 20 gives 30. The
// negated comparison also catches a NaN line height, which would otherwise reach the division.
float visible_rows(const App& app) {
    const float L = app.fonts.editor_line_height;
    if (!(L > 0)) return 1;
    return std::max(std::floor(app.layout.text_area.height / L), 1.0f);
}

void restart_blink(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

// One caret at the start of `line` (the last line when beyond), scrolled
// into view from where the view was.
void put_caret_on_line(App& app, editor::Document& doc, uint64_t line, float previous_scroll) {
    const editor::DocumentText& text = doc.text();
    // A deletion at the end of the text can start at the line count itself, one past the last
    // line, hence the clamp before the line is turned into a character position.
    line = std::min(line, text.len_lines() - 1);
    const uint64_t at = text.line_to_char(line);
    (void)doc.keep_only_primary_selection();
    doc.set_selection(at, at);
    app.reveal_caret();
    // reveal_caret settles the target scroll first, and the position from before the move is
    // handed over afterwards as the start.
    app.animated_scroll_y(previous_scroll);
    restart_blink(app);
}

} // namespace

std::optional<ChangeKey> change_key(const App& app, size_t tab) {
    if (tab >= app.documents.documents.size()) return std::nullopt;
    const editor::Document& doc = app.documents.documents[tab];
    if (!can_have_markers(app, doc)) return std::nullopt;
    // The key points at the document's own path instead of holding a copy, so it must not outlive
    // that document or a change of its path.
    return ChangeKey{doc.id, &*doc.path};
}

// One call takes at most one step. Without a HEAD entry for the path it requests the text, and
// with one it starts the diff, so a newly opened file needs a later call before its diff begins.
void refresh_change_markers(App& app, const editor::Document& doc) {
    if (!can_have_markers(app, doc)) return;
    const platform::Rope& rope = *doc.text().rope();
    git::ChangeMarkerState& markers = app.change_markers;
    const std::string_view path = doc.path->native();
    auto head = markers.head_texts.find(path);
    if (head != markers.head_texts.end()) {
        // An entry without a text is a stored answer and differs from having no entry: it ends
        // here, while no entry leads on to the request below.
        if (!head->second) {
            // Not in HEAD: nothing to compare with.
            markers.hunks.erase(doc.id);
            return;
        }
        auto known = markers.hunks.find(doc.id);
        // The version catches edits to the document, and the generation catches hunks that were
        // computed before the marker state moved on while the text stayed the same.
        const bool fresh = known != markers.hunks.end() && known->second.version == doc.version() &&
                           known->second.generation == markers.generation;
        // While the document has an entry in diff_jobs no second job starts, even if the text has
        // changed since. Typing therefore doesn't pile up diffs, and the newer version gets its
        // turn in a later call.
        if (fresh || markers.diff_jobs.contains(doc.id)) return;
        markers.diff_jobs[doc.id] = doc.version();
        // The version and generation travel with the job, because the document can change while
        // the diff runs and the result has to be matched to the text it was made from.
        editor::LineDiffJob job{markers.line_diff_sender, head->second, rope, doc.id, doc.version(),
                                markers.generation};
        platform::submit_background_job(
            [job = std::move(job), proxy = app.proxy, target = EventTarget::of(app.window_id)]() mutable {
                // The event is posted after the job has returned, so the window isn't woken before
                // the work is done. The proxy may be empty, in which case nothing is posted.
                editor::line_diff_job(std::move(job));
                if (proxy) (void)post(*proxy, target, UserEvent::ChangeMarkersReady{});
            });
        return;
    }
    if (platform::path_set_contains(markers.head_text_requests, path)) return;
    // The path is recorded before the job starts, so repeated calls during the wait stop at the
    // test above instead of starting the same git job again.
    markers.head_text_requests.insert(std::string(path));
    git::GitHeadTextRequest request;
    request.sender = markers.head_text_sender;
    request.root = app.git.repository_root->native();
    request.path = std::string(path);
    request.generation = markers.generation;
    request.encoding = doc.encoding;
    request.slot = app.git.context_slot;
    request.environment = app.git_job_environment();
    app.start_git_job(
        [request = std::move(request)]() mutable { git::git_head_text_job(std::move(request)); },
        UserEvent::ChangeMarkersReady{});
}

// The direct counterpart of refresh_change_markers: commands can't wait for a background diff, so
// this compares the texts on the calling thread. It needs a HEAD text that has already arrived.
// Without one it changes nothing, and callers have to cope with missing hunks.
void App::ensure_change_hunks() {
    if (!documents.active) return;
    std::optional<ChangeKey> key = change_key(*this, *documents.active);
    if (!key) return;
    auto head = change_markers.head_texts.find(std::string_view(key->path->native()));
    if (head == change_markers.head_texts.end() || !head->second) return;
    const editor::Document& doc = documents.documents[*documents.active];
    auto known = change_markers.hunks.find(doc.id);
    if (known != change_markers.hunks.end() && known->second.version == doc.version() &&
        known->second.generation == change_markers.generation)
        return;
    const std::string current = doc.text().rope()->to_string();
    // A job in flight stays: its reply is stored as it comes.
    change_markers.hunks[doc.id] =
        git::ChangeHunks{core::diff_texts(*head->second, current), doc.version(), change_markers.generation};
}

// Returns false when there are no current hunks to move among, and true when the caret moved or a
// notice said that there is no further change. The popup is left alone in the notice case.
bool App::goto_change(bool forward) {
    ensure_change_hunks();
    editor::Document* doc = active_document();
    if (!doc) return false;
    const core::LineDiff* hunks = current_hunks(*this, *doc);
    if (!hunks || hunks->empty()) return false;
    const uint64_t line = caret_line(*doc);
    const core::DiffHunk* target = nullptr;
    if (forward) {
        auto found = std::ranges::find_if(*hunks, [&](const core::DiffHunk& h) { return h.new_start > line; });
        if (found != hunks->end()) target = &*found;
    } else {
        // There is no early exit: the hunks are in ascending order, so the last one that starts
        // before the caret is the nearest.
        for (const core::DiffHunk& h : *hunks)
            if (h.new_start < line) target = &h;
    }
    if (!target) {
        show_notice(forward ? ZAND_CACHED_MESSAGE("git-change-no-next") : ZAND_CACHED_MESSAGE("git-change-no-previous"));
        needs_redraw = true;
        return true;
    }
    change_markers.popup.reset();
    put_caret_on_line(*this, *doc, target->new_start, doc->scroll_y);
    return true;
}

// Puts the HEAD lines of one hunk in place of its document lines. With old range 4 to 6 and new
// range 4 to 5, two HEAD lines replace one document line. For a deletion the new range is empty
// and the text is inserted, and for added lines the old text is empty and they are removed.
void revert_change(App& app, size_t index) {
    app.ensure_change_hunks();
    editor::Document* doc = app.active_document();
    if (!doc || !doc->path) return;
    const core::LineDiff* hunks = current_hunks(app, *doc);
    if (!hunks || index >= hunks->size()) return;
    auto head = app.change_markers.head_texts.find(std::string_view(doc->path->native()));
    if (head == app.change_markers.head_texts.end() || !head->second) return;
    // Copied, since the edit below changes the document that the stored hunks belong to.
    const core::DiffHunk hunk = (*hunks)[index];
    const std::string old_text = text_line_range(*head->second, hunk.old_start, hunk.old_end);
    // A returned text is the reason why the edit was refused. It is shown as it is, and the popup
    // stays open because nothing has changed.
    if (std::optional<std::string> refused = replace_document_lines(*doc, hunk.new_start, hunk.new_end, old_text)) {
        app.show_notice_owned(std::move(*refused));
        app.needs_redraw = true;
        return;
    }
    app.change_markers.popup.reset();
    // The edit can change the number of rows, so the layout is renewed before the scroll position
    // is clamped against it.
    app.relayout();
    app.clamp_active_editor_scroll();
    app.show_notice(ZAND_CACHED_MESSAGE("git-change-reverted"));
    app.needs_redraw = true;
}

void App::revert_change_at_caret() {
    ensure_change_hunks();
    editor::Document* doc = active_document();
    if (!doc) return;
    if (const core::LineDiff* hunks = current_hunks(*this, *doc)) {
        const uint64_t line = caret_line(*doc);
        for (size_t i = 0; i < hunks->size(); ++i) {
            const core::DiffHunk& h = (*hunks)[i];
            // A deletion has no line of its own, so it belongs to the line after the gap alone.
            // The gutter hit test is wider and also accepts the line before.
            const bool holds = is_deletion(h) ? line == h.new_start : h.new_start <= line && line < h.new_end;
            if (holds) return revert_change(*this, i);
        }
    }
    show_notice(ZAND_CACHED_MESSAGE("git-change-none-at-caret"));
    needs_redraw = true;
}

// The index comes from a list that was worked out earlier and the hunks aren't renewed here. If
// the document has been edited since, current_hunks gives nothing and the call has no effect.
void goto_change_index(App& app, size_t index) {
    editor::Document* doc = app.active_document();
    if (!doc) return;
    const core::LineDiff* hunks = current_hunks(app, *doc);
    if (!hunks || index >= hunks->size()) return;
    const core::DiffHunk hunk = (*hunks)[index];
    app.change_markers.popup.reset();
    app.focus = Focus::Editor;
    // Read before the scroll is changed below, so that the movement starts where the view really
    // was.
    const float previous = doc->scroll_y;
    const auto [a, b] = line_range_visual_rows(*doc, hunk.new_start, hunk.new_end);
    // Leaves three rows of context above the change. The test keeps the unsigned subtraction from
    // wrapping: row 2 gives 0.
    const float above = float(a >= 3 ? a - 3 : 0);
    // The view moves when the change starts above it or ends below it. With 30 visible rows and a
    // scroll of 100, a change on rows 120 to 135 ends beyond 130, so the scroll becomes 117. A
    // deletion has a equal to b and counts as one row.
    if (doc->scroll_y > float(a))
        doc->scroll_y = above;
    else if (float(std::max(b, a + 1)) > doc->scroll_y + visible_rows(app))
        doc->scroll_y = above;
    app.clamp_active_editor_scroll();
    put_caret_on_line(app, *doc, hunk.new_start, previous);
}

void App::press_overview_mark(uint64_t hunk) {
    goto_change_index(*this, size_t(hunk));
}

void App::press_change_marker(float x, float y) {
    if (!change_marker_hit(*this, x, y)) return;
    ensure_change_hunks();
    // The hit test runs twice. The first, on the hunks at hand, spares the diff for a point off
    // the markers. Renewing the hunks can shift or remove entries, so the index has to come from
    // the second.
    std::optional<ChangeMarkerHit> hit = change_marker_hit(*this, x, y);
    const editor::Document* doc = active_document();
    if (!hit || !doc) return;
    const core::DiffHunk& h = change_markers.hunks_of(doc->id)[hit->hunk];
    // The popup's line range is empty for a deletion and otherwise holds just the pressed line,
    // even when the change spans more.
    change_markers.popup = is_deletion(h) ? git::ChangePopup{h.new_start, h.new_start, doc->id, hit->hunk}
                                          : git::ChangePopup{hit->line, hit->line + 1, doc->id, hit->hunk};
    needs_redraw = true;
}

void App::show_change_popup(size_t index) {
    ensure_change_hunks();
    editor::Document* doc = active_document();
    if (!doc) return;
    const core::LineDiff* hunks = current_hunks(*this, *doc);
    if (!hunks || index >= hunks->size()) return;
    const core::DiffHunk hunk = (*hunks)[index];
    const uint64_t lines = doc->text().len_lines();
    // A line past the end, as for a deletion at the end of the text, maps to the row after the
    // last one.
    auto row_of = [&](uint64_t line) {
        return line < lines ? doc->rows().row_of_line(line) : doc->visual_row_count();
    };
    const float V = visible_rows(*this);
    const uint64_t r = row_of(hunk.new_start);
    // The change must start at least one row below the top and not within the last rows of the
    // view. With 30 visible rows and a scroll of 100, rows 101 to 124 stay put, while row 130 sets
    // the scroll to 127.
    if (doc->scroll_y + 1 > float(r) || float(r) > doc->scroll_y + V - 6)
        doc->scroll_y = float(r >= 3 ? r - 3 : 0);
    clamp_active_editor_scroll();
    git::ChangePopup popup{hunk.new_start, hunk.new_start, doc->id, index};
    if (!is_deletion(hunk)) {
        // The popup takes in the whole change if its last line starts above the bottom of the
        // view, and otherwise just the first line. This has to follow the clamp, since it depends
        // on the final scroll position.
        const uint64_t after = row_of(hunk.new_end - 1) + 1;
        popup.end_line = float(after) < doc->scroll_y + V ? hunk.new_end : hunk.new_start + 1;
    }
    change_markers.popup = popup;
    needs_redraw = true;
}

void App::change_popup_action(ChangePopupAction action) {
    needs_redraw = true;
    if (!change_markers.popup) return;
    // Index and count are read up front, because some of the cases below reset the popup. Both
    // bounds are tested without subtracting from the unsigned count, which may be 0.
    const size_t i = change_markers.popup->hunk_index;
    const size_t n = change_markers.hunks_of(change_markers.popup->document_id).size();
    switch (action) {
    case ChangePopupAction::Previous:
        if (i > 0) show_change_popup(i - 1);
        break;
    case ChangePopupAction::Next:
        if (i + 1 < n) show_change_popup(i + 1);
        break;
    case ChangePopupAction::Revert:
        revert_change(*this, i);
        break;
    case ChangePopupAction::OpenDiff:
        change_markers.popup.reset();
        diff_active_tab();
        break;
    case ChangePopupAction::Close:
        change_markers.popup.reset();
        break;
    }
}

void App::change_popup_button(ChangePopupAction id) {
    // Button numbers above Close are ignored. The test relies on Close having the highest value of
    // the actions.
    if (uint8_t(id) <= uint8_t(ChangePopupAction::Close)) change_popup_action(id);
}

bool App::change_popup_open() const {
    const editor::Document* doc = active_document();
    // The popup is tied to a document. While another tab is active it counts as closed, though its
    // record is kept.
    return change_markers.popup && doc && doc->id == change_markers.popup->document_id;
}

void App::close_change_popup() {
    change_markers.popup.reset();
    needs_redraw = true;
}

std::optional<uint64_t> App::change_overview_mark_at(float x, float y) const {
    std::optional<ChangeOverviewHit> hit = change_overview_hit(*this, x, y);
    if (!hit) return std::nullopt;
    return uint64_t(hit->hunk);
}

std::optional<uint64_t> App::change_marker_at(float x, float y) const {
    std::optional<ChangeMarkerHit> hit = change_marker_hit(*this, x, y);
    if (!hit) return std::nullopt;
    return uint64_t(hit->hunk);
}

// The window's own channels carry what the change markers' channels do:
// passing a reply on keeps one set of rules (and their order) for both.
void App::apply_head_text_reply(git::GitHeadTextReply reply) {
    (void)change_markers.head_text_sender.send(std::move(reply));
}

void App::apply_change_hunks(editor::ChangeHunksResult result) {
    (void)change_markers.line_diff_sender.send(std::move(result));
}

std::optional<ChangeMarkerHit> change_marker_hit(const App& app, float x, float y) {
    const render::Rect& gutter = app.layout.gutter;
    const float right = gutter.x + gutter.width;
    // The strip includes its left edge and excludes its right one. Written as a negated condition,
    // the test also turns away NaN coordinates.
    if (!(x >= right - CHANGE_STRIP_FROM_RIGHT && x < right - CHANGE_STRIP_FROM_RIGHT + CHANGE_STRIP_WIDTH))
        return std::nullopt;
    const render::Rect& text = app.layout.text_area;
    if (!(y >= text.y && y <= text.y + text.height)) return std::nullopt;
    const editor::Document* doc = app.active_document();
    const float L = app.fonts.editor_line_height;
    if (!doc || !(L > 0)) return std::nullopt;
    const core::LineDiff& hunks = app.change_markers.hunks_of(doc->id);
    if (hunks.empty()) return std::nullopt;
    // With the text at y 40, a line height of 20 and a scroll of 10, a point at y 95 gives 2.75 +
    // 10, so row 12. A scroll position that isn't finite counts as 0.
    const float row = std::floor((y - text.y) / L + (std::isfinite(doc->scroll_y) ? doc->scroll_y : 0));
    // A negative row is set to 0 before the conversion, since converting a negative float to an
    // unsigned integer is undefined.
    const uint64_t line = doc->line_of_visual_row(row > 0 ? uint64_t(row) : 0);
    for (size_t i = 0; i < hunks.size(); ++i) {
        const core::DiffHunk& h = hunks[i];
        const bool covers = is_deletion(h) ? line == h.new_start || line + 1 == h.new_start
                                           : h.new_start <= line && line < h.new_end;
        if (covers) return ChangeMarkerHit{i, line};
    }
    return std::nullopt;
}

std::optional<ChangeOverviewHit> change_overview_hit(const App& app, float x, float y) {
    const render::Rect& area = app.layout.editor_area;
    const float x0 = area.x, y0 = area.y, w = area.width, h = area.height;
    if (!(x >= x0 + w - OVERVIEW_HIT_FROM_RIGHT && x < x0 + w - OVERVIEW_HIT_FROM_RIGHT + OVERVIEW_HIT_WIDTH))
        return std::nullopt;
    // In an area narrower than the hit distance the zone would reach out past the left edge, so
    // the point must lie in the area as well.
    if (!(x >= x0 && x < x0 + w && y >= y0 && y < y0 + h)) return std::nullopt;
    const editor::Document* doc = app.active_document();
    if (!doc || !doc->shows_source_text()) return std::nullopt;
    const core::LineDiff& hunks = app.change_markers.hunks_of(doc->id);
    if (hunks.empty()) return std::nullopt;
    const double N = double(std::max<uint64_t>(doc->visual_row_count(), 1));
    const double track = double(h) - 2 * OVERVIEW_TRACK_INSET;
    const float mark_x = x0 + w - OVERVIEW_MARK_FROM_RIGHT;
    std::optional<ChangeOverviewHit> best;
    float best_distance = 0;
    for (size_t i = 0; i < hunks.size(); ++i) {
        const auto [a, b] = line_range_visual_rows(*doc, hunks[i].new_start, hunks[i].new_end);
        // Rows are spread over the height less an inset at both ends. With y0 at 0, a height of
        // 212 and 400 rows the track is 200, so rows 100 to 110 give a top of 56 and a height of
        // 5.
        double top = double(a) / N * track + y0 + OVERVIEW_TRACK_INSET;
        double height = std::max(double(b) / N * track + y0 + OVERVIEW_TRACK_INSET - top, double(OVERVIEW_MIN_HEIGHT));
        // A deletion covers no rows, so its mark of minimum height is centred on the gap: 4 px
        // high, it starts 2 px above.
        if (a == b) top -= height / 2;
        const float t = float(std::round(top)), ht = float(std::round(height));
        // Clamping y into the mark gives its nearest point, so the distance is 0 inside the mark
        // and otherwise the gap to the closer edge.
        const float distance = std::abs(y - std::clamp(y, t, t + ht));
        if (distance > OVERVIEW_HIT_SLACK) continue;
        if (!best || distance < best_distance) {
            best = ChangeOverviewHit{i, {mark_x, t, OVERVIEW_MARK_WIDTH, ht}};
            best_distance = distance;
        }
    }
    return best;
}

std::optional<std::string> short_head_id(const git::ChangeMarkerState& markers) {
    if (!markers.head_id || markers.head_id->empty()) return std::nullopt;
    // An id shorter than the limit is returned whole.
    return markers.head_id->substr(0, SHORT_HEAD_ID_BYTES);
}

// Turns a half-open range of lines into a half-open range of visual rows. An empty range gives an
// empty one at the row of its line, which callers use to recognise a deletion, and lines past the
// end map to the total row count.
std::pair<uint64_t, uint64_t> line_range_visual_rows(const editor::Document& doc, uint64_t first, uint64_t end) {
    const uint64_t lines = doc.text().len_lines();
    if (first >= end) {
        const uint64_t row = first < lines ? doc.rows().row_of_line(first) : doc.visual_row_count();
        return {row, row};
    }
    const uint64_t first_row = first < lines ? doc.rows().row_of_line(first) : doc.visual_row_count();
    const uint64_t last = end - 1;
    // A line can take up more than one row, so its extra rows are added: a last line at row 12
    // with 2 extra rows gives an end of 15.
    const uint64_t end_row = last < lines ? doc.rows().row_of_line(last) + 1 + doc.rows().extra_rows_of(last)
                                          : doc.visual_row_count();
    return {first_row, std::max(end_row, first_row)};
}

std::string text_line_range(std::string_view text, uint64_t first, uint64_t end) {
    std::string out;
    uint64_t line = 0;
    size_t start = 0;
    while (start < text.size() && line < end) {
        size_t stop = start;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
        // CRLF, a lone CR and a lone LF each end one line, and the line end stays with its line.
        // From "a\r\nb\nc" the range 1 to 2 gives "b\n". A last line without a line end is
        // returned without one.
        if (stop < text.size()) stop += (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n') ? 2 : 1;
        if (line >= first) out.append(text.substr(start, stop - start));
        start = stop;
        ++line;
    }
    return out;
}

// Zero-based, half-open lines become one-based, inclusive ones. The range 4 to 7 is shown as 5 to
// 7, so the start gains 1 while the end already has the right value.
std::string git_change_line_label(uint64_t first, uint64_t end) {
    if (end == first + 1)
        return i18n::format_message_current("git-change-line", i18n::MessageArgs().set("line", first + 1));
    return i18n::format_message_current("git-change-lines",
                                        i18n::MessageArgs().set("start", first + 1).set("end", end));
}

} // namespace zand::app
