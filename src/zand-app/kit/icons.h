#pragma once
// The small vector icons of the chrome: file types, folders, pages and the
// control glyphs, stroked by the canvas at the caller's position in the
// caller's colour, so that they stay sharp at every scale. The drawers keep
// no state and draw nothing outside their clip.

#include "zand-app/kit/file_icons.h"
#include "zand-render/canvas.h"

#include <optional>
#include <span>

namespace zand::app {

// A point of a badge letter's stroke in its 4 × 6 glyph cell.
struct BadgePoint {
    float x = 0, y = 0;
};
// One letter of the badge stroke font: polylines and the advance before the
// next letter. A char without an entry has no strokes and advance 4.
struct BadgeGlyph {
    std::span<const std::span<const BadgePoint>> strokes;
    float advance = 4;
};
BadgeGlyph icon_letter_strokes(char32_t c);

// (x, y) the icon's centre unless said otherwise.
void draw_branch_icon(render::Canvas& canvas, const render::Color& color,
                      const std::optional<render::Color>& ring_background, const render::Rect& clip, float x,
                      float y, float scale, float stroke_width);
void draw_unstage_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                       float y);
void draw_copy_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                    float y, float scale);
// (x, y) the centre of a 16 × 14 cell.
void draw_sidebar_toggle_icon(render::Canvas& canvas, bool shown, const render::Color& color,
                              const render::Rect& clip, float x, float y);
void draw_new_file_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                        float y);

// In a 12 × 15 box whose top-left is (x, y).
void draw_file_icon(render::Canvas& canvas, const FileIcon& icon, const render::Color& color,
                    const render::Rect& clip, float x, float y);
// In a 15 × 12 box whose top-left is (x, y).
void draw_folder_icon(render::Canvas& canvas, bool open, const render::Color& color, const render::Rect& clip,
                      float x, float y);
// A page with a folded top-right corner filling (x, y, w, h).
void draw_document_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float x,
                        float y, float w, float h);
void draw_plus_box_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                        float cx, float cy);
void draw_gear_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                    float cy);
void draw_padlock_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip, float cx,
                       float cy);
void draw_keyboard_icon(render::Canvas& canvas, const render::Color& color, const render::Rect& clip,
                        float cx, float cy);
void draw_replace_icon(render::Canvas& canvas, bool all, const render::Color& color, const render::Rect& clip,
                       float cx, float cy);

// The colour a file icon is drawn in: its kind's colour for the light or
// dark theme, opaque.
render::Color file_icon_color(const FileIcon& icon, bool dark_theme);

} // namespace zand::app
