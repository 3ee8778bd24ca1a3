/*
 * Answers the document's questions about access and limits: how much text may be copied, why an
 * edit must be refused, and which lexer state a line starts in. It also holds the path by which
 * streamed text grows a rope document. The refusals build on each other, a read-only reason coming
 * before limits on large files and on selection size. Appending changes the text first, then the
 * version, then the rows, because the row map is stamped with the new version.
 */
#include "zand-editor/document.h"
#include "zand-editor/lex_state_window.h"
#include "zand-editor/text_access.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

void rope_lines_text(const platform::Rope& rope, uint64_t first, uint64_t end, std::string& out) {
    uint64_t lines = rope.len_lines();
    end = std::min(end, lines);
    if (first >= end) return;
    size_t from = rope.line_to_byte(size_t(first));
    size_t to = end == lines ? rope.len_bytes() : rope.line_to_byte(size_t(end));
    out += rope.slice_bytes(from, to);
}

// Both parts are negated matches, so false marks the closer candidate: a related language, the
// same folder. A candidate without a parent folder counts as being elsewhere, even when
// `origin_folder` is empty too.
UsageFileOrderKey usage_file_order_key(const std::filesystem::path& candidate,
                                       std::string_view origin_language_id,
                                       const std::filesystem::path& origin_folder) {
    std::string name = platform::utf8_lossy(platform::path_file_name(candidate.native()));
    const syntax::Language& language = syntax::language_for_file_name(name);
    std::filesystem::path parent = candidate.parent_path();
    return {!syntax::languages_related(origin_language_id, language.id),
            parent.empty() || parent != origin_folder};
}

ErrorOr<std::optional<std::string>> Document::copy_range_capped(uint64_t start, uint64_t end) const {
    // The size is measured before the read, so an oversized range is never loaded; a range of
    // exactly the limit is still copied.
    if (TRY(m_text.range_byte_len(start, end)) > COPY_RANGE_LIMIT) return std::optional<std::string>();
    return std::optional<std::string>(TRY(m_text.read_range(start, end)));
}

// Several of these conditions can hold at once and the first one wins, so the order decides which
// message the user sees. The last message is the fallback when no other test matched.
std::optional<std::string> Document::readonly_reason() const {
    if (!read_only) return std::nullopt;
    auto reason = [](std::string_view message) { return std::optional<std::string>(message); };
    if (pending) return reason(ZAND_CACHED_MESSAGE("editor-readonly-pending"));
    if (unsupported) return reason(ZAND_CACHED_MESSAGE("editor-readonly-unsupported"));
    if (image_preview || markdown_preview_only || (table_preview && !preview_split))
        return reason(ZAND_CACHED_MESSAGE("editor-readonly-previewing"));
    if (name) return reason(ZAND_CACHED_MESSAGE("editor-readonly-tab"));
    if (encoding.tag == TextEncodingTag::Binary) return reason(ZAND_CACHED_MESSAGE("editor-readonly-binary"));
    if (const LargeText* large = m_text.large(); large && large->line_byte_limit() != UINT64_MAX)
        return reason(ZAND_CACHED_MESSAGE("editor-readonly-long-lines"));
    return reason(ZAND_CACHED_MESSAGE("editor-readonly-not-utf8"));
}

std::optional<std::string> Document::edit_refusal(EditActionKind kind) const {
    if (moves_only(kind)) return std::nullopt;
    if (auto reason = readonly_reason()) return reason;
    auto whole_file = [] {
        return std::optional<std::string>(ZAND_CACHED_MESSAGE("editor-large-whole-file"));
    };
    if (m_text.is_large()) {
        if (kind == EditActionKind::TrimTrailingWhitespace) return whole_file();
        if (kind == EditActionKind::SortLines) {
            uint64_t len = m_text.len_chars();
            // Offsets are clamped to the text before they are turned into lines.
            uint64_t lo = std::min({primary_anchor, primary_head, len});
            uint64_t hi = std::min(std::max(primary_anchor, primary_head), len);
            uint64_t first = m_text.char_to_line(lo), last = m_text.char_to_line(hi);
            // A selection that ends at a line's start does not take that line.
            if (last > first && m_text.line_to_char(last) == hi) --last;
            if (first == last) return whole_file();
        }
    }
    if (kind == EditActionKind::Undo || kind == EditActionKind::Redo) return std::nullopt;
    uint64_t total = 0;
    std::optional<Error> unreadable;
    // `total` carries over between calls, so the limit applies to the sum: of two 10 MiB
    // selections the first passes and the second brings 20 MiB, above 16. A failed read also
    // returns true, which ends the search early, so `unreadable` has to be tested before
    // `refused`.
    auto too_large = [&](const Selection& s) {
        auto bytes = m_text.range_byte_len(s.start(), s.end());
        if (!bytes) {
            unreadable = bytes.error();
            return true;
        }
        total += *bytes;
        return total > EDIT_SELECTION_LIMIT;
    };
    bool refused = too_large(primary());
    if (!refused && others_current())
        refused = std::any_of(selections.others().begin(), selections.others().end(), too_large);
    // A selection of a large file that can't be read can't be edited either:
    // say why now rather than fail halfway.
    if (unreadable)
        return i18n::format_message_current("editor-unreadable-failed",
                                            i18n::MessageArgs().set("error", unreadable->text()));
    if (refused) return std::string(ZAND_CACHED_MESSAGE("editor-selection-too-large-to-edit"));
    return std::nullopt;
}

syntax::LexState Document::lex_state_at(uint64_t line) {
    if (const LargeText* large = m_text.large()) return state_at_large(lex, *large, line);
    return state_at(lex, *m_text.rope(), line, PAINT_LEX_LOOKAHEAD);
}

void Document::append_text(std::string_view appended) {
    if (m_text.is_large() || appended.empty()) return;
    // Both values must be taken before the text changes. The old break count is also the index of
    // the old last line, which the appended text may lengthen.
    uint64_t old_chars = m_text.len_chars();
    uint64_t old_breaks = m_text.len_lines() - 1;
    MUST(m_text.apply_change(old_chars, 0, appended)); // a rope reads nothing: never fails
    // Cuts the lexer states after the old last line, raises the version and
    // logs the change from that line.
    clamp_to_line_count(old_chars);
    extend_rows(old_breaks);
}

void Document::extend_rows(uint64_t old_line_breaks) {
    if (!m_text.rope()) return;
    uint64_t new_last = m_text.len_lines() - 1;
    m_rows.update_wrap_rows(m_text, old_line_breaks, old_line_breaks, new_last);
    // Relies on the version having been raised already; stamping before that would leave the wrap
    // table marked with the older version.
    if (m_rows.has_wrap_table()) m_rows.set_wrap_version(m_version);
    if (!m_rows.folds.empty() || !m_rows.filter_hidden.empty() || !m_rows.hidden().empty())
        m_rows.rebuild_hidden();
    else if (m_rows.rows_dirty())
        m_rows.refresh_cache();
}

} // namespace zand::editor
