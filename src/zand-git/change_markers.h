#pragma once
// The window's change-marker tables: the HEAD text of each file, the hunks
// of each document against it, the jobs in flight and the change popup, and
// the drain of the two channels those jobs answer on. Every reply carries
// the generation of its request; clearing the tables starts a new one, so
// replies still in flight are dropped.
//
// Main thread only; the jobs only hold clones of the sending ends.

#include "zand-core/line_diff.h"
#include "zand-editor/line_diff_job.h"
#include "zand-git/file_diff.h"
#include "zand-platform/channel.h"
#include "zand-platform/function_ref.h"
#include "zand-platform/path_set.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace zand::git {

// A document's hunks against its HEAD text.
struct ChangeHunks {
    core::LineDiff hunks;
    // The document version (edit counter) they were computed for.
    uint64_t version = 0;
    uint64_t generation = 0;
};

// The popup showing one change's old text.
struct ChangePopup {
    // The anchor lines, half-open.
    uint64_t first_line = 0;
    uint64_t end_line = 0;
    uint64_t document_id = 0;
    size_t hunk_index = 0;
    bool operator==(const ChangePopup&) const = default;
};

class ChangeMarkerState {
  public:
    ChangeMarkerState();

    std::optional<ChangePopup> popup;
    // The HEAD commit the cached HEAD texts belong to.
    std::optional<std::string> head_id;
    // By absolute path; a null text: the file has no usable HEAD version.
    platform::PathMap<std::shared_ptr<const std::string>> head_texts;
    // Paths whose HEAD text is being read.
    platform::PathSet head_text_requests;
    // By document id.
    std::unordered_map<uint64_t, ChangeHunks> hunks;
    // Document id to the version whose line diff is in flight.
    std::unordered_map<uint64_t, uint64_t> diff_jobs;
    uint64_t generation = 0;

    // The jobs get clones of these.
    platform::Sender<GitHeadTextReply> head_text_sender;
    platform::Sender<editor::ChangeHunksResult> line_diff_sender;

    // The document's hunks; empty when it has none.
    const core::LineDiff& hunks_of(uint64_t document_id) const;
    // Forgets every HEAD text, request, hunk list and job in flight, closes
    // the popup and starts a new generation.
    void clear();
    // Applies every waiting HEAD text, then every waiting hunk list, in the
    // order they were sent, dropping stale ones; `is_open` tells whether a
    // document id is still open in the window.
    void apply_results(platform::FunctionRef<bool(uint64_t)> is_open);

  private:
    void apply_head_text(GitHeadTextReply reply);
    void apply_hunks(editor::ChangeHunksResult result, platform::FunctionRef<bool(uint64_t)> is_open);

    platform::Receiver<GitHeadTextReply> m_head_text_receiver;
    platform::Receiver<editor::ChangeHunksResult> m_line_diff_receiver;
};

} // namespace zand::git
