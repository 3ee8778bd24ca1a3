#pragma once
// The signed release feed: fetching one feed URL and checking its Ed25519
// signature, and reading one feed item into an installable release.

#include "zand-platform/channel.h"
#include "zand-platform/desktop/ed25519.h"
#include "zand-platform/xml/xml.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

// The namespace of the feed's release elements and attributes.
extern const std::string_view SPARKLE_NAMESPACE;
// A feed is read up to this much; feeds are kilobytes.
inline constexpr size_t UPDATE_FEED_LIMIT = 4 * 1024 * 1024;

// One installable release.
struct UpdateItem {
    std::string version;
    std::string url;
    uint64_t length = 0;
    platform::Ed25519Signature signature{};
    bool operator==(const UpdateItem&) const = default;
};

// One fetch thread's body: sends exactly one message, the verified signed
// part of the feed as text, or none.
void fetch_update_feed(platform::Sender<std::optional<std::string>> sender, std::string url,
                       platform::Ed25519Key key);

// The value of `key` in a signature block, or none.
std::optional<std::string> feed_signature_block(std::string_view block, std::string_view key);

// One `item` element read into a release for `arch` (and, when given, the
// installer), or none.
std::optional<UpdateItem> read_update_feed_items(const platform::XmlDocument& feed, platform::XmlNode item,
                                                 std::string_view arch,
                                                 std::optional<std::string_view> installer);

// The trimmed text of the first descendant release element named
// `local_name`, or none.
std::optional<std::string> walk_update_feed(const platform::XmlDocument& feed, platform::XmlNode element,
                                            std::string_view local_name);

} // namespace zand::app
