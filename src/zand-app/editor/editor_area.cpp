// A first text editor, kept small until the editor pane exists: the visible
// rows of the active document coloured by its lexer, line numbers, the
// primary selection and the caret, and wheel scrolling.

#include "zand-app/app/app.h"
#include "zand-editor/lex_state_window.h"
#include "zand-platform/unicode.h"
#include "zand-render/font_set.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace zand::app {

using syntax::TokenKind;

namespace {

constexpr uint8_t MONOSPACE = render::SLOT_MONOSPACE;
constexpr uint8_t MONOSPACE_ITALIC = render::SLOT_ITALIC;
constexpr size_t SELECTION_SLOT = 32;
constexpr float TEXT_PADDING = 8;

// The text colours by token kind.
size_t token_slot(TokenKind kind) {
    switch (kind) {
    case TokenKind::Plain:
        return 83;
    case TokenKind::Keyword:
    case TokenKind::Tag:
    case TokenKind::Strong:
        return 84;
    case TokenKind::Builtin:
    case TokenKind::Type:
    case TokenKind::Emphasis:
        return 85;
    case TokenKind::String:
    case TokenKind::Added:
        return 86;
    case TokenKind::Escape:
    case TokenKind::Number:
        return 87;
    case TokenKind::Comment:
        return 88;
    case TokenKind::Call:
    case TokenKind::Link:
        return 89;
    case TokenKind::Annotation:
    case TokenKind::Heading:
        return 90;
    case TokenKind::Key:
    case TokenKind::Variable:
    case TokenKind::Attribute:
        return 91;
    case TokenKind::Removed:
        return 18;
    }
    return 83;
}

uint64_t char_columns(char32_t c, uint64_t column, uint64_t tab_width) {
    if (c == U'\t') return tab_width - column % tab_width;
    return uint64_t(std::max(platform::char_width(c), 1));
}

} // namespace

editor::Document* App::active_document() {
    return documents.active && *documents.active < documents.documents.size()
               ? &documents.documents[*documents.active]
               : nullptr;
}
const editor::Document* App::active_document() const {
    return documents.active && *documents.active < documents.documents.size()
               ? &documents.documents[*documents.active]
               : nullptr;
}

void draw_glyph_row(App& app, render::Canvas& canvas, std::span<const char32_t> chars,
                    std::span<const syntax::Token> tokens, float x, float baseline, uint64_t tab_width,
                    const render::Rect& clip, uint64_t first_column) {
    const render::Theme& theme = *app.theme;
    float size = app.fonts.editor_font_size;
    float cell = app.editor_char_width;
    uint64_t column = first_column;
    size_t token = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        uint64_t width = char_columns(c, column, tab_width);
        float cx = x + float(column - first_column) * cell;
        if (cx > clip.x + clip.width) break;
        while (token < tokens.size() && tokens[token].end <= i)
            ++token;
        TokenKind kind =
            token < tokens.size() && tokens[token].start <= i ? tokens[token].kind : TokenKind::Plain;
        if (c != U'\t' && c != U' ' && cx + float(width) * cell >= clip.x) {
            uint8_t slot = kind == TokenKind::Comment ? MONOSPACE_ITALIC : MONOSPACE;
            render::GlyphHandle handle = canvas.fonts.glyph_advance(slot, false, c, size);
            canvas.draw_char(slot, false, false, c, handle, size, cx, baseline,
                             theme.colors[token_slot(kind)], clip);
        }
        column += width;
    }
}

