#pragma once
// Single-line text fields: the box behind a field, and the field itself laid
// out by graphemes and scrolled sideways so that the caret stays in view,
// with its placeholder, selection, the input method's composition text and
// the blinking caret. Main thread only.

#include "zand-app/kit/text_field.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <optional>
#include <string_view>

namespace zand::app {

struct App;

// The field's x of byte offset `offset`: the first stop not before it, so
// that an offset inside a grapheme takes the grapheme's end; past the last
// stop, the last stop's x.
float field_x_of(const FieldLayout& layout, size_t offset);

// Paints `field` into `rect` and leaves in `field.painted` where each
// grapheme boundary went. Focused fields show the composition text and the
// caret; they return the caret's rectangle (for the input method's cursor
// area), unfocused ones none. A rectangle that is not finite or has no area
// paints nothing and returns none.
std::optional<render::Rect> draw_text_field(App& app, render::Canvas& canvas, const render::Rect& rect,
                                            TextField& field, std::string_view placeholder, bool focused);

// The box behind a field: a 1 px ring in the accent (the error colour when
// `error`) while focused or in error, else the base colour tinted like a
// hovered control.
void draw_field_frame(const render::Theme& theme, render::Canvas& canvas, const render::Rect& rect,
                      const render::Color& base, bool focused, bool error);

} // namespace zand::app
