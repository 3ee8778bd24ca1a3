#pragma once
// The tree behind XmlDocument: its flat arrays and the builder that fills
// them, shared by the two ways a text becomes a tree (expat, and the scanner
// that reads well-formed documents of the common kind faster).

#include "zand-platform/xml/xml.h"
#include "zand-platform/xml/xml_expat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zand::platform::xml_detail {

inline constexpr uint32_t NO_NODE = std::numeric_limits<uint32_t>::max();

// A growable array of plain items on malloc and realloc. glibc grows and
// shrinks a large block by remapping its pages, so growth copies nothing and
// touches no page before an item lands there; a vector's growth copies the
// whole array into fresh pages each time.
template <typename T>
class FlatArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    FlatArray() = default;
    FlatArray(const FlatArray&) = delete;
    FlatArray& operator=(const FlatArray&) = delete;
    ~FlatArray() { std::free(m_items); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    T& operator[](size_t i) { return m_items[i]; }
    const T& operator[](size_t i) const { return m_items[i]; }
    T& back() { return m_items[m_size - 1]; }
    const T* data() const { return m_items; }

    void push_back(const T& item) {
        if (m_size == m_capacity) reallocate(std::max<size_t>(16, m_capacity * 2));
        m_items[m_size++] = item;
    }
    void append(const T* items, size_t count) {
        if (count > m_capacity - m_size) reallocate(std::max(m_capacity * 2, m_size + count));
        if (count) std::memcpy(m_items + m_size, items, count * sizeof(T));
        m_size += count;
    }
    void reserve(size_t capacity) {
        if (capacity > m_capacity) reallocate(capacity);
    }
    void shrink_to_fit() {
        if (m_capacity > m_size && m_size > 0) reallocate(m_size);
    }

  private:
    void reallocate(size_t capacity) {
        void* moved = std::realloc(m_items, capacity * sizeof(T));
        if (!moved) throw std::bad_alloc();
        m_items = static_cast<T*>(moved);
        m_capacity = capacity;
    }

    T* m_items = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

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
    FlatArray<NodeData> nodes;
    FlatArray<AttributeData> attributes;
    std::vector<NameData> names; // index 0: the empty name
    // Names as expat gives them; the keys are stable, NameData views them.
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> name_index;
    FlatArray<char> text; // texts, comments, instruction data, attribute values

    std::string_view text_at(uint32_t offset, uint32_t length) const { return {text.data() + offset, length}; }
};

inline constexpr uint32_t MAX_NAMES = uint32_t(1) << 29;

class TreeBuilder {
  public:
    explicit TreeBuilder(DocumentData& doc) : m_doc(doc) {
        doc.names.push_back({});
        doc.nodes.push_back({uint32_t(XmlNodeKind::Document), NO_NODE, NO_NODE, NO_NODE, 0, 0});
        m_open.push_back({0, NO_NODE});
    }

    // Limits stop the parse through the session; without one (the scanner)
    // they only mark the builder failed.
    void set_session(ExpatSession* session) { m_session = session; }
    bool failed() const { return m_failed; }

    // Names as expat gives them: "URI<NAME_SEPARATOR>local" or the local
    // name alone.
    uint32_t intern(std::string_view raw) {
        // A document repeats a handful of names: a slot per cheap hash keeps
        // the last name seen there, which spares most lookups the map.
        Recent& recent = m_recent[(raw.size() * 31 + uint8_t(raw.empty() ? 0 : raw.back())) % m_recent.size()];
        if (recent.raw == raw) return recent.index;
        auto found = m_doc.name_index.find(raw);
        if (found == m_doc.name_index.end()) {
            if (m_doc.names.size() >= MAX_NAMES) {
                fail("too many distinct names");
                return 0;
            }
            uint32_t index = uint32_t(m_doc.names.size());
            found = m_doc.name_index.emplace(std::string(raw), index).first;
            SplitName split = split_name(found->first);
            m_doc.names.push_back({split.namespace_uri, split.local_name});
        }
        recent = {found->first, found->second};
        return found->second;
    }

    // The attributes of the element that start_element opens next.
    uint32_t attribute_count() const { return uint32_t(m_doc.attributes.size()); }
    void add_attribute(uint32_t name, std::string_view value) {
        m_doc.attributes.push_back({name, append_text(value), uint32_t(value.size())});
    }
    // Opens an element whose attributes are those added since `first_attribute`.
    void start_element(uint32_t name, uint32_t first_attribute) {
        uint32_t index = add_node(XmlNodeKind::Element, name, first_attribute, attribute_count() - first_attribute);
        m_open.push_back({index, NO_NODE});
    }
    void end_element() { m_open.pop_back(); }
    // Adjacent pieces of character data form one text node.
    void text(std::string_view piece) {
        const NodeData& last = m_doc.nodes.back();
        if (last.kind() == XmlNodeKind::Text && last.parent == m_open.back().node) {
            append_text(piece);
            m_doc.nodes.back().b += uint32_t(piece.size());
            return;
        }
        uint32_t offset = append_text(piece);
        add_node(XmlNodeKind::Text, 0, offset, uint32_t(piece.size()));
    }
    void comment(std::string_view text) {
        add_node(XmlNodeKind::Comment, 0, append_text(text), uint32_t(text.size()));
    }
    void processing_instruction(uint32_t target, std::string_view data) {
        add_node(XmlNodeKind::ProcessingInstruction, target, append_text(data), uint32_t(data.size()));
    }

  private:
    struct Open {
        uint32_t node;
        uint32_t last_child;
    };

    uint32_t append_text(std::string_view piece) {
        size_t offset = m_doc.text.size();
        if (piece.size() > MAX_OFFSET - offset) {
            fail("document is too large");
            return 0;
        }
        m_doc.text.append(piece.data(), piece.size());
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
        m_failed = true;
        if (m_session) m_session->abort(std::move(description));
    }

    static constexpr size_t MAX_OFFSET = std::numeric_limits<uint32_t>::max() - 1;

    DocumentData& m_doc;
    ExpatSession* m_session = nullptr;
    bool m_failed = false;
    std::vector<Open> m_open;
    struct Recent {
        std::string_view raw; // a key of name_index
        uint32_t index = 0;
    };
    std::array<Recent, 64> m_recent{};
};


// Builds the tree of a text the way expat would, or gives up (false) on
// anything it does not read itself: any error, a document type, names and
// characters outside the common kinds. A builder that gave up is discarded.
bool scan_document(std::string_view text, TreeBuilder& builder);

enum class XmlEngine : uint8_t {
    Any,       // the scanner, and expat where it gives up
    ExpatOnly, // the reference the scanner is held to
};

std::expected<XmlDocument, XmlError> parse_document(std::string_view text, XmlEngine engine);

} // namespace zand::platform::xml_detail
