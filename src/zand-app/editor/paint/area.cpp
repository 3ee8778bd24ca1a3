// The editor area of the active tab, painted every frame from the document
// and a few caches: which rows show and where, the running fold or scroll
// animation, what the line painters need worked out first, the change marks
// and blame that painting asks for, and the fixed order of the layers.

#include "zand-app/app/app.h"
#include "zand-app/app/jobs.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/area.h"
#include "zand-app/editor/paint/line_painter.h"
#include "zand-app/editor/paint/paint_caches.h"
#include "zand-app/editor/paint/selection_spans.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/changes.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/line_visitors.h"
#include "zand-git/change_markers.h"
#include "zand-git/conflict_region.h"
#include "zand-platform/background_pool.h"
#include "zand-render/canvas.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zand::app {

using render::Rect;

namespace {

constexpr float TEXT_PADDING = 8;

// Hands each fetched line to the line painter, at most one char more than
// it lays out.
struct LineFetch {
    render::Canvas& canvas;
    const EditorLineView& view;
    LinePaintScratch& scratch;
    std::vector<char32_t>& chars;
    syntax::LexState state;
    uint64_t range_end = 0;

    editor::ScanStep operator()(uint64_t line, uint64_t line_start, std::string_view text) {
        if (line >= range_end) return editor::ScanStep::Stop;
        syntax::decode_line(text, chars);
        if (chars.size() > LINE_PAINT_CHAR_LIMIT + 1) chars.resize(LINE_PAINT_CHAR_LIMIT + 1);
        bool stop = visit_line_text(canvas, view, scratch, line, line_start, chars, state);
        return stop ? editor::ScanStep::Stop : editor::ScanStep::Continue;
    }
};

// Puts the document's own row map and scroll back whatever way the frame
// ends.
struct AnimationSwap {
    editor::Document& doc;
    std::optional<RowMapAnimation>& animation;
    ~AnimationSwap() {
        if (!animation) return;
        doc.swap_rows(animation->row_map);
        std::swap(doc.scroll_y, animation->paint_scroll);
    }
};

uint64_t caret_char_in_line(const editor::DocumentText& text, uint64_t offset, uint64_t& line) {
    offset = std::min(offset, text.len_chars());
    line = text.char_to_line(offset);
    return offset - text.line_to_char(line);
}

} // namespace

uint64_t visible_row_count(float text_height, float line_height) {
    if (!(line_height > 0) || !(text_height > 0)) return 1;
    return uint64_t(std::ceil(text_height / line_height)) + 1;
}

