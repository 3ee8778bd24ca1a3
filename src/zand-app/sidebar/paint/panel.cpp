// The search view of the sidebar: header tools, the query, replace and
// filter rows, the summary line and the result list with its match
// highlights and replacement previews. Only the rows inside the list are
// painted, and a warm frame allocates nothing: replacements are expanded
// once per row and results revision, the summary formatted once per change.

#include "zand-app/sidebar/paint/panel.h"

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/panel_state.h"
#include "zand-app/sidebar/paint/pictograms.h"
#include "zand-app/sidebar/paint/sidebar.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/workspace/state/search_fields.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-app/workspace/state/search_restart.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/replace.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"
#include "zand-render/shape.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace zand::app {

namespace {

using render::Color;
using render::Rect;
using workspace::FileMatches;
using workspace::SearchMatch;
using workspace::SearchResults;

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float RADIUS = 6;
constexpr float STROKE = 1.25f;
constexpr float CHEVRON_STROKE = 1.2f;
constexpr uint8_t SEARCH_SCROLL_AREA = 3;
// These alphas replace a theme colour's own alpha through with_alpha. They tint the text a
// replacement removes and the text it inserts.
constexpr float ERROR_TINT_ALPHA = 0.18f, REPLACEMENT_TINT_ALPHA = 0.2f;
// Query, replace and filter rows: text inset, the filter label's inset and
// the text field's end inside the filter box.
constexpr float FIELD_TEXT_INSET = 24, FILTER_LABEL_INSET = 8, FILTER_FIELD_END = 6, FIELD_GAP = 4;
constexpr float SUMMARY_X = 32;
// Result rows.
constexpr float ROW_INSET = 8, ROW_TEXT_X = 50, ROW_BUTTON = 20, BUTTON_RIGHT = 29, BUTTON_STEP = 22;
// REPLACEMENT_GAP is the sum of the 2 px drawn before the replacement text and the 1 px after it.
// The overflow sum of a match row counts this constant while the drawing adds 2 and 1, so they
// have to change together.
constexpr float ROW_RIGHT_PAD = 9, HIGHLIGHT_INSET = 5, HIGHLIGHT_RADIUS = 3, REPLACEMENT_GAP = 3;
// One-pixel columns fading into the button fill. They span V - 24 to V - 4 in the row painter, so
// a different count also needs a different start there.
constexpr float FADE_COLUMNS = 20;
constexpr float CHEVRON_X = 20, ICON_X = 32, ICON_HALF_HEIGHT = 7.5f, FOLDER_GAP = 8, FOLDER_MIN = 24;
constexpr float BADGE_HEIGHT = 20, BADGE_RADIUS = 10;
constexpr std::string_view ELLIPSIS = "\u2026";

// Lets the painters write theme[slot]. It holds a reference, so it must not outlive the
// render::Theme it wraps.
struct Theme {
    const render::Theme& t;
    const Color& operator[](ThemeSlot role) const { return t.color(role); }
};

// Works on a copy, so the theme's colour stays as it was. The alpha is replaced, not multiplied.
Color with_alpha(Color c, float a) {
    c.a = a;
    return c;
}

render::CornerRadii corners(float r) {
    return {r, r, r, r};
}

// Compares the kind and the first payload value only. `a` is a control's number or a row's index
// depending on the kind, so comparing it without the kind would mix the two up.
bool hover_is(const App& app, PointerTargetKind kind, uint64_t a) {
    const PointerTarget& h = app.frame.hover_target;
    return h.kind == kind && h.a == a;
}

bool control_hovered(const App& app, SearchPanelControl control) {
    return hover_is(app, PointerTargetKind::SearchPanelControl, uint8_t(control));
}

// Measures in the same font slot that draw() uses. Right-aligned numbers subtract this width from
// their end, so the two have to agree.
float text_width(render::Canvas& canvas, std::string_view text, float size) {
    return canvas.fonts.text_width(UI_FONT, text, size);
}

// Returns the x that draw_text reports for the end of the text. Callers chain on it to place the
// filter field, the folder name and the highlighted match.
float draw(render::Canvas& canvas, std::string_view text, float size, float x, float baseline,
           const Color& color, const Rect& clip) {
    return canvas.draw_text(UI_FONT, false, false, text, size, x, baseline, color, clip);
}

// A chevron pointing right, turned clockwise by `turn` quarter turns.
void draw_chevron(render::Canvas& canvas, const Color& color, const Rect& clip, float cx, float cy, float arm,
                  float depth, float turn) {
    // With y growing downwards, a positive angle turns clockwise: the tip lies at (cx + depth, cy)
    // for turn 0 and at (cx, cy + depth) for turn 1.
    const float a = turn * std::numbers::pi_v<float> / 2;
    const float c = std::cos(a), s = std::sin(a);
    auto px = [&](float x, float y) { return cx + x * c - y * s; };
    auto py = [&](float x, float y) { return cy + x * s + y * c; };
    const render::Shape shapes[] = {
        render::line_shape(px(-depth, -arm), py(-depth, -arm), px(depth, 0), py(depth, 0)),
        render::line_shape(px(depth, 0), py(depth, 0), px(-depth, arm), py(-depth, arm)),
    };
    canvas.stroke_shapes(shapes, color, clip, CHEVRON_STROKE);
}

// Three left-aligned lines that get shorter downwards, with a small cross in the free corner,
// centred at (cx + 3, cy + 4).
void draw_clear_pictogram(render::Canvas& canvas, const Color& color, const Rect& clip, float cx, float cy) {
    const render::Shape shapes[] = {
        render::line_shape(cx - 6, cy - 5, cx + 5, cy - 5),
        render::line_shape(cx - 6, cy - 1, cx + 1, cy - 1),
        render::line_shape(cx - 6, cy + 3, cx - 2, cy + 3),
        render::line_shape(cx + 0.75f, cy + 1.75f, cx + 5.25f, cy + 6.25f),
        render::line_shape(cx + 0.75f, cy + 6.25f, cx + 5.25f, cy + 1.75f),
    };
    canvas.stroke_shapes(shapes, color, clip, STROKE);
}

// A rim, two slanting sides and a stem. The stem's left side reaches 1.5 px lower than its right
// one, so its end is cut at a slant.
void draw_funnel_pictogram(render::Canvas& canvas, const Color& color, const Rect& clip, float cx, float cy) {
    const render::Shape shapes[] = {
        render::line_shape(cx - 6, cy - 5, cx + 6, cy - 5),
        render::line_shape(cx - 6, cy - 5, cx - 1.5f, cy + 0.5f),
        render::line_shape(cx + 6, cy - 5, cx + 1.5f, cy + 0.5f),
        render::line_shape(cx - 1.5f, cy + 0.5f, cx - 1.5f, cy + 5.5f),
        render::line_shape(cx + 1.5f, cy + 0.5f, cx + 1.5f, cy + 4),
        render::line_shape(cx + 1.5f, cy + 4, cx - 1.5f, cy + 5.5f),
    };
    canvas.stroke_shapes(shapes, color, clip, STROKE);
}

void draw_cross(render::Canvas& canvas, const Color& color, const Rect& clip, float cx, float cy) {
    constexpr float R = 3.25f;
    const render::Shape shapes[] = {
        render::line_shape(cx - R, cy - R, cx + R, cy + R),
        render::line_shape(cx - R, cy + R, cx + R, cy - R),
    };
    canvas.stroke_shapes(shapes, color, clip, STROKE);
}

float centre_x(const Rect& r) {
    return r.x + r.width / 2;
}
float centre_y(const Rect& r) {
    return r.y + r.height / 2;
}

// Narrows the canvas clip for its lifetime.
class ClipScope {
  public:
    // The old clip is copied in the initialiser list, before the body narrows it. Intersecting
    // means a nested scope can only shrink the area, not widen what an outer scope allowed.
    ClipScope(render::Canvas& canvas, const Rect& clip) : m_canvas(canvas), m_saved(canvas.clip) {
        canvas.clip = render::intersect_clip(canvas.clip, clip);
    }
    // Puts back exactly the saved clip, so scopes on one canvas have to end in the reverse order
    // of their creation, as nested blocks do.
    ~ClipScope() { m_canvas.clip = m_saved; }
    // A copy would restore the saved clip a second time, at a moment when another scope may be in
    // force.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    render::Canvas& m_canvas;
    Rect m_saved;
};

// The last component of a label ("/" between components) and the folder
// part before it.
std::string_view last_component(std::string_view label) {
    // "src/app/main.cpp" gives "main.cpp", and a label without a slash is returned whole. The view
    // points into the label's own storage.
    size_t slash = label.rfind('/');
    return slash == std::string_view::npos ? label : label.substr(slash + 1);
}
std::string_view folder_part(std::string_view label) {
    // "src/app/main.cpp" gives "src/app", and "main.cpp" gives an empty view, which the row
    // painter takes as no folder to show.
    size_t slash = label.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : label.substr(0, slash);
}

// Decimal digits of `n` into `buffer`.
std::string_view decimal(uint64_t n, std::array<char, 24>& buffer) {
    // A 64-bit number has at most 20 digits, so the 24 bytes suffice and the error code needs no
    // check. The view points into `buffer` and changes when the buffer is written again.
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n);
    return {buffer.data(), size_t(end - buffer.data())};
}

