#pragma once
// Sequence diagrams ("sequenceDiagram") and pie charts ("pie").

#include "zand-preview/mermaid/mermaid.h"
#include "zand-preview/mermaid/mermaid_text.h"

#include <span>
#include <string_view>

namespace zand::preview {

// The sequence diagram being read.
class MermaidSequenceBuilder {
  public:
    explicit MermaidSequenceBuilder(ParseCost& cost) : m_cost(cost) {}

    MermaidSequence sequence;
    // The index of the participant with this id (trimmed), appended
    // (labelled with its id) when new. Participants are numbered in order of
    // first mention; the lookup is a hash map, so a diagram of many
    // participants stays linear.
    uint32_t participant_index(std::string_view name);

  private:
    IdIndex m_ids;
    ParseCost& m_cost;
};

MermaidSequence parse_mermaid_sequence(std::span<const std::string_view> lines, ParseCost& cost);
MermaidPie parse_mermaid_pie(std::string_view header_rest, std::span<const std::string_view> lines,
                             ParseCost& cost);

} // namespace zand::preview
