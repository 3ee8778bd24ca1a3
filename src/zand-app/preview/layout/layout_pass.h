#pragma once
// One layout pass of the Markdown preview: a parsed document to a
// `PreviewLayout` for one column width, font size and theme. Blocks whose
// key is among the previous layout's are taken over as they are; only new
// or changed blocks are laid out. The block edited in place is keyed by its
// live source and caret, so it is laid out anew at every keystroke.
//
// Threads: the main thread; the caches and the image map are the window's.

#include "zand-app/preview/layout/layout_context.h"
#include "zand-app/preview/layout/preview_layout.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zand::platform {
class Rope;
}

namespace zand::app {

// What a pass reads of the window besides the document.
struct LayoutPassInputs {
    render::FontSet* fonts = nullptr;
    const render::Theme* theme = nullptr;
    // The active document's current text; null when it is held as a
    // large-file text (then no block is revealed and no range moves).
    const platform::Rope* text = nullptr;
    // The active document's path; none for an untitled one.
    std::optional<std::filesystem::path> path;
    bool remote_images = true;
    LayoutCaches* caches = nullptr;
    // Missing images are entered here as loading.
    PreviewImageMap* images = nullptr;
    const std::unordered_set<uint64_t>* open_details = nullptr;
    // The input method's current preedit text.
    std::optional<std::string> preedit;
};

// An image to load: the cache path, and the web address of a remote one.
struct ImageLoad {
    std::string path;
    std::optional<std::string> url;
    bool operator==(const ImageLoad&) const = default;
};

struct LayoutPassResult {
    // Images entered as loading in this pass, in request order.
    std::vector<ImageLoad> image_loads;
    // Blocks laid out (not taken over), and the steps of the pass's own
    // walks; tests hold both against the input.
    uint64_t blocks_laid_out = 0;
    uint64_t steps = 0;
};

// Fills `layout` (cleared first) from `document`. `previous` is the last
// layout's block list, consumed.
LayoutPassResult layout_markdown_preview(PreviewLayout& layout, const LayoutPassInputs& inputs,
                                         std::shared_ptr<const preview::MarkdownDocument> document,
                                         const PreviewLayoutKey& key, const std::optional<BlockReveal>& reveal,
                                         LaidOutBlocks previous);

// The fenced code blocks of a Markdown text: from the start of each opening
// fence line to the end of its closing line (before the line feed), or to
// the end of the text when the fence is not closed.
std::vector<std::pair<uint64_t, uint64_t>> scan_code_fences(std::string_view text);

// The hash of a layout key: the sub-caches hold entries of one key only.
uint64_t layout_key_hash(const PreviewLayoutKey& key);


} // namespace zand::app
