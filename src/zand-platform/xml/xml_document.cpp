/*
 * Parses a text into flat arrays of nodes, attributes, names and text, and reads them back through
 * small handles. Parsing tries scan_document first when the engine allows it; if that returns
 * false, it starts again with expat, whose events feed a second builder of the same type. The
 * handle methods look up their index in the arrays on each call and return views or further
 * handles. Parents, children and siblings are linked by index, with NO_NODE for a missing link.
 */
#include "zand-platform/xml/xml.h"

#include "zand-platform/invariant.h"
#include "zand-platform/xml/xml_expat.h"
#include "zand-platform/xml/xml_tree.h"

#include <cstring>
#include <limits>
#include <string>

namespace zand::platform {

namespace xml_detail {

namespace {

// expat's events into the builder.
class ExpatTreeEvents final : public ExpatEvents {
  public:
    explicit ExpatTreeEvents(TreeBuilder& builder) : m_builder(builder) {}

    void on_start(const char* name, const char** attributes) override {
        // Read before the loop adds anything, so it is the index of this element's first
        // attribute. Read afterwards, it would point past them.
        uint32_t first = m_builder.attribute_count();
        // expat passes names and values alternately and ends the list with a null pointer, hence
        // the step of two.
        for (const char** a = attributes; *a; a += 2) m_builder.add_attribute(m_builder.intern(a[0]), a[1]);
        m_builder.start_element(m_builder.intern(name), first);
    }
    void on_end(const char*) override { m_builder.end_element(); }
    void on_text(std::string_view piece) override { m_builder.text(piece); }
    void on_comment(const char* text) override { m_builder.comment(text); }
    void on_processing_instruction(const char* target, const char* data) override {
        m_builder.processing_instruction(m_builder.intern(target), data);
    }

  private:
    TreeBuilder& m_builder;
};

std::unique_ptr<DocumentData> new_document(std::string_view text) {
    auto data = std::make_unique<DocumentData>();
    // Most documents hold a node per 16 to 40 bytes, and their texts and
    // values are most of their bytes.
    data->nodes.reserve(text.size() / 24 + 16);
    // For a text of 2400 bytes this reserves 1216 bytes, and the line above room for 116 nodes.
    // These are only estimates; the arrays can still grow.
    data->text.reserve(text.size() / 2 + 16);
    return data;
}

} // namespace

std::expected<XmlDocument, XmlError> parse_document(std::string_view text, XmlEngine engine) {
    // Handles store positions as uint32_t, so longer texts are turned away before anything is
    // allocated. The first length refused is 4294967295 bytes.
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        return std::unexpected(XmlError{"document is too large", 1, 1});
    std::unique_ptr<DocumentData> data;
    if (engine == XmlEngine::Any) {
        data = new_document(text);
        TreeBuilder builder(*data);
        // A failed scan may leave a partial tree, so it is dropped whole and the next block starts
        // from empty arrays.
        if (!scan_document(text, builder)) data.reset();
    }
    // Also the only path for engines other than Any. False from the scanner is not yet an error:
    // the text may still parse here.
    if (!data) {
        // expat gives the errors and their positions.
        data = new_document(text);
        TreeBuilder builder(*data);
        ExpatTreeEvents events(builder);
        ExpatSession session(events);
        builder.set_session(&session);
        auto parsed = session.feed(text, true);
        if (!parsed) return std::unexpected(std::move(parsed).error());
    }
    // A document may be kept for long: the arrays give back what growth and
    // the estimates left unused (in place, without copying).
    data->nodes.shrink_to_fit();
    data->attributes.shrink_to_fit();
    data->text.shrink_to_fit();
    return XmlDocument(std::move(data));
}

} // namespace xml_detail

using xml_detail::DocumentData;
using xml_detail::NO_NODE;

std::expected<XmlDocument, XmlError> XmlDocument::parse(std::string_view text) {
    return xml_detail::parse_document(text, xml_detail::XmlEngine::Any);
}

XmlDocument::XmlDocument(std::unique_ptr<DocumentData> data) : m_data(std::move(data)) {}
// Only the pointer moves; the DocumentData stays at its address, which is what existing handles
// point to.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::root() const {
    for (XmlNode child : document_node().children())
        if (child.is_element()) return child;
    ZAND_INVARIANT(false, "a parsed XML document has a root element");
    return {};
}

