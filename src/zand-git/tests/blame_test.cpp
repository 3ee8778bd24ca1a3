// Blame: git's porcelain output read into shared commit records and a line
// table, and the job on real repositories with unsaved text.

#include "fuzz_mutator.h"
#include "zand-git/testing/test_support.h"

#include "zand-git/blame.h"
#include "zand-git/trust.h"

#include <set>

using namespace zand::git;
using namespace zand::git::test;
using namespace zand::tools;
using namespace std::string_literals;

namespace {

// Ids in both lengths git uses, 40 hex digits for SHA-1 and 64 for SHA-256. The all-zero id is the
// one git gives to lines that are not committed.
const std::string A(40, 'a');
const std::string B = "b"s + std::string(39, '1');
const std::string ZERO(40, '0');
const std::string WIDE(64, 'c');
// A cap on the line table well above the few lines the samples describe, for cases where the cap
// should not matter.
constexpr size_t ANY_LENGTH = 1000;

// Two commits; A owns two separate runs and gives its details only once,
// as git does; a file name with spaces; a boundary commit.
const std::string SAMPLE = A +
                           " 1 1 2\n"
                           "author Alice Liddell\n"
                           "author-mail <alice@example.invalid>\n"
                           "author-time 1700000000\n"
                           "author-tz -0700\n"
                           "committer Carol\n"
                           "committer-time 1700000500\n"
                           "committer-tz +0000\n"
                           "summary First lines\n"
                           "boundary\n"
                           "filename dir/a file.txt\n"
                           "\tone\n" +
                           A + " 2 2\n\ttwo\n" + B +
                           " 1 3 1\n"
                           "author Bob\n"
                           "author-time 1700000100\n"
                           "author-tz +0530\n"
                           "summary Second\n"
                           "previous " +
                           A + " dir/a file.txt\n" + "filename dir/a file.txt\n\tthree\n" + A +
                           " 3 4 1\nfilename dir/a file.txt\n\tfour\n";

// Puts a CR before each LF, so header lines get one as well as content lines.
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// An expected record for a committed line: the last field, uncommitted, is false. The time zone is
// in seconds east of UTC.
BlameCommit commit(std::string oid, std::string author, std::string summary, int64_t time, int64_t tz) {
    return {std::move(oid), std::move(author), std::move(summary), time, tz, false};
}

// The document id 7 and version 3 are arbitrary marks that the job test expects back in its reply.
// The sender stays unset, so a test that runs the job must supply one.
BlameRequest blame_request(GitFixture& repo, const std::string& relative, std::string text) {
    BlameRequest request;
    request.root = repo.root();
    request.path = repo.path(relative);
    request.text = zand::platform::Rope(text);
    request.document_id = 7;
    request.version = 3;
    request.slot = repo.slot();
    request.environment = repo.tools();
    return request;
}

} // namespace

