// Code lines, rendered code blocks and the caret block's source view.

#include "zand-app/preview/layout/code_layout.h"

#include "zand-app/kit/theme_slot.h"
#include "zand-app/preview/layout/block_internal.h"
#include "zand-app/preview/layout/diagram_layout.h"
#include "zand-platform/hash.h"
#include "zand-platform/utf8.h"
#include "zand-render/font_set.h"
#include "zand-render/theme.h"
#include "zand-render/token_slots.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lexer.h"

#include <algorithm>
#include <array>

namespace zand::app {

using namespace block_detail;

namespace {

using render::TOKEN_KIND_SLOTS;
using render::TOKEN_PLAIN_SLOT;

// Without a theme, and for plain tokens, the context's own code text colour is used, so a line can
// be coloured before any theme is set.
Color token_color(const MarkdownLayoutContext& context, syntax::TokenKind kind) {
    if (!context.theme || kind == syntax::TokenKind::Plain) return context.code_text;
    return context.theme->color(code_token_theme_slot(uint8_t(kind)));
}

// The geometry of a code frame at base font size `base`.
struct CodeFrame {
    // Font size, row height and padding in pixels derived from the base size; line_style repeats
    // the first two for layout_code_line, with the text width inside the padding.
    float size = 0;
    float line_height = 0;
    float padding = 0;
    CodeLineStyle line_style;
};

// With base 16 and width 400 the size is 13.6, the row height 19.72 rounded to 20, the padding 16
// and the text width 400 - 32 = 368. In a frame narrower than its padding the text width is held
// at one font size, so it stays positive.
CodeFrame code_frame(MarkdownLayoutContext& context, float width) {
    const float base = context.font_size;
    CodeFrame f;
    f.size = 0.85f * base;
    f.line_height = round_half_away(f.size * 1.45f);
    f.padding = base;
    // The metrics are taken at the reduced size, not at the base size, because ascent and descent
    // centre the text in its row.
    render::FontMetrics m = context.fonts->metrics(render::SLOT_MONOSPACE, f.size);
    f.line_style =
        CodeLineStyle{std::max(width - 2 * base, f.size), f.size, f.line_height, m.ascent, m.descent};
    return f;
}

// Lays out one line and copies it to (x, y); the line's height.
float place_code_line(MarkdownLayoutContext& context, std::string_view line, uint64_t source_offset,
                      std::string_view language_name, const syntax::Language* language, uint32_t& state,
                      const CodeLineStyle& style, LayoutOutput& output, float x, float y,
                      std::optional<float>* first_baseline) {
    // `state` goes in as the lexer state at the start of the line and comes back as the state at
    // its end, so callers must place the lines of one text in order and pass the same variable
    // along.
    auto laid = layout_code_line(context, line, source_offset, language_name, language, state, style);
    reserve_pieces(output.pieces, laid->pieces.size());
    append_cached_pieces(context, *laid, source_offset, output, x, y);
    // Only the first line placed sets the baseline; later lines find it filled and leave it alone.
    // It is in output coordinates, since y is already added.
    if (first_baseline && !*first_baseline) *first_baseline = y + laid->metrics.baseline;
    return laid->metrics.height;
}

// The block-relative source offset of code-text byte `offset`.
uint64_t code_source_offset(const preview::block::CodeBlock& code, uint64_t offset) {
    // Finds the last run that starts at or before `offset`, which needs the map sorted by
    // text_offset. With a run at text 10, source 14 and length 5, offset 12 gives 14 + 2 = 16, and
    // offset 20 is held to the run's end at 14 + 5 = 19.
    const auto& map = code.source_map;
    auto it = std::upper_bound(map.begin(), map.end(), offset,
                               [](uint64_t o, const preview::SourceRun& r) { return o < r.text_offset; });
    // An empty map, or an offset before the first run, has no source position and yields 0.
    if (it == map.begin()) return 0;
    --it;
    uint64_t mapped = uint64_t(it->source_offset) + std::min<uint64_t>(it->len, offset - it->text_offset);
    // Source offsets are kept to 32 bits; a sum beyond that falls back to 0 instead of wrapping
    // round to an unrelated position.
    return mapped > 0xFFFFFFFFull ? 0 : mapped;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    // substr shortens the count to what `s` holds, so an `s` shorter than the prefix compares
    // unequal and needs no length check.
    return s.substr(0, prefix.size()) == prefix;
}

bool is_fence_line(std::string_view line) {
    return starts_with(line, "```") || starts_with(line, "~~~") || starts_with(line, "$$");
}

// Calls f(line, offset in the text) for every line, the text after the last
// line feed included.
template <class F> void for_each_line(std::string_view text, F&& f) {
    // The body runs at least once: an empty text gives one empty line at 0, and "a\n" gives "a" at
    // 0 and an empty line at 2.
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos, end - pos);
        // The carriage return of a CRLF ending is cut from the line only. Offsets still count it,
        // because `pos` moves through the original text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line, uint64_t(pos));
        if (nl == std::string_view::npos) return;
        pos = nl + 1;
    }
}

} // namespace

