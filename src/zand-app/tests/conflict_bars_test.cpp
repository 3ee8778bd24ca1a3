// The disk-conflict bar and the merge card painted with fixed-advance fonts
// (5 px a char), read back from the operation log and what they record;
// and how the floating boxes stack under the find bar.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/state/merge.h"
#include "zand-app/input/state/window_region.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using render::CanvasOp;
using render::Rect;

namespace {

constexpr float UI_SIZE = 10;
constexpr float AREA_TOP = 40, AREA_RIGHT = 900;
constexpr float FIND_BAR_BOTTOM = 54 + 36;

struct Bars : test::LoggedCanvasWindow {
    Bars() : LoggedCanvasWindow(1000, 700, UI_SIZE) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.editor_area = {100, AREA_TOP, 800, 600};
    }
    editor::Document& open(const std::filesystem::path& path) {
        editor::Document doc =
            editor::Document::new_document(++app.documents.last_id, platform::Rope("text\n"));
        doc.path = path;
        app.documents.documents.push_back(std::move(doc));
        app.documents.active = app.documents.documents.size() - 1;
        return app.documents.documents.back();
    }
    // Puts n conflicts before the active document's text.
    void conflicts(size_t n) {
        app.settings.git.enabled = true;
        std::string text;
        for (size_t i = 0; i < n; ++i) text += "<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n";
        if (!text.empty()) {
            ASSERT_EQ(replace_document_lines(*app.active_document(), 0, 0, text), std::nullopt);
        }
    }
    void unmerged(const std::string& path) {
        git::GitStatus status;
        status.entries.push_back(
            {path, {}, false, git::GitFileStatus::Conflicted, git::GitFileStatus::Conflicted});
        app.git.status = status;
    }
    void paint() {
        ops.clear();
        app.draw_find_bar(*canvas);
        app.draw_disk_conflict_bar(*canvas);
        app.draw_merge_card(*canvas);
        app.draw_notices(*canvas);
    }
    const CanvasOp* text(std::string_view t) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text == t) return &op;
        return nullptr;
    }
    const CanvasOp* text_starting(std::string_view prefix) const {
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text && op.text.starts_with(prefix)) return &op;
        return nullptr;
    }
};

float bottom(const Rect& r) {
    return r.y + r.height;
}

} // namespace

// Find bar, then the disk-conflict bar, the merge card and the notice, each
// 8 px below the lowest one shown above it.
TEST(ConflictBars, StackUnderTheFindBar) {
    struct Case {
        const char* name;
        bool find_bar, changed_on_disk, in_conflict;
    };
    const Case cases[] = {
        {"all four", true, true, true},
        {"no find bar", false, true, true},
        {"changed on disk only", true, true, false},
        {"in conflict only", false, false, true},
        {"notice alone", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bars b;
        editor::Document& doc = b.open("/srv/project/notes.txt");
        if (c.changed_on_disk) doc.mark_changed_on_disk();
        if (c.in_conflict) b.conflicts(2);
        if (c.find_bar) b.app.layout.find_bar = {392, 54, 488, 36};
        b.app.notices.error.text = "Couldn’t save";
        b.paint();
        const FloatingBars& bars = b.app.bars;
        float above = c.find_bar ? FIND_BAR_BOTTOM : AREA_TOP;
        EXPECT_EQ(bars.disk_conflict_buttons.has_value(), c.changed_on_disk);
        if (c.changed_on_disk) {
            EXPECT_EQ(bars.disk_conflict_box.y, above + 8);
            above = bottom(bars.disk_conflict_box);
        }
        EXPECT_EQ(bars.merge_card_shown, c.in_conflict);
        if (c.in_conflict) {
            EXPECT_EQ(bars.merge_card_box.y, above + 8);
            above = bottom(bars.merge_card_box);
        }
        ASSERT_TRUE(bars.notice);
        EXPECT_EQ(bars.notice->box.y, above + 8);
        for (const Rect& box : {bars.disk_conflict_box, bars.merge_card_box, bars.notice->box})
            if (box.width > 0) {
                EXPECT_FLOAT_EQ(box.x + box.width, AREA_RIGHT - 8);
            }
    }
}

// Quick open is painted above the bars, so a press where it covers a bar's
// button is the picker's.
TEST(ConflictBars, QuickOpenTakesThePressesOverABar) {
    Bars b;
    b.open("/srv/project/notes.txt").mark_changed_on_disk();
    b.app.notices.error.text = "Couldn’t save";
    b.paint();
    ASSERT_TRUE(b.app.bars.disk_conflict_buttons && b.app.bars.notice);
    const Rect button = b.app.bars.disk_conflict_buttons->front().rect;
    const Rect notice = b.app.bars.notice->box;
    const float bx = button.x + 2, by = button.y + button.height / 2;
    const float nx = notice.x + 2, ny = notice.y + notice.height / 2;
    EXPECT_EQ(b.app.window_region_at(bx, by).kind, RegionKind::DiskConflictButton);
    EXPECT_EQ(b.app.window_region_at(nx, ny).kind, RegionKind::Swallowed);
    b.app.quick_open.visible = true;
    b.app.layout.quick_open = {bx - 100, 54, 560, 300};
    EXPECT_EQ(b.app.window_region_at(bx, by).kind, RegionKind::QuickOpen);
    EXPECT_EQ(b.app.window_region_at(nx, ny).kind, RegionKind::QuickOpen);
}

// The buttons keep their full labels; the file name gives way down to 24 px,
// and a bar wider than its area still records its buttons.
TEST(ConflictBars, DiskBarElidesTheNameNotTheButtons) {
    struct Case {
        const char* name;
        std::string file;
        float area_width;
        bool elided;
    };
    const Case cases[] = {
        {"short name", "notes.txt", 800, false},
        {"long name", std::string(300, 'n') + ".txt", 800, true},
        {"area narrower than the bar", std::string(300, 'n') + ".txt", 300, true},
    };
    const char* labels[] = {"Compare", "Use Version on Disk", "Keep My Changes"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bars b;
        b.app.layout.editor_area.width = c.area_width;
        b.open("/srv/project/" + c.file).mark_changed_on_disk();
        b.app.frame.hover_target = PointerTarget{PointerTargetKind::DiskConflictButton, 1};
        b.paint();
        ASSERT_TRUE(b.app.bars.disk_conflict_buttons);
        const std::vector<ConflictBarButton>& buttons = *b.app.bars.disk_conflict_buttons;
        ASSERT_EQ(buttons.size(), 3u);
        const Rect& box = b.app.bars.disk_conflict_box;
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].kind, i);
            const CanvasOp* label = b.text(labels[i]);
            ASSERT_NE(label, nullptr) << labels[i];
            EXPECT_FLOAT_EQ(buttons[i].rect.width, label->rect.width + 16);
            EXPECT_EQ(label->rect.x, buttons[i].rect.x + 8);
            EXPECT_EQ(buttons[i].rect.y, box.y + 6);
            if (i > 0) {
                EXPECT_FLOAT_EQ(buttons[i].rect.x, buttons[i - 1].rect.x + buttons[i - 1].rect.width + 2);
            }
        }
        EXPECT_FLOAT_EQ(buttons[2].rect.x + buttons[2].rect.width, box.x + box.width - 8);
        const CanvasOp* message = b.text_starting("“");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text.find("…") != std::string::npos, c.elided);
        // The quotes and the fixed words take 29 chars; the name keeps 24 px,
        // room for four chars here.
        EXPECT_GE(message->rect.width - 29 * 5, 20);
        // Only the hovered button has a hover box.
        size_t hover_boxes = 0;
        for (const CanvasOp& op : b.ops)
            if (op.kind == CanvasOp::Kind::Fill && op.color == b.app.theme->color(ThemeSlot::HoverFill)) {
                ++hover_boxes;
                EXPECT_EQ(op.rect, buttons[1].rect);
            }
        EXPECT_EQ(hover_boxes, 1u);
    }
}

