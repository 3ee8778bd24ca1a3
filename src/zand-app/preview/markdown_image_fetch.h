#pragma once
// One image of a Markdown preview brought into memory: a local file read,
// or a remote image fetched with curl into the user's image cache (used
// again without a download while it is there). Remote fetches wait in the
// process's fetch queue (remote_image_queue.h), local loads run on the pool.

#include "zand-app/app/state/user_event.h"
#include "zand-app/preview/state/preview_messages.h"
#include "zand-platform/channel.h"
#include "zand-shell/shell.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zand::app {

// curl's limits on one download.
inline constexpr uint64_t REMOTE_IMAGE_MAX_BYTES = 20000000;
inline constexpr int REMOTE_IMAGE_MAX_SECONDS = 20;

struct MarkdownImageFetchJob {
    platform::Sender<MarkdownPreviewMessage> sender;
    // None: nothing is posted (tests that drain by hand).
    std::optional<shell::LoopProxy> proxy;
    EventTarget target;
    // The image file's path, or for a remote image its cache file
    // (`markdown_image_cache_path`); handed back as the image's key.
    std::string source;
    // The http or https URL of a remote image.
    std::optional<std::string> url;
};

using MarkdownImageResult = std::variant<std::shared_ptr<const preview::PreviewImage>, std::string>;

// Loads or fetches, then reports as below.
void markdown_image_fetch_job(MarkdownImageFetchJob job);
// Sends `MarkdownPreviewMessage::ImageLoaded` with the job's source and,
// when the window took it, posts `UserEvent::PreviewReady`.
void report_markdown_image(const MarkdownImageFetchJob& job, MarkdownImageResult result);

// The image, or the text shown in its place.
MarkdownImageResult load_markdown_image(const std::string& path);
MarkdownImageResult fetch_remote_markdown_image(const std::string& cache_path, const std::string& url);

} // namespace zand::app