// Kinds beyond the end of the slot table take the plain slot, so a token kind without an entry
// still gets a colour.
ThemeSlot code_token_theme_slot(uint8_t token_kind) {
    return ThemeSlot(token_kind < TOKEN_KIND_SLOTS.size() ? TOKEN_KIND_SLOTS[token_kind] : TOKEN_PLAIN_SLOT);
}

// Turns the collected run into a piece and empties the builder. An empty run.text is also the sign
// by which layout_code_line knows that the next char starts a new run and must set colour,
// position and offsets afresh; size is left as it was, since that is set once per line.
void markdown_layout_push_run(CodeRunBuilder& run, std::vector<PreviewPiece>& pieces) {
    if (run.text.empty()) return;
    TextRunPiece piece;
    piece.source_start = run.source_start;
    piece.advances = std::make_shared<const std::vector<float>>(std::move(run.advances));
    piece.text_offset = run.text_offset;
    piece.text = std::make_shared<const std::string>(std::move(run.text));
    piece.color = run.color;
    piece.x = run.x;
    piece.baseline = run.baseline;
    piece.size = run.size;
    piece.family = render::SLOT_MONOSPACE;
    pieces.push_back(PreviewPiece{PieceTag::SourceText, std::move(piece)});
    // The strings and advances were moved from, which leaves their contents unspecified, so they
    // have to be cleared before the builder is used again.
    run.text.clear();
    run.advances.clear();
}

