// The tab strip held against a small list model: a fixed-seed random run of
// opens, plain, Ctrl and Shift clicks, drags of a tab or a selection to
// either end, closes, reopens, caret moves and saves keeps the tab order,
// the active tab, the selection and the closed-tab list equal to the
// model's, and undoing a save's own edit gives back the text before it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/close_request.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/tests/document_typing.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document_list.h"
#include "zand-platform/testing/temp_dir.h"
#include "zand-shell/fake_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;
namespace fs = std::filesystem;

namespace {

// With the 4 px gap, tab i starts at x = 104 * i. paint() and press() must agree on this.
constexpr float TAB_WIDTH = 100;
constexpr float STRIP_Y = 20;
// Few files against many steps, so opens often meet a file that already has a tab or a closed
// entry.
constexpr size_t FILES = 8;
constexpr size_t STEPS = 600;

// Restates the strip's rules on plain vectors. The selection, the anchor and the carets go by
// document id and so survive moves and closes, whereas `active` is an index and has to be
// corrected whenever the order changes.
struct Model {
    struct Tab {
        uint64_t id;
        std::optional<fs::path> path;
    };
    std::vector<Tab> tabs;
    std::optional<size_t> active;
    std::vector<uint64_t> selection;
    std::optional<uint64_t> anchor;
    // Oldest first; a reopen takes the last entry.
    std::vector<ClosedTab> closed;
    std::map<uint64_t, uint64_t> carets;

    std::optional<size_t> index_of(uint64_t id) const {
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].id == id) return i;
        return std::nullopt;
    }
    std::vector<uint64_t> ids() const {
        std::vector<uint64_t> out;
        for (const Tab& t : tabs)
            out.push_back(t.id);
        return out;
    }
    bool selected(uint64_t id) const { return std::ranges::find(selection, id) != selection.end(); }
    // The ids a drag would carry, in tab order whatever the order of selection. A selection counts
    // only if it has two or more ids and holds the active tab; otherwise the active tab goes
    // alone. Ids of closed tabs may linger in `selection` and are passed over here.
    std::vector<uint64_t> dragged() const {
        if (!active) return {};
        const uint64_t a = tabs[*active].id;
        if (selection.size() < 2 || !selected(a)) return {a};
        std::vector<uint64_t> out;
        for (const Tab& t : tabs)
            if (selected(t.id)) out.push_back(t.id);
        return out;
    }
    void close(uint64_t id) {
        std::optional<size_t> k = index_of(id);
        if (!k) return;
        // A tab without a path leaves no entry to reopen. A file keeps a single entry, moved to
        // the end at each close, with the index its tab had before removal. A caret never recorded
        // counts as 0.
        if (const auto& path = tabs[*k].path) {
            std::erase_if(closed, [&](const ClosedTab& c) { return c.path == *path; });
            closed.push_back({*path, carets[id], *k});
            if (closed.size() > 20) closed.erase(closed.begin());
        }
        tabs.erase(tabs.begin() + ptrdiff_t(*k));
        // Keeps `active` on the same tab when one to its left goes: active 3 becomes 2 after
        // closing 1. If the active tab itself goes, its right neighbour takes over at the same
        // index, or the new last tab if there was none.
        if (tabs.empty())
            active.reset();
        else if (active && *active > *k)
            --*active;
        else if (active && *active == *k)
            active = std::min(*k, tabs.size() - 1);
    }
};

