// The HTML subset in Markdown. The preview does not render HTML: it maps a
// fixed set of elements onto the Markdown model through the builder's own
// operations (styles, links, images, paragraphs, headings, lists, tables,
// quotes, rules, details, preformatted code), drops every other tag and
// keeps the text between tags.

#include "zand-preview/markdown/html_text.h"
#include "zand-preview/markdown/markdown_builder.h"
#include "zand-preview/markdown/markdown_chars.h"

#include "zand-platform/ascii.h"
#include "zand-platform/unicode.h"
#include "zand-platform/utf8.h"

namespace zand::preview {

using preview::commonmark::Tag;

namespace {

// The order carries meaning: is_phrasing takes everything up to Picture as phrasing, so a new
// inline element belongs before Picture and a new block element after it.
enum class Element : uint8_t {
    // phrasing, in both modes
    Strong,
    Emphasis,
    Strikethrough,
    Underline,
    Code,
    Highlight,
    Small,
    Superscript,
    Subscript,
    Anchor,
    LineBreak,
    Image,
    Source,
    Picture,
    // blocks, in block mode only
    Paragraph,
    Center,
    Heading,
    BlockQuote,
    BulletList,
    OrderedList,
    ListItem,
    Table,
    TableRow,
    DataCell,
    HeaderCell,
    Rule,
    DefinitionList,
    DefinitionTerm,
    DefinitionDescription,
    Details,
    Summary,
};

struct ElementName {
    std::string_view name;
    Element element;
};

// Searched from the top by exact comparison, so names stand in lower case, as tag() makes them
// before looking. Elements that share a row value behave alike, except the headings, whose level
// is read back from the digit in the name.
constexpr ElementName ELEMENTS[] = {
    {"b", Element::Strong},
    {"strong", Element::Strong},
    {"i", Element::Emphasis},
    {"em", Element::Emphasis},
    {"s", Element::Strikethrough},
    {"strike", Element::Strikethrough},
    {"del", Element::Strikethrough},
    {"u", Element::Underline},
    {"ins", Element::Underline},
    {"tt", Element::Code},
    {"kbd", Element::Code},
    {"code", Element::Code},
    {"samp", Element::Code},
    {"mark", Element::Highlight},
    {"small", Element::Small},
    {"sup", Element::Superscript},
    {"sub", Element::Subscript},
    {"a", Element::Anchor},
    {"br", Element::LineBreak},
    {"img", Element::Image},
    {"source", Element::Source},
    {"picture", Element::Picture},
    {"p", Element::Paragraph},
    {"div", Element::Paragraph},
    {"center", Element::Center},
    {"h1", Element::Heading},
    {"h2", Element::Heading},
    {"h3", Element::Heading},
    {"h4", Element::Heading},
    {"h5", Element::Heading},
    {"h6", Element::Heading},
    {"blockquote", Element::BlockQuote},
    {"ul", Element::BulletList},
    {"ol", Element::OrderedList},
    {"li", Element::ListItem},
    {"table", Element::Table},
    {"tr", Element::TableRow},
    {"td", Element::DataCell},
    {"th", Element::HeaderCell},
    {"hr", Element::Rule},
    {"dl", Element::DefinitionList},
    {"dt", Element::DefinitionTerm},
    {"dd", Element::DefinitionDescription},
    {"details", Element::Details},
    {"summary", Element::Summary},
};

constexpr bool is_phrasing(Element e) {
    return e <= Element::Picture;
}

// An element with a value here needs no case of its own in phrasing(): its opening tag pushes the
// style and its closing tag pops one. The others return none and are handled there by name.
std::optional<StyleFlags> style_of(Element e) {
    switch (e) {
    case Element::Strong:
        return style::STRONG;
    case Element::Emphasis:
        return style::EMPHASIS;
    case Element::Strikethrough:
        return style::STRIKETHROUGH;
    case Element::Underline:
        return style::UNDERLINE;
    case Element::Code:
        return style::CODE;
    case Element::Highlight:
        return style::HIGHLIGHT;
    case Element::Small:
        return style::SMALL;
    case Element::Superscript:
        return style::SUPERSCRIPT;
    case Element::Subscript:
        return style::SUBSCRIPT;
    default:
        return std::nullopt;
    }
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           platform::equals_ignoring_ascii_case(s.substr(0, prefix.size()), prefix);
}

// The first "</pre>" at or after `from`, in any letter case.
size_t find_pre_end(std::string_view s, size_t from) {
    // The search resumes two bytes after a failed "</", so "</b></pre>" is found at 4. White space
    // before the ">" is not accepted: "</pre >" does not match.
    for (size_t at = s.find("</", from); at != std::string_view::npos; at = s.find("</", at + 2))
        if (starts_with_ignoring_case(s.substr(at), "</pre>")) return at;
    return std::string_view::npos;
}

// Every run of white space (a decoded no-break space included) becomes one
// space, at the ends too.
std::string collapse_white_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool in_space = false;
    size_t i = 0;
    while (i < s.size()) {
        // A length of 0 means that no white space starts here; otherwise it is the byte length of
        // the character, which can be more than one.
        if (size_t len = white_space_len(s, i)) {
            if (!in_space) out.push_back(' ');
            in_space = true;
            i += len;
            continue;
        }
        in_space = false;
        // Whole characters are copied, so `i` stays on a character boundary for the next
        // white_space_len call.
        size_t len = platform::utf8_decode(s, i).len;
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

// The code language of a class: the rest of its first word that starts
// with "language-" or "lang-".
std::string code_language(std::string_view cls) {
    size_t i = 0;
    while (i < cls.size()) {
        if (size_t len = white_space_len(cls, i)) {
            i += len;
            continue;
        }
        // The word runs to the next white space or the end. For "hljs language-cpp" the first word
        // matches neither prefix, the second gives "cpp"; a bare "language-" gives an empty
        // language and ends the search too.
        size_t end = i;
        while (end < cls.size() && white_space_len(cls, end) == 0)
            end += platform::utf8_decode(cls, end).len;
        std::string_view word = cls.substr(i, end - i);
        if (word.starts_with("language-")) return std::string(word.substr(9));
        if (word.starts_with("lang-")) return std::string(word.substr(5));
        i = end;
    }
    return {};
}

} // namespace

// Walks one piece of HTML from front to back and turns its tags and text into calls on the
// builder. Open styles, containers, alignments and pending picture sources are kept in the
// builder, not here, so they outlive the converter. The HTML is held as a view and must stay alive
// while run() works.
class HtmlConverter {
  public:
    HtmlConverter(MarkdownBuilder& b, std::string_view html, bool block_mode)
        : m_builder(b), m_html(html), m_block_mode(block_mode) {}

