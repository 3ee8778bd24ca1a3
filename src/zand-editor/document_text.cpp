/*
 * Answers questions about a document's text and edits it, whether the text is a rope or a
 * LargeText. Queries clamp their positions and pass them to whichever form is held. Edits come
 * together in apply_change_list: apply_change, apply_changes and revert_changes only translate
 * their input into TextEditSpecs. That method first resolves the inserted texts, then tries to put
 * the changes into one sorted pass, and otherwise works through them in sequence.
 * SelectionTextsLimited uses the const queries to turn replacements into changes, last one first,
 * and changes no text itself.
 */
#include "zand-editor/document_text.h"

#include "zand-core/change_list.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <deque>

namespace zand::editor {

using namespace zand::platform;

// Null means the text is a rope, which is also what a default-built DocumentText holds, since Rope
// is the variant's first alternative. The other methods test this pointer and take rope() as
// non-null when it is null.
const LargeText* DocumentText::large() const {
    auto* large = std::get_if<std::unique_ptr<LargeText>>(&m_text);
    return large ? large->get() : nullptr;
}

LargeText* DocumentText::large() {
    auto* large = std::get_if<std::unique_ptr<LargeText>>(&m_text);
    return large ? large->get() : nullptr;
}

uint64_t DocumentText::len_chars() const {
    if (const LargeText* t = large()) return t->len_chars();
    return rope()->len_chars();
}

uint64_t DocumentText::len_lines() const {
    if (const LargeText* t = large()) return t->len_lines();
    return rope()->len_lines();
}

uint64_t DocumentText::char_to_line(uint64_t char_offset) const {
    if (const LargeText* t = large()) {
        // When the lookup gives no line, the answer is the line at which the piece holding the
        // offset starts, so a view gets a nearby line instead of an error.
        auto line = t->char_to_line(char_offset);
        return line ? *line : t->piece_start_of_char(char_offset).second;
    }
    return rope()->char_to_line(size_t(char_offset));
}

uint64_t DocumentText::line_to_char(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) {
        auto pos = t->line_to_char(line);
        return pos ? pos->char_offset : t->piece_start_of_line(line);
    }
    return rope()->line_to_char(size_t(line));
}

std::string DocumentText::line_text(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) return t->read_line(line).value_or(std::string());
    return rope()->line_string(size_t(line));
}

uint64_t DocumentText::line_len_chars(uint64_t line) const {
    line = std::min(line, len_lines() - 1);
    if (const LargeText* t = large()) return t->line_len_chars(line).value_or(0);
    return rope()->line_len_chars(size_t(line));
}

std::string DocumentText::slice_string(uint64_t start, uint64_t end) const {
    return read_range(start, end).value_or(std::string());
}

ErrorOr<std::string> DocumentText::read_range(uint64_t start, uint64_t end) const {
    // The end is clamped first and the start then against it, so a reversed or overlong range
    // becomes empty. In a text of 10 chars, 12 to 20 becomes 10 to 10, and 8 to 3 becomes 3 to 3.
    end = std::min(end, len_chars());
    start = std::min(start, end);
    if (const LargeText* t = large()) return t->range_to_string(start, end);
    return rope()->slice_string(size_t(start), size_t(end));
}

ErrorOr<uint64_t> DocumentText::range_byte_len(uint64_t start, uint64_t end) const {
    // This test comes before any clamping and touches no text, so an empty or reversed range
    // cannot fail. Only the rope path clamps here; a large text gets the range as it was passed.
    if (start >= end) return uint64_t(0);
    if (const LargeText* t = large()) return t->range_byte_len(start, end);
    const Rope& r = *rope();
    end = std::min<uint64_t>(end, r.len_chars());
    start = std::min(start, end);
    return uint64_t(r.char_to_byte(size_t(end)) - r.char_to_byte(size_t(start)));
}

ErrorOr<RemovedText> DocumentText::removed_text(uint64_t start, uint64_t end) const {
    end = std::min(end, len_chars());
    start = std::min(start, end);
    // The size is measured before anything is read, so a long removal is never copied out as a
    // string. Exactly 4096 bytes still counts as short.
    if (TRY(range_byte_len(start, end)) <= COPIED_REMOVAL_BYTES)
        return RemovedText(TRY(read_range(start, end)));
    if (const LargeText* t = large()) {
        std::shared_ptr<const core::HeldText> held = TRY(t->hold_range(start, end));
        return RemovedText(std::move(held));
    }
    return RemovedText(rope()->slice(size_t(start), size_t(end)));
}

