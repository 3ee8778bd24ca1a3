// The history tab's details pane on a canvas that logs what it paints, with
// fonts of fixed advances (6.5 px a char at the UI size 13, 6 px at the
// small size 12): the commit's message, author, date, ids and changed
// files, the key hints, the comparison view, the fade and the previous
// commit kept while the next one loads; and the wrapping they share.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/log/git_time.h"
#include "zand-app/git/paint/details_paint.h"
#include "zand-app/git/paint/details_parts.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/kit/text_wrap.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/history_window.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"
#include "zand-workspace/file_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace zand::app {
namespace {

using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;
using test::apply_page;
using test::commit_of;

// The fixture's pixel buffer holds W × H entries for a canvas of this size. PANE, which ends at x
// 680 and y 540, lies inside it.
constexpr uint32_t W = 720, H = 640;
// Content from x 318, 344 wide; the hint bar from y 510.
const Rect PANE{300, 40, 380, 500};
// The pane leaves 18 px free on both sides: 300 + 18 = 318 and 380 − 2 × 18 = 344, so the content
// ends at x 662. The expected positions in the tests are sums that start from CONTENT_X.
constexpr float CONTENT_X = 318, CONTENT_W = 344;
// Half the font size in both cases, because the fixture loads fonts that advance by 0.5 of it: 12
// × 0.5 = 6 and 13 × 0.5 = 6.5. Expected text widths are char counts times these.
constexpr float SMALL_ADVANCE = 6, UI_ADVANCE = 6.5f;

// The counts are lines added, then lines deleted. No counts at all is a state of its own, painted
// as "Binary", while {0, 0} is a counted file without changed lines.
git::GitChangedFile changed(std::string path, std::optional<std::pair<uint64_t, uint64_t>> counts,
                            git::GitFileStatus kind = git::GitFileStatus::Modified,
                            std::optional<std::string> old_path = std::nullopt) {
    // The members are filled by position, in another order than the parameters: the counts come
    // first and the old path stands before the kind.
    return git::GitChangedFile{counts, std::move(path), std::move(old_path), kind};
}

// A history tab of made-up commits "c0" (newest) … in a window without a
// repository (selecting starts no job), painted into a logged canvas.
struct DetailsPane : test::GitWindow {
    // The document's id, set once the tab is open. tab() looks the tab up by it on each call, so
    // the fixture keeps no reference into the document list.
    uint64_t id = 0;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H, render::PIXEL_OPAQUE);
    // What the last paint logged, in paint order. text() hands out pointers into this vector, so
    // they are valid only until the next paint clears it.
    std::vector<CanvasOp> ops;
    // Initialised before the constructor's body switches the language, so it holds the one that
    // was set before the test; the destructor puts that back for the tests that follow.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit DetailsPane(size_t rows = 3) {
        // The tests compare painted English texts, so the language is fixed before anything is
        // made that could show text.
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        shell::WindowAttributes attributes;
        attributes.inner_size = {double(W), double(H)};
        auto window = *shell.create_window(attributes);
        app.native_window = window;
        app.renderer.emplace(
            *render::WindowRenderer::create(window, render::Color{}, test::fixed_advance_fonts(0.5f)));
        app.apply_font_metrics(12, 13);
        const auto [index, made] = app.documents.open_named("Log", new_git_log_tab);
        id = app.documents.documents[index].id;
        std::vector<git::GitLogCommit> page;
        for (size_t i = 0; i < rows; ++i) {
            // The rows form a single line of history: row i has row i + 1 as its parent and the
            // last row has none. With 3 rows, c0 has the parent c1, and c2 is the root.
            git::GitLogCommit c =
                commit_of(oid(i), i + 1 < rows ? std::vector{oid(i + 1)} : std::vector<std::string>{});
            c.subject = "subject " + std::to_string(i);
            c.author = "Ann";
            c.email = "ann@example.invalid";
            c.date = "2020-01-02 03:04";
            // The same minute as the date text above, read as UTC: 18263 days of 86400 s, then
            // 11040 s, which is 3 h 4 min.
            c.time = 1'577'934'240;
            page.push_back(std::move(c));
        }
        apply_page(app, id, page);
        // Has to follow apply_page: it dereferences the tab's selection, which exists only once
        // the page's rows are in the tab.
        settle_selection();
    }
    ~DetailsPane() { i18n::set_current_ui_language(saved_language); }

    // 40 hexadecimal digits made of the row's number.
    static std::string oid(size_t i) { return std::string(39, 'a') + char('0' + i % 10); }
    GitLogTab& tab() { return *app.git_log_tab_by_id(id); }
    git::GitLogCommit& row(size_t i) { return tab().log.rows[i]; }
    // The selected commit's details, loaded, with files.
    void settle_selection(std::optional<std::string> message = std::nullopt,
                          std::vector<git::GitChangedFile> files = {}) {
        const std::string& selected = tab().log.rows[*tab().selected].oid;
        // The details carry the selected commit's own id, which ties them to that row. An empty
        // file vector means loaded without files; a test that wants files still loading must reset
        // the optional itself.
        tab().details = git::GitCommitDetails{selected, std::move(message), std::move(files), std::nullopt};
        // With a deadline still pending the pane would count as waiting for this commit; without
        // one the details just set are what a paint shows.
        app.git_log.git_details_deadline.reset();
    }
    void paint(const Rect& pane = PANE) {
        ops.clear();
        // Cleared along with the log, so the targets read after a paint come from that paint and
        // not from an earlier one.
        app.git_log.git_log_targets.clear();
        render::Canvas canvas(pixels, W, H, W, *app.renderer);
        // The log must be attached before the drawing call, since the checks read the logged
        // operations and not the pixels.
        canvas.op_log = &ops;
        draw_git_log_details(app, canvas, tab(), id, pane, app.git_log.git_log_targets);
    }

    // Finds the first painted text that equals the wanted one in full, or null. Texts cut with an
    // ellipsis need a search by prefix instead, and a text outside its clip is found too.
    const CanvasOp* text(std::string_view wanted) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == wanted) return &op;
        return nullptr;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(op.text);
        return out;
    }
    const render::Color& colour(ThemeSlot n) const { return app.theme->color(n); }
    // Matches by exact colour, so slots that share a colour in the theme cannot be told apart
    // here, and a fill painted with a reduced alpha is not found.
    std::vector<Rect> fills_in(ThemeSlot n) const {
        std::vector<Rect> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == colour(n)) out.push_back(op.rect);
        return out;
    }
    // Returns a copy, so a test can keep the targets of one paint while it paints again.
    std::vector<GitLogTargetArea> targets() const { return app.git_log.git_log_targets; }
    // Searches the lines the pane records for selecting and copying, not the canvas log. It
    // compares the shown text, which differs from copy_text where a line was cut. The pointer is
    // good until those lines change.
    const DetailsTextLine* line(std::string_view text) const {
        for (const DetailsTextLine& l : app.git_log.git_details_lines)
            if (l.text == text) return &l;
        return nullptr;
    }
};

