#pragma once
// DocumentText: a document's text, a rope, or a LargeText over a file above
// 16 MiB. Every text query dispatches on the form.
//
// Positions are char offsets; lines count from 0. Rope lines end at LF, CR LF
// or a lone CR; large-text lines end at LF alone (a CR before it belongs to
// the line for offsets and is dropped from the line's text).
//
// A large text reads its file, and reads can fail. The queries that views use
// to show and move (lines, positions, slice_string) answer what they can
// then: the start of the piece for a position, an empty text for a line or a
// slice. Whatever copies or saves text uses read_range, range_byte_len and
// removed_text, which return the error; an edit that cannot read leaves the
// text as it was and returns the error.
//
// Threads: the const methods may run on several threads at once while no
// edit runs (see LargeText); the rest need the text to themselves.

#include "zand-core/text_change.h"
#include "zand-editor/large_text.h"
#include "zand-editor/rope_line_walk.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zand::editor {

using zand::platform::Rope;

using core::RemovedText;
using core::TextChange;

struct TextEditTarget;

// All lines of a text joined by single LFs whatever their breaks, and the
// char offset in the document at which each line starts.
struct JoinedLines {
    std::string text;
    std::vector<uint64_t> line_starts;
};

// One change as applied, in the convention of change lists (text_change.h):
// `removed` chars at `at` become `inserted`, or the held text `restored`
// when set (an undo putting back what a change took out).
struct TextEditSpec {
    uint64_t at = 0;
    uint64_t removed = 0;
    std::string_view inserted;
    const RemovedText* restored = nullptr;
};

// Removals up to this many bytes are kept as a copy; longer ones are held in
// the text's own form (a rope slice, or the large text's pieces).
inline constexpr uint64_t COPIED_REMOVAL_BYTES = 4096;

class DocumentText {
  public:
    DocumentText() = default;
    explicit DocumentText(Rope rope) : m_text(std::move(rope)) {}
    explicit DocumentText(std::unique_ptr<LargeText> large) : m_text(std::move(large)) {}

    bool is_large() const { return std::holds_alternative<std::unique_ptr<LargeText>>(m_text); }
    // The form's own record; null for the other form.
    const Rope* rope() const { return std::get_if<Rope>(&m_text); }
    const LargeText* large() const;
    LargeText* large();

    uint64_t len_chars() const;
    // Line breaks + 1.
    uint64_t len_lines() const;
    // The line holding a char; offsets at or past the end give the last line.
    uint64_t char_to_line(uint64_t char_offset) const;
    // The first char of a line; lines past the last are clamped to it.
    uint64_t line_to_char(uint64_t line) const;
    // A line's text without its line break (large: lossy, cut at 16 MiB when
    // the file has longer lines).
    std::string line_text(uint64_t line) const;
    // Chars of a line without its line break.
    uint64_t line_len_chars(uint64_t line) const;
    // The text of chars [start, end), clamped to the text, for views.
    std::string slice_string(uint64_t start, uint64_t end) const;
    // The same for copying and saving: a failed read is an error.
    ErrorOr<std::string> read_range(uint64_t start, uint64_t end) const;
    // UTF-8 bytes of chars [start, end); 0 when empty or reversed.
    ErrorOr<uint64_t> range_byte_len(uint64_t start, uint64_t end) const;
    // Chars [start, end), clamped, held for undo (see COPIED_REMOVAL_BYTES).
    ErrorOr<RemovedText> removed_text(uint64_t start, uint64_t end) const;

    // `removed` chars at `at` become `inserted`; both clamped to the text.
    ErrorOr<void> apply_change(uint64_t at, uint64_t removed, std::string_view inserted);
    // Changes in sequence, each clamped as a single change is. A list whose
    // changes run one way goes in one pass (the rope's bulk edit, the large
    // text's batch); an interleaved one change by change.
    ErrorOr<void> apply_change_list(std::span<const TextEditSpec> changes);
    // A change list applied, and reverted (its changes undone in reverse
    // order, each putting back its removed text).
    ErrorOr<void> apply_changes(std::span<const TextChange> changes);
    ErrorOr<void> revert_changes(std::span<const TextChange> changes);

