#pragma once
// The tree of one TeX formula. The preview parses every formula anew at each
// layout pass and drops the tree afterwards; the layout walks it
// recursively, so a tree is only ever as deep as the parser's nesting limit
// allows (a few hundred levels at most), and freeing even a deeper one never
// recurses more than 64 levels.

#include "zand-platform/invariant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zand::preview {

// The atom types of TeX; the layout derives spacing from them.
enum class AtomClass : uint8_t { Ord = 0, Op = 1, Bin = 2, Rel = 3, Open = 4, Close = 5, Punct = 6 };

// The face of an atom; `Sans` also sets text written with \text and its kin.
enum class MathStyle : uint8_t { Italic = 0, Upright = 1, Bold = 2, BoldItalic = 3, Monospace = 4, Sans = 5 };

enum class LimitsMode : uint8_t {
    Side = 0,        // scripts beside the operator
    Always = 1,      // scripts above and below
    DisplayOnly = 2, // above and below in display style, beside otherwise
};

enum class FractionSize : uint8_t { TextSize = 0, DisplaySize = 1, Inherit = 2 };

enum class AccentKind : uint8_t {
    Hat = 0,
    Check = 1,
    Tilde = 2,
    Bar = 3,
    Underline = 4,
    RightArrow = 5,
    LeftArrow = 6,
    Dot = 7,
    DoubleDot = 8,
    OverBrace = 9,
    UnderBrace = 10,
};

class MathNode;
using MathList = std::vector<MathNode>;
// An owned child; required children are never null, optional ones may be.
using MathBox = std::unique_ptr<MathNode>;

class MathNode {
  public:
    // The eighteen variants, in tag order. `atom_class` stands for the
    // field `class`, a reserved word here.
    struct Atom {
        std::string text; // one or more characters
        MathStyle style = MathStyle::Italic;
        AtomClass atom_class = AtomClass::Ord;
    };
    struct Group {
        MathList nodes;
        // Font commands the parser has yet to apply to the atoms under the
        // group: 1 + an index into its table of fonts, 0 for none. A finished
        // tree has none.
        uint32_t pending_font = 0;
    };
    struct Fraction {
        MathBox numerator;
        MathBox denominator;
        FractionSize size = FractionSize::Inherit;
        bool bar = true; // false for binomials
    };
    struct Radical {
        MathBox radicand;
        MathBox index; // optional
    };
    struct Scripts {
        MathBox base;
        MathBox superscript; // optional
        MathBox subscript;   // optional
    };
    struct Operator {
        std::string text;
        bool large = false; // ∑ rather than lim
        LimitsMode limits = LimitsMode::Side;
    };
    struct Fenced {
        std::string left; // a delimiter text, or empty for none
        std::string right;
        MathBox body;
    };
    struct BigDelimiter {
        std::string text; // may be empty
        AtomClass atom_class = AtomClass::Ord;
        uint8_t size = 1; // 1 to 4
    };
    struct Accent {
        MathBox body;
        AccentKind kind = AccentKind::Hat;
    };
    struct UnderOver {
        MathBox base;
        MathBox over;  // optional
        MathBox under; // optional
    };
    struct Space {
        uint16_t mu = 0; // 18 to the em; 0 stands for the negative thin space of -3 mu
    };
    struct Environment {
        std::vector<MathList> rows; // each row a list of cells
        std::string columns;        // one of 'l', 'c', 'r' per column
        std::string left;           // delimiters around the whole array, empty for none
        std::string right;
        // Every cell is a formula of its own; false for alignments, whose
        // cells continue the expression of the cell before them.
        bool separate_cells = true;
        bool display = false; // cells set in display style
    };
    struct StyleChange {
        MathBox body;
        bool display = false;
    };
    struct Colored {
        std::string color; // as written
        MathBox body;
    };
    struct ClassOverride {
        MathBox body;
        AtomClass atom_class = AtomClass::Ord;
    };
    struct Boxed {
        MathBox body;
    };
    struct Phantom {
        MathBox body; // takes its size, is not drawn
    };
    struct Raw {
        std::string text; // source text shown as an error
    };

