// The folding commands, the gutter's fold markers and the animation of a
// fold change.
#include "zand-app/app/app.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/fold_state.h"
#include "zand-app/editor/state/fold_command.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document.h"
#include "zand-i18n/format_message.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace zand::app {

using editor::FoldRange;
using editor::HiddenRange;
using editor::ScopeRange;
using editor::VisualRowMap;

namespace {

constexpr std::chrono::milliseconds FOLD_ANIMATION{160};
// The fold markers take this many pixels at the gutter's right edge.
constexpr float MARKER_STRIP = 18;

const FoldRange* fold_at(const std::vector<FoldRange>& folds, uint64_t line) {
    auto it = std::partition_point(folds.begin(), folds.end(),
                                   [&](const FoldRange& f) { return f.header_line < line; });
    return it != folds.end() && it->header_line == line ? &*it : nullptr;
}

// Adds the fold of a scope that spans lines and has none yet; true when added.
// `existing` (sorted) holds the folds to look in.
bool add_fold(std::vector<FoldRange>& folds, const std::vector<FoldRange>& existing,
              const editor::DocumentText& text, const ScopeRange& scope) {
    if (scope.last_line <= scope.header_line || scope.last_line >= text.len_lines()) return false;
    if (fold_at(existing, scope.header_line)) return false;
    auto line_end = [&](uint64_t line) { return text.line_to_char(line) + text.line_len_chars(line); };
    folds.push_back(
        {scope.header_line, scope.last_line, line_end(scope.header_line), line_end(scope.last_line)});
    return true;
}

uint64_t header_of(uint64_t line) {
    return line;
}
uint64_t header_of(const ScopeRange& scope) {
    return scope.header_line;
}

// Sorted by header line, one fold per header line.
void settle_folds(std::vector<FoldRange>& folds) {
    std::stable_sort(folds.begin(), folds.end(),
                     [](const FoldRange& a, const FoldRange& b) { return a.header_line < b.header_line; });
    folds.erase(
        std::unique(folds.begin(), folds.end(),
                    [](const FoldRange& a, const FoldRange& b) { return a.header_line == b.header_line; }),
        folds.end());
}

// The lines of `a` that `b` leaves out; `a` and `b` sorted and disjoint.
std::vector<HiddenRange> lines_not_in(const std::vector<HiddenRange>& a, const std::vector<HiddenRange>& b) {
    std::vector<HiddenRange> out;
    size_t j = 0;
    for (HiddenRange r : a) {
        uint64_t from = r.first;
        while (j < b.size() && b[j].last < from)
            ++j;
        size_t k = j;
        bool done = false;
        while (k < b.size() && b[k].first <= r.last) {
            if (b[k].first > from) out.push_back({from, b[k].first - 1});
            if (b[k].last >= r.last) {
                done = true;
                break;
            }
            from = b[k].last + 1;
            ++k;
        }
        if (!done) out.push_back({from, r.last});
    }
    return out;
}

// The visual rows of the lines in `ranges` when they follow one another
// with no other visible row between them.
std::optional<editor::RowSpan> band_rows(const VisualRowMap& rows, const std::vector<HiddenRange>& ranges) {
    if (ranges.empty()) return std::nullopt;
    auto end_row = [&](uint64_t line) { return rows.row_of_line(line) + 1 + rows.extra_rows_of(line); };
    for (size_t i = 1; i < ranges.size(); ++i)
        if (rows.row_of_line(ranges[i].first) != end_row(ranges[i - 1].last)) return std::nullopt;
    return editor::RowSpan{rows.row_of_line(ranges.front().first), end_row(ranges.back().last)};
}

// The line shown at the top of the view and how far it is scrolled.
std::pair<uint64_t, float> view_top(const VisualRowMap& rows, float scroll_y) {
    float first = std::floor(std::max(scroll_y, 0.0f));
    return {rows.line_of_row(uint64_t(first)).line, scroll_y - first};
}

} // namespace

VisualRowMap clone_fold_state(const VisualRowMap& rows) {
    // Every table of the map is held by value.
    return rows;
}

