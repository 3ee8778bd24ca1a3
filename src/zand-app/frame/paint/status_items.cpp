/*
 * Turns per-slot item states into animated frames, and those frames into boxes, texts and hit
 * areas on a row. StatusItems keeps its states sorted by slot; an update first settles finished
 * animations, then starts exits, then matches the given items to states and starts entrances,
 * width changes and cross-fades. next_status_item reads the states without changing them and works
 * out the look for the `now` it is given. place_status_items lays the frames out from the right
 * edge leftwards. A group is named by its list of slots, and updates leave states outside that
 * list alone.
 */
#include "zand-app/frame/paint/status_items.h"

#include "zand-i18n/format_message.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace zand::app {

namespace {

// A total clamp: the lower bound wins when the bounds cross, and NaN gives
// the lower bound.
float clamp_total(float v, float lo, float hi) {
    // The argument order carries the NaN rule: std::min(NaN, hi) returns its first argument, and
    // std::max(lo, NaN) returns lo. Swapping the arguments of either call would let hi or NaN
    // through.
    return std::max(lo, std::min(v, hi));
}
float clamp01(float v) {
    return clamp_total(v, 0.0f, 1.0f);
}
// A length that is never negative; NaN gives 0.
float length(float v) {
    return v > 0 ? v : 0.0f;
}

// (3 − 2u)u² on 0..1.
float smooth(float u) {
    return (3.0f - 2.0f * u) * u * u;
}

// A text fading in over the last share of an eased course.
float fade_in_alpha(float eased) {
    // Stays 0 until eased reaches 1 − STATUS_TEXT_FADE_SHARE, then rises to 1 at eased 1. The
    // clamp is needed because smooth is only meant for 0..1.
    return smooth(clamp01((eased - (1.0f - STATUS_TEXT_FADE_SHARE)) / STATUS_TEXT_FADE_SHARE));
}
// A text fading out over the first share of a course.
float fade_out_alpha(float t) {
    // Only the upper end is limited here, so t must not be negative.
    return 1.0f - smooth(std::min(t / STATUS_TEXT_FADE_SHARE, 1.0f));
}

bool contains(std::span<const uint8_t> slots, uint8_t slot) {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

// Entrance, exit, width change and cross-fade all take this one duration, which keeps movements
// that start together in step.
Animation transition_at(Instant now) {
    return Animation{now, std::chrono::nanoseconds(STATUS_ITEM_TRANSITION)};
}

// The box width the width animation gives, before entrance or exit scale it.
float animated_width(const StatusItemState& state, Instant now) {
    // A leaving item keeps the width frozen in start_width when its exit began; only its presence
    // shrinks it from there.
    if (state.phase == StatusItemPhase::Leaving) return state.start_width;
    if (!state.width_animation.running()) return state.width;
    // From 40 to 60 at an eased value of 0.5 this gives 50.
    return state.start_width + (state.width - state.start_width) * state.width_animation.eased(now);
}

struct Visibility {
    float presence = 1;
    float text_alpha = 1;
};

// Presence scales the box width and the gap beside it, while text_alpha fades the text. Both are
// worked out from the phase and presence_from, so callers that change either must read this first.
Visibility visibility(const StatusItemState& state, Instant now) {
    float from = state.presence_from;
    switch (state.phase) {
    case StatusItemPhase::Steady:
        return {};
    case StatusItemPhase::Entering: {
        // Starts at presence_from rather than 0, so an item that returns during its exit does not
        // jump: from 0.4 at an eased value of 0.5 the presence is 0.7. The text follows the
        // presence, not the raw animation.
        float presence = from + (1.0f - from) * state.phase_animation.eased(now);
        return {presence, fade_in_alpha(presence)};
    }
    case StatusItemPhase::Leaving: {
        float p = state.phase_animation.progress(now);
        // The box holds its size while the text fades out over the first share, then shrinks to 0
        // over the remainder.
        float shrink = 1.0f - smooth(clamp01((p - STATUS_TEXT_FADE_SHARE) / (1.0f - STATUS_TEXT_FADE_SHARE)));
        // An item that leaves before it was fully in starts from where its
        // entrance had got to.
        return {from * shrink, fade_in_alpha(from) * fade_out_alpha(p)};
    }
    }
    return {};
}

} // namespace

// Each call advances the cursor past the state it returns, and past states of other groups, so
// calling until nullopt yields the group in slot order. The states must not be changed between the
// calls, because the cursor goes by index.
std::optional<StatusItemFrame> next_status_item(StatusItemCursor& cursor, std::span<const uint8_t> slots,
                                                Instant now) {
    while (cursor.index < cursor.states.size()) {
        const StatusItemState& state = cursor.states[cursor.index++];
        if (!contains(slots, state.slot)) continue;

        Visibility seen = visibility(state, now);
        StatusItemFrame frame;
        frame.slot = state.slot;
        frame.text = state.text;
        frame.text_width = state.text_width;
        frame.presence = seen.presence;
        frame.width = length(animated_width(state, now) * seen.presence);
        frame.text_alpha = seen.text_alpha;
        if (state.has_previous_text) {
            // During a cross-fade both texts are also multiplied by the item's own alpha, so a
            // text changing while its item enters or leaves cannot show more strongly than the
            // item allows.
            float c = state.change_animation.progress(now);
            frame.previous_text = state.previous_text;
            frame.previous_text_width = state.previous_text_width;
            frame.previous_text_alpha = state.previous_text_alpha * fade_out_alpha(c) * seen.text_alpha;
            frame.text_alpha = seen.text_alpha * fade_in_alpha(ease_out_cubic(c));
        }
        // A press on an item still coming or going acts on nothing.
        frame.press_target = state.phase == StatusItemPhase::Steady ? state.press_target : NO_HIT;
        return frame;
    }
    return std::nullopt;
}

// Measures the ten digits once, so that widths can compare every digit of a text with the widest
// without measuring again.
StatusItemMeasurer::StatusItemMeasurer(StatusTextMeasure measure) {
    float widest = -1;
    for (int d = 0; d < 10; ++d) {
        char digit = char('0' + d);
        m_digit_width[d] = measure(std::string_view(&digit, 1));
        // Strictly wider, so that a tie keeps the smallest digit.
        if (m_digit_width[d] > widest) {
            widest = m_digit_width[d];
            m_widest_digit = digit;
        }
    }
}

StatusItemWidths StatusItemMeasurer::widths(std::string_view text, uint8_t hit_id,
                                            StatusTextMeasure measure) const {
    // The fonts are unshaped, so a text's width is the sum of its advances
    // and a digit can be swapped for the widest one by its difference.
    float widest = m_digit_width[m_widest_digit - '0'];
    // The text keeps its true width, while the box is sized as if every digit were the widest, so
    // a counter does not make its neighbours twitch. If the widest digit is 7 and '1' is 5, "11"
    // has a text width of 10 and a box width of 14.
    StatusItemWidths out;
    out.text = measure(text);
    out.box = out.text;
    for (char c : text)
        if (c >= '0' && c <= '9') out.box += widest - m_digit_width[c - '0'];
    // Added to both widths, so the extra room does not alter the slack between text and box.
    if (hit_id == STATUS_BRANCH_HIT_ID) {
        out.text += STATUS_BRANCH_EXTRA_WIDTH;
        out.box += STATUS_BRANCH_EXTRA_WIDTH;
    }
    return out;
}

// Binary search, so m_states must stay sorted by slot. The pointer is valid only until a state is
// inserted or erased.
StatusItemState* StatusItems::find(uint8_t slot) {
    auto it = std::lower_bound(m_states.begin(), m_states.end(), slot,
                               [](const StatusItemState& s, uint8_t key) { return s.slot < key; });
    return it != m_states.end() && it->slot == slot ? &*it : nullptr;
}

// Must run before update looks at the items: a finished exit is erased here, so the same key
// coming back enters as a fresh item, and a finished cross-fade drops its old text, so the next
// change starts at full alpha.
void StatusItems::upkeep(std::span<const uint8_t> group_slots, Instant now) {
    std::erase_if(m_states, [&](const StatusItemState& s) {
        return contains(group_slots, s.slot) && s.phase == StatusItemPhase::Leaving &&
               (!s.phase_animation.running() || s.phase_animation.expired(now));
    });
    for (StatusItemState& s : m_states) {
        if (!contains(group_slots, s.slot)) continue;
        if (s.phase == StatusItemPhase::Entering && s.phase_animation.expired(now)) {
            s.phase = StatusItemPhase::Steady;
            s.phase_animation = {};
        }
        if (s.width_animation.expired(now)) s.width_animation = {};
        if (s.change_animation.expired(now)) {
            s.change_animation = {};
            s.has_previous_text = false;
        }
    }
}

// Expects a text that differs from the current one. It may return without taking the new text; the
// state then still differs from the item, and a later update with that item tries again.
void StatusItems::change_text(StatusItemState& state, std::string_view text, float text_width,
                              StatusTransitions transitions, Instant now) {
    if (transitions == StatusTransitions::Off) {
        state.text.assign(text);
        state.text_width = text_width;
        state.has_previous_text = false;
        state.change_animation = {};
        return;
    }
    float start_alpha = 1;
    if (state.has_previous_text) {
        float c = state.change_animation.progress(now);
        float old_alpha = state.previous_text_alpha * fade_out_alpha(c);
        float new_alpha = fade_in_alpha(ease_out_cubic(c));
        // Never three texts at once: the newest waits until the oldest has
        // faded below the one now fading in; the bar offers it again.
        if (old_alpha > new_alpha) return;
        // The text now fading in becomes the one fading out, and starts at the alpha it had
        // reached: at 0.6 it fades from 0.6 instead of flashing up to 1.
        start_alpha = new_alpha;
    }
    // Swapping keeps both buffers, so steady changes allocate nothing.
    std::swap(state.previous_text, state.text);
    state.has_previous_text = true;
    state.previous_text_width = state.text_width;
    state.previous_text_alpha = start_alpha;
    state.text.assign(text);
    state.text_width = text_width;
    state.change_animation = transition_at(now);
}

void StatusItems::update(std::span<const uint8_t> group_slots, std::span<const StatusItem> items,
                         StatusTextMeasure measure, StatusTransitions transitions, Instant now) {
    StatusItemMeasurer measurer(measure);
    bool on = transitions == StatusTransitions::On;
    upkeep(group_slots, now);

    // Items gone from this frame leave.
    for (size_t i = 0; i < m_states.size();) {
        // The index moves on only when the state stays; after an erase the next state already
        // stands at i.
        StatusItemState& s = m_states[i];
        bool shown = std::any_of(items.begin(), items.end(),
                                 [&](const StatusItem& item) { return item.key == s.slot; });
        if (!contains(group_slots, s.slot) || shown || s.phase == StatusItemPhase::Leaving) {
            ++i;
            continue;
        }
        if (!on) {
            m_states.erase(m_states.begin() + ptrdiff_t(i));
            continue;
        }
        // Presence and width are read before the phase and the width animation change, because
        // both functions choose their formula by them. Reading later would make the item jump as
        // its exit begins.
        s.presence_from = visibility(s, now).presence;
        s.start_width = animated_width(s, now);
        s.width_animation = {};
        s.phase = StatusItemPhase::Leaving;
        s.phase_animation = transition_at(now);
        ++i;
    }

    for (size_t i = 0; i < items.size(); ++i) {
        const StatusItem& item = items[i];
        if (!contains(group_slots, item.key)) continue;
        // One slot shows one text: a repeated key would cross-fade forever.
        auto earlier = items.first(i);
        if (std::any_of(earlier.begin(), earlier.end(),
                        [&](const StatusItem& e) { return e.key == item.key; }))
            continue;
        StatusItemWidths widths = measurer.widths(item.text, item.hit_id, measure);
        StatusItemState* s = find(item.key);
        if (!s) {
            StatusItemState fresh;
            fresh.slot = item.key;
            fresh.press_target = item.hit_id;
            fresh.text.assign(item.text);
            fresh.text_width = widths.text;
            fresh.start_width = fresh.width = widths.box;
            if (on) {
                fresh.phase = StatusItemPhase::Entering;
                fresh.phase_animation = transition_at(now);
                fresh.presence_from = 0;
            }
            // Inserting at the lower bound keeps the slot order that find and the cursor rely on.
            // It may move the other states, so no pointer from find is used afterwards.
            auto at = std::lower_bound(m_states.begin(), m_states.end(), item.key,
                                       [](const StatusItemState& st, uint8_t key) { return st.slot < key; });
            m_states.insert(at, std::move(fresh));
            continue;
        }
        s->press_target = item.hit_id;
        if (s->phase == StatusItemPhase::Leaving) {
            // Back before it was gone: it grows again from where it got to.
            float presence = visibility(*s, now).presence;
            // The exit was drawn with start_width, so that becomes the current width, and the
            // comparison below animates on to the new one if they differ enough.
            s->width = s->start_width;
            s->width_animation = {};
            if (on) {
                s->presence_from = presence;
                s->phase = StatusItemPhase::Entering;
                s->phase_animation = transition_at(now);
            } else {
                s->phase = StatusItemPhase::Steady;
                s->phase_animation = {};
            }
        }
        // Compares with the target width, not the one on screen, so offering the same item every
        // frame does not restart a running animation. A smaller difference just moves the target.
        // start_width must be taken before the target is overwritten.
        if (std::abs(widths.box - s->width) >= STATUS_WIDTH_SNAP && on) {
            s->start_width = animated_width(*s, now);
            s->width = widths.box;
            s->width_animation = transition_at(now);
        } else {
            s->width = widths.box;
            if (!on) s->width_animation = {};
        }
        if (item.text != s->text)
            change_text(*s, item.text, widths.text, transitions, now);
        else
            s->text_width = widths.text;
    }
}

bool StatusItems::animating(std::span<const uint8_t> group_slots, Instant now) const {
    return std::any_of(m_states.begin(), m_states.end(), [&](const StatusItemState& s) {
        if (!contains(group_slots, s.slot)) return false;
        auto moving = [&](const Animation& a) { return a.running() && !a.expired(now); };
        // An entering or leaving item counts even after its animation has expired, since it takes
        // another update to settle or erase it.
        return s.phase != StatusItemPhase::Steady || moving(s.width_animation) ||
               (s.has_previous_text && moving(s.change_animation));
    });
}

// Appends one placement per frame in right-to-left order, the reverse of `frames`, and clears
// neither vector. The result is the left end, including the gap after the leftmost item.
float place_status_items(std::span<const StatusItemFrame> frames, render::Rect row, float right_x,
                         float group_alpha, std::vector<StatusItemPlacement>& placements,
                         std::vector<HitRect>& hits) {
    float x = right_x;
    float row_right = row.x + row.width;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const StatusItemFrame& f = *it;
        float width = length(f.width);
        x -= width;
        StatusItemPlacement p;
        // The box reaches beyond the item's width by the padding on both sides: with right_x 500
        // and a width of 40, x is 460 and the box runs from 460 − padding to 500 + padding. A row
        // 24 high gives a box 16 high.
        p.box = {x - STATUS_ITEM_PADDING, row.y + 4, width + 2 * STATUS_ITEM_PADDING, length(row.height - 8)};
        float clip_left = std::max(p.box.x - 2, row.x);
        float clip_right = std::min(p.box.x + p.box.width + 2, row_right);
        p.text_clip = {clip_left, row.y, length(clip_right - clip_left), length(row.height)};
        // Both texts are aligned to the right edge, which stays put while the width animates, so
        // the slack of the box falls on the left.
        p.text_x = x + width - f.text_width;
        p.previous_text_x = x + width - f.previous_text_width;
        // Only a settled item of a settled group takes hover and presses.
        p.clickable = group_alpha >= 1 && f.press_target != NO_HIT;
        if (p.clickable) hits.push_back({p.box, f.press_target});
        placements.push_back(p);
        // The gap closes along with the item, so its neighbours do not jump when it is finally
        // erased.
        x -= STATUS_ITEM_GAP * clamp01(f.presence);
    }
    return x;
}

std::string file_size_text(uint64_t bytes) {
    constexpr uint64_t KIB = 1024;
    constexpr uint64_t MIB = KIB * KIB;
    if (bytes < KIB) return fmt::format("{} B", bytes);
    // Rounded to the nearest kilobyte.
    if (bytes < MIB) return fmt::format("{} KB", (bytes + KIB / 2) / KIB);
    return fmt::format("{:.1f} MB", double(bytes) / double(MIB));
}

// Spaces report the indent size, any other kind the tab width.
std::string tab_size_label(editor::IndentKind kind, uint64_t indent_size, uint64_t tab_width) {
    if (kind == editor::IndentKind::Spaces)
        return i18n::format_message_current("workspace-status-spaces",
                                            i18n::MessageArgs().set("size", indent_size));
    return fmt::format("{}: {}", i18n::format_message_current("menu-tab-size"), tab_width);
}

} // namespace zand::app
