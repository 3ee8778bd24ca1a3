#pragma once
// A language's keyword and builtin words as one small open-addressing hash
// table, built at compile time. The lexer asks it for every word of every
// line it colours, so a lookup is a short hash, one or two probes and a
// length-checked compare, with no allocation.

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

    // Keywords are inserted first, so a word in both lists is a keyword.
    // Lists hold at most 255 entries each and no word longer than
    // MAX_KEYWORD_LEN; breaking either fails the constant evaluation.
    static constexpr WordTable build(std::span<const std::string_view> keywords,
                                     std::span<const std::string_view> builtins) {
        WordTable t;
        t.m_keywords = keywords;
        t.m_builtins = builtins;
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
            auto kind = static_cast<WordKind>(slot >> 8);
            size_t index = (slot & 0xFF) - 1;
            std::string_view entry = kind == WordKind::Keyword ? m_keywords[index] : m_builtins[index];
            if (entry == word) return kind;
        }
    }

    constexpr size_t size() const { return m_count; }

    // FNV-1a 32 over the bytes.
    static constexpr uint32_t hash(std::string_view word) { return platform::fnv1a32(word); }

  private:
    // Folded so the low bits used as the slot index see the whole word.
    static constexpr uint32_t finish_hash(uint32_t h) { return h ^ (h >> 15); }

    constexpr void insert_all(std::span<const std::string_view> words, WordKind kind) {
        if (words.size() > 255) throw "word list too long for a WordTable";
        for (size_t index = 0; index < words.size(); ++index) {
            std::string_view w = words[index];
            if (w.empty() || w.size() > MAX_KEYWORD_LEN) throw "keyword length out of range";
            if (static_cast<unsigned char>(w[0]) >= 128) throw "keywords are ASCII";
            if (m_count != 0 && find_hashed(w, hash(w)) != WordKind::None)
                continue; // duplicates and words already keywords
            if (2 * (m_count + 1) > SLOTS) throw "WordTable too full";
            size_t i = finish_hash(hash(w)) & (SLOTS - 1);
            while (m_slots[i] != 0)
                i = (i + 1) & (SLOTS - 1);
            m_slots[i] = static_cast<uint16_t>((static_cast<unsigned>(kind) << 8) | (index + 1));
            ++m_count;
            unsigned char first = static_cast<unsigned char>(w[0]);
            m_first_bytes[w.size()][first >> 6] |= uint64_t(1) << (first & 63);
        }
    }

    std::array<uint16_t, SLOTS> m_slots{}; // 0 empty, else kind << 8 | (index + 1)
    std::span<const std::string_view> m_keywords;
    std::span<const std::string_view> m_builtins;
    size_t m_count = 0;
    // [n] bit c: some word of n bytes starts with byte c.
    std::array<std::array<uint64_t, 2>, MAX_KEYWORD_LEN + 1> m_first_bytes{};
};

} // namespace zand::syntax
