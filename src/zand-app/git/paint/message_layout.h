#pragma once
// The commit message of the details pane broken into lines: the title at
// the UI size, each body line at the small size, all at the content width.
// Wrapping is the pane's costly step, so a layout is kept while its key
// holds.

#include "zand-app/kit/text_wrap.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct MessageLayout {
    // The key: the message, the width and the two sizes it was made for.
    std::string message;
    float width = 0;
    float ui_size = 0;
    float small_size = 0;
    // Pieces of the title (the text before the first line feed, trimmed), as
    // offsets into `message`.
    std::vector<ByteRange> title_pieces;
    // For each line of the body (the text after it, trimmed), its pieces,
    // also offsets into `message`.
    std::vector<std::vector<ByteRange>> body_lines;

    bool matches(std::string_view text, float w, float ui, float small) const {
        return message == text && width == w && ui_size == ui && small_size == small;
    }
    std::string_view title() const;
    std::string_view body() const;
    std::string_view piece(const ByteRange& range) const {
        return std::string_view(message).substr(range.start, range.end - range.start);
    }
};

// `cache` when it was made for these inputs, else a new layout, which also
// replaces the cache.
std::shared_ptr<const MessageLayout> message_layout(std::shared_ptr<const MessageLayout>& cache,
                                                    render::FontSet& fonts, std::string_view message,
                                                    float width, float ui_size, float small_size);

} // namespace zand::app
