#pragma once
// What pasting needs beyond text: a free name for a copy, a pasted clipboard
// image saved as a new PNG file, files and folders copied into a folder, and
// the Markdown link text for pasted files. Paths are bytes; nothing here
// shows anything, errors are values whose text the caller shows.
//
// Threads: any; the file tree runs its paste as a background job.

#include "zand-platform/error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zand::workspace {

// How copy names are numbered: "name-1.ext" (fixed) or the current
// language's "name copy.ext", "name copy 2.ext".
enum class CopyNameStyle : uint8_t { Plain, Message };
// Whether the name splits into stem and extension (files) or not (folders).
enum class CopyNameParts : uint8_t { StemAndExtension, WholeName };

// The path in `folder` of the first candidate name no directory entry holds
// (a dangling symbolic link counts as taken).
std::string copy_name_for(std::string_view folder, std::string_view name, CopyNameParts parts,
                          CopyNameStyle style);

// Writes the PNG bytes to a new file "image.png" (or "image-1.png", ...) in
// the folder, created exclusively; a name another writer takes meanwhile is
// skipped. Nothing is left behind when writing fails.
platform::ErrorOr<std::string> save_clipboard_image(std::string_view folder, std::span<const uint8_t> png);

// Copies a file, a link or a whole folder into the folder under a free name;
// returns the copy's path. Refuses a source without a normal last name
// ("editor-paste-cannot-copy") and a folder into itself or its subfolders
// ("editor-paste-into-itself"). A failed file copy leaves no partial file; a
// folder copied part way keeps what was copied.
platform::ErrorOr<std::string> copy_into_folder(std::string_view source, std::string_view folder,
                                                CopyNameStyle style);

// The file name's extension names an image format (bmp, gif, ico, jpg, png,
// svg, tif, apng, avif, heic, jpeg, tiff, webp), in any ASCII case.
bool is_image_path(std::string_view path);

// The path starts with the folder, component by component; canonical forms
// are compared when both can be made canonical.
bool path_is_inside(std::string_view path, std::string_view folder);

// A paste that failed, with the path it failed on.
struct PasteFailure {
    std::string path;
    platform::Error error;
};

// The paths to link from a Markdown document: images from outside the
// window's folder (the document's folder without a window folder) are
// copied beside the document first.
std::expected<std::vector<std::string>, PasteFailure>
prepare_pasted_paths(std::string_view document_folder, std::optional<std::string_view> window_folder,
                     std::span<const std::string> paths);

struct MarkdownLinks {
    std::string text;
    // For a single path: the label's chars [first, second) within `text`.
    std::optional<std::pair<uint64_t, uint64_t>> label_range;
};

// One link per path, separated by one blank: "![label](dest)" for images,
// "[label](dest)" for other files; destinations inside the document's or the
// window's folder are relative to the document's folder.
MarkdownLinks markdown_image_link(std::string_view document_folder,
                                  std::optional<std::string_view> window_folder,
                                  std::span<const std::string> paths);

// The file tree's paste: each path copied into the target folder (a folder
// pasted onto itself beside itself), message-style names, one at a time;
// the first failure ends the walk and stays in failure().
class PasteEntriesIntoFolder {
  public:
    PasteEntriesIntoFolder(std::vector<std::string> paths, std::string target)
        : m_paths(std::move(paths)), m_target(std::move(target)) {}
    // The next copy's path; none at the end or after a failure.
    std::optional<std::string> next();
    const std::optional<PasteFailure>& failure() const { return m_failure; }

  private:
    std::vector<std::string> m_paths;
    std::string m_target;
    size_t m_next = 0;
    std::optional<PasteFailure> m_failure;
};

inline PasteEntriesIntoFolder paste_entries_into_folder(std::vector<std::string> paths, std::string target) {
    return PasteEntriesIntoFolder(std::move(paths), std::move(target));
}

// The last component as text when it is a normal name (invalid UTF-8
// replaced), else "".
std::string file_name_or_empty(std::string_view path);

// The extension a text pasted into the file tree is proposed under, from its
// first 256 chars without the white space around them: a script's
// interpreter (py, js, sh), SVG, HTML or XML markup, JSON brackets, else txt.
std::string_view sniff_text_extension(std::string_view text);

} // namespace zand::workspace
