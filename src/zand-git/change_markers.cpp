/*
 * Keeps the change-marker tables in step with background jobs that answer over two channels. The
 * constructor creates both channels, and draining them checks each reply's generation before it
 * touches a table. A reply must also still be wanted: a HEAD text needs its pending request, a
 * hunk list an open document and no newer list in place.
 */
#include "zand-git/change_markers.h"

namespace zand::git {

using namespace zand::editor;
using namespace zand::platform;

ChangeMarkerState::ChangeMarkerState() {
    auto head_texts_channel = platform::make_channel<GitHeadTextReply>();
    head_text_sender = std::move(head_texts_channel.sender);
    m_head_text_receiver = std::move(head_texts_channel.receiver);
    auto hunks_channel = platform::make_channel<ChangeHunksResult>();
    line_diff_sender = std::move(hunks_channel.sender);
    m_line_diff_receiver = std::move(hunks_channel.receiver);
}

const core::LineDiff& ChangeMarkerState::hunks_of(uint64_t document_id) const {
    // A shared empty diff lets the function return a reference even when the document has no
    // entry.
    static const core::LineDiff none;
    auto it = hunks.find(document_id);
    return it == hunks.end() ? none : it->second.hunks;
}

void ChangeMarkerState::clear() {
    head_texts.clear();
    head_text_requests.clear();
    hunks.clear();
    diff_jobs.clear();
    popup.reset();
    // Jobs already running aren't stopped here; their replies carry the old number and fail the
    // generation checks. `head_id` keeps its value.
    ++generation;
}

void ChangeMarkerState::apply_results(platform::FunctionRef<bool(uint64_t)> is_open) {
    while (auto reply = m_head_text_receiver.try_recv())
        apply_head_text(std::move(*reply.value));
    while (auto result = m_line_diff_receiver.try_recv())
        apply_hunks(std::move(*result.value), is_open);
}

void ChangeMarkerState::apply_head_text(GitHeadTextReply reply) {
    if (reply.generation != generation) return;
    // Nobody waits for a path that was answered or forgotten.
    if (!path_set_remove(head_text_requests, reply.path)) return;
    head_texts.insert_or_assign(std::move(reply.path), std::move(reply.text));
}

void ChangeMarkerState::apply_hunks(ChangeHunksResult result, platform::FunctionRef<bool(uint64_t)> is_open) {
    if (result.generation != generation) return;
    // Erased before the open check, so a document closed while its diff ran leaves no job entry
    // behind.
    diff_jobs.erase(result.document_id);
    if (!is_open(result.document_id)) return;
    auto it = hunks.find(result.document_id);
    // With version 7 stored, a result for version 5 is dropped, while another for version 7
    // replaces the list.
    bool newer_in_place =
        it != hunks.end() && it->second.generation == result.generation && it->second.version > result.document_version;
    if (!newer_in_place)
        it = hunks.insert_or_assign(result.document_id,
                                    ChangeHunks{std::move(result.hunks), result.document_version, result.generation})
                 .first;
    // Checks against whichever list is now in place: a popup on hunk 2 closes when only two hunks
    // remain, as the valid indices are 0 and 1.
    if (popup && popup->document_id == result.document_id && popup->hunk_index >= it->second.hunks.size())
        popup.reset();
}

} // namespace zand::git
