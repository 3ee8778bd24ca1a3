// The quick-open picker painted through a logging canvas with a font of
// fixed advances (every char half the size wide) and the fake clock.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/definition/places_popup.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/state/navigation_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/input/state/palette.h"
#include "zand-app/kit/file_icons.h"
#include "zand-app/kit/icons.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/tests/logged_canvas.h"
#include "zand-app/workspace/paint/quick_open_view.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/ui_language.h"
#include "zand-render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace zand;
using namespace zand::app;
using namespace std::chrono_literals;
using render::CanvasOp;
using render::Rect;

namespace {

// The canvas is larger than the cards used here, so texts stop at a card's edge because the picker
// bounds them, not because the window ends.
constexpr uint32_t W = 800, H = 600;
// With advances of half the size, a char of the UI font is 5 px wide, which makes the text widths
// below easy to work out.
constexpr float UI_SIZE = 10;
// Spans x 100 to 600 and y 50 to 350. Its list then runs from y 92 to 344, 252 px or ten and a
// half rows of 24 px.
constexpr Rect CARD{100, 50, 500, 300};

// A window with the picker open whose state the tests write straight into the app. No search runs
// between setting up and painting, so the query text, the rows, the counts and the go-to-line
// position each have to be set by hand and have to fit together.
struct Picker : test::LoggedCanvasWindow {
    // Initialised before the constructor's body switches to English, so it holds the language that
    // was set before this picker. The destructor puts it back, and the messages compared below
    // stay independent of what ran earlier.
    i18n::UiLanguage saved_language = i18n::current_ui_language();

    explicit Picker(Rect card = CARD) : LoggedCanvasWindow(W, H, UI_SIZE) {
        i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
        app.layout.quick_open = card;
        app.quick_open.visible = true;
        app.focus = Focus::QuickOpen;
        app.folder = "/srv/project";
    }
    ~Picker() { i18n::set_current_ui_language(saved_language); }

    // Sets the text alone. Rows are not searched again and a position such as ":12" is not split
    // off, so a test that needs goto_line assigns it too.
    void query(std::string_view text) { (void)app.quick_open.query.set_text(text); }
    // Takes the first n rows of the bare palette. The minimum keeps resize from growing the list
    // with made-up rows when the palette has fewer than n commands.
    void commands(size_t n) {
        auto rows = palette_list(">", true, true);
        rows.resize(std::min(n, rows.size()));
        app.quick_open.command_rows = rows;
    }
    // Builds an index of these paths and lists every entry as a result, in index order: two paths
    // give the ids 0 and 1. A test that wants an unmatched query clears the results afterwards.
    void files(std::vector<std::string> paths) {
        // Read before the paths are moved into the index below, after which their size can't be
        // relied on.
        const size_t n = paths.size();
        app.quick_open.index_state.index = std::make_shared<const workspace::FileIndex>(
            workspace::build_file_index(std::move(paths), {}, false, 1));
        app.quick_open.results.clear();
        for (size_t i = 0; i < n; ++i)
            app.quick_open.results.push_back(i);
    }
    void open_tab() {
        app.documents.documents.push_back(
            editor::Document::new_document(++app.documents.last_id, platform::Rope("")));
        // The active tab is kept as a position in the list, so it is worked out after the push:
        // the first tab gets 0.
        app.documents.active = app.documents.documents.size() - 1;
    }
    // Repeats the view's own measures: the list starts 42 px below the card's top and ends 6 px
    // above its bottom. A card 148 px high leaves 100 px, one under 48 px leaves none. A change of
    // these measures in the view has to be made here as well.
    Rect list() const {
        const Rect& c = app.layout.quick_open;
        return {c.x, c.y + 42, c.width, std::max(c.height - 48, 0.0f)};
    }
    void paint() {
        // Without this the log would still hold the previous frame, and a text painted there would
        // pass for one of this frame.
        ops.clear();
        draw_quick_open(app, *canvas);
    }
    // The pointers lead into ops and are good only until the next paint, which clears it.
    std::vector<const CanvasOp*> texts() const {
        std::vector<const CanvasOp*> out;
        for (const CanvasOp& op : ops)
            if (op.kind == CanvasOp::Kind::Text) out.push_back(&op);
        return out;
    }
    // Compares with the whole text of one paint call. A label that is elided, or split into runs
    // to colour its matches, is not found this way.
    bool shows(std::string_view t) const {
        return std::any_of(ops.begin(), ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Text && op.text == t;
        });
    }
    // The texts whose baseline lies in the band of list row `row` (no scroll).
    std::vector<const CanvasOp*> row_texts(size_t row) const {
        // Row 0 of the default card covers y 92 to 116 and row 1 covers 116 to 140. The texts of
        // the field and the count lie above the list and so fall into no row.
        const float top = list().y + 24 * float(row);
        std::vector<const CanvasOp*> out;
        for (const CanvasOp* op : texts())
            if (op->rect.y > top && op->rect.y < top + 24) out.push_back(op);
        return out;
    }
    const render::Color& slot(ThemeSlot n) const { return app.theme->color(n); }
};

