// Merge conflicts in the editor text, on files a real `git merge` left
// conflicted: section backgrounds, marker headers with their buttons, and
// the change popup's hunk. Painted with fixed-advance fonts and read back
// from the operation log and the hit list.

#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/editor/paint/conflict_headers.h"
#include "zand-app/kit/themes.h"
#include "zand-editor/document.h"
#include "zand-git/conflict_regions.h"
#include "zand-git/testing/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

// Rows start at this y, so row_y(1) is 40 plus one row height. The gutter in Conflicts starts at
// the same y.
constexpr float TOP = 40;
// The clip's right edge is at x 800. The position text is right-aligned against that edge, and the
// buttons start near the left one.
const Rect TEXT{100, TOP, 700, 400};

// Two conflicts (lines 1-5 and 9-13 without a base section).
std::string merge_in_a_new_repository(bool with_base) {
    // Both branches change the lines "b" and "i" in different ways, and the six unchanged lines
    // between them keep the result in two separate conflicts.
    git::test::GitFixture repo;
    const std::string base = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n";
    repo.write("f.txt", base);
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("f.txt", "a\nb topic\nc\nd\ne\nf\ng\nh\ni topic\nj\n");
    repo.commit_all("topic");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "a\nb main\nc\nd\ne\nf\ng\nh\ni main\nj\n");
    repo.commit_all("main");
    // A merge that stops on conflicts exits non-zero. A zero here would mean a file without
    // markers, and the tests would then have nothing to look at.
    EXPECT_NE(repo.run_git({"merge", "-q", "topic"}).code, 0);
    // Writes the conflicted file again from the index, now with the common ancestor's text between
    // the two sides. This also replaces the branch names on the markers, which the label checks
    // below depend on.
    if (with_base) repo.git({"checkout", "--conflict=diff3", "f.txt"});
    return repo.read("f.txt");
}

// Made once per form for the whole suite.
const std::string& merged_file(bool with_base) {
    // The first call makes both forms, whichever one it asks for. The returned references stay
    // valid until the program ends.
    static const std::string without = merge_in_a_new_repository(false);
    static const std::string with = merge_in_a_new_repository(true);
    return with_base ? with : without;
}

// A window with one document and the line view that the painters take. The view points at this
// object's own app and doc, so a copied or moved fixture would still paint from the old one; keep
// it where it was built.
struct Conflicts : test::LoggedCanvasWindow {
    git::test::EnglishMessages english;
    editor::Document doc;
    EditorLineView view;
    std::vector<git::ConflictRegion> regions;
    std::vector<ConflictButtonHit> hits;

    explicit Conflicts(const std::string& text)
        : LoggedCanvasWindow(900, 600, 13), doc(editor::Document::new_document(1, platform::Rope(text))) {
        // Parsed from the same text as the document, so the region line numbers are the document's
        // line numbers.
        regions = git::parse_conflict_regions(platform::Rope(text));
        view.app = &app;
        view.document = &doc;
        view.row_height = app.fonts.editor_line_height;
        view.advance = app.editor_char_width;
        view.gutter = {40, TOP, 60, TEXT.height};
        view.text_clip = TEXT;
        // Text starts 8 px inside the clip, at x 108, while section fills start at the clip
        // itself, at x 100.
        view.text_left = TEXT.x + 8;
    }
    float L() const { return view.row_height; }
    // Takes a zero-based line and assumes an unscrolled view, so it does not give the painted
    // place once first_row is changed.
    float row_y(uint64_t line) const { return TOP + float(line) * L(); }
    void paint_headers() {
        // The log is emptied so that a second paint is judged alone. The hit list is left to the
        // painter, which has to start it afresh: after scrolling, the test expects 4 hits, not 12.
        ops.clear();
        draw_conflict_headers(*canvas, view, regions, hits);
    }
    const render::Color& color(ThemeSlot slot) const { return app.theme->color(slot); }
    // Finds fills by colour, in paint order, so two slots with an equal colour could not be told
    // apart. The pointers lead into ops and are dead after the next clear or paint.
    std::vector<const CanvasOp*> fills(ThemeSlot slot) const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == color(slot)) out.push_back(&op);
        return out;
    }
    // Gives the first operation whose whole text matches, or null, so a text drawn for both
    // conflicts is found at the first one painted.
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    float small_width(std::string_view t) const {
        return canvas->fonts.text_width(render::SLOT_INTERFACE, t, app.fonts.ui_font_size_small);
    }
};