class TabModel : public ::testing::Test {
  protected:
    void SetUp() override {
        give_window(shell, app);
        // Canonical, so that the paths built here compare equal to those the app reports even when
        // the temporary directory is reached through a link.
        root = fs::canonical(dir.path());
        for (size_t i = 0; i < FILES; ++i)
            std::ofstream(root / ("f" + std::to_string(i) + ".txt")) << "file " << i << "  \n";
        // A save's own edits, when saving applies them.
        std::ofstream(root / ".editorconfig") << "root = true\n[*]\ntrim_trailing_whitespace = true\n";
    }
    // Records the strip as the painter would: every tab 100 px, all shown.
    void paint() {
        // Must run again before each step, because presses and drags work from the recorded
        // positions and the last step may have changed the number or order of tabs.
        TabStripState& s = app.tab_strip;
        const size_t n = app.documents.documents.size();
        s.visible = {0, 0, 100'000, 46};
        s.scroll = 0;
        s.tab_widths.assign(n, TAB_WIDTH);
        s.records.clear();
        for (size_t i = 0; i < n; ++i)
            s.records.push_back({{float(i) * (TAB_WIDTH + 4), 6, TAB_WIDTH, 26}, {}, i});
        s.content_width = float(n) * (TAB_WIDTH + 4);
    }
    void press(size_t index, bool ctrl, bool shift) {
        // The modifiers are set for the click alone and cleared after it, so a later move or
        // release in the same step sees none.
        app.input_state.modifiers = shell::Modifiers{shift, ctrl};
        app.tab_click(index, float(index) * (TAB_WIDTH + 4) + 10);
        app.input_state.modifiers = {};
    }
    // The model's open: the file's tab made active, added at the end first,
    // or at `at` (a reopen: where the closed tab stood).
    void model_open(const fs::path& path, std::optional<size_t> at = std::nullopt) {
        for (size_t i = 0; i < m.tabs.size(); ++i)
            if (m.tabs[i].path == path) {
                m.active = i;
                return;
            }
        // Clamped because the strip may have shrunk since the close: an entry from index 5 goes to
        // index 3 when three tabs are left.
        const size_t to = std::min(at.value_or(m.tabs.size()), m.tabs.size());
        // The app hands out the ids, so the app must have opened the file before this is called.
        // If it put the tab elsewhere, the wrong id is copied and check() fails on the order.
        m.tabs.insert(m.tabs.begin() + ptrdiff_t(to), {app.documents.documents[to].id, path});
        m.active = to;
    }
    // A failed ASSERT leaves only this function, so the caller has to look at HasFatalFailure() to
    // stop the run.
    void check(size_t step) {
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << last_op);
        std::vector<uint64_t> ids;
        for (const editor::Document& doc : app.documents.documents)
            ids.push_back(doc.id);
        ASSERT_EQ(ids, m.ids());
        ASSERT_EQ(app.documents.active, m.active);
        // The selection is compared through what a drag would carry, so leftover ids of closed
        // tabs make no difference.
        ASSERT_EQ(app.dragged_tab_ids(), m.dragged());
        ASSERT_EQ(app.closed_tabs.size(), m.closed.size());
        for (size_t i = 0; i < m.closed.size(); ++i) {
            ASSERT_EQ(app.closed_tabs[i].path, m.closed[i].path) << i;
            ASSERT_EQ(app.closed_tabs[i].caret, m.closed[i].caret) << i;
            ASSERT_EQ(app.closed_tabs[i].index, m.closed[i].index) << i;
        }
        ASSERT_FALSE(app.tab_strip.drag);
    }

    // Declared before the app, so it is destroyed after it and the files outlive the app.
    test_support::TempDir dir;
    fs::path root;
    shell::FakeShell shell;
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    Model m;
    std::string last_op;
};

