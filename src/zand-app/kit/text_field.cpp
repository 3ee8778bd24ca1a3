// Editing a text field: replacement with undo, cleaning of typed and pasted
// text, caret moves over graphemes, words and lines, and the history.

#include "zand-app/kit/text_field.h"

#include "zand-platform/invariant.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using platform::next_grapheme_boundary;
using platform::prev_grapheme_boundary;

bool is_on_char_boundary(std::string_view text, size_t offset) {
    // The size test comes first, so an offset past the end is never floored.
    return offset <= text.size() && platform::utf8_floor_char_boundary(text, offset) == offset;
}

// C0 controls, DEL and the C1 controls never enter a field as text.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Calls `each` with every char of valid UTF-8 and its byte range.
template <class F> void for_each_char(std::string_view text, F&& each) {
    for (size_t i = 0; i < text.size();) {
        platform::Utf8Step step = platform::utf8_decode(text, i);
        each(step.cp, text.substr(i, step.len));
        i += step.len;
    }
}

bool has_only_white_space(std::string_view line) {
    // An empty line stays blank, so the gap between CR and LF is skipped like any other blank
    // line.
    bool blank = true;
    for_each_char(line, [&](char32_t c, std::string_view) { blank = blank && platform::is_white_space(c); });
    return blank;
}

// A single-line field takes the first line of a multi-line text that holds
// more than blanks; none when every line is blank.
std::optional<std::string_view> first_non_blank_line(std::string_view text) {
    size_t start = 0;
    // Start may equal the size, where the last, possibly empty, line is checked; the next start is
    // past the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!has_only_white_space(line)) return line;
        start = end + 1;
    }
    return std::nullopt;
}

CharClass class_between(std::string_view text, size_t start, size_t end) {
    return char_class_at(text.substr(start, end - start));
}

} // namespace

// Only insert_text asks this; set_text, undo and history steps load text without filtering it.
bool char_filter_accepts(CharFilter filter, char32_t c) {
    switch (filter) {
    case CharFilter::Any:
        return true;
    case CharFilter::LineNumber:
        return (c >= U'0' && c <= U'9') || c == U':';
    case CharFilter::RefName:
        return !platform::is_white_space(c) &&
               std::u32string_view(U"~^:?*[\\").find(c) == std::u32string_view::npos;
    }
    return false;
}

