#pragma once
// A window's text state, held through a single-thread reference count: the
// window state and the window's renderer each hold a reference, and the last
// release frees it. For now it holds no fonts; text drawing fills it in.
// Main thread only: the count is not atomic.

#include <cstdint>
#include <utility>

namespace zand::render {

class FontSetRef;

class FontSet {
  public:
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // A new font set with one reference.
    static FontSetRef create();
    // Drops one reference; the last one frees the font set.
    static void release(FontSet* fonts);

    uint32_t ref_count() const { return m_refs; }

  private:
    FontSet() = default;
    ~FontSet() = default;
    friend class FontSetRef;
    uint32_t m_refs = 1;
};

// One counted reference to a `FontSet`; copying adds a reference and
// destruction releases it. Never null unless moved from.
class FontSetRef {
  public:
    FontSetRef(const FontSetRef& other) : m_fonts(other.m_fonts) { ++m_fonts->m_refs; }
    FontSetRef(FontSetRef&& other) noexcept : m_fonts(other.m_fonts) { other.m_fonts = nullptr; }
    FontSetRef& operator=(FontSetRef other) noexcept {
        std::swap(m_fonts, other.m_fonts);
        return *this;
    }
    ~FontSetRef() {
        if (m_fonts) FontSet::release(m_fonts);
    }

    FontSet& operator*() const { return *m_fonts; }
    FontSet* operator->() const { return m_fonts; }
    FontSet* get() const { return m_fonts; }

  private:
    friend class FontSet;
    explicit FontSetRef(FontSet* fonts) : m_fonts(fonts) {}
    FontSet* m_fonts;
};

} // namespace zand::render