// True while a restart of the search has a deadline set. The painters then treat the listed
// results as not final: their error is held back, the summary counts as unfinished and the
// no-results page is not shown.
bool search_pending(const App& app) {
    return app.search_restart.search_deadline.has_value();
}

// Rebuilds the replacement preview when the listed results' query or the
// replace text changed since it was built.
void update_preview(App& app, const workspace::SearchQuery& query) {
    SearchViewState& view = app.search_view;
    const std::string& replace = app.search_fields.replace.text;
    // The early return keeps warm frames cheap: with an unchanged query and replace text, nothing
    // is compiled or copied.
    if (view.preview_key && view.preview_key->query == query && view.preview_key->replace == replace) return;
    // The key is stored before compiling, so a pattern that fails to compile is not tried again on
    // each frame.
    view.preview_key = SearchPreviewKey{query, replace};
    view.preview_matcher.reset();
    // The cached expansions came from the old pattern and template, so they go together with the
    // matcher.
    view.expanded.clear();
    if (query.regex && !query.text.empty()) {
        // Counts attempts, including those that give no usable matcher.
        ++view.preview_compilations;
        if (auto matcher = editor::build_search_regex(query.find_query()); matcher && matcher->is_regex())
            view.preview_matcher = std::move(*matcher);
    }
    // Replacing in files expands escapes and groups only for a compiled
    // regular expression; the line break shown is LF.
    view.preview_template = view.preview_matcher ? editor::unescape_replacement(replace, "\n") : replace;
}

