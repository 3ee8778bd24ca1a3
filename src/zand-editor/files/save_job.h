#pragma once
// The background save of a large document: its text streamed from a copy of
// the piece table into a temporary sibling of the file, synced and renamed
// over it, then reopened so the document no longer reads the replaced file.
// One result per job, sent on the window's save channel.
//
// Threads: the job owns its request (its text shares the original file only
// through a duplicated descriptor, read by position) and runs on any thread.

#include "zand-editor/files/original_file.h"
#include "zand-editor/large_text.h"
#include "zand-platform/channel.h"
#include "zand-platform/error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zand::editor {

struct SaveJobResult {
    uint64_t document_id = 0;
    // No "saved" notice is wanted.
    bool quiet = false;
    // The document's path when the save was asked for.
    std::filesystem::path requested_path;
    // The failure, or success with the text over the written file (null
    // when it could not be reopened).
    platform::ErrorOr<std::unique_ptr<LargeText>> outcome = std::unique_ptr<LargeText>();
    // Success only: the written file's stamp (no time when it could not be
    // read, size 0 then too).
    std::optional<FileTime> modified;
    uint64_t size = 0;
    // As the request had them, to tell an unedited document from one
    // edited while it was saved.
    uint64_t history_version = 0;
    uint64_t document_version = 0;
};

struct SaveJobRequest {
    platform::Sender<SaveJobResult> results;
    std::filesystem::path requested_path;
    // The canonical form of the path, or the path itself for a new file.
    std::filesystem::path target;
    // A copy made with LargeText::try_clone.
    std::unique_ptr<LargeText> text;
    uint64_t history_version = 0;
    uint64_t document_version = 0;
    bool write_bom = false;
    uint64_t document_id = 0;
    bool quiet = false;
};

// Writes the request's text to its target and sends exactly one result (lost
// when the window is gone).
void save_document_job(SaveJobRequest request);

} // namespace zand::editor
