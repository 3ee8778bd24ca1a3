#pragma once
// Blame annotations: which documents show them, when git runs for them, the
// last result carried over to unsaved edits at once, and what the column and
// the pointer ask (the App members are in app/app.h, git/blame.cpp).
//
// Threads: main thread only; the jobs answer on the window's blame channel
// (git/blame_results.cpp).

#include "zand-git/blame.h"
#include "zand-platform/rope.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace zand::app {

struct App;

// The column at the gutter's left, in logical pixels.
inline constexpr float BLAME_COLUMN_WIDTH = 176;
// Git runs again this long after the last edit (each edit moves it).
inline constexpr std::chrono::seconds BLAME_RERUN_DELAY{1};

// What git blames for a document: the window's repository and the file.
struct BlameTarget {
    std::filesystem::path root;
    // Inside `root`: the document's own path, or its real path when only
    // that lies inside.
    std::filesystem::path path;
};
// None without a repository, for a tab that is not an open file's source
// text (untitled, large, a comparison or the history) and for a file
// outside the repository.
std::optional<BlameTarget> blame_target(const App& app, uint64_t document);

// The result for `old_text` carried over to `new_text`: the lines both share
// at the start and at the end keep their commits, every other line is the
// uncommitted commit's (appended when the result has none). Lines are split
// as git splits them: a last line without a break counts, an empty text has
// no lines.
git::BlameResult adapt_blame_result(const git::BlameResult& old, const platform::Rope& old_text,
                                    const platform::Rope& new_text);

} // namespace zand::app
