// A file chooser's thread against a fake portal on a private bus: the one
// event it posts for each outcome, and the notice the window shows for it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/bench_mode.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/desktop/desktop_bridge.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/tests/posted_events.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-config/settings.h"
#include "zand-i18n/ui_language.h"
#include "zand-platform/testing/scoped_env.h"
#include "zand-platform/tests/support/bus_fakes.h"
#include "zand-platform/tests/support/private_bus.h"

#include <gtest/gtest.h>

using namespace zand;
using namespace zand::app;
using namespace zand::platform::testing;
using test_support::ScopedEnv;

namespace {

// What the chooser's thread meets on the bus. None and NoBus both start no portal; they differ in
// the address, which is live for the first and dead for the second.
enum class Portal : uint8_t { None, WithoutChooser, Answers, NoBus };

} // namespace

TEST(FileChooserThread, EachOutcomeIsOneEventForTheWindowThatAsked) {
    // Without a private bus the test is skipped, not failed, as the cause then lies in the machine
    // it runs on.
    if (auto why = PrivateBus::unavailable()) GTEST_SKIP() << *why;
    // The notices are compared word for word, so the language must not depend on the environment.
    i18n::set_current_ui_language(i18n::UiLanguage::EnUS);
    PrivateBus bus;
    struct Case {
        const char* what;
        Portal portal;
        ChooserAnswer answer;
        // A FileDialogResult with this path, else a FileDialogFailed with
        // this error and notice.
        bool result;
        // Empty in a result means that the user cancelled, which is an outcome of its own and not
        // a failure.
        std::optional<std::filesystem::path> path;
        // Empty in a failure means that there is no chooser to be had. Text in it means that a
        // chooser was there and reported an error.
        std::optional<std::string> error;
        const char* notice;
    };
    // Without a chooser the window asks for the path in its own prompt, and
    // shows no notice.
    const char* unavailable = "";
    ChooserAnswer chosen;
    chosen.code = 0;
    // The portal answers with URIs. The escape %20 has to be decoded, so the expected path
    // contains a blank.
    chosen.uris = std::vector<std::string>{"file:///tmp/x%20y.txt"};
    ChooserAnswer odd;
    odd.error_name = "org.example.Error.Odd";
    // Copied before the message is set, so the two answers share the error name and differ only in
    // the message. Without one the text ends in "no details".
    ChooserAnswer told = odd;
    told.error_message = "it broke";
    ChooserAnswer unknown_interface;
    // This error name counts as having no chooser, so even the message set below is left out of
    // the result and no notice appears.
    unknown_interface.error_name = "org.freedesktop.DBus.Error.UnknownInterface";
    unknown_interface.error_message = "no such interface";
    const Case cases[] = {
        {"chosen", Portal::Answers, chosen, true, "/tmp/x y.txt", {}, nullptr},
        {"cancelled", Portal::Answers, ChooserAnswer{}, true, std::nullopt, {}, nullptr},
        {"no portal", Portal::None, {}, false, {}, std::nullopt, unavailable},
        {"a portal without a chooser", Portal::WithoutChooser, {}, false, {}, std::nullopt, unavailable},
        {"an unknown interface", Portal::Answers, unknown_interface, false, {}, std::nullopt, unavailable},
        {"no bus", Portal::NoBus, {}, false, {}, std::nullopt, unavailable},
        {"an error without a message",
         Portal::Answers,
         odd,
         false,
         {},
         "org.example.Error.Odd: no details",
         "Couldn’t open the file chooser: org.example.Error.Odd: no details"},
        {"an error with one",
         Portal::Answers,
         told,
         false,
         {},
         "org.example.Error.Odd: it broke",
         "Couldn’t open the file chooser: org.example.Error.Odd: it broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one round of the loop, so a case without a portal does not meet the one of the
        // case before.
        std::optional<FakePortal> portal;
        if (c.portal == Portal::Answers || c.portal == Portal::WithoutChooser)
            portal.emplace(bus.address(), FakePortal::Options{0, 2, c.portal == Portal::Answers});
        // The answer has to be in place before the request is made below, as that call runs the
        // whole exchange.
        if (portal) portal->answer_next(c.answer);
        const std::string address = c.portal == Portal::NoBus ? bus.dead_address() : bus.address();
        ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", address.c_str());

        test::PostedEvents loop;
        FileDialogRequest request{"SaveFile", "Save As", false, "untitled", {}};
        // Called directly on the test's own thread. The 6 names the window that asked and the 42
        // its document; both must come back in the event, so that the outcome reaches the right
        // place.
        file_dialog_thread(loop.proxy(), 6, request, FileDialogKind::SaveAs, 42);
        std::vector<std::unique_ptr<UserEvent>> events = loop.wait_for(1);
        // An assertion that ends the test, because the lines below read the first event.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->target, EventTarget::of(6));
        if (c.result) {
            auto* result = std::get_if<UserEvent::FileDialogResult>(&events[0]->body);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->purpose, uint64_t(FileDialogKind::SaveAs));
            EXPECT_EQ(result->document, 42u);
            EXPECT_EQ(result->path, c.path);
            continue;
        }
        auto* failed = std::get_if<UserEvent::FileDialogFailed>(&events[0]->body);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->purpose, uint64_t(FileDialogKind::SaveAs));
        EXPECT_EQ(failed->document, 42u);
        EXPECT_EQ(failed->error, c.error);
        // The window is made only for the failures, and the event is handed to it directly instead
        // of through a loop.
        App window = App::create(std::nullopt, BenchRun{}, config::Settings{});
        window.handle_user_event(*events[0]);
        // A window without a notice compares equal to the empty text of the unavailable cases. The
        // null notices of the result cases never get here, as those have already moved on to the
        // next case.
        EXPECT_EQ(window.notices.error.text.value_or(""), c.notice);
        // The two reactions exclude each other: without an error text the window opens its path
        // prompt, and with one it shows only the notice.
        EXPECT_EQ(window.prompt_kind.tag == PromptKind::Tag::SavePath, !c.error) << "the window's path prompt";
    }
}
