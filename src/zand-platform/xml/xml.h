#pragma once
// XML: a namespace-aware parse of a UTF-8 text into a read-only tree, and a
// push mode that hands elements and text to a handler as chunks arrive.
//
// Both follow the same rules. The text is always read as UTF-8, whatever its
// XML declaration says. A document type declaration is refused, so the only
// entities are the five predefined ones and character references; any other
// is an error. Names are split into namespace URI and local name; a prefix
// that no declaration binds is an error. Every error carries a description,
// a line and a column (both from 1).
//
// The tree is built without recursion and held in flat arrays, so a deeply
// nested document neither builds nor frees through the stack. Nodes are
// cheap handles into the document and stay valid while it lives (moving the
// document keeps them valid). A document is read-only: any number of threads
// may read one at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zand::platform {

struct XmlError {
    std::string description;
    uint64_t line = 0;
    uint64_t column = 0;
    bool operator==(const XmlError&) const = default;
};

enum class XmlNodeKind : uint8_t { Document, Element, Text, Comment, ProcessingInstruction };

struct XmlAttribute {
    std::string_view namespace_uri; // empty for an attribute without prefix
    std::string_view local_name;
    std::string_view value;
};

class XmlDocument;

namespace xml_detail {
struct DocumentData;
enum class XmlEngine : uint8_t;
std::expected<XmlDocument, XmlError> parse_document(std::string_view text, XmlEngine engine);
} // namespace xml_detail

class XmlNode;
class XmlChildren;
class XmlDescendants;

// The attributes of an element in document order, read by index.
class XmlAttributes {
  public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    XmlAttribute operator[](size_t i) const;

    class iterator {
      public:
        using value_type = XmlAttribute;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        XmlAttribute operator*() const { return (*m_list)[m_i]; }
        iterator& operator++() {
            ++m_i;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++m_i;
            return old;
        }
        bool operator==(const iterator& o) const { return m_i == o.m_i; }

      private:
        friend class XmlAttributes;
        iterator(const XmlAttributes* list, size_t i) : m_list(list), m_i(i) {}
        const XmlAttributes* m_list = nullptr;
        size_t m_i = 0;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_count); }

  private:
    friend class XmlNode;
    XmlAttributes(const xml_detail::DocumentData* doc, uint32_t first, uint32_t count)
        : m_doc(doc), m_first(first), m_count(count) {}
    const xml_detail::DocumentData* m_doc;
    uint32_t m_first;
    uint32_t m_count;
};

// A node of a document, or no node (false in a test). Comparing two handles
// compares the nodes they name.
class XmlNode {
  public:
    XmlNode() = default;
    explicit operator bool() const { return m_doc != nullptr; }
    bool operator==(const XmlNode&) const = default;

    XmlNodeKind kind() const;
    bool is_element() const { return kind() == XmlNodeKind::Element; }
    // Elements only; empty for other nodes and for names without namespace.
    std::string_view namespace_uri() const;
    // An element's local name, a processing instruction's target; empty else.
    std::string_view local_name() const;
    XmlAttributes attributes() const;
    // The value of the attribute without namespace named `local`.
    std::optional<std::string_view> attribute(std::string_view local) const;
    std::optional<std::string_view> attribute(std::string_view namespace_uri, std::string_view local) const;
    // The content of a text node (adjacent character data and CDATA merged,
    // entities expanded) or a comment, the data of a processing instruction;
    // empty for elements and the document.
    std::string_view text() const;

    XmlNode parent() const;
    XmlNode first_child() const;
    XmlNode next_sibling() const;
    // The position of the node in document order; the document node is 0.
    uint32_t document_index() const { return m_index; }

    // The children in order.
    XmlChildren children() const;
    // Every node below this one (not the node itself), in document order.
    XmlDescendants descendants() const;

  private:
    friend class XmlDocument;
    friend class XmlAttributes;
    friend class XmlDescendants;
    XmlNode(const xml_detail::DocumentData* doc, uint32_t index) : m_doc(doc), m_index(index) {}
    // The node after this one in document order (a handle past the last
    // node is only compared, never read).
    XmlNode following() const { return XmlNode(m_doc, m_index + 1); }
    const xml_detail::DocumentData* m_doc = nullptr;
    uint32_t m_index = 0;
};

class XmlChildren {
  public:
    class iterator {
      public:
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(XmlNode node) : m_node(node) {}
        XmlNode operator*() const { return m_node; }
        iterator& operator++() {
            m_node = m_node.next_sibling();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return m_node == o.m_node; }

      private:
        XmlNode m_node;
    };
    explicit XmlChildren(XmlNode first) : m_first(first) {}
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(); }

  private:
    XmlNode m_first;
};

// Nodes by document index in [first, last).
class XmlDescendants {
  public:
    class iterator {
      public:
        using value_type = XmlNode;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(XmlNode first) : m_node(first) {}
        XmlNode operator*() const { return m_node; }
        iterator& operator++() {
            m_node = m_node.following();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return m_node.document_index() == o.m_node.document_index(); }

      private:
        XmlNode m_node;
    };
    XmlDescendants(XmlNode first, XmlNode end) : m_first(first), m_end(end) {}
    iterator begin() const { return iterator(m_first); }
    iterator end() const { return iterator(m_end); }

  private:
    XmlNode m_first;
    XmlNode m_end;
};

inline XmlChildren XmlNode::children() const { return XmlChildren(first_child()); }

class XmlDocument {
  public:
    // Texts over 4 GiB are refused.
    static std::expected<XmlDocument, XmlError> parse(std::string_view text);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    // The document node: the root element, and comments and processing
    // instructions outside it, are its children.
    XmlNode document_node() const { return XmlNode(m_data.get(), 0); }
    // The root element.
    XmlNode root() const;
    // Nodes in the document, the document node included.
    size_t node_count() const;
    // The bytes the tree holds (nodes, attributes, names and texts).
    size_t memory_bytes() const;

  private:
    friend std::expected<XmlDocument, XmlError> xml_detail::parse_document(std::string_view, xml_detail::XmlEngine);
    explicit XmlDocument(std::unique_ptr<xml_detail::DocumentData> data);
    std::unique_ptr<xml_detail::DocumentData> m_data;
};

// What the push mode reports. The views live only for the call.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start_element(std::string_view namespace_uri, std::string_view local_name,
                               std::span<const XmlAttribute> attributes) = 0;
    virtual void end_element(std::string_view namespace_uri, std::string_view local_name) = 0;
    // Character data and CDATA in pieces as they arrive; consecutive calls
    // with no other call between belong to one text node of the tree.
    virtual void text(std::string_view piece) = 0;
    virtual void comment(std::string_view) {}
    virtual void processing_instruction(std::string_view /*target*/, std::string_view /*data*/) {}
};

// Feeds a document in chunks of any size (a chunk may end inside a
// character); `finish` reports what the end of input finds wrong. After an
// error every later call returns the same error.
class XmlPushParser {
  public:
    explicit XmlPushParser(XmlHandler& handler);
    ~XmlPushParser();
    XmlPushParser(const XmlPushParser&) = delete;
    XmlPushParser& operator=(const XmlPushParser&) = delete;

    std::expected<void, XmlError> feed(std::string_view chunk);
    std::expected<void, XmlError> finish();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zand::platform
