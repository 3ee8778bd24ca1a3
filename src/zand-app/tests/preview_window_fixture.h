/*
 * Wraps one app with a fake shell window so that a test can open Markdown text, lay its preview
 * out and act on it with the pointer. Opening sets the preview's display mode and runs the layout,
 * and the helpers that turn words, chars or regions into points read that layout. Those points go
 * to the app as shell events, and the outcome is read back from the preview state or the document.
 * After a change to the text or the scroll, the points are only as fresh as the last layout.
 */
#pragma once
// A window showing a laid-out Markdown preview, driven by pointer events:
// the points of its plain text and of its regions, presses and drags.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/preview/internal.h"
#include "zand-app/tests/markdown_preview_fixture.h"
#include "zand-app/tests/window_fixture.h"
#include "zand-config/settings.h"
#include "zand-editor/document.h"
#include "zand-editor/edit_action.h"
#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"
#include "zand-shell/fake_shell.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zand::app::test {

struct PreviewWindow {
    shell::FakeShell shell;
    // Declared after the shell, so the app is destroyed first, while the shell that gave it its
    // window still exists.
    App app = App::create(std::nullopt, BenchRun{}, config::Settings{});
    render::FontSetRef fonts = half_em_fonts();

    PreviewWindow() { give_window(shell, app); }

    // Opens `text` as notes.md showing its preview the given way, laid out.
    editor::Document& open(std::string_view text, PreviewInput how) {
        editor::Document& doc = open_document(app, text, "/tmp/notes.md");
        show_markdown_preview(app, doc, how);
        lay_out();
        return doc;
    }
    void lay_out() { lay_out_preview(app, *fonts, preview_rect(app)); }

    MarkdownPreviewState& md() { return app.previews->markdown_preview; }
    editor::Document& doc() { return *app.active_document(); }
    std::string content() { return doc().text().slice_string(0, doc().text().len_chars()); }

    // A point on the left part of the char at a plain-text offset, so that
    // it hits that char; none when no run shows it.
    std::optional<std::pair<float, float>> point_of_char(uint64_t offset) {
        // Dereferenced unchecked, so the preview must have been laid out before.
        const PreviewLayout& layout = *md().layout;
        for (size_t b = 0; b < layout.blocks.size(); ++b) {
            // Block tops count from the start of the content, so the inset is added and the scroll
            // taken off to get a window position.
            const float top = md().viewport.y + layout.top_inset - md().shown_scroll() + layout.block_tops[b];
            for (const PreviewPiece& piece : layout.blocks[b].second->pieces) {
                const TextRunPiece* run = piece.run();
                if (!run || piece.tag == PieceTag::Label || !run->text || !run->advances) continue;
                const uint64_t start = layout.block_text_starts[b] + run->text_offset;
                const uint64_t chars = run->advances->size();
                // The range is half open: with a start of 10 and 5 advances a run holds 10 to 14,
                // and offset 15 belongs to a later run.
                if (offset < start || offset >= start + chars) continue;
                float x = layout.column_left + run->x;
                for (uint64_t i = 0; i < offset - start; ++i)
                    x += (*run->advances)[i];
                // One unit right of the char's left edge and 0.3 of the font size above the
                // baseline, so the point is inside the glyph's row: a baseline of 30 and size 20
                // give 24 below the block's top.
                return std::pair(x + 1, top + run->baseline - 0.3f * run->size);
            }
        }
        return std::nullopt;
    }
    // The offset of the first `what` in the preview's plain text, in chars.
    uint64_t offset_of(std::string_view what) {
        const std::string all = md().layout->text_between(0, md().layout->text_len);
        const size_t at = all.find(what);
        // The search gives a byte position while layout offsets count chars: in "éa" the "a" is at
        // byte 2 but is char 1.
        return at == std::string::npos ? UINT64_MAX : platform::utf8_byte_to_char(all, at);
    }
    std::pair<float, float> point_of(std::string_view what, size_t chars_in = 0) {
        std::optional<std::pair<float, float>> p = point_of_char(offset_of(what) + chars_in);
        // A char that no run shows gives a point far outside the window, so a test's click misses
        // instead of reading an empty optional.
        return p ? *p : std::pair(-1000.0f, -1000.0f);
    }
    std::pair<float, float> middle_of_region(size_t index) {
        const PreviewRegion& r = md().regions.at(index);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    std::optional<size_t> region_starting(std::string_view prefix) {
        for (size_t i = 0; i < md().regions.size(); ++i)
            if (md().regions[i].action.starts_with(prefix)) return i;
        return std::nullopt;
    }

    void move(float x, float y) { app.handle_window_event(shell::PointerMoved{x, y}); }
    void press(float x, float y, uint8_t button = 0) {
        // The button event carries no position, so the pointer has to be moved there first. A
        // release likewise happens wherever the last move left it.
        move(x, y);
        app.handle_window_event(shell::Button{true, button});
    }
    void release(uint8_t button = 0) { app.handle_window_event(shell::Button{false, button}); }
    // A press and its release, `ms` after the last one.
    void click(std::pair<float, float> at, int ms = 500, uint8_t button = 0) {
        // The fake clock moves before the press, so a test chooses the gap between two clicks
        // without really waiting.
        shell.clock->advance(std::chrono::milliseconds(ms));
        press(at.first, at.second, button);
        release(button);
    }
    void hold_modifiers(bool shift, bool ctrl = false) {
        app.handle_window_event(shell::ModifiersChanged{shell::Modifiers{shift, ctrl, false}});
    }
    void undo() { app.apply_edit_action(editor::EditAction::of(editor::EditActionKind::Undo)); }
    std::optional<std::pair<uint64_t, uint64_t>> preview_selection() {
        if (!md().selection) return std::nullopt;
        // Anchor and head are returned as stored, not sorted, so a backward selection has its head
        // before its anchor.
        return std::pair(md().selection->anchor, md().selection->head);
    }
};

} // namespace zand::app::test
