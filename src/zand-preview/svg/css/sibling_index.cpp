/*
 * Numbers elements among their siblings as they are added, with one running count per parent.
 */
#include "zand-preview/svg/css/sibling_index.h"

#include "zand-platform/invariant.h"

namespace zand::preview {

using platform::XmlNode;

void SiblingIndex::add(XmlNode element) {
    uint32_t index = element.document_index();
    XmlNode parent = element.parent();
    uint32_t parent_index = parent ? parent.document_index() : index;
    if (m_position.size() <= index) {
        m_position.resize(size_t(index) + 1, 0);
        m_element_children.resize(size_t(index) + 1, 0);
    }
    // An element added twice keeps its first position and isn't counted again.
    if (m_position[index] != 0) return;
    // An element without a parent is the only one in its row, so it gets 1 and raises no count.
    m_position[index] = parent ? ++m_element_children[parent_index] : 1;
}

// The count is final only once all siblings have been added; before that, an element could pass
// for the last child.
SiblingPlace SiblingIndex::place_of(XmlNode element) const {
    uint32_t index = element.document_index();
    ZAND_INVARIANT(index < m_position.size() && m_position[index] != 0,
                   "sibling place of an element not added");
    XmlNode parent = element.parent();
    if (!parent) return {};
    return {m_position[index], m_element_children[parent.document_index()]};
}

} // namespace zand::preview