    // At each position a comment is tried first, then a `pre` block, then a tag, and last plain
    // text. Every pass moves `pos` forward or returns. `m_steps` grows by one per pass plus the
    // bytes covered, so the builder's count of work follows the input size.
    void run() {
        size_t pos = 0;
        const size_t n = m_html.size();
        while (pos < n) {
            std::string_view rest = m_html.substr(pos);
            m_builder.m_steps += 1;
            if (rest.starts_with("<!--")) {
                // The search starts after the four opening bytes, so the dashes of "<!-->" do not
                // also count as its end.
                size_t close = m_html.find("-->", pos + 4);
                if (close == std::string_view::npos) return; // the comment swallows the rest
                m_builder.m_steps += close - pos;
                pos = close + 3;
                continue;
            }
            // The fifth byte must end the name, so "<preview>" is not taken for a `pre`. The size
            // test comes first to make `rest[4]` readable, and the ">" is looked up here because
            // preformatted() relies on there being one.
            if (m_block_mode && rest.size() >= 5 && starts_with_ignoring_case(rest, "<pre") &&
                (rest[4] == '>' || white_space_len(rest, 4) != 0) && next_gt(pos) != std::string_view::npos) {
                if (!preformatted(pos)) return;
                continue;
            }
            if (rest[0] == '<') {
                // When no ">" follows, the "<" is ordinary text and falls through to the code
                // below.
                size_t gt = next_gt(pos + 1);
                if (gt != std::string_view::npos) {
                    m_builder.m_steps += gt - pos;
                    tag(m_html.substr(pos + 1, gt - pos - 1));
                    pos = gt + 1;
                    continue;
                }
            }
            // Starting at `pos + 1` steps over a "<" that was not a tag; otherwise the text would
            // be empty and the loop would stand still. "a < b" becomes the two texts "a " and "<
            // b".
            size_t lt = m_html.find('<', pos + 1);
            if (lt == std::string_view::npos) lt = n;
            m_builder.m_steps += lt - pos;
            text(m_html.substr(pos, lt - pos));
            pos = lt;
        }
    }

