#pragma once
// The window's folder-wide search for a name's definitions or usages: the
// project search finds the candidate lines, then a worker re-reads their
// files and keeps the real ones. At most one runs; dropping it stops both
// phases, so a replaced search never shows its result.

#include "zand-navigation/places.h"
#include "zand-shell/shell.h"
#include "zand-syntax/language.h"
#include "zand-workspace/search_results.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zand::editor {
class Document;
}

namespace zand::app {

struct App;

struct PlaceSearch {
    navigation::PlaceKind kind = navigation::PlaceKind::Definitions;
    // Usages: the definition's own line, never listed.
    uint64_t origin_line = 0;
    // The active document and its caret when the search started; none when
    // no document was active. A result for a moved caret is dropped.
    struct OriginDocument {
        uint64_t id = 0;
        uint64_t caret_head = 0;
    };
    std::optional<OriginDocument> origin_document;
    // Phase 1; none when the query or its globs were refused.
    std::unique_ptr<workspace::SearchResults> project;
    workspace::SearchQuery query;
    // Phase 2: the worker's one message; none until it has started.
    std::optional<platform::Receiver<navigation::UsagesFound>> usages;
    std::vector<workspace::FileMatches> results;
    // The name, its plain definition matcher and the origin's language.
    std::shared_ptr<const navigation::UsageWord> word;
    std::string name;
    std::string origin_path;
    const syntax::Language* origin_language = &syntax::PLAIN_TEXT;
    // Definitions: the document had a match, the one at the caret.
    bool at_caret = false;
    // Tells a worker whose search was dropped to stop at its next file.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);

    PlaceSearch() = default;
    PlaceSearch(const PlaceSearch&) = delete;
    PlaceSearch& operator=(const PlaceSearch&) = delete;
    ~PlaceSearch() { stop->store(true); }
};

// A search of `kind` for the name taken from `origin`: its word, its origin
// path and language, and the query's case by the matcher's folding. The
// caller sets the query's text and options, the origin line and the flag.
std::shared_ptr<PlaceSearch> new_place_search(navigation::PlaceKind kind, std::string name,
                                              const navigation::DefinitionMatcher& matcher,
                                              const editor::Document& origin);

// Posts the window's UsagesProgress; does nothing without a proxy.
platform::MainWake place_search_waker(std::optional<shell::LoopProxy> proxy, uint32_t window);

// The open documents' unsaved texts as the usages worker reads them.
navigation::OpenDocumentsSnapshot snapshot_open_ropes(const App& app);

} // namespace zand::app
