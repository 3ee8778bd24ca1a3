// App::redraw: one whole frame of one window. Upkeep, layout, a cleared
// buffer painted by App::draw_frame, present; then the hover re-check, the
// next frame's pacing, the input method's area and the benchmark run.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/internal.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/document.h"
#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <sys/resource.h>

namespace zand::app {

using namespace std::chrono;

// Paints a window's frame and, in a benchmark run, measures it. The redraw first brings the
// window's state and layout up to date, then lends its renderer to the painting, and afterwards
// decides whether and when another frame is needed. It ends by handing the frame's time to the
// benchmark step, which changes the scroll position or starts work for later frames to measure,
// and confirms the quit once it has printed its result.
constexpr auto LOAD_HOLD = milliseconds(100);
constexpr size_t SCROLL_SAMPLES = 300;
constexpr float SCROLL_BENCH_ROWS = 3;

// User and system time of all threads together, so a difference of two readings can exceed the
// wall time. A failed reading counts as zero.
nanoseconds process_cpu_time() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return nanoseconds::zero();
    auto tv = [](const timeval& t) { return seconds(t.tv_sec) + microseconds(t.tv_usec); };
    return duration_cast<nanoseconds>(tv(usage.ru_utime) + tv(usage.ru_stime));
}

namespace {
// Device coordinates round half away from zero and saturate, NaN as 0.
int32_t device_round(float v) {
    return render::saturate_i32(std::round(double(v)));
}

double epoch_ms() {
    auto since = system_clock::now().time_since_epoch();
    return since.count() > 0 ? duration<double, std::milli>(since).count() : 0.0;
}
} // namespace

std::optional<render::DeviceRoundedRect> editor_clear_hole(const render::Theme& theme,
                                                           const Rect& editor_area, float scale) {
    // The editor area is always filled with colour 2; the clear may skip it
    // when that colour is opaque.
    if (theme.color(ThemeSlot::EditorBackground).a < 1) return std::nullopt;
    // The hole is one device pixel smaller on each side than the rounded editor area, so the clear
    // still covers the edge. At scale 1.5, an area from x 10 with width 100 spans 15 to 165, and
    // its hole 16 to 164.
    render::DeviceRoundedRect hole;
    hole.rect = {device_round(editor_area.x * scale) + 1, device_round(editor_area.y * scale) + 1,
                 device_round((editor_area.x + editor_area.width) * scale) - 1,
                 device_round((editor_area.y + editor_area.height) * scale) - 1};
    // An area too small to survive the inset gives no hole, and the whole buffer is cleared.
    if (hole.rect.empty()) return std::nullopt;
    return hole;
}

// The hold covers only the document it was started for, and ends as soon as that document is no
// longer pending, another tab is active or the time is up.
bool load_hold_applies(const App& app, Instant now) {
    const editor::Document* doc = app.active_document();
    return app.frame.load_hold.since && doc && doc->id == app.frame.load_hold.document && doc->pending &&
           now < *app.frame.load_hold.since + LOAD_HOLD;
}

