#pragma once
// Link targets of a Markdown document: which ones name a local file and
// which path, which are web addresses. Pure text work; nothing is opened
// or checked on disk here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::app {

// The local file a link target names, relative targets taken from the
// folder of `document_path`; none for a target that is not a local file
// (another scheme, a bare fragment or query) or a relative target of a
// document without a folder.
std::optional<std::filesystem::path> resolve_link_target(const std::filesystem::path& document_path,
                                                         std::string_view target);
// The same with the document's folder given.
std::optional<std::filesystem::path> resolve_link_target_in_folder(const std::filesystem::path& folder,
                                                                   std::string_view target);

// Percent escapes decoded; the text as given when it has none or when the
// decoded bytes would not be UTF-8.
std::string percent_decode(std::string_view text);

// Begins with "http://" or "https://", in any ASCII case.
bool is_http_url(std::string_view text);

} // namespace zand::app