TEST_F(TabModel, ARandomRunMatchesTheListModel) {
    // The fixed seed makes a failure repeatable with the same standard library; how the
    // distribution maps the numbers may differ in another.
    std::mt19937 rng(55);
    // n must be at least 1, as 0 would wrap the upper bound around.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (size_t step = 0; step < STEPS; ++step) {
        paint();
        const size_t n = m.tabs.size();
        const size_t op = pick(10);
        // An empty strip forces an open, so the branches below can pick a tab without checking for
        // none.
        if (n == 0 || op == 0) {
            last_op = "open";
            const fs::path path = root / ("f" + std::to_string(pick(FILES)) + ".txt");
            app.open_path(path);
            model_open(path);
        } else if (op == 1) {
            last_op = "new";
            app.new_untitled_tab_command();
            m.tabs.push_back({app.documents.documents.back().id, std::nullopt});
            // n was counted before the tab was added at the end, which makes it the new tab's
            // index.
            m.active = n;
        } else if (op == 2) {
            const size_t i = pick(n);
            last_op = "click " + std::to_string(i);
            press(i, false, false);
            app.handle_release(PointerButton::Left);
            m.selection.clear();
            m.anchor = m.tabs[i].id;
            m.active = i;
        } else if (op == 3) {
            const size_t i = pick(n);
            last_op = "ctrl " + std::to_string(i);
            press(i, true, false);
            const uint64_t id = m.tabs[i].id;
            // Taken before the active tab changes, so a lone active tab counts as selected: with A
            // active, a Ctrl click on B selects both and makes B active.
            std::vector<uint64_t> s = m.dragged();
            m.anchor = id;
            if (std::ranges::find(s, id) == s.end()) {
                s.push_back(id);
                m.selection = s;
                m.active = i;
            } else if (s.size() > 1) {
                std::erase(s, id);
                m.selection = s;
                // dragged() gave tab order, so the last id is the rightmost tab that remains. A
                // lone selected tab never gets here and stays selected.
                if (m.active == i) m.active = m.index_of(s.back());
            }
        } else if (op == 4) {
            const size_t i = pick(n);
            last_op = "shift " + std::to_string(i);
            press(i, false, true);
            // The anchor's tab may have been closed; then the active tab serves, and failing that
            // the clicked one. The start becomes the anchor for the next Shift click: from anchor
            // 1, a click on 3 selects 1 to 3, and one on 0 then selects 0 to 1.
            std::optional<size_t> start = m.anchor ? m.index_of(*m.anchor) : std::nullopt;
            if (!start) start = m.active ? m.active : std::optional<size_t>(i);
            m.anchor = m.tabs[*start].id;
            m.selection.clear();
            for (size_t k = std::min(*start, i); k <= std::max(*start, i); ++k)
                m.selection.push_back(m.tabs[k].id);
            m.active = i;
        } else if (op == 5) {
            const size_t i = pick(n);
            const bool right = pick(2) == 0;
            last_op = std::string("drag ") + std::to_string(i) + (right ? " right" : " left");
            press(i, false, false);
            app.handle_pointer_move(right ? 1e6f : -1e6f, STRIP_Y);
            app.handle_release(PointerButton::Left);
            const uint64_t id = m.tabs[i].id;
            // m.active still names the tab active before the press, which decides whether the
            // pressed tab belongs to a group. A group keeps its selection and anchor; a tab
            // dragged alone clears the one and becomes the other.
            std::vector<uint64_t> carried = m.dragged();
            const bool group = carried.size() >= 2 && std::ranges::find(carried, id) != carried.end();
            if (!group) {
                m.selection.clear();
                m.anchor = id;
                carried = {id};
            }
            // Splitting keeps the relative order on both sides: with A and C carried out of A B C
            // D, a drag right gives B D A C and a drag left A C B D.
            std::vector<Model::Tab> rest, moving;
            for (const Model::Tab& t : m.tabs)
                (std::ranges::find(carried, t.id) != carried.end() ? moving : rest).push_back(t);
            m.tabs = right ? rest : moving;
            m.tabs.insert(m.tabs.end(), (right ? moving : rest).begin(), (right ? moving : rest).end());
            m.active = m.index_of(id);
        } else if (op == 6) {
            // A close of one tab, or of the selection as the tab menu does.
            std::vector<uint64_t> ids =
                pick(3) == 0 ? m.dragged() : std::vector<uint64_t>{m.tabs[pick(n)].id};
            last_op = "close " + std::to_string(ids.size());
            // Closes happen one after another, so each entry's index reflects those before it:
            // closing tabs 1 and 2 together records index 1 twice.
            app.close_tabs_by_id(ids);
            for (uint64_t id : ids)
                m.close(id);
        } else if (op == 7) {
            last_op = "reopen";
            app.reopen_closed_tab();
            if (!m.closed.empty()) {
                const ClosedTab entry = m.closed.back();
                m.closed.pop_back();
                // Opening a file leaves its closed entry in place, so a reopen can find the file
                // already in a tab. That tab becomes active where it stands, and its caret still
                // moves to the entry's.
                model_open(entry.path, entry.index);
                const uint64_t id = m.tabs[*m.active].id;
                const editor::Document* doc = app.active_document();
                ASSERT_TRUE(doc);
                // The text loaded now may be shorter than the one the caret was recorded in, so
                // the caret is held to its end.
                m.carets[id] = std::min(entry.caret, doc->text().len_chars());
                ASSERT_EQ(doc->primary().head, m.carets[id]) << "the caret came back";
            }
        } else if (op == 8 && m.active) {
            last_op = "caret";
            editor::Document* doc = app.active_document();
            // The extra 1 makes the end of the text a possible position and keeps pick() valid for
            // an empty document.
            const uint64_t at = pick(size_t(doc->text().len_chars()) + 1);
            doc->set_selection(at, at);
            m.carets[doc->id] = at;
        } else if (op == 9 && m.active && m.tabs[*m.active].path) {
            last_op = "save";
            editor::Document* doc = app.active_document();
            // Ends in spaces, which gives a save that trims trailing whitespace something to
            // remove.
            type_at_end(*doc, " x  ");
            m.carets[doc->id] = doc->primary().head;
            const std::string before = text_of(*doc);
            const uint64_t id = doc->id;
            (void)app.save_document(id, std::nullopt, false, false);
            app.wait_for_saves_in_flight();
            // The document is looked up again after the wait instead of trusting the earlier
            // pointer.
            doc = app.active_document();
            ASSERT_EQ(doc->id, id);
            if (text_of(*doc) != before) {
                ASSERT_TRUE(
                    doc->run_edit_action(editor::EditAction::of(editor::EditActionKind::Undo), 10, 4));
                EXPECT_EQ(text_of(*doc), before) << "undo gives back the text before the save";
                // Puts the caret back where the model has it, since the save's edit and the undo
                // may have moved it.
                doc->set_selection(m.carets[id], m.carets[id]);
            }
        }
        // Runs even when the drawn operation did not apply, such as a save with an untitled tab
        // active, where nothing may have changed.
        check(step);
        if (HasFatalFailure()) return;
    }
}

} // namespace