size_t XmlDocument::node_count() const { return m_data->nodes.size(); }

// Counts capacity, not size, so unused room is included.
size_t XmlDocument::memory_bytes() const {
    const DocumentData& d = *m_data;
    size_t names = 0;
    for (const auto& [raw, index] : d.name_index) names += raw.capacity() + 48;
    return d.nodes.capacity() * sizeof(d.nodes[0]) + d.attributes.capacity() * sizeof(d.attributes[0]) +
           d.names.capacity() * sizeof(d.names[0]) + names + d.text.capacity();
}

XmlAttribute XmlAttributes::operator[](size_t i) const {
    const xml_detail::AttributeData& a = m_doc->attributes[m_first + i];
    const xml_detail::NameData& name = m_doc->names[a.name];
    return {name.namespace_uri, name.local_name, m_doc->text_at(a.value_offset, a.value_length)};
}

XmlNodeKind XmlNode::kind() const { return m_doc->nodes[m_index].kind(); }

std::string_view XmlNode::namespace_uri() const {
    const auto& node = m_doc->nodes[m_index];
    return node.kind() == XmlNodeKind::Element ? m_doc->names[node.name()].namespace_uri : std::string_view();
}

// There is no test of the kind, so name() must give a valid index into names for every node, text
// and comments included.
std::string_view XmlNode::local_name() const { return m_doc->names[m_doc->nodes[m_index].name()].local_name; }

// For an element, a and b are the first attribute and the count; for text nodes they are a text
// offset and length. Without the kind test, those would be taken for attribute positions.
XmlAttributes XmlNode::attributes() const {
    const auto& node = m_doc->nodes[m_index];
    if (node.kind() != XmlNodeKind::Element) return XmlAttributes(m_doc, 0, 0);
    return XmlAttributes(m_doc, node.a, node.b);
}

std::optional<std::string_view> XmlNode::attribute(std::string_view local) const {
    return attribute(std::string_view(), local);
}

// An attribute that is present but empty gives an empty view, a missing one nullopt.
std::optional<std::string_view> XmlNode::attribute(std::string_view namespace_uri, std::string_view local) const {
    for (XmlAttribute a : attributes())
        if (a.local_name == local && a.namespace_uri == namespace_uri) return a.value;
    return std::nullopt;
}

std::string_view XmlNode::text() const {
    const auto& node = m_doc->nodes[m_index];
    switch (node.kind()) {
    case XmlNodeKind::Text:
    case XmlNodeKind::Comment:
    case XmlNodeKind::ProcessingInstruction: return m_doc->text_at(node.a, node.b);
    case XmlNodeKind::Document:
    case XmlNodeKind::Element: break;
    }
    return {};
}

XmlNode XmlNode::parent() const {
    uint32_t p = m_doc->nodes[m_index].parent;
    return p == NO_NODE ? XmlNode() : XmlNode(m_doc, p);
}

XmlNode XmlNode::first_child() const {
    uint32_t c = m_doc->nodes[m_index].first_child;
    return c == NO_NODE ? XmlNode() : XmlNode(m_doc, c);
}

XmlNode XmlNode::next_sibling() const {
    uint32_t s = m_doc->nodes[m_index].next_sibling;
    return s == NO_NODE ? XmlNode() : XmlNode(m_doc, s);
}

XmlDescendants XmlNode::descendants() const {
    // Nodes are stored in document order, so the subtree is the run of
    // indexes up to the next sibling of the node or of its nearest ancestor
    // that has one.
    uint32_t end = uint32_t(m_doc->nodes.size());
    // In <a><b><c/></b><d/></a> the document is 0 and a to d are 1 to 4. For b the next sibling is
    // 4, giving [3, 4), just c. For c the climb reaches b and gives the empty range [4, 4). For a
    // no ancestor has a sibling, so the end stays 5.
    for (uint32_t i = m_index; i != NO_NODE; i = m_doc->nodes[i].parent) {
        if (m_doc->nodes[i].next_sibling != NO_NODE) {
            end = m_doc->nodes[i].next_sibling;
            break;
        }
    }
    return XmlDescendants(XmlNode(m_doc, m_index + 1), XmlNode(m_doc, end));
}

} // namespace zand::platform
