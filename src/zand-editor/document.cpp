/*
 * Creates documents and keeps their derived state in step: language, preview mode, bookmarks,
 * lexer states, change log and wrapped rows. The version number ties these together, rising with a
 * language change or an edit, and the wrap table remembers the version it fits. After an edit
 * clamp_to_line_count cuts what no longer holds from the changed line on, and refresh_wrap_rows
 * rebuilds the wrap table only when its width, tab width or version differs.
 */
#include "zand-editor/document.h"

#include "zand-core/rope_slice.h"
#include "zand-editor/preview_paths.h"
#include "zand-editor/rope_line_walk.h"
#include "zand-platform/path_components.h"
#include "zand-platform/utf8.h"

#include <algorithm>

namespace zand::editor {

Document Document::new_document(uint64_t id, Rope text) {
    return new_document(id, DocumentText(std::move(text)));
}

Document Document::new_document(uint64_t id, DocumentText text) {
    Document doc;
    doc.m_text = std::move(text);
    doc.lex = syntax::LexStateCache::new_cache(syntax::language_for_file_name(""));
    doc.id = id;
    return doc;
}

Document Document::new_pending(uint64_t id, std::filesystem::path path) {
    Document doc = new_document(id, Rope());
    // The text is still empty, so only the name can tell the language; an empty name or one that
    // is not valid UTF-8 keeps the default.
    if (auto name = platform::path_file_name(path.native()); !name.empty() && platform::utf8_is_valid(name))
        doc.detect_language(name);
    doc.path = std::move(path);
    doc.read_only = true;
    doc.pending = true;
    return doc;
}

void Document::take_place_of(const Document& old) {
    id = old.id;
    // The sum is above both versions, so nothing stored for either document passes as current: 7
    // and 2 give 10.
    m_version = old.m_version + m_version + 1;
}

std::string Document::display_name() const {
    if (name) return *name;
    if (path) {
        if (auto file_name = platform::path_file_name(path->native()); !file_name.empty())
            return platform::utf8_lossy(file_name);
    }
    return "untitled";
}

std::optional<PreviewKind> Document::preview_kind() const {
    if (unsupported || name || m_text.is_large() || !path) return std::nullopt;
    if (is_svg_path(*path)) return PreviewKind::Svg;
    if (is_markdown_path(*path)) return PreviewKind::Markdown;
    if (is_table_path(*path)) return PreviewKind::Table;
    return std::nullopt;
}

PreviewMode Document::preview_mode() const {
    if (!preview_kind()) return PreviewMode::Source;
    if (image_preview || markdown_preview_only || (table_preview && !preview_split)) return PreviewMode::Preview;
    return preview_split ? PreviewMode::Split : PreviewMode::Source;
}

bool Document::set_preview_mode(PreviewMode mode) {
    std::optional<PreviewKind> kind = preview_kind();
    if (!kind) return false;
    // Leave the preview-only state first, so read_only is what it was before.
    if (image_preview || markdown_preview_only || (table_preview && !preview_split)) {
        image_preview.reset();
        markdown_preview_only = false;
        read_only = read_only_saved;
    }
    // Cleared only after the test above, which reads both table_preview and preview_split.
    table_preview.reset();
    preview_split = mode == PreviewMode::Split;
    auto new_table = [&] { table_preview = TablePreview{TableLoading{}, m_version, {}}; };
    switch (mode) {
    case PreviewMode::Source:
        break;
    case PreviewMode::Split:
        if (*kind == PreviewKind::Table) new_table();
        break;
    case PreviewMode::Preview:
        // Saved for every kind, Markdown included, because leaving a preview-only state always
        // restores it.
        read_only_saved = read_only;
        switch (*kind) {
        case PreviewKind::Markdown:
            // The Markdown preview edits the text, so it stays writable.
            markdown_preview_only = true;
            break;
        case PreviewKind::Svg:
            read_only = true;
            image_preview = ImagePreviewPending{};
            break;
        case PreviewKind::Table:
            read_only = true;
            new_table();
            break;
        }
        break;
    }
    return true;
}

bool Document::text_is_interactive() const {
    if (markdown_preview_only) return true;
    return !unsupported && !image_preview && !diff_tab && !log_tab && (!table_preview || preview_split);
}

// Unlike text_is_interactive this is false for the Markdown-only preview and for large texts.
// refresh_wrap_rows relies on the latter before it dereferences the rope.
bool Document::shows_source_text() const {
    return !m_text.is_large() && !unsupported && !image_preview && !diff_tab && !log_tab &&
           !markdown_preview_only && (!table_preview || preview_split);
}

void Document::set_language(const syntax::Language& language) {
    lex = syntax::LexStateCache::new_cache(language);
    m_version += 1;
}

bool Document::toggle_bookmark() {
    uint64_t line = m_text.char_to_line(std::min(primary_head, m_text.len_chars()));
    // The list stays sorted and free of repeats, as a new line goes in where the search ended. The
    // result tells whether the line is now bookmarked.
    auto it = std::lower_bound(bookmarks.begin(), bookmarks.end(), line);
    if (it != bookmarks.end() && *it == line) {
        bookmarks.erase(it);
        return false;
    }
    bookmarks.insert(it, line);
    return true;
}

void Document::detect_language(std::string_view file_name) {
    std::string first_line;
    if (const Rope* rope = m_text.rope()) {
        // Slicing first avoids copying a very long line whole.
        auto line = core::RopeSlice::line(*rope, 0, platform::LineBreak::Kept);
        first_line = line.sub(0, DETECT_LINE_CHARS).to_string();
    } else {
        first_line = m_text.line_text(0);
        // The limit counts chars, so it is turned into a byte offset that does not split one.
        first_line.resize(platform::utf8_char_to_byte(first_line, DETECT_LINE_CHARS));
    }
    set_language(syntax::language_for_file(file_name, first_line));
}

void Document::clamp_to_line_count(uint64_t offset) {
    uint64_t line = m_text.char_to_line(std::min(offset, m_text.len_chars()));
    // The state at the start of `line` still holds; later ones may not.
    if (lex.states.size() > line + 1) lex.states.resize(size_t(line + 1));
    if (line < lex.window_start)
        lex.window.clear();
    else if (lex.window.size() > line - lex.window_start + 1)
        lex.window.resize(size_t(line - lex.window_start + 1));
    m_version += 1;
    change_log.push_back({m_version, line});
    // Only the newest entries stay, so a reader further behind than the log reaches cannot catch
    // up from it.
    if (change_log.size() > CHANGE_LOG_CAPACITY) change_log.pop_front();
    // This marks the wrap table as current, and refresh_wrap_rows will then not rebuild it, so its
    // entries must already match the edited text.
    if (m_rows.has_wrap_table()) m_rows.set_wrap_version(m_version);
    if (!m_rows.folds.empty() || !m_rows.filter_hidden.empty() || !m_rows.hidden().empty())
        m_rows.rebuild_hidden();
    else if (m_rows.rows_dirty())
        m_rows.refresh_cache();
    // A table shown beside the text no longer shows it: it is read again.
    if (table_preview) table_preview->source = TableLoading{};
}

bool Document::refresh_wrap_rows(SoftWrap wrap, uint64_t width, uint64_t tab_width) {
    // A table shows aligned cells, which are never wrapped.
    if (wrap == SoftWrap::Off || !shows_source_text() || build_table_layout(tab_width)) {
        if (m_rows.has_wrap_table()) m_rows.drop_wrap_table();
        return false;
    }
    if (m_rows.has_wrap_table() && m_rows.wrap_width() == width && m_rows.wrap_tab_width() == tab_width &&
        m_rows.wrap_version() == m_version)
        return true;
    // Built aside and installed in one call with the width, tab width and version that the check
    // above compares.
    std::vector<WrapEntry> table;
    auto record = [&](uint64_t line, uint64_t, std::string_view line_text) {
        record_line_wrap(line, line_text, width, tab_width, table);
        return ScanStep::Continue;
    };
    visit_rope_lines(*m_text.rope(), 0, WRAP_LINE_BYTE_LIMIT, record);
    m_rows.set_wrap_table(std::move(table), width, tab_width, m_version);
    return true;
}

} // namespace zand::editor
