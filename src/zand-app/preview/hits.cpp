// Where an anchor of the Markdown preview lies, and which text position
// lies under a point of it.

#include "zand-app/app/app.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/preview/layout/links.h"
#include "zand-app/preview/state/preview_hits.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-platform/unicode.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Blocks every list of the layout has an entry for.
size_t laid_out_blocks(const PreviewLayout& layout) {
    // Taking the shortest list lets callers index all three with one bound, even when the lists
    // differ in length.
    return std::min({layout.blocks.size(), layout.block_tops.size(), layout.block_text_starts.size()});
}

// Zero anywhere from low to high, both ends included; otherwise the gap to the nearer end.
float span_distance(float v, float low, float high) {
    if (v < low) return low - v;
    if (v > high) return v - high;
    return 0;
}

// The nearest run so far and the distances that made it so.
struct RunCandidate {
    const PreviewPiece* piece = nullptr;
    size_t block = 0;
    float dy = 0;
    float dx = 0;

    void offer(const PreviewPiece& candidate, size_t index, float cdy, float cdx) {
        // The first run is accepted whatever its distances. After that the vertical distance
        // decides and the horizontal one breaks ties, so (dy 0, dx 40) beats (dy 3, dx 0). On a
        // full tie the earlier run stays.
        if (piece != nullptr && !(cdy < dy || (cdy == dy && cdx < dx))) return;
        piece = &candidate;
        block = index;
        dy = cdy;
        dx = cdx;
    }
};

bool is_hit_run(const PreviewPiece& piece) {
    return (piece.tag == PieceTag::Text || piece.tag == PieceTag::SourceText) && piece.run() != nullptr;
}

float run_width(const TextRunPiece& run) {
    float width = 0;
    // A run without advances counts as zero wide, so only its left edge attracts the point.
    if (run.advances)
        for (float a : *run.advances) width += a;
    return width;
}

float run_top(const TextRunPiece& run) {
    return run.baseline - 1.05f * run.size;
}

// The distances from a block-relative point to a run's box.
std::pair<float, float> run_distances(const TextRunPiece& run, float px, float by) {
    // The box is 1.4 sizes high, starting 1.05 above the baseline: a run of size 20 on baseline
    // 100 reaches from 79 to 107.
    const float top = run_top(run);
    return {span_distance(by, top, top + 1.4f * run.size), span_distance(px, run.x, run.x + run_width(run))};
}

// The hit at `px` in the chosen run: the chars whose middles lie at or left
// of the point are passed over.
PreviewHit run_hit(const PreviewLayout& layout, const RunCandidate& best, float px) {
    const TextRunPiece& run = *best.piece->run();
    uint64_t index = 0;
    if (run.advances) {
        float left = run.x;
        for (float advance : *run.advances) {
            // With x = 10 and advances of 8 and 8, a point at 15 passes the first char (middle 14)
            // and stops at the second (middle 22), giving index 1. A point right of the run gives
            // the index after its last char.
            if (left + advance / 2 > px) break;
            left += advance;
            ++index;
        }
    }
    PreviewHit hit;
    hit.kind = PreviewHit::Text;
    hit.block = best.block;
    // The text offset is filled in for both kinds of hit; a run that cannot map the char to the
    // source stays a Text hit.
    hit.text_offset = layout.block_text_starts[best.block] + run.text_offset + index;
    if (auto source = piece_source_offset_of_char(*best.piece, index)) {
        hit.kind = PreviewHit::Source;
        hit.source_offset = *source;
    }
    return hit;
}

} // namespace

std::optional<float> App::jump_to_preview_anchor(std::string_view text) const {
    const MarkdownPreviewState& md = previews->markdown_preview;
    if (!md.layout) return std::nullopt;
    const PreviewLayout& laid = *md.layout;
    // The wanted name is decoded and lower-cased before comparing, which suits the slugs
    // heading_slug makes.
    const std::string name = platform::to_lower(percent_decode(text));
    const size_t count = std::min(laid.blocks.size(), laid.block_tops.size());
    constexpr std::string_view back_reference = "fnref-";
    if (name.size() >= back_reference.size() && name.starts_with(back_reference)) {
        // A footnote's way back leads to the reference in the text.
        const std::string target = "#fn-" + name.substr(back_reference.size());
        for (size_t i = 0; i < count; ++i)
            for (const PreviewPiece& piece : laid.blocks[i].second->pieces) {
                // For "fnref-2" this finds the first link that points to "#fn-2". Piece positions
                // are relative to their block, so the block's top is added.
                const LinkPiece* link = piece.as<LinkPiece>();
                if (link != nullptr && link->target && *link->target == target) return link->y + laid.block_tops[i];
            }
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i)
        for (const PreviewAnchor& anchor : laid.blocks[i].second->anchors)
            if (anchor.name == name) return anchor.y + laid.block_tops[i];
    return std::nullopt;
}