TEST(GitLogDetailsWrap, PiecesOfAText) {
    struct Case {
        const char* what;
        std::string text;
        // At 6.5 px a char, 40 holds six chars (39 px) with 1 px to spare, 39 holds exactly six,
        // 26 exactly four, and 3 is less than one.
        float width;
        std::vector<std::string> pieces;
    };
    // 6.5 px a char.
    const Case cases[] = {
        {"empty: one empty piece", "", 40, {""}},
        {"ASCII runs stay whole; the space a piece ends with stays", "ab cd efg", 40, {"ab cd ", "efg"}},
        {"a space that does not fit is dropped", "abcdef ghi", 39, {"abcdef", "ghi"}},
        {"an overlong run is cut between chars, alone", "abcdefghijk xy", 26, {"abcd", "efgh", "ijk", "xy"}},
        {"other chars are tokens of their own",
         "\u00e9\u00e9\u00e9\u00e9\u00e9",
         26,
         {"\u00e9\u00e9\u00e9\u00e9", "\u00e9"}},
        {"a char wider than the width still takes a piece", "ab", 3, {"a", "b"}},
        {"no width at all", "ab c", std::numeric_limits<float>::quiet_NaN(), {"ab", "c"}},
    };
    // Needed here just for the fonts its window's renderer loads.
    DetailsPane p;
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The pieces are byte ranges, end exclusive, while widths count chars: five "é" are ten
        // bytes, of which the first piece takes eight. Dropped spaces lie between ranges, so the
        // pieces need not add up to the text.
        for (const ByteRange& r : wrap_text_to_width(*p.app.renderer->fonts, c.text, 13, c.width))
            got.push_back(c.text.substr(r.start, r.end - r.start));
        EXPECT_EQ(got, c.pieces) << c.what;
    }
    // A combining mark stays with its letter wherever the text is cut.
    const std::string marked = "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301";
    // Six letters of three bytes each, one for the "e" and two for the mark. A width of 14 holds
    // two advances of 6.5, so the text has to be cut somewhere.
    const std::vector<ByteRange> marked_pieces = wrap_text_to_width(*p.app.renderer->fonts, marked, 13, 14);
    EXPECT_GT(marked_pieces.size(), 1u);
    // A cut between a letter and its mark would make the next piece begin with the mark's first
    // byte instead of an "e".
    for (const ByteRange& r : marked_pieces) EXPECT_EQ(marked[r.start], 'e');
    // This variant also splits at line breaks and keeps an empty line as an empty string. The
    // space that wrap_text_to_width leaves at a piece's end is gone here: "ab cd", not "ab cd ".
    EXPECT_EQ(wrap_text_lines(*p.app.renderer->fonts, "ab cd efg\n\nx", 13, 40),
              (std::vector<std::string>{"ab cd", "efg", "", "x"}));
}