// Decodes the line, colours each char from the lexer's tokens, then breaks it into rows and
// same-coloured runs placed relative to (0, 0). The result can be shared between places, and
// place_code_line puts it at its final position. lexer_state is updated on a cache hit as well as
// on a fresh layout.
std::shared_ptr<const CachedInlineLayout>
layout_code_line(MarkdownLayoutContext& context, std::string_view line, uint64_t source_offset,
                 std::string_view language_name, const syntax::Language* language, uint32_t& lexer_state,
                 const CodeLineStyle& style) {
    // The entering lexer state belongs to the key because the same text can be coloured
    // differently, for example inside a comment that began on an earlier line. The source offset
    // is left out, so equal lines in different places share one layout. The 0xFF bytes, which do
    // not occur in UTF-8, keep line and language name apart.
    platform::SipHasher13 hasher;
    hasher.write(line);
    hasher.write_u8(0xFF);
    hasher.write_u32_le(lexer_state);
    hasher.write(language_name);
    hasher.write_u8(0xFF);
    hasher.write_u32_le(float_bits(style.content_width));
    hasher.write_u32_le(float_bits(style.font_size));
    hasher.write_u32_le(float_bits(style.line_height));
    const uint64_t key = hasher.finish();
    LayoutCaches* caches = context.caches;
    if (caches) {
        // Noted on hits and misses alike, so the list names every code line this layout asked for.
        caches->used_keys.push_back(key);
        auto hit = caches->code_lines.find(key);
        if (hit != caches->code_lines.end()) {
            // The lexer does not run on a hit, so the stored end state has to be handed on;
            // otherwise the next line would start from the wrong state.
            lexer_state = hit->second->lexer_state;
            return hit->second;
        }
    }

    // Chars with their byte offsets in the line; a tab shows as one space.
    std::u32string chars;
    // Needed because chars and bytes differ in number: "aéb" has three chars at bytes 0, 1 and 3.
    // Source positions of runs are taken from here.
    std::vector<uint32_t> byte_at;
    chars.reserve(line.size());
    byte_at.reserve(line.size());
    for (size_t at = 0; at < line.size();) {
        platform::Utf8Step step = platform::utf8_decode(line, at);
        chars.push_back(step.cp == U'\t' ? U' ' : step.cp);
        byte_at.push_back(uint32_t(at));
        at += step.len;
    }
    // Chars that no token covers keep the plain code colour.
    std::vector<Color> colors(chars.size(), context.code_text);
    // Without a language the line stays in one colour and the lexer state passes through
    // unchanged.
    if (language) {
        std::vector<syntax::Token> tokens;
        syntax::LexContext lex(chars, *language, &tokens);
        lexer_state = syntax::lex_chars(lex, lexer_state);
        for (const syntax::Token& t : tokens) {
            // Both token ends are limited to the line's length, so a token reaching past the last
            // char cannot write outside `colors`.
            uint64_t end = std::min<uint64_t>(t.end, chars.size());
            Color c = token_color(context, t.kind);
            for (uint64_t i = std::min<uint64_t>(t.start, end); i < end; ++i)
                colors[i] = c;
        }
    }

    auto laid = std::make_shared<CachedInlineLayout>();
    laid->source_offset = source_offset;
    laid->lexer_state = lexer_state;
    // Centres the text in its row by sharing the spare height above and below: ascent 12, descent
    // 4 and row height 20 leave 4 spare, so the baseline stands at 12 + 2 = 14.
    const float baseline_offset = style.ascent + (style.line_height - style.ascent - style.descent) / 2;
    CodeRunBuilder run;
    run.size = style.font_size;
    run.baseline = baseline_offset;
    float x = 0, row_top = 0;
    uint64_t row_chars = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        float advance =
            context.fonts->glyph_advance(render::SLOT_MONOSPACE, false, chars[i], style.font_size).advance;
        // Wraps at the char that would overflow, not at a word boundary: with width 30 and
        // advances of 8, three chars fit (24) and the fourth (32) opens a new row. A row takes at
        // least one char, so a char wider than the row does not leave an empty row before it.
        if (row_chars > 0 && x + advance > style.content_width) {
            markdown_layout_push_run(run, laid->pieces);
            row_top += style.line_height;
            x = 0;
            row_chars = 0;
        }
        // A piece has one colour, so a change of colour ends the run. Right after a wrap the run
        // is already empty and this does nothing.
        if (!run.text.empty() && colors[i] != run.color) markdown_layout_push_run(run, laid->pieces);
        if (run.text.empty()) {
            run.color = colors[i];
            run.x = x;
            run.baseline = row_top + baseline_offset;
            // Counted in chars of the laid-out line, not bytes, and carried on across wrapped
            // rows.
            run.text_offset = laid->chars;
            run.source_start = offset32(source_offset + byte_at[i], 0);
        }
        platform::utf8_append(run.text, chars[i]);
        run.advances.push_back(advance);
        platform::utf8_append(laid->text, chars[i]);
        ++laid->chars;
        x += advance;
        ++row_chars;
    }
    markdown_layout_push_run(run, laid->pieces);
    // An empty line still gets a piece without glyphs, so that it has a source offset and a
    // baseline. layout_blank_caret_lines depends on this, as it lays out nothing but empty lines.
    if (chars.empty()) {
        TextRunPiece empty;
        empty.source_start = offset32(source_offset, 0);
        empty.advances = std::make_shared<const std::vector<float>>();
        empty.text = std::make_shared<const std::string>();
        empty.text_offset = 0;
        empty.color = context.code_text;
        empty.baseline = baseline_offset;
        empty.size = style.font_size;
        empty.family = render::SLOT_MONOSPACE;
        laid->pieces.push_back(PreviewPiece{PieceTag::SourceText, std::move(empty)});
    }
    // The text holds one line feed at its end and none where rows wrap, and the char count
    // includes it: "ab" is stored as "ab\n" with 3 chars.
    laid->text.push_back('\n');
    ++laid->chars;
    // The baseline is that of the first row, while the height covers all wrapped rows: three rows
    // of 20 end with row_top at 40 and give 60.
    laid->metrics = BlockMetrics{1, baseline_offset, (row_top + style.line_height)};
    laid->pieces.shrink_to_fit();
    // From here on the layout is const, because the cache and the caller hold the same object.
    std::shared_ptr<const CachedInlineLayout> shared = std::move(laid);
    if (caches) caches->code_lines.emplace(key, shared);
    return shared;
}

