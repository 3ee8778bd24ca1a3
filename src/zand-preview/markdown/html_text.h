#pragma once
// Text-level pieces of the HTML subset in Markdown: character references,
// one attribute's value from a tag's text, and the attribute values the
// converter reads (image sizes, a srcset's first address, a list's start,
// a bare `open`). Pure functions; none fails with an error.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zand::preview {

// Decodes "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&copy;",
// "&reg;", "&hellip;", "&mdash;", "&ndash;" (case-sensitive) and numeric
// references ("&#65;", "&#x41;", an optional "+" before the digits). A
// reference ends at a ";" at most 10 bytes after its "&"; anything else,
// surrogates, values past U+10FFFF and U+0000 (which would end C strings in
// font lookup and on the clipboard) stays as written.
std::string decode_html_entities(std::string_view text);

// The value of attribute `name` (lower case) in `tag_text`, the text between
// "<" and ">": the first occurrence, ignoring ASCII case, that follows a
// white space char and is followed (after optional white space) by "=";
// the value as written (quoted, or up to white space, "/" or a quote),
// decoded.
std::optional<std::string> html_attribute(std::string_view tag_text, std::string_view name);

// "50%" → 5,000 hundredths; "200px", " 200 " → 200 pixels (rounded, halves
// away from zero); zero, negative and unreadable widths → none.
ImageWidth parse_html_width(std::string_view value);
// Whole pixels only: "40" and "40px"; anything else (spaces too) → none.
std::optional<uint32_t> parse_html_height(std::string_view value);
// The first address of a srcset ("d.png 2x, e.png" → "d.png").
std::optional<std::string> first_srcset_url(std::string_view srcset);
// An ordered list's start: digits with an optional "+", trimmed.
std::optional<uint64_t> parse_list_start(std::string_view value);

// The words of a tag's text, split at white space chars and "/" (empty
// words are skipped): `for (auto w : split_tag_words(t))`.
class TagWords {
  public:
    explicit TagWords(std::string_view text) : m_text(text) {}
    class iterator {
      public:
        iterator(std::string_view text, size_t pos);
        std::string_view operator*() const { return m_text.substr(m_start, m_end - m_start); }
        iterator& operator++();
        bool operator==(const iterator& o) const { return m_start == o.m_start; }

      private:
        void find_word(size_t from);
        std::string_view m_text;
        size_t m_start = 0, m_end = 0;
    };
    iterator begin() const { return iterator(m_text, 0); }
    iterator end() const { return iterator(m_text, m_text.size()); }

  private:
    std::string_view m_text;
};
inline TagWords split_tag_words(std::string_view tag_text) {
    return TagWords(tag_text);
}

// Whether a word after the element name is exactly "open" (any ASCII case):
// `<details open>`. An `open` with a value is a longer word.
bool has_bare_open_attribute(std::string_view tag_text);

} // namespace zand::preview
