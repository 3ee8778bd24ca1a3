#include "zand-platform/xml/xml.h"

#include "zand-platform/invariant.h"
#include "zand-platform/xml/xml_expat.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace zand::platform {

namespace xml_detail {

inline constexpr uint32_t NO_NODE = std::numeric_limits<uint32_t>::max();

// 24 bytes a node: the tree of a large document stays within a small
// multiple of its text.
struct NodeData {
    uint32_t name_and_kind; // name index << 3 | kind
    uint32_t parent;
    uint32_t first_child;
    uint32_t next_sibling;
    uint32_t a; // elements: first attribute; others: text offset
    uint32_t b; // elements: attribute count; others: text length
    XmlNodeKind kind() const { return XmlNodeKind(name_and_kind & 7); }
    uint32_t name() const { return name_and_kind >> 3; }
};
static_assert(sizeof(NodeData) == 24);

struct AttributeData {
    uint32_t name;
    uint32_t value_offset;
    uint32_t value_length;
};

struct NameData {
    std::string_view namespace_uri;
    std::string_view local_name;
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

struct DocumentData {
    std::vector<NodeData> nodes;
    std::vector<AttributeData> attributes;
    std::vector<NameData> names; // index 0: the empty name
    // Names as expat gives them; the keys are stable, NameData views them.
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> name_index;
    std::string text; // texts, comments, instruction data, attribute values

    std::string_view text_at(uint32_t offset, uint32_t length) const {
        return std::string_view(text).substr(offset, length);
    }
};

namespace {

constexpr uint32_t MAX_NAMES = uint32_t(1) << 29;

class TreeBuilder final : public ExpatEvents {
  public:
    explicit TreeBuilder(DocumentData& doc) : m_doc(doc) {
        doc.names.push_back({});
        doc.nodes.push_back({uint32_t(XmlNodeKind::Document), NO_NODE, NO_NODE, NO_NODE, 0, 0});
        m_open.push_back({0, NO_NODE});
    }
    void set_session(ExpatSession& session) { m_session = &session; }

    void on_start(const char* name, const char** attributes) override {
        uint32_t first_attribute = uint32_t(m_doc.attributes.size());
        uint32_t count = 0;
        for (const char** a = attributes; *a; a += 2, ++count) {
            uint32_t attribute_name = intern(a[0]);
            uint32_t offset = append_text(a[1], std::strlen(a[1]));
            m_doc.attributes.push_back({attribute_name, offset, uint32_t(std::strlen(a[1]))});
        }
        uint32_t index = add_node(XmlNodeKind::Element, intern(name), first_attribute, count);
        m_open.push_back({index, NO_NODE});
    }
    void on_end(const char*) override { m_open.pop_back(); }
    void on_text(std::string_view piece) override {
        const NodeData& last = m_doc.nodes.back();
        if (last.kind() == XmlNodeKind::Text && last.parent == m_open.back().node) {
            append_text(piece.data(), piece.size());
            m_doc.nodes.back().b += uint32_t(piece.size());
            return;
        }
        uint32_t offset = append_text(piece.data(), piece.size());
        add_node(XmlNodeKind::Text, 0, offset, uint32_t(piece.size()));
    }
    void on_comment(const char* text) override {
        size_t length = std::strlen(text);
        add_node(XmlNodeKind::Comment, 0, append_text(text, length), uint32_t(length));
    }
    void on_processing_instruction(const char* target, const char* data) override {
        size_t length = std::strlen(data);
        uint32_t name = intern(target);
        add_node(XmlNodeKind::ProcessingInstruction, name, append_text(data, length), uint32_t(length));
    }

  private:
    struct Open {
        uint32_t node;
        uint32_t last_child;
    };

    uint32_t intern(std::string_view raw) {
        auto found = m_doc.name_index.find(raw);
        if (found != m_doc.name_index.end()) return found->second;
        if (m_doc.names.size() >= MAX_NAMES) {
            fail("too many distinct names");
            return 0;
        }
        uint32_t index = uint32_t(m_doc.names.size());
        auto [it, inserted] = m_doc.name_index.emplace(std::string(raw), index);
        SplitName split = split_name(it->first);
        m_doc.names.push_back({split.namespace_uri, split.local_name});
        return index;
    }

    uint32_t append_text(const char* data, size_t length) {
        size_t offset = m_doc.text.size();
        if (length > MAX_OFFSET - offset) {
            fail("document is too large");
            return 0;
        }
        m_doc.text.append(data, length);
        return uint32_t(offset);
    }

    uint32_t add_node(XmlNodeKind kind, uint32_t name, uint32_t a, uint32_t b) {
        if (m_doc.nodes.size() >= MAX_OFFSET) {
            fail("document is too large");
            return 0;
        }
        uint32_t index = uint32_t(m_doc.nodes.size());
        Open& parent = m_open.back();
        m_doc.nodes.push_back({name << 3 | uint32_t(kind), parent.node, NO_NODE, NO_NODE, a, b});
        if (parent.last_child == NO_NODE)
            m_doc.nodes[parent.node].first_child = index;
        else
            m_doc.nodes[parent.last_child].next_sibling = index;
        parent.last_child = index;
        return index;
    }

    void fail(std::string description) {
        if (m_session) m_session->abort(std::move(description));
    }

    static constexpr size_t MAX_OFFSET = std::numeric_limits<uint32_t>::max() - 1;

    DocumentData& m_doc;
    ExpatSession* m_session = nullptr;
    std::vector<Open> m_open;
};

} // namespace

} // namespace xml_detail

using xml_detail::DocumentData;
using xml_detail::NO_NODE;

std::expected<XmlDocument, XmlError> XmlDocument::parse(std::string_view text) {
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        return std::unexpected(XmlError{"document is too large", 1, 1});
    auto data = std::make_unique<DocumentData>();
    // Most documents hold a node per 16 to 40 bytes, and their texts and
    // values are most of their bytes.
    data->nodes.reserve(text.size() / 24 + 16);
    data->text.reserve(text.size() / 2 + 16);
    {
        xml_detail::TreeBuilder builder(*data);
        xml_detail::ExpatSession session(builder);
        builder.set_session(session);
        auto parsed = session.feed(text, true);
        if (!parsed) return std::unexpected(std::move(parsed).error());
    }
    // Growth leaves up to half of each array unused; a document may be kept
    // for long.
    auto fit = [](auto& buffer) {
        if (buffer.capacity() > buffer.size() + buffer.size() / 4 + 1024) buffer.shrink_to_fit();
    };
    fit(data->nodes);
    fit(data->attributes);
    fit(data->text);
    return XmlDocument(std::move(data));
}

XmlDocument::XmlDocument(std::unique_ptr<DocumentData> data) : m_data(std::move(data)) {}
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

std::string_view XmlNode::local_name() const { return m_doc->names[m_doc->nodes[m_index].name()].local_name; }

XmlAttributes XmlNode::attributes() const {
    const auto& node = m_doc->nodes[m_index];
    if (node.kind() != XmlNodeKind::Element) return XmlAttributes(m_doc, 0, 0);
    return XmlAttributes(m_doc, node.a, node.b);
}

std::optional<std::string_view> XmlNode::attribute(std::string_view local) const {
    return attribute(std::string_view(), local);
}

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
    for (uint32_t i = m_index; i != NO_NODE; i = m_doc->nodes[i].parent) {
        if (m_doc->nodes[i].next_sibling != NO_NODE) {
            end = m_doc->nodes[i].next_sibling;
            break;
        }
    }
    return XmlDescendants(XmlNode(m_doc, m_index + 1), XmlNode(m_doc, end));
}

} // namespace zand::platform