TEST(GitLogDetailsPane, MessageAuthorDateAndIds) {
    DetailsPane p;
    // The blank line after the title and the line break at the end must add no lines of their own;
    // the two blank lines inside the body must stay.
    p.settle_selection("Fix the parser\n\nFirst line of body\n\n\nLast line\n");
    p.paint();
    // From y 45 (pane top + 8 + (row 18 − 24) / 2): the title, then the body
    // 4 lower, a blank line taking 20 each.
    const DetailsTextLine* title = p.line("Fix the parser");
    ASSERT_TRUE(title);
    EXPECT_FLOAT_EQ(title->top, 45);
    EXPECT_FLOAT_EQ(title->first_x, CONTENT_X);
    EXPECT_FLOAT_EQ(title->xs.back(), CONTENT_X + 14 * UI_ADVANCE);
    ASSERT_TRUE(p.line("First line of body"));
    // The title's row is 24 high, so the body starts at 45 + 24 + 4 = 73. The last line follows
    // three rows of 20 later, at 133: the first line and two blank ones.
    EXPECT_FLOAT_EQ(p.line("First line of body")->top, 73);
    EXPECT_FLOAT_EQ(p.line("Last line")->top, 133);
    EXPECT_EQ(std::ranges::count_if(p.app.git_log.git_details_lines, [](auto& l) { return l.text.empty(); }),
              2);
    // Author 12 further down (avatar, name, e-mail), the date, the ids.
    EXPECT_FLOAT_EQ(p.line("Ann")->top, 165);
    EXPECT_FLOAT_EQ(p.line("Ann")->first_x, CONTENT_X + 22);
    // The name starts 22 in, after the avatar, and is 3 × 6 = 18 wide; the e-mail follows 6 px
    // after it, at 318 + 22 + 18 + 6 = 364.
    EXPECT_FLOAT_EQ(p.line("ann@example.invalid")->first_x, CONTENT_X + 22 + 3 * SMALL_ADVANCE + 6);
    EXPECT_FLOAT_EQ(p.line("2020-01-02 03:04")->top, 189);
    ASSERT_TRUE(p.text("Commit"));
    ASSERT_TRUE(p.text("Parent"));
    EXPECT_FALSE(p.text("Parents"));
    // "Commit" 36 wide, the short id 8 after it, the parent 16 and 8 later.
    const std::vector<GitLogTargetArea> targets = p.targets();
    // The targets are read by index below, so a shorter list has to end the test here. The
    // commit's own id comes first, then its parents in their order.
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0].target, git_log_target(GitLogTargetKind::CommitOid));
    // A target reaches 2 px past its text on both sides: the seven digits are 42 wide, the target
    // 46.
    EXPECT_EQ(targets[0].rect, (Rect{CONTENT_X + 36 + 8 - 2, 211, 7 * SMALL_ADVANCE + 4, 22}));
    EXPECT_EQ(targets[1].target, git_log_target(GitLogTargetKind::ParentLink, 0));
    EXPECT_EQ(targets[1].rect, (Rect{CONTENT_X + 36 + 8 + 42 + 16 + 36 + 8 - 2, 211, 46, 22}));
    ASSERT_TRUE(p.text("aaaaaaa"));
    // The made-up ids differ only in their last digit, so commit and parent share this short id.
    // text() returns the one painted first, which is the commit's.
    EXPECT_EQ(p.text("aaaaaaa")->color, p.colour(ThemeSlot::Accent));
    // The separator 12 below the next band.
    EXPECT_EQ(std::ranges::count(p.fills_in(ThemeSlot::Separator), Rect{CONTENT_X, 245, CONTENT_W, 1}), 1);

    // A hovered id turns primary; a merge lists "Parents" and both ids.
    p.app.frame.hover_target = PointerTarget::git_log(git_log_target(GitLogTargetKind::CommitOid));
    // The parents are read from the row at paint time, so changing the row is enough and the
    // details need not be loaded again.
    p.row(0).parents = {DetailsPane::oid(1), DetailsPane::oid(2)};
    p.paint();
    EXPECT_EQ(p.text("aaaaaaa")->color, p.colour(ThemeSlot::Text));
    ASSERT_TRUE(p.text("Parents"));
    EXPECT_EQ(std::ranges::count_if(p.targets(),
                                    [](const GitLogTargetArea& a) {
                                        return a.target.kind == uint32_t(GitLogTargetKind::ParentLink);
                                    }),
              2);

    // A selection, made from the body back into the title, covers the
    // title's rest and the body line's start.
    p.app.git_log.git_details_selection = {true, {1, 3}, {0, 4}};
    // The ends are pairs of line and char, with lines counted as the pane records them: 0 is the
    // title, 1 the first body line. The anchor lies after the other end, so painting has to put
    // the two in order.
    p.paint();
    // The title's fill starts after 4 chars, at 318 + 26 = 344, and covers the other 10, 65 px.
    // Both fills are inset 1 px at the top and the bottom of their rows, of 24 and 20.
    EXPECT_EQ(p.fills_in(ThemeSlot::TextSelection),
              (std::vector<Rect>{{CONTENT_X + 4 * UI_ADVANCE, 46, 10 * UI_ADVANCE, 22},
                                 {CONTENT_X, 74, 3 * SMALL_ADVANCE, 18}}));
}

TEST(GitLogDetailsPane, CutEmailBlankBodyAndTheLargestScroll) {
    DetailsPane p;
    // 50 chars take 300 px from x 340, so the name ends at 640. After the gap of 6 px, 16 px are
    // left before the content's edge at 662, which is room for two chars.
    p.row(0).author = std::string(50, 'N');
    // A body of blanks is no body; no files yet but no deadline: loading.
    p.settle_selection("Title\n  \n \n");
    // settle_selection left an empty list, which means loaded without files. Taking the list away
    // is what makes the pane say that files are loading.
    p.tab().details->files.reset();
    p.paint();
    EXPECT_EQ(p.app.git_log.git_details_lines.size(), 4u); // title, name, e-mail, date
    // 6 px left after the name: one char and the ellipsis; the whole e-mail
    // is what copying takes.
    const DetailsTextLine& email = p.app.git_log.git_details_lines[2];
    EXPECT_EQ(email.text, "a\u2026");
    // Shown and copied text are separate fields, so cutting a line to the width does not shorten
    // what the user copies.
    EXPECT_EQ(email.copy_text, "ann@example.invalid");
    ASSERT_TRUE(p.text("Loading changed files\u2026"));

    // y ends at 45 + 24 + 12 + 24 + 22 + 22 + 22 + 22 = 193: the largest
    // scroll is y + scroll − pane top + 16 − (height − 30), at least 0.
    const Rect short_pane{PANE.x, PANE.y, PANE.width, 130};
    p.tab().details_scroll = 500;
    // Only 130 − 30 = 100 px show above the hint bar, so the largest scroll is 193 − 40 + 16 − 100
    // = 69. The paint writes the clamped value back into the tab, turning 500 into 69.
    p.paint(short_pane);
    EXPECT_FLOAT_EQ(p.app.git_log.git_details_max_scroll, 193 - 40 + 16 - 100);
    EXPECT_FLOAT_EQ(p.tab().details_scroll, 69);
    p.tab().details_scroll = 20;
    p.paint(short_pane);
    // The same limit at another scroll: the content's end is measured with the scroll added back,
    // so the limit does not move while the user scrolls.
    EXPECT_FLOAT_EQ(p.app.git_log.git_details_max_scroll, 69);
    EXPECT_FLOAT_EQ(p.tab().details_scroll, 20);
    p.paint();
    // At full height 470 px show but the content needs 169, so the difference is negative and the
    // limit stops at 0.
    EXPECT_FLOAT_EQ(p.app.git_log.git_details_max_scroll, 0);
}

