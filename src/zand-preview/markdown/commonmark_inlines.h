#pragma once
// The inline phase of the Markdown parser: one leaf's text (a paragraph, a
// heading or a table cell, its lines joined) to a flat list of inline events
// whose ranges are offsets into that text.

#include "zand-preview/markdown/commonmark_internal.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zand::preview::commonmark::detail {

// Where an event's text lives: in the leaf's joined text, in the parser's
// arena of decoded strings, or in a longer-lived string (a definition).
// Kept small: every inline node and event holds two.
struct TextRef {
    enum class Where : uint8_t { None, Buffer, Arena, View };
    Where where = Where::None;
    size_t len = 0;
    union {
        size_t off = 0;     // Buffer and Arena: where the text starts there
        const char* data;   // View: the text itself
    };

    static TextRef range(Where where, size_t off, size_t len) {
        TextRef r;
        r.where = where;
        r.off = off;
        r.len = len;
        return r;
    }
    static TextRef of_view(std::string_view v) {
        TextRef r;
        r.where = Where::View;
        r.data = v.data();
        r.len = v.size();
        return r;
    }
    std::string_view view() const { return {data, len}; }
};

struct InlineEvent {
    EventKind kind = EventKind::Text;
    Tag tag = Tag::Paragraph;
    bool literal = false;  // a Text whose text is exactly its range
    size_t b0 = 0, b1 = 0; // range in the joined text
    TextRef text;
    TextRef title;
};

struct ReferenceBudget {
    uint64_t used = 0;
    uint64_t cap = 0;
};

// Takes the inline events of a text one by one, in order.
class InlineEventSink {
  public:
    virtual void inline_event(const InlineEvent& e) = 0;

  protected:
    ~InlineEventSink() = default;
};

class InlineParser {
  public:
    InlineParser(Tree& tree, ReferenceBudget& budget);
    ~InlineParser();
    // Hands the events of `text` to `out` once the text is parsed (so
    // `arena` no longer grows from the parse); decoded strings go to `arena`.
    void parse(std::string_view text, InlineEventSink& out, std::string& arena);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zand::preview::commonmark::detail
