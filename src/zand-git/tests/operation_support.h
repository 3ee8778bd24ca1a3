#pragma once
// Running an operation job of the git engine in a test: its one result, and
// the arguments of the calls the fake git recorded, without the global
// options every command carries.

#include "zand-git/testing/test_support.h"

#include "zand-git/operations.h"

namespace zand::git::test {

inline constexpr uint64_t TEST_OPERATION_ID = 7;

template <class Job, class... Action> GitJobResult run_operation(GitFixture& repo, Job&& job, Action&&... action) {
    auto [sender, receiver] = platform::make_channel<GitJobResult>();
    OperationRequest request{sender, repo.root(), "label", TEST_OPERATION_ID, repo.slot(), repo.tools()};
    job(std::move(request), std::forward<Action>(action)...);
    auto got = receiver.try_recv();
    EXPECT_TRUE(got);
    if (!got) return {};
    EXPECT_EQ(got.value->root, repo.root());
    EXPECT_EQ(got.value->label, "label");
    EXPECT_EQ(got.value->operation_id, TEST_OPERATION_ID);
    EXPECT_FALSE(receiver.try_recv()) << "one result per job";
    return std::move(*got.value);
}

// The arguments after "-C dir" and the "-c key=value" pairs.
inline std::vector<std::string> command_args(const GitCall& call) {
    size_t i = 0;
    while (i + 1 < call.args.size() && (call.args[i] == "-C" || call.args[i] == "-c"))
        i += 2;
    return {call.args.begin() + ptrdiff_t(i), call.args.end()};
}

// The recorded commands, except the trust check's configuration listing.
inline std::vector<std::vector<std::string>> recorded_commands(const GitFixture& repo) {
    std::vector<std::vector<std::string>> out;
    for (const GitCall& call : repo.calls()) {
        std::vector<std::string> args = command_args(call);
        if (!args.empty() && args[0] == "config" && call.has_arg("--show-scope")) continue;
        out.push_back(std::move(args));
    }
    return out;
}

inline std::string summary_of(const GitJobResult& result) {
    EXPECT_TRUE(result.outcome) << result.outcome.error().message;
    return result.outcome ? result.outcome->summary : std::string();
}

inline std::string error_of(const GitJobResult& result) {
    EXPECT_FALSE(result.outcome);
    return result.outcome ? std::string() : result.outcome.error().message;
}

} // namespace zand::git::test