// Keeps paint order, so comparing the result with a list checks the order as well as the places.
std::vector<float> tops(const std::vector<const CanvasOp*>& ops) {
    std::vector<float> out;
    for (const CanvasOp* op : ops)
        out.push_back(op->rect.y);
    return out;
}

} // namespace

TEST(ConflictHeaders, MarkerLinesAndSectionsOfARealMerge) {
    for (bool with_base : {false, true}) {
        SCOPED_TRACE(with_base ? "with base" : "without base");
        Conflicts c(merged_file(with_base));
        // The test indexes regions 0 and 1 below, so a wrong count has to end it here.
        ASSERT_EQ(c.regions.size(), 2u);
        const git::ConflictRegion& r = c.regions[0];
        ASSERT_EQ(r.base_line.has_value(), with_base);
        c.paint_headers();
        const float L = c.L();
        // Start headers, incoming headers (and the closing lines in the same
        // colour), base headers only with a base section.
        std::vector<float> starts, incoming, bases;
        for (const git::ConflictRegion& region : c.regions) {
            starts.push_back(c.row_y(region.start_line));
            incoming.push_back(c.row_y(region.separator_line));
            incoming.push_back(std::round(c.row_y(region.end_line) + L / 2 - 1));
            if (region.base_line) bases.push_back(c.row_y(*region.base_line));
        }
        EXPECT_EQ(tops(c.fills(ThemeSlot::ModifiedHeader)), starts);
        EXPECT_EQ(tops(c.fills(ThemeSlot::AddedHeader)), incoming);
        EXPECT_EQ(tops(c.fills(ThemeSlot::DeletedHeader)), bases);
        const auto closing = c.fills(ThemeSlot::AddedHeader);
        // Each region adds its separator header and then its closing line, so index 1 is the first
        // region's closing line.
        EXPECT_EQ(closing[1]->rect.height, 2);
        EXPECT_EQ(tops(c.fills(ThemeSlot::EditorBackground)),
                  (std::vector<float>{c.row_y(r.end_line), c.row_y(c.regions[1].end_line)}));
        // git names the sides after the branches, or "ours" and "theirs"
        // when the markers are written again.
        EXPECT_EQ(r.current_label, with_base ? "ours" : "HEAD");
        EXPECT_NE(c.text("Current · " + r.current_label), nullptr);
        EXPECT_NE(c.text("Incoming · " + r.incoming_label), nullptr);
        EXPECT_EQ(c.text("Base") != nullptr, with_base);

        // The sides under the text: current, base, incoming; never a marker.
        c.ops.clear();
        // One conflict is enough, and it keeps the count of operations below small.
        draw_conflict_backgrounds(*c.canvas, c.view, std::span(c.regions).first(1));
        EXPECT_EQ(tops(c.fills(ThemeSlot::ModifiedFill)), (std::vector<float>{c.row_y(r.start_line + 1)}));
        EXPECT_EQ(tops(c.fills(ThemeSlot::AddedFill)), (std::vector<float>{c.row_y(r.separator_line + 1)}));
        EXPECT_EQ(tops(c.fills(ThemeSlot::DeletedFill)).size(), with_base ? 1u : 0u);
        // One fill per section and nothing else, which also shows that no marker row is tinted.
        EXPECT_EQ(c.ops.size(), with_base ? 3u : 2u);
        for (const CanvasOp& op : c.ops)
            EXPECT_EQ(op.rect.x, TEXT.x);
    }
}

