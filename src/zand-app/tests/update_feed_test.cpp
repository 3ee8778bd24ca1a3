// The release feed: fetched by a recording fake curl first on PATH (it writes
// its arguments and what its standard input and error are, prints a prepared
// body and exits as told), or by the real wget from a one-shot HTTP server on
// 127.0.0.1 when there is no curl at all; bodies are signed with a key pair
// from a fixed seed. Feed items are read from small documents.

#include "zand-app/app/update/feed.h"
#include "zand-platform/executable_lookup.h"
#include "zand-platform/testing/read_file.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/testing/temp_folder.h"
#include "zand-platform/tests/support/test_signing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zand;
using namespace zand::app;
using platform::testing::test_base64;
using platform::testing::test_key_pair;
using platform::testing::test_sign;
using test_support::ScopedEnv;
using test_support::slurp;

namespace {

// $$ is the script's own process number, so readlink reports the streams the script was started
// with and not those of readlink itself. The printf format writes an argument as it stands,
// leading dashes and backslashes included. The script ends with 0 unless FAKE_EXIT is set.
constexpr const char* FAKE_CURL = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$FAKE_LOG"
readlink /proc/$$/fd/0 /proc/$$/fd/2 > "$FAKE_LOG.streams"
cat "$FAKE_BODY"
exit "${FAKE_EXIT:-0}"
)";

// Only shows that it ran.
constexpr const char* FAKE_WGET = R"(#!/bin/sh
: > "$FAKE_WGET_RAN"
)";

// No request goes out to this address: the fake curl prints FAKE_BODY whatever URL it is given,
// and the wget test builds an address of its own.
const std::string URL = "https://releases.example.org/stable/appcast-linux.xml";

// The newline at the end belongs to the signed bytes, which makes 107 in all; results are compared
// with this text byte for byte.
const std::string RSS = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Releases</title></channel></rss>
)";

// std::getline drops the line ends, so the last newline of a log adds no empty element, while an
// empty argument would still show up as an empty string.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string base64_of(const platform::Ed25519Signature& signature) {
    return test_base64(signature);
}

// Both values are text, so that a test can pass malformed ones such as "107x" or "++107". The
// signature covers nothing of the block that carries it.
std::string signature_block(std::string_view signature, std::string_view length) {
    return "<!-- sparkle-signatures:\nedSignature: " + std::string(signature) + "\nlength: " + std::string(length) +
           "\n-->\n";
}

// googletest makes a new object for each test, so folder, log and PATH start afresh. fetch_body
// prepares what the fake curl prints, and fetch runs the code under test and takes its message.
class UpdateFeed : public ::testing::Test {
  protected:
    // Runs after the members are initialised, so PATH names this folder before it exists. That is
    // early enough, since programs are not looked up until fetch.
    void SetUp() override {
        fs::create_directories(bin);
        write_program(bin / "curl", FAKE_CURL);
        write_program(bin / "wget", FAKE_WGET);
    }

    // The temporary stream closes at the end of its statement, before the program can be run.
    // Linux refuses to execute a file that is still open for writing.
    static void write_program(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
        fs::permissions(path, fs::perms::owner_all);
    }

    // A signature of this test's key over `part`, in standard Base64.
    std::string sign(std::string_view part) const { return base64_of(test_sign(part, keys)); }
    // `part` with a block that signs all of it.
    std::string signed_feed(const std::string& part) const {
        // The length counts the bytes of the part from the start of the body; for RSS the block
        // says "length: 107".
        return part + signature_block(sign(part), std::to_string(part.size()));
    }

