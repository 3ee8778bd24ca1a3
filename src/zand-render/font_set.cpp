#include "zand-render/font_set.h"

#include "zand-platform/invariant.h"

namespace zand::render {

FontSetRef FontSet::create() { return FontSetRef(new FontSet()); }

void FontSet::release(FontSet* fonts) {
    ZAND_INVARIANT(fonts && fonts->m_refs > 0, "a font set released more often than it was held");
    if (--fonts->m_refs == 0) delete fonts;
}

} // namespace zand::render