TEST(ConflictHeaders, EmptyStartLabelShowsTheSideAlone) {
    Conflicts c(merged_file(false));
    // Without this the second conflict would still draw "Current · HEAD" and the last check would
    // find it.
    c.regions.resize(1);
    c.regions[0].current_label.clear();
    c.paint_headers();
    EXPECT_NE(c.text("Current"), nullptr);
    EXPECT_EQ(c.text("Current · HEAD"), nullptr);
}

TEST(ConflictHeaders, ButtonsFollowTheLabelAndAreRecorded) {
    Conflicts c(merged_file(false));
    c.paint_headers();
    const float L = c.L();
    const CanvasOp* label = c.text("Current · HEAD");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect.x, TEXT.x + 8);
    EXPECT_EQ(label->color, c.color(ThemeSlot::Text));
    // Two conflicts with four buttons each. The loop below indexes up to 7.
    ASSERT_EQ(c.hits.size(), 8u);
    // The kind and sub-choice of the four buttons from left to right. The last pair is the compare
    // button.
    const std::vector<std::pair<uint8_t, uint8_t>> kinds{{0, 0}, {0, 1}, {0, 2}, {1, 0}};
    for (uint64_t k = 0; k < 2; ++k) {
        float x = 0;
        for (size_t i = 0; i < 4; ++i) {
            const ConflictButtonHit& hit = c.hits[k * 4 + i];
            EXPECT_EQ(hit.conflict, k);
            EXPECT_EQ(std::pair(hit.kind, hit.sub_choice), kinds[i]);
            const std::string name = merge_card_labels(hit.kind, hit.sub_choice);
            // The label found is the first conflict's. It serves for the second one too, because
            // both start markers carry the same label and so the same width.
            if (i == 0) x = label->rect.x + label->rect.width + 14;
            EXPECT_FLOAT_EQ(hit.rect.x, x) << name;
            // The name has 6 px of padding on either side, and the next button follows after a gap
            // of 2 px.
            EXPECT_FLOAT_EQ(hit.rect.width, c.small_width(name) + 12) << name;
            // Two px stay free above and below until the row gets small. A row of 20 px gives a
            // button of 16 px, and a row of 14 px gives the minimum of 12, centred 1 px from the
            // top.
            const float height = std::max(L - 4, 12.0f);
            EXPECT_FLOAT_EQ(hit.rect.height, height);
            EXPECT_FLOAT_EQ(hit.rect.y, c.row_y(c.regions[k].start_line) + (L - height) / 2);
            x += hit.rect.width + 2;
        }
    }
    std::vector<std::string> names;
    for (const CanvasOp& op : c.ops)
        if (op.kind == CanvasOp::Kind::Text && op.color == c.color(ThemeSlot::Accent)) {
            // Button names are painted in the same order as the hits, so the count so far gives
            // the matching hit.
            names.push_back(op.text);
            EXPECT_FLOAT_EQ(op.rect.x, c.hits[names.size() - 1].rect.x + 6);
        }
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(names[2], "Accept Both");

    // The first conflict scrolled away: only the second's buttons remain.
    c.view.first_row = 7;
    c.paint_headers();
    ASSERT_EQ(c.hits.size(), 4u);
    // The index is the conflict's place in the whole list, not among the visible ones.
    EXPECT_EQ(c.hits[0].conflict, 1u);
}