    // What one fetch sends; it must send exactly once.
    std::optional<std::string> fetch(const std::string& url = URL) {
        // The channel carries an optional, so there are two levels: whether a message came, and
        // whether that message holds a feed. try_recv does not wait, so the message must have been
        // sent by the time fetch_update_feed returns.
        auto [sender, receiver] = platform::make_channel<std::optional<std::string>>();
        fetch_update_feed(std::move(sender), url, keys.public_key);
        auto got = receiver.try_recv();
        EXPECT_TRUE(got) << "no message";
        // Disconnected, as opposed to merely empty, also shows that the sender handed over is
        // gone, so no message can follow later.
        EXPECT_EQ(receiver.try_recv().state, platform::RecvState::Disconnected) << "more than one message";
        // A message without a feed and no message at all both come back as nullopt, but the second
        // has already failed the test above.
        return got ? std::move(*got.value) : std::nullopt;
    }
    // A fetch through the fake curl of a body that it prints.
    std::optional<std::string> fetch_body(const std::string& body) {
        // Truncating lets one test fetch several bodies in turn. The stream is closed again before
        // the fake curl reads the file.
        std::ofstream(body_file, std::ios::binary | std::ios::trunc) << body;
        return fetch();
    }

    // Members are initialised in this order and destroyed in reverse: the paths need root, PATH
    // needs bin and path_value, and the environment is put back before root is destroyed. Keep the
    // order when adding one.
    platform::testing::TestKeyPair keys = test_key_pair();
    test_support::TempFolder root;
    fs::path bin = fs::path(root.path()) / "bin";
    fs::path log = fs::path(root.path()) / "argv";
    fs::path body_file = fs::path(root.path()) / "body";
    fs::path wget_ran = fs::path(root.path()) / "wget-ran";
    // Read before the next member changes PATH. The wget test searches this value for the real
    // program, which the fake in bin would otherwise hide.
    std::string path_value = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // With bin in front, the fakes win over installed programs. The rest of PATH stays because the
    // fake curl itself calls cat and readlink.
    ScopedEnv path{"PATH", (bin.native() + ":" + path_value).c_str()};
    // The scripts get their file names through the environment, so these three variables have to
    // reach the child process that a fetch starts.
    ScopedEnv fake_log{"FAKE_LOG", log.c_str()};
    ScopedEnv fake_body{"FAKE_BODY", body_file.c_str()};
    ScopedEnv fake_wget{"FAKE_WGET_RAN", wget_ran.c_str()};
};

} // namespace

// The result equals RSS without the signature block, so the signed part alone is passed on. The
// argument list is compared whole, so an added, dropped or reordered option fails here.
TEST_F(UpdateFeed, CurlRunsWithExactlyItsArgumentsAndNullStreamsAndTheSignedPartIsSent) {
    EXPECT_EQ(fetch_body(signed_feed(RSS)), RSS);
    EXPECT_EQ(lines_of(slurp(log)),
              (std::vector<std::string>{"--fail", "--silent", "--location", "--max-time", "15", URL}));
    // One line for standard input and one for standard error, in the order the script names them.
    EXPECT_EQ(slurp(log.native() + ".streams"), "/dev/null\n/dev/null\n");
    EXPECT_FALSE(fs::exists(wget_ran));
}

// The fake still prints a correctly signed body before it fails, so it is the exit status that
// makes the fetch come back empty. Falling back to wget is for a curl that could not be started.
TEST_F(UpdateFeed, ACurlThatRanAndFailedIsNotFollowedByWget) {
    for (const char* status : {"22", "6", "1"}) {
        SCOPED_TRACE(status);
        ScopedEnv exit_status("FAKE_EXIT", status);
        EXPECT_EQ(fetch_body(signed_feed(RSS)), std::nullopt);
        EXPECT_FALSE(fs::exists(wget_ran));
    }
}

