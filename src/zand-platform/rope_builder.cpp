// RopeBuilder: a rope from blocks of UTF-8, validated across block edges.
#include "zand-platform/rope.h"

#include "zand-platform/rope_node.h"
#include "zand-platform/utf8.h"

namespace zand::platform {

struct RopeBuilder::Impl {
    rope_detail::LeafSink sink;
    // The start of a char cut by the end of the last block (at most 3 bytes).
    std::string carry;
    // Input bytes consumed before `carry`.
    size_t offset = 0;

    // Feeds data; unless `final`, keeps back a trailing char prefix that more
    // bytes could complete. Returns the input offset of the first invalid
    // sequence seen, if any.
    std::optional<size_t> feed(std::string_view data, bool final) {
        std::optional<size_t> invalid;
        size_t n = final ? data.size() : utf8_complete_len(data);
        std::string_view body = data.substr(0, n);
        // Most blocks are valid: the fast check first, the exact offset only on failure.
        size_t valid = utf8_is_valid(body) ? body.size() : utf8_valid_up_to(body);
        sink.push(body.substr(0, valid));
        if (valid < body.size()) {
            invalid = offset + valid;
            sink.push(utf8_lossy(body.substr(valid)));
        }
        offset += n;
        carry.assign(data.substr(n));
        return invalid;
    }
};

RopeBuilder::RopeBuilder() : m_impl(std::make_unique<Impl>()) {}
RopeBuilder::~RopeBuilder() = default;
RopeBuilder::RopeBuilder(RopeBuilder&&) noexcept = default;
RopeBuilder& RopeBuilder::operator=(RopeBuilder&&) noexcept = default;

void RopeBuilder::append(std::string_view block) {
    if (block.empty()) return;
    std::optional<size_t> invalid;
    if (m_impl->carry.empty()) {
        invalid = m_impl->feed(block, false);
    } else {
        std::string joined = m_impl->carry;
        joined += block;
        invalid = m_impl->feed(joined, false);
    }
    if (invalid && !m_first_invalid) m_first_invalid = invalid;
}

Rope RopeBuilder::finish() {
    if (!m_impl->carry.empty()) {
        std::string rest = m_impl->carry;
        auto invalid = m_impl->feed(rest, true);
        if (invalid && !m_first_invalid) m_first_invalid = invalid;
    }
    Rope r(m_impl->sink.finish());
    m_impl->offset = 0;
    m_impl->carry.clear();
    return r;
}

} // namespace zand::platform
