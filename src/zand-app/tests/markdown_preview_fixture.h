#pragma once
// A Markdown tab showing its preview the three ways that decide who takes
// the keys: edited in place, read only, or beside the source with the keys.

#include "zand-app/app/app.h"
#include "zand-app/preview/preview_panes.h"

#include <filesystem>

namespace zand::app::test {

enum class PreviewInput : uint8_t {
    Edited, // alone over the editor area, writable: the keys edit through it
    Read,   // alone and read-only: scrolling keys, find and copy go to it
    Beside, // beside the source, focused by a press
};

// Makes `doc` (the active tab) a Markdown file when it is none and shows
// its preview; the window's layout follows.
inline void show_markdown_preview(App& app, editor::Document& doc, PreviewInput how) {
    if (!doc.path || doc.path->extension() != ".md") doc.path = std::filesystem::path("/tmp/notes.md");
    if (how == PreviewInput::Read) doc.read_only = true;
    doc.set_preview_mode(how == PreviewInput::Beside ? editor::PreviewMode::Split : editor::PreviewMode::Preview);
    app.relayout();
    if (how == PreviewInput::Beside) app.previews->markdown_preview.focused = true;
}

} // namespace zand::app::test