    enum class Kind : uint8_t {
        Atom = 0,
        Group = 1,
        Fraction = 2,
        Radical = 3,
        Scripts = 4,
        Operator = 5,
        Fenced = 6,
        BigDelimiter = 7,
        Accent = 8,
        UnderOver = 9,
        Space = 10,
        Environment = 11,
        StyleChange = 12,
        Colored = 13,
        ClassOverride = 14,
        Boxed = 15,
        Phantom = 16,
        Raw = 17,
    };

  private:
    // Fenced and Environment nodes are rare and large; holding them behind a
    // pointer keeps every other node small (a 1 MB formula makes about a
    // million nodes).
    template <class T>
    static constexpr bool is_boxed = std::is_same_v<T, Fenced> || std::is_same_v<T, Environment>;
    template <class T> using Stored = std::conditional_t<is_boxed<T>, std::unique_ptr<T>, T>;
    using Value = std::variant<Atom, Group, Fraction, Radical, Scripts, Operator, Stored<Fenced>,
                               BigDelimiter, Accent, UnderOver, Space, Stored<Environment>, StyleChange,
                               Colored, ClassOverride, Boxed, Phantom, Raw>;

    template <class T> static constexpr size_t stored_index() {
        return index_in<Stored<T>>(static_cast<Value*>(nullptr));
    }
    template <class T, class... Ts> static constexpr size_t index_in(std::variant<Ts...>*) {
        size_t i = 0;
        bool found = false;
        ((found = found || std::is_same_v<T, Ts>, i += found ? 0 : 1), ...);
        return found ? i : sizeof...(Ts);
    }
    template <class T> static Value stored(T&& variant) {
        using V = std::remove_cvref_t<T>;
        if constexpr (is_boxed<V>)
            return Value(std::in_place_type<std::unique_ptr<V>>,
                         std::make_unique<V>(std::forward<T>(variant)));
        else
            return Value(std::in_place_type<V>, std::forward<T>(variant));
    }

  public:
    template <class T> static constexpr bool is_variant = stored_index<T>() < std::variant_size_v<Value>;
    template <class T> static constexpr Kind kind_of() { return static_cast<Kind>(stored_index<T>()); }

    // An empty Group.
    MathNode() : m_value(std::in_place_type<Group>) {}
    // A node of one variant (implicit: a variant is a node).
    template <class T>
    requires is_variant<std::remove_cvref_t<T>> MathNode(T&& variant) // NOLINT(google-explicit-constructor)
        : m_value(stored(std::forward<T>(variant))) {
        // The variant is known here: leaves and groups, most of every tree,
        // take their height without a visit.
        using V = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<V, Group>) {
            uint32_t below = 0;
            for (const MathNode& n : std::get_if<Group>(&m_value)->nodes)
                below = below < n.m_height ? n.m_height : below;
            m_height = below + 1;
        } else if constexpr (!is_leaf_type<V>) {
            update_height();
        }
    }
    MathNode(MathNode&& other) noexcept
        : m_value(std::move(other.m_value)), m_height(std::exchange(other.m_height, 1)) {}
    MathNode& operator=(MathNode&& other) noexcept;
    // Inline, so that the many short-lived and moved-from nodes cost no call;
    // only a tall tree takes the walk.
    ~MathNode() {
        if (m_height > RECURSIVE_FREE_HEIGHT) free_tall_subtrees();
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    template <class T> bool is() const { return m_value.index() == stored_index<T>(); }
    // The variant's fields, or null when the node is another variant.
    template <class T> const T* get_if() const;
    template <class T> T* get_if() { return const_cast<T*>(std::as_const(*this).get_if<T>()); }
    // The variant's fields; the node must be that variant.
    template <class T> const T& as() const;
    template <class T> T& as() { return const_cast<T&>(std::as_const(*this).as<T>()); }

    // Calls f with the variant's fields (as a const reference).
    template <class F> decltype(auto) visit(F&& f) const;
    // Calls f(const MathNode&) for each direct child, in field order.
    template <class F> void for_each_child(F&& f) const;
    // The same with f(MathNode&), for code that edits the children in place
    // without changing their heights.
    template <class F> void for_each_child_mut(F&& f);

    // Levels of the tree under and including this node (a leaf is 1), as
    // computed when the node was made. Code that replaces children of a
    // built node calls update_height() afterwards: freeing relies on it.
    uint32_t height() const { return m_height; }
    void update_height();

  private:
    // Variants that never have children.
    template <class V>
    static constexpr bool is_leaf_type =
        std::is_same_v<V, Atom> || std::is_same_v<V, Operator> || std::is_same_v<V, BigDelimiter> ||
        std::is_same_v<V, Space> || std::is_same_v<V, Raw>;
    bool is_leaf_variant() const {
        Kind k = kind();
        return k == Kind::Atom || k == Kind::Operator || k == Kind::BigDelimiter || k == Kind::Space ||
               k == Kind::Raw;
    }
    // Moves the children too tall to free recursively onto `out`.
    void take_tall_subtrees(std::vector<MathNode>& out);
    void free_tall_subtrees();

    // Trees up to this height are freed by the members' own destructors (a
    // recursion this deep is harmless); taller ones are walked with a heap
    // stack.
    static constexpr uint32_t RECURSIVE_FREE_HEIGHT = 64;

    Value m_value;
    uint32_t m_height = 1;
};

