// RopeBuilder: a rope from blocks of UTF-8, validated across block edges.
#include "zand-platform/rope.h"

#include "zand-platform/rope_node.h"
#include "zand-platform/utf8.h"
#include "zand-platform/utf8_stream.h"

namespace zand::platform {

struct RopeBuilder::Impl {
    rope_detail::LeafSink sink;
    // Holds a char cut by the end of a block until the next block.
    Utf8StreamDecoder decoder;
    // Input bytes fed so far.
    size_t fed = 0;
    std::optional<size_t> first_invalid;

    // Pushes bytes that start at input offset `at`, replacing invalid data.
    void push(std::string_view s, size_t at) {
        if (s.empty()) return;
        // Most blocks are valid: the fast check first, the exact offset only on failure.
        size_t valid = utf8_is_valid(s) ? s.size() : utf8_valid_up_to(s);
        sink.push(s.substr(0, valid));
        if (valid < s.size()) {
            if (!first_invalid) first_invalid = at + valid;
            sink.push(utf8_lossy(s.substr(valid)));
        }
    }
};

RopeBuilder::RopeBuilder() : m_impl(std::make_unique<Impl>()) {}
RopeBuilder::~RopeBuilder() = default;
RopeBuilder::RopeBuilder(RopeBuilder&&) noexcept = default;
RopeBuilder& RopeBuilder::operator=(RopeBuilder&&) noexcept = default;

bool RopeBuilder::had_invalid() const {
    return m_impl->first_invalid.has_value();
}
std::optional<size_t> RopeBuilder::first_invalid_byte() const {
    return m_impl->first_invalid;
}

void RopeBuilder::append(std::string_view block) {
    if (block.empty()) return;
    Impl& im = *m_impl;
    size_t held_at = im.fed - im.decoder.pending();
    Utf8StreamDecoder::Ready r = im.decoder.feed(block);
    im.push(r.held, held_at);
    im.push(r.body, im.fed + size_t(r.body.data() - block.data()));
    im.fed += block.size();
}

Rope RopeBuilder::finish() {
    Impl& im = *m_impl;
    std::string_view held = im.decoder.finish();
    im.push(held, im.fed - held.size());
    Rope r(im.sink.finish());
    im.fed = 0;
    return r;
}

} // namespace zand::platform