void App::draw_editor_area(render::Canvas& canvas, size_t tab) {
    if (tab >= documents.documents.size() || !active_document()) {
        std::fputs("调用方保证有当前文档\n", stderr);
        std::abort();
    }
    editor::Document& doc = documents.documents[tab];
    if (!editor_paint) editor_paint = std::make_shared<EditorPaintCaches>();
    EditorPaintCaches& caches = *editor_paint;
    const float L = fonts.editor_line_height;
    if (!(L > 0)) return;
    const Rect area = layout.editor_area;
    const Rect gutter = layout.gutter;
    const Rect text = layout.text_area;
    const Instant now = shell::monotonic_now();

    // 1. The fold or scroll animation paints from the row map it copied
    // while it still belongs to this document as it stands.
    std::optional<RowMapAnimation> animation = std::exchange(pane.row_map_animation, std::nullopt);
    // Once its time is over the document's own rows paint: they carry the
    // fold's marker and placeholder, which the layout before it lacks.
    if (animation && !(animation->document == doc.id && animation->version == doc.version() &&
                       animation->scroll_key == doc.scroll_y && animation->animation.running() &&
                       !animation->animation.expired(now)))
        animation.reset();
    // The band of rows that changes, and how far the rows after it sit
    // higher this frame.
    std::optional<FoldBand> band;
    if (animation) {
        doc.swap_rows(animation->row_map);
        std::swap(doc.scroll_y, animation->paint_scroll);
        if (animation->band_end > animation->band_start) {
            float e = ease_out_cubic(animation->animation.progress(now));
            float rows = float(animation->band_end - animation->band_start);
            band = FoldBand{animation->band_start,
                            animation->band_end,
                            L * rows * (animation->appearing ? 1 - e : e),
                            {}};
        }
    }
    {
        AnimationSwap restore{doc, animation};

        // 2. Visible rows and the line runs they show.
        const float scroll = std::max(doc.scroll_y, 0.0f);
        const uint64_t first_row = uint64_t(std::floor(scroll));
        uint64_t count = visible_row_count(text.height, L);
        if (band) count += band->end_row - band->start_row;
        const editor::DocumentText& doc_text = doc.text();
        const uint64_t line_count = doc_text.len_lines();
        const std::vector<editor::LineRun> runs = doc.rows().rows_in_range(first_row, count, line_count);

        EditorLineView view;
        view.app = this;
        view.document = &doc;
        view.first_row = first_row;
        view.scroll_offset = (scroll - float(first_row)) * L;
        view.text_clip = text;
        view.gutter = gutter;
        view.text_left = text.x + TEXT_PADDING - doc.scroll_x;
        view.advance = editor_char_width;
        view.row_height = L;
        view.ascent = editor_font_metrics.ascent;
        view.descent = editor_font_metrics.descent;
        view.tab_width = document_tab_width(doc);
        view.indent_size = indent_unit(doc, view.tab_width);
        // 3. Comma- and tab-separated files show as aligned tables.
        view.table_layout = doc_text.rope() ? doc.build_table_layout(view.tab_width) : nullptr;
        view.language = &doc.language();
        if (band) {
            // Lines in the band paint clipped to what of it is left.
            float height = std::max(0.0f, L * float(band->end_row - band->start_row) - band->raise);
            band->clip = Rect{area.x, visual_row_top(view, band->start_row), area.width, height};
            view.fold_band = band;
        }
        // Cursors: the primary one, and the others while the set is current.
        uint64_t primary_line = 0;
        view.primary_column = caret_char_in_line(doc_text, doc.primary_head, primary_line);
        view.primary_line = primary_line;
        view.cursor_lines.push_back({primary_line, view.primary_column});
        if (doc.selections.is_current(doc.primary(), doc.version()))
            for (const core::Selection& s : doc.selections.others()) {
                uint64_t line = 0;
                uint64_t column = caret_char_in_line(doc_text, s.head, line);
                view.cursor_lines.push_back({line, column});
            }
        std::sort(view.cursor_lines.begin(), view.cursor_lines.end(),
                  [](const CursorPlace& a, const CursorPlace& b) {
                      return a.line != b.line ? a.line < b.line : a.column < b.column;
                  });
        const bool editor_focused = window_focused && focus == Focus::Editor;
        view.carets_shown = editor_focused;
        view.caret_blink_on = caret_visible;
        view.preedit = input_state.preedit_editor;
        const editor::SearchState& search = pane.find.search;
        view.find_shown = find_bar_visible && !preview_takes_input();
        if (view.find_shown && search.scan_doc_id == doc.id) {
            view.find_matches = search.matches;
            if (search.current && *search.current < search.matches.size())
                view.current_match = search.matches[*search.current];
        }
        view.hover = frame.hover_target;
        view.end_line = runs.empty() ? 0 : runs.back().end;

        // 4. The lexer's state at the first line of each run; an unknown one
        // paints the run uncoloured and asks for another frame.
        std::vector<syntax::LexState> run_states;
        run_states.reserve(runs.size());
        for (const editor::LineRun& run : runs) {
            syntax::LexState lexed =
                doc_text.rope()
                    ? editor::state_at(doc.lex, *doc_text.rope(), run.start, editor::PAINT_LEX_LOOKAHEAD)
                    : editor::state_at_large(doc.lex, *doc_text.large(), run.start);
            if (lexed == syntax::LEX_STATE_UNKNOWN) frame.frame_incomplete = true;
            run_states.push_back(lexed);
        }
        // 5. Fold markers while the pointer is over the gutter.
        std::vector<uint64_t> foldable;
        if (frame.hover_target.kind == PointerTargetKind::Gutter && doc_text.rope() &&
            doc.shows_source_text())
            for (const editor::LineRun& run : runs)
                for (uint64_t line = run.start; line < run.end; ++line)
                    if (doc.line_opens_scope(line, view.tab_width)) foldable.push_back(line);
        view.foldable_lines = foldable;
        // 6. The bracket pair at the caret.
        view.bracket_pair = bracket_pair_at_caret(caches.bracket, doc);
        // 7. Conflicts and the change marks.
        const std::shared_ptr<const std::vector<git::ConflictRegion>> regions = conflict_regions(tab);
        // 8. What the marks still need starts first: it may drop the hunks
        // the view is about to point into.
        refresh_change_markers(*this, doc);
        view.hunks = change_markers.hunks_of(doc.id);
        if (change_markers.popup && change_markers.popup->document_id == doc.id)
            view.popup_hunk = change_markers.popup->hunk_index;
        // 9. Blame.
        start_git_blame(doc.id);
        view.blame_width = blame_column_width();
        // Held for the frame: a reply may replace the entry meanwhile.
        std::shared_ptr<const git::BlameResult> blamed;
        if (auto entry = this->blame.results.find(doc.id); entry != this->blame.results.end())
            blamed = entry->second.result;
        if (view.blame_width > 0 && blamed && !blamed->lines.empty()) {
            const git::BlameResult& result = *blamed;
            view.blame_shown = true;
            view.blame = &result;
            bool first = true;
            for (const git::BlameCommit& commit : result.commits) {
                if (commit.uncommitted) continue;
                view.blame_oldest =
                    first ? commit.author_time : std::min(view.blame_oldest, commit.author_time);
                view.blame_newest =
                    first ? commit.author_time : std::max(view.blame_newest, commit.author_time);
                first = false;
            }
            if (frame.hover_target.kind == PointerTargetKind::BlameAnnotation &&
                frame.hover_target.a < result.lines.size() &&
                result.lines[frame.hover_target.a] < result.commits.size())
                view.hovered_blame = result.lines[frame.hover_target.a];
        }
        view.now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // 10. The caret word's occurrences and the indent block.
        view.word_highlight = word_highlight_of(occurrence_word(doc, runs, view.find_shown));
        view.active_guide =
            active_indent_block(doc_text, runs, primary_line, view.indent_size, view.tab_width);

        // Painting, each layer over the ones before.
        draw_conflict_backgrounds(canvas, view, *regions);
        if (view.popup_hunk && *view.popup_hunk < view.hunks.size())
            draw_change_popup_hunk(canvas, view, view.hunks[*view.popup_hunk], true);
        draw_current_line_highlights(canvas, view, runs, area);
        draw_selections(canvas, view, runs, editor_focused);
        LinePaintScratch& scratch = caches.scratch;
        scratch.placeholders.clear();
        scratch.ime_rect.reset();
        scratch.carried_indent = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            LineFetch fetch{canvas, view, scratch, caches.line_chars, run_states[i], runs[i].end};
            uint64_t limit = editor::VISIT_LINE_LIMIT;
            if (const editor::LargeText* large = doc_text.large())
                limit = std::min(limit, large->line_limit());
            doc_text.visit_lines(runs[i].start, limit, fetch);
        }
        draw_conflict_headers(canvas, view, *regions, caches.conflict_buttons);
        caches.line_markers = scratch.placeholders;
        // What the pointer finds under it until the next frame.
        hits.fold_placeholders = scratch.placeholders;
        hits.conflict_actions.clear();
        for (const ConflictButtonHit& hit : caches.conflict_buttons)
            hits.conflict_actions.push_back(
                {hit.rect, uint64_t(hit.kind) | uint64_t(hit.sub_choice) << 8, hit.conflict});
        bool sticky_incomplete = draw_sticky_rows(
            canvas, doc, view, area, settings.editor.sticky_scroll.value_or(true) && doc.shows_source_text(),
            caches.sticky, pane.sticky_rows);
        if (sticky_incomplete) frame.frame_incomplete = true;
        // 9. The ruler beside the scrollbar, then the bar and the caret mark.
        OverviewRulerInput ruler;
        ruler.pane = area;
        ruler.hunks = view.hunks;
        ruler.hover = frame.hover_target;
        ruler.find_bar_open = view.find_shown;
        if (view.find_shown && search.scan_doc_id == doc.id) ruler.find_match_lines = search.matching_lines;
        draw_overview_ruler(*this, canvas, doc, ruler, caches.occurrence_marks);
        if (scratch.ime_rect)
            frame.ime_area = ImeArea{scratch.ime_rect->x, scratch.ime_rect->y, scratch.ime_rect->width,
                                     scratch.ime_rect->height};
    }
    // Back in place, over any a painting step may have put there.
    if (animation) pane.row_map_animation = std::move(animation);
}

} // namespace zand::app
