/*
 * Checks the models parsed from sequence diagrams and pie charts. Small helpers parse a text,
 * record a failure if the result has the wrong kind, and hand back the bare model. Participants
 * and items are then flattened into one string, so that a whole diagram can be compared with one
 * expectation. Messages, notes and activations refer to participants by index, in order of first
 * appearance, so the expected indexes depend on the order of lines in each input.
 */
#include "zand-preview/mermaid/mermaid_sequence.h"

#include "mermaid_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zand::preview;

namespace {

// The body goes in without its header line. If nothing was parsed, the failure is recorded and an
// empty model is returned, so the caller's own checks still run.
MermaidSequence sequence(const std::string& body) {
    auto d = parse_mermaid("sequenceDiagram\n" + body);
    EXPECT_TRUE(d && std::holds_alternative<MermaidSequence>(*d));
    return d ? std::get<MermaidSequence>(*d) : MermaidSequence{};
}

MermaidPie pie(const std::string& text) {
    auto d = parse_mermaid(text);
    EXPECT_TRUE(d && std::holds_alternative<MermaidPie>(*d));
    return d ? std::get<MermaidPie>(*d) : MermaidPie{};
}

std::string participant_ids(const MermaidSequence& s) {
    return test::joined(s.participants, [](const MermaidParticipant& p) { return p.id; });
}

// "message A>B", "note", "start alt ok", "section fail", "end", "activate B on".
std::string item_kinds(const MermaidSequence& s) {
    std::string out;
    for (const auto& item : s.items) {
        out += out.empty() ? "" : ", ";
        // The lambda is compiled once per item type. The final `else` takes each type not named
        // before it and reads `on` and `participant`, so a new item type without those fields
        // fails to compile until it gets its own branch.
        std::visit(
            [&](const auto& v) {
                using V = std::remove_cvref_t<decltype(v)>;
                if constexpr (std::is_same_v<V, SequenceMessage>)
                    out += "message " + s.participants[v.source].id + ">" + s.participants[v.target].id;
                else if constexpr (std::is_same_v<V, SequenceNote>)
                    out += "note";
                else if constexpr (std::is_same_v<V, SequenceBlockStart>)
                    out += "start " + v.keyword + " " + v.label;
                else if constexpr (std::is_same_v<V, SequenceBlockSection>)
                    out += "section " + v.label;
                else if constexpr (std::is_same_v<V, SequenceBlockEnd>)
                    out += "end";
                else
                    out += std::string(v.on ? "activate " : "deactivate ") + s.participants[v.participant].id;
            },
            item);
    }
    return out;
}

} // namespace

TEST(MermaidSequence, Arrows) {
    struct Case {
        const char* line;
        MessageHead head;
        bool dotted;
        bool both_ends;
        const char* text;
    } cases[] = {
        {"Alice->>Bob: Hello", MessageHead::FilledArrow, false, false, "Hello"},
        {"Alice-->>Bob: Hi", MessageHead::FilledArrow, true, false, "Hi"},
        {"Alice<<->>Bob", MessageHead::FilledArrow, false, true, ""},
        {"Alice<<-->>Bob: both", MessageHead::FilledArrow, true, true, "both"},
        {"Alice--xBob", MessageHead::Cross, true, false, ""},
        {"Alice-xBob", MessageHead::Cross, false, false, ""},
        {"Alice-)Bob", MessageHead::Async, false, false, ""},
        {"Alice--)Bob", MessageHead::Async, true, false, ""},
        {"Alice->Bob: a: b", MessageHead::OpenArrow, false, false, "a: b"},
        {"Alice-->Bob :  \"quoted\"  ", MessageHead::OpenArrow, true, false, "quoted"},
    };
    // Each line must yield exactly one message and the two names without any arrow characters:
    // `Alice--xBob` is a dotted cross to Bob, not a message to xBob.
    for (const Case& c : cases) {
        MermaidSequence s = sequence(c.line);
        ASSERT_EQ(s.items.size(), 1u) << c.line;
        ASSERT_EQ(participant_ids(s), "Alice Bob") << c.line;
        const auto& m = std::get<SequenceMessage>(s.items[0]);
        EXPECT_EQ(m.head, c.head) << c.line;
        EXPECT_EQ(m.dotted, c.dotted) << c.line;
        EXPECT_EQ(m.both_ends, c.both_ends) << c.line;
        EXPECT_EQ(m.text, c.text) << c.line;
        EXPECT_EQ(m.activation, ActivationMark::None) << c.line;
    }
    // The target is the participant after the activation sign.
    MermaidSequence s = sequence("A->>+B: go\nB-->>-A: done\nA->>B: x->>y");
    EXPECT_EQ(item_kinds(s), "message A>B, message B>A, message A>B");
    EXPECT_EQ(std::get<SequenceMessage>(s.items[0]).activation, ActivationMark::Activate);
    EXPECT_EQ(std::get<SequenceMessage>(s.items[1]).activation, ActivationMark::Deactivate);
    // The first arrow splits the line. The second one stands after the colon and is plain message
    // text.
    EXPECT_EQ(std::get<SequenceMessage>(s.items[2]).text, "x->>y");
    // No arrow, no source or no target: nothing at all, not even participants.
    s = sequence("A B\n->>B: x\nA->>: x\nA->>+\ntitle: Pets\nNote: x");
    EXPECT_TRUE(s.items.empty());
    EXPECT_TRUE(s.participants.empty());
    // With the colon attached to the word, `title: Pets` sets no title, whereas `title :Pets` in
    // the next test does.
    EXPECT_EQ(s.title, std::nullopt);
}

