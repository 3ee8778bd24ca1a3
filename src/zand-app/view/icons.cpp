// Stand-in bodies until the icon drawers land: every icon draws nothing.

#include "zand-app/view/icons.h"

namespace zand::app {

// The letter is ignored: 'A' and 'Z' both give the same value-initialised glyph.
BadgeGlyph icon_letter_strokes(char32_t) {
    return {};
}
// The parameters stay unnamed because the body reads none of them. Their types and order still
// have to match the declaration: a differing type would define another overload and leave the
// declared one without a body at link time.
void draw_branch_icon(render::Canvas&, const render::Color&, const std::optional<render::Color>&,
                      const render::Rect&, float, float, float, float) {}
void draw_unstage_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
void draw_copy_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float, float) {}
void draw_sidebar_toggle_icon(render::Canvas&, bool, const render::Color&, const render::Rect&, float,
                              float) {}
void draw_new_file_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
// Neither the file's icon nor the colour has an effect here; the canvas keeps its pixels and
// state.
void draw_file_icon(render::Canvas&, const FileIcon&, const render::Color&, const render::Rect&, float,
                    float) {}
void draw_folder_icon(render::Canvas&, bool, const render::Color&, const render::Rect&, float, float) {}
void draw_document_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float, float,
                        float) {}
void draw_plus_box_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
void draw_gear_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
void draw_padlock_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
void draw_keyboard_icon(render::Canvas&, const render::Color&, const render::Rect&, float, float) {}
void draw_replace_icon(render::Canvas&, bool, const render::Color&, const render::Rect&, float, float) {}
// Both values of the flag give the same value-initialised colour, whatever the icon.
render::Color file_icon_color(const FileIcon&, bool) {
    return {};
}

} // namespace zand::app
