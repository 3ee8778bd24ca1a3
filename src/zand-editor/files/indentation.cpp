/*
 * Guesses a document's indentation from its first lines and combines the guess with the user's
 * choice, the .editorconfig settings and the language default. The scan gathers votes in one
 * IndentVote, and the decision is taken once it is over. The Document getters work out their
 * answer anew at each call, so a changed setting counts at once.
 */
#include "zand-editor/files/indentation.h"

#include "zand-editor/document.h"

#include <algorithm>

namespace zand::editor {

ScanStep IndentVote::operator()(uint64_t line, uint64_t, std::string_view text) {
    return indent_vote_line(*this, line, text) ? ScanStep::Stop : ScanStep::Continue;
}

bool indent_vote_line(IndentVote& vote, uint64_t line, std::string_view text) {
    if (line >= INDENT_VOTE_LINES) return true;
    vote.lines_seen += 1;
    size_t n = 0;
    while (n < text.size() && (text[n] == ' ' || text[n] == '\t'))
        ++n;
    if (n == text.size()) return false; // empty or blank: no vote, the previous line stays
    if (n > 0) {
        std::string_view blanks = text.substr(0, n);
        // One tab among the leading blanks leaves the width unmeasured. The line votes for tabs
        // only when the tab comes first, and previous is cleared so that no difference is taken
        // across it.
        if (blanks.find('\t') != std::string_view::npos) {
            if (blanks[0] == '\t') vote.tab_lines += 1;
            vote.previous.reset();
            return false;
        }
        // The middle of a block comment (" * ...") says nothing about widths.
        if (text[n] == '*' && n % 2 == 1) return false;
        vote.space_lines += 1;
        vote.smallest_spaces = std::min<uint64_t>(vote.smallest_spaces, n);
    }
    if (vote.previous) {
        // Unindented lines take part here too. Indents of 0, 4, 8, 4, 0 give four steps of 4, so
        // differences[4] becomes 4. Steps above 8 are left out, which also keeps the index inside
        // the array.
        uint64_t d = n > *vote.previous ? n - *vote.previous : *vote.previous - n;
        if (d >= 2 && d <= 8) vote.differences[d] += 1;
    }
    vote.previous = n;
    return false;
}

std::optional<Indentation> decide_indentation(const IndentVote& vote) {
    if (vote.tab_lines == 0 && vote.space_lines == 0) return std::nullopt;
    // A tie goes to spaces.
    if (vote.tab_lines > vote.space_lines) return Indentation::tabs();
    uint64_t best = 2;
    // The strict comparison lets the smaller width win a tie.
    for (uint64_t d = 3; d <= 8; ++d)
        if (vote.differences[d] > vote.differences[best]) best = d;
    if (vote.differences[best] > 0) return Indentation::spaces(best);
    // With no step counted, as in a text whose lines are all 4 deep, the smallest indent seen is
    // the guess, provided it lies in 2 to 8.
    if (vote.smallest_spaces >= 2 && vote.smallest_spaces <= 8)
        return Indentation::spaces(vote.smallest_spaces);
    return std::nullopt;
}

std::optional<Indentation> detect_indentation(const DocumentText& text) {
    IndentVote vote;
    text.visit_lines(0, INDENT_VOTE_BYTES, vote);
    return decide_indentation(vote);
}

Indentation language_default_indentation(std::string_view default_indent) {
    if (!default_indent.empty() && default_indent[0] == '\t') return Indentation::tabs();
    return Indentation::spaces(std::clamp<uint64_t>(default_indent.size(), 1, 8));
}

namespace {

uint64_t clamp8(uint64_t n) {
    return std::clamp<uint64_t>(n, 1, 8);
}
uint64_t clamp16(uint64_t n) {
    return std::clamp<uint64_t>(n, 1, 16);
}

} // namespace

Indentation Document::indentation() const {
    if (indent_override) return *indent_override;
    Indentation start =
        indent_detected ? *indent_detected : language_default_indentation(language().default_indent);
    const EditorConfigSettings& ec = editorconfig;
    if (!ec.indent_style && !ec.indent_size) return start;
    uint64_t tab_width_or_4 = ec.tab_width.value_or(4);
    if (start.kind == IndentKind::Spaces) {
        if (ec.indent_style == IndentStyle::Tab) return Indentation::tabs();
        if (!ec.indent_size) return Indentation::spaces(clamp8(start.width));
        return Indentation::spaces(clamp8(ec.indent_size->is_tab ? tab_width_or_4 : ec.indent_size->width));
    }
    // When the start is tabs, a size alone changes nothing; it takes indent_style space to switch.
    // Then indent_size 2 gives 2, while tab or no size gives tab_width, or 4 without it.
    if (ec.indent_style != IndentStyle::Space) return start;
    return Indentation::spaces(
        clamp8(ec.indent_size && !ec.indent_size->is_tab ? ec.indent_size->width : tab_width_or_4));
}

// Changes whichever width is in effect. With spaces, 12 is stored as 8 and the override then
// outranks detection and .editorconfig; with tabs, only the tab width changes, up to 16.
void Document::set_indent_size(uint64_t size) {
    size = std::max<uint64_t>(size, 1);
    if (indentation().kind == IndentKind::Spaces)
        indent_override = Indentation::spaces(clamp8(size));
    else
        tab_width_override = clamp16(size);
}

uint64_t Document::tab_width(uint64_t default_width) const {
    if (tab_width_override) return *tab_width_override;
    if (editorconfig.tab_width) return clamp16(*editorconfig.tab_width);
    if (editorconfig.indent_size && !editorconfig.indent_size->is_tab)
        return clamp16(editorconfig.indent_size->width);
    return default_width;
}

// Takes the same decisions in the same order as Document::indentation, so a change to one belongs
// in both. Where that method answers with tabs, this one answers with the tab width t.
uint64_t effective_indent_width(const Document& doc, uint64_t default_width) {
    const EditorConfigSettings& ec = doc.editorconfig;
    uint64_t t = doc.tab_width(default_width);
    if (doc.indent_override)
        return doc.indent_override->kind == IndentKind::Spaces ? doc.indent_override->width : t;
    Indentation base = doc.indent_detected ? *doc.indent_detected
                                           : language_default_indentation(doc.language().default_indent);
    if (!ec.indent_style && !ec.indent_size) return base.kind == IndentKind::Spaces ? base.width : t;
    uint64_t tab_width_or_4 = ec.tab_width.value_or(4);
    if (base.kind == IndentKind::Spaces) {
        if (ec.indent_style == IndentStyle::Tab) return t;
        if (!ec.indent_size) return clamp8(base.width);
        return clamp8(ec.indent_size->is_tab ? tab_width_or_4 : ec.indent_size->width);
    }
    if (ec.indent_style == IndentStyle::Space)
        return clamp8(ec.indent_size && !ec.indent_size->is_tab ? ec.indent_size->width : tab_width_or_4);
    return t;
}

} // namespace zand::editor