namespace {

// A rope insertion this long becomes a rope of its own first.
constexpr size_t OWN_ROPE_BYTES = 64 * 1024;

// What one change puts in, in the form the text takes it in.
struct Resolved {
    // At most one of the three is filled, and with none filled the change only removes. All of
    // them are borrowed: they point into the caller's specs, a held text, or the `storage` and
    // `ropes` of apply_change_list, which must outlive the edit.
    std::string_view text;
    const Rope* rope = nullptr;
    std::span<const LargePiece> pieces;
};

// Resolves every change's inserted text before the text is touched, so a
// held text that cannot be read fails the edit before it starts. Texts read
// for the purpose live in `storage`; a large text put into a rope is made a
// rope of its own in `ropes` first, so it is checked and counted only once.
ErrorOr<std::vector<Resolved>> resolve_inserts(std::span<const TextEditSpec> changes, const LargeText* large,
                                               std::deque<std::string>& storage, std::deque<Rope>& ropes) {
    std::vector<Resolved> out;
    out.reserve(changes.size());
    for (const TextEditSpec& c : changes) {
        Resolved r;
        const RemovedText* held = c.restored;
        if (!held && !large && c.inserted.size() >= OWN_ROPE_BYTES) {
            // A deque that grows at its end leaves its elements where they are, so this pointer,
            // like the views into `storage`, stays valid while later changes are resolved. A
            // vector could move them.
            r.rope = &ropes.emplace_back(c.inserted);
        } else if (!held) {
            r.text = c.inserted;
        } else if (const std::string* s = held->string()) {
            r.text = *s;
        } else if (held->rope() && !large) {
            r.rope = held->rope();
        } else if (auto* pieces = dynamic_cast<const LargeRemovedPieces*>(held->held());
                   pieces && large && large->holds(*pieces)) {
            // Pieces are reused only when this same large text confirms that it holds them;
            // otherwise the held text takes the branch below and is put back as a string.
            r.pieces = pieces->pieces();
        } else {
            // Held in the other form's way: put back as text.
            storage.push_back(TRY(held->to_string()));
            r.text = storage.back();
        }
        out.push_back(r);
    }
    return out;
}

uint64_t inserted_chars(const TextEditSpec& c) {
    return c.restored ? c.restored->len_chars() : utf8_char_count(c.inserted);
}

} // namespace

ErrorOr<void> DocumentText::apply_change(uint64_t at, uint64_t removed, std::string_view inserted) {
    // The span covers this one local, which lives until the call returns.
    const TextEditSpec change{at, removed, inserted, nullptr};
    return apply_change_list({&change, 1});
}