// The detail is stored as the symbol's container; the other fields keep their defaults.
navigation::OutlineSymbol symbol(std::string name, std::optional<std::string> detail = std::nullopt) {
    navigation::OutlineSymbol s;
    s.name = std::move(name);
    s.container = std::move(detail);
    return s;
}

// The margin of 0.01 px absorbs the rounding of float sums, so that edges that coincide count as
// inside.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f &&
           inner.x + inner.width <= outer.x + outer.width + 0.01f &&
           inner.y + inner.height <= outer.y + outer.height + 0.01f;
}

// The heights sit on both sides of the limit. The separator is at y 86, 36 px below the card's
// top: a card of 36 px ends right there and has none, one of 37 px has just enough room for it.
TEST(QuickOpenView, ShortCardShowsFieldAndCountOnly) {
    struct Case {
        float height;
        bool list;
    };
    for (Case c : {Case{24, false}, Case{36, false}, Case{37, true}, Case{200, true}}) {
        Picker p({100, 50, 500, c.height});
        p.query(">");
        p.commands(3);
        // Cleared so that the area found after painting was set by this frame.
        p.app.frame.ime_area.reset();
        p.paint();
        SCOPED_TRACE(c.height);
        EXPECT_TRUE(p.shows("3 commands"));
        const bool separator = std::any_of(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.rect == Rect{101, 86, 498, 1};
        });
        EXPECT_EQ(separator, c.list);
        // At 37 px the separator is there but the list has no height, so only the 200 px card
        // shows a command.
        EXPECT_EQ(p.shows(std::string(command_label(p.app.quick_open.command_rows[0].command))),
                  c.list && c.height > 60);
        // The focused field reports its caret to the input method.
        ASSERT_TRUE(p.app.frame.ime_area.has_value());
        EXPECT_GE(p.app.frame.ime_area->x, 140);
    }
}

// The range follows from rows of 24 px in a list of 100 px. Scrolled by 30, the view covers 30 to
// 130: row 1 (24 to 48) is the first to meet it and row 5 (120 to 144) the last. Scrolled by 200,
// it begins in row 8 and would reach row 12, but the ten results end it at row 9.
TEST(QuickOpenView, PaintsOnlyTheRowsThatMeetTheList) {
    struct Case {
        float scroll;
        size_t results, first, last; // rows painted: [first, last)
    };
    const Case cases[] = {
        {0, 10, 0, 5},  // 100 px: the fifth row is cut by the list's end
        {30, 10, 1, 6}, // rows 1 to 5
        {30, 3, 1, 3},  // no more rows than results
        {200, 10, 8, 10},
    };
    for (const Case& c : cases) {
        Picker p({100, 50, 500, 148}); // a list 100 px high
        p.query(">");
        p.commands(c.results);
        p.app.quick_open.scroll = c.scroll;
        // Past the last row, so none of the painted rows is the selected one.
        p.app.quick_open.selected = 99;
        p.paint();
        SCOPED_TRACE(c.scroll);
        for (size_t i = 0; i < c.results; ++i)
            EXPECT_EQ(p.shows(std::string(command_label(p.app.quick_open.command_rows[i].command))),
                      i >= c.first && i < c.last)
                << i;
        // Rows cut at either end are still painted whole, so the clip has to be the list's own
        // area or they would run over the field or the card's edge. Texts above the list are left
        // out of the check.
        for (const CanvasOp* op : p.texts())
            if (op->rect.y > p.list().y) {
                EXPECT_TRUE(inside(op->clip, p.list())) << op->text;
            }
    }
}

