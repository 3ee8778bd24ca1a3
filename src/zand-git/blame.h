#pragma once
// Blame of a document's current text, unsaved edits included: git's
// "blame --porcelain" on the text, read into one record per commit and one
// commit index per line.
//
// The parser is a pure function (any thread); the job blocks on git and runs
// on its own job thread, sending one reply on the window's blame channel (a
// closed channel drops it).

#include "zand-editor/files/text_encoding.h"
#include "zand-git/runner.h"
#include "zand-platform/channel.h"
#include "zand-platform/rope.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zand::git {

// A commit that owns at least one line.
struct BlameCommit {
    // As git printed it.
    std::string oid;
    // Empty until git names it.
    std::string author;
    // The subject line; empty until git names it.
    std::string summary;
    // Seconds since 1970; 0 until seen or when unreadable.
    int64_t author_time = 0;
    // Offset from UTC in seconds; 0 until seen.
    int64_t author_tz = 0;
    // Git's all-zero id: lines that differ from the last commit.
    bool uncommitted = false;
    bool operator==(const BlameCommit&) const = default;
};

struct BlameResult {
    // In the order their ids first appear in the output; shared by all the
    // lines they own.
    std::vector<BlameCommit> commits;
    // For each line of the text (0-based), its commit's index in `commits`;
    // shorter than the text when the output names fewer lines.
    std::vector<uint32_t> lines;
    bool operator==(const BlameResult&) const = default;
};

// "blame --porcelain" output read line by line ("\r\n" like "\n"). Lines
// past `line_count` (the text's) are left out, so odd output can never make
// the table larger than the text.
BlameResult parse_blame_porcelain(std::string_view output, size_t line_count);
// An "author-tz" value, "+hhmm" or "-hhmm", in seconds east of UTC; "+05"
// is five hours; unreadable hours or minutes count 0.
int64_t parse_blame_time_zone(std::string_view value);

struct BlameReply {
    GitResult<BlameResult> outcome = git_error({});
    // The request's text, document and version: which text the result
    // describes.
    platform::Rope text;
    uint64_t document_id = 0;
    uint64_t version = 0;
};

struct BlameRequest {
    platform::Sender<BlameReply> sender;
    std::string root;
    // Absolute.
    std::string path;
    // The document's current text, shared with it.
    platform::Rope text;
    uint64_t document_id = 0;
    // The document's edit counter when the request was made.
    uint64_t version = 0;
    std::shared_ptr<GitContextSlot> slot;
    std::shared_ptr<tools::ToolEnvironment> environment;
    // How the document is saved: git compares the bytes a save would write
    // with the committed ones. A text decoded with replacement is blamed as
    // it is on disk.
    editor::TextEncoding encoding;
};

// Sends one BlameReply.
void git_blame_job(BlameRequest request);
// The outcome itself, without the channel. A text its encoding can't hold
// fails with the encoder's message, and git does not run.
GitResult<BlameResult> git_blame(const BlameRequest& request);

} // namespace zand::git
