// message_layout: the details pane's wrapped commit message.

#include "zand-app/git/paint/message_layout.h"

namespace zand::app {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result points into `s` even when nothing is left of it. message_layout depends on that, as
// it finds offsets by subtracting data pointers.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Without a line feed, find gives npos and the whole message is the title.
std::string_view MessageLayout::title() const {
    return trimmed(std::string_view(message).substr(0, message.find('\n')));
}

std::string_view MessageLayout::body() const {
    const size_t feed = message.find('\n');
    return feed == std::string::npos ? std::string_view()
                                     : trimmed(std::string_view(message).substr(feed + 1));
}

std::shared_ptr<const MessageLayout> message_layout(std::shared_ptr<const MessageLayout>& cache,
                                                    render::FontSet& fonts, std::string_view message,
                                                    float width, float ui_size, float small_size) {
    if (cache && cache->matches(message, width, ui_size, small_size)) return cache;
    auto layout = std::make_shared<MessageLayout>();
    // The copy has to come first: title() and body() return views into it, and the offsets below
    // are measured from its start.
    layout->message = std::string(message);
    layout->width = width;
    layout->ui_size = ui_size;
    layout->small_size = small_size;
    // Ranges are offsets into `message`.
    const auto shifted = [](std::vector<ByteRange> pieces, size_t by) {
        // wrap_text_to_width counts from the start of the text it is given, so its ranges are
        // moved by that text's place in the message.
        for (ByteRange& piece : pieces) {
            piece.start += by;
            piece.end += by;
        }
        return pieces;
    };
    const std::string_view text = layout->message;
    const std::string_view title = layout->title();
    layout->title_pieces =
        shifted(wrap_text_to_width(fonts, title, ui_size, width), size_t(title.data() - text.data()));
    const std::string_view body = layout->body();
    if (!body.empty()) {
        const size_t offset = size_t(body.data() - text.data());
        size_t start = 0;
        // Takes one line per turn and adds an entry even for a blank one, which keeps the gaps
        // between paragraphs. In "Fix a\n\nOne\nTwo" the body starts at offset 7 and "Two" at 4
        // within it, so its pieces are shifted by 11.
        while (true) {
            const size_t end = body.find('\n', start);
            const std::string_view line =
                body.substr(start, end == std::string_view::npos ? end : end - start);
            layout->body_lines.push_back(
                shifted(wrap_text_to_width(fonts, line, small_size, width), offset + start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    // Replaces the caller's pointer without touching the old layout, which lives on while someone
    // else still holds it.
    cache = layout;
    return layout;
}

} // namespace zand::app