// Each case changes one thing about a body that would otherwise pass, so a failure points at one
// check. The fetch has to answer with exactly RSS or with nothing.
TEST_F(UpdateFeed, BodiesAreCheckedBeforeAnythingIsSent) {
    const std::string good = sign(RSS);
    const std::string size = std::to_string(RSS.size());
    const platform::Ed25519Signature signature = test_sign(RSS, keys);
    platform::Ed25519Signature flipped = signature;
    // One changed bit leaves 64 bytes of valid Base64 behind, so decoding and the size check pass
    // and the verification itself has to refuse it.
    flipped[10] ^= 0x04;
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    // Encoded before the push_back below, which may move the vector's storage and leave a span
    // into it dangling.
    const std::string short_signature = test_base64(std::span(bytes).first(63));
    bytes.push_back(0);
    const std::string long_signature = test_base64(bytes);
    // A signature that does cover the first bytes of the block.
    const std::string into_block_part = RSS + "<!-- ";
    // The signed bytes are RSS and the five characters "<!-- ", so the length is 112 while the
    // block starts at byte 107. Signature and length agree with each other; what is wrong is that
    // the signed part reaches into the block.
    const std::string into_block = RSS + signature_block(sign(into_block_part), std::to_string(into_block_part.size()));
    // Correct for these bytes and well formed, but made with a key pair other than the one whose
    // public key fetch passes.
    const std::string other_key = base64_of(test_sign(RSS, test_key_pair(8)));
    const std::string not_rss = "<feed><title>Releases</title></feed>";
    // The byte 0xff does not occur in valid UTF-8. The body is signed as it is, so the signature
    // gives no reason to refuse it.
    const std::string not_utf8 = "<rss>\xff</rss>";

    // A case with verified set must carry a signature over RSS itself, since the loop expects that
    // text and no other.
    struct Case {
        const char* name;
        std::string body;
        bool verified;
    };
    // With RSS at 107 bytes, "+107" is accepted as a length, while "++107", "-107" and "107x" are
    // not. In the case past the body, the length is 307 and the whole body has 250 bytes. The gap
    // case keeps 107, so the two newlines before the block are neither signed nor sent.
    const Case cases[] = {
        {"signed", signed_feed(RSS), true},
        {"a gap between the signed part and the block", RSS + "\n\n" + signature_block(good, size), true},
        {"shorter than the marker", "<rss></rss>", false},
        {"no marker", RSS, false},
        {"the last of two blocks counts", RSS + signature_block(base64_of(flipped), size) + signature_block(good, size),
         true},
        {"not the first of two", RSS + signature_block(good, size) + signature_block(base64_of(flipped), size), false},
        {"length into the block", into_block, false},
        {"length past the body", RSS + signature_block(good, std::to_string(RSS.size() + 200)), false},
        {"white space around keys, colons and values",
         RSS + "<!-- sparkle-signatures:\n  edSignature  :\t" + good + "  \r\n\t length :  +" + size + " \n-->", true},
        {"the first line of a key counts",
         RSS + "<!-- sparkle-signatures:\nedSignature: " + good + "\nedSignature: " + base64_of(flipped) +
             "\nlength: " + size + "\n-->",
         true},
        {"a later line of a key does not",
         RSS + "<!-- sparkle-signatures:\nedSignature: " + base64_of(flipped) + "\nedSignature: " + good +
             "\nlength: " + size + "\n-->",
         false},
        {"a key in other letter case", RSS + "<!-- sparkle-signatures:\nEdSignature: " + good + "\nlength: " + size +
                                           "\n-->",
         false},
        {"a length key in other letter case",
         RSS + "<!-- sparkle-signatures:\nedSignature: " + good + "\nLength: " + size + "\n-->", false},
        {"63-byte signature", RSS + signature_block(short_signature, size), false},
        {"65-byte signature", RSS + signature_block(long_signature, size), false},
        {"signature not Base64", RSS + signature_block("*" + good.substr(1), size), false},
        {"a flipped bit", RSS + signature_block(base64_of(flipped), size), false},
        {"another key's signature", RSS + signature_block(other_key, size), false},
        {"length not a number", RSS + signature_block(good, size + "x"), false},
        {"negative length", RSS + signature_block(good, "-" + size), false},
        {"two plus signs", RSS + signature_block(good, "++" + size), false},
        {"no length", RSS + "<!-- sparkle-signatures:\nedSignature: " + good + "\n-->", false},
        {"no signature", RSS + "<!-- sparkle-signatures:\nlength: " + size + "\n-->", false},
        {"block never closed", RSS + "<!-- sparkle-signatures:\nedSignature: " + good + "\nlength: " + size, false},
        {"block not UTF-8", RSS + signature_block(good, size) + "\xff", false},
        {"signed but not RSS", signed_feed(not_rss), false},
        {"signed but not UTF-8", signed_feed(not_utf8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sent = fetch_body(c.body);
        if (c.verified)
            EXPECT_EQ(sent, RSS);
        else
            EXPECT_EQ(sent, std::nullopt);
    }
}

// Both feeds are validly signed and differ in size alone, so the limit decides the outcome.
TEST_F(UpdateFeed, ABodyIsReadUpToFourMebibytes) {
    // Signed feeds of exactly the limit and of 5 MiB, padded inside the document.
    auto padded = [&](size_t total) {
        const std::string head = "<rss><!-- ", tail = " --></rss>";
        // The block's size is needed before the part it signs exists. A signature over nothing is
        // as long as a real one, 88 characters of Base64, and the total has as many digits as the
        // slightly shorter part: 4194304 and 4194157 both have seven. That makes a block of 147
        // bytes.
        size_t block = signature_block(sign(""), std::to_string(total)).size();
        // The padding sits in an XML comment, so the document stays well formed at either size.
        std::string part = head + std::string(total - head.size() - tail.size() - block, 'x') + tail;
        return signed_feed(part);
    };
    std::string at_limit = padded(UPDATE_FEED_LIMIT);
    // Guards the digit count that padded relies on: were total and part to differ in digits, the
    // feed would miss the limit by a byte and the test would prove nothing about the edge.
    ASSERT_EQ(at_limit.size(), UPDATE_FEED_LIMIT);
    auto sent = fetch_body(at_limit);
    ASSERT_TRUE(sent);
    // A prefix of the body that ends in the closing tag is the padded document without its block,
    // so nothing was cut off at the limit.
    EXPECT_TRUE(at_limit.starts_with(*sent) && sent->ends_with("</rss>"));
    EXPECT_EQ(fetch_body(padded(5 * 1024 * 1024)), std::nullopt);
}

namespace {

// Answers one GET on 127.0.0.1 with `body`, and keeps the request line.
class OneShotServer {
  public:
    // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
    // reads back. When a step fails the constructor returns early with port 0 and no thread, which
    // the test checks through port().
    explicit OneShotServer(std::string body) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 1) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Started last, with the socket already listening: a client that connects before the
        // thread runs waits in the queue. The thread has its own copy of the body.
        m_thread = std::thread([this, body = std::move(body)] { serve(body); });
    }
    // Needed when an assertion leaves the test early, because destroying a thread that was not
    // joined ends the program.
    ~OneShotServer() { finish(); }

    int port() const { return m_port; }
    // Stops waiting for a client; the request line, when one came.
    std::string finish() {
        // Shutting the listening socket down wakes a thread still waiting for a client; its
        // accept4 then fails and serve returns. A connection already accepted is not touched.
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        // Closed after the join, since the thread uses this descriptor until then and the number
        // could be given to another file. The join also makes m_request_line readable without a
        // lock.
        if (m_fd >= 0) ::close(m_fd);
        // Lets the destructor call finish again after the test did, without closing twice.
        m_fd = -1;
        return m_request_line;
    }

  private:
    // Deadlines only guard against a client that never comes.
    static bool wait_readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        // A timeout gives 0 and an error -1; both count as not readable, so serve gives up.
        return ::poll(&p, 1, 60000) > 0;
    }

    void serve(const std::string& body) {
        if (!wait_readable(m_fd)) return;
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::string request;
        char buffer[4096];
        // A request may arrive in pieces, so reading goes on until the empty line that ends the
        // headers. A GET has no body after it.
        while (request.find("\r\n\r\n") == std::string::npos && wait_readable(client)) {
            ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, size_t(n));
        }
        // Without a line end, find gives npos and substr keeps whatever arrived, which then shows
        // in the failed comparison.
        m_request_line = request.substr(0, request.find("\r\n"));
        std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // send may take fewer bytes than offered, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a client that has hung up into an error here; otherwise SIGPIPE would
        // end the test program.
        for (size_t done = 0; done < reply.size();) {
            ssize_t n = ::send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(client);
    }

    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_request_line;
};

} // namespace