// With no rows, the first row's place holds one dim message. Which one depends on the mode, the
// folder, the scan, the open tab and the typed position, so each case changes just what its
// message needs.
TEST(QuickOpenView, EmptyListsSayWhy) {
    struct Case {
        const char* name;
        std::function<void(Picker&)> setup;
        std::string message, count;
    };
    const Case cases[] = {
        {"no command", [](Picker& p) { p.query(">"); }, "No matching commands", "0 commands"},
        {"line of an unmatched file",
         [](Picker& p) {
             p.files({"a.txt"});
             p.app.quick_open.results.clear();
             // With a number of matches set, the count reads "0 / 1 files"; the next case leaves
             // it unset and gets the plain total, "1 file".
             p.app.quick_open.matched_files = 0;
             p.query("zzz:12");
             p.app.quick_open.goto_line = "12";
             p.open_tab();
         },
         "Go to line 12", "0 / 1 files"},
        {"line and column",
         [](Picker& p) {
             p.files({"a.txt"});
             p.app.quick_open.results.clear();
             p.query("zzz:12:4");
             p.app.quick_open.goto_line = "12:4";
             p.open_tab();
         },
         "Go to line 12, column 4", "1 file"},
        {"line without a tab",
         [](Picker& p) {
             // A position as in the cases before, but no tab to go to, so the message is about the
             // files instead.
             p.files({"a.txt", "b.txt"});
             p.app.quick_open.results.clear();
             p.query("zzz:12");
             p.app.quick_open.goto_line = "12";
         },
         "No matching files", "2 files"},
        {"no folder", [](Picker& p) { p.app.folder.reset(); },
         "Open a folder first, or type > to search commands", "0 files"},
        {"scanning",
         [](Picker& p) {
             // The same index without files as in the empty folder's case; the receiver set below
             // is what turns the message into the one about indexing.
             p.files({});
             // A scan on its way: its channel is open.
             auto [sender, receiver] = platform::make_channel<workspace::FileScanResult>();
             p.app.quick_open.index_state.scan_receiver.emplace(std::move(receiver));
         },
         "Indexing files…", "0 files"},
        {"empty folder", [](Picker& p) { p.files({}); }, "No files in this folder", "0 files"},
        {"no open file", [](Picker& p) { p.query("@"); }, "No file is open", "0 symbols"},
        {"large file",
         [](Picker& p) {
             p.query("@");
             p.app.quick_open.symbols = QuickOpenState::Symbols{.too_large = true, .entries = {}};
         },
         "File too large to list symbols", "0 symbols"},
        {"no symbol",
         [](Picker& p) {
             p.query("@");
             p.app.quick_open.symbols = QuickOpenState::Symbols{};
         },
         "No symbols found in this file", "0 symbols"},
        {"no matching symbol",
         [](Picker& p) {
             p.query("@zz");
             // The file has a symbol but the results are empty, which tells a query without
             // matches from a file without symbols.
             p.app.quick_open.symbols =
                 QuickOpenState::Symbols{.too_large = false, .entries = {symbol("main")}};
         },
         "No matching symbols", "0 symbols"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picker p;
        c.setup(p);
        p.paint();
        const auto row = p.row_texts(0);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0]->text, c.message);
        EXPECT_EQ(row[0]->color, p.slot(ThemeSlot::TextDim));
        EXPECT_TRUE(p.shows(c.count));
    }
}

TEST(QuickOpenView, FileRowsShowNameFolderIconAndMatches) {
    struct Case {
        bool dark;
    };
    for (Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.dark);
        Picker p;
        p.app.theme = c.dark ? &dark_themes().front().theme : &light_themes().front().theme;
        p.files({"README.md", "src/main.rs"});
        // The first row counts as recent, the second doesn't, so the note is expected in row 0
        // alone.
        p.app.quick_open.recent_count = 1;
        p.app.quick_open.matched_files = 2;
        p.query("ma:3");
        p.paint();

        // A top-level file has no folder text, only its note of recent use.
        std::vector<std::string> top;
        for (const CanvasOp* op : p.row_texts(0))
            top.push_back(op->text);
        // In painting order: the note at the right comes before the name.
        EXPECT_EQ(top, (std::vector<std::string>{"Recently opened", "README.md"}));

        // A name may be painted in several runs, one for each stretch of matched or plain chars,
        // so the runs are joined again. The font size tells the two apart, as the folder is in the
        // small font.
        std::string name, folder;
        for (const CanvasOp* op : p.row_texts(1)) {
            if (op->size == p.app.fonts.ui_font_size_small)
                folder += op->text;
            else
                name += op->text;
            // "ma" picks the name's first two chars, in the matched colour.
            if (op->text == "ma") {
                EXPECT_EQ(op->color, p.slot(ThemeSlot::Accent));
            }
        }
        EXPECT_EQ(name, "main.rs");
        EXPECT_EQ(folder, "src");

        // Icons in the theme's colour of each kind: the second one on a
        // light theme.
        for (std::string_view file : {"README.md", "main.rs"}) {
            const FileIcon icon = file_icon_for_name(file);
            const uint32_t rgb = c.dark ? icon.dark_color : icon.light_color;
            // Unpacks a 0xRRGGBB number into channels from 0 to 1, the form in which the canvas
            // logs colours: 0xff becomes 1.
            const render::Color want{float((rgb >> 16) & 0xff) / 255, float((rgb >> 8) & 0xff) / 255,
                                     float(rgb & 0xff) / 255, 1};
            // Only strokes in the first 40 px of the list count, where the icons stand.
            EXPECT_TRUE(std::any_of(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
                return op.kind == CanvasOp::Kind::Stroke && op.color == want && op.rect.x < p.list().x + 40;
            })) << file;
        }
    }
}

