#pragma once
// A language's keyword and builtin words as one small open-addressing hash
// table, built at compile time. The lexer asks it for every word of every
// line it colours, so a lookup is a short hash, one or two probes and a
// length-checked compare, with no allocation. The table keeps its own copy
// of the words and no pointer: it needs no relocation when the program
// starts, so its pages are neither written nor read until a lookup.

#include "zand-platform/hash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zand::syntax {

enum class WordKind : uint8_t {
    None = 0,
    Keyword = 1,
    Builtin = 2,
};

// Words longer than this are never keywords (every listed word is shorter).
inline constexpr size_t MAX_KEYWORD_LEN = 24;

class WordTable {
  public:
    // Power of two, at least twice the largest combined list (152 words), so
    // probe runs stay short.
    static constexpr size_t SLOTS = 512;
    // Room for every distinct word with its kind and length bytes.
    static constexpr size_t TEXT_BYTES = 2048;

    // Keywords are inserted first, so a word in both lists is a keyword.
    // No word may be longer than MAX_KEYWORD_LEN, nor the words more than
    // the slots and text hold; breaking either fails the constant evaluation.
    static constexpr WordTable build(std::span<const std::string_view> keywords,
                                     std::span<const std::string_view> builtins) {
        WordTable t;
        t.insert_all(keywords, WordKind::Keyword);
        t.insert_all(builtins, WordKind::Builtin);
        return t;
    }

    // `word` is compared byte for byte; callers fold case first where the
    // language asks for it.
    constexpr WordKind find(std::string_view word) const {
        if (!may_contain(word.size(), word.empty() ? 0 : static_cast<unsigned char>(word[0])))
            return WordKind::None;
        return find_hashed(word, hash(word));
    }

    // Cheap filter on the first byte of each length, so most plain
    // identifiers are turned away before any hashing.
    constexpr bool may_contain(size_t len, unsigned char first) const {
        return len != 0 && len <= MAX_KEYWORD_LEN && first < 128 &&
               (m_first_bytes[len][first >> 6] >> (first & 63) & 1) != 0;
    }

    // `h` must be hash(word); lets callers hash while they fold case.
    constexpr WordKind find_hashed(std::string_view word, uint32_t h) const {
        for (size_t i = finish_hash(h) & (SLOTS - 1);; i = (i + 1) & (SLOTS - 1)) {
            uint16_t slot = m_slots[i];
            if (slot == 0) return WordKind::None;
            size_t at = slot - 1;
            if (std::string_view(m_text.data() + at + 2, static_cast<unsigned char>(m_text[at + 1])) == word)
                return static_cast<WordKind>(m_text[at]);
        }
    }

    constexpr size_t size() const { return m_count; }

    // FNV-1a 32 over the bytes.
    static constexpr uint32_t hash(std::string_view word) { return platform::fnv1a32(word); }

  private:
    // Folded so the low bits used as the slot index see the whole word.
    static constexpr uint32_t finish_hash(uint32_t h) { return h ^ (h >> 15); }

    constexpr void insert_all(std::span<const std::string_view> words, WordKind kind) {
        for (std::string_view w : words) {
            if (w.empty() || w.size() > MAX_KEYWORD_LEN) throw "keyword length out of range";
            if (static_cast<unsigned char>(w[0]) >= 128) throw "keywords are ASCII";
            if (m_count != 0 && find_hashed(w, hash(w)) != WordKind::None)
                continue; // duplicates and words already keywords
            if (2 * (m_count + 1) > SLOTS) throw "WordTable too full";
            if (m_text_size + 2 + w.size() > TEXT_BYTES) throw "WordTable text too long";
            size_t i = finish_hash(hash(w)) & (SLOTS - 1);
            while (m_slots[i] != 0)
                i = (i + 1) & (SLOTS - 1);
            m_slots[i] = static_cast<uint16_t>(m_text_size + 1);
            m_text[m_text_size++] = static_cast<char>(kind);
            m_text[m_text_size++] = static_cast<char>(w.size());
            for (char c : w)
                m_text[m_text_size++] = c;
            ++m_count;
            unsigned char first = static_cast<unsigned char>(w[0]);
            m_first_bytes[w.size()][first >> 6] |= uint64_t(1) << (first & 63);
        }
    }

    std::array<uint16_t, SLOTS> m_slots{}; // 0 empty, else (offset in m_text) + 1
    // Per word: its kind, its length, its bytes.
    std::array<char, TEXT_BYTES> m_text{};
    size_t m_text_size = 0;
    size_t m_count = 0;
    // [n] bit c: some word of n bytes starts with byte c.
    std::array<std::array<uint64_t, 2>, MAX_KEYWORD_LEN + 1> m_first_bytes{};
};

} // namespace zand::syntax
