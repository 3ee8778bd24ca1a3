/*
 * Downloads a release feed with an outside program, accepts it only when its signature block
 * verifies, and reads single feed items into releases. fetch_update_feed joins the first half:
 * download_feed hands the raw body to verified_feed, which gives back the signed prefix alone, so
 * unsigned bytes behind it go no further. The second half needs that text parsed as XML first:
 * read_update_feed_items takes the version through walk_update_feed and the rest from one matching
 * enclosure. A failure at any step becomes an empty optional without a reason.
 */
#include "zand-app/app/update/feed.h"

#include "zand-platform/ascii.h"
#include "zand-platform/base64.h"
#include "zand-platform/decimal.h"
#include "zand-platform/process_runner.h"
#include "zand-platform/utf8.h"

#include <cerrno>
#include <sys/wait.h>
#include <vector>

namespace zand::app {

namespace {

// Where the signature block starts; the feed's last one counts.
constexpr std::string_view SIGNATURE_MARKER = "<!-- sparkle-signatures:";
constexpr std::string_view SIGNATURE_BLOCK_END = "-->";

// The result is a view into the caller's text, so that text must outlive it; text of white space
// only gives an empty view.
std::string_view trim_white(std::string_view text) {
    while (!text.empty() && platform::is_ascii_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && platform::is_ascii_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal byte count; a leading "+" is accepted, nothing else around it.
std::optional<uint64_t> parse_length(std::string_view text) {
    // Exactly one plus is dropped: "+120" is parsed as "120", while "++120" is refused by the next
    // line.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.starts_with('+')) return std::nullopt;
    return platform::parse_whole_decimal<uint64_t>(text);
}

std::optional<platform::Ed25519Signature> parse_signature(std::string_view base64) {
    auto bytes = platform::decode_base64(base64);
    // The copy below does not check bounds, so the decoded size must equal the fixed array's size
    // first.
    if (!bytes || bytes->size() != platform::Ed25519Signature().size()) return std::nullopt;
    platform::Ed25519Signature signature;
    std::copy(bytes->begin(), bytes->end(), signature.begin());
    return signature;
}

platform::ProcessResult run_fetcher(std::string program, std::vector<std::string> args) {
    platform::ProcessRequest request;
    request.command.program = std::move(program);
    request.command.args = std::move(args);
    // Error output is discarded because download_feed judges only the exit status and standard
    // output.
    request.command.stderr_mode = platform::StdioMode::Null;
    // Standard input is null without input; the runner's own deadline backs
    // up the programs' time-outs.
    request.output_limit = UPDATE_FEED_LIMIT;
    return platform::run_process(std::move(request));
}

// The feed as served: curl's output, or wget's when there is no curl at all.
std::optional<std::string> download_feed(const std::string& url) {
    // With --fail an HTTP error ends in a non-zero exit status, so an error page is not taken for
    // a feed. The 15 seconds cover the whole transfer.
    auto result = run_fetcher("curl", {"--fail", "--silent", "--location", "--max-time", "15", url});
    // Only a missing curl leads to wget. A curl that ran and failed is final, so one address is
    // not tried twice.
    if (!result && result.error().kind == platform::ProcessErrorKind::Spawn &&
        result.error().error.code() == ENOENT)
        result = run_fetcher("wget", {"--quiet", "--timeout", "15", "--output-document", "-", url});
    // WEXITSTATUS has a meaning only after a normal exit, so a program ended by a signal must be
    // ruled out first.
    if (!result || !WIFEXITED(result->status) || WEXITSTATUS(result->status) != 0) return std::nullopt;
    return std::move(result->stdout);
}

// The signed part of a feed whose signature block verifies with `key`.
std::optional<std::string> verified_feed(std::string_view body, const platform::Ed25519Key& key) {
    if (body.size() < SIGNATURE_MARKER.size()) return std::nullopt;
    size_t marker = body.rfind(SIGNATURE_MARKER);
    if (marker == std::string_view::npos) return std::nullopt;
    std::string_view after = body.substr(marker + SIGNATURE_MARKER.size());
    size_t end = after.find(SIGNATURE_BLOCK_END);
    // The text is checked to the end of the body, not just to the end of the block: bad UTF-8
    // after the "-->" rejects the feed too.
    if (!platform::utf8_is_valid(after) || end == std::string_view::npos) return std::nullopt;
    std::string_view block = after.substr(0, end);

    auto signature_text = feed_signature_block(block, "edSignature");
    auto length_text = feed_signature_block(block, "length");
    if (!signature_text || !length_text) return std::nullopt;
    auto signature = parse_signature(*signature_text);
    auto length = parse_length(*length_text);
    // The signed part ends before the block, so a signature cannot vouch for
    // the block itself.
    if (!signature || !length || *length > body.size() || *length > marker) return std::nullopt;

    // The length counts bytes from the start of the body. With the marker at offset 5000, a length
    // of 4990 drops the ten bytes in between, and 5001 has already been refused. The bound also
    // keeps the cast from cutting the number.
    std::string_view signed_part = body.substr(0, size_t(*length));
    if (!platform::ed25519_verify({reinterpret_cast<const uint8_t*>(signed_part.data()), signed_part.size()},
                                  *signature, key))
        return std::nullopt;
    // Even correctly signed bytes must look like a feed. "<rss" is searched without its closing
    // bracket because attributes may follow the name.
    if (!platform::utf8_is_valid(signed_part) || signed_part.find("<rss") == std::string_view::npos ||
        signed_part.find("</rss>") == std::string_view::npos)
        return std::nullopt;
    return std::string(signed_part);
}

bool is_release_element(platform::XmlNode node, std::string_view local_name) {
    // Compares the namespace itself, not the prefix, so a feed may bind any prefix to it.
    return node.is_element() && node.local_name() == local_name && node.namespace_uri() == SPARKLE_NAMESPACE;
}

// The first enclosure for this system; later ones are never tried.
platform::XmlNode matching_enclosure(platform::XmlNode item, std::string_view arch,
                                     std::optional<std::string_view> installer) {
    for (platform::XmlNode node : item.descendants()) {
        if (!node.is_element() || node.local_name() != "enclosure") continue;
        // A missing attribute equals no value, so an enclosure without "os" or "arch" is passed
        // over.
        if (node.attribute(SPARKLE_NAMESPACE, "os") != "linux" || node.attribute("arch") != arch) continue;
        if (installer && node.attribute("installer") != *installer) continue;
        return node;
    }
    // A null node, which the caller tests for.
    return {};
}

} // namespace

void fetch_update_feed(platform::Sender<std::optional<std::string>> sender, std::string url,
                       platform::Ed25519Key key) {
    std::optional<std::string> feed;
    // The sender is owned by this call and goes away on return; select_update_item relies on that
    // to notice that no fetch is left.
    if (auto body = download_feed(url)) feed = verified_feed(*body, key);
    // A check that has given up is no longer listening; that is fine.
    (void)sender.send(std::move(feed));
}

std::optional<std::string> feed_signature_block(std::string_view block, std::string_view key) {
    while (!block.empty()) {
        size_t newline = block.find('\n');
        std::string_view line = trim_white(block.substr(0, newline));
        block = newline == std::string_view::npos ? std::string_view() : block.substr(newline + 1);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The line is split at its first colon, so a value may hold more of them, and the first
        // line with the key wins: "length: 4990" gives "4990".
        if (trim_white(line.substr(0, colon)) == key) return std::string(trim_white(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::optional<UpdateItem> read_update_feed_items(const platform::XmlDocument& feed, platform::XmlNode item,
                                                 std::string_view arch,
                                                 std::optional<std::string_view> installer) {
    auto version = walk_update_feed(feed, item, "shortVersionString");
    // The fallback is for a missing element or one that does not start with text. Blank text gives
    // an empty string, which counts as found.
    if (!version) version = walk_update_feed(feed, item, "version");
    if (!version) return std::nullopt;

    platform::XmlNode enclosure = matching_enclosure(item, arch, installer);
    if (!enclosure) return std::nullopt;
    auto signature_text = enclosure.attribute(SPARKLE_NAMESPACE, "edSignature");
    auto url = enclosure.attribute("url");
    auto length_text = enclosure.attribute("length");
    if (!signature_text || !url || !length_text) return std::nullopt;
    // The signature and length belong to the download, not the feed; they are only decoded here,
    // and check_and_replace compares the file with them.
    auto signature = parse_signature(*signature_text);
    auto length = parse_length(*length_text);
    if (!signature || !length) return std::nullopt;
    return UpdateItem{std::move(*version), std::string(*url), *length, *signature};
}

std::optional<std::string> walk_update_feed(const platform::XmlDocument& /*feed*/, platform::XmlNode element,
                                            std::string_view local_name) {
    for (platform::XmlNode node : element.descendants()) {
        if (!is_release_element(node, local_name)) continue;
        // Only the first such element counts; its text must come first
        // (character data and CDATA are one text node).
        platform::XmlNode first = node.first_child();
        // Stops here instead of searching on, so a later element of the same name cannot supply
        // the value.
        if (!first || first.kind() != platform::XmlNodeKind::Text) return std::nullopt;
        return std::string(trim_white(first.text()));
    }
    return std::nullopt;
}

} // namespace zand::app
