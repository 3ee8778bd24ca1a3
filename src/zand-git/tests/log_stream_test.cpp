// The history read page by page from one long-lived log child.

#include "zand-git/testing/test_support.h"

#include "zand-git/log_stream.h"

#include <csignal>

using namespace zand::git;
using namespace zand::git::test;
using namespace std::chrono_literals;

namespace {

// A history of `count` commits on main made by fast-import, oldest first,
// each touching f.txt.
void import_history(GitFixture& repo, size_t count) {
    // Builds one fast-import stream instead of running git once per commit, which keeps histories
    // of hundreds of commits quick to make.
    std::string stream;
    for (size_t i = 0; i < count; ++i) {
        std::string content = "line " + std::to_string(i) + "\n";
        std::string message = "commit " + std::to_string(i) + "\n";
        // Marks count from 1, so commit i has mark i + 1 and names mark i as its parent; commit 0
        // names none and becomes the root.
        stream += "commit refs/heads/main\nmark :" + std::to_string(i + 1) + "\n";
        // Dates rise by one second per commit, which gives the log a definite order, newest first.
        stream += "committer Zand Test <test@example.invalid> " + std::to_string(1700000000 + i) + " +0000\n";
        // The data command takes an exact byte count, so it is computed from the very text that
        // follows.
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (i > 0) stream += "from :" + std::to_string(i) + "\n";
        stream += "M 100644 inline f.txt\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
    }
    repo.git({"fast-import", "--quiet"}, stream);
    // fast-import moves the branch but leaves the index and the work tree alone; the reset brings
    // them in line with main.
    repo.git({"reset", "-q", "--hard", "main"});
}

// Plays the caller that loads a history page by page. It owns the running child between pages and
// lends it to one job at a time.
struct Pager {
    GitFixture& repo;
    GitLogFilter filter;
    std::unique_ptr<StreamedChild> stream;

    GitResult<std::vector<GitLogCommit>> page(size_t size, size_t skip = 0) {
        auto [sender, receiver] = zand::platform::make_channel<GitLogResult>();
        GitLogPageRequest request;
        request.sender = sender;
        request.root = repo.root();
        request.filter = filter;
        // Hands the child over, which leaves the member null. A null stream makes the job start a
        // new run; otherwise the run goes on where it stopped.
        request.stream = std::move(stream);
        request.skip = skip;
        request.page_size = size;
        request.generation = 3;
        request.tab_id = 9;
        request.slot = repo.slot();
        request.environment = repo.tools();
        git_log_job(std::move(request));
        // The job runs on this thread, so its result must already be waiting in the channel when
        // it returns.
        auto got = receiver.try_recv();
        EXPECT_TRUE(got);
        auto& result = std::get<GitLogPageResult>(got.value->kind);
        EXPECT_EQ(result.generation, 3u);
        EXPECT_EQ(result.tab_id, 9u);
        // After a failure no child comes back, so the next page would begin a new run.
        if (!result.outcome) return std::unexpected(result.outcome.error());
        stream = std::move(result.outcome->stream);
        return std::move(result.outcome->commits);
    }
};

std::vector<std::string> subjects(const std::vector<GitLogCommit>& commits) {
    std::vector<std::string> out;
    for (const GitLogCommit& c : commits)
        out.push_back(c.subject);
    return out;
}

// A stream that prints the given records and ends.
std::unique_ptr<StreamedChild> printing(const std::string& text) {
    // The text is passed as $0 and printed with '%s', so the shell and printf leave its quotes,
    // percent signs and control bytes as they are.
    zand::platform::ProcessCommand command;
    command.program = "/bin/sh";
    command.args = {"-c", "printf '%s' \"$0\"", text};
    auto stream = StreamedChild::start(command);
    EXPECT_TRUE(stream);
    return std::move(*stream);
}

// Fields are separated by byte 0x1f and the record ends with 0x1e. The literals are split because
// a hex escape takes in all hex digits after it: "\x1f" followed directly by "a" would be read as
// one longer number.
std::string log_record(const std::string& oid, const std::string& subject) {
    return "\n" + oid + "\x1f\x1f" "a\x1f" "e\x1f" "1\x1f" "d\x1f\x1f" + subject + "\x1e";
}

} // namespace