  private:
    MarkdownBuilder& m_builder;
    std::string_view m_html;
    bool m_block_mode;
    // The first ">" at or after the last position asked for; so a text of
    // many "<" without a ">" is searched once.
    size_t m_gt = 0;
    // Tells "not searched yet" from a search that found nothing, which leaves `m_gt` at npos.
    bool m_gt_known = false;

    size_t next_gt(size_t from) {
        // A remembered position stays good while it is not before `from`, and a search that found
        // nothing holds for all later positions. This depends on callers asking for positions that
        // never go backwards, as run() does. The steps grow here by the distance searched, and not
        // at all when the remembered answer is used.
        if (!m_gt_known || (m_gt != std::string_view::npos && m_gt < from)) {
            m_gt = m_html.find('>', from);
            m_gt_known = true;
            m_builder.m_steps +=
                (m_gt == std::string_view::npos ? m_html.size() : m_gt) - std::min(from, m_html.size());
        }
        return m_gt;
    }

    bool in_table_cell() const {
        return m_builder.m_inline && m_builder.m_inline_kind == InlineKind::TableCell;
    }

    // Entities are decoded before white space is collapsed, so white space written as an entity
    // joins the run around it. A chunk of nothing but white space is kept while an inline text is
    // open, where it may separate two words, and is dropped otherwise, as between block tags.
    void text(std::string_view chunk) {
        std::string t = collapse_white_space(decode_html_entities(chunk));
        if (t.find_first_not_of(' ') != std::string::npos || m_builder.m_inline) m_builder.append_text(t, 0);
    }

    // A closing tag may come without its opening tag, so an empty stack is left alone.
    void pop_alignment() {
        if (!m_builder.m_alignment_stack.empty()) m_builder.m_alignment_stack.pop_back();
    }

    void push_container(MarkdownBuilder::Container c) {
        m_builder.m_containers.push_back(std::move(c));
        ++m_builder.m_steps;
    }

    // Ends the text of a definition term or header cell that was opened in bold. `m_strong_pushed`
    // records that the bold came from the element itself and not from a tag inside it; without the
    // flag, a "</dd>" with no bold term open would pop a style belonging to something else.
    void end_strong_term() {
        m_builder.flush_inline();
        if (m_builder.m_strong_pushed) m_builder.pop_style();
        m_builder.m_strong_pushed = false;
    }

    // Takes the text between "<" and ">". "/DIV class=x" gives a closing tag named "div", and
    // "br/" an opening one named "br", since the name stops at the first character that is no
    // ASCII letter or digit. Names not in the table are dropped, and so are block elements outside
    // block mode.
    void tag(std::string_view tag_text) {
        bool closing = tag_text.starts_with('/');
        size_t i = 0;
        while (i < tag_text.size() && tag_text[i] == '/')
            ++i;
        size_t j = i;
        while (j < tag_text.size() && (std::isalnum(static_cast<unsigned char>(tag_text[j])) != 0) &&
               static_cast<unsigned char>(tag_text[j]) < 0x80)
            ++j;
        // Ten is the length of "blockquote", the longest name in the table; a longer name added
        // there would need a higher limit. The test also spares copying long unknown names.
        if (j == i || j - i > 10) return; // no name, or none of ours
        std::string name(tag_text.substr(i, j - i));
        for (char& c : name)
            c = platform::ascii_lower(c);
        for (const ElementName& e : ELEMENTS) {
            if (e.name != name) continue;
            if (is_phrasing(e.element))
                phrasing(e.element, closing, tag_text);
            else if (m_block_mode)
                block_element(e.element, closing, tag_text, name);
            return;
        }
    }