// The tag is the variant's number, in the order the nodes are listed.
static_assert(MathNode::is_variant<MathNode::Raw> && !MathNode::is_variant<int>);

template <class T> const T* MathNode::get_if() const {
    if constexpr (is_boxed<T>) {
        auto* box = std::get_if<std::unique_ptr<T>>(&m_value);
        return box ? box->get() : nullptr;
    } else {
        return std::get_if<T>(&m_value);
    }
}

template <class T> const T& MathNode::as() const {
    const T* p = get_if<T>();
    ZAND_INVARIANT(p, "MathNode::as: the node is another variant");
    return *p;
}

template <class F> decltype(auto) MathNode::visit(F&& f) const {
    return std::visit(
        [&f](const auto& fields) -> decltype(auto) {
            using V = std::remove_cvref_t<decltype(fields)>;
            if constexpr (std::is_same_v<V, std::unique_ptr<Fenced>> ||
                          std::is_same_v<V, std::unique_ptr<Environment>>)
                return f(*fields);
            else
                return f(fields);
        },
        m_value);
}

template <class F> void MathNode::for_each_child(F&& f) const {
    const_cast<MathNode*>(this)->for_each_child_mut([&f](MathNode& child) { f(std::as_const(child)); });
}

template <class F> void MathNode::for_each_child_mut(F&& f) {
    auto box = [&f](MathBox& child) {
        if (child) f(*child);
    };
    std::visit(
        [&](auto& v) {
            using V = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Group>) {
                for (auto& n : v.nodes)
                    f(n);
            } else if constexpr (std::is_same_v<V, Fraction>) {
                box(v.numerator), box(v.denominator);
            } else if constexpr (std::is_same_v<V, Radical>) {
                box(v.radicand), box(v.index);
            } else if constexpr (std::is_same_v<V, Scripts>) {
                box(v.base), box(v.superscript), box(v.subscript);
            } else if constexpr (std::is_same_v<V, UnderOver>) {
                box(v.base), box(v.over), box(v.under);
            } else if constexpr (std::is_same_v<V, std::unique_ptr<Fenced>>) {
                if (v) box(v->body);
            } else if constexpr (std::is_same_v<V, std::unique_ptr<Environment>>) {
                if (v)
                    for (auto& row : v->rows)
                        for (auto& cell : row)
                            f(cell);
            } else if constexpr (requires { v.body; }) {
                box(v.body);
            }
        },
        m_value);
}

} // namespace zand::preview