TEST(GitLogDetailsPane, DecorationsWrapAndTheDateGetsARelativeTimeOnlyWhenRecent) {
    DetailsPane p;
    p.row(0).refs = {git::GitRef{git::GitRef::Kind::CurrentBranch, "main"},
                     git::GitRef{git::GitRef::Kind::Tag, std::string(70, 't')}};
    // Read once, so that both commit times in this test are offsets from the same moment. A paint
    // a few seconds later still counts 40 minutes.
    const int64_t now = unix_now();
    auto local_text = [](int64_t t) {
        // Splits the seconds into days and a rest, with no zone offset added. 1577934240 gives day
        // 18263 and a rest of 11040, so "2020-01-02 03:04". Integer division truncates toward
        // zero, so this holds for times from 1970 on.
        const CivilDate d = civil_from_days(t / 86400);
        char out[32];
        std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld", (long long)d.year,
                      (long long)d.month, (long long)d.day, (long long)(t % 86400 / 3600),
                      (long long)(t % 3600 / 60));
        return std::string(out);
    };
    p.row(0).time = now - 40 * 60;
    // Made from the row's time so that the two agree; the pane shows this text and derives the
    // relative time beside it.
    p.row(0).date = local_text(p.row(0).time);
    p.settle_selection("Title");
    p.paint();
    // "main" fits on the first badge line; the tag, cut to the width, starts
    // the next one 24 lower.
    ASSERT_TRUE(p.text("main"));
    const CanvasOp* main = p.text("main");
    EXPECT_FLOAT_EQ(main->rect.x, CONTENT_X + 6);
    // The cut tag's exact text depends on the width, 70 chars being 420 px against 344, so it is
    // looked up by its beginning. The optionals stay empty if it was not painted at all.
    std::optional<float> tag_x, tag_y;
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Text && op.text.starts_with("ttt")) {
            EXPECT_TRUE(op.text.ends_with("\u2026"));
            tag_x = op.rect.x;
            tag_y = op.rect.y;
        }
    ASSERT_TRUE(tag_x);
    EXPECT_FLOAT_EQ(*tag_x, CONTENT_X + 6);
    EXPECT_FLOAT_EQ(*tag_y - main->rect.y, 24);
    // Title 45..69, badges from 77 (a line of 24, then + 22), author from
    // 135 + 12.
    EXPECT_FLOAT_EQ(p.line("Ann")->top, 69 + 8 + 24 + 22 + 12);
    const CanvasOp* relative = p.text("40 minutes ago");
    ASSERT_TRUE(relative);
    // The date is 16 chars, 96 px wide, and the relative time stands 8 px after it, at 318 + 96 +
    // 8 = 422.
    EXPECT_FLOAT_EQ(relative->rect.x, CONTENT_X + 16 * SMALL_ADVANCE + 8);

    // A little over two days back, which is past the span that gets a relative time.
    p.row(0).time = now - 2 * 86400 - 100;
    p.row(0).date = local_text(p.row(0).time);
    p.paint();
    const std::vector<std::string> texts = p.texts();
    const auto date = std::ranges::find(texts, p.row(0).date);
    ASSERT_NE(date, texts.end());
    // Texts are logged in paint order, so "Commit" right after the date shows that nothing was
    // painted between them. That catches a relative time in whatever wording.
    EXPECT_EQ(*(date + 1), "Commit");
}

