/*
 * Tells local files from web addresses by the text of a link target. Host, query and fragment are
 * cut off first and percent escapes decoded after that, so an escaped "%23" stays in the file name
 * and does not start a fragment. An absolute path then stands by itself, and a relative one is
 * joined to the folder.
 */
#include "zand-app/preview/layout/links.h"

#include "zand-platform/ascii.h"
#include "zand-platform/utf8.h"
#include "zand-preview/svg/svg_convert_parts.h"

namespace zand::app {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// The local path text of a target, before decoding; none when the target
// leaves the file system.
std::optional<std::string_view> local_path_text(std::string_view target) {
    if (target.starts_with("file://")) {
        std::string_view rest = target.substr(7);
        size_t slash = rest.find('/');
        // The host name, if any, stands between the scheme and the path.
        if (slash == std::string_view::npos) return std::nullopt;
        target = rest.substr(slash);
    } else if (target.find("://") != std::string_view::npos || target.starts_with("mailto:") ||
               target.starts_with("data:")) {
        return std::nullopt;
    }
    // "notes.md#top" becomes "notes.md", while "#top" becomes empty and names no file.
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty()) return std::nullopt;
    return target;
}

} // namespace

std::optional<std::filesystem::path> resolve_link_target_in_folder(const std::filesystem::path& folder,
                                                                   std::string_view target) {
    std::optional<std::string_view> text = local_path_text(target);
    if (!text) return std::nullopt;
    std::string decoded = percent_decode(*text);
    // Tested after decoding, so "%2Fa" counts as absolute too and needs no folder.
    if (decoded.starts_with('/')) return std::filesystem::path(std::move(decoded));
    if (folder.empty()) return std::nullopt;
    // A textual join: "." and ".." stay as written.
    return folder / decoded;
}

std::optional<std::filesystem::path> resolve_link_target(const std::filesystem::path& document_path,
                                                         std::string_view target) {
    return resolve_link_target_in_folder(document_path.parent_path(), target);
}

std::string percent_decode(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string decoded = preview::percent_decode_reference(text);
    // Escapes such as "%FF" give bytes that are not UTF-8; the text then stays as written.
    if (!platform::utf8_is_valid(decoded)) return std::string(text);
    return decoded;
}

bool is_http_url(std::string_view text) {
    return starts_with_ignoring_case(text, "http://") || starts_with_ignoring_case(text, "https://");
}

} // namespace zand::app