ErrorOr<void> DocumentText::apply_change_list(std::span<const TextEditSpec> changes) {
    if (changes.empty()) return {};
    LargeText* t = large();
    if (changes.size() == 1 && !t && !changes[0].restored && changes[0].inserted.size() < OWN_ROPE_BYTES) {
        // One short change of a rope, as a typed char is: straight to the
        // rope, without the lists that order a batch.
        const TextEditSpec& c = changes[0];
        // The inserted length is given as 0 because only the clamped position and removed length
        // are used from the result.
        const core::ChangeExtent e = core::clamp_change({c.at, c.removed, 0}, len_chars());
        const Rope::Edit edit{size_t(e.at), size_t(e.at + e.removed), c.inserted, nullptr};
        std::get<Rope>(m_text).apply_edits({&edit, 1});
        return {};
    }
    std::deque<std::string> storage;
    std::deque<Rope> ropes;
    // The one step here that reads held texts runs before any edit, so an error returned from it
    // leaves the text untouched.
    std::vector<Resolved> inserts = TRY(resolve_inserts(changes, t, storage, ropes));
    std::vector<core::ChangeExtent> extents;
    extents.reserve(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        const TextEditSpec& c = changes[i];
        // A rope built in resolve_inserts already knows its char count, so a long insertion is not
        // scanned again. Restored text gives its own count.
        const bool own_rope = inserts[i].rope && !c.restored;
        extents.push_back({c.at, c.removed, own_rope ? inserts[i].rope->len_chars() : inserted_chars(c)});
    }

    // No value means that the changes cannot be put into one ordered pass. When they can, the
    // sorted order may differ from the list's, so e.change leads back to the insert that belongs
    // to each edit.
    if (auto sorted = core::sorted_edits_of(extents, len_chars())) {
        if (t) {
            std::vector<LargeEdit> edits;
            edits.reserve(sorted->size());
            for (const core::SortedEdit& e : *sorted)
                edits.push_back({e.start, e.end, inserts[e.change].text, inserts[e.change].pieces});
            return t->apply_sorted_edits(edits);
        }
        std::vector<Rope::Edit> edits;
        edits.reserve(sorted->size());
        for (const core::SortedEdit& e : *sorted)
            edits.push_back({size_t(e.start), size_t(e.end), inserts[e.change].text, inserts[e.change].rope});
        std::get<Rope>(m_text).apply_edits(edits);
        return {};
    }

    // Interleaved: one change at a time, each clamped as a single change.
    uint64_t len = len_chars();
    // Gathers a large text's edits so that they are handed over in a single call after the loop,
    // while a rope is edited inside it.
    std::vector<LargeEdit> in_order;
    for (size_t i = 0; i < changes.size(); ++i) {
        core::ChangeExtent c = core::clamp_change(extents[i], len);
        // Each change is clamped to the length its predecessors leave. The removed count never
        // exceeds `len` after clamping, so subtracting first cannot wrap: 10 chars with 4 removed
        // and 1 inserted leave 7 for the next change.
        len = len - c.removed + c.inserted;
        if (t) {
            in_order.push_back({c.at, c.at + c.removed, inserts[i].text, inserts[i].pieces});
            continue;
        }
        Rope& rope = std::get<Rope>(m_text);
        // Removal comes first because the insertion goes to the same offset and would push the
        // chars to be removed along.
        rope.remove(size_t(c.at), size_t(c.at + c.removed));
        if (inserts[i].rope)
            rope.insert(size_t(c.at), *inserts[i].rope);
        else
            rope.insert(size_t(c.at), inserts[i].text);
    }
    if (t) return t->apply_edits_in_order(in_order);
    return {};
}

ErrorOr<void> DocumentText::apply_changes(std::span<const TextChange> changes) {
    std::vector<TextEditSpec> specs;
    specs.reserve(changes.size());
    // Only the length of the removed text matters going forward. The specs view the strings in
    // `changes`, which must stay alive during the call.
    for (const TextChange& c : changes)
        specs.push_back({c.offset, c.removed.len_chars(), c.inserted, nullptr});
    return apply_change_list(specs);
}

ErrorOr<void> DocumentText::revert_changes(std::span<const TextChange> changes) {
    std::vector<TextEditSpec> specs;
    specs.reserve(changes.size());
    // Later changes were made in the text that earlier ones left, so the walk runs backwards to
    // meet each offset in the text it was written for. A change at 5 that turned "ab" into "xyz"
    // becomes 3 chars at 5 replaced by the held "ab".
    for (size_t i = changes.size(); i-- > 0;) {
        const TextChange& c = changes[i];
        specs.push_back({c.offset, utf8_char_count(c.inserted), {}, &c.removed});
    }
    return apply_change_list(specs);
}

std::optional<TextChange> SelectionTextsLimited::next() {
    if (m_next == 0) return std::nullopt;
    // m_next counts the replacements still to come, so zero ends the walk, and the exits below set
    // it to zero to make later calls return nothing. Going from the back keeps the remaining
    // offsets valid if each change is applied as it is produced.
    const Replacement& r = m_replacements[--m_next];
    // Measuring comes before removed_text, so a range above the limit is not fetched. A failed
    // measurement is not taken as too long; it is passed on as the error below.
    auto bytes = m_text.range_byte_len(r.start, r.end);
    if (bytes && *bytes > m_limit) {
        m_too_long = true;
        m_next = 0;
        return std::nullopt;
    }
    ErrorOr<RemovedText> removed =
        bytes ? m_text.removed_text(r.start, r.end) : std::unexpected(bytes.error());
    if (!removed) {
        m_error = std::move(removed).error();
        m_next = 0;
        return std::nullopt;
    }
    return TextChange{.removed = std::move(*removed), .inserted = r.text, .offset = r.start};
}

} // namespace zand::editor
