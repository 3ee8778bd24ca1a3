#pragma once
// The input box behind every text input of a window: range replacement with
// undo, typed and pasted text, caret moves by grapheme, word and line, a
// history of submitted texts, and where the last paint put its caret stops.
// Positions are byte offsets into the UTF-8 text, always on char
// boundaries. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

enum class CharClass : uint8_t { Word, Blank, Other };
enum class MoveKind : uint8_t { Grapheme, Word, Line };

// Which chars may enter a field.
enum class CharFilter : uint8_t {
    Any,
    // The go-to-line prompt: digits and ":".
    LineNumber,
    // Git reference names: no white space and none of ~ ^ : ? * [ \.
    RefName,
};
bool char_filter_accepts(CharFilter filter, char32_t c);

struct FieldSnapshot {
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;
};

struct FieldHistory {
    static constexpr size_t MAX_ENTRIES = 50;
    // Oldest first; never empty strings, never two equal.
    std::vector<std::string> entries;
    std::optional<size_t> browse;
    // Remembers a submitted text as the newest entry; ends browsing.
    void push(std::string_view text);
};

struct CaretStop {
    size_t offset = 0;
    float x = 0;
};

// Written by the field painter, read by `TextField::char_at_x`.
struct FieldLayout {
    std::vector<CaretStop> stops;
    // One per stop for a field painted on several rows; else empty.
    std::vector<uint32_t> stop_rows;
    std::optional<std::string> measured_text;
    float measured_font_size = 0;
    float left = 0;
    float top = 0;
    float row_height = 0;
    // How far a single-line painter shifted the text left; kept between
    // frames so that the text stays put while the caret moves in view.
    float scroll = 0;
};

// The class of a grapheme by its first char.
CharClass char_class_at(std::string_view grapheme);

struct TextField {
    static constexpr size_t MAX_UNDO = 100;
    static constexpr size_t MAX_UNDO_BYTES = 1'048'576;

    FieldHistory history;
    FieldLayout painted;
    std::string text;
    std::vector<FieldSnapshot> undo_stack;
    std::vector<FieldSnapshot> redo_stack;
    CharFilter char_filter = CharFilter::Any;
    size_t caret = 0;
    size_t anchor = 0;
    bool accepts_line_breaks = false;
    bool last_edit_was_typing = false;

    size_t selection_start() const { return caret < anchor ? caret : anchor; }
    size_t selection_end() const { return caret < anchor ? anchor : caret; }
    bool has_selection() const { return caret != anchor; }
    std::string_view selected_text() const;

    // Replaces the selection; false when there was nothing to change.
    bool replace_range(std::string_view replacement, bool typing);
    // Typed or pasted text, cleaned for the field; false when nothing was left.
    bool insert_text(std::string_view typed);
    // Replaces everything and selects it; false when the text was already it.
    bool set_text(std::string_view replacement);
    void select_all();
    bool undo();
    bool redo();
    // Loads the older or newer history entry; true when the text changed.
    bool history_step(bool older);
    // Where a caret move from `position` lands.
    size_t move_target(size_t position, MoveKind kind, bool forward) const;
    // The nearest caret stop of the last paint to a point.
    size_t char_at_x(float x, float y) const;
    // `offset` clamped to the text and moved back to a char boundary.
    size_t clamp_to_char(size_t offset) const;
    // Aborts unless caret and anchor are on char boundaries of the text.
    void check_invariant() const;

    // A primary-button press at a point of the window's focused field.
    static void click_at(App& app, float x, float y);
};

} // namespace zand::app