// Places one empty line for each offset and returns their total height, 0 for no offsets. Rows are
// 1.5 x base high, so at base 16 two offsets take 48.
float layout_blank_caret_lines(MarkdownLayoutContext& context, std::span<const uint64_t> offsets,
                               LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    render::FontMetrics m = context.fonts->metrics(render::SLOT_INTERFACE, base);
    const CodeLineStyle style{std::max(width, base), base, round_half_away(1.5f * base), m.ascent, m.descent};
    const syntax::Language* markdown = syntax::Language::by_name("markdown");
    float height = 0;
    for (uint64_t offset : offsets) {
        // Each blank line starts from a fresh state, so they do not depend on one another.
        uint32_t state = 0;
        height += place_code_line(context, {}, offset, "markdown", markdown, state, style, output, x,
                                  y + height, nullptr);
    }
    return height;
}

// Judges a block by its first line alone. "```cpp title" is Fenced with language "cpp", "$$" is
// Fenced with "latex", "  <div>" is Html, and anything else, an empty source included, gets the
// default kind.
BlockSourceKind classify_block_source(std::string_view source) {
    std::string_view line = source.substr(0, source.find('\n'));
    size_t spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ')
        ++spaces;
    // In Markdown four leading spaces make indented code, so a fence or tag after them does not
    // count as one.
    if (spaces >= 4) return {};
    std::string_view rest = line.substr(spaces);
    if (rest.size() >= 3 && (starts_with(rest, "```") || starts_with(rest, "~~~"))) {
        size_t i = 0;
        while (i < rest.size() && (rest[i] == '`' || rest[i] == '~'))
            ++i;
        std::string_view info = rest.substr(i);
        // The carriage return counts as a space because the line was cut at the line feed;
        // otherwise it would stick to the language name in CRLF text.
        auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
        while (!info.empty() && is_space(info.front()))
            info.remove_prefix(1);
        size_t word = 0;
        // Only the first word of the info string names the language; a bare fence gives an empty
        // name.
        while (word < info.size() && !is_space(info[word]))
            ++word;
        return BlockSourceKind{RevealTarget::Fenced, std::string(info.substr(0, word))};
    }
    if (starts_with(rest, "$$")) return BlockSourceKind{RevealTarget::Fenced, "latex"};
    if (!rest.empty() && rest.front() == '<') return BlockSourceKind{RevealTarget::Html, {}};
    return {};
}