TEST_F(UpdateFeed, WithoutCurlTheRealWgetFetchesWithItsArgumentsAndTheSameChecks) {
    // Searches the original PATH, since the current one starts with the fake wget.
    auto real_wget = platform::find_executable_in_path(path_value, "wget");
    if (!real_wget) GTEST_SKIP() << "wget is not installed";
    // A folder with wget alone (a wrapper that writes its arguments), and no curl.
    fs::path only_wget = fs::path(root.path()) / "only-wget";
    fs::create_directory(only_wget);
    // exec puts wget in the shell's place, so its output and exit status reach the caller
    // unchanged. The loop and printf are built into the shell, so the script manages with a PATH
    // that holds nothing but itself.
    write_program(only_wget / "wget", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_LOG\"\n"
                                      "exec " + *real_wget + " \"$@\"\n");
    // Replaces PATH as a whole, which hides the fake curl in bin along with an installed one.
    ScopedEnv no_curl("PATH", only_wget.c_str());
    // A proxy from the environment would receive the request in place of the local server, and the
    // request line would differ.
    ScopedEnv no_proxy("no_proxy", "127.0.0.1");
    ScopedEnv no_http_proxy("http_proxy", nullptr);
    // No start-up file of the user's (an empty one of the test's).
    fs::path wgetrc = fs::path(root.path()) / "wgetrc";
    // The braces matter: with parentheses this would declare a variable called wgetrc. The file
    // must exist, as wget stops when WGETRC names one that does not.
    std::ofstream{wgetrc};
    ScopedEnv no_wgetrc("WGETRC", wgetrc.c_str());

    platform::Ed25519Signature flipped = test_sign(RSS, keys);
    flipped[0] ^= 1;
    struct Case {
        std::string body;
        bool verified;
    };
    const Case cases[] = {
        {signed_feed(RSS), true},
        {RSS + signature_block(base64_of(flipped), std::to_string(RSS.size())), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verified ? "signed" : "a flipped bit");
        // A new server for each case, because it answers a single client. The URL is built
        // afterwards, since the port is not known before.
        OneShotServer server(c.body);
        ASSERT_GT(server.port(), 0);
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stable/appcast-linux.xml";
        auto sent = fetch(url);
        // Waits for the server's thread before comparing. If wget did not connect, the line is
        // empty.
        EXPECT_EQ(server.finish(), "GET /stable/appcast-linux.xml HTTP/1.1");
        EXPECT_EQ(lines_of(slurp(log)),
                  (std::vector<std::string>{"--quiet", "--timeout", "15", "--output-document", "-", url}));
        if (c.verified)
            EXPECT_EQ(sent, RSS);
        else
            EXPECT_EQ(sent, std::nullopt);
    }
}

