#pragma once
// TextSnapshot: a read-only titled text, one side of a side-by-side
// comparison (a file against its committed version, unsaved text against the
// file changed on disk).

#include "zand-platform/rope.h"
#include "zand-syntax/language.h"
#include "zand-syntax/lex_state_cache.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zand::editor {

struct TextSnapshot {
    std::string title;
    platform::Rope text;
    const syntax::Language* language = nullptr;
    std::optional<std::filesystem::path> path;
    // Filled as the side's lines are lexed; starts as for a new document.
    syntax::LexStateCache lex_states;
    // The side does not exist (the committed side of a new file): the text is
    // empty and the title is a message.
    bool missing = false;

    // `new` is a keyword. The missing flag starts clear.
    static TextSnapshot new_snapshot(std::string_view title, std::string_view text,
                                     std::optional<std::filesystem::path> path,
                                     const syntax::Language& language);
};

} // namespace zand::editor