    // The target forms (text_edit_target.h): the text changes and the folds,
    // the wrap table and the bookmarks follow it. A list goes change by change
    // when any of those exist, else in one batch.
    static ErrorOr<void> apply_changes(TextEditTarget& target, std::span<const TextChange> changes);
    static ErrorOr<void> apply_change(TextEditTarget& target, uint64_t at, uint64_t removed,
                                      std::string_view inserted);
    // Undoes a change list applied before: its changes reverted in reverse
    // order, the removed texts put back (a batch without copies when nothing
    // line-based follows the text).
    static ErrorOr<void> revert_changes(TextEditTarget& target, std::span<const TextChange> changes);

    // The offset of a column (in chars) of a line: the line clamped to the
    // last, the column to the line's text (before its break).
    uint64_t offset_of(uint64_t line, uint64_t column) const;
    // Lines from `first_line` on, each line's text (without its break, cut at
    // `byte_limit` on a char boundary) to `visitor` until it stops or the
    // lines run out; nothing when `first_line` is past the last line. A rope
    // splits at its own breaks, a large text at LF (large_line_scan.h).
    template <class Visitor>
    void visit_lines(uint64_t first_line, uint64_t byte_limit, Visitor& visitor) const {
        if (const LargeText* t = large())
            visit_large_lines(*t, first_line, byte_limit, visitor);
        else
            visit_rope_lines(*rope(), first_line, byte_limit, visitor);
    }
    // The lines a char range covers, half-open [first, end): the ends in
    // either order, clamped to the text; an empty range gives its one line.
    std::pair<uint64_t, uint64_t> line_span(uint64_t a, uint64_t b) const;
    // A bracket next to `offset` (the one before it first) and its match, as
    // an ordered char range; each char looked at costs one of `budget`.
    std::optional<std::pair<uint64_t, uint64_t>> matching_bracket(uint64_t offset, uint64_t budget) const;
    // The char at an offset; none at or past the end. A large text reads it
    // from its line, where an offset inside a line break reads as LF.
    std::optional<char32_t> char_at(uint64_t offset) const;
    // The nearest "(", "[" or "{" before `offset` that no closer between
    // them matches, walking back across lines; none when the text or the
    // budget (one step per char looked at) runs out first. Brackets in
    // strings and comments count.
    std::optional<uint64_t> enclosing_open_bracket(uint64_t offset, uint64_t budget) const;
    // A line from its first char to the next line's first char (the text's
    // end for the last line); lines past the last are clamped to it.
    std::pair<uint64_t, uint64_t> line_range_with_break(uint64_t line) const;
    // The same range as the pointer's line selection and whole-line copy ask
    // for it: a line below the line count, with its break.
    std::pair<uint64_t, uint64_t> line_char_range(uint64_t line) const;
    // Every line without its break, joined by "\n" (large: lines cut at the
    // line limit, a CR at the very end of the text kept), for searches that
    // span lines; the k-th LF of the joined text ends line k.
    JoinedLines joined_line_text() const;

    // UTF-16 code units before an offset (clamped to the text), a CR LF pair
    // counting as one: the positions tools that count UTF-16 units with
    // normalised line breaks expect.
    uint64_t utf16_offset(uint64_t char_offset) const;

  private:
    std::variant<Rope, std::unique_ptr<LargeText>> m_text;
};

// One replacement of a replace-all: chars [start, end) become `text`.
struct Replacement {
    uint64_t start = 0; // chars
    uint64_t end = 0;
    std::string text;
};

// The changes of a replace-all, walked from the last replacement to the first
// (ascending input gives descending, non-overlapping changes). A range above
// the limit (64 MiB of UTF-8) sets `too_long` and ends the walk; a failed
// read ends it with error() set.
class SelectionTextsLimited {
  public:
    SelectionTextsLimited(const DocumentText& text, std::span<const Replacement> replacements, bool& too_long,
                          uint64_t limit = LARGE_REPLACE_LIMIT)
        : m_text(text), m_replacements(replacements), m_next(replacements.size()), m_too_long(too_long),
          m_limit(limit) {}
    std::optional<TextChange> next();
    const std::optional<Error>& error() const { return m_error; }

  private:
    const DocumentText& m_text;
    std::span<const Replacement> m_replacements;
    size_t m_next;
    bool& m_too_long;
    uint64_t m_limit;
    std::optional<Error> m_error;
};

} // namespace zand::editor
