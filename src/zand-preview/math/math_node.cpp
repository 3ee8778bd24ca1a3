#include "zand-preview/math/math_node.h"

#include <algorithm>

namespace zand::preview {

// Each variant's tag is its number in the listed order.
static_assert(MathNode::kind_of<MathNode::Atom>() == MathNode::Kind::Atom);
static_assert(MathNode::kind_of<MathNode::Group>() == MathNode::Kind::Group);
static_assert(MathNode::kind_of<MathNode::Fraction>() == MathNode::Kind::Fraction);
static_assert(MathNode::kind_of<MathNode::Radical>() == MathNode::Kind::Radical);
static_assert(MathNode::kind_of<MathNode::Scripts>() == MathNode::Kind::Scripts);
static_assert(MathNode::kind_of<MathNode::Operator>() == MathNode::Kind::Operator);
static_assert(MathNode::kind_of<MathNode::Fenced>() == MathNode::Kind::Fenced);
static_assert(MathNode::kind_of<MathNode::BigDelimiter>() == MathNode::Kind::BigDelimiter);
static_assert(MathNode::kind_of<MathNode::Accent>() == MathNode::Kind::Accent);
static_assert(MathNode::kind_of<MathNode::UnderOver>() == MathNode::Kind::UnderOver);
static_assert(MathNode::kind_of<MathNode::Space>() == MathNode::Kind::Space);
static_assert(MathNode::kind_of<MathNode::Environment>() == MathNode::Kind::Environment);
static_assert(MathNode::kind_of<MathNode::StyleChange>() == MathNode::Kind::StyleChange);
static_assert(MathNode::kind_of<MathNode::Colored>() == MathNode::Kind::Colored);
static_assert(MathNode::kind_of<MathNode::ClassOverride>() == MathNode::Kind::ClassOverride);
static_assert(MathNode::kind_of<MathNode::Boxed>() == MathNode::Kind::Boxed);
static_assert(MathNode::kind_of<MathNode::Phantom>() == MathNode::Kind::Phantom);
static_assert(MathNode::kind_of<MathNode::Raw>() == MathNode::Kind::Raw);

// A 1 MB formula makes about a million nodes; large variants are boxed so
// that a node stays this small.
static_assert(sizeof(MathNode) <= 56);

MathNode& MathNode::operator=(MathNode&& other) noexcept {
    if (this != &other) {
        // `other` may live inside this tree: keep the old tree alive until
        // its content has been moved in, then free it without recursion.
        MathNode old(std::move(*this));
        m_value = std::move(other.m_value);
        m_height = std::exchange(other.m_height, 1);
    }
    return *this;
}

// Each node of a tall tree is stripped of its tall subtrees before it dies,
// so no destructor recurses more than RECURSIVE_FREE_HEIGHT levels.
void MathNode::free_tall_subtrees() {
    std::vector<MathNode> pending;
    take_tall_subtrees(pending);
    while (!pending.empty()) {
        MathNode node = std::move(pending.back());
        pending.pop_back();
        node.take_tall_subtrees(pending);
    }
}

void MathNode::take_tall_subtrees(std::vector<MathNode>& out) {
    // A moved-from node is an empty shell of its variant, of height 1.
    for_each_child_mut([&out](MathNode& child) {
        if (child.m_height > RECURSIVE_FREE_HEIGHT - 1) out.push_back(std::move(child));
    });
    m_height = RECURSIVE_FREE_HEIGHT;
}

void MathNode::update_height() {
    if (is_leaf_variant()) {
        m_height = 1;
        return;
    }
    uint32_t below = 0;
    for_each_child([&below](const MathNode& child) { below = std::max(below, child.height()); });
    m_height = below + 1;
}

} // namespace zand::preview