// What replacing writes for one match: the expansion on the preview line at
// the match, else on the matched text alone, else the replace text itself.
std::string_view replacement_for(App& app, size_t file, size_t index, const SearchMatch& match) {
    // Returns a view into the search view's own state, either the template or a cached expansion,
    // so it is meant for the row being painted and not for keeping.
    SearchViewState& view = app.search_view;
    // Without a compiled regular expression, each match is replaced by the same text, so no cache
    // entry is needed.
    if (!view.preview_matcher) return view.preview_template;
    const SearchResults& results = *app.search_panel.results;
    // The cache is keyed by file and match positions, which mean other matches once the results
    // have a new revision. update_preview clears the cache separately when the query or the
    // replace text changes.
    if (view.expanded_revision != results.revision) {
        view.expanded.clear();
        view.expanded_revision = results.revision;
    }
    // The file position fills the upper 32 bits and the match position the lower ones: file 2,
    // match 5 becomes 0x0000000200000005. The mask keeps a match index from spilling into the file
    // half.
    const uint64_t key = (uint64_t(file) << 32) | uint64_t(index & 0xffffffffu);
    if (auto it = view.expanded.find(key); it != view.expanded.end()) return it->second;

    const platform::Regex& regex = *view.preview_matcher->regex();
    const std::string_view preview = match.preview;
    // The highlight may reach past the preview. For a preview of 10 bytes and a highlight of 8 to
    // 15, this yields 8 to 10. Using start as the lower bound of end keeps the length from going
    // below zero.
    const size_t start = std::min<uint64_t>(match.highlight_start, preview.size());
    const size_t end = std::clamp<uint64_t>(match.highlight_end, start, preview.size());
    std::optional<std::string> text;
    // Matching on the whole preview line lets the pattern see the text around the match, as
    // look-around and word boundaries need. The result counts only if it ends where the highlight
    // ends, since otherwise it would describe a different stretch of text.
    if (platform::RegexMatch m = regex.match_at(preview, start); m.matched() && m.end() == end)
        text = editor::expand_replacement(view.preview_template, regex, preview, m);
    // The second try sees the matched text alone and must consume all of it. A pattern that
    // depends on its surroundings can fail here too, and then the raw replace text is shown.
    if (!text) {
        const std::string_view matched = preview.substr(start, end - start);
        if (platform::RegexMatch m = regex.match_at(matched, 0); m.matched() && m.end() == matched.size())
            text = editor::expand_replacement(view.preview_template, regex, matched, m);
    }
    std::string shown = text ? std::move(*text) : app.search_fields.replace.text;
    // A row is one line high, so line breaks, tabs and other control characters become spaces. The
    // unsigned cast keeps bytes from 0x80 up out of the comparison, which leaves UTF-8 sequences
    // intact.
    for (char& c : shown)
        if ((unsigned char)c < 0x20 || c == 0x7f) c = ' ';
    return view.expanded.emplace(key, std::move(shown)).first->second;
}

// The summary line's text for the results; formatted again only when its
// numbers change.
std::string_view summary_text(App& app, bool finished) {
    const SearchResults& results = *app.search_panel.results;
    // The UI language is part of the key, so switching languages formats the text again although
    // the numbers are the same. `finished` is included because it selects the message.
    SearchSummaryKey key{results.files.size(), results.total, results.limit_reached, finished,
                         uint8_t(i18n::current_ui_language())};
    SearchViewState& view = app.search_view;
    if (view.summary_key != key) {
        i18n::MessageArgs args;
        args.set("files", uint64_t(results.files.size()));
        args.set("total", results.total);
        args.set("more", results.limit_reached ? "+" : "");
        view.summary = i18n::format_message_current(
            finished ? "workspace-search-summary" : "workspace-search-summary-searching", args);
        view.summary_key = key;
    }
    return view.summary;
}

// Draws the header tools. Running the search again is possible at any time, while the other tools
// need at least one file in the results. A disabled tool is dimmed and gets no hover fill even
// with the pointer on it.
void draw_tools(App& app, render::Canvas& canvas, const Theme& theme, const SearchPanelLayout& layout,
                const Rect& clip) {
    const SearchPanel& panel = app.search_panel;
    const bool has_files = !panel.results->files.empty();
    for (const HitRect& tool : layout.tools) {
        const bool enabled = tool.id == uint8_t(SearchPanelControl::SearchAgain) || has_files;
        const bool hovered = enabled && control_hovered(app, SearchPanelControl(tool.id));
        if (hovered) canvas.fill_rect_in_clip(tool.rect, theme[ThemeSlot::HoverFill], corners(RADIUS), clip);
        const Color& color = !enabled  ? theme[ThemeSlot::TextDim]
                             : hovered ? theme[ThemeSlot::Text]
                                       : theme[ThemeSlot::TextSecondary];
        const float cx = centre_x(tool.rect), cy = centre_y(tool.rect);
        switch (SearchPanelControl(tool.id)) {
        case SearchPanelControl::SearchAgain:
            draw_refresh_pictogram(canvas, color, clip, cx, cy);
            break;
        case SearchPanelControl::Clear:
            draw_clear_pictogram(canvas, color, clip, cx, cy);
            break;
        default:
            // The remaining tool shows the expand pictogram once all result files are collapsed,
            // and the collapse pictogram otherwise.
            if (all_result_files_collapsed(panel))
                draw_expand_all_pictogram(canvas, color, clip, cx, cy);
            else
                draw_collapse_all_pictogram(canvas, color, clip, cx, cy);
            break;
        }
    }
}

// A field's text, keeping its caret as the input method's when it is the
// first focused one.
void draw_field(App& app, render::Canvas& canvas, const Rect& rect, TextField& field,
                std::string_view placeholder, bool focused, bool& caret_taken) {
    std::optional<Rect> caret = draw_text_field(app, canvas, rect, field, placeholder, focused);
    if (caret && !caret_taken) {
        app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
        caret_taken = true;
    }
}