    void phrasing(Element e, bool closing, std::string_view tag_text) {
        if (auto flags = style_of(e)) {
            if (closing)
                m_builder.pop_style();
            else
                m_builder.push_style(*flags);
            return;
        }
        switch (e) {
        // An anchor without an "href" pushes an empty style, because its "</a>" pops one
        // regardless. Without that entry the closing tag would take off the style around the
        // anchor.
        case Element::Anchor:
            if (closing)
                m_builder.pop_style();
            else if (auto href = html_attribute(tag_text, "href"))
                m_builder.push_link(std::move(*href));
            else
                m_builder.push_style(0);
            break;
        // Closing is not looked at, so "</br>" breaks the line as "<br>" does.
        case Element::LineBreak:
            m_builder.append_text("\n", 0);
            break;
        case Element::Image:
            if (!closing) image(tag_text);
            break;
        case Element::Source:
            if (!closing) picture_source(tag_text);
            break;
        // Sources that no image used are forgotten at the end of the picture, so they cannot reach
        // a later image.
        case Element::Picture:
            if (closing) {
                m_builder.m_picture_light.reset();
                m_builder.m_picture_dark.reset();
            }
            break;
        default:
            break;
        }
    }

    // Closing tags are matched loosely: a container is ended when the builder finds one of the
    // right type, and a stray closing tag ends none. Text in progress is flushed before a
    // container is opened, so it stays in front of that container.
    void block_element(Element e, bool closing, std::string_view tag_text, std::string_view name) {
        switch (e) {
        // Inside a table cell a paragraph must not flush, since that would end the cell's text. It
        // starts a new line instead, unless the cell is still blank: "<td><p>a</p><p>b</p></td>"
        // gives one cell with "a\nb". The alignment is pushed on opening and popped on closing in
        // both cases.
        case Element::Paragraph:
        case Element::Center:
            if (!closing) {
                if (in_table_cell()) {
                    if (!is_blank(m_builder.m_inline->text)) m_builder.append_text("\n", 0);
                } else {
                    m_builder.flush_inline();
                }
                m_builder.push_html_alignment(tag_text, e == Element::Center);
            } else {
                if (!in_table_cell()) m_builder.flush_inline();
                pop_alignment();
            }
            break;
        // The level is the digit of the name: for "h3", '3' - '0' is 3. The table admits h1 to h6,
        // so the level stays within 1 to 6.
        case Element::Heading:
            if (!closing) {
                m_builder.start_inline(InlineKind::Heading, uint8_t(name[1] - '0'));
                m_builder.push_html_alignment(tag_text, false);
            } else {
                m_builder.flush_inline();
                pop_alignment();
            }
            break;
        case Element::BlockQuote:
            m_builder.flush_inline();
            if (!closing)
                push_container(MarkdownBuilder::QuoteContainer{});
            else if (m_builder.innermost<MarkdownBuilder::QuoteContainer>())
                m_builder.end_tag(Tag::BlockQuote);
            break;
        // An ordered list is numbered from 1 when "start" is missing or cannot be read; a bullet
        // list leaves the number unset. On closing, the item still open is ended first, so a last
        // `li` without its closing tag is completed before its list.
        case Element::BulletList:
        case Element::OrderedList:
            if (!closing) {
                m_builder.flush_inline();
                MarkdownBuilder::ListContainer list;
                if (e == Element::OrderedList) {
                    auto start = html_attribute(tag_text, "start");
                    list.start_number = (start ? parse_list_start(*start) : std::nullopt).value_or(1);
                }
                push_container(std::move(list));
            } else {
                m_builder.end_list_item();
                if (m_builder.innermost<MarkdownBuilder::ListContainer>()) m_builder.end_tag(Tag::List);
            }
            break;
        // Opening and closing both end the current item, so "<li>a<li>b" makes two items. An `li`
        // outside a list opens no container, and its text flows on.
        case Element::ListItem:
            m_builder.end_list_item();
            if (!closing && m_builder.innermost<MarkdownBuilder::ListContainer>())
                push_container(MarkdownBuilder::ItemContainer{});
            break;
        // The header starts as false, and table_cell() decides it at the first cell. On closing,
        // the last row is ended before the table, so a missing "</tr>" does not lose its cells.
        case Element::Table:
            if (!closing) {
                m_builder.flush_inline();
                MarkdownBuilder::TableContainer table;
                table.header = false;
                push_container(std::move(table));
            } else {
                m_builder.end_table_row();
                if (m_builder.innermost<MarkdownBuilder::TableContainer>()) m_builder.end_tag(Tag::Table);
            }
            break;
        // A row has no container of its own: either tag ends the row so far, and the cells that
        // follow collect in the next one.
        case Element::TableRow:
            m_builder.end_table_row();
            break;
        case Element::DataCell:
        case Element::HeaderCell:
            if (closing)
                m_builder.end_table_cell();
            else
                table_cell(tag_text, e == Element::HeaderCell);
            break;
        case Element::Rule:
            m_builder.flush_inline();
            m_builder.push_leaf_block(block::Rule{});
            break;
        // These lists have no block of their own. Opening or closing either element merely ends a
        // term left open, so its bold does not run into the description.
        case Element::DefinitionList:
        case Element::DefinitionDescription:
            end_strong_term();
            break;
        // A term becomes a paragraph of its own in bold. The flag is set with the style so that
        // end_strong_term() takes off exactly this one.
        case Element::DefinitionTerm:
            if (closing) {
                end_strong_term();
            } else {
                m_builder.flush_inline();
                m_builder.start_inline(InlineKind::Paragraph);
                m_builder.push_style(style::STRONG);
                m_builder.m_strong_pushed = true;
            }
            break;
        // Both ways of writing the attribute count as open: `open="..."` with some value, and the
        // bare word `open`.
        case Element::Details:
            m_builder.flush_inline();
            if (!closing) {
                MarkdownBuilder::DetailsContainer d;
                d.open = html_attribute(tag_text, "open").has_value() || has_bare_open_attribute(tag_text);
                push_container(std::move(d));
            } else {
                m_builder.close_details();
            }
            break;
        case Element::Summary:
            if (!closing)
                m_builder.start_inline(InlineKind::DetailsSummary);
            else
                m_builder.flush_inline();
            break;
        default:
            break;
        }
    }

