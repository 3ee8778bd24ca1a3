#pragma once
// Where each element stands among its parent's element children, recorded
// once while the document is walked in order. :first-child, :last-child and
// :nth-child read it instead of walking the siblings, which made a sheet
// with them cost the square of a long child list.

#include "zand-platform/xml/xml.h"

#include <cstdint>
#include <vector>

namespace zand::preview {

struct SiblingPlace {
    uint32_t position = 1; // from 1, counting elements only
    uint32_t count = 1;    // element children of the parent
};

class SiblingIndex {
  public:
    // Records an element; every element of a document is added in
    // document order before any place is asked for.
    void add(platform::XmlNode element);

    // The place of an element that was added.
    SiblingPlace place_of(platform::XmlNode element) const;

  private:
    // By document index: an element's position (0 for nodes not added) and
    // a node's count of element children.
    std::vector<uint32_t> m_position;
    std::vector<uint32_t> m_element_children;
};

} // namespace zand::preview
