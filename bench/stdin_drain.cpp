// The whole-process reader of standard input of bench/compare-stdin:
//   zand_stdin_drain    reads fd 0 as the "-" document's reader does, on a
//                       thread of its own, and takes every piece off the
//                       channel as the window would (counting it, not
//                       keeping it); prints the bytes of text and why
//                       reading stopped, if it stopped early

#include "zand-app/app/state/stdin_reader.h"
#include "zand-i18n/ui_language.h"

#include <cstdio>
#include <thread>
#include <variant>

using namespace zand::app;

int main() {
    zand::i18n::set_current_ui_language(zand::i18n::UiLanguage::EnUS);
    auto [sender, receiver] = zand::platform::make_channel<StdinMessage>();
    std::thread reader(read_stdin_job,
                       StdinReader{std::move(sender), std::nullopt, EventTarget::focused(), 0});
    uint64_t bytes = 0, pieces = 0;
    std::optional<std::string> stopped;
    while (std::optional<StdinMessage> message = receiver.recv()) {
        if (auto* text = std::get_if<StdinMessage::Text>(&message->value)) {
            bytes += text->text.size();
            ++pieces;
        } else {
            stopped = std::get<StdinMessage::Finished>(message->value).message;
        }
    }
    reader.join();
    std::printf("%llu bytes in %llu pieces%s%s\n", (unsigned long long)bytes, (unsigned long long)pieces,
                stopped ? "; " : "", stopped ? stopped->c_str() : "");
    return 0;
}
