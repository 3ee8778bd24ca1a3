/*
 * Reads sequence diagrams and pie charts line by line. For a sequence, the first word of a line
 * picks the statement, and a line with no known keyword is tried as a message. Participants are
 * created by whichever line mentions them first, through the builder's index, while messages,
 * notes, activations and block marks go into one list in text order; block starts and ends are not
 * matched here. A pie line is split at its first colon into label and value, and lines without a
 * usable value are skipped.
 */
#include "zand-preview/mermaid/mermaid_sequence.h"

#include "zand-platform/ascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zand::preview {
namespace {

constexpr size_t npos = std::string_view::npos;

// One spelling of a message arrow and what it means. In the table below, two dashes make the line
// dotted and one leaves it solid.
struct Arrow {
    std::string_view text;
    bool dotted;
    MessageHead head;
    bool both_ends;
};

// Longest first, so that among arrows starting at one offset the longest wins.
constexpr Arrow ARROWS[] = {
    {"<<-->>", true, MessageHead::FilledArrow, true}, {"<<->>", false, MessageHead::FilledArrow, true},
    {"-->>", true, MessageHead::FilledArrow, false},  {"->>", false, MessageHead::FilledArrow, false},
    {"--x", true, MessageHead::Cross, false},         {"--)", true, MessageHead::Async, false},
    {"-->", true, MessageHead::OpenArrow, false},     {"-x", false, MessageHead::Cross, false},
    {"-)", false, MessageHead::Async, false},         {"->", false, MessageHead::OpenArrow, false},
};

constexpr std::string_view BLOCK_KEYWORDS[] = {"alt", "opt", "par", "loop", "rect", "break", "critical"};
constexpr std::string_view SECTION_KEYWORDS[] = {"else", "and", "option"};
// Statements that are recognised but not kept. Listing them stops read_sequence_line from trying
// them as messages.
constexpr std::string_view SKIPPED_KEYWORDS[] = {"box",     "link",    "links",     "create",
                                                 "destroy", "details", "properties"};

bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::ranges::find(words, word) != words.end();
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// The part of `text` after the first `:`, and the part before it.
std::pair<std::string_view, std::string_view> split_colon(std::string_view text, ParseCost& cost) {
    size_t colon = find_counted(text, ":", 0, cost);
    // Without a colon the second view has a null data pointer, whereas "a:" gives an empty view
    // pointing into the text. parse_mermaid_pie tells the two cases apart by that pointer.
    if (colon == npos) return {text, {}};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

void read_message(MermaidSequenceBuilder& b, std::string_view line, ParseCost& cost) {
    // Cutting at the colon first keeps arrows inside the message text out of the search, as in
    // A->B: x-->y.
    auto [arrows, text] = split_colon(line, cost);
    // The arrow that starts earliest; at one offset the longest.
    const Arrow* arrow = nullptr;
    size_t at = 0;
    for (; at < arrows.size() && !arrow; ++at) {
        ++cost.bytes_searched;
        if (arrows[at] != '-' && arrows[at] != '<') continue; // every arrow starts so
        for (const Arrow& candidate : ARROWS)
            if (arrows.substr(at).starts_with(candidate.text)) {
                arrow = &candidate;
                break;
            }
    }
    if (!arrow) return;
    // The loop steps on once more after a match, so this returns to the arrow's start. In A->>B
    // the arrow is found at 1, `at` has become 2, and after the correction the target begins at 1
    // + 3.
    --at;
    std::string_view source = trim_mermaid(arrows.substr(0, at));
    if (source.empty()) return;
    std::string_view target = trim_mermaid(arrows.substr(at + arrow->text.size()));
    ActivationMark mark = ActivationMark::None;
    // A sign directly after the arrow belongs to the message and not to the name: A->>+B activates
    // and has the target B.
    if (target.starts_with('+') || target.starts_with('-')) {
        mark = target[0] == '+' ? ActivationMark::Activate : ActivationMark::Deactivate;
        target = trim_mermaid(target.substr(1));
    }
    // Both names are checked before participant_index is called, so an incomplete line adds no
    // participant.
    if (target.empty()) return;
    SequenceMessage message;
    // The source is looked up first, so it comes before the target when both are new.
    message.source = b.participant_index(source);
    message.target = b.participant_index(target);
    message.text = unescape_mermaid_label(text);
    message.head = arrow->head;
    message.dotted = arrow->dotted;
    message.both_ends = arrow->both_ends;
    message.activation = mark;
    b.sequence.items.emplace_back(std::move(message));
}

void read_note(MermaidSequenceBuilder& b, std::string_view rest, ParseCost& cost) {
    auto [where, text] = split_colon(rest, cost);
    where = trim_mermaid(where);
    SequenceNote note;
    std::string_view names = where;
    // The placement words match in either case, and the offsets 7, 8 and 4 are their lengths. Text
    // with none of them is taken whole as names, with the default placement over.
    if (starts_with_ignoring_ascii_case(where, "left of")) {
        note.placement = NotePlacement::LeftOf;
        names = where.substr(7);
    } else if (starts_with_ignoring_ascii_case(where, "right of")) {
        note.placement = NotePlacement::RightOf;
        names = where.substr(8);
    } else if (starts_with_ignoring_ascii_case(where, "over")) {
        names = where.substr(4);
    }
    size_t comma = find_counted(names, ",", 0, cost);
    // A note over one participant stores the same index twice; "over A, B" stores two.
    // participant_index trims the names, so the pieces can be passed with their white space.
    if (comma == npos) {
        note.first = note.second = b.participant_index(names);
    } else {
        note.first = b.participant_index(names.substr(0, comma));
        note.second = b.participant_index(names.substr(comma + 1));
    }
    note.text = unescape_mermaid_label(text);
    b.sequence.items.emplace_back(std::move(note));
}

void read_sequence_line(MermaidSequenceBuilder& b, std::string_view line, ParseCost& cost) {
    // A keyword is followed by white space or the line end: "title:" is none.
    std::string_view keyword = first_word(line);
    std::string_view rest = trim_mermaid(line.substr(keyword.size()));
    MermaidSequence& s = b.sequence;
    if (keyword == "participant" || keyword == "actor") {
        std::string_view id = rest, label = rest;
        // Here the id comes first, the reverse of a state diagram: participant A as Alice has the
        // id A and the label Alice.
        if (size_t as = find_counted(rest, " as ", 0, cost); as != npos) {
            id = rest.substr(0, as);
            label = rest.substr(as + 4);
        }
        // A participant already mentioned in a message keeps its place and just gets the new label
        // and kind.
        MermaidParticipant& p = s.participants[b.participant_index(id)];
        p.label = unescape_mermaid_label(label);
        p.actor = keyword == "actor";
    } else if (keyword == "title") {
        // Drops a colon set apart from the word, as in "title : Pets". When nothing but colons is
        // left the search gives npos, and the minimum turns that into the whole length.
        rest.remove_prefix(std::min(rest.find_first_not_of(':'), rest.size()));
        s.title = unescape_mermaid_label(rest);
    } else if (keyword == "autonumber") {
        s.autonumber = true;
    } else if (keyword == "activate" || keyword == "deactivate") {
        s.items.emplace_back(SequenceActivation{b.participant_index(rest), keyword == "activate"});
    } else if (is_one_of(keyword, BLOCK_KEYWORDS)) {
        s.items.emplace_back(SequenceBlockStart{std::string(keyword), unescape_mermaid_label(rest)});
    } else if (is_one_of(keyword, SECTION_KEYWORDS)) {
        s.items.emplace_back(SequenceBlockSection{unescape_mermaid_label(rest)});
    } else if (keyword == "end") {
        // Also the end of a box, which is otherwise skipped.
        s.items.emplace_back(SequenceBlockEnd{});
    } else if (platform::equals_ignoring_ascii_case(keyword, "note")) {
        read_note(b, rest, cost);
    } else if (!is_one_of(keyword, SKIPPED_KEYWORDS)) {
        read_message(b, line, cost);
    }
}

// A decimal number: optional sign, fraction and exponent. Infinity parses
// but is refused by the caller, like NaN.
std::optional<double> parse_decimal(std::string_view text) {
    // std::from_chars does not accept a leading plus sign, so it is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12 cats" stops early and is refused, as is a value out
    // of range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

} // namespace

uint32_t MermaidSequenceBuilder::participant_index(std::string_view name) {
    name = trim_mermaid(name);
    m_cost.bytes_searched += name.size();
    if (auto it = m_ids.find(name); it != m_ids.end()) return it->second;
    auto index = uint32_t(sequence.participants.size());
    // The name serves as the label until a participant or actor line sets another.
    sequence.participants.push_back({std::string(name), std::string(name), false});
    m_ids.emplace(name, index);
    ++m_cost.nodes_made;
    return index;
}

MermaidSequence parse_mermaid_sequence(std::span<const std::string_view> lines, ParseCost& cost) {
    MermaidSequenceBuilder b(cost);
    // At most one item a line; growing by doubling would touch (and copy)
    // twice the memory, at every layout pass.
    b.sequence.items.reserve(lines.size());
    for (std::string_view line : lines) {
        size_t items = b.sequence.items.size();
        read_sequence_line(b, line, cost);
        // Counts what the line really added, since skipped lines and participant declarations make
        // no item.
        cost.nodes_made += b.sequence.items.size() - items;
    }
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself.
    return std::move(b.sequence);
}

MermaidPie parse_mermaid_pie(std::string_view header_rest, std::span<const std::string_view> lines,
                             ParseCost& cost) {
    MermaidPie pie;
    pie.show_data = find_counted(header_rest, "showData", 0, cost) != npos;
    std::string_view header = trim_mermaid(header_rest);
    // The word is taken off only at the front, so that a title after it is found: in "showData
    // title Pets" the title is Pets.
    if (header.starts_with("showData")) header = trim_mermaid(header.substr(8));
    if (header.size() >= 5 && header.starts_with("title"))
        pie.title = unescape_mermaid_label(header.substr(5));
    for (std::string_view line : lines) {
        // Titles are tested before slices, so a title that holds a colon is not split. A later
        // title replaces an earlier one.
        if (line.size() >= 5 && line.starts_with("title")) {
            pie.title = unescape_mermaid_label(line.substr(5));
            continue;
        }
        if (line == "showData") {
            pie.show_data = true;
            continue;
        }
        auto [label, value_text] = split_colon(line, cost);
        if (value_text.data() == nullptr) continue;
        auto value = parse_decimal(trim_mermaid(value_text));
        // An infinite slice would make every sector's angle NaN.
        if (!value || std::isnan(*value) || std::isinf(*value) || *value < 0) continue;
        // Negative zero passes the test for negative values, so it is stored as plain 0.
        pie.slices.push_back({unescape_mermaid_label(label), *value == 0 ? 0.0 : *value});
        ++cost.nodes_made;
    }
    return pie;
}

} // namespace zand::preview