// Shows the reveal range in a padded frame: fence lines lexed as Markdown and muted, the body
// lexed in its own language. Without a reveal target the source is empty and the frame holds one
// empty line. The returned height also includes the blank lines laid out below the frame.
BlockMetrics layout_fenced_source(MarkdownLayoutContext& context, std::string_view language_name,
                                  LayoutOutput& output, float x, float y, float width) {
    const RevealTarget* target = context.reveal ? &*context.reveal : nullptr;
    const bool html = target && target->kind == RevealTarget::Html;
    std::string_view source = target ? reveal_range_text(*target) : std::string_view{};
    const uint64_t range_start = target ? target->source_start : 0;
    const CodeFrame frame = code_frame(context, width);
    const syntax::Language* markdown = syntax::Language::by_name("markdown");
    std::string_view body_name = html ? std::string_view("html") : language_name;
    const syntax::Language* body = syntax::Language::by_name(body_name);

    // The source lines, trailing line breaks of the range left out.
    std::vector<std::pair<std::string_view, uint64_t>> lines;
    std::string_view shown = source;
    // Left in, these breaks would show as empty rows inside the frame. Blank lines up to the caret
    // are placed below it further down.
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.remove_suffix(1);
    for_each_line(shown, [&](std::string_view line, uint64_t at) { lines.emplace_back(line, at); });

    const size_t first_piece = output.pieces.size();
    std::optional<float> first_baseline;
    float top = y + frame.padding, height = 0;
    // Fences and body are lexed by different languages, so each keeps its own state; the opening
    // fence must not influence how the first body line is read.
    uint32_t fence_state = 0, body_state = 0;
    // A single line is only an opening fence. While a block is still unclosed, its last line
    // counts as body and is also kept in the copied content below.
    const bool closing = !html && lines.size() > 1 && is_fence_line(lines.back().first);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [line, at] = lines[i];
        const bool fence = !html && (i == 0 || (closing && i + 1 == lines.size()));
        const size_t before = output.pieces.size();
        if (fence) {
            height +=
                place_code_line(context, line, range_start + at, "markdown", markdown, fence_state,
                                frame.line_style, output, x + frame.padding, top + height, &first_baseline);
            // Recolours the copies in the output, not the shared cached layout, so the same line
            // placed elsewhere keeps its token colours.
            for (size_t p = before; p < output.pieces.size(); ++p)
                if (TextRunPiece* run = output.pieces[p].run()) run->color = context.muted;
        } else {
            height +=
                place_code_line(context, line, range_start + at, body_name, body, body_state,
                                frame.line_style, output, x + frame.padding, top + height, &first_baseline);
        }
    }
    // The frame's height is known only after all lines have wrapped, so the background is inserted
    // afterwards at the remembered index, ahead of the text pieces.
    const float h = height + 2 * frame.padding;
    RectPiece background{x, y, width, h, context.code_block_background, 6};
    output.pieces.insert(output.pieces.begin() + ptrdiff_t(first_piece),
                         PreviewPiece{PieceTag::Rect, background});
    if (!html && language_name != "latex" && language_name != "mermaid") {
        std::string content;
        // Takes the lines between the fences only: "```cpp", "a", "b" and "```" give "a\nb".
        // Joining adds line feeds between lines and none at the end.
        size_t end = closing ? lines.size() - 1 : lines.size();
        for (size_t i = 1; i < end; ++i) {
            if (i > 1) content.push_back('\n');
            content.append(lines[i].first);
        }
        output.pieces.push_back(PreviewPiece{
            PieceTag::CodeBlock,
            CodeBlockPiece{std::make_shared<const std::string>(std::move(content)), x, y, width, h}});
    }
    // The blank lines after the block up to the caret, where typing goes on.
    float blank = 0;
    if (target && target->text) {
        std::vector<uint64_t> blank_lines = blank_line_starts_after_block(*target->text, target->source_start,
                                                                          target->source_end, target->caret);
        // Starts at the frame's lower edge and spans the full width, so these lines are neither
        // padded nor covered by the background.
        blank = layout_blank_caret_lines(context, blank_lines, output, x, y + h, width);
    }
    return BlockMetrics{first_baseline ? 1u : 0u, first_baseline.value_or(0), h + blank};
}