// An occluded window returns with its redraw request still set. A benchmark draws even then, since
// its steps advance only with drawn frames.
void App::redraw() {
    // 1.
    if (occluded && bench.mode == BenchMode::None) return;
    // 2.
    load_active_tab_if_pending();
    // 3. A document that loads within 100 ms shows no empty frame first.
    if (load_hold_applies(*this, shell::monotonic_now())) {
        // Nothing is painted, so the last presented frame stays. The request is cleared too, so
        // the hold does not itself ask for frame after frame.
        frame.load_hold.active = true;
        needs_redraw = false;
        return;
    }
    // 4. Upkeep.
    Instant upkeep_now = shell::monotonic_now();
    expire_timed_states(upkeep_now);
    settings_page_upkeep(upkeep_now);
    update_panel_flags();
    // Has to come before the hole is computed below, which reads the editor area from the layout.
    relayout();
    // Work queued for the active document runs once it has its text.
    apply_pending_locations();
    refresh_find();
    request_previews();
    // 5.
    frame.frame_incomplete = false;
    frame.ime_area.reset();
    // Cleared before painting, so that a request made while the frame is drawn survives it. The
    // steps after painting only ever set it.
    needs_redraw = false;
    for (ClosingSnapshot& slot : closing_snapshots)
        expire_closing_snapshot(slot, upkeep_now);
    // 6.
    if (!renderer) return;
    // The renderer is held locally while the frame is painted. A moved-from optional still counts
    // as filled, hence the reset: a redraw entered meanwhile finds none and returns. It is put
    // back before the hover re-check.
    std::optional<render::WindowRenderer> taken = std::move(renderer);
    renderer.reset();
    render::WindowRenderer& r = *taken;
    // 7.
    Instant frame_start = shell::monotonic_now();
    float s = r.scale > 0 ? r.scale : 1;
    // 8.
    std::optional<render::DeviceRoundedRect> hole = editor_clear_hole(*theme, layout.editor_area, s);
    // 9. Wheel scroll blending.
    std::optional<std::pair<uint64_t, float>> restore_scroll;
    // `scroll_y` already holds the wheel's target. For this frame only it is replaced by an
    // in-between value: from row 10 to 20, an eased progress of 0.875 draws row 18.75. An editor
    // scroll in progress drops the blend instead.
    if (frame.wheel_scroll && frame.wheel_scroll->animation.running()) {
        if (frame.editor_scroll) {
            frame.wheel_scroll.reset();
        } else if (editor::Document* doc = active_document();
                   doc && doc->id == frame.wheel_scroll->document) {
            float target = doc->scroll_y;
            float p = frame.wheel_scroll->animation.progress(frame_start);
            doc->scroll_y =
                frame.wheel_scroll->from + (target - frame.wheel_scroll->from) * ease_out_cubic(p);
            // Kept with the document's id, so the target goes back only to the document it came
            // from.
            restore_scroll = {doc->id, target};
        }
    }
    // 10.
    r.fonts->glyph_cache().trim();
    // 11 to 15.
    if (r.surface) {
        auto buffer = r.surface->buffer();
        // The size is multiplied in 64 bits so that it cannot wrap. Without a large enough buffer
        // nothing is painted or presented, but the remaining steps still run.
        if (buffer && buffer->pixels.size() >= uint64_t(buffer->width_dev) * buffer->height_dev) {
            {
                // The inner scope ends the canvas before the buffer is presented.
                render::Canvas canvas(buffer->pixels, buffer->width_dev, buffer->height_dev,
                                      buffer->width_dev, r);
                canvas.clear(r.background | render::PIXEL_OPAQUE, hole);
                draw_frame(canvas);
            }
            if (native_window) native_window->pre_present_notify();
            (void)r.surface->present({});
            // Counts only frames that reached the present call; `frames_drawn` below also counts
            // those that had no buffer.
            ++frames_presented;
        }
    }
    // 16.
    if (restore_scroll)
        if (editor::Document* doc = active_document(); doc && doc->id == restore_scroll->first)
            doc->scroll_y = restore_scroll->second;
    // 17.
    Instant frame_end = shell::monotonic_now();
    // Covers blending, painting and presenting, but not the upkeep before them.
    nanoseconds frame_time =
        frame_end > frame_start ? duration_cast<nanoseconds>(frame_end - frame_start) : nanoseconds(0);
    // 18.
    renderer = std::move(taken);
    // 19. Layout can move under a still pointer.
    if (frame.pointer_inside && !frame.settings_page_open && !git_form) refresh_hover();
    // 20.
    if (frame.frame_incomplete || find_search_running()) needs_redraw = true;
    // 21. One slice of the terminal's find per frame, and frames while it
    // scans.
    update_terminal_find();
    if (terminal.find && terminal.find->scanning) needs_redraw = true;
    // An expired notice or hint that finished sliding away is gone.
    Instant painted_at = shell::monotonic_now();
    if (notices.error.closing && notices.error.closing->closing.expired(painted_at))
        notices.error.closing.reset();
    if (notices.hint.closing && notices.hint.closing->expired(painted_at)) {
        notices.hint.closing.reset();
        notices.hint.text.reset();
    }
    // 22.
    if (animating(frame_start))
        next_frame_at = frame_start + frame_interval;
    else
        next_frame_at.reset();
    // 23. The input method's area, once per change.
    if (native_window && frame.ime_area && frame.ime_area != frame.ime_area_sent) {
        frame.ime_area_sent = frame.ime_area;
        native_window->set_ime_area(frame.ime_area->x, frame.ime_area->y, frame.ime_area->width,
                                    frame.ime_area->height);
    }
    // 24.
    after_terminal_frame();
    // 25.
    ++frames_drawn;
    if (bench.mode != BenchMode::None) bench_step(*this, frame_time);
}