TEST(GitBlameParse, SharedRecordsAndTheLineTable) {
    const BlameResult expected{{commit(A, "Alice Liddell", "First lines", 1700000000, -25200),
                                commit(B, "Bob", "Second", 1700000100, 19800)},
                               {0, 0, 1, 0}};
    EXPECT_EQ(parse_blame_porcelain(SAMPLE, ANY_LENGTH), expected);
    // The CR before each line end must not stay attached to a name, summary or zone.
    EXPECT_EQ(parse_blame_porcelain(crlf(SAMPLE), ANY_LENGTH), expected);
    // The table never outgrows the text.
    EXPECT_EQ(parse_blame_porcelain(SAMPLE, 3).lines, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_TRUE(parse_blame_porcelain("", ANY_LENGTH).commits.empty());
}

TEST(GitBlameParse, Cases) {
    struct Case {
        std::string name;
        std::string output;
        std::vector<std::string> oids;
        std::vector<uint32_t> lines;
    };
    const std::vector<Case> cases = {
        {"uncommitted and 64-digit ids",
         ZERO + " 1 1 1\nauthor Not Committed Yet\n\tx\n" + WIDE + " 1 2 1\n\ty\n",
         {ZERO, WIDE},
         {0, 1}},
        {"a gap takes the current commit", A + " 1 1 1\n\ta\n" + B + " 1 4 1\n\tb\n", {A, B}, {0, 1, 1, 1}},
        {"line field missing, 0 or not a number: line 0",
         A + "\n\ta\n" + B + " 1 0\n\tb\n" + A + " 1 x\n\tc\n",
         {A, B},
         {0}},
        {"a line far past the text is left out",
         A + " 1 99999999999\n\ta\n" + B + " 1 2\n\tb\n",
         {A, B},
         {1, 1}},
        {"a 39-digit id, content and keys without a header", A.substr(1) + " 1 1 1\n\tx\nauthor X\n", {}, {}},
        {"one content line per header", A + " 1 2 1\n\ta\n\tb\n", {A}, {0, 0}},
        {"upper-case ids are ids", std::string(40, 'F') + " 1 1\n\ta\n", {std::string(40, 'F')}, {0}},
    };
    for (const Case& c : cases) {
        BlameResult result = parse_blame_porcelain(c.output, ANY_LENGTH);
        std::vector<std::string> oids;
        for (const BlameCommit& record : result.commits)
            oids.push_back(record.oid);
        EXPECT_EQ(oids, c.oids) << c.name;
        EXPECT_EQ(result.lines, c.lines) << c.name;
    }
    // Relies on the uncommitted case being first in the table; a case put before it would change
    // what is checked here.
    BlameResult marked = parse_blame_porcelain(cases[0].output, ANY_LENGTH);
    EXPECT_TRUE(marked.commits[0].uncommitted);
    EXPECT_EQ(marked.commits[0].author, "Not Committed Yet");
    EXPECT_FALSE(marked.commits[1].uncommitted);
}

TEST(GitBlameParse, TimesAndZones) {
    // Hours and minutes are read separately: "+05" has no minutes, "+05x" loses only its minutes,
    // and "+0x30" loses only its hours and keeps 30 * 60 = 1800. "+5" is too short to hold the
    // hours and gives 0.
    const std::vector<std::pair<std::string, int64_t>> zones = {
        {"-0700", -25200}, {"+0530", 19800}, {"+05", 18000},  {"+0000", 0},    {"-1200", -43200},
        {"", 0},           {"+5", 0},        {"+0x30", 1800}, {"+05x", 18000},
    };
    for (const auto& [text, seconds] : zones)
        EXPECT_EQ(parse_blame_time_zone(text), seconds) << text;
    // One leading sign is accepted, so "+-3" gives 0. The value with twenty nines doesn't fit 64
    // bits and gives 0 as well, while the smallest 64-bit value is kept exactly.
    const std::vector<std::pair<std::string, int64_t>> times = {
        {"1700000000", 1700000000},
        {"+17", 17},
        {"-5", -5},
        {"", 0},
        {"12x", 0},
        {"+-3", 0},
        {"99999999999999999999", 0},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& [text, seconds] : times) {
        BlameResult result = parse_blame_porcelain(A + " 1 1\nauthor-time " + text + "\n\tx\n", 1);
        // Stops the test here when there is no record, since the next line reads the first one.
        ASSERT_EQ(result.commits.size(), 1u);
        EXPECT_EQ(result.commits[0].author_time, seconds) << text;
    }
    // Invalid UTF-8 in a name is replaced, never kept.
    BlameResult bad = parse_blame_porcelain(A + " 1 1\nauthor A\xff"
                                                "B\nsummary \xc3\n\tx\n",
                                            1);
    // The literal is split because a hex escape takes in all hex digits that follow, and "B" is
    // one. The three bytes are U+FFFD in UTF-8.
    EXPECT_EQ(bad.commits[0].author, "A\xef\xbf\xbd"
                                     "B");
    // 0xC3 opens a two-byte sequence that never gets its second byte, so it becomes one
    // replacement char.
    EXPECT_EQ(bad.commits[0].summary, "\xef\xbf\xbd");
}

// Random and mutated output: no crash, every line names a record, the table
// stays within the text, and a record per id.
TEST(GitBlameParse, Fuzz) {
    Mutator m(1080);
    const std::string mixed = SAMPLE + crlf(SAMPLE);
    for (int round = 0; round < 3000; ++round) {
        // Every fourth round builds text from characters that matter to the format; the other
        // rounds alter a valid sample that holds both kinds of line end.
        std::string text =
            round % 4 == 0 ? m.random_bytes(300, "\t\n\r 0123456789abcdef-+") : m.mutate(mixed);
        // Caps from 0 to 11 fall below, at and above the four lines the sample describes; with 0
        // the table must stay empty.
        size_t line_count = m.next() % 12;
        BlameResult result = parse_blame_porcelain(text, line_count);
        ASSERT_LE(result.lines.size(), line_count);
        for (uint32_t index : result.lines)
            ASSERT_LT(index, result.commits.size());
        std::set<std::string> ids;
        for (const BlameCommit& record : result.commits) {
            // The insertion reports false for an id already seen, so a second record for the same
            // commit fails the test.
            ASSERT_TRUE(ids.insert(record.oid).second);
            ASSERT_TRUE(record.oid.size() == 40 || record.oid.size() == 64);
        }
    }
}

// Lines edited in the buffer and not saved are git's uncommitted lines; the
// committed ones keep their commits, one record each.
TEST(GitBlame, UnsavedTextAgainstRealGit) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("dir/a file.txt", "one\ntwo\nthree\n");
    repo.git({"add", "-A"});
    repo.git({"commit", "-q", "-m", "First lines"}, {});
    // Cuts off the line end that rev-parse prints after the 40 digits.
    std::string first = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    repo.write("dir/a file.txt", "one\nTWO\nthree\n");
    repo.git({"add", "-A"});
    // The name applies to this commit alone, and the fixed date makes its time and zone known in
    // advance. The message has a body to show that the summary is only the first line.
    repo.run_git({"-c", "user.name=Bob", "commit", "-q", "-m", "Second\n\nbody", "--date=1700000100 +0530"});
    std::string second = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    // The first commit is dated by the clock, so its time has to be asked from git.
    int64_t first_time = std::stoll(repo.git({"log", "-1", "--format=%at", first}));

    auto [sender, receiver] = zand::platform::make_channel<BlameReply>();
    // On disk and in HEAD the third line is still "three" and there is no fourth; both differences
    // exist only in this text.
    BlameRequest request = blame_request(repo, "dir/a file.txt", "one\nTWO\nthree, edited\nfour\n");
    request.sender = sender;
    git_blame_job(request);
    // The job was called directly on this thread, so its reply must already be waiting; nothing
    // here blocks for it.
    auto reply = receiver.try_recv();
    ASSERT_TRUE(reply.value);
    EXPECT_EQ(reply.value->document_id, 7u);
    EXPECT_EQ(reply.value->version, 3u);
    EXPECT_EQ(reply.value->text.to_string(), "one\nTWO\nthree, edited\nfour\n");
    ASSERT_TRUE(reply.value->outcome) << reply.value->outcome.error().message;
    const BlameResult& result = *reply.value->outcome;
    ASSERT_EQ(result.commits.size(), 3u);
    // "one" belongs to the first commit and "TWO" to the second. The edited line and the added one
    // share the single uncommitted record at index 2.
    EXPECT_EQ(result.lines, (std::vector<uint32_t>{0, 1, 2, 2}));
    EXPECT_EQ(result.commits[0].oid, first);
    EXPECT_EQ(result.commits[0].author, "Zand Test");
    EXPECT_EQ(result.commits[0].summary, "First lines");
    EXPECT_EQ(result.commits[0].author_time, first_time);
    EXPECT_EQ(result.commits[1], commit(second, "Bob", "Second", 1700000100, 19800));
    EXPECT_EQ(result.commits[2].oid, ZERO);
    EXPECT_TRUE(result.commits[2].uncommitted);
    EXPECT_FALSE(result.commits[0].uncommitted);
}