// Each case puts an id that leads nowhere in row 0 and a good one in row 1. The bad row stays
// blank but keeps its place, so the good one must not move up.
TEST(QuickOpenView, RowsOfIdsOutsideTheirListStayEmpty) {
    struct Case {
        const char* name;
        std::function<void(Picker&)> setup;
    };
    const Case cases[] = {
        {"command",
         [](Picker& p) {
             p.query(">");
             // A number past the table, then a command.
             p.app.quick_open.command_rows = {{.command = Command(200), .score = 0},
                                              {.command = Command::ShowAllCommands, .score = 0}};
         }},
        {"file",
         [](Picker& p) {
             p.files({"a.txt"});
             p.app.quick_open.results = {7, 0};
         }},
        {"huge file id",
         [](Picker& p) {
             p.files({"a.txt"});
             // Cut to 32 bits this id would become 0, which is a valid entry, and row 0 would show
             // a.txt. The range has to be checked on the full 64 bits.
             p.app.quick_open.results = {uint64_t(1) << 40, 0};
         }},
        {"symbol",
         [](Picker& p) {
             p.query("@");
             p.app.quick_open.symbols =
                 QuickOpenState::Symbols{.too_large = false, .entries = {symbol("main")}};
             p.app.quick_open.results = {3, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picker p;
        c.setup(p);
        // Selects the bad row, which would otherwise be the one to get the highlight.
        p.app.quick_open.selected = 0;
        p.paint();
        EXPECT_TRUE(p.row_texts(0).empty());
        EXPECT_FALSE(p.row_texts(1).empty());
        // Not even the selection's highlight.
        EXPECT_FALSE(std::any_of(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
            return op.kind == CanvasOp::Kind::Fill && op.color == p.slot(ThemeSlot::PressedFill);
        }));
    }
}

TEST(QuickOpenView, LongAndBrokenTextsAreElidedInsideTheCard) {
    // At 5 px a char this is over 1500 px, three times the card's width.
    const std::string long_name = std::string(300, 'n') + ".txt";
    const std::string long_folder = std::string(200, 'd') + "/" + std::string(100, 'e');
    // Invalid UTF-8 at both ends: two bytes that occur in no sequence, and at the end a lead byte
    // without its continuation. Eliding has to cope with both.
    const std::string broken = "\xff\xfe" + std::string(200, 'x') + "\xc3";
    struct Case {
        const char* name;
        std::function<void(Picker&)> setup;
    };
    const Case cases[] = {
        {"file",
         [&](Picker& p) {
             p.files({long_folder + "/" + long_name, "short/" + long_name});
         }},
        {"symbol",
         [&](Picker& p) {
             p.query("@");
             p.app.quick_open.symbols = QuickOpenState::Symbols{
                 .too_large = false, .entries = {symbol(broken, long_name), symbol(long_name)}};
             p.app.quick_open.results = {0, 1};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picker p;
        c.setup(p);
        p.paint();
        size_t elided = 0;
        for (const CanvasOp* op : p.texts()) {
            EXPECT_LE(op->rect.x + op->rect.width, CARD.x + CARD.width) << op->text;
            EXPECT_TRUE(inside(op->clip, CARD));
            if (op->text.find("…") != std::string::npos) ++elided;
        }
        // Both rows of each case hold a text too long for the card, hence at least one ellipsis
        // for each row.
        EXPECT_GE(elided, 2u);
    }
}

TEST(QuickOpenView, CommandRowsBoundTheirTextsByTheHint) {
    Picker p({100, 50, 300, 100});
    p.query(">");
    // A command without a binding and one with.
    Command unbound = Command::None, bound = Command::None;
    for (Command id : palette_commands()) {
        // Keeps the first command of each kind. The condition looks at the variable for this
        // command's kind and passes only while it is still None; the line below then picks the
        // same variable to assign.
        if (first_binding(id) ? bound == Command::None : unbound == Command::None)
            (first_binding(id) ? bound : unbound) = id;
    }
    ASSERT_NE(unbound, Command::None);
    ASSERT_NE(bound, Command::None);
    // The command with a binding comes first, so that the recent count of 1 gives the hint and the
    // note to the same row.
    p.app.quick_open.command_rows = {{.command = bound, .score = 0}, {.command = unbound, .score = 0}};
    p.app.quick_open.recent_count = 1;
    p.paint();
    const float right = 100 + 300 - 14;
    const auto row0 = p.row_texts(0);
    // The hint ends 14 px from the edge, "Recently used" 16 px before it.
    const CanvasOp* hint = row0.front();
    EXPECT_FLOAT_EQ(hint->rect.x + hint->rect.width, right);
    ASSERT_GE(row0.size(), 2u);
    EXPECT_EQ(row0[1]->text, "Recently used");
    EXPECT_FLOAT_EQ(row0[1]->rect.x + row0[1]->rect.width, hint->rect.x - 16);
    // Without a hint the row's texts may reach as far as the hint's right end, x 386, but no
    // further.
    for (const CanvasOp* op : p.row_texts(1))
        EXPECT_LE(op->rect.x + op->rect.width, right + 0.01f) << op->text;
}

TEST(QuickOpenView, GoToLineLabel) {
    EXPECT_EQ(goto_line_picker_label("12"), "Go to line 12");
    EXPECT_EQ(goto_line_picker_label("12:4"), "Go to line 12, column 4");
}

// A list above its anchor starts too low and moves up, one below starts too high and moves down,
// hence 50.5 and 49.5 on the way to 50. The case of 1000 ms checks that both values stay at their
// end once the time is over.
TEST(QuickOpenView, PlacesListSlidesInFromItsAnchorSide) {
    struct Case {
        bool above;
        std::chrono::milliseconds elapsed;
        float y, opacity;
    };
    // Halfway through its 150 ms the list is 0.5 px short of its place and
    // three quarters opaque.
    const Case cases[] = {
        {true, 75ms, 50.5f, 0.75f},
        {false, 75ms, 49.5f, 0.75f},
        {false, 1000ms, 50, 1},
    };
    for (const Case& c : cases) {
        Picker p;
        p.app.places_popup = std::make_shared<PlacesPopup>();
        for (uint64_t line = 0; line < 3; ++line)
            p.app.places_popup->items.push_back({0, "/srv/project/a.c", "a.c", "area(w);", {{0, 4}}, line});
        p.app.quick_open.results = {0, 1, 2};
        p.app.quick_open.places_anchor = 3;
        p.app.quick_open.places_above = c.above;
        // Has to start before the clock is advanced, or no time would have passed for the
        // animation when the list is painted.
        p.app.quick_open.places_appear = start_animation(p.app, 150ms);
        p.app.frame.hover_target = PointerTarget{PointerTargetKind::QuickOpenRow, 2, 0};
        p.shell.clock->advance(c.elapsed);
        p.paint();
        SCOPED_TRACE(c.elapsed.count());
        // Finds a fill by colour and width together: the card is 500 px wide, a row's highlight
        // 488, 6 px less on each side.
        const auto fill = [&](const render::Color& colour, float width) {
            return std::find_if(p.ops.begin(), p.ops.end(), [&](const CanvasOp& op) {
                return op.kind == CanvasOp::Kind::Fill && op.color == colour && op.rect.width == width;
            });
        };
        const auto card = fill(p.app.theme->color(ThemeSlot::PopupBackground), 500);
        ASSERT_NE(card, p.ops.end());
        EXPECT_FLOAT_EQ(card->rect.y, c.y);
        EXPECT_NEAR(card->opacity, c.opacity, 1e-4);
        // The pointer's row is hovered: the third row of the list.
        const auto hovered = fill(p.app.theme->color(ThemeSlot::HoverFill), 488);
        ASSERT_NE(hovered, p.ops.end());
        // The list's offset of 42, two rows of 24 and an inset of 1 px, all from the card's
        // animated top: 50.5 gives 141.5. The highlight thus has to slide along with the card.
        EXPECT_FLOAT_EQ(hovered->rect.y, c.y + 42 + 48 + 1);
    }
}

} // namespace