    // Starts a cell after ending the one before it, so closing tags for cells may be left out. The
    // first row alone sets the table's column alignments, and its first cell alone decides whether
    // the table has a header.
    void table_cell(std::string_view tag_text, bool header_cell) {
        m_builder.end_table_cell();
        auto* table = m_builder.innermost<MarkdownBuilder::TableContainer>();
        if (!table) return; // the cell's text joins whatever comes next
        if (table->rows.empty()) {
            if (table->current_row.empty()) table->header = header_cell;
            // Read exactly as written: "Center" is no alignment here.
            auto align = html_attribute(tag_text, "align");
            BlockAlignment a = BlockAlignment::None;
            if (align == "left")
                a = BlockAlignment::Left;
            else if (align == "center")
                a = BlockAlignment::Center;
            else if (align == "right")
                a = BlockAlignment::Right;
            // Columns without a recorded alignment are filled in first, so the new entry lands at
            // its own column. For the third cell `current_row` holds two cells, the list is padded
            // to two entries, and the alignment goes in at index 2.
            MarkdownBuilder::pad_column_alignments(*table, table->current_row.size());
            table->alignments.push_back(a);
        }
        m_builder.start_inline(InlineKind::TableCell);
        if (header_cell) {
            m_builder.push_style(style::STRONG);
            m_builder.m_strong_pushed = true;
        }
    }

    // Keeps the address for the `img` that follows in the picture. "dark" is looked for before
    // "light", and a source whose media names neither is ignored. A later source of the same
    // scheme replaces the earlier one, even with none when it has no usable "srcset".
    void picture_source(std::string_view tag_text) {
        std::optional<std::string> url;
        if (auto srcset = html_attribute(tag_text, "srcset")) url = first_srcset_url(*srcset);
        std::string media = html_attribute(tag_text, "media").value_or("");
        if (media.find("dark") != std::string::npos)
            m_builder.m_picture_dark = std::move(url);
        else if (media.find("light") != std::string::npos)
            m_builder.m_picture_light = std::move(url);
    }