TEST(GitLogStream, PagesContinueOneRun) {
    EnglishMessages english;
    GitFixture repo;
    import_history(repo, 500);
    Pager pager{repo, {}, nullptr};
    auto first = pager.page(500);
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_EQ(first->size(), 500u);
    EXPECT_EQ(first->front().subject, "commit 499");
    EXPECT_EQ(first->back().subject, "commit 0");
    EXPECT_TRUE(first->back().parents.empty());
    EXPECT_EQ(first->front().refs, (std::vector<GitRef>{{GitRef::Kind::CurrentBranch, "main"}}));
    // Forgetting the earlier git calls makes the empty list below prove that the second page
    // started no process.
    repo.clear_calls();
    auto second = pager.page(500);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_TRUE(second->empty());
    EXPECT_TRUE(repo.calls().empty()) << "the same run continues";

    // A fresh run skips what is loaded.
    pager.stream.reset();
    // Skipping 497 of 500 commits leaves the three oldest.
    auto skipped = pager.page(3, 497);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(subjects(*skipped), (std::vector<std::string>{"commit 2", "commit 1", "commit 0"}));
}

TEST(GitLogStream, IdQueries) {
    EnglishMessages english;
    GitFixture repo;
    import_history(repo, 20);
    std::string oid = repo.git({"rev-parse", "main~5"});
    // Removes the line feed that ends git's output.
    oid.pop_back();
    struct Case {
        std::string query;
        bool looked_up;
    };
    std::string upper = oid.substr(0, 4);
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // An id query has 4 to 40 hex digits here, in either case, with blanks around it ignored.
    // Three digits are too few and the full id plus one digit is too many, so those two are not
    // looked up.
    const Case cases[] = {
        {oid.substr(0, 7), true}, {" " + oid.substr(0, 7) + " ", true}, {oid.substr(0, 3), false},
        {oid + "0", false},      {upper, true},                        {oid, true},
    };
    for (const Case& c : cases) {
        repo.clear_calls();
        Pager pager{repo, {c.query, std::nullopt, std::nullopt, std::nullopt}, nullptr};
        auto page = pager.page(500);
        ASSERT_TRUE(page) << c.query << ": " << page.error().message;
        // The --no-walk argument among the recorded calls is what tells a lookup by id from a
        // plain search.
        bool no_walk = false;
        for (const GitCall& call : repo.calls())
            no_walk = no_walk || call.has_arg("--no-walk");
        EXPECT_EQ(no_walk, c.looked_up) << c.query;
        if (!c.looked_up) continue;
        ASSERT_FALSE(page->empty()) << c.query;
        EXPECT_EQ(page->front().oid, oid) << c.query;
        // The found commit leads the page, and the list after it must not show it a second time.
        EXPECT_EQ(std::count_if(page->begin(), page->end(), [&](const GitLogCommit& x) { return x.oid == oid; }), 1)
            << c.query;
    }
}

TEST(GitLogStream, PendingCommitComesFirstOnce) {
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c'), d(40, 'd');
    GitLogCommit pending;
    pending.oid = c;
    pending.subject = "found";

    // Found in the same page: moved to the front.
    auto same = printing(log_record(a, "a") + log_record(c, "c") + log_record(d, "d"));
    // The pending copy has the subject "found" while the stream's record says "c", so the result
    // shows which of the two was used.
    same->pending_commit = pending;
    auto page = read_git_log_page(*same, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(subjects(*page), (std::vector<std::string>{"found", "a"}));
    EXPECT_FALSE(same->skip_id);

    // Found later: dropped there, and that page still has its size.
    auto later = printing(log_record(a, "a") + log_record(b, "b") + log_record(c, "c") + log_record(d, "d"));
    later->pending_commit = pending;
    page = read_git_log_page(*later, 2);
    ASSERT_TRUE(page);
    // The pending commit comes on top of the two records read, so this page has three entries. The
    // stream has not reached c yet and must remember to drop it.
    EXPECT_EQ(subjects(*page), (std::vector<std::string>{"found", "a", "b"}));
    page = read_git_log_page(*later, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(subjects(*page), (std::vector<std::string>{"d"}));
    // A stream that has ended gives an empty page, not an error.
    page = read_git_log_page(*later, 5);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->empty());
}

TEST(GitLogStream, FiltersAndFailures) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("old.txt", "content\n");
    repo.commit_all("added");
    repo.git({"mv", "old.txt", "new.txt"});
    repo.commit_all("renamed");
    repo.write("other.txt", "x\n");
    repo.commit_all("other");

    // The path filter follows the file across its rename, so the commit that added it as old.txt
    // is found too, while the one touching other.txt is not.
    Pager follow{repo, {"", std::nullopt, std::nullopt, repo.path("new.txt")}, nullptr};
    auto page = follow.page(500);
    ASSERT_TRUE(page) << page.error().message;
    EXPECT_EQ(subjects(*page), (std::vector<std::string>{"renamed", "added"}));

    // The author is matched without regard to case.
    Pager author{repo, {"", std::nullopt, "zand TEST", std::nullopt}, nullptr};
    page = author.page(500);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 3u);

    Pager unknown{repo, {"", "no-such-branch", std::nullopt, std::nullopt}, nullptr};
    page = unknown.page(500);
    ASSERT_FALSE(page);
    EXPECT_NE(page.error().message.find("no-such-branch"), std::string::npos) << page.error().message;
}