void draw_query_row(App& app, render::Canvas& canvas, const Theme& theme, const SearchPanelLayout& layout,
                    const Rect& clip, bool& caret_taken) {
    const SearchPanel& panel = app.search_panel;
    const SearchResults& results = *panel.results;
    // While a new search is scheduled, the frame does not show the error of the results still
    // listed.
    const bool error = results.error && !search_pending(app);
    const bool focused = app.focus == Focus::SearchQuery;
    {
        // draw_field_frame takes no clip argument, unlike the fills below, so the canvas clip
        // itself is narrowed. The braces end the scope right after the call.
        ClipScope scope(canvas, clip);
        draw_field_frame(theme.t, canvas, layout.query_box, theme[ThemeSlot::PanelBackground], focused,
                         error);
    }
    if (control_hovered(app, SearchPanelControl::ReplaceToggle))
        canvas.fill_rect_in_clip(layout.replace_toggle, theme[ThemeSlot::HoverFill], corners(RADIUS), clip);
    // The reveal fraction doubles as the turn: the chevron points right with the replace row
    // closed, down with it fully open, and in between while it unfolds.
    draw_chevron(canvas, theme[ThemeSlot::TextSecondary], clip, centre_x(layout.replace_toggle),
                 centre_y(layout.replace_toggle), 3.25f, 1.625f, layout.replace_reveal);

    // The text starts 24 px inside the box and stops 4 px before the match-case toggle. With the
    // box at x 10 and the toggle at 200, the field runs from 34 and is 162 wide. In a very narrow
    // sidebar the width stops at 0 instead of going negative.
    const float x = layout.query_box.x + FIELD_TEXT_INSET;
    const Rect field{x, layout.query_box.y, std::max(layout.match_case.x - FIELD_GAP - x, 0.0f),
                     layout.query_box.height};
    {
        ClipScope scope(canvas, clip);
        draw_field(app, canvas, field, app.search_fields.query,
                   ZAND_CACHED_MESSAGE("workspace-search-placeholder"), focused, caret_taken);
    }

    auto toggle = [&](const Rect& rect, bool on, SearchPanelControl control) {
        return SearchToggle{rect, on ? ToggleState::On : ToggleState::Off, control_hovered(app, control)};
    };
    draw_search_toggles(app, canvas,
                        {toggle(layout.match_case, panel.case_sensitive, SearchPanelControl::MatchCase),
                         toggle(layout.whole_word, panel.whole_word, SearchPanelControl::WholeWord),
                         toggle(layout.regex, panel.regex, SearchPanelControl::Regex)},
                        clip);

    // The pressed fill goes first and the hover fill over it, so an open filter button still
    // reacts to the pointer.
    if (panel.filters_shown)
        canvas.fill_rect_in_clip(layout.filters, theme[ThemeSlot::PressedFill], corners(RADIUS), clip);
    if (control_hovered(app, SearchPanelControl::Filters))
        canvas.fill_rect_in_clip(layout.filters, theme[ThemeSlot::HoverFill], corners(RADIUS), clip);
    // The funnel also keeps the accent colour when the filter rows are closed but still hold text,
    // so that such filters do not go unnoticed.
    const bool filtering = panel.filters_shown || !app.search_fields.include.text.empty() ||
                           !app.search_fields.exclude.text.empty();
    draw_funnel_pictogram(canvas, filtering ? theme[ThemeSlot::Accent] : theme[ThemeSlot::TextSecondary],
                          clip, centre_x(layout.filters), centre_y(layout.filters));
}

void draw_replace_row(App& app, render::Canvas& canvas, const Theme& theme, const SearchPanelLayout& layout,
                      const Rect& clip, bool& caret_taken) {
    // Written as a negated comparison so that a NaN reveal draws nothing either.
    if (!(layout.replace_reveal > 0)) return;
    // The band cuts the row off while it is only partly revealed. The fills and the icon get it as
    // an argument, the frame and the field through the canvas clip.
    const Rect band = render::intersect_clip(clip, layout.replace_band);
    ClipScope scope(canvas, band);
    // The scope needs a name: an unnamed temporary would end at the semicolon, before anything is
    // drawn.
    OpacityScope fade(canvas, total_clamp(layout.replace_reveal, 0, 1));
    const bool focused = app.focus == Focus::SearchReplace;
    draw_field_frame(theme.t, canvas, layout.replace_box, theme[ThemeSlot::PanelBackground], focused, false);
    const float x = layout.replace_box.x + FIELD_TEXT_INSET;
    draw_field(app, canvas,
               {x, layout.replace_box.y, std::max(layout.replace_all.x - FIELD_GAP - x, 0.0f),
                layout.replace_box.height},
               app.search_fields.replace, ZAND_CACHED_MESSAGE("workspace-search-replace-placeholder"),
               focused, caret_taken);
    // Without any match there is nothing to replace, so the button is dimmed and ignores the
    // pointer. Its icon is the variant that file rows use as well.
    const bool enabled = app.search_panel.results->total > 0;
    if (enabled && control_hovered(app, SearchPanelControl::ReplaceAll))
        canvas.fill_rect_in_clip(layout.replace_all, theme[ThemeSlot::HoverFill], corners(RADIUS), band);
    draw_replace_icon(canvas, true, enabled ? theme[ThemeSlot::TextSecondary] : theme[ThemeSlot::TextDim],
                      band, centre_x(layout.replace_all), centre_y(layout.replace_all));
}

void draw_filter_rows(App& app, render::Canvas& canvas, const Theme& theme, const SearchPanelLayout& layout,
                      const Rect& clip, bool& caret_taken) {
    if (!(layout.filters_reveal > 0)) return;
    const Rect band = render::intersect_clip(clip, layout.filter_band);
    ClipScope scope(canvas, band);
    OpacityScope fade(canvas, total_clamp(layout.filters_reveal, 0, 1));
    const SearchResults& results = *app.search_panel.results;
    // Pattern errors are shown on the filter boxes. The flag does not tell which box is at fault,
    // so each one that holds text is marked.
    const bool pattern_failed = results.error && results.error->kind == workspace::SearchErrorKind::Pattern;
    const float small = app.fonts.ui_font_size_small;
    // Holds references into the layout and the app's fields, so that one loop can paint both rows.
    // The array must not outlive this call.
    struct Row {
        const Rect& box;
        TextField& field;
        Focus focus;
        std::string_view label, placeholder;
    };
    const Row rows[] = {
        {layout.include_box, app.search_fields.include, Focus::SearchInclude,
         ZAND_CACHED_MESSAGE("workspace-search-include"),
         ZAND_CACHED_MESSAGE("workspace-search-include-example")},
        {layout.exclude_box, app.search_fields.exclude, Focus::SearchExclude,
         ZAND_CACHED_MESSAGE("workspace-search-exclude"),
         ZAND_CACHED_MESSAGE("workspace-search-exclude-example")},
    };
    for (const Row& row : rows) {
        const bool focused = app.focus == row.focus;
        draw_field_frame(theme.t, canvas, row.box, theme[ThemeSlot::PanelBackground], focused,
                         pattern_failed && !row.field.text.empty());
        // The label's width depends on the UI language, so the field begins 8 px after the place
        // where the label ended. With a box at x 10 that is 200 wide and a label ending at 70, the
        // field starts at 78 and is 126 wide.
        const float label_end =
            draw(canvas, row.label, small, row.box.x + FILTER_LABEL_INSET,
                 ui_text_baseline(app, centre_y(row.box), small), theme[ThemeSlot::TextSecondary], band);
        const float x = label_end + FILTER_LABEL_INSET;
        draw_field(
            app, canvas,
            {x, row.box.y, std::max(row.box.x + row.box.width - FILTER_FIELD_END - x, 0.0f), row.box.height},
            row.field, row.placeholder, focused, caret_taken);
    }
}