namespace {

// Stores the animation of the fold change just made from the layout and
// scroll row before it; none when the view's top moved, the change is out
// of view, or rows both appeared and disappeared.
void fold_layout_step(App& app, VisualRowMap before, float scroll_before, Animation animation) {
    app.pane.row_map_animation.reset();
    editor::Document* doc = app.active_document();
    if (!doc || !animation.running()) return;
    const VisualRowMap& after = doc->rows();
    // Rows only disappear (a fold) or only appear (an unfold).
    std::vector<HiddenRange> gone = lines_not_in(after.hidden(), before.hidden());
    std::vector<HiddenRange> back = lines_not_in(before.hidden(), after.hidden());
    if (!gone.empty() == !back.empty()) return;
    const bool appearing = !back.empty();
    // The rows are counted in the layout where they are shown.
    const VisualRowMap& shown = appearing ? after : before;
    std::optional<editor::RowSpan> band = band_rows(shown, appearing ? back : gone);
    if (!band) return;
    // Only when the view did not move, and the change is below its first row.
    if (view_top(before, scroll_before) != view_top(after, doc->scroll_y)) return;
    const float paint_scroll = appearing ? doc->scroll_y : scroll_before;
    if (double(band->first) <= std::floor(double(paint_scroll))) return;
    app.pane.row_map_animation = RowMapAnimation{
        .row_map = appearing ? clone_fold_state(after) : std::move(before),
        .animation = animation,
        .document = doc->id,
        .version = doc->version(),
        .band_start = band->first,
        .band_end = band->end,
        .paint_scroll = paint_scroll,
        .scroll_key = doc->scroll_y,
        .appearing = appearing,
    };
}

// A fold change on the active document: the folds and line filter after it,
// or none to leave everything as it is.
struct FoldChange {
    std::vector<FoldRange> folds;
    bool clear_filter = false;
    bool added = false;
};

// The frame every fold change shares: the view keeps its top line, the
// caret leaves hidden lines, and the change is animated when it can be.
void change_folds(App& app, editor::Document& doc, bool from_pointer,
                  const std::function<std::optional<FoldChange>(editor::Document&)>& decide) {
    if (from_pointer) app.focus = Focus::Editor;
    Animation animation = start_animation(app, FOLD_ANIMATION);
    const float scroll_before = doc.scroll_y;
    const float row_height = app.fonts.editor_line_height;
    const float visible_rows = row_height > 0 ? app.layout.text_area.height / row_height : 0;
    auto [top_line, fraction] = view_top(doc.rows(), doc.scroll_y);
    uint64_t len = doc.text().len_chars();
    float caret_row = float(doc.visual_position_of_char(std::min(doc.primary_head, len)));
    bool caret_was_visible = doc.scroll_y <= caret_row && caret_row < doc.scroll_y + visible_rows;

    std::optional<FoldChange> change = decide(doc);
    if (!change) return;
    bool filter_shown = !doc.rows().filter_hidden.empty();
    if (change->folds == doc.rows().folds && !(change->clear_filter && filter_shown)) return;
    VisualRowMap before = clone_fold_state(doc.rows());

    doc.set_folds(std::move(change->folds));
    if (change->clear_filter && filter_shown) {
        doc.show_only_lines(std::nullopt, 0, 0);
        // The find bar's option goes off too, or its next refresh would hide
        // the lines again.
        app.find.filter_lines = false;
        app.pane.find.filter_key.query_non_empty.reset();
        app.pane.find.filter_key.filter_present = false;
    }
    if (change->added) {
        len = doc.text().len_chars();
        doc.primary_anchor =
            editor::Document::move_out_of_fold(doc.rows(), doc.text(), std::min(doc.primary_anchor, len));
        doc.primary_head =
            editor::Document::move_out_of_fold(doc.rows(), doc.text(), std::min(doc.primary_head, len));
    }
    doc.scroll_y = float(doc.rows().row_of_line(top_line)) + fraction;
    // The sticky rows were worked out for the rows as they were.
    doc.paint_cache.clear();
    app.clamp_active_editor_scroll();
    if (caret_was_visible) app.reveal_caret_keep_scroll();
    fold_layout_step(app, std::move(before), scroll_before, animation);
    app.restart_caret_blink();
    app.needs_redraw = true;
}

// The active document when it shows its own text for editing.
editor::Document* foldable_document(App& app) {
    editor::Document* doc = app.active_document();
    if (!doc || !doc->text_is_interactive() || !doc->shows_source_text()) return nullptr;
    return doc;
}

} // namespace