TEST(GitLogStream, DroppingTheStreamKillsItsGroup) {
    EnglishMessages english;
    GitFixture repo;
    import_history(repo, 300);
    Pager pager{repo, {}, nullptr};
    ASSERT_TRUE(pager.page(1));
    ASSERT_TRUE(pager.stream);
    pid_t pid = pager.stream->pid();
    // Signal 0 sends nothing and just asks whether the process group exists. The minus sign
    // addresses the group, which the child leads.
    EXPECT_EQ(::kill(-pid, 0), 0);
    pager.stream.reset();
    EXPECT_EQ(::kill(-pid, 0), -1);
    // ESRCH means no process of the group is left. A child killed but not yet waited for would
    // still be found, so the reset must also reap it.
    EXPECT_EQ(errno, ESRCH);
}

TEST(GitLogStream, WatchdogKillsAStall) {
    EnglishMessages english;
    GitFixture repo({{"ZAND_FAKE_GIT_SLEEP", "1"}}, false);
    set_git_log_page_timeout(1s);
    auto command = git_base_command(repo.context());
    command.args = {"log"};
    auto stream = StreamedChild::start(command);
    ASSERT_TRUE(stream);
    auto page = read_git_log_records(**stream, 10);
    // Put back before ASSERT_FALSE, which leaves the test when it fails; otherwise later tests
    // would run with the one-second limit.
    set_git_log_page_timeout(GIT_LOG_PAGE_TIMEOUT);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, "git Timed out");
}

TEST(GitLogStream, PageTextIsBounded) {
    EnglishMessages english;
    zand::platform::ProcessCommand command;
    command.program = "/bin/sh";
    // Zero bytes contain no record end, so not even one record is completed and the reader can
    // stop only at its text limit.
    command.args = {"-c", "head -c " + std::to_string(GIT_LOG_PAGE_TEXT_LIMIT + 100000) + " /dev/zero"};
    auto stream = StreamedChild::start(command);
    ASSERT_TRUE(stream);
    auto page = read_git_log_records(**stream, 1);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().message, "git Too much output");
}

// A full SHA-256 id is looked up too, so it finds its commit.
TEST(GitLogStream, Sha256RepositoryIdQuery) {
    EnglishMessages english;
    GitFixture repo({}, false);
    // The object format is fixed when a repository is created, so the test runs init itself.
    repo.git({"init", "-q", "-b", "main", "--object-format=sha256"});
    repo.git({"config", "user.name", "Zand Test"});
    repo.git({"config", "user.email", "test@example.invalid"});
    import_history(repo, 5);
    std::string oid = repo.git({"rev-parse", "main~3"});
    oid.pop_back();
    ASSERT_EQ(oid.size(), 64u);
    Pager pager{repo, {oid, std::nullopt, std::nullopt, std::nullopt}, nullptr};
    auto page = pager.page(500);
    ASSERT_TRUE(page) << page.error().message;
    ASSERT_EQ(page->size(), 1u);
    EXPECT_EQ(page->front().oid, oid);
    // The five commits are numbered 0 to 4, so three steps back from the newest is commit 1.
    EXPECT_EQ(page->front().subject, "commit 1");
}