void draw_summary(App& app, render::Canvas& canvas, const Theme& theme, const SearchPanelLayout& layout,
                  const Rect& clip) {
    if (!(layout.summary.height > 0)) return;
    const SearchResults& results = *app.search_panel.results;
    const bool pending = search_pending(app);
    std::string_view text;
    // Stays null when there is nothing to say, as with an empty query and no error. The null check
    // below then skips the drawing.
    const Color* color = nullptr;
    if (results.error && !pending) {
        text = results.error->text;
        color = &theme[ThemeSlot::Error];
    } else if (!app.search_fields.query.text.empty()) {
        // Finished means that no search is running and none is scheduled. Zero matches get the
        // formatted summary only then. Until that point the row says that it is searching.
        const bool finished = !results.search && !pending;
        if (results.total > 0 || finished) {
            text = summary_text(app, finished);
            color = &theme[ThemeSlot::TextSecondary];
        } else {
            text = ZAND_CACHED_MESSAGE("workspace-search-searching");
            color = &theme[ThemeSlot::TextDim];
        }
    }
    if (!color) return;
    const float small = app.fonts.ui_font_size_small;
    const float x = layout.summary.x + SUMMARY_X;
    // The text ends at the query box's right edge, not at the summary rectangle's, and is elided
    // to fit.
    const float right = layout.query_box.x + layout.query_box.width;
    ElidedText shown = elide_text(canvas, text, ElideMode::End, small, std::max(right - x, 0.0f));
    draw(canvas, shown.view(), small, x, ui_text_baseline(app, centre_y(layout.summary), small), *color,
         render::intersect_clip(clip, layout.summary));
}

} // namespace

