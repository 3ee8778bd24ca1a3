/*
 * Turns a model into one line of text, so that a test can compare a whole document with a string.
 * describe starts at the top-level blocks, describe_block picks the form for each kind, and
 * describe_blocks joins the results; these two call each other for nested content. Texts end up in
 * describe_text, which walks spans and images side by side. Alert kinds, task states and source
 * positions do not show in the output, so models that differ just there read the same.
 */
#pragma once
// A compact text of a Markdown model for table tests: "P:" paragraphs,
// "H2:" headings, "Code(lang):", "Q{…}", "L3{I{…};I{…}}", "T(c,n;h){a|b;c|d}",
// "M:", "R", "Fn(label){…}", "D(open|closed):summary{…}". In texts a run
// with flags or a link reads "<flags in hex[,link]:text>", an image
// "{img source|dark|alt|width|height}", and "^2" after the block tag is a
// centre alignment.

#include "zand-preview/markdown/markdown_document.h"

#include <cstdio>
#include <string>

namespace zand::preview::testing {

inline std::string describe_text(const InlineText& t) {
    std::string out;
    if (t.align != BlockAlignment::None) out += "^" + std::to_string(int(t.align)) + ":";
    uint64_t at = 0;
    // Counts across all spans, since the n-th placeholder in the whole text belongs to the n-th
    // image.
    size_t image = 0;
    for (const StyleSpan& s : t.spans) {
        std::string piece = t.text.substr(at, s.end - at);
        std::string shown;
        for (size_t i = 0; i < piece.size();) {
            // Near the end of the piece compare takes the fewer bytes that are left, which cannot
            // equal the placeholder, so nothing is read past the end.
            if (piece.compare(i, OBJECT_REPLACEMENT.size(), OBJECT_REPLACEMENT) == 0) {
                // A placeholder without an image prints as "{img}", which makes a mismatch visible
                // instead of reading past the vector.
                const InlineImage* img = image < t.images.size() ? &t.images[image] : nullptr;
                ++image;
                shown += "{img";
                if (img) {
                    shown += " " + img->source + "|" + img->dark_source.value_or("") + "|" +
                             img->alternative_text + "|";
                    if (img->width.kind == ImageWidth::Kind::Pixels)
                        shown += std::to_string(img->width.value) + "px";
                    if (img->width.kind == ImageWidth::Kind::Percent)
                        shown += std::to_string(img->width.value) + "%";
                    shown += "|" + (img->height ? std::to_string(*img->height) : std::string());
                }
                shown += "}";
                i += OBJECT_REPLACEMENT.size();
            } else {
                // Copying byte by byte keeps multi-byte characters whole, because their bytes
                // follow each other unchanged.
                shown += piece[i++];
            }
        }
        if (s.flags || s.link) {
            char head[32];
            std::snprintf(head, sizeof head, "<%x", unsigned(s.flags));
            out += head;
            // Link numbers start at 1 and 0 means no link, so link 1 reads links[0]. A number past
            // the end prints "?".
            if (s.link) out += "," + (s.link <= t.links.size() ? t.links[s.link - 1] : std::string("?"));
            out += ":" + shown + ">";
        } else {
            out += shown;
        }
        at = s.end;
    }
    return out;
}

// Declared ahead because describe_block needs it before its definition. The default separator may
// stand only here, not again at the definition.
inline std::string describe_blocks(const MarkdownBlocks& blocks, const char* separator = " ");

inline std::string describe_block(const MarkdownBlock& b) {
    if (auto* p = b.get<block::Paragraph>()) return "P:" + describe_text(p->text);
    if (auto* h = b.get<block::Heading>())
        return "H" + std::to_string(h->level) + ":" + describe_text(h->text);
    if (auto* c = b.get<block::CodeBlock>()) return "Code(" + c->language + "):" + c->code;
    if (auto* q = b.get<block::Quote>()) return "Q{" + describe_blocks(q->children) + "}";
    if (auto* l = b.get<block::List>()) {
        // A list without a start number gives "L{", one that starts at 3 gives "L3{".
        std::string out = "L" + (l->start_number ? std::to_string(*l->start_number) : std::string()) + "{";
        for (size_t i = 0; i < l->items.size(); ++i)
            out += (i ? ";" : "") + std::string("I{") + describe_blocks(l->items[i].children) + "}";
        return out + "}";
    }
    if (auto* t = b.get<block::Table>()) {
        // Indexed by the numeric value of the alignment, so the order of the letters must follow
        // the enum. The mask keeps the index within the four entries.
        static const char* names[] = {"n", "l", "c", "r"};
        std::string out = "T(";
        for (size_t i = 0; i < t->alignments.size(); ++i)
            out += (i ? "," : "") + std::string(names[int(t->alignments[i]) & 3]);
        out += t->header ? ";h){" : "){";
        for (size_t r = 0; r < t->rows.size(); ++r) {
            out += r ? ";" : "";
            for (size_t c = 0; c < t->rows[r].size(); ++c)
                out += (c ? "|" : "") + describe_text(t->rows[r][c]);
        }
        return out + "}";
    }
    if (auto* m = b.get<block::Math>()) return "M:" + m->tex;
    if (b.get<block::Rule>()) return "R";
    if (auto* f = b.get<block::FootnoteDefinition>())
        return "Fn(" + f->label + "){" + describe_blocks(f->children) + "}";
    if (auto* d = b.get<block::Details>())
        return std::string("D(") + (d->open ? "open" : "closed") + "):" + describe_text(d->summary) + "{" +
               describe_blocks(d->children) + "}";
    // Reached when no kind above matches, so a new block kind shows as "?" until it gets a branch.
    return "?";
}

inline std::string describe_blocks(const MarkdownBlocks& blocks, const char* separator) {
    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i)
        out += (i ? separator : "") + describe_block(blocks[i]);
    return out;
}

// Top-level blocks are parted by " / " and nested ones by a space, so the two levels can be told
// apart. An empty document gives an empty string.
inline std::string describe(const MarkdownDocument& d) {
    return describe_blocks(d.blocks, " / ");
}

} // namespace zand::preview::testing