TEST(GitLogDetailsPane, HintsBelowTheDetailsDropFromTheEnd) {
    DetailsPane p;
    p.settle_selection("Title");
    p.paint();
    // The hint bar's line at y 510 is the first separator painted, so front() picks it without
    // depending on the separators of the details.
    EXPECT_EQ(p.fills_in(ThemeSlot::Separator).front(),
              (Rect{PANE.x, PANE.y + PANE.height - 30, PANE.width, 1}));
    // 77 + 14 + 143 fit the 344 px; the third hint (another 14 + 119) does not.
    EXPECT_TRUE(p.text("\u2192") && p.text("File List") && p.text("Double-Click") && p.text("Open Diff"));
    EXPECT_FALSE(p.text("Ctrl-Click"));
    EXPECT_FLOAT_EQ(p.text("\u2192")->rect.x, CONTENT_X + 6);
    EXPECT_FLOAT_EQ(p.text("File List")->rect.x, CONTENT_X + 18 + 5);
    // A key chip is its text plus 6 px on both sides, and the label follows 5 px after it. The
    // first hint is 18 + 5 + 54 = 77 wide, so the second chip starts 77 + 14 in and its text 6
    // further.
    EXPECT_FLOAT_EQ(p.text("Double-Click")->rect.x, CONTENT_X + 18 + 5 + 54 + 14 + 6);
    const std::vector<Rect> chips = p.fills_in(ThemeSlot::PressedFill);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0], (Rect{CONTENT_X, PANE.y + PANE.height - 30 + 6, 18, 18}));

    // 40 px more leave 384 for the content, enough for all three hints with their gaps: 77 + 14 +
    // 143 + 14 + 119 = 367.
    const Rect wide{PANE.x - 40, PANE.y, PANE.width + 40, PANE.height};
    p.paint(wide);
    EXPECT_TRUE(p.text("Ctrl-Click") && p.text("Compare"));
    // A way back puts the Go Back binding first; the file list has its own.
    p.app.git_log.git_log_back = {DetailsPane::oid(2)};
    p.app.git_log.git_details_file_focus = true;
    p.paint(wide);
    std::vector<std::string> labels;
    // Collects what lies below the hint bar's top at y 510, in paint order, which leaves out the
    // texts of the details above it.
    for (const CanvasOp& op : p.ops)
        if (op.kind == CanvasOp::Kind::Text && op.rect.y > PANE.y + PANE.height - 30)
            labels.push_back(op.text);
    // Checked before the resize, which would otherwise fill a shorter list up with empty strings.
    // What may follow the sixth text is left open.
    ASSERT_GE(labels.size(), 6u);
    labels.resize(6);
    // The first key is read from the binding table rather than written out, so the test holds with
    // whatever key is bound to going back.
    EXPECT_EQ(labels, (std::vector<std::string>{binding_text(*first_binding(Command::GoBack)), "Back", "\u2191\u2193",
                                                "Select File", "\u21A9", "Open Diff"}));
    // With no room at all, no hint.
    p.paint({PANE.x, PANE.y, 40, PANE.height});
    EXPECT_TRUE(p.fills_in(ThemeSlot::PressedFill).empty());
}

TEST(GitLogDetailsPane, ThePreviousCommitStaysWhileTheNextLoadsThenFadesIn) {
    DetailsPane p;
    p.settle_selection("Message zero", {changed("/r/a.txt", std::pair<uint64_t, uint64_t>{1, 1})});
    // Decides which commit the pane shows. The fixture's paint only draws, so this is called
    // before painting whenever the selection, the deadline or the comparison has changed.
    update_git_details_shown(p.app, p.tab());
    // The first commit shown: no fade.
    EXPECT_EQ(p.app.git_log.git_details_shown_oid, DetailsPane::oid(0));
    EXPECT_FALSE(p.app.git_log.git_details_fade.running());

    p.app.select_git_commit(1);
    ASSERT_TRUE(p.app.git_log.git_details_deadline);
    // Moved an hour ahead so that it cannot pass while the test runs, however slow the machine is.
    p.app.git_log.git_details_deadline = shell::monotonic_now() + 1h;
    update_git_details_shown(p.app, p.tab());
    p.paint();
    // Still the previous commit, with its files, and nothing clickable.
    EXPECT_TRUE(p.text("Message zero") && p.text("a.txt"));
    EXPECT_EQ(p.app.git_log.git_details_shown_oid, DetailsPane::oid(0));
    // The files on screen belong to the previous commit while another is selected, so a click must
    // not find a row to act on.
    EXPECT_TRUE(p.targets().empty());
    EXPECT_FALSE(p.text("Loading changed files\u2026"));

    // The deadline passed: the selected commit, fading in from 40 %.
    p.app.git_log.git_details_deadline = shell::monotonic_now() - 1s;
    update_git_details_shown(p.app, p.tab());
    EXPECT_EQ(p.app.git_log.git_details_shown_oid, DetailsPane::oid(1));
    ASSERT_TRUE(p.app.git_log.git_details_fade.running());
    // A start that lies ahead holds the fade at its first step, which gives an exact opacity of
    // 0.4 to compare. A start an hour back, further down, holds it at its end.
    p.app.git_log.git_details_fade.start = shell::monotonic_now() + 1h;
    p.paint();
    // No message has been loaded for this commit yet, so the title is the subject that its row
    // already holds.
    ASSERT_TRUE(p.text("subject 1") && p.text("Loading changed files\u2026"));
    EXPECT_FLOAT_EQ(p.text("subject 1")->opacity, 0.4f);
    EXPECT_FLOAT_EQ(p.text("File List")->opacity, 1); // the hint bar does not fade
    EXPECT_FALSE(p.targets().empty());
    p.app.git_log.git_details_fade.start = shell::monotonic_now() - 1h;
    p.paint();
    EXPECT_FLOAT_EQ(p.text("subject 1")->opacity, 1);

    // A comparison shows no commit.
    p.tab().compare = GitLogCompare{DetailsPane::oid(2), DetailsPane::oid(0), std::nullopt, std::nullopt};
    // While a comparison is open the shown id is emptied, so no single commit counts as the one on
    // screen.
    update_git_details_shown(p.app, p.tab());
    EXPECT_FALSE(p.app.git_log.git_details_shown_oid);
}

