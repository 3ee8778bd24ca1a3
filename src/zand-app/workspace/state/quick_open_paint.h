#pragma once
// What the quick-open painter keeps from frame to frame, so that a frame
// showing the same list again formats, matches and allocates nothing.

#include "zand-app/input/state/commands.h"
#include "zand-workspace/fuzzy_score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zand::app {

struct QuickOpenPaint {
    // The count label and the mode, counts and language it was made for.
    std::string count_text;
    std::vector<uint64_t> count_key;

    // The query that the matches below belong to.
    std::string query;
    bool query_known = false;
    // A file query without its line suffix, folded.
    std::vector<char32_t> query_chars;
    workspace::FuzzyScratch scratch;
    std::vector<uint32_t> positions;
    std::vector<uint64_t> name_matched, folder_matched;

    // The matched chars of the commands shown under `query`.
    struct CommandMatches {
        Command command = Command::None;
        std::vector<uint64_t> label, english;
    };
    std::vector<CommandMatches> commands;

    // Texts fitted into a width, by text, size and width.
    struct Elision {
        std::string source;
        float size = 0, room = 0;
        uint8_t mode = 0;
        bool elided = false;
        std::string text;
    };
    std::vector<Elision> elisions;

    // The go-to-line row and the text it was made from.
    std::string goto_source, goto_label;
    bool goto_known = false;
};

} // namespace zand::app