CharClass char_class_at(std::string_view grapheme) {
    if (grapheme.empty()) return CharClass::Other;
    char32_t c = platform::utf8_decode(grapheme, 0).cp;
    if (c < 0x80) {
        bool word =
            (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
        if (word) return CharClass::Word;
    } else if (platform::is_alphanumeric(c)) {
        return CharClass::Word;
    }
    return platform::is_white_space(c) ? CharClass::Blank : CharClass::Other;
}

// Pushing a known text moves it to the newest place. The text must not view one of the entries,
// because the erasures below move or destroy them.
void FieldHistory::push(std::string_view text) {
    browse.reset();
    if (text.empty()) return;
    std::erase(entries, text);
    // Leaves room for one more: with 50 entries the oldest goes, and the append makes it 50 again.
    if (entries.size() >= MAX_ENTRIES) entries.erase(entries.begin(), entries.end() - (MAX_ENTRIES - 1));
    entries.emplace_back(text);
}

void TextField::check_invariant() const {
    ZAND_INVARIANT(is_on_char_boundary(text, caret), "text field caret off a char boundary");
    ZAND_INVARIANT(is_on_char_boundary(text, anchor), "text field anchor off a char boundary");
}

std::string_view TextField::selected_text() const {
    check_invariant();
    return std::string_view(text).substr(selection_start(), selection_end() - selection_start());
}

size_t TextField::clamp_to_char(size_t offset) const {
    return platform::utf8_floor_char_boundary(text, std::min(offset, text.size()));
}

// The one place where new text enters the field. Consecutive typing shares the snapshot taken
// before its first char, so typing "a", "b", "c" is undone in one step.
bool TextField::replace_range(std::string_view replacement, bool typing) {
    check_invariant();
    // Returns before any state changes, so the redo steps survive an edit that does nothing. An
    // empty replacement with a selection deletes it.
    if (replacement.empty() && !has_selection()) return false;
    // Text that is not UTF-8 would put later offsets off char boundaries.
    std::string clean = platform::utf8_lossy(replacement);
    if (!(typing && last_edit_was_typing)) {
        // Taken before the edit, with caret and anchor, so that undo also brings back the
        // selection.
        undo_stack.push_back(FieldSnapshot{text, caret, anchor});
        size_t bytes = 0;
        for (const FieldSnapshot& snapshot : undo_stack)
            bytes += snapshot.text.size();
        size_t drop = 0;
        // Drops the oldest snapshots until both limits hold, but keeps the newest even if it alone
        // exceeds the byte limit, so the latest edit can be undone.
        while (undo_stack.size() - drop > 1 &&
               (undo_stack.size() - drop > MAX_UNDO || bytes > MAX_UNDO_BYTES)) {
            bytes -= undo_stack[drop].text.size();
            ++drop;
        }
        undo_stack.erase(undo_stack.begin(), undo_stack.begin() + ptrdiff_t(drop));
    }
    // The redo snapshots belong to a text that this edit replaces.
    redo_stack.clear();
    history.browse.reset();
    size_t start = selection_start();
    text.replace(start, selection_end() - start, clean);
    // Valid UTF-8 put in between two char boundaries ends on a boundary, which keeps the
    // invariant.
    caret = anchor = start + clean.size();
    last_edit_was_typing = typing;
    return true;
}

bool TextField::insert_text(std::string_view typed) {
    std::string decoded = platform::utf8_lossy(typed);
    std::string_view source = decoded;
    std::string kept;
    kept.reserve(source.size());
    if (accepts_line_breaks) {
        // CR LF and lone CR become LF; LF is never up to the filter.
        for (size_t i = 0; i < source.size(); ++i) {
            if (source[i] == '\r') {
                if (i + 1 < source.size() && source[i + 1] == '\n') ++i;
                kept.push_back('\n');
                continue;
            }
            platform::Utf8Step step = platform::utf8_decode(source, i);
            if (step.cp == U'\n') {
                kept.push_back('\n');
            } else if (!is_control(step.cp) && char_filter_accepts(char_filter, step.cp)) {
                kept.append(source.substr(i, step.len));
            }
            // The loop's own increment adds the last byte of the step.
            i += step.len - 1;
        }
    } else {
        // A reference name drops line breaks like any other blank.
        if (char_filter != CharFilter::RefName && source.find_first_of("\r\n") != std::string_view::npos) {
            std::optional<std::string_view> line = first_non_blank_line(source);
            if (!line) return false;
            source = *line;
        }
        for_each_char(source, [&](char32_t c, std::string_view bytes) {
            if (!is_control(c) && char_filter_accepts(char_filter, c)) kept.append(bytes);
        });
    }
    // When nothing is left the selection stays as it was, since replace_range is not reached.
    if (kept.empty()) return false;
    // Only a single grapheme put in without a selection counts as typing, so a longer paste or
    // typing over a selection gets its own undo step.
    bool typing = !has_selection() && next_grapheme_boundary(kept, 0) == kept.size();
    return replace_range(kept, typing);
}

void TextField::select_all() {
    anchor = 0;
    caret = text.size();
    // Ends the typing run, so the next typed char starts a new undo step.
    last_edit_was_typing = false;
}

bool TextField::set_text(std::string_view replacement) {
    // Comes before the comparison, so the text ends up selected even when it is already equal. The
    // undo snapshot therefore also has everything selected.
    select_all();
    if (replacement == text) return false;
    replace_range(replacement, false);
    // The replacement left caret and anchor at the end; moving the anchor to 0 selects the new
    // text.
    anchor = 0;
    return true;
}

bool TextField::undo() {
    if (undo_stack.empty()) return false;
    FieldSnapshot snapshot = std::move(undo_stack.back());
    undo_stack.pop_back();
    // The current state goes to the other stack before it is overwritten, so redo can return to
    // it; redo mirrors this.
    redo_stack.push_back(FieldSnapshot{std::move(text), caret, anchor});
    text = std::move(snapshot.text);
    caret = snapshot.caret;
    anchor = snapshot.anchor;
    // Typing after an undo must take a fresh snapshot instead of joining the earlier run.
    last_edit_was_typing = false;
    return true;
}

bool TextField::redo() {
    if (redo_stack.empty()) return false;
    FieldSnapshot snapshot = std::move(redo_stack.back());
    redo_stack.pop_back();
    undo_stack.push_back(FieldSnapshot{std::move(text), caret, anchor});
    text = std::move(snapshot.text);
    caret = snapshot.caret;
    anchor = snapshot.anchor;
    last_edit_was_typing = false;
    return true;
}

// Walks the entries with `browse` as the index of the one loaded. With entries "a", "b" and an
// unsaved "c", older first stores "c" and loads "b", then "a", then returns false.
bool TextField::history_step(bool older) {
    const std::vector<std::string>& entries = history.entries;
    // Keeps an unsaved text from being lost. Pushing also ends browsing, and since an empty text
    // is never an entry, stepping older from an empty field starts at the newest.
    if (std::find(entries.begin(), entries.end(), text) == entries.end()) history.push(text);
    std::optional<size_t> chosen;
    std::string loaded;
    if (older) {
        size_t d = history.browse.value_or(entries.size());
        if (d == 0) return false;
        size_t index = d - 1;
        // The entry equal to the field's text would change nothing, so it is stepped over; entries
        // are unique, so the one before it differs.
        if (entries[index] == text) {
            if (d == 1) return false;
            index = d - 2;
        }
        chosen = index;
        loaded = entries[index];
    } else {
        // Without browsing this is past the newest entry, so stepping newer stores the text and
        // empties the field.
        size_t i = history.browse ? *history.browse + 1 : entries.size();
        if (i < entries.size() && entries[i] == text) ++i;
        // Past the newest entry browsing ends on the empty text.
        if (i < entries.size()) {
            chosen = i;
            loaded = entries[i];
        }
    }
    history.browse = chosen;
    // Equal only when both are empty, as the branches above step over an equal entry.
    if (loaded == text) return false;
    select_all();
    replace_range(loaded, false);
    // Set again because replace_range resets it.
    history.browse = chosen;
    caret = anchor = text.size();
    last_edit_was_typing = false;
    return true;
}

// Computes a position without moving the caret. A word move skips blanks, then one run of a single
// class: in "foo  bar", forward from 3 lands on 8 and backward from 5 on 0.
size_t TextField::move_target(size_t position, MoveKind kind, bool forward) const {
    ZAND_INVARIANT(is_on_char_boundary(text, position), "text field move from off a char boundary");
    std::string_view s = text;
    switch (kind) {
    case MoveKind::Grapheme:
        return forward ? next_grapheme_boundary(s, position) : prev_grapheme_boundary(s, position);
    case MoveKind::Word:
        if (forward) {
            // From the first grapheme that starts at or after the position.
            size_t start =
                platform::is_grapheme_boundary(s, position) ? position : next_grapheme_boundary(s, position);
            size_t end = next_grapheme_boundary(s, start);
            while (start < s.size() && class_between(s, start, end) == CharClass::Blank) {
                start = end;
                end = next_grapheme_boundary(s, start);
            }
            if (start >= s.size()) return s.size();
            // Punctuation forms runs too: in "a+=b", forward from 1 stops at 3.
            CharClass run = class_between(s, start, end);
            while (end < s.size()) {
                size_t next = next_grapheme_boundary(s, end);
                if (class_between(s, end, next) != run) break;
                end = next;
            }
            return end;
        } else {
            // From the last grapheme that starts before the position.
            size_t end = position;
            size_t start = prev_grapheme_boundary(s, end);
            while (end > 0 && class_between(s, start, end) == CharClass::Blank) {
                end = start;
                start = prev_grapheme_boundary(s, end);
            }
            if (end == 0) return 0;
            CharClass run = class_between(s, start, end);
            while (start > 0) {
                size_t previous = prev_grapheme_boundary(s, start);
                if (class_between(s, previous, start) != run) break;
                start = previous;
            }
            return start;
        }
    case MoveKind::Line:
        if (!accepts_line_breaks) return forward ? s.size() : 0;
        if (forward) {
            // Lands before the line break, so repeating the move at a line's end stays there.
            size_t lf = s.find('\n', position);
            return lf == std::string_view::npos ? s.size() : lf;
        }
        // Without this, position - 1 would wrap around.
        if (position == 0) return 0;
        // Searching from the char before the position keeps a caret at a line's start in place: in
        // "ab\ncd", 3 stays 3.
        size_t lf = s.rfind('\n', position - 1);
        return lf == std::string_view::npos ? 0 : lf + 1;
    }
    ZAND_INVARIANT(false, "unknown text field move kind");
}

// The offsets are those of the last paint and are not checked against the current text; without
// stops the result is 0.
size_t TextField::char_at_x(float x, float y) const {
    const std::vector<CaretStop>& stops = painted.stops;
    float target = x - painted.left;
    // The earlier stop wins a tie.
    auto nearest = [&](auto&& in_row) -> std::optional<size_t> {
        std::optional<size_t> best;
        float best_distance = 0;
        for (size_t i = 0; i < stops.size(); ++i) {
            if (!in_row(i)) continue;
            float distance = std::fabs(stops[i].x - target);
            if (!best || distance < best_distance) {
                best = stops[i].offset;
                best_distance = distance;
            }
        }
        return best;
    };
    const std::vector<uint32_t>& rows = painted.stop_rows;
    if (!rows.empty() && painted.row_height > 0) {
        // Stops without a row number are left out, and no index passes the end of either list.
        size_t counted = std::min(rows.size(), stops.size());
        if (counted == 0) return 0;
        float row_f = std::floor((y - painted.top) / painted.row_height);
        // Taken as the highest row, so row numbers must ascend; points below it count as on it.
        // With top 100 and rows 20 high, y 145 is row 2. The limits are tested before the
        // conversion, which is undefined for floats out of range.
        uint32_t last_row = rows[counted - 1];
        // NaN and negative rows are the first row.
        uint32_t row = !(row_f > 0) ? 0 : row_f >= float(last_row) ? last_row : uint32_t(row_f);
        return nearest([&](size_t i) { return i < counted && rows[i] == row; }).value_or(0);
    }
    // A field on a single row ignores y.
    return nearest([](size_t) { return true; }).value_or(0);
}

} // namespace zand::app