void App::fold_command(FoldCommand command, uint8_t level) {
    editor::Document* doc = active_document();
    if (!doc || !doc->text_is_interactive()) return;
    if (doc->text().is_large()) {
        show_notice(i18n::format_message_current("editor-fold-large"));
        return;
    }
    if (!doc->shows_source_text()) return;
    const uint64_t tab = document_tab_width(*doc);
    const FoldCommand kind = command;
    change_folds(*this, *doc, false, [&](editor::Document& d) -> std::optional<FoldChange> {
        editor::ScopeList list = d.enclosing_scopes(tab);
        const std::vector<ScopeRange> scopes = list ? *list : std::vector<ScopeRange>{};
        const editor::DocumentText& text = d.text();
        const uint64_t caret_line = text.char_to_line(std::min(d.primary_head, text.len_chars()));
        auto holds_caret = [&](const ScopeRange& s) {
            return s.header_line <= caret_line && caret_line <= s.last_line;
        };
        // Innermost (latest header) first.
        std::vector<ScopeRange> containing;
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
            if (holds_caret(*it)) containing.push_back(*it);

        FoldChange change{d.rows().folds};
        auto folded = [&](const ScopeRange& s) { return fold_at(change.folds, s.header_line) != nullptr; };
        std::vector<ScopeRange> to_fold, to_unfold;
        switch (kind) {
        case FoldCommand::Fold:
            for (const ScopeRange& s : containing)
                if (!folded(s)) {
                    to_fold.push_back(s);
                    break;
                }
            break;
        case FoldCommand::Unfold:
            for (const ScopeRange& s : containing)
                if (folded(s)) {
                    to_unfold.push_back(s);
                    break;
                }
            break;
        case FoldCommand::Toggle:
            if (!containing.empty())
                (folded(containing.front()) ? to_unfold : to_fold).push_back(containing.front());
            break;
        case FoldCommand::FoldRecursively:
        case FoldCommand::UnfoldRecursively:
            if (!containing.empty()) {
                const ScopeRange outer = containing.front();
                for (const ScopeRange& s : scopes)
                    if (s.header_line >= outer.header_line && s.last_line <= outer.last_line)
                        (kind == FoldCommand::FoldRecursively ? to_fold : to_unfold).push_back(s);
            }
            break;
        case FoldCommand::FoldAll:
            to_fold = scopes;
            break;
        case FoldCommand::FoldLevel:
            for (const ScopeRange& s : scopes)
                if (s.depth == level && !holds_caret(s)) to_fold.push_back(s);
            break;
        case FoldCommand::UnfoldAll:
            change.folds.clear();
            change.clear_filter = true;
            return change;
        }
        // The chosen scopes are in header order, and no two share a header.
        std::erase_if(change.folds, [&](const FoldRange& f) {
            return std::binary_search(
                to_unfold.begin(), to_unfold.end(), f.header_line,
                [](const auto& a, const auto& b) { return header_of(a) < header_of(b); });
        });
        // New folds are looked up among the existing ones (sorted), then the
        // whole list is sorted once.
        const std::vector<FoldRange> existing = change.folds;
        for (const ScopeRange& s : to_fold)
            if (add_fold(change.folds, existing, text, s)) change.added = true;
        if (change.added) settle_folds(change.folds);
        return change;
    });
}

void App::toggle_fold_at_line(uint64_t line) {
    editor::Document* doc = foldable_document(*this);
    if (!doc) return;
    const uint64_t tab = document_tab_width(*doc);
    change_folds(*this, *doc, true, [&](editor::Document& d) -> std::optional<FoldChange> {
        FoldChange change{d.rows().folds};
        if (fold_at(change.folds, line)) {
            std::erase_if(change.folds, [&](const FoldRange& f) { return f.header_line == line; });
            return change;
        }
        editor::ScopeList list = d.enclosing_scopes(tab);
        if (!list) return std::nullopt;
        auto it = std::partition_point(list->begin(), list->end(),
                                       [&](const ScopeRange& s) { return s.header_line < line; });
        if (it == list->end() || it->header_line != line ||
            !add_fold(change.folds, change.folds, d.text(), *it))
            return std::nullopt;
        settle_folds(change.folds);
        change.added = true;
        return change;
    });
}

void App::unfold_line(uint64_t line) {
    editor::Document* doc = foldable_document(*this);
    if (!doc) return;
    change_folds(*this, *doc, true, [&](editor::Document& d) -> std::optional<FoldChange> {
        FoldChange change{d.rows().folds};
        if (!fold_at(change.folds, line)) return std::nullopt;
        std::erase_if(change.folds, [&](const FoldRange& f) { return f.header_line == line; });
        return change;
    });
}

std::optional<uint64_t> App::gutter_fold_marker_at(float x, float y) const {
    // Whether a line opens a scope may fill the document's lexer cache, which
    // is no change of the window's state.
    editor::Document* doc = foldable_document(const_cast<App&>(*this));
    const Rect& gutter = layout.gutter;
    const float text_top = layout.text_area.y;
    const float row_height = fonts.editor_line_height;
    if (!doc || row_height <= 0) return std::nullopt;
    const float right = gutter.x + gutter.width;
    if (x < gutter.x || x >= right || y < gutter.y || y >= gutter.y + gutter.height) return std::nullopt;
    if (x < right - MARKER_STRIP || y < text_top) return std::nullopt;
    double row = std::floor(double(y - text_top) / row_height + double(doc->scroll_y));
    if (row < 0 || row >= double(doc->visual_row_count())) return std::nullopt;
    editor::LineRow at = doc->line_at_visual_row(uint64_t(row));
    // A continuation row has no marker, except on the view's top row for a
    // line whose first row is scrolled out above.
    if (at.row != 0 && y - text_top >= row_height) return std::nullopt;
    if (doc->rows().is_hidden(at.line)) return std::nullopt;
    if (fold_at(doc->rows().folds, at.line) || doc->line_opens_scope(at.line, document_tab_width(*doc)))
        return at.line;
    return std::nullopt;
}

} // namespace zand::app
