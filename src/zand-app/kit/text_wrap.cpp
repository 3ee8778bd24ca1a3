// wrap_text_to_width and wrap_text_lines: greedy line breaking of UI text.

#include "zand-app/kit/text_wrap.h"

#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;

bool visible_ascii(char c) {
    return c >= 0x21 && c <= 0x7E;
}

// The end of the grapheme at `at`, always past it.
size_t grapheme_end(std::string_view s, size_t at) {
    size_t next = platform::next_grapheme_boundary(s, at);
    return next > at ? next : s.size();
}

// The end of the token at `at`: a run of visible ASCII, else one grapheme.
size_t token_end(std::string_view s, size_t at) {
    if (!visible_ascii(s[at])) return grapheme_end(s, at);
    size_t end = at + 1;
    while (end < s.size() && visible_ascii(s[end]))
        ++end;
    return end;
}

bool is_white_space(std::string_view token) {
    platform::Utf8Step step = platform::utf8_decode(token, 0);
    return step.len == token.size() && platform::is_white_space(step.cp);
}

std::string_view trim_trailing_spaces(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<ByteRange> wrap_text_to_width(render::FontSet& fonts, std::string_view text, float size,
                                          float max_width) {
    std::vector<ByteRange> pieces;
    auto width_of = [&](std::string_view s) { return fonts.text_width(UI_FONT, s, size); };
    // A piece wider than the width holds one token: cut it between its
    // chars (graphemes), at least one a piece.
    auto emit = [&](ByteRange piece, float width) {
        if (!(width > max_width) || piece.end - piece.start <= 1) {
            pieces.push_back(piece);
            return;
        }
        size_t start = piece.start;
        float run = 0;
        for (size_t at = piece.start; at < piece.end;) {
            const size_t next = std::min(grapheme_end(text, at), piece.end);
            const float w = width_of(text.substr(at, next - at));
            if (at > start && !(run + w <= max_width)) {
                pieces.push_back({start, at});
                start = at;
                run = 0;
            }
            run += w;
            at = next;
        }
        pieces.push_back({start, piece.end});
    };

    ByteRange piece;
    float width = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = token_end(text, at);
        const float w = width_of(text.substr(at, end - at));
        if (piece.start == piece.end) {
            piece = {at, end};
            width = w;
        } else if (width + w <= max_width) {
            piece.end = end;
            width += w;
        } else {
            emit(piece, width);
            const bool dropped = is_white_space(text.substr(at, end - at));
            piece = dropped ? ByteRange{end, end} : ByteRange{at, end};
            width = dropped ? 0 : w;
        }
        at = end;
    }
    // A trailing piece left empty by a dropped space adds no line.
    if (piece.start != piece.end || pieces.empty()) emit(piece, width);
    return pieces;
}

std::vector<std::string> wrap_text_lines(render::FontSet& fonts, std::string_view text, float size,
                                         float max_width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view segment =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        for (const ByteRange& piece : wrap_text_to_width(fonts, segment, size, max_width))
            lines.emplace_back(trim_trailing_spaces(segment.substr(piece.start, piece.end - piece.start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

} // namespace zand::app