TEST(ConflictHeaders, PositionTextHidesWithinTenPxOfTheCompareButton) {
    Conflicts c(merged_file(false));
    c.paint_headers();
    const CanvasOp* place = c.text("1 / 2");
    ASSERT_NE(place, nullptr);
    EXPECT_NE(c.text("2 / 2"), nullptr);
    EXPECT_FLOAT_EQ(place->rect.x + place->rect.width, TEXT.x + TEXT.width - 14);
    EXPECT_EQ(place->color, c.color(ThemeSlot::TextSecondary));
    const float compare_end = c.hits[3].rect.x + c.hits[3].rect.width;
    // A text area whose right edge puts the text exactly 10 px after the
    // compare button, then one px wider.
    const float width = compare_end + 10 + c.small_width("1 / 2") + 14 - TEXT.x;
    // At this width the text's left edge, clip right minus 14 minus its own width, falls exactly
    // on compare_end + 10. That still counts as too close, and 11 px is the first distance that
    // shows it.
    c.view.text_clip.width = width;
    c.paint_headers();
    EXPECT_EQ(c.text("1 / 2"), nullptr);
    // Only the position text gives way; the buttons stay.
    EXPECT_EQ(c.hits.size(), 8u);
    c.view.text_clip.width = width + 1;
    c.paint_headers();
    EXPECT_NE(c.text("1 / 2"), nullptr);
}

TEST(ConflictHeaders, HoverHighlightsOnlyThatButton) {
    Conflicts c(merged_file(false));
    // Sub-choice 2 of conflict 1, which is hit 1 * 4 + 2 = 6.
    c.view.hover = PointerTarget::conflict_action({ConflictActionKind::TakeSide, 2, 1});
    c.paint_headers();
    const auto hover = c.fills(ThemeSlot::HoverFill);
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(hover[0]->radius, 6);
    ASSERT_EQ(c.hits.size(), 8u);
    EXPECT_EQ(c.hits[6].conflict, 1u);
    EXPECT_EQ(c.hits[6].sub_choice, 2u);
    EXPECT_EQ(hover[0]->rect, c.hits[6].rect);
}

TEST(ChangePopupHunk, ChangedAddedAndDeletedLines) {
    // Five lines without conflicts, so regions is empty and just the view is used.
    Conflicts c("l0\nl1\nl2\nl3\nl4");
    const float L = c.L();
    struct Case {
        const char* name;
        core::DiffHunk hunk;
        bool open;
        ThemeSlot slot;
        // A deletion has no row of its own, so it is a 2 px line across the boundary where the
        // lines were. At the end of the text that is the lower edge of the last row, row_y(5).
        std::vector<Rect> rects;
    };
    const Case cases[] = {
        {"changed",
         {1, 2, 1, 3},
         true,
         ThemeSlot::ModifiedFill,
         {{TEXT.x, c.row_y(1), TEXT.width, L}, {TEXT.x, c.row_y(2), TEXT.width, L}}},
        {"added", {1, 1, 1, 2}, true, ThemeSlot::AddedFill, {{TEXT.x, c.row_y(1), TEXT.width, L}}},
        {"deleted", {1, 3, 1, 1}, true, ThemeSlot::DeletedStrong, {{TEXT.x, c.row_y(1) - 1, TEXT.width, 2}}},
        {"deleted at the end",
         {5, 7, 5, 5},
         true,
         ThemeSlot::DeletedStrong,
         {{TEXT.x, c.row_y(5) - 1, TEXT.width, 2}}},
        {"popup closed", {1, 2, 1, 3}, false, ThemeSlot::ModifiedFill, {}},
        // A hunk left from a longer text: nothing to tint.
        {"past the end", {10, 12, 10, 14}, true, ThemeSlot::ModifiedFill, {}},
    };
    for (const Case& k : cases) {
        c.ops.clear();
        draw_change_popup_hunk(*c.canvas, c.view, k.hunk, k.open);
        ASSERT_EQ(c.ops.size(), k.rects.size()) << k.name;
        for (size_t i = 0; i < k.rects.size(); ++i) {
            EXPECT_EQ(c.ops[i].rect, k.rects[i]) << k.name;
            render::Color expected = c.color(k.slot);
            // Row tints are drawn at 0.6 alpha, while the deletion line keeps the theme colour's
            // own alpha.
            if (k.slot != ThemeSlot::DeletedStrong) expected.a = 0.6f;
            EXPECT_EQ(c.ops[i].color, expected) << k.name;
        }
    }
}