TEST(MermaidSequence, DeclarationsNotesAndBlocks) {
    MermaidSequence s = sequence("participant A as Alice\nA->>B: x\nactor C\nactor D as \"Dee\"\n"
                                 "participant C\nautonumber\ntitle :Pets");
    // B has no declaration and enters through the message, between A and C. The second declaration
    // of C updates the entry at index 2 instead of adding a fifth participant.
    EXPECT_EQ(participant_ids(s), "A B C D");
    EXPECT_EQ(s.participants[0].label, "Alice");
    EXPECT_EQ(s.participants[1].label, "B");
    EXPECT_FALSE(s.participants[2].actor); // a later declaration changes it again
    EXPECT_TRUE(s.participants[3].actor);
    EXPECT_EQ(s.participants[3].label, "Dee");
    EXPECT_TRUE(s.autonumber);
    EXPECT_EQ(s.title, "Pets");

    s = sequence("Note right of A: thinking\nnote over A,B: both\nNOTE over A: x\nnote left of B\nnote C");
    ASSERT_EQ(s.items.size(), 5u);
    auto note = [&](size_t i) { return std::get<SequenceNote>(s.items[i]); };
    EXPECT_EQ(note(0).placement, NotePlacement::RightOf);
    // A note beside one participant stores the same index twice, so a reader can treat `first` and
    // `second` as a span in all cases. `over A,B` gives 0 and 1.
    EXPECT_EQ(note(0).first, 0u);
    EXPECT_EQ(note(0).second, 0u);
    EXPECT_EQ(note(0).text, "thinking");
    EXPECT_EQ(note(1).placement, NotePlacement::Over);
    EXPECT_EQ(note(1).first, 0u);
    EXPECT_EQ(note(1).second, 1u);
    // The keyword matches in upper case too: `NOTE over A: x` is read like the others.
    EXPECT_EQ(note(2).text, "x");
    EXPECT_EQ(note(3).placement, NotePlacement::LeftOf);
    EXPECT_EQ(note(3).text, "");
    // Without a placement the note goes over its participant. It also introduces C, which no
    // earlier line has named.
    EXPECT_EQ(note(4).placement, NotePlacement::Over);
    EXPECT_EQ(participant_ids(s), "A B C");

    s = sequence("alt ok\nA->>B: yes\nelse fail\nA->>B: no\nend\nloop Every minute\nopt\nend\nend\n"
                 "box Aqua Group\nparticipant X\nend\ncreate participant Y\nactivate B\ndeactivate B\n"
                 "critical  c\noption o\nend\npar p\nand q\nend");
    // `else`, `option` and `and` all become sections. `box` adds no start item, yet its `end` is
    // kept, so three ends follow the two starts of `loop` and `opt`; code that pairs blocks must
    // accept an end without a start. The bare `opt` has an empty label, hence the space before its
    // comma.
    EXPECT_EQ(item_kinds(s), "start alt ok, message A>B, section fail, message A>B, end, "
                             "start loop Every minute, start opt , end, end, end, activate B, deactivate B, "
                             "start critical c, section o, end, start par p, section q, end");
    // X counts although it is declared inside the box. The `create participant Y` line adds
    // nobody.
    EXPECT_EQ(participant_ids(s), "A B X");
}

TEST(MermaidPie, Slices) {
    MermaidPie p = pie("pie\nDogs : 386\n\"Cats\" : 85.5\nCats2 : -5\nBirds : many\nFish\nRats : 0\na:b : 3\n"
                       "Dogs : inf\nNaN : nan\nBig : 1e3\nPlus : +2\nNeg0 : -0\n : 7");
    std::vector<std::pair<std::string, double>> slices;
    for (const auto& s : p.slices)
        slices.emplace_back(s.label, s.value);
    // Seven of the thirteen lines survive. Negative, infinite, NaN and non-numeric values are
    // dropped, and so is a line without a colon. `a:b : 3` goes too, because the text after its
    // first colon is not a number. Zero and an empty label are kept.
    std::vector<std::pair<std::string, double>> expected{
        {"Dogs", 386}, {"Cats", 85.5}, {"Rats", 0}, {"Big", 1000}, {"Plus", 2}, {"Neg0", 0}, {"", 7}};
    EXPECT_EQ(slices, expected);
    // The comparison above cannot tell -0 from 0, since they are equal as doubles, so the sign bit
    // is checked separately. `Neg0 : -0` must be stored as positive zero.
    for (const auto& s : p.slices)
        EXPECT_FALSE(std::signbit(s.value)) << s.label;
    EXPECT_FALSE(p.show_data);
    EXPECT_EQ(p.title, std::nullopt);

    p = pie("pie showData title Pets");
    EXPECT_TRUE(p.show_data);
    EXPECT_EQ(p.title, "Pets");
    p = pie("pie title  Key \"x\" \nshowData\ntitle");
    // `showData` also counts on a line of its own, after a header that carries a title.
    EXPECT_TRUE(p.show_data);
    // The bare `title` line replaces the earlier title with an empty string, which is different
    // from having no title.
    EXPECT_EQ(p.title, "");
    p = pie("pie title Old\ntitleNew");
    // No space is needed after the keyword here: `titleNew` sets "New" and replaces the title from
    // the header.
    EXPECT_EQ(p.title, "New");
    p = pie("pie tit\nA : 1");
    // An unknown word after `pie` is ignored, and the slices below it are still read.
    EXPECT_EQ(p.title, std::nullopt);
    EXPECT_EQ(p.slices.size(), 1u);
}
