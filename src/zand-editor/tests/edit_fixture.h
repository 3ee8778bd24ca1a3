#pragma once
// Documents written with their selection marked, for the edit tests: "|" is
// the head of the primary selection and "^" its anchor when it differs.

#include "zand-editor/document.h"
#include "zand-platform/utf8.h"
#include "zand-syntax/language.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zand::editor::test {

// A document of the text with the language of the file name and the given
// indentation, as marked_document makes them.
inline Document edit_document(DocumentText text, std::string_view file_name = "a.txt",
                              Indentation indentation = Indentation::spaces(4)) {
    Document doc = Document::new_document(1, std::move(text));
    doc.set_language(syntax::language_for_file_name(file_name));
    doc.indent_override = indentation;
    return doc;
}

inline Document marked_document(std::string_view marked, std::string_view file_name = "a.txt",
                                Indentation indentation = Indentation::spaces(4)) {
    std::string text;
    uint64_t chars = 0, head = 0;
    std::optional<uint64_t> anchor;
    for (size_t i = 0; i < marked.size();) {
        size_t len = platform::utf8_decode(marked, i).len;
        std::string_view c = marked.substr(i, len);
        i += len;
        if (c == "|") {
            head = chars;
        } else if (c == "^") {
            anchor = chars;
        } else {
            text += c;
            ++chars;
        }
    }
    Document doc = edit_document(DocumentText(platform::Rope(text)), file_name, indentation);
    doc.set_selection(anchor.value_or(head), head);
    return doc;
}

// The text with the primary selection marked as marked_document reads it.
inline std::string shown(const Document& doc) {
    std::u32string chars = platform::utf8_to_u32(doc.text().slice_string(0, doc.text().len_chars()));
    std::u32string out;
    for (uint64_t i = 0; i <= chars.size(); ++i) {
        if (i == doc.primary_anchor && doc.primary_anchor != doc.primary_head) out += U'^';
        if (i == doc.primary_head) out += U'|';
        if (i < chars.size()) out += chars[size_t(i)];
    }
    return platform::u32_to_utf8(out);
}

inline void run(Document& doc, EditAction action, uint64_t page_rows = 30, uint64_t tab_width = 4) {
    ASSERT_TRUE(doc.run_edit_action(std::move(action), page_rows, tab_width));
}

} // namespace zand::editor::test