// A glob-like name with spaces is the file itself, a CR LF text parses, and
// a repository of 64-digit ids works alike.
TEST(GitBlame, LiteralNamesCrlfAndSha256) {
    EnglishMessages english;
    // The fixture must not initialise the repository, because the object format is chosen at init.
    // That also leaves the name and address to be set here, or the commit would have no identity.
    GitFixture repo({}, false);
    repo.git({"init", "-q", "-b", "main", "--object-format=sha256"});
    repo.git({"config", "user.name", "Zand Test"});
    repo.git({"config", "user.email", "test@example.invalid"});
    repo.write("[ab] x.txt", "glob\r\nline\r\n");
    // Read as a pattern, "[ab] x.txt" would match this file as well, so it is here to expose a
    // path that isn't taken literally.
    repo.write("a x.txt", "other\n");
    repo.commit_all("crlf");
    auto result = git_blame(blame_request(repo, "[ab] x.txt", "glob\r\nline\r\nnew\r\n"));
    ASSERT_TRUE(result) << result.error().message;
    ASSERT_EQ(result->commits.size(), 2u);
    EXPECT_EQ(result->commits[0].oid.size(), 64u);
    EXPECT_EQ(result->commits[0].summary, "crlf");
    // The id for uncommitted lines has the repository's length, 64 zeros here and not 40.
    EXPECT_EQ(result->commits[1].oid, std::string(64, '0'));
    // The first two lines count as committed only if their CR reaches git unchanged.
    EXPECT_EQ(result->lines, (std::vector<uint32_t>{0, 0, 1}));
}

