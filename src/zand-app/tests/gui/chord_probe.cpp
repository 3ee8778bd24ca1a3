// A bare window that prints the label of each key chord it is given, one a
// line, so that a test can see what real X key presses become. It tracks the
// modifiers and turns presses into chords the way a zand window does.

#include "zand-app/input/state/key_chord.h"
#include "zand-platform/unicode.h"
#include "zand-shell/shell.h"

#include <cstdio>
#include <memory>
#include <type_traits>
#include <variant>

using namespace zand;

int main() {
    auto shell = shell::create_sdl_shell();
    if (!shell) {
        std::fprintf(stderr, "zand_chord_probe: %s\n", shell.error().describe().c_str());
        // Errors go to stderr, which keeps stdout to chord labels alone.
        return 1;
    }
    std::shared_ptr<shell::NativeWindow> window;
    shell::Modifiers modifiers;
    // Key events are read together with the modifiers last reported: a ModifiersChanged event only
    // updates the shared variable, and later presses use it.
    auto on_window_event = [&](const shell::WindowEvent& event, shell::ActiveLoop& loop) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, shell::ModifiersChanged>) {
                    modifiers = e.modifiers;
                } else if constexpr (std::is_same_v<E, shell::KeyInput>) {
                    // Releases and synthetic events are skipped, so letting go of a key prints
                    // nothing.
                    if (e.synthetic || !e.key.pressed) return;
                    std::string text =
                        e.key.kind == shell::KeyEvent::Kind::Character ? e.key.text : std::string();
                    // The text is lowercased, so a letter typed with Shift gives the same char as
                    // without it; Shift itself reaches the chord through the modifiers.
                    app::KeyChord chord = app::KeyChord::from_key_event(e.key, platform::to_lower(text),
                                                                        e.key.location, modifiers);
                    if (chord.is_none()) return;
                    std::printf("%s\n", chord.label().c_str());
                    // Stdout sent to a file is buffered in blocks. The test reads that file while
                    // the probe runs and then kills it, so an unflushed label would be lost.
                    std::fflush(stdout);
                } else if constexpr (std::is_same_v<E, shell::CloseRequested>) {
                    loop.exit();
                }
            },
            event);
    };
    auto ran = (*shell)->run([&](shell::ShellEvent&& event, shell::ActiveLoop& loop) {
        // The window is made on the first Resumed; a later one finds it set and makes no second.
        if (std::holds_alternative<shell::Resumed>(event) && !window) {
            shell::WindowAttributes attributes;
            // The test finds the window by this exact title.
            attributes.title = "zand-chord-probe";
            attributes.inner_size = {320, 200};
            auto created = loop.create_window(attributes);
            if (!created) {
                std::fprintf(stderr, "zand_chord_probe: %s\n", created.error().describe().c_str());
                loop.exit();
                return;
            }
            window = std::move(*created);
            window->set_visible(true);
            window->focus();
        } else if (auto* for_window = std::get_if<shell::WindowEventFor>(&event)) {
            on_window_event(for_window->event, loop);
        }
    });
    // The window is let go while the shell that made it still exists.
    window.reset();
    if (!ran) {
        std::fprintf(stderr, "zand_chord_probe: %s\n", ran.error().describe().c_str());
        return 1;
    }
    return 0;
}
