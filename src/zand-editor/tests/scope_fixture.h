#pragma once
// Documents of a language made from text, for the scope and sticky-scroll
// tests.

#include "zand-editor/document.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace zand::editor::test {

inline Document doc_of(DocumentText text, std::string_view file_name) {
    Document doc = Document::new_document(1, std::move(text));
    doc.set_language(syntax::language_for_file_name(file_name));
    return doc;
}

inline Document doc_of(std::string_view text, std::string_view file_name) {
    return doc_of(DocumentText(platform::Rope(text)), file_name);
}

// The lines, each ended by an LF.
inline std::string lines(std::initializer_list<std::string_view> list) {
    std::string out;
    for (std::string_view l : list) {
        out += l;
        out += '\n';
    }
    return out;
}

} // namespace zand::editor::test
