/*
 * Brings files into a folder under free names and writes the Markdown that links to them.
 * copy_name_for picks the name for both clipboard images and copied entries; prepare_pasted_paths
 * copies outside images next to the document, and markdown_image_link turns paths into link text.
 * PasteEntriesIntoFolder copies one entry per call and keeps the failure that stopped it. Path
 * comparisons go through `comparable`, so that symbolic links do not hide that two paths are the
 * same place. The last part guesses a file extension from pasted text.
 */
#include "zand-workspace/paste_files.h"

#include "zand-editor/preview_paths.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/fd_io.h"
#include "zand-platform/file_copy.h"
#include "zand-platform/path_components.h"
#include "zand-platform/unicode.h"
#include "zand-platform/unique_fd.h"
#include "zand-platform/utf8.h"
#include "zand-workspace/file_tree.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::workspace {

using namespace zand::editor;
using namespace zand::platform;

namespace {

using platform::Error;
using platform::ErrorOr;

bool entry_exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as a taken name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The canonical form, when the path exists and resolves.
std::optional<std::string> canonical(std::string_view path) {
    char resolved[PATH_MAX];
    if (!::realpath(std::string(path).c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// Both canonical when both can be made so, else both as given.
std::pair<std::string, std::string> comparable(std::string_view a, std::string_view b) {
    auto ca = canonical(a), cb = canonical(b);
    // Mixing a resolved path with an unresolved one could make the same folder look different, so
    // one failure sends both back as given.
    if (ca && cb) return {std::move(*ca), std::move(*cb)};
    return {std::string(a), std::string(b)};
}

Error message_error(std::string_view id) {
    return Error::from_string(i18n::format_message_current(id));
}

// The stem and extension of a name: split at the last "." unless it is the
// first char.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    size_t dot = name.rfind('.');
    // "a.tar.gz" splits into "a.tar" and ".gz", while ".env" stays whole with no extension.
    if (dot == std::string_view::npos || dot == 0) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string candidate_name(std::string_view stem, std::string_view ext, uint64_t n, CopyNameStyle style) {
    // Number 0 is the name itself. The plain style goes on with "image-1.png"; the message style
    // has an unnumbered first copy and passes a number from 2 on.
    if (n == 0) return fmt::format("{}{}", stem, ext);
    if (style == CopyNameStyle::Plain) return fmt::format("{}-{}{}", stem, n, ext);
    i18n::MessageArgs args;
    args.set("stem", platform::utf8_lossy(stem)).set("ext", platform::utf8_lossy(ext));
    if (n == 1) return i18n::format_message_current("editor-paste-copy-name", args);
    args.set("number", n);
    return i18n::format_message_current("editor-paste-copy-name-numbered", args);
}

// The document folder's way to the file: shared leading components dropped,
// ".." for each folder component left, then the file's.
std::string relative_path(std::string_view folder, std::string_view file) {
    auto [from, to] = comparable(folder, file);
    std::vector<std::string_view> f = platform::path_components(from), t = platform::path_components(to);
    size_t shared = 0;
    while (shared < f.size() && shared < t.size() && f[shared] == t[shared])
        ++shared;
    // From "/w/docs/notes" to "/w/img/a.png" the folders "docs" and "notes" are left over, which
    // gives "../../img/a.png".
    std::vector<std::string_view> parts(f.size() - shared, "..");
    parts.insert(parts.end(), t.begin() + ptrdiff_t(shared), t.end());
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// A destination that needs no angle brackets.
bool is_bare_destination(std::string_view dest) {
    if (dest.empty()) return true;
    if (dest.front() == '<') return false;
    int64_t depth = 0;
    bool escaped = false;
    bool ok = true;
    // Parentheses may stay bare when they balance, as in "a(1).png"; white space and control chars
    // may not. The walk has no early exit, so a failure is kept in `ok`.
    platform::utf8_for_each(dest, [&](char32_t c, size_t, size_t) {
        if (platform::is_white_space(c) || is_control(c)) ok = false;
        if (!escaped && c == U'(') ++depth;
        // The depth falls only for an unescaped closing parenthesis, because the tests before it
        // short-circuit. A negative depth means one closed before it was opened.
        if (!escaped && c == U')' && --depth < 0) ok = false;
        // A backslash that is itself escaped does not escape the next char.
        escaped = !escaped && c == U'\\';
    });
    return ok && depth == 0;
}

std::string link_destination(std::string dest) {
    if (is_bare_destination(dest)) return dest;
    std::string out = "<";
    for (char c : dest) {
        // Inside angle brackets these two chars would end or break the destination, so each gets a
        // backslash.
        if (c == '<' || c == '>') out += '\\';
        out += c;
    }
    out += '>';
    return out;
}

std::string link_label(std::string_view path) {
    std::string_view name = platform::path_file_name(path);
    // An image's label drops the extension; other files keep their whole name.
    if (is_image_path(path)) name = split_name(name).first;
    std::string lossy = platform::utf8_lossy(name);
    std::string out;
    for (char c : lossy) {
        if (c == '[' || c == ']') out += '\\';
        out += c;
    }
    return out;
}

// Lower case and without a dot, because is_image_path looks for an exact match with the
// lower-cased extension.
constexpr std::array<std::string_view, 13> IMAGE_EXTENSIONS = {
    "bmp", "gif", "ico", "jpg", "png", "svg", "tif", "apng", "avif", "heic", "jpeg", "tiff", "webp",
};

} // namespace

std::string copy_name_for(std::string_view folder, std::string_view name, CopyNameParts parts,
                          CopyNameStyle style) {
    auto [stem, ext] =
        parts == CopyNameParts::WholeName ? std::pair{name, std::string_view()} : split_name(name);
    // Counts up until a name is free, so the numbered message must include the number, or a taken
    // name would come back without end. The name is free only at the moment of the check. A folder
    // "v1.2" taken as a whole name becomes "v1.2-1", not "v1-1.2".
    for (uint64_t n = 0;; ++n) {
        std::string path = platform::path_join(folder, candidate_name(stem, ext, n, style));
        if (!entry_exists(path)) return path;
    }
}

ErrorOr<std::string> save_clipboard_image(std::string_view folder, std::span<const uint8_t> png) {
    for (;;) {
        std::string path =
            copy_name_for(folder, "image.png", CopyNameParts::StemAndExtension, CopyNameStyle::Plain);
        ErrorOr<platform::UniqueFd> fd =
            platform::UniqueFd::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (!fd) {
            // Another writer took the name between the check and the creation.
            if (fd.error().code() == EEXIST) continue;
            return std::unexpected(std::move(fd.error()));
        }
        std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
        ErrorOr<void> written = write_all(fd->get(), bytes, path);
        // The descriptor is released before it is closed, so it is closed once and an error
        // reported only at close still counts as a failed write.
        if (written && ::close(fd->release()) != 0)
            written = std::unexpected(Error::from_last_errno("close", path));
        if (!written) {
            // Closes the descriptor after a failed write; after a failed close it has already been
            // given up.
            fd->reset();
            ::unlink(path.c_str());
            return std::unexpected(std::move(written.error()));
        }
        return path;
    }
}

ErrorOr<std::string> copy_into_folder(std::string_view source, std::string_view folder, CopyNameStyle style) {
    std::string source_path(source);
    struct stat st {};
    // stat follows links, so a link to a folder is treated as a folder below.
    if (::stat(source_path.c_str(), &st) != 0) return std::unexpected(Error::from_last_errno("stat", source));
    std::string_view name = platform::path_file_name(source);
    if (name.empty()) return std::unexpected(message_error("editor-paste-cannot-copy"));
    bool is_folder = S_ISDIR(st.st_mode);
    // A folder copied into itself would keep meeting its own copy, so this is refused before
    // anything is created.
    if (is_folder && path_is_inside(folder, source))
        return std::unexpected(message_error("editor-paste-into-itself"));
    std::string target = copy_name_for(
        folder, name, is_folder ? CopyNameParts::WholeName : CopyNameParts::StemAndExtension, style);
    ErrorOr<void> copied = copy_dir_recursive(source_path, target);
    if (!copied) {
        // A file is copied whole or not at all; a folder keeps what was copied.
        if (!is_folder) ::unlink(target.c_str());
        return std::unexpected(std::move(copied.error()));
    }
    return target;
}

bool is_image_path(std::string_view path) {
    // Judged by the name alone; the file is not opened.
    if (platform::path_file_name(path).empty()) return false;
    std::optional<std::string> ext = path_extension_lowercase(std::filesystem::path(std::string(path)));
    return ext && std::find(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end(), *ext) != IMAGE_EXTENSIONS.end();
}

bool path_is_inside(std::string_view path, std::string_view folder) {
    auto [p, f] = comparable(path, folder);
    return platform::path_starts_with(p, f);
}

std::expected<std::vector<std::string>, PasteFailure>
prepare_pasted_paths(std::string_view document_folder, std::optional<std::string_view> window_folder,
                     std::span<const std::string> paths) {
    // An image anywhere in the window's folder stays where it is; without such a folder the
    // document's folder decides. Copies go to the document's folder in both cases.
    std::string_view home = window_folder.value_or(document_folder);
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::string& path : paths) {
        if (!is_image_path(path) || path_is_inside(path, home)) {
            out.push_back(path);
            continue;
        }
        ErrorOr<std::string> copy = copy_into_folder(path, document_folder, CopyNameStyle::Plain);
        // The first failure ends the whole call, while copies already made stay on disk.
        if (!copy) return std::unexpected(PasteFailure{path, std::move(copy.error())});
        out.push_back(std::move(*copy));
    }
    return out;
}

MarkdownLinks markdown_image_link(std::string_view document_folder,
                                  std::optional<std::string_view> window_folder,
                                  std::span<const std::string> paths) {
    MarkdownLinks out;
    for (const std::string& path : paths) {
        if (!out.text.empty()) out.text += ' ';
        bool inside =
            path_is_inside(path, document_folder) || (window_folder && path_is_inside(path, *window_folder));
        // A file outside both folders is linked by its path as given.
        std::string dest = inside ? relative_path(document_folder, path) : path;
        std::string label = link_label(path);
        out.text += is_image_path(path) ? "![" : "[";
        // The range counts chars of the text, not bytes. A single "cat.png" in the document's
        // folder gives "![cat](cat.png)" and the range 2 to 5.
        uint64_t label_start = platform::utf8_char_count(out.text);
        out.text += label;
        uint64_t label_end = platform::utf8_char_count(out.text);
        out.text += "](";
        out.text += link_destination(platform::utf8_lossy(dest));
        out.text += ')';
        if (paths.size() == 1) out.label_range = std::pair{label_start, label_end};
    }
    return out;
}

std::optional<std::string> PasteEntriesIntoFolder::next() {
    // An empty result means either the end or a failure; m_failure tells them apart, and once it
    // is set no further path is tried.
    if (m_failure || m_next >= m_paths.size()) return std::nullopt;
    const std::string& path = m_paths[m_next++];
    auto [pasted, target] = comparable(path, m_target);
    // A folder pasted onto itself is copied beside itself, into its parent; copying it inside
    // would be refused by copy_into_folder.
    std::string destination =
        platform::paths_equal(pasted, target) ? std::string(platform::path_parent(m_target)) : m_target;
    ErrorOr<std::string> copy = copy_into_folder(path, destination, CopyNameStyle::Message);
    if (!copy) {
        m_failure = PasteFailure{path, std::move(copy.error())};
        return std::nullopt;
    }
    return std::move(*copy);
}

std::string file_name_or_empty(std::string_view path) {
    return platform::utf8_lossy(platform::path_file_name(path));
}

namespace {

// The text without the white space at either end.
std::string_view trimmed_text(std::string_view text) {
    // These start values leave start above or equal to end when there is nothing but white space,
    // which yields an empty text.
    size_t start = text.size(), end = 0;
    platform::utf8_for_each(text, [&](char32_t c, size_t at, size_t len) {
        if (platform::is_white_space(c)) return;
        start = std::min(start, at);
        end = at + len;
    });
    return start < end ? text.substr(start, end - start) : std::string_view();
}

} // namespace

std::string_view sniff_text_extension(std::string_view text) {
    constexpr size_t SAMPLE_CHARS = 256;
    const std::string_view trimmed = trimmed_text(text);
    std::string sample;
    size_t chars = 0;
    platform::utf8_for_each(trimmed, [&](char32_t c, size_t at, size_t len) {
        // Only the first 256 chars are sampled, though the walk runs to the end. Lowering ASCII
        // letters lets "<!DOCTYPE html" match the tests below.
        if (chars++ >= SAMPLE_CHARS) return;
        std::string_view ch = trimmed.substr(at, len);
        sample += (c < 0x80) ? std::string(1, char(std::tolower(int(c)))) : std::string(ch);
    });
    const std::string_view s = sample;
    if (s.starts_with("#!")) {
        // Without a line break find returns npos and the whole sample serves as the first line.
        std::string_view first = s.substr(0, s.find('\n'));
        if (first.ends_with('\r')) first.remove_suffix(1);
        if (first.find("python") != std::string_view::npos) return "py";
        if (first.find("node") != std::string_view::npos) return "js";
        // Covers names such as "bash" and "zsh" at the end of the line.
        if (first.ends_with("sh")) return "sh";
        return "txt";
    }
    if (s.starts_with("<svg")) return "svg";
    // Must come before the plain XML test, which would also accept an SVG that opens with an XML
    // declaration.
    if (s.starts_with("<?xml") && s.find("<svg") != std::string_view::npos) return "svg";
    if (s.starts_with("<!doctype html") || s.starts_with("<html")) return "html";
    if (s.starts_with("<?xml")) return "xml";
    // Tested on the whole trimmed text, since the closing bracket may lie beyond the sample. Only
    // the outer brackets are looked at; the content is not parsed.
    if ((trimmed.starts_with('[') && trimmed.ends_with(']')) ||
        (trimmed.starts_with('{') && trimmed.ends_with('}')))
        return "json";
    return "txt";
}

} // namespace zand::workspace