TEST(GitLogDetailsPane, NoSelectionAndNoRows) {
    DetailsPane p;
    p.tab().selected.reset();
    p.paint();
    EXPECT_TRUE(p.text("Select a Commit"));
    EXPECT_TRUE(p.fills_in(ThemeSlot::PressedFill).empty()); // no hints without a selection
    EXPECT_TRUE(p.app.git_log.git_details_lines.empty());
    // Without rows there is nothing to choose from, so even the request to select a commit is left
    // out and the paint logs nothing.
    p.tab().log.clear();
    p.paint();
    EXPECT_TRUE(p.ops.empty());
}

TEST(GitLogDetailsPane, AComparisonNamesBothVersionsAndItsResult) {
    DetailsPane p;
    // Lets the comparison find a loaded commit for the name "main", so that side can show row 1's
    // subject. The other side is a full id and finds row 2 directly.
    p.row(1).refs = {git::GitRef{git::GitRef::Kind::LocalBranch, "main"}};
    p.tab().compare = GitLogCompare{"main", DetailsPane::oid(2), std::nullopt, std::nullopt};
    p.paint();
    // Title centred on 57; rows of 24 from 75: a branch as a badge, a full
    // id as 7 monospace chars, each followed by the loaded commit's subject.
    ASSERT_TRUE(p.text("Compare Two Versions") && p.text("Old") && p.text("New"));
    const CanvasOp* badge = p.text("main");
    ASSERT_TRUE(badge);
    EXPECT_FLOAT_EQ(badge->rect.x, CONTENT_X + 3 * SMALL_ADVANCE + 10 + 6);
    // fills_in compares whole colours and would miss this badge, which is the accent at 16 % of
    // its alpha. It is therefore searched by rectangle, with a small tolerance for the alpha.
    bool badge_fill = false;
    for (const CanvasOp& op : p.ops)
        badge_fill |= op.kind == CanvasOp::Kind::Fill && op.rect == Rect{CONTENT_X + 28, 78, 36, 16} &&
                      std::abs(op.color.a - p.colour(ThemeSlot::Accent).a * 0.16f) < 1e-4f;
    EXPECT_TRUE(badge_fill);
    EXPECT_FLOAT_EQ(p.text("subject 1")->rect.x, CONTENT_X + 28 + 36 + 8);
    ASSERT_TRUE(p.text("aaaaaaa"));
    // The short id is 7 × 6 = 42 wide and the subject follows 8 px later, at 318 + 28 + 42 + 8 =
    // 396; beside the badge of 36 it is 390.
    EXPECT_FLOAT_EQ(p.text("subject 2")->rect.x, CONTENT_X + 28 + 42 + 8);
    EXPECT_TRUE(p.text("Esc") && p.text("Exit Compare"));
    // Neither files nor an error have arrived and the fixture cleared the deadline, so the pane
    // says it is working. The first case below has a deadline still ahead and must not say so.
    EXPECT_TRUE(p.text("Comparing\u2026"));
    EXPECT_TRUE(p.fills_in(ThemeSlot::Separator).size() == 1u); // no hint bar
    EXPECT_TRUE(p.targets().empty());

    // One state of the running comparison. The deadline is an hour ahead or an hour past, and a
    // null text checks just that "Comparing…" is not shown.
    struct Case {
        std::optional<std::vector<git::GitChangedFile>> files;
        std::optional<std::string> error;
        bool deadline;
        const char* shown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, nullptr},
        {std::nullopt, "fatal: bad revision", false, "fatal: bad revision"},
        {std::vector<git::GitChangedFile>{}, std::nullopt, false, "No differences between the two versions"},
        {std::vector{changed("/r/a.txt", std::pair<uint64_t, uint64_t>{1, 0})}, std::nullopt, false,
         "1 file changed"},
    };
    // The case with one file has to stay last: the checks after the loop read the targets and the
    // file top which its paint leaves behind.
    for (const Case& c : cases) {
        p.tab().compare->files = c.files;
        p.tab().compare->error = c.error;
        p.app.git_log.git_details_deadline = shell::monotonic_now() + (c.deadline ? 1h : -1h);
        p.paint();
        EXPECT_FALSE(p.text("Comparing\u2026"));
        if (c.shown) {
            EXPECT_TRUE(p.text(c.shown)) << c.shown;
        }
    }
    // The files' rows are clickable, and the first one's top is kept for
    // the keys: the separator at 75 + 48 + 30, then 10 and the header.
    ASSERT_EQ(p.targets().size(), 1u);
    EXPECT_EQ(p.targets()[0].target, git_log_target(GitLogTargetKind::ChangedFile, 0));
    // Two rows of 24 after y 75, then 30 to the separator, 10 below it and the header of 26: the
    // first file starts at 189.
    EXPECT_EQ(p.app.git_log.git_details_first_file_top, 75 + 48 + 30 + 10 + 26);
}

// Draws the changed files alone, at a fixed place with the list's top at y 100, so that its
// positions do not depend on the details above it in the pane.
struct FileList : DetailsPane {
    // Hides the base's targets() function, which reads the app's state. The list is drawn into
    // this vector instead, and a test that needs the app to know the rows copies it over.
    std::vector<GitLogTargetArea> targets;
    // Indexes of the rows that need a tooltip because they don't show their whole path.
    std::vector<size_t> tips;
    // Where the list ends, as the drawing call returns it. Rows outside the clip count too.
    float y_end = 0;
    void paint_files(std::span<const git::GitChangedFile> files, const Rect& clip = {300, 0, 380, 640}) {
        ops.clear();
        targets.clear();
        tips.clear();
        render::Canvas canvas(pixels, W, H, W, *app.renderer);
        canvas.op_log = &ops;
        y_end = draw_changed_files(app, canvas, files, clip, targets, CONTENT_X, 100, tips);
    }
    // The colours of the small squares whose row has its middle at this y, in paint order. They
    // are recognised by size and height alone: 6 × 6, starting 3 above the middle.
    std::vector<render::Color> bar(float middle) const {
        std::vector<render::Color> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.rect.width == 6 && op.rect.height == 6 &&
                op.rect.y == middle - 3)
                out.push_back(op.color);
        return out;
    }
};

