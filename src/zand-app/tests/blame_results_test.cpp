// Blame results taken into the window's cache: dropped once blame is off or
// the tab closed, the later of two kept, a failure switching blame off with
// its error shown, and a real blame of a temporary repository.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/git/state/blame_state.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/tests/editor_pane_fixture.h"
#include "zand-git/blame.h"
#include "zand-git/testing/test_support.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using namespace zand::app::test;

namespace {

git::BlameResult one_commit(std::string summary, size_t lines) {
    git::BlameResult result;
    result.commits.push_back(
        {"1111111111111111111111111111111111111111", "Ann", std::move(summary), 1, 0, false});
    result.lines.assign(lines, 0);
    return result;
}

void send(App& app, uint64_t document, uint64_t version, git::GitResult<git::BlameResult> outcome,
          std::string text = "one\ntwo\n") {
    git::BlameReply reply;
    reply.outcome = std::move(outcome);
    reply.text = platform::Rope(text);
    reply.document_id = document;
    reply.version = version;
    (void)app.results.blame.sender.send(std::move(reply));
}

void drain(App& app) {
    UserEvent ready(UserEvent::BlameReady{});
    app.on_job_result(ready);
}

TEST(BlameResults, AResultAfterBlameWasSwitchedOffOrItsTabClosedIsDropped) {
    git::test::EnglishMessages english;
    PaneWindow w;
    const uint64_t off = w.open("one\ntwo\n").id;
    const uint64_t closed = w.open("one\ntwo\n").id;
    for (uint64_t id : {off, closed}) {
        w.app.blame.shown.insert(id);
        w.app.blame.running[id] = 3;
    }
    w.app.blame.forget_document(off);
    const uint64_t closing[] = {closed};
    w.app.close_tabs_by_id(closing);
    EXPECT_FALSE(w.app.blame.shown.contains(closed));

    send(w.app, off, 3, one_commit("first", 2));
    send(w.app, closed, 3, one_commit("first", 2));
    drain(w.app);
    EXPECT_TRUE(w.app.blame.results.empty());
    EXPECT_TRUE(w.app.blame.running.empty());
    EXPECT_FALSE(w.app.notices.info.text);
}

TEST(BlameResults, OfTwoResultsForADocumentTheLaterStays) {
    PaneWindow w;
    const uint64_t id = w.open("one\ntwo\n").id;
    w.app.blame.shown.insert(id);
    w.app.blame.running[id] = 5;
    send(w.app, id, 4, one_commit("older", 2), "one\n");
    send(w.app, id, 5, one_commit("newer", 2), "one\ntwo\n");
    drain(w.app);
    ASSERT_TRUE(w.app.blame.results.contains(id));
    const BlameEntry& entry = w.app.blame.results.at(id);
    EXPECT_EQ(entry.version, 5u);
    ASSERT_TRUE(entry.result);
    EXPECT_EQ(*entry.result, one_commit("newer", 2));
    EXPECT_EQ(entry.text.to_string(), "one\ntwo\n");
    EXPECT_TRUE(w.app.blame.running.empty());
    EXPECT_TRUE(w.app.needs_redraw);
}

TEST(BlameResults, AFailureSwitchesBlameOffAtOnceAndShowsTheError) {
    git::test::EnglishMessages english;
    PaneWindow w;
    const uint64_t id = w.open("one\ntwo\n").id;
    w.app.blame.shown.insert(id);
    w.app.blame.results[id] = BlameEntry{std::make_shared<const git::BlameResult>(one_commit("earlier", 2)),
                                         platform::Rope("one\ntwo\n"), 1};
    w.app.blame.running[id] = 2;
    w.app.blame.rerun_at[id] = shell::monotonic_now();
    send(w.app, id, 2, git::git_error("fatal: no such path 'a.txt' in HEAD"));
    drain(w.app);
    EXPECT_FALSE(w.app.blame.shown.contains(id));
    EXPECT_FALSE(w.app.blame.results.contains(id));
    EXPECT_FALSE(w.app.blame.running.contains(id));
    EXPECT_FALSE(w.app.blame.rerun_at.contains(id));
    EXPECT_EQ(w.app.notices.info.text.value_or(""), "Couldn’t blame: fatal: no such path 'a.txt' in HEAD");
}

TEST(BlameResults, ARealBlameOfATemporaryRepositoryIsCached) {
    git::test::EnglishMessages english;
    git::test::GitFixture repo;
    repo.write("a.txt", "one\ntwo\n");
    repo.commit_all("First lines");

    PaneWindow w;
    editor::Document& doc = open_document(w.app, "one\ntwo\nthree\n", repo.path("a.txt"));
    const uint64_t id = doc.id;
    git::BlameRequest request;
    request.sender = w.app.results.blame.sender;
    request.root = repo.root();
    request.path = repo.path("a.txt");
    request.text = *doc.text().rope();
    request.document_id = id;
    request.version = doc.version();
    request.slot = repo.slot();
    request.environment = repo.tools();
    w.app.blame.shown.insert(id);
    w.app.blame.running[id] = doc.version();
    git::git_blame_job(request);
    drain(w.app);

    ASSERT_TRUE(w.app.blame.results.contains(id)) << w.app.notices.info.text.value_or("");
    const BlameEntry& entry = w.app.blame.results.at(id);
    ASSERT_TRUE(entry.result);
    ASSERT_EQ(entry.result->lines.size(), 3u);
    ASSERT_EQ(entry.result->commits.size(), 2u);
    EXPECT_EQ(entry.result->commits[entry.result->lines[0]].summary, "First lines");
    EXPECT_TRUE(entry.result->commits[entry.result->lines[2]].uncommitted);
    EXPECT_EQ(entry.version, doc.version());
    EXPECT_EQ(entry.text.to_string(), "one\ntwo\nthree\n");
}

} // namespace