// A line splits at its first colon, so the URL keeps its own colons and "x:y" survives. Space
// around key and value is cut, the carriage return too. "value only:" yields an empty value,
// unlike a line with no colon, which yields none.
TEST(UpdateFeedBlock, KeysAreMatchedExactlyAndTheFirstLineWins) {
    const std::string block = "\n  url : https://a.example/x:y \r\nnot a pair\nkey: first\nkey: second\nKey: upper\n"
                              ":empty key\nvalue only:\n";
    struct Case {
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"url", "https://a.example/x:y"}, {"key", "first"}, {"Key", "upper"}, {"KEY", std::nullopt},
        {"", "empty key"},                {"value only", ""}, {"not a pair", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(feed_signature_block(block, c.key), c.value);
    }
}

namespace {

// The signature of the fake release.
platform::Ed25519Signature release_signature() {
    platform::Ed25519Signature signature;
    // The values start 1, 8, 15 and wrap at 256, so index 37 gives 260 - 256 = 4. No two of the 64
    // bytes are equal, so a lost or swapped byte shows. It signs nothing: reading an item decodes
    // the signature without checking it against a file.
    for (size_t i = 0; i < signature.size(); ++i)
        signature[i] = uint8_t(i * 7 + 1);
    return signature;
}

const std::string SIGNATURE = test_base64(release_signature());
const std::string DOWNLOAD = "https://releases.example.org/Editor-1.2.3.AppImage";

// An enclosure for Linux on x86_64 with every attribute; a change replaces
// an attribute's value, adds one, or (no value) leaves it out.
std::string enclosure(std::vector<std::pair<std::string, std::optional<std::string>>> changes = {},
                      const std::string& name = "enclosure") {
    std::vector<std::pair<std::string, std::optional<std::string>>> attributes = {
        {"sparkle:os", "linux"}, {"arch", "x86_64"}, {"url", DOWNLOAD}, {"length", "42"},
        {"sparkle:edSignature", SIGNATURE}};
    for (auto& [key, value] : changes) {
        // A change for a name in the list keeps its place; an unknown name goes to the end.
        // Removing "arch" and adding "sparkle:arch" therefore takes two changes.
        auto at = std::find_if(attributes.begin(), attributes.end(), [&](auto& a) { return a.first == key; });
        if (at == attributes.end())
            attributes.emplace_back(key, value);
        else
            at->second = value;
    }
    std::string out = "<" + name;
    // Values are written without escaping, so a test must not pass quotes, ampersands or angle
    // brackets.
    for (auto& [key, value] : attributes)
        if (value) out += " " + key + "=\"" + *value + "\"";
    return out + "/>";
}

const std::string VERSION = "<sparkle:version>1.2.3</sparkle:version>";

} // namespace