// Called after `frames_drawn` was raised, so the first frame is number 1. Frame 2 prints the first
// line and starts the mode's work; later calls either collect scroll samples or wait for that work
// to end.
void bench_step(App& app, nanoseconds frame_time) {
    uint64_t n = app.frames_drawn;
    if (n == 2) {
        *app.bench_output << fmt::format("ZAND first_present_epoch_ms={:.3f}\n", epoch_ms());
        app.bench_output->flush();
        if (app.bench.mode == BenchMode::Startup) app.quit_confirmed = true;
        // Search and picker runs drive their views as typing would.
        if (app.bench.mode == BenchMode::Find) {
            // The clocks start before the find is opened, so the cost of starting it is included.
            // Setting `progress_start` is also what turns on the check at the end of this
            // function.
            app.bench.progress_start = steady_clock::now();
            app.bench.progress_cpu_start = process_cpu_time();
            app.bench.progress_frames = 0;
            app.open_find_bar(false);
            app.find.query.set_text(app.bench.text);
            app.set_find_query(app.bench.text);
            app.find_in_file_tab();
        }
        // The command runs in a new terminal, whose shell ends with it.
        if (app.bench.mode == BenchMode::Terminal) {
            app.bench.progress_start = steady_clock::now();
            app.bench.progress_cpu_start = process_cpu_time();
            app.bench.progress_frames = 0;
            // Set before the tab is opened. A text of "ls" becomes "ls; exit" and a carriage
            // return, and the exit status that follows ends the wait below.
            app.terminal.pending_input = app.bench.text + "; exit\r";
            app.open_terminal_tab();
        }
        // Colours of the file's end: the lexer has to get there first.
        if (app.bench.mode == BenchMode::Highlight) {
            app.bench.progress_start = steady_clock::now();
            app.bench.progress_cpu_start = process_cpu_time();
            app.bench.progress_frames = 0;
            if (editor::Document* doc = app.active_document()) doc->scroll_y = app.max_scroll_rows();
            app.needs_redraw = true;
        }
    }
    if (app.bench.mode == BenchMode::Scroll && n >= 2) {
        // Frame 2 only moves the text, so the first sample is frame 3, the first one drawn after a
        // step. The 300th sample comes with frame 302.
        if (n >= 3) app.bench.samples.push_back(duration<double, std::milli>(frame_time).count());
        if (app.bench.samples.size() >= SCROLL_SAMPLES) {
            std::vector<double> sorted = app.bench.samples;
            std::sort(sorted.begin(), sorted.end());
            // Percentiles take the sample at or below the rank, without interpolation: of 300, p50
            // is index 149, p95 is 284 and the maximum is 299.
            size_t count = sorted.size();
            *app.bench_output << fmt::format(
                "ZAND scroll_frames={} p50_ms={:.2f} p95_ms={:.2f} max_ms={:.2f}\n", count,
                sorted[size_t(std::floor(0.5 * double(count - 1)))],
                sorted[size_t(std::floor(0.95 * double(count - 1)))], sorted[count - 1]);
            app.bench_output->flush();
            app.quit_confirmed = true;
        } else {
            // A run without a document still draws its 300 frames and ends.
            app.needs_redraw = true;
            editor::Document* doc = app.active_document();
            if (!doc) return;
            float rows = float(doc->visual_row_count());
            float view = app.layout.editor_area.height;
            if (doc->diff_tab || doc->log_tab) view = std::max(view - 36, 0.0f);
            float L = app.fonts.editor_line_height;
            // The limit is in rows, while the view is a height. With 1000 rows of height 20 in a
            // view of 800, it is (20000 - 480) / 20 = 976. Text that fits the view gets 0 and
            // never moves.
            float limit = (L <= 0 || rows * L <= view) ? 0 : (rows * L - 0.6f * view) / L;
            float next = doc->scroll_y + SCROLL_BENCH_ROWS;
            // Passing the limit starts again from the top: with a limit of 976, row 975 is
            // followed by 0.
            doc->scroll_y = limit < next ? 0 : next;
        }
    }
    if (app.bench.progress_start) {
        // The frame that started the work arrives here too, with `before` at 0. It is counted but
        // never reports, so at least one more frame is drawn.
        uint64_t before = app.bench.progress_frames++;
        const TerminalTab* shell = app.terminal.active_tab();
        // A terminal run waits for the shell's exit status. A helper that exited or failed ends
        // the wait as well, since that status might never come.
        bool waiting = app.bench.mode == BenchMode::Terminal && !(shell && shell->exit_status) &&
                       !app.terminal.helper_exited && !app.terminal.helper_error;
        if (before != 0 && !waiting && !app.frame.frame_incomplete && !app.find_search_running()) {
            double wall =
                duration<double, std::milli>(steady_clock::now() - *app.bench.progress_start).count();
            nanoseconds cpu = process_cpu_time();
            // A second reading that is not above the first, such as the zero of a failed one,
            // prints 0.0 and not a negative time.
            double cpu_ms = cpu > app.bench.progress_cpu_start
                                ? duration<double, std::milli>(cpu - app.bench.progress_cpu_start).count()
                                : 0.0;
            *app.bench_output << fmt::format(
                "ZAND progress_ms={:.1f} progress_frames={} progress_cpu_ms={:.1f}\n", wall,
                app.bench.progress_frames, cpu_ms);
            app.bench_output->flush();
            app.quit_confirmed = true;
        }
    }
}

} // namespace zand::app