TEST(GitLogChangedFiles, TotalsCountsAndBars) {
    FileList f;
    // Folders are shown relative to this root: "/r/src/a.rs" gets "src" after its name and
    // "/r/b.txt" gets no folder.
    f.app.git.repository_root = "/r";
    const std::vector<git::GitChangedFile> files = {
        changed("/r/src/a.rs", std::pair<uint64_t, uint64_t>{10, 2}),
        changed("/r/b.txt", std::pair<uint64_t, uint64_t>{0, 5}, git::GitFileStatus::Deleted),
        changed("/r/img.png", std::nullopt, git::GitFileStatus::Added),
        changed("/r/same.txt", std::pair<uint64_t, uint64_t>{0, 0}),
    };
    f.paint_files(files);
    // The header on y 111: the count, 10 later the added total, 6 later the
    // deleted one.
    ASSERT_TRUE(f.text("4 files changed") && f.text("+10") && f.text("\u22127"));
    EXPECT_FLOAT_EQ(f.text("+10")->rect.x, CONTENT_X + 15 * SMALL_ADVANCE + 10);
    // The totals add up the counted files, 10 + 0 + 0 and 2 + 5 + 0; the file without counts adds
    // nothing. "+10" starts at 318 + 90 + 10 = 418, the deleted total 18 + 6 later at 442.
    EXPECT_FLOAT_EQ(f.text("\u22127")->rect.x, CONTENT_X + 15 * SMALL_ADVANCE + 10 + 18 + 6);
    EXPECT_EQ(f.text("+10")->color, f.colour(ThemeSlot::GitAdded));
    EXPECT_EQ(f.text("\u22127")->color, f.colour(ThemeSlot::GitDeleted));
    // Rows of 26 from 126, their middles at 139, 165, 191, 217.
    const render::Color g = f.colour(ThemeSlot::GitAdded), r = f.colour(ThemeSlot::GitDeleted),
                        n = f.colour(ThemeSlot::Separator);
    // Five squares share out the changed lines: 10 of 12 are added, 5 × 10 / 12 = 4.2, so four
    // squares are green and one is red. Without changed lines all five are neutral, and a file
    // without counts has no bar.
    EXPECT_EQ(f.bar(139), (std::vector{g, g, g, g, r}));
    EXPECT_EQ(f.bar(165), (std::vector{r, r, r, r, r}));
    EXPECT_TRUE(f.bar(191).empty());
    EXPECT_EQ(f.bar(217), (std::vector{n, n, n, n, n}));
    // The bar from the row's right − 41; the counts end 8 before it.
    bool first_square = false;
    for (const CanvasOp& op : f.ops)
        first_square |= op.kind == CanvasOp::Kind::Fill && op.rect == Rect{674 - 41, 136, 6, 6};
    EXPECT_TRUE(first_square);
    const CanvasOp* minus = f.text("\u22122");
    ASSERT_TRUE(minus);
    EXPECT_FLOAT_EQ(minus->rect.x + minus->rect.width, 674 - 41 - 8 - SMALL_ADVANCE + 4);
    ASSERT_TRUE(f.text("Binary"));
    EXPECT_FLOAT_EQ(f.text("Binary")->rect.x, 674 - 66);
    // Names in their status colours, the folder after the name.
    EXPECT_EQ(f.text("a.rs")->color, f.colour(ThemeSlot::GitModified));
    EXPECT_EQ(f.text("b.txt")->color, f.colour(ThemeSlot::GitDeleted));
    EXPECT_EQ(f.text("img.png")->color, f.colour(ThemeSlot::GitAdded));
    EXPECT_FLOAT_EQ(f.text("a.rs")->rect.x, CONTENT_X + 18);
    ASSERT_TRUE(f.text("src"));
    // The name starts 18 in and is 4 × 6.5 = 26 wide, and the folder follows 8 px later: 318 + 18
    // + 26 + 8 = 370.
    EXPECT_FLOAT_EQ(f.text("src")->rect.x, CONTENT_X + 18 + 4 * UI_ADVANCE + 8);
    EXPECT_EQ(f.targets.size(), 4u);
    EXPECT_TRUE(f.tips.empty());
    EXPECT_FLOAT_EQ(f.y_end, 100 + 26 + 4 * 26);
}