    // A light source from the picture wins over the image's own "src". With neither, the source
    // stays empty and the image is still added.
    void image(std::string_view tag_text) {
        InlineImage img;
        if (m_builder.m_picture_light) {
            img.source = std::move(*m_builder.m_picture_light);
            // Moving the string out leaves the optional set, so it is reset by hand; otherwise a
            // second image would take an empty source instead of its own "src". The dark source is
            // cleared below for the same reason.
            m_builder.m_picture_light.reset();
        } else if (auto src = html_attribute(tag_text, "src")) {
            img.source = std::move(*src);
        }
        img.alternative_text = html_attribute(tag_text, "alt").value_or("");
        if (auto width = html_attribute(tag_text, "width")) img.width = parse_html_width(*width);
        if (auto height = html_attribute(tag_text, "height")) img.height = parse_html_height(*height);
        img.dark_source = std::move(m_builder.m_picture_dark);
        m_builder.m_picture_dark.reset();
        m_builder.push_inline_image(std::move(img));
    }

    // A `pre` block at `pos` (block mode): its text without markup becomes a
    // code block, its language from a "language-" or "lang-" class of the
    // `pre` or of a tag inside. Returns false when no "</pre>" ends it (the
    // conversion ends there).
    bool preformatted(size_t& pos) {
        // The caller has checked that this ">" exists, and the answer is still remembered, so
        // nothing is searched again.
        size_t gt = next_gt(pos);
        std::string_view pre_tag = m_html.substr(pos + 1, gt - pos - 1);
        size_t content_start = gt + 1;
        size_t close = find_pre_end(m_html, content_start);
        // Without an end tag all the remaining HTML becomes the code, which is why the caller has
        // nothing left to convert.
        size_t content_end = close == std::string_view::npos ? m_html.size() : close;
        std::string_view content = m_html.substr(content_start, content_end - content_start);
        m_builder.m_steps += content_end - pos;
        std::optional<std::string> cls = html_attribute(pre_tag, "class");
        std::string stripped;
        stripped.reserve(content.size());
        size_t i = 0;
        while (i < content.size()) {
            size_t lt = content.find('<', i);
            if (lt == std::string_view::npos) {
                stripped.append(content.substr(i));
                break;
            }
            stripped.append(content.substr(i, lt - i));
            size_t inner_gt = content.find('>', lt + 1);
            if (inner_gt == std::string_view::npos) break; // a "<" without ">" ends the content
            // The first "class" attribute found decides, and the one on the `pre` comes before
            // those inside. In `<pre><code class="lang-c">` the `pre` has none, so the inner tag
            // gives "c".
            if (!cls) cls = html_attribute(content.substr(lt + 1, inner_gt - lt - 1), "class");
            i = inner_gt + 1;
        }
        // Entities are decoded after the tags are gone, so "&lt;b&gt;" shows as "<b>" in the code.
        // In the other order it would be stripped as a tag.
        std::string code = decode_html_entities(stripped);
        // One line feed is dropped at the front but all of them at the end: "\n\na\n\n" becomes
        // "\na", keeping a blank first line that was written on purpose.
        if (code.starts_with('\n')) code.erase(0, 1);
        m_builder.flush_inline();
        while (code.ends_with('\n'))
            code.pop_back();
        m_builder.push_leaf_block(
            block::CodeBlock{cls ? code_language(*cls) : std::string(), std::move(code), {}});
        if (close == std::string_view::npos) return false;
        // Six is the length of "</pre>", so conversion goes on right behind the end tag.
        pos = close + 6;
        return true;
    }
};

// Each call uses a fresh converter, so the remembered ">" position never carries over to other
// HTML, while whatever is still open stays with the builder for the next call.
void convert_markdown_html(MarkdownBuilder& builder, std::string_view html, bool block_mode) {
    HtmlConverter(builder, html, block_mode).run();
}

} // namespace zand::preview