PreviewHit App::preview_hit_at(float x, float y) const {
    const MarkdownPreviewState& md = previews->markdown_preview;
    if (!md.layout) return {};
    const PreviewLayout& laid = *md.layout;
    const float scroll = md.shown_scroll();
    const float px = x - laid.column_left;
    // Turns the window position into layout coordinates, in which block_tops are given: the
    // viewport's top and the inset come off and the scroll is added back.
    const float py = y - (md.viewport.y + laid.top_inset - scroll);
    if (std::isnan(px) || std::isnan(py)) return {};

    // The block holding the point, the one before and the one after.
    const size_t count = laid_out_blocks(laid);
    const auto tops_end = laid.block_tops.begin() + ptrdiff_t(count);
    // g counts the blocks that start at or above the point, so g - 1 holds it; this needs
    // ascending tops. With g = 3 the range is blocks 1 to 3, with g = 0 it is blocks 0 and 1.
    const size_t g = size_t(std::upper_bound(laid.block_tops.begin(), tops_end, py) - laid.block_tops.begin());
    const size_t first = g >= 2 ? g - 2 : 0;
    const size_t last = std::min(count, (g >= 1 ? g - 1 : 0) + 2);

    // A table cell under the point narrows the search to its own runs.
    RunCandidate in_cell;
    bool cell_found = false;
    for (size_t b = first; b < last && !cell_found; ++b) {
        const float by = py - laid.block_tops[b];
        const auto& pieces = laid.blocks[b].second->pieces;
        for (const PreviewPiece& piece : pieces) {
            const TableGridPiece* table = piece.as<TableGridPiece>();
            if (table == nullptr || !(px >= table->x && px < table->x + table->width && by >= table->y &&
                                      by < table->y + table->height))
                continue;
            // Set as soon as a grid contains the point, which ends the search over the blocks even
            // if no cell or run comes of it; the later searches then decide.
            cell_found = true;
            if (!table->column_widths || !table->row_heights) break;
            std::optional<std::pair<float, float>> column, row;
            float edge = table->x;
            for (float w : *table->column_widths) {
                // Cells include their left and top edges but not their right and bottom ones, so a
                // point on a shared border belongs to the following cell.
                if (edge + w > px) {
                    column = {edge, edge + w};
                    break;
                }
                edge += w;
            }
            edge = table->y;
            for (float h : *table->row_heights) {
                if (edge + h > by) {
                    row = {edge, edge + h};
                    break;
                }
                edge += h;
            }
            // layout_table makes the grid one unit wider and higher than its cells for the closing
            // border, and a point there lies in no column or row.
            if (!column || !row) break;
            for (const PreviewPiece& candidate : pieces) {
                if (!is_hit_run(candidate)) continue;
                const TextRunPiece& run = *candidate.run();
                // A run belongs to the cell that holds its left edge and the middle of its box,
                // 0.7 sizes below its top. Its right end is not asked for, so text wider than its
                // column still counts.
                const float middle = run_top(run) + 0.7f * run.size;
                if (run.x < column->first || run.x >= column->second || middle < row->first || middle >= row->second)
                    continue;
                auto [dy, dx] = run_distances(run, px, by);
                in_cell.offer(candidate, b, dy, dx);
            }
            break;
        }
    }
    if (in_cell.piece != nullptr) return run_hit(laid, in_cell, px);

    // Images are tried before the nearest run, as otherwise text beside or below an image would
    // take the hit.
    for (size_t b = first; b < last; ++b) {
        const float by = py - laid.block_tops[b];
        for (const PreviewPiece& piece : laid.blocks[b].second->pieces) {
            const ImagePiece* image = piece.as<ImagePiece>();
            if (image == nullptr || !image->has_source) continue;
            if (px >= image->x && px < image->x + image->width && by >= image->y && by < image->y + image->height)
                return PreviewHit{PreviewHit::Source, image->source_offset,
                                  laid.block_text_starts[b] + image->text_offset, b};
        }
    }

    // Here the point need not be inside anything: a click in a margin or between two blocks lands
    // on the closest run of the blocks in range.
    RunCandidate nearest;
    for (size_t b = first; b < last; ++b) {
        const float by = py - laid.block_tops[b];
        for (const PreviewPiece& piece : laid.blocks[b].second->pieces) {
            if (!is_hit_run(piece)) continue;
            auto [dy, dx] = run_distances(*piece.run(), px, by);
            nearest.offer(piece, b, dy, dx);
        }
    }
    if (nearest.piece != nullptr) return run_hit(laid, nearest, px);
    return {};
}

} // namespace zand::app