// Every failure is a value: git's own error, a file outside the repository,
// no git at all, a failing git; the exact command git received.
TEST(GitBlame, ErrorsAndTheCommand) {
    EnglishMessages english;
    GitFixture repo;
    repo.write("a.txt", "a\n");
    repo.commit_all();
    repo.write("new.txt", "n\n");
    repo.clear_calls();
    auto blamed = git_blame(blame_request(repo, "a.txt", "a\n"));
    ASSERT_TRUE(blamed) << blamed.error().message;
    std::vector<GitCall> calls = repo.calls();
    ASSERT_FALSE(calls.empty());
    const std::vector<std::string>& args = calls.back().args;
    ASSERT_GE(args.size(), 7u);
    // Compares only the end of the command, leaving the global options before it open. "--contents
    // -" makes git read the text from standard input, and "--" ends the options before the path,
    // which is relative to the root.
    EXPECT_EQ(std::vector<std::string>(args.end() - 7, args.end()),
              (std::vector<std::string>{"blame", "--no-textconv", "--porcelain", "--contents", "-", "--",
                                        "a.txt"}));

    auto untracked = git_blame(blame_request(repo, "new.txt", "n\n"));
    ASSERT_FALSE(untracked);
    // The file exists but was never added, so the error is git's own, expected without its "fatal:
    // " prefix.
    EXPECT_EQ(untracked.error().message, "no such path 'new.txt' in HEAD");

    BlameRequest outside = blame_request(repo, "a.txt", "a\n");
    // Inside the temporary folder but beside the repository, not in it.
    outside.path = repo.folder() / "elsewhere.txt";
    auto refused = git_blame(outside);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "File isn’t in a Git repository");

    TempFolder empty;
    BlameRequest no_git = blame_request(repo, "a.txt", "a\n");
    // The fixture's slot has served the calls above. A new one makes sure that nothing left there
    // can stand in for the git that this PATH lacks.
    no_git.slot = std::make_shared<GitContextSlot>();
    no_git.environment = ToolEnvironment::create(std::vector<zand::platform::EnvVar>{{"PATH", empty.path()}});
    auto missing = git_blame(no_git);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Can’t use Git: Git not found");

    // The fake git fails only calls with the word "blame" among their arguments. The set-up calls
    // run the real git directly, so the commit still succeeds.
    GitFixture failing(std::vector<zand::platform::EnvVar>{{"ZAND_FAKE_GIT_FAIL", "blame"}});
    failing.write("a.txt", "a\n");
    failing.commit_all();
    auto failed = git_blame(blame_request(failing, "a.txt", "a\n"));
    ASSERT_FALSE(failed);
    // The fake git prints "error: planned failure"; the prefix must be gone from the message.
    EXPECT_EQ(failed.error().message, "planned failure");
}