TEST(UpdateFeedItems, AnItemNeedsAVersionAndAMatchingCompleteEnclosure) {
    const platform::Ed25519Signature signature = release_signature();
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    const std::string signature_63 = test_base64(std::span(bytes).first(63));
    bytes.push_back(9);
    const std::string signature_65 = test_base64(bytes);
    const UpdateItem release{"1.2.3", DOWNLOAD, 42, release_signature()};
    auto with_length = [&](uint64_t length) {
        UpdateItem item = release;
        item.length = length;
        return item;
    };
    struct Case {
        const char* name;
        std::string inner;
        std::optional<UpdateItem> expected;
        // Without a value no particular installer is asked for; the last two cases set it.
        std::optional<std::string_view> installer = std::nullopt;
    };
    // The first enclosure that fits the system is final: if it is incomplete, a complete one after
    // it is not tried. Versions and signatures need the sparkle namespace, while arch must have
    // none. A version counts if its element starts with text, so a child element or comment in
    // front spoils it. The length may use all 64 bits: 18446744073709551615 passes, one more does
    // not.
    const Case cases[] = {
        {"version and enclosure", VERSION + enclosure(), release},
        {"the short version beats the version",
         "<sparkle:version>99</sparkle:version><sparkle:shortVersionString>1.2.3</sparkle:shortVersionString>" +
             enclosure(),
         release},
        {"a version deeper down", "<group>" + VERSION + "</group>" + enclosure(), release},
        {"no version", enclosure(), std::nullopt},
        {"a version of another namespace", "<other:version>1.2.3</other:version>" + enclosure(), std::nullopt},
        {"CDATA and white space trimmed", "<sparkle:version>\n  <![CDATA[1.2.3]]>\t</sparkle:version>" + enclosure(),
         release},
        {"an element first", "<sparkle:version><b>1.2.3</b></sparkle:version>" + enclosure(), std::nullopt},
        {"a comment first", "<sparkle:version><!-- x -->1.2.3</sparkle:version>" + enclosure(), std::nullopt},
        {"only the first version element counts", "<sparkle:version/>" + VERSION + enclosure(), std::nullopt},
        {"an element-led short version falls back to the version",
         "<sparkle:shortVersionString><b>2</b></sparkle:shortVersionString>" + VERSION + enclosure(), release},
        {"only another architecture", VERSION + enclosure({{"arch", "aarch64"}}), std::nullopt},
        {"an arch in a namespace", VERSION + enclosure({{"arch", std::nullopt}, {"sparkle:arch", "x86_64"}}),
         std::nullopt},
        {"an os without namespace", VERSION + enclosure({{"sparkle:os", std::nullopt}, {"os", "linux"}}),
         std::nullopt},
        {"another os", VERSION + enclosure({{"sparkle:os", "windows"}}), std::nullopt},
        {"a later enclosure for this system", VERSION + enclosure({{"arch", "aarch64"}}) + enclosure(), release},
        {"an enclosure of another namespace", VERSION + enclosure({}, "other:enclosure"), release},
        {"the first match lacks its url, a later one is complete",
         VERSION + enclosure({{"url", std::nullopt}}) + enclosure(), std::nullopt},
        {"no signature", VERSION + enclosure({{"sparkle:edSignature", std::nullopt}}), std::nullopt},
        {"a signature without namespace",
         VERSION + enclosure({{"sparkle:edSignature", std::nullopt}, {"edSignature", SIGNATURE}}), std::nullopt},
        {"a signature not Base64", VERSION + enclosure({{"sparkle:edSignature", "*" + SIGNATURE}}), std::nullopt},
        {"a 63-byte signature", VERSION + enclosure({{"sparkle:edSignature", signature_63}}), std::nullopt},
        {"a 65-byte signature", VERSION + enclosure({{"sparkle:edSignature", signature_65}}), std::nullopt},
        {"no url", VERSION + enclosure({{"url", std::nullopt}}), std::nullopt},
        {"no length", VERSION + enclosure({{"length", std::nullopt}}), std::nullopt},
        {"a length with plus", VERSION + enclosure({{"length", "+42"}}), release},
        {"the largest length", VERSION + enclosure({{"length", "18446744073709551615"}}),
         with_length(UINT64_MAX)},
        {"a length past 64 bits", VERSION + enclosure({{"length", "18446744073709551616"}}), std::nullopt},
        {"a negative length", VERSION + enclosure({{"length", "-42"}}), std::nullopt},
        {"a length with white space", VERSION + enclosure({{"length", " 42"}}), std::nullopt},
        {"the installer asked for", VERSION + enclosure({{"installer", "appimage"}}), release, "appimage"},
        {"no installer when one is asked for", VERSION + enclosure(), std::nullopt, "appimage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both prefixes are declared here because an undeclared one would make the document fail
        // to parse, and the cases would then not reach the reader.
        std::string text = "<rss version=\"2.0\" xmlns:sparkle=\"" + std::string(SPARKLE_NAMESPACE) +
                           "\" xmlns:other=\"urn:other\"><channel><item>" + c.inner + "</item></channel></rss>";
        auto feed = platform::XmlDocument::parse(text);
        ASSERT_TRUE(feed) << feed.error().description;
        platform::XmlNode item;
        for (platform::XmlNode node : feed->document_node().descendants())
            if (node.is_element() && node.local_name() == "item") {
                item = node;
                break;
            }
        ASSERT_TRUE(item);
        // The architecture is a fixed argument, so the outcome does not depend on the machine that
        // runs the test.
        EXPECT_EQ(read_update_feed_items(*feed, item, "x86_64", c.installer), c.expected);
    }
}
