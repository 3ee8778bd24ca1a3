/*
 * Supplies byte strings for fuzz loops, either drawn afresh or made by editing a sample. All draws
 * come from one mt19937 generator, so the order of calls, as well as the seed, decides what each
 * call returns; adding a call changes the inputs after it.
 */
#pragma once
// Random and mutated bytes for the fuzz loops over readers of outside input:
// a fixed seed gives the same inputs on every run.

#include <random>
#include <string>
#include <string_view>

namespace zand::git::test {

class Mutator {
  public:
    explicit Mutator(uint32_t seed) : m_rng(seed) {}

    std::string random_bytes(size_t max_len, std::string_view alphabet = {}) {
        std::string out(m_rng() % (max_len + 1), '\0');
        for (char& c : out)
            c = alphabet.empty() ? char(m_rng()) : alphabet[m_rng() % alphabet.size()];
        return out;
    }
    std::string mutate(std::string s) {
        using namespace std::string_literals;
        // The s suffix keeps the leading NUL, which would otherwise end the string at once.
        static const std::string specials = "\0\n\r /*[]\\!#?-^:\x1f+\xff"s;
        int edits = 1 + int(m_rng() % 6);
        for (int i = 0; i < edits; ++i) {
            // An emptied string gives position 0, where inserting still works and the modulo by a
            // zero size is avoided.
            size_t at = s.empty() ? 0 : m_rng() % s.size();
            switch (m_rng() % 5) {
            case 0:
                if (!s.empty()) s[at] = char(m_rng());
                break;
            case 1:
                s.insert(at, 1, specials[m_rng() % specials.size()]);
                break;
            case 2:
                if (!s.empty()) s.erase(at, 1 + m_rng() % 8);
                break;
            case 3:
                s = s.substr(0, at);
                break;
            case 4:
                s.insert(at, s.substr(at, m_rng() % 32));
                break;
            }
        }
        return s;
    }
    uint32_t next() { return m_rng(); }

  private:
    std::mt19937 m_rng;
};

} // namespace zand::git::test
