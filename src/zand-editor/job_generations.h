#pragma once
// Which job of a document is the newest of its kind: a counter raised before
// each start (the first generation is 1) and a map from document id to the
// generation of its newest job. A result counts only when the map holds its
// exact (document id, generation) pair, so the result of an older job is
// dropped even when it arrives last.
//
// Threads: the thread that starts the jobs and takes their results.

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace zand::editor {

class JobGenerations {
  public:
    // Registers a new job for the document; its generation.
    uint64_t raise(uint64_t document_id) {
        uint64_t generation = ++m_counter;
        m_newest[document_id] = generation;
        return generation;
    }
    // The generation of the document's newest job still waited for.
    std::optional<uint64_t> current(uint64_t document_id) const {
        auto it = m_newest.find(document_id);
        if (it == m_newest.end()) return std::nullopt;
        return it->second;
    }
    // Whether a result of that generation is the one waited for; taking it
    // ends the wait.
    bool accepts(uint64_t document_id, uint64_t generation) {
        auto it = m_newest.find(document_id);
        if (it == m_newest.end() || it->second != generation) return false;
        m_newest.erase(it);
        return true;
    }

  private:
    uint64_t m_counter = 0;
    std::unordered_map<uint64_t, uint64_t> m_newest;
};

} // namespace zand::editor