namespace {

// The rendered form of the caret block under its source: a diagram, or the
// block laid out without the reveal target. Its metrics, or none.
std::optional<BlockMetrics> layout_rendered_part(MarkdownLayoutContext& context,
                                                 const preview::MarkdownBlock& block, const BlockStyle& style,
                                                 LayoutOutput& output, float x, float y, float width,
                                                 uint8_t kind) {
    // The code's own language decides here, before `kind` is looked at. A source that is not a
    // diagram yields none, and the caller then shows the source alone.
    if (const auto* code = block.get<preview::block::CodeBlock>(); code && code->language == "mermaid") {
        DiagramLayoutResult r = layout_mermaid_diagram(context, code->code, style, output, x, y, width);
        if (r.tag == DiagramLayoutResult::NotADiagram) return std::nullopt;
        return BlockMetrics{r.tag == DiagramLayoutResult::LaidWithBaseline ? 1u : 0u, r.baseline, r.height};
    }
    if (block.get<preview::block::Math>() || kind == RevealTarget::Html) {
        // The target is taken away during the nested layout so that the block comes out in its
        // rendered form, and put back for the code that runs after. The reset is needed because
        // moving from an optional leaves it holding a moved-from value, still counted as set.
        std::optional<RevealTarget> saved = std::move(context.reveal);
        context.reveal.reset();
        BlockMetrics m = layout_markdown_blocks(block, style, output, x, y, width, context);
        context.reveal = std::move(saved);
        return m;
    }
    // Other blocks, such as ordinary code, have no second form; their source view is all that is
    // shown.
    return std::nullopt;
}

} // namespace

// Lays out the source first and its rendered form below it. Expects context.reveal's kind and
// language to be set already, which layout_code_block does before calling. Metrics are written to
// `metrics`, with the baseline always coming from the source.
void layout_revealed_source(BlockMetrics& metrics, MarkdownLayoutContext& context,
                            const preview::MarkdownBlock& block, const BlockStyle& style,
                            LayoutOutput& output, float x, float y, float width) {
    const float base = context.font_size;
    const uint8_t kind = context.reveal ? context.reveal->kind : uint8_t(RevealTarget::OtherSource);
    BlockMetrics source;
    if (kind == RevealTarget::Fenced || kind == RevealTarget::Html) {
        std::string language = kind == RevealTarget::Fenced ? context.reveal->language : std::string("html");
        source = layout_fenced_source(context, language, output, x, y, width);
    } else {
        std::string_view text = context.reveal ? reveal_range_text(*context.reveal) : std::string_view{};
        const uint64_t range_start = context.reveal ? context.reveal->source_start : 0;
        const CodeFrame frame = code_frame(context, width);
        CodeLineStyle line_style = frame.line_style;
        // Unframed source has no padding, so it wraps at the full width; the font size and row
        // height are those of framed code.
        line_style.content_width = std::max(width, frame.size);
        const syntax::Language* markdown = syntax::Language::by_name("markdown");
        uint32_t state = 0;
        std::optional<float> first_baseline;
        float height = 0;
        for_each_line(text, [&](std::string_view line, uint64_t at) {
            height += place_code_line(context, line, range_start + at, "markdown", markdown, state,
                                      line_style, output, x, y + height, &first_baseline);
        });
        source = BlockMetrics{first_baseline ? 1u : 0u, first_baseline.value_or(0), height};
    }
    // Set before the rendered part is tried, so the early return below leaves the metrics of the
    // source alone, without a gap.
    metrics = source;

    const float g = round_half_away(0.75f * base);
    const bool framed = kind == RevealTarget::Fenced || kind == RevealTarget::Html;
    // At base 16, g is 12. Framed source stands 12 above its rendering; unframed source gets 12 +
    // 1 + 12 = 25, room for a one-pixel separator in the middle.
    const float gap = framed ? g : 2 * g + 1;
    const size_t before = output.pieces.size();
    std::optional<BlockMetrics> rendered =
        layout_rendered_part(context, block, style, output, x, y + source.height + gap, width, kind);
    // A rendering without height is treated like none, and the pieces it may have appended are
    // dropped again.
    if (!rendered || rendered->height <= 0) {
        output.pieces.resize(before);
        return;
    }
    if (!framed) {
        RectPiece separator{x, y + source.height + g, width, 1, context.border, 0};
        // `before` marks the end of the source pieces, so the separator lands between them and the
        // rendered ones. It is added only now, when a rendered part is known to exist.
        output.pieces.insert(output.pieces.begin() + ptrdiff_t(before),
                             PreviewPiece{PieceTag::Rect, separator});
    }
    metrics.height = source.height + gap + rendered->height;
}