TEST(GitLogChangedFiles, MovesDeepFoldersAndRowsOutOfTheClip) {
    FileList f;
    f.app.git.repository_root = "/r";
    const std::vector<git::GitChangedFile> files = {
        changed("/r/src/new.rs", std::pair<uint64_t, uint64_t>{1, 1}, git::GitFileStatus::Renamed,
                "/r/lib/old.rs"),
        changed("/r/top.txt", std::pair<uint64_t, uint64_t>{1, 1}),
        changed("/r/" + std::string(30, 'd') + "/" + std::string(30, 'e') + "/x.txt",
                std::pair<uint64_t, uint64_t>{1, 1}),
        changed("/elsewhere/y.txt", std::pair<uint64_t, uint64_t>{1, 1}),
    };
    f.paint_files(files);
    ASSERT_TRUE(f.text("\u2190 old.rs"));
    const std::vector<std::string> texts = f.texts();
    EXPECT_EQ(std::ranges::count(texts, "elsewhere"), 0);
    // The long folder is 30 + 1 + 30 = 61 chars, 366 px at the small size. That is wider than the
    // whole content, so it must end in an ellipsis.
    bool cut = false;
    for (const std::string& t : texts)
        cut |= t.starts_with("ddd") && t.ends_with("\u2026");
    EXPECT_TRUE(cut);
    // The move and the cut folder need a tooltip; the tooltip of a row the
    // last paint recorded stands at its rectangle.
    EXPECT_EQ(f.tips, (std::vector<size_t>{0, 2}));
    // changed_file_tip_anchor reads the app's state, while paint_files filled the fixture's own
    // vectors, so both are handed over first.
    f.app.git_log.git_log_targets = f.targets;
    f.app.git_log.git_details_file_tips = f.tips;
    EXPECT_EQ(changed_file_tip_anchor(f.app, git_log_target(GitLogTargetKind::ChangedFile, 2)),
              f.targets[2].rect);
    // Row 1 has a target but shows its path in full, so it has no place for a tooltip; neither has
    // a target that is not a file.
    EXPECT_EQ(changed_file_tip_anchor(f.app, git_log_target(GitLogTargetKind::ChangedFile, 1)), std::nullopt);
    EXPECT_EQ(changed_file_tip_anchor(f.app, git_log_target(GitLogTargetKind::CommitOid)), std::nullopt);

    // A clip over rows 1 and 2 only: rows 0 and 3 get no target, the end
    // still counts them.
    f.paint_files(files, {300, 153, 380, 50});
    ASSERT_EQ(f.targets.size(), 2u);
    // The value stays the index in the file list. It does not count the painted rows, so a click
    // on a scrolled list still names the right file.
    EXPECT_EQ(f.targets[0].target.value, 1u);
    // Rows are 26 high from y 126, so row 1 spans 152 to 178 and the clip from 153 takes its first
    // pixel off. Row 0 ends at 152 and row 3 starts at 204, both outside the clip.
    EXPECT_EQ(f.targets[0].rect, (Rect{306, 153, 368, 25}));
    EXPECT_EQ(f.targets[1].target.value, 2u);
    EXPECT_FLOAT_EQ(f.y_end, 100 + 26 + 4 * 26);
}

TEST(GitLogChangedFiles, FocusedAndHoveredRows) {
    FileList f;
    const std::vector<git::GitChangedFile> files = {changed("/r/a", std::nullopt),
                                                    changed("/r/b", std::nullopt)};
    f.app.git_log.git_details_file_focus = true;
    f.app.git_log.git_details_file_index = 1;
    f.app.frame.hover_target = PointerTarget::git_log(git_log_target(GitLogTargetKind::ChangedFile, 0));
    f.paint_files(files);
    // A row's fill reaches 12 px past the content on both sides: from 318 − 12 = 306, and 344 + 24
    // = 368 wide.
    EXPECT_EQ(f.fills_in(ThemeSlot::HoverFill), (std::vector<Rect>{{306, 126, 368, 26}}));
    EXPECT_EQ(f.fills_in(ThemeSlot::SelectionFocused), (std::vector<Rect>{{306, 152, 368, 26}}));
    // The list still has its focused row, but the keyboard is now in another part of the window,
    // so the same row changes to the unfocused colour.
    f.app.focus = Focus::FileTree;
    f.paint_files(files);
    EXPECT_EQ(f.fills_in(ThemeSlot::SelectionUnfocused), (std::vector<Rect>{{306, 152, 368, 26}}));
}

TEST(GitLogDetailsPane, BadInputPaintsWithinThePaneOrNothing) {
    DetailsPane p;
    p.row(0).author.clear();
    p.row(0).email.clear();
    p.row(0).date = "not a date";
    p.row(0).parents.clear();
    // An unbroken title far wider than the pane, a body of bytes that are not UTF-8, and a file
    // without a path whose two counts would exceed 64 bits if they were simply added.
    p.settle_selection(std::string(12'000, 'x') + "\n\n" + std::string(3, '\xff'),
                       {changed("", std::pair<uint64_t, uint64_t>{UINT64_MAX, UINT64_MAX})});
    // NaN passes through a clamp made of plain comparisons, as they are false for it, yet the
    // paint has to leave 0 behind.
    p.tab().details_scroll = std::numeric_limits<float>::quiet_NaN();
    p.paint();
    EXPECT_FLOAT_EQ(p.tab().details_scroll, 0);
    for (const CanvasOp& op : p.ops) {
        EXPECT_GE(op.clip.x, PANE.x);
        EXPECT_LE(op.clip.x + op.clip.width, PANE.x + PANE.width);
    }
    EXPECT_FALSE(p.app.git_log.git_details_lines.empty());
    // Texts are logged whatever their clip: every clip must be empty.
    auto nothing_visible = [&] {
        return std::ranges::none_of(
            p.ops, [](const CanvasOp& op) { return op.clip.width > 0 && op.clip.height > 0; });
    };
    p.paint({PANE.x, PANE.y, 0, 0});
    EXPECT_TRUE(nothing_visible());
    // A negative width and a height that is no number. In the check above, NaN > 0 is false, so a
    // clip with such a height counts as empty.
    p.paint({PANE.x, PANE.y, -50, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_TRUE(nothing_visible());
}

} // namespace
} // namespace zand::app
