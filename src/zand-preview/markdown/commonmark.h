#pragma once
// Markdown as a pull parser of events, each with its exact source byte range.
//
// The dialect is CommonMark with the table, strikethrough and task-list
// extensions as `cmark-gfm` 0.29 (Debian 12) reads them, plus footnotes,
// TeX math, YAML front matter and block-quote alerts. Bare web addresses stay
// text; smart punctuation, heading attributes, "+++" front matter,
// definition lists, superscript, subscript and wiki links do not exist here.
//
// Choices where CommonMark and its extensions say nothing:
// - Math: "$" opens inline math when the next char is not white space and
//   closes at the next "$" that follows no white space and precedes no
//   digit ("$5 and $6" has none); "$$" opens display math, closed by the next
//   "$$", and may span lines inside its paragraph. A "$" after a backslash is
//   escaped. Display math is an event inside its paragraph.
// - Alerts: a block quote whose first line is exactly "[!NOTE]", "[!TIP]",
//   "[!IMPORTANT]", "[!WARNING]" or "[!CAUTION]" (ASCII case-insensitive,
//   spaces and tabs around it allowed) carries that alert; the line yields
//   no text.
// - Front matter: only at byte 0, a line "---" followed by a line that is not
//   blank, closed by a line "---" or "..." (YAML's own end marker); unclosed,
//   it is no front matter.
// - Footnotes: "[^label]:" at a block start opens a definition (it may
//   interrupt a paragraph); its lines continue when indented by four columns
//   or blank. "[^label]" anywhere in inline text is a reference, defined or
//   not. Labels hold no white space and no brackets.
// - Task lists: "[ ]", "[x]" or "[X]" followed by a space or tab right after a
//   list marker; the marker's range starts at its "[".
// - Tables: a row reports only the cells written, at most as many as the
//   header has (short rows are not padded).
// - Reference links: once the bytes of destinations and titles that
//   references copied from their definitions pass max(source length,
//   100,000), later references stay text (each use repeats its definition).
//
// Any bytes parse. An invalid UTF-8 sequence reads as one U+FFFD of the
// platform decoder's length and NUL as U+FFFD; ranges lie on char boundaries.
// Nesting is handled with explicit stacks and every scan is done once, so
// steps and memory stay linear in the source for any input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zand::preview::commonmark {

enum class EventKind : uint8_t {
    Start, // an element opens; carries the element's whole range
    End,   // an element closes; the same whole range, delimiters included
    Text,  // text; each resolved escape or character reference is one of its own
    Code,  // inline code (the text between the backtick runs, normalised)
    InlineMath,
    DisplayMath,       // inside its paragraph
    Html,              // inline HTML, or one raw line of an HTML block
    FootnoteReference, // `text` is the label
    SoftBreak,
    HardBreak,
    Rule,           // thematic break
    TaskListMarker, // `checked`; the range covers "[ ]" or "[x]"
};

enum class Tag : uint8_t {
    Paragraph,
    Heading,
    BlockQuote,
    CodeBlock,
    HtmlBlock,
    List,
    Item,
    FootnoteDefinition,
    Table,
    TableHead, // holds the header cells directly
    TableRow,
    TableCell,
    Emphasis,
    Strong,
    Strikethrough,
    Link,
    Image,
    MetadataBlock, // front matter; its lines arrive as Text events
};

enum class Alignment : uint8_t { None, Left, Center, Right };
enum class AlertKind : uint8_t { Note, Tip, Important, Warning, Caution };

// The small fields come first, together, so that an event (a paragraph's
// whole list of them is held at once) wastes no room on padding.
struct Event {
    EventKind kind = EventKind::Text;
    Tag tag = Tag::Paragraph;       // Start and End only
    uint8_t level = 0;              // Heading: 1 to 6
    bool ordered = false;           // List
    bool fenced = false;            // CodeBlock
    bool checked = false;           // TaskListMarker
    std::optional<AlertKind> alert; // BlockQuote
    size_t start = 0;               // source byte range [start, end)
    size_t end = 0;
    // Text, Code, InlineMath, DisplayMath, Html: the text. CodeBlock: the info
    // string of a fence (escapes resolved). FootnoteDefinition and
    // FootnoteReference: the label. Link and Image: the destination.
    std::string_view text;
    std::string_view title;                // Link and Image
    uint64_t start_number = 0;             // List, when ordered
    std::span<const Alignment> alignments; // Table: one per column
};

struct ParserState;

// A pull iterator over the whole source. The source must outlive the parser.
// The views of an event stay valid until the next call of next().
class Parser {
  public:
    explicit Parser(std::string_view source);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::optional<Event> next();

    // Work done so far: chars examined plus stack operations. Tests hold it
    // against the input length to prove that no input makes the parser slow.
    uint64_t steps() const;
    // Bytes of destinations and titles that reference links copied from their
    // definitions (bounded; see the reference-link choice above).
    uint64_t reference_bytes() const;

  private:
    std::unique_ptr<ParserState> m_state;
};

} // namespace zand::preview::commonmark
