/*
 * Builds a text snapshot that owns its title and path but only points to the language, so the
 * language object must outlive every snapshot made from it.
 */
#include "zand-editor/text_snapshot.h"

namespace zand::editor {

TextSnapshot TextSnapshot::new_snapshot(std::string_view title, std::string_view text,
                                        std::optional<std::filesystem::path> path,
                                        const syntax::Language& language) {
    return TextSnapshot{
        .title = std::string(title),
        .text = platform::Rope(text),
        .language = &language,
        .path = std::move(path),
        .lex_states = syntax::LexStateCache::new_cache(language),
        .missing = false,
    };
}

} // namespace zand::editor