// No language asks for the caret's block as source; a given one, even an empty name, asks for the
// rendered code block. A block without code then gives empty metrics and appends nothing.
BlockMetrics layout_code_block(MarkdownLayoutContext& context, const preview::MarkdownBlock& block,
                               const BlockStyle& style, LayoutOutput& output, float x, float y, float width,
                               std::optional<std::string_view> language) {
    if (!language) {
        if (context.reveal) {
            BlockSourceKind kind = classify_block_source(reveal_range_text(*context.reveal));
            // The classification is stored in the shared reveal target because
            // layout_revealed_source reads kind and language from there; it must come before that
            // call.
            context.reveal->kind = kind.kind;
            context.reveal->language = std::move(kind.language);
        }
        BlockMetrics metrics;
        layout_revealed_source(metrics, context, block, style, output, x, y, width);
        return metrics;
    }
    const auto* code = block.get<preview::block::CodeBlock>();
    if (!code) return {};
    if (*language == "mermaid") {
        DiagramLayoutResult r = mermaid_block_layout_closure(context, code->code, style, output, x, y, width);
        // A fence that is not a diagram has appended nothing, so it falls through and is shown as
        // plain code at the same place.
        if (r.tag != DiagramLayoutResult::NotADiagram)
            return BlockMetrics{r.tag == DiagramLayoutResult::LaidWithBaseline ? 1u : 0u, r.baseline,
                                r.height};
    }

    const CodeFrame frame = code_frame(context, width);
    const syntax::Language* lexer = syntax::Language::by_name(*language);
    const size_t first_piece = output.pieces.size();
    std::optional<float> first_baseline;
    float height = 0;
    // One state runs through the whole block, so a comment or string spanning lines keeps its
    // colour on the later ones.
    uint32_t state = 0;
    std::string_view text = code->code;
    size_t pos = 0;
    while (true) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        // Each line start is mapped to its source position on its own, so the mapping is looked up
        // afresh at every line instead of adding up lengths.
        height += place_code_line(context, text.substr(pos, end - pos), code_source_offset(*code, pos),
                                  *language, lexer, state, frame.line_style, output, x + frame.padding,
                                  y + frame.padding + height, &first_baseline);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    // Empty code still takes one row: at base 16 that is 20 + 2 x 16 = 52, and two unwrapped rows
    // give 72.
    const float h = height + 2 * frame.padding;
    RectPiece background{x, y, width, h, context.code_block_background, 6};
    output.pieces.insert(output.pieces.begin() + ptrdiff_t(first_piece),
                         PreviewPiece{PieceTag::Rect, background});
    // Carries its own copy of the whole code text together with the frame's rectangle, so the
    // piece does not depend on the document staying alive.
    output.pieces.push_back(
        PreviewPiece{PieceTag::CodeBlock,
                     CodeBlockPiece{std::make_shared<const std::string>(code->code), x, y, width, h}});
    return BlockMetrics{1, first_baseline.value_or(y), h};
}

} // namespace zand::app