// Conflicts give the count with previous, next and the two accept-all
// buttons; once resolved, one Mark as Resolved button while git lists the
// file as unmerged; then nothing.
TEST(ConflictBars, MergeCard) {
    struct Case {
        const char* name;
        size_t regions;
        std::optional<std::string> unmerged;
        std::optional<std::string> label;
        std::vector<std::pair<uint8_t, uint8_t>> buttons;
    };
    const std::string file = "/srv/project/notes.txt";
    const Case cases[] = {
        {"two conflicts", 2, {}, "2 conflicts", {{2, 0}, {3, 0}, {4, 0}, {4, 1}}},
        {"one conflict", 1, file, "1 conflict", {{2, 0}, {3, 0}, {4, 0}, {4, 1}}},
        {"resolved, still unmerged", 0, file, "All conflicts resolved", {{5, 0}}},
        {"resolved, named with dots",
         0,
         "/srv/project/./sub/../notes.txt",
         "All conflicts resolved",
         {{5, 0}}},
        {"resolved, another file unmerged", 0, "/srv/project/other.txt", {}, {}},
        {"resolved, no status", 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bars b;
        b.open(file);
        b.conflicts(c.regions);
        if (c.unmerged) b.unmerged(*c.unmerged);
        b.paint();
        const FloatingBars& bars = b.app.bars;
        EXPECT_EQ(bars.merge_card_shown, c.label.has_value());
        ASSERT_EQ(bars.merge_card_buttons.size(), c.buttons.size());
        if (!c.label) continue;
        const CanvasOp* label = b.text(*c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->rect.x, bars.merge_card_box.x + 34);
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            const MergeCardButton& button = bars.merge_card_buttons[i];
            EXPECT_EQ(button.kind, c.buttons[i].first);
            EXPECT_EQ(button.sub_kind, c.buttons[i].second);
            if (button.kind == 2 || button.kind == 3) {
                EXPECT_EQ(button.rect.width, 24);
            }
            if (i > 0) {
                EXPECT_FLOAT_EQ(button.rect.x, bars.merge_card_buttons[i - 1].rect.x +
                                                   bars.merge_card_buttons[i - 1].rect.width + 4);
            }
        }
        const MergeCardButton& last = bars.merge_card_buttons.back();
        EXPECT_FLOAT_EQ(last.rect.x + last.rect.width, bars.merge_card_box.x + bars.merge_card_box.width - 8);
    }
    EXPECT_EQ(merge_card_labels(5, 0), "Mark as Resolved");
    for (uint8_t s = 0; s < 4; ++s)
        EXPECT_EQ(merge_card_labels(4, s), merge_card_labels(0, s));
    EXPECT_NE(merge_card_labels(4, 0), merge_card_labels(4, 1));
    EXPECT_EQ(merge_card_labels(4, 2), merge_card_labels(4, 9));
}