void App::draw_editor_area(render::Canvas& canvas, size_t tab) {
    if (tab >= documents.documents.size()) return;
    editor::Document& doc = documents.documents[tab];
    const render::Theme& t = *theme;
    float L = fonts.editor_line_height;
    if (L <= 0) return;
    const Rect& text = layout.text_area;
    const Rect& gutter = layout.gutter;
    Rect clip{layout.editor_area.x, layout.editor_area.y, layout.editor_area.width,
              layout.editor_area.height};
    uint64_t tab_width = document_tab_width(doc);
    float scroll = std::max(doc.scroll_y, 0.0f);
    uint64_t first_row = uint64_t(std::floor(scroll));
    float y = text.y - (scroll - float(first_row)) * L;
    uint64_t row_count = doc.visual_row_count();
    uint64_t caret = std::min(doc.primary_head, doc.text().len_chars());
    uint64_t caret_line = doc.text().char_to_line(caret);
    uint64_t sel_start = std::min(doc.primary_anchor, doc.primary_head),
             sel_end = std::max(doc.primary_anchor, doc.primary_head);
    const syntax::Language& language = doc.language();
    float ascent = editor_font_metrics.ascent, descent = editor_font_metrics.descent;
    float baseline_offset = std::round((L + ascent - descent) / 2);
    float text_x = text.x + TEXT_PADDING - doc.scroll_x;
    Rect text_clip{text.x, text.y, text.width, text.height};

    for (uint64_t row = first_row; row < row_count && y < text.y + text.height; ++row, y += L) {
        editor::LineRow at = doc.line_at_visual_row(row);
        std::string line = doc.text().line_text(at.line);
        syntax::decode_line(line, row_chars);
        row_tokens.clear();
        if (row_chars.size() <= syntax::LEX_LINE_CHAR_LIMIT) {
            syntax::LexState lex_state =
                doc.text().rope()
                    ? editor::state_at(doc.lex, *doc.text().rope(), at.line, editor::PAINT_LEX_LOOKAHEAD)
                    : editor::state_at_large(doc.lex, *doc.text().large(), at.line);
            if (lex_state == syntax::LEX_STATE_UNKNOWN) {
                frame.frame_incomplete = true;
                lex_state = 0;
            }
            syntax::LexContext ctx(row_chars, language, &row_tokens);
            (void)syntax::lex_chars(ctx, lex_state);
        }
        // The chars of this visual row of the line.
        size_t from = 0, to = row_chars.size();
        uint64_t indent = 0;
        if (doc.rows().has_wrap_table()) {
            editor::WrapBreaks breaks = doc.wrap_breaks(at.line);
            if (at.row > 0 && at.row - 1 < breaks.breaks.size()) {
                from = breaks.breaks[at.row - 1];
                indent = breaks.indent;
            }
            if (at.row < breaks.breaks.size()) to = breaks.breaks[at.row];
        }
        uint64_t line_start = doc.text().line_to_char(at.line);
        float baseline = y + baseline_offset;
        // Line numbers on the first row of a line.
        if (at.row == 0 && gutter.width > 0) {
            std::string number = fmt::format("{}", at.line + 1);
            float width = float(number.size()) * editor_char_width;
            canvas.draw_text(MONOSPACE, false, false, number, fonts.editor_font_size,
                             gutter.x + gutter.width - 18 - width, baseline,
                             t.colors[at.line == caret_line ? 13 : 14], clip);
        }
        // Column of each char of the row, for the selection and the caret.
        auto column_of = [&](size_t index) {
            uint64_t column = indent;
            for (size_t k = from; k < index && k < row_chars.size(); ++k)
                column += char_columns(row_chars[k], column, tab_width);
            return column;
        };
        uint64_t row_start_char = line_start + from, row_end_char = line_start + to;
        if (sel_start < sel_end && sel_start <= row_end_char && sel_end >= row_start_char) {
            size_t a = size_t(std::max(sel_start, row_start_char) - line_start);
            size_t b = size_t(std::min(sel_end, row_end_char) - line_start);
            float x0 = text_x + float(column_of(a)) * editor_char_width;
            float x1 = text_x + float(column_of(b)) * editor_char_width +
                       (sel_end > row_end_char ? editor_char_width : 0);
            canvas.fill_rect_in_clip({x0, y, x1 - x0, L}, t.colors[SELECTION_SLOT], {}, text_clip);
        }
        std::span<const char32_t> chars(row_chars.data() + from, to - from);
        // Tokens are in line chars; the row draws from `from`.
        for (syntax::Token& token : row_tokens) {
            token.start = token.start > from ? token.start - from : 0;
            token.end = token.end > from ? token.end - from : 0;
        }
        std::erase_if(row_tokens, [](const syntax::Token& token) { return token.end == 0; });
        draw_glyph_row(*this, canvas, chars, row_tokens, text_x + float(indent) * editor_char_width, baseline,
                       tab_width, text_clip, 0);
        bool caret_here = at.line == caret_line && caret >= row_start_char &&
                          (caret < row_end_char || (caret == row_end_char && to == row_chars.size()));
        if (caret_here) {
            float cx = text_x + float(column_of(size_t(caret - line_start))) * editor_char_width;
            Rect caret_rect{cx, y, 2, L};
            if (window_focused && caret_visible)
                canvas.fill_rect_in_clip(caret_rect, t.colors[THEME_CURSOR], {}, text_clip);
            if (window_focused) frame.ime_area = ImeArea{cx, y, 2, L};
        }
    }
}

} // namespace zand::app
