#pragma once
// The theme's colour slots by role. A slot's value is its index in
// `render::Theme::colors`; views read a colour with `theme.color(slot)`.

#include <cstddef>
#include <cstdint>

namespace zand::app {

enum class ThemeSlot : uint8_t {
    // The window background: the frame's clear colour; its luminance picks the
    // text coverage curve.
    Background = 0,
    // The sidebar's rows.
    PanelBackground = 1,
    // The top bar, the editor area, the preview pane and text fields.
    EditorBackground = 2,
    // Floating boxes, popups, menus and cards.
    PopupBackground = 3,
    // A closing tab that was active.
    ActiveTabFill = 4,
    // The active tab in a theme's preview card.
    TabHighlight = 5,
    // The settings page's cards.
    CardBackground = 6,
    // Dividers at rest (the preview pane, quick open, tables).
    Divider = 7,
    // The one-pixel ring of raised boxes.
    BoxRing = 8,
    // The soft shadow under raised boxes.
    BoxShadow = 9,
    TabSeparator = 10,
    // The wash that dims what lies under an overlay.
    Scrim = 11,
    // Text; icons when hovered or selected.
    Text = 12,
    // Secondary text; icons at rest.
    TextSecondary = 13,
    // Dim text: versions, section headers, paths, chevrons.
    TextDim = 14,
    // Text and icons on a strong fill.
    TextOnAccent = 15,
    Accent = 16,
    // Solid fills in the accent's hue: badges, primary buttons.
    AccentStrong = 17,
    // Error texts and the close button's hover fill; removed lines' token colour.
    Error = 18,
    Warning = 19,
    // The status bar's notices.
    NoticeText = 20,
    HoverFill = 21,
    // A list's selection while the list has the focus.
    SelectionFocused = 22,
    // Pressed or current fills: pills, the current view mode, an open menu's item.
    PressedFill = 23,
    SelectionUnfocused = 24,
    // A switch's track when off, and its knob.
    ToggleTrack = 25,
    ToggleKnob = 26,
    // Faint lines and fills: separators, table grids, rules.
    Separator = 27,
    FolderIcon = 28,
    LineNumber = 29,
    LineNumberActive = 30,
    CurrentLine = 31,
    // Selected text in the editor, in fields and in previews.
    TextSelection = 32,
    TextSelectionUnfocused = 33,
    Cursor = 34,
    IndentGuide = 35,
    IndentGuideActive = 36,
    MatchHighlight = 37,
    MatchCurrent = 38,
    BracketMatch = 39,
    WordHighlight = 40,
    ScrollbarThumb = 41,
    OccurrenceMark = 42,
    CaretMark = 43,
    ScrollbarThumbHover = 44,
    // Files dragged from outside over their drop target.
    DropHighlight = 45,
    ModifiedDot = 46,
    GitModified = 47,
    GitAdded = 48,
    GitDeleted = 49,
    GitConflict = 50,
    // Three ramps of four shades for changes: modified, added, deleted. Each
    // runs: row background and connector fill (a conflict's side); change
    // inside a line (a conflict's header); connector edge and the line marking
    // an empty side; scrollbar and gutter marker.
    ModifiedFill = 51,
    ModifiedHeader = 52,
    ModifiedStrong = 53,
    ModifiedMark = 54,
    AddedFill = 55,
    AddedHeader = 56,
    AddedStrong = 57,
    AddedMark = 58,
    DeletedFill = 59,
    DeletedHeader = 60,
    DeletedStrong = 61,
    DeletedMark = 62,
    // Ten pairs of badge background and letter colour.
    BadgeFirst = 63,
    // The text colours of the token kinds, plain text first; each named for
    // the first kind that takes it.
    TokenFirst = 83,
    TokenKeyword = 84,
    TokenBuiltin = 85,
    TokenString = 86,
    TokenEscape = 87,
    TokenComment = 88,
    TokenCall = 89,
    TokenAnnotation = 90,
    TokenKey = 91,
    // The sixteen terminal colours, normal then bright.
    TerminalFirst = 92,
};

// The slot `offset` places on within a run (badge pairs, token and terminal
// colours, change ramps).
constexpr ThemeSlot operator+(ThemeSlot first, size_t offset) { return ThemeSlot(size_t(first) + offset); }

} // namespace zand::app