// Git compares bytes: a windows-1252 or UTF-8-with-mark document is sent as
// its save would write it, so its committed lines stay committed; a char the
// encoding lacks fails before git runs; a text read with replacement chars
// is blamed as it is on disk.
TEST(GitBlame, TheTextGoesInTheFilesOwnEncoding) {
    using zand::editor::TextEncoding;
    using zand::editor::TextEncodingTag;
    EnglishMessages english;
    GitFixture repo;
    // In windows-1252 each accented letter is one byte, and these bytes are not valid UTF-8.
    // Sending the text to git as UTF-8 would make all three lines differ from the commit.
    repo.write("latin.txt", "caf\xE9\nna\xEFve\ncaf\xE9 cr\xE8me\n");
    repo.write("marked.txt", "\xEF\xBB\xBFone\ntwo\n");
    repo.commit_all("Encoded");
    const TextEncoding windows_1252 = TextEncoding::legacy_of(zand::platform::WhatwgEncodingId::Windows1252);

    struct Case {
        std::string what, file, text;
        TextEncoding encoding;
        std::vector<int> uncommitted; // per line, 1: uncommitted
    };
    // The texts are what the editor holds after decoding, so the mark of marked.txt is not in its
    // text. In the typed-line case only the second line is new, and the lines after it must keep
    // their commit.
    const std::vector<Case> cases = {
        {"windows-1252 as committed", "latin.txt", "café\nnaïve\ncafé crème\n", windows_1252, {0, 0, 0}},
        {"windows-1252, a typed line",
         "latin.txt",
         "café\nnew\nnaïve\ncafé crème\n",
         windows_1252,
         {0, 1, 0, 0}},
        {"UTF-8 with its mark",
         "marked.txt",
         "one\ntwo\n",
         TextEncoding::of(TextEncodingTag::Utf8Bom),
         {0, 0}},
        // Edited or not, a lossy text is the file's.
        {"read with replacement",
         "latin.txt",
         "caf\uFFFD\nna\uFFFDve\ncaf\uFFFD cr\uFFFDme\n",
         TextEncoding::of(TextEncodingTag::Lossy),
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        BlameRequest request = blame_request(repo, c.file, c.text);
        request.encoding = c.encoding;
        // Makes the last recorded call below belong to this case.
        repo.clear_calls();
        auto result = git_blame(request);
        ASSERT_TRUE(result) << c.what << ": " << result.error().message;
        std::vector<int> uncommitted;
        for (uint32_t index : result->lines)
            uncommitted.push_back(result->commits.at(index).uncommitted);
        EXPECT_EQ(uncommitted, c.uncommitted) << c.what;
        const std::vector<std::string> args = repo.calls().back().args;
        const bool from_disk = c.encoding.makes_read_only();
        // A text with replacement chars can't give back the original bytes, so for it "--contents"
        // must be absent and git reads the file itself. The other encodings pass it exactly once.
        EXPECT_EQ(std::ranges::count(args, "--contents"), from_disk ? 0 : 1) << c.what;
    }

    BlameRequest lacking = blame_request(repo, "latin.txt", "café\n中\n");
    lacking.encoding = windows_1252;
    repo.clear_calls();
    auto refused = git_blame(lacking);
    ASSERT_FALSE(refused);
    // The message must name the char that can't be encoded, so the user can find it.
    EXPECT_NE(refused.error().message.find("中"), std::string::npos) << refused.error().message;
    // Not even the configuration was read, so the encoding has to be tried before the first git
    // call.
    EXPECT_TRUE(repo.calls().empty()) << "git never ran";
}

// Blame reads: in a repository that configures programs (a text converter
// among them) it runs none of them and still answers.
TEST(GitDefanged, BlameRunsNothingOfItsOwn) {
    EnglishMessages english;
    GitFixture repo;
    // Creating the settings may itself run some of the programs; the helper removes the marker at
    // the end, so a marker found later comes from the blame.
    std::string marker = plant_program_settings(repo);
    repo.clear_calls();
    auto result = git_blame(blame_request(repo, "a.txt", "a\nb\n"));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->commits.size(), 2u);
    // "a" is the committed line and "b" exists only in the text, so the answer is a real blame and
    // not an empty success.
    EXPECT_EQ(result->lines, (std::vector<uint32_t>{0, 1}));
    // On failure the marker's content is printed, which names the programs that ran.
    EXPECT_FALSE(std::filesystem::exists(marker)) << read_text(marker);
    // Reading the configuration and blaming are the only subcommands allowed; a new kind of git
    // call in this path has to be added here on purpose.
    for (const std::string& sub : repo.subcommands())
        EXPECT_TRUE(sub == "config" || sub == "blame") << sub;
}