// Paints one row in layers: background, text, then the buttons over the text. `index` is compared
// with the hover target, so `live` must be false when the rows come from the list a collapse
// animation holds, whose positions can differ from those of the panel's current rows.
void draw_search_result_row(App& app, render::Canvas& canvas, const SearchRowContext& context, bool live,
                            size_t index, const SearchRow& row, const Rect& rect) {
    if (!app.theme || !paintable(rect)) return;
    const SearchResults& results = *app.search_panel.results;
    // Rows may come from the list held by an animation, so the file index is checked against the
    // current results before use. The match index is checked in the same way below.
    if (row.file >= results.files.size()) return;
    const FileMatches& group = results.files[row.file];
    const Theme theme{*app.theme};
    const Rect& clip = context.clip;
    const float right = rect.x + rect.width;
    const float cy = rect.y + rect.height / 2;
    const float ui = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
    const float ui_baseline = ui_text_baseline(app, cy, ui),
                small_baseline = ui_text_baseline(app, cy, small);

    // 1.
    const bool selected = context.selected && *context.selected == row;
    const PointerTarget& hover = app.frame.hover_target;
    const bool hovered = live &&
                         (hover.kind == PointerTargetKind::SearchResultRow ||
                          hover.kind == PointerTargetKind::SearchResultAction) &&
                         hover.a == index;
    // 2.
    const Color* background =
        selected  ? &theme[context.list_focused ? ThemeSlot::SelectionFocused : ThemeSlot::SelectionUnfocused]
        : hovered ? &theme[ThemeSlot::HoverFill]
                  : nullptr;
    if (background)
        canvas.fill_rect_in_clip(
            {rect.x + ROW_INSET, rect.y + 1, rect.width - 2 * ROW_INSET, rect.height - 2}, *background,
            corners(RADIUS), clip);
    // D is the left edge of the dismiss button. At 20 px wide and 29 px from the right, it ends 9
    // px before the row's edge, which is ROW_RIGHT_PAD.
    const float D = right - BUTTON_RIGHT;
    // The margin that centres one digit in a button's width: a 7 px digit gives 6.5. A one-digit
    // line number or count thus sits just where the dismiss button appears on hover.
    const float g = (ROW_BUTTON - context.digit_width) / 2;
    std::array<char, 24> digits;

    if (row.kind == SearchRowKind::Match) {
        if (row.match >= group.matches.size()) return;
        const SearchMatch& match = group.matches[row.match];
        // Line number.
        if (!background) {
            // match.line counts from zero, while people count lines from one. The number is left
            // out on a highlighted row, where the buttons take its place.
            std::string_view number = decimal(match.line + 1, digits);
            const float end = right - ROW_RIGHT_PAD - g;
            draw(canvas, number, small, end - text_width(canvas, number, small), small_baseline,
                 theme[ThemeSlot::TextSecondary], clip);
        }
        // Preview text.
        const std::string_view preview = match.preview;
        // The same clamping as in replacement_for. It keeps the three substr calls in range and
        // makes prefix, match and suffix add up to the whole preview.
        const size_t hs = std::min<uint64_t>(match.highlight_start, preview.size());
        const size_t he = std::clamp<uint64_t>(match.highlight_end, hs, preview.size());
        std::string_view prefix = preview.substr(0, hs);
        const std::string_view matched = preview.substr(hs, he - hs);
        const std::string_view suffix = preview.substr(he);
        const float x0 = rect.x + ROW_TEXT_X;
        // Text stops before the line number column, which is as wide as the longest number in the
        // list, so the rows share one limit. With right = 300, a 7 px digit and three digits: 300
        // - 9 - 6.5 - 21 - 6.5 = 257.
        const float limit = right - ROW_RIGHT_PAD - g - context.column_width - g;
        const Rect text_clip =
            render::intersect_clip(clip, {rect.x, rect.y, std::max(limit - rect.x, 0.0f), rect.height});
        std::optional<std::string_view> replacement;
        if (context.preview) replacement = replacement_for(app, row.file, row.match, match);
        const float P = text_width(canvas, prefix, ui), W = text_width(canvas, matched, ui);
        const float rw = replacement ? text_width(canvas, *replacement, ui) : 0;
        const float R = replacement ? rw + REPLACEMENT_GAP : 0;
        // How far the match, its replacement and 8 px of spare room would pass the limit with the
        // whole prefix drawn. The suffix is not counted, as it may be cut off. For x0 = 50, P =
        // 200, W = 40, R = 0 and limit = 257, the overflow is 41.
        const float overflow = x0 + P + W + R + 8 - limit;
        float x = x0;
        if (hs > 0 && overflow > 0) {
            const float ellipsis =
                draw(canvas, ELLIPSIS, ui, x0, ui_baseline, theme[ThemeSlot::TextDim], text_clip) - x0;
            // The ellipsis and the 1 px after it take room themselves, so they are added to what
            // the prefix has to lose. In the example, a 10 px ellipsis raises 41 to 52.
            const float goal = overflow + ellipsis + 1;
            float dropped = 0;
            size_t cut = 0;
            // Drops characters from the front by decoding them, so the cut does not fall inside a
            // UTF-8 sequence. If the whole prefix is not enough, the match starts right after the
            // ellipsis and the clip cuts its end.
            while (cut < prefix.size() && dropped < goal) {
                platform::Utf8Step step = platform::utf8_decode(prefix, cut);
                dropped += canvas.fonts.glyph_advance(UI_FONT, false, step.cp, ui).advance;
                cut += step.len;
            }
            prefix = prefix.substr(cut);
            x = x0 + ellipsis + 1;
        }
        x = draw(canvas, prefix, ui, x, ui_baseline, theme[ThemeSlot::TextSecondary], text_clip);
        const float mx = x;
        // With a replacement shown, the match is painted as removed, with an error tint and a line
        // through it. Otherwise it gets the usual highlight. The fill precedes the text so that it
        // does not cover it.
        const Color highlight = replacement ? with_alpha(theme[ThemeSlot::Error], ERROR_TINT_ALPHA)
                                            : theme[ThemeSlot::MatchHighlight];
        canvas.fill_rect_in_clip({mx - 1, rect.y + HIGHLIGHT_INSET, W + 2, rect.height - 2 * HIGHLIGHT_INSET},
                                 highlight, corners(HIGHLIGHT_RADIUS), text_clip);
        const float match_end = draw(canvas, matched, ui, mx, ui_baseline, theme[ThemeSlot::Text], text_clip);
        // Continues from the measured width, not from the drawn end, so the fills and the text
        // after the match use the same W as the overflow sum.
        x = mx + W;
        if (replacement) {
            // Rounding down puts the 1 px line on a whole pixel row, so it is not smeared over
            // two.
            canvas.fill_rect_in_clip({mx, std::floor(cy), W, 1}, theme[ThemeSlot::TextSecondary], {},
                                     text_clip);
            // The tint starts 1 px after the match and is 2 px wider than the text, which
            // therefore has 1 px on either side.
            canvas.fill_rect_in_clip(
                {x + 1, rect.y + HIGHLIGHT_INSET, rw + 2, rect.height - 2 * HIGHLIGHT_INSET},
                with_alpha(theme[ThemeSlot::TokenFirst + 3], REPLACEMENT_TINT_ALPHA),
                corners(HIGHLIGHT_RADIUS), text_clip);
            draw(canvas, *replacement, ui, x + 2, ui_baseline, theme[ThemeSlot::Text], text_clip);
            // This advance equals R, the amount the overflow calculation reserved for the
            // replacement.
            x += 2 + rw + 1;
        }
        (void)match_end;
        draw(canvas, suffix, ui, x, ui_baseline, theme[ThemeSlot::TextSecondary], text_clip);
    } else {
        // Chevron: down for an open group, turning while it folds.
        float turn = platform::path_set_contains(app.search_panel.collapsed, group.path) ? 0.0f : 1.0f;
        // While this file's block folds, the animation's openness overrides the collapsed state,
        // which knows only open and closed.
        if (context.animated_file == row.file) turn = context.openness;
        draw_chevron(canvas, theme[ThemeSlot::TextDim], clip, rect.x + CHEVRON_X, cy, 3, 1.5f, turn);
        const std::string_view label = group.label.empty() ? std::string_view(group.path) : group.label;
        const std::string_view name = last_component(label);
        const FileIcon icon = file_icon_for_name(name);
        draw_file_icon(canvas, icon, file_icon_color(icon, theme.t.dark != 0), clip, rect.x + ICON_X,
                       cy - ICON_HALF_HEIGHT);
        // Count badge.
        std::string_view count = decimal(group.matches.size(), digits);
        const float count_width = text_width(canvas, count, small);
        // The badge grows with its number but is at least as wide as a button. With 7 px digits,
        // one digit gives 7 + 20 - 7 = 20 and three give 34. The number keeps the margin g on its
        // right, which centres a single digit.
        const float badge_width = std::max(count_width + ROW_BUTTON - context.digit_width, ROW_BUTTON);
        const float badge_x = right - ROW_RIGHT_PAD - badge_width;
        // The badge gives way to the buttons on a highlighted row. Its width is still taken off
        // the text's room below, so the name is not elided differently on hover.
        if (!background) {
            canvas.fill_rect_in_clip({badge_x, cy - BADGE_HEIGHT / 2, badge_width, BADGE_HEIGHT},
                                     theme[ThemeSlot::HoverFill], corners(BADGE_RADIUS), clip);
            draw(canvas, count, small, badge_x + badge_width - g - count_width, small_baseline,
                 theme[ThemeSlot::TextSecondary], clip);
        }
        // Name, then the folder or the not-UTF-8 note.
        const float name_x = rect.x + ROW_TEXT_X;
        const float text_end = badge_x - g;
        ElidedText shown_name =
            elide_text(canvas, name, ElideMode::End, ui, std::max(text_end - name_x, 0.0f));
        const float name_end =
            draw(canvas, shown_name.view(), ui, name_x, ui_baseline, theme[ThemeSlot::Text], clip);
        // The note takes the folder's place, so a file that is not UTF-8 does not show its folder.
        const std::string_view folder =
            group.lossy ? ZAND_CACHED_MESSAGE("workspace-search-not-utf8") : folder_part(label);
        const float folder_x = name_end + FOLDER_GAP;
        const float room = text_end - folder_x;
        // A folder squeezed into 24 px or less would be little more than an ellipsis, so it is
        // left out.
        if (!folder.empty() && room > FOLDER_MIN) {
            ElidedText shown = elide_text(canvas, folder, ElideMode::End, small, room);
            draw(canvas, shown.view(), small, folder_x, small_baseline,
                 group.lossy ? theme[ThemeSlot::Error] : theme[ThemeSlot::TextDim], clip);
        }
    }

    // 5. Buttons over an opaque fill that the text fades into.
    if (!background) return;
    // V is the left edge of the leftmost button: the replace button if it is shown, 22 px before
    // the dismiss button, else the dismiss button itself.
    const float V = context.replace_shown ? D - BUTTON_STEP : D;
    const Color& base = theme[ThemeSlot::PanelBackground];
    const Color& over = *background;
    // The highlight colour may be translucent and would let the text below shine through. Blending
    // it with the panel background in advance gives an opaque colour of the same look: 0.1 under
    // 0.9 at alpha 0.5 gives 0.5.
    auto mix = [&](float a, float b) { return a + (b - a) * over.a; };
    const Color opaque{mix(base.r, over.r), mix(base.g, over.g), mix(base.b, over.b), 1};
    canvas.fill_rect_in_clip({V - 4, rect.y + 1, rect.x + rect.width - ROW_INSET - (V - 4), rect.height - 2},
                             opaque, {0, RADIUS, RADIUS, 0}, clip);
    // Alpha is sampled at each column's middle and squared, so it rises from about 0.0006 to about
    // 0.95. The text stays readable for longer than under a linear fade before it vanishes at the
    // fill's edge.
    for (int i = 0; i < int(FADE_COLUMNS); ++i) {
        const float a = (float(i) + 0.5f) / FADE_COLUMNS;
        canvas.fill_rect_in_clip({V - 24 + float(i), rect.y + 1, 1, rect.height - 2},
                                 with_alpha(opaque, a * a), {}, clip);
    }
    const float button_y = cy - ROW_BUTTON / 2;
    if (context.replace_shown) {
        const Rect button{D - BUTTON_STEP, button_y, ROW_BUTTON, ROW_BUTTON};
        // The target's second value tells the row's buttons apart: 0 is replace and 1 is dismiss.
        if (live && hover.kind == PointerTargetKind::SearchResultAction && hover.a == index && hover.b == 0)
            canvas.fill_rect_in_clip(button, theme[ThemeSlot::HoverFill], corners(RADIUS), clip);
        // A file row gets the same icon variant as the replace-all button, and a match row gets
        // the other one.
        draw_replace_icon(canvas, row.kind == SearchRowKind::File, theme[ThemeSlot::TextSecondary], clip,
                          centre_x(button), centre_y(button));
    }
    const Rect dismiss{D, button_y, ROW_BUTTON, ROW_BUTTON};
    if (live && hover.kind == PointerTargetKind::SearchResultAction && hover.a == index && hover.b == 1)
        canvas.fill_rect_in_clip(dismiss, theme[ThemeSlot::HoverFill], corners(RADIUS), clip);
    draw_cross(canvas, theme[ThemeSlot::TextSecondary], clip, centre_x(dismiss), centre_y(dismiss));
}

