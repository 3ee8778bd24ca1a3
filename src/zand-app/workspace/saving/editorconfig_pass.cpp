// The .editorconfig rules a save applies to the text first: line endings,
// trailing blanks and the final newline, as one undoable edit.

#include "zand-app/app/app.h"
#include "zand-app/workspace/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/json.h"
#include "zand-core/diff_apply.h"
#include "zand-core/selection_mapping.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/document.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-platform/utf8.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zand::app {

namespace {

std::string_view ending_text(core::LineEnding ending) {
    switch (ending) {
    case core::LineEnding::CrLf:
        return "\r\n";
    case core::LineEnding::Cr:
        return "\r";
    case core::LineEnding::Lf:
        break;
    }
    return "\n";
}

// One line of the text: its bytes without the terminator, the terminator,
// and the char offset where it starts.
struct PassLine {
    // Both views point into the text given to split_lines, so that string must outlive the lines.
    std::string_view body;
    std::string_view terminator;
    uint64_t first_char = 0;
};

// Returns at least one line, and the last one has an empty terminator. "a\r\nb" gives "a" starting
// at char 0 and "b" at char 3; a text ending in a break gives an empty last piece.
std::vector<PassLine> split_lines(std::string_view text) {
    std::vector<PassLine> lines;
    size_t start = 0;
    uint64_t chars = 0;
    auto count_chars = [&](size_t from, size_t to) {
        // UTF-8 continuation bytes are skipped, so the offsets count characters, as the selections
        // do, and not bytes.
        for (size_t i = from; i < to; ++i)
            if ((uint8_t(text[i]) & 0xC0) != 0x80) ++chars;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        size_t len = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.push_back({text.substr(start, i - start), text.substr(i, len), chars});
        count_chars(start, i + len);
        // The loop's own ++i takes the last step, so the "\n" of a "\r\n" is not seen as a second
        // break.
        i += len - 1;
        start = i + 1;
    }
    lines.push_back({text.substr(start), {}, chars});
    return lines;
}

} // namespace

// Builds the whole new text, then applies only its differences from the old one, so that
// selections can be carried over. The settings are stored before the early returns, so a document
// whose text needs no change still gets them.
void apply_editorconfig_on_save(App& app, editor::Document& doc, const std::filesystem::path& path,
                                bool automatic, bool store) {
    editor::EditorConfigSettings props = editor::editorconfig_for_path(path);
    if (store) doc.editorconfig = props;
    const bool trim = props.trim_trailing_whitespace.value_or(false);
    const bool final_newline = props.insert_final_newline.value_or(false);
    if (!props.end_of_line && !trim && !final_newline) return;
    if (doc.readonly_reason() || doc.text().is_large() || !doc.text().rope()) return;

    const std::string old_text = doc.text().rope()->to_string();
    std::vector<PassLine> lines = split_lines(old_text);

    // Lines holding a caret or a selection, as half-open ranges of line
    // numbers, merged; only an automatic save spares them.
    std::vector<std::pair<uint64_t, uint64_t>> spared;
    if (automatic) {
        auto line_of = [&](uint64_t offset) {
            auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                                       [](uint64_t c, const PassLine& l) { return c < l.first_char; });
            return uint64_t(it - lines.begin()) - 1;
        };
        editor::SelectionSet set = doc.selection_snapshot();
        for (const core::Selection& s : set.selections) {
            uint64_t first = line_of(std::min(s.anchor, s.head));
            uint64_t end = line_of(std::max(s.anchor, s.head)) + 1;
            if (!spared.empty() && first <= spared.back().second)
                spared.back().second = std::max(spared.back().second, end);
            else
                spared.emplace_back(first, end);
        }
        std::ranges::sort(spared);
    }
    auto is_spared = [&](uint64_t line) {
        return std::ranges::any_of(spared, [&](auto& r) { return line >= r.first && line < r.second; });
    };

    std::string new_text;
    // Two spare bytes hold the longest final newline that may be added, "\r\n".
    new_text.reserve(old_text.size() + 2);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view body = lines[n].body;
        if (trim && !is_spared(n))
            while (!body.empty() && (body.back() == ' ' || body.back() == '\t'))
                body.remove_suffix(1);
        new_text += body;
        if (lines[n].terminator.empty()) continue;
        // Without an end_of_line rule, every line keeps its own terminator, so mixed endings stay
        // mixed.
        new_text += props.end_of_line ? ending_text(*props.end_of_line) : lines[n].terminator;
    }
    // The piece after a last terminator is empty: a text ending in one needs
    // none added.
    if (final_newline && !new_text.empty() && new_text.back() != '\n' && new_text.back() != '\r')
        new_text += ending_text(props.end_of_line.value_or(doc.line_ending));
    // Set even when the text turns out unchanged, so line breaks already in the right form still
    // update the document's setting.
    if (props.end_of_line) doc.line_ending = *props.end_of_line;
    if (new_text == old_text) return;

    std::vector<core::TextChange> changes = core::diff_to_changes(old_text, new_text);
    if (changes.empty()) return;
    editor::SelectionSet before = doc.selection_snapshot();
    std::vector<uint64_t> ends;
    // Flattened in pairs: selection i has its anchor at 2 * i and its head at 2 * i + 1, which is
    // how the mapped offsets are read back.
    for (const core::Selection& s : before.selections) {
        ends.push_back(s.anchor);
        ends.push_back(s.head);
    }
    std::vector<uint64_t> mapped = core::remap_selections_through_diff(changes, ends);
    const uint64_t length = platform::utf8_char_count(new_text);
    std::vector<core::Selection> after;
    for (size_t i = 0; i < before.selections.size(); ++i)
        after.push_back({std::min(mapped[2 * i], length), std::min(mapped[2 * i + 1], length)});
    // The normalized list carries its own primary index, so the code below uses normal.primary for
    // it and before.primary only for the old list.
    core::NormalizedSelections normal = core::normalize_selections(std::move(after), before.primary);

    core::EditStep step;
    step.changes = std::move(changes);
    step.primary_before = before.selections.at(before.primary);
    for (size_t i = 0; i < before.selections.size(); ++i)
        if (i != before.primary) step.others_before.push_back(before.selections[i]);
    step.primary_after = normal.selections.at(normal.primary);
    for (size_t i = 0; i < normal.selections.size(); ++i)
        if (i != normal.primary) step.others_after.push_back(normal.selections[i]);
    step.time = core::MonotonicInstant::now();
    // Keeps this edit apart from the user's typing in the undo history.
    step.no_merge = true;
    (void)doc.keep_only_primary_selection();
    // A failed edit is reported but not returned, so the caller goes on to save.
    if (platform::ErrorOr<void> applied = doc.apply_edit(std::move(step)); !applied)
        report_save_failure(app, doc.display_name(), applied.error().text());
}

} // namespace zand::app
