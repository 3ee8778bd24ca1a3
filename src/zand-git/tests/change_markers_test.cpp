// The change-marker tables as replies arrive on their two channels: stale
// generations, unrequested paths, older versions and closed documents are
// dropped, and the popup closes when its change is gone.

#include "zand-git/change_markers.h"

#include <gtest/gtest.h>

#include <set>

using namespace zand::git;
using namespace zand::editor;
using zand::core::DiffHunk;
using zand::core::LineDiff;

namespace {

LineDiff hunks(size_t count) {
    LineDiff out;
    for (uint64_t i = 0; i < count; ++i)
        out.push_back({i * 3, i * 3 + 1, i * 3, i * 3 + 1});
    return out;
}

void send_text(ChangeMarkerState& state, std::string path, uint64_t generation, std::optional<std::string> text) {
    auto shared = text ? std::make_shared<const std::string>(*text) : nullptr;
    ASSERT_TRUE(state.head_text_sender.send({std::move(path), generation, std::move(shared)}));
}

void send_hunks(ChangeMarkerState& state, uint64_t document, uint64_t version, uint64_t generation, size_t count) {
    ASSERT_TRUE(state.line_diff_sender.send({hunks(count), document, version, generation}));
}

struct OpenDocuments {
    std::set<uint64_t> ids;
    bool operator()(uint64_t id) const { return ids.contains(id); }
};

} // namespace

TEST(ChangeMarkers, HeadTexts) {
    ChangeMarkerState state;
    OpenDocuments open{{1}};
    state.head_text_requests.insert("/r/a.txt");
    state.head_text_requests.insert("/r/none.txt");
    send_text(state, "/r//a.txt", 0, "committed\n");   // the same path, written apart
    send_text(state, "/r/none.txt", 0, std::nullopt); // no usable HEAD version
    send_text(state, "/r/a.txt", 0, "again\n");       // answered already: dropped
    send_text(state, "/r/other.txt", 0, "x\n");       // never asked for
    state.apply_results(open);

    EXPECT_TRUE(state.head_text_requests.empty());
    ASSERT_EQ(state.head_texts.size(), 2u);
    ASSERT_NE(state.head_texts.at("/r/a.txt"), nullptr);
    EXPECT_EQ(*state.head_texts.at("/r/a.txt"), "committed\n");
    // Stored as "no text", which the painter tells from "not read yet".
    ASSERT_TRUE(state.head_texts.contains("/r/none.txt"));
    EXPECT_EQ(state.head_texts.at("/r/none.txt"), nullptr);
    EXPECT_FALSE(state.head_texts.contains("/r/other.txt"));
}

TEST(ChangeMarkers, HunkResults) {
    ChangeMarkerState state;
    OpenDocuments open{{1, 2}};
    state.diff_jobs = {{1, 6}, {2, 3}, {3, 1}};
    // Two results for one document in one drain, the second older: the newer stays.
    send_hunks(state, 1, 6, 0, 2);
    send_hunks(state, 1, 5, 0, 7);
    // An equal version replaces.
    send_hunks(state, 2, 3, 0, 1);
    send_hunks(state, 2, 3, 0, 4);
    // A closed document still leaves the running diffs.
    send_hunks(state, 3, 1, 0, 1);
    state.apply_results(open);

    EXPECT_TRUE(state.diff_jobs.empty());
    EXPECT_EQ(state.hunks_of(1), hunks(2));
    EXPECT_EQ(state.hunks.at(1).version, 6u);
    EXPECT_EQ(state.hunks_of(2).size(), 4u);
    EXPECT_FALSE(state.hunks.contains(3));
    EXPECT_TRUE(state.hunks_of(3).empty());
}

TEST(ChangeMarkers, PopupFollowsItsHunks) {
    struct Case {
        size_t hunk_index;
        uint64_t popup_document;
        size_t new_count;
        bool stays_open;
    };
    const Case cases[] = {
        {3, 1, 3, false}, // its change is gone
        {3, 1, 4, true},
        {0, 1, 0, false},
        {3, 2, 0, true}, // another document's popup is left alone
    };
    for (const Case& c : cases) {
        ChangeMarkerState state;
        OpenDocuments open{{1, 2}};
        state.popup = ChangePopup{5, 6, c.popup_document, c.hunk_index};
        send_hunks(state, 1, 1, 0, c.new_count);
        state.apply_results(open);
        EXPECT_EQ(state.popup.has_value(), c.stays_open) << c.hunk_index << " of " << c.new_count;
    }

    // A result dropped as older still closes the popup when the stored hunks
    // do not reach its index.
    ChangeMarkerState state;
    OpenDocuments open{{1}};
    state.hunks[1] = {hunks(2), 9, 0};
    state.popup = ChangePopup{0, 1, 1, 3};
    send_hunks(state, 1, 8, 0, 5);
    state.apply_results(open);
    EXPECT_EQ(state.hunks.at(1).version, 9u);
    EXPECT_FALSE(state.popup);
}

TEST(ChangeMarkers, ClearDropsWhatIsInFlight) {
    ChangeMarkerState state;
    OpenDocuments open{{1}};
    state.head_text_requests.insert("/r/a.txt");
    state.head_texts["/r/b.txt"] = std::make_shared<const std::string>("b");
    state.hunks[1] = {hunks(1), 1, 0};
    state.diff_jobs[1] = 2;
    state.popup = ChangePopup{0, 1, 1, 0};
    send_text(state, "/r/a.txt", 0, "old HEAD\n");
    send_hunks(state, 1, 2, 0, 3);

    state.clear();
    EXPECT_EQ(state.generation, 1u);
    EXPECT_TRUE(state.head_texts.empty());
    EXPECT_TRUE(state.head_text_requests.empty());
    EXPECT_TRUE(state.hunks.empty());
    EXPECT_TRUE(state.diff_jobs.empty());
    EXPECT_FALSE(state.popup);

    // Asked again under the new generation: the old replies still arrive
    // first and are dropped, even without an entry for their document.
    state.head_text_requests.insert("/r/a.txt");
    state.diff_jobs[1] = 2;
    state.apply_results(open);
    EXPECT_TRUE(state.head_texts.empty());
    EXPECT_TRUE(state.head_text_requests.contains("/r/a.txt"));
    EXPECT_TRUE(state.hunks.empty());
    EXPECT_EQ(state.diff_jobs.at(1), 2u);

    send_text(state, "/r/a.txt", 1, "new HEAD\n");
    send_hunks(state, 1, 2, 1, 1);
    state.apply_results(open);
    EXPECT_EQ(*state.head_texts.at("/r/a.txt"), "new HEAD\n");
    EXPECT_EQ(state.hunks.at(1).generation, 1u);
    EXPECT_TRUE(state.diff_jobs.empty());
}

TEST(ChangeMarkers, LineDiffJobAnswersOnTheStateChannel) {
    // The real line-diff job answering on the state's channel.
    ChangeMarkerState state;
    OpenDocuments open{{4}};
    auto base = std::make_shared<const std::string>("a\nb\nc\n");
    state.diff_jobs[4] = 3;
    line_diff_job({state.line_diff_sender, base, zand::platform::Rope("a\nB\nc\nd\n"), 4, 3, state.generation});
    state.apply_results(open);
    EXPECT_EQ(state.hunks_of(4), (LineDiff{{1, 2, 1, 2}, {3, 3, 3, 4}}));
}
