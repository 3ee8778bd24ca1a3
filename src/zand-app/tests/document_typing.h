#pragma once
// A document's whole text, and typing into it as a user does (one undoable
// edit), for the tests of what the window does with documents and files.

#include "zand-editor/document.h"

#include <string>
#include <string_view>

namespace zand::app::test {

inline std::string text_of(const editor::Document& doc) {
    return doc.text().slice_string(0, doc.text().len_chars());
}

// The document's text becomes `text`, the caret at its end.
inline void type_text(editor::Document& doc, std::string_view text) {
    const uint64_t end = platform::Rope(text).len_chars();
    (void)doc.replace_text_as_edit(text, doc.disk_mtime, end, end, editor::ForceConflict::No);
}

// `typed` is added at the end.
inline void type_at_end(editor::Document& doc, std::string_view typed) {
    type_text(doc, text_of(doc) + std::string(typed));
}

} // namespace zand::app::test