// Paints the whole view from the top down: title, tools, input rows, summary, then either the
// no-results page or the list with its scrollbar. The rows are rebuilt when the results' revision
// has moved on, before the list's height, the selection or any row is read, since rows refer to
// files and matches by position.
void draw_search_view(App& app, render::Canvas& canvas) {
    if (!app.theme) return;
    const Theme theme{*app.theme};
    SearchPanel& panel = app.search_panel;
    const SearchResults& results = *panel.results;
    const Rect clip = render::intersect_clip(canvas.clip, app.layout.sidebar);

    // 1.
    const SearchPanelLayout layout = app.search_results_layout();
    draw_sidebar_title(app, canvas, sidebar_title_model(app, canvas.fonts), layout.tools[0].rect.x - 4);
    // 2.
    if (panel.rows_revision != results.revision) rebuild_search_rows(panel);
    // 3. to 10.
    draw_tools(app, canvas, theme, layout, clip);
    // Shared by the field rows, which are painted in the order query, replace, include, exclude.
    // The first one to return a caret claims the input method's area for this frame.
    bool caret_taken = false;
    draw_query_row(app, canvas, theme, layout, clip, caret_taken);
    draw_replace_row(app, canvas, theme, layout, clip, caret_taken);
    draw_filter_rows(app, canvas, theme, layout, clip, caret_taken);
    draw_summary(app, canvas, theme, layout, clip);

    // 11.
    const bool pending = search_pending(app);
    // The page appears only once a search for a non-empty query is over without an error and none
    // is scheduled, so it does not flash up while the user types.
    if (!app.search_fields.query.text.empty() && results.total == 0 && !results.search && !pending &&
        !results.error) {
        const Rect below_header =
            render::intersect_clip(clip, {clip.x, 46, clip.width, std::max(clip.y + clip.height - 46, 0.0f)});
        draw_empty_state(app, canvas, layout.list, below_header,
                         ZAND_CACHED_MESSAGE("workspace-search-no-results"),
                         ZAND_CACHED_MESSAGE("workspace-search-no-results-hint"));
        // Leaves before the list part, so the scroll position and a collapse animation stay
        // untouched and no scrollbar is drawn.
        return;
    }

    // 12.
    const Rect& list = layout.list;
    // One row more than the list holds, which leaves an empty row's height below the last result
    // when scrolled to the end.
    const float content = float(panel.rows.size() + 1) * SEARCH_ROW_PITCH;
    // The list may have become shorter or the sidebar taller since the last frame, so the stored
    // position is corrected here before anything is placed by it. If the content fits, only 0
    // remains.
    panel.scroll = total_clamp(panel.scroll, 0, std::max(content - list.height, 0.0f));
    const float small = app.fonts.ui_font_size_small;
    SearchRowContext context;
    context.clip = render::intersect_clip(clip, list);
    // The width of a zero stands for that of any digit, so the number column fits exactly only in
    // a font whose digits are equally wide.
    context.digit_width = canvas.fonts.glyph_advance(UI_FONT, false, U'0', small).advance;
    uint64_t largest_line = 0;
    for (const FileMatches& file : results.files)
        if (!file.matches.empty()) largest_line = std::max(largest_line, file.matches.back().line + 1);
    std::array<char, 24> digits;
    context.column_width = float(decimal(largest_line, digits).size()) * context.digit_width;
    context.list_focused = app.focus == Focus::SearchResults;
    context.replace_shown = panel.replace_shown;
    // The preview uses the query the listed results came from, not the text now in the query
    // field, which may already differ.
    if (panel.replace_shown && results.query) {
        update_preview(app, *results.query);
        context.preview = true;
    }
    // The row itself is stored, not its position, so the selection is still recognised in an
    // animation's list, where the same row may have another index.
    if (std::optional<size_t> selected = panel.row_target()) context.selected = panel.rows[*selected];

    const float first = std::floor(panel.scroll / SEARCH_ROW_PITCH);
    // The extra row covers the one cut off at the bottom when the top row is partly scrolled away.
    // Taking a pitch of 24, a scroll of 60 and a height of 100, rows 2 to 7 are painted.
    const size_t visible = size_t(std::ceil(list.height / SEARCH_ROW_PITCH)) + 1;
    const size_t start = first > 0 ? size_t(first) : 0;
    auto row_rect = [&](size_t j, float lift) {
        return Rect{list.x, list.y + SEARCH_ROW_PITCH * float(j) - panel.scroll - lift, list.width,
                    SEARCH_ROW_PITCH};
    };

    // Read once, so that the expiry check and the easing below refer to the same moment.
    const Instant now = shell::monotonic_now();
    // An expired animation is dropped before the branch, so this frame already paints the current
    // rows, which react to the pointer again.
    if (panel.collapse_animation && panel.collapse_animation->animation.expired(now))
        panel.collapse_animation.reset();
    if (panel.collapse_animation && panel.collapse_animation->animation.running()) {
        const SearchCollapseAnimation& animation = *panel.collapse_animation;
        const float eased = animation.animation.eased(now);
        // 1 is fully open. An opening block follows the eased value from 0 to 1, a closing one
        // runs the other way.
        const float openness = animation.opening ? eased : 1 - eased;
        const float block = float(animation.matches) * SEARCH_ROW_PITCH;
        // Index of the block's last match row. With the file at row 3 and 4 matches this is 7:
        // rows 4 to 7 fold, and row 8 is the first to move.
        const size_t block_end = animation.file_row + animation.matches;
        if (animation.file_row < animation.rows.size())
            context.animated_file = animation.rows[animation.file_row].file;
        context.openness = openness;
        const float band_top = row_rect(animation.file_row, 0).y + SEARCH_ROW_PITCH;
        // The block's matches stay at their open positions and are uncovered from the top, as the
        // clip grows with the openness.
        const Rect band = render::intersect_clip(
            context.clip, {list.x, band_top, list.width, std::max(openness * block, 0.0f)});
        // The rows below the block are lifted by up to its full height, so rows this much further
        // down can come into view and have to be painted too.
        const size_t end = std::min(animation.rows.size(), start + visible + animation.matches);
        for (size_t j = start; j < end; ++j) {
            // A copy for each row, so the narrowed clip of a folding match does not carry over to
            // the rows after the block.
            SearchRowContext row_context = context;
            float lift = 0;
            // Closes the gap left by the hidden part of the block. At openness 0.25 with a 96 px
            // block, the rows below move up by 72 px.
            if (j > block_end)
                lift = (1 - openness) * block;
            else if (j > animation.file_row)
                row_context.clip = band;
            draw_search_result_row(app, canvas, row_context, false, j, animation.rows[j], row_rect(j, lift));
        }
    } else {
        const size_t end = std::min(panel.rows.size(), start + visible);
        for (size_t j = start; j < end; ++j)
            draw_search_result_row(app, canvas, context, true, j, panel.rows[j], row_rect(j, 0));
    }

    // Drawn last, so it lies over the rows. It gets the same content height that limited the
    // scroll position, which counts the panel's current rows even while an animation paints its
    // own list.
    draw_scrollbar(app, canvas, SEARCH_SCROLL_AREA, results.revision, list, panel.scroll, content);
}

} // namespace zand::app
