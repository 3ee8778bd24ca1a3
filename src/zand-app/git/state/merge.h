#pragma once
// Resolving merge conflicts in the editor: the active document's conflict
// regions (one cached list per window), keeping a side or both of one
// conflict or of all, comparing a conflict's sides in a tab of their own,
// moving between conflicts, and staging the resolved file. Also the one edit
// that replaces whole lines of a document. Main thread only.

#include "zand-git/conflict_region.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zand::editor {
class Document;
}

namespace zand::app {

using ConflictSide = git::ConflictSide;

// What a conflict button does.
struct MergeAction {
    enum class Kind : uint8_t { Pick = 0, Compare = 1, Previous = 2, Next = 3, PickAll = 4, MarkResolved = 5 };
    Kind kind = Kind::Next;
    ConflictSide side = ConflictSide::Current;
    // The conflict's index (Pick and Compare).
    uint64_t index = 0;
    bool operator==(const MergeAction&) const = default;
};

// The regions of one document version: painters ask every frame, so the
// text is parsed again only after an edit or for another document.
struct ConflictCache {
    uint64_t document_id = 0;
    uint64_t version = 0;
    std::shared_ptr<const std::vector<git::ConflictRegion>> regions;
    // Turning Git off hides every region without changing the text.
    bool git_enabled = false;
};

// A Mark as Resolved waiting for its document's background save.
struct PendingMarkResolved {
    uint64_t document_id = 0;
    std::string path;
};

// Replaces lines [first, end) by `text` as one undoable edit (an empty range
// inserts before `first`; lines past the end mean the text's end). The
// reason when the document refuses the edit.
std::optional<std::string> replace_document_lines(editor::Document& doc, uint64_t first, uint64_t end,
                                                  std::string_view text);

} // namespace zand::app
