// Whether the user trusts a repository that would run programs of its own:
// asked once per window and set of findings, after a status was read, and
// the answer recorded for every later window and start.

#include "zand-app/app/app.h"
#include "zand-app/app/state/result_channels.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/dialog_answers.h"
#include "zand-app/git/state/git_state.h"
#include "zand-app/git/internal.h"
#include "zand-config/app_state.h"
#include "zand-config/state_file.h"
#include "zand-git/trust.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <utility>

namespace zand::app {

namespace {

// At most this many findings are listed; the rest are counted.
constexpr size_t TRUST_LISTED_ENTRIES = 8;

std::string trust_question_detail(const git::GitTrustReport& report) {
    std::string detail = i18n::format_message_current("git-trust-confirm-detail");
    detail += '\n';
    const size_t listed = std::min(report.entries.size(), TRUST_LISTED_ENTRIES);
    for (size_t i = 0; i < listed; ++i) {
        detail += "\n· ";
        detail += report.entries[i];
    }
    if (report.entries.size() > TRUST_LISTED_ENTRIES) {
        detail += '\n';
        detail += i18n::format_message_current("git-trust-more",
                                               i18n::MessageArgs().set("count", report.entries.size()));
    }
    return detail;
}

} // namespace

void ask_repository_trust(App& app) {
    if (!app.git.repository_root || !app.git.status) return;
    // Before git was located there is no trust cache to ask.
    const std::optional<git::GitContext> context = git::git_context_cached(*app.git.context_slot);
    if (!context || !context->trust) return;
    const std::string root = app.git.repository_root->native();
    std::shared_ptr<const git::GitTrustReport> report =
        git::git_trust_to_ask(*context, root, app.state, app.git.asked_trust_fingerprints);
    // With another dialog open the question waits for a later status.
    if (!report || !app.native_window || app.dialog) return;

    ConfirmDialog question;
    question.title = i18n::format_message_current(
        "git-trust-confirm",
        i18n::MessageArgs().set("name", repository_display_name(*app.git.repository_root)));
    question.detail = trust_question_detail(*report);
    // Neither answer is the default: Enter trusts nothing.
    question.buttons = {{i18n::format_message_current("git-trust-deny"), DIALOG_KEY_ESCAPE},
                        {i18n::format_message_current("git-trust-allow"), 0}};
    question.on_answer = trust_answer(*app.git.repository_root, report->fingerprint);
    if (app.open_dialog(std::move(question))) app.git.asked_trust_fingerprints.push_back(report->fingerprint);
}

void App::apply_trust_answer(std::filesystem::path root, uint64_t fingerprint, bool allowed) {
    // "Don't Trust" changes nothing: the fingerprint stays asked.
    if (!allowed) return;
    config::update_state_file(state_path, state,
                              [&](config::AppState& s) { s.trust_repository(root, fingerprint); });
    // Trusted for this process even when the state file could not be written.
    if (std::optional<git::GitContext> context = git::git_context_cached(*git.context_slot))
        if (context->trust) context->trust->set_trusted(root.native(), fingerprint);
    if (!git.repository_root || !platform::paths_equal(git.repository_root->native(), root.native())) return;
    git.full_refresh = true;
    refresh_git_status();
}

} // namespace zand::app
