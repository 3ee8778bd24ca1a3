// What a key press means to the key bindings: the commands it runs, or the
// first key of a two-key chord, whose second key comes with the next press.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-i18n/format_message.h"

namespace zand::app {

namespace {

// Runs the commands in turn until one acts.
bool run_first_that_acts(App& app, std::span<const Command> commands) {
    for (Command command : commands)
        if (app.run_command(command)) return true;
    return false;
}

} // namespace

bool App::handle_shortcut_key(const KeyChord& chord) {
    BindingContext context = binding_context(focus);
    KeyChord pending = input_state.pending_chord;
    input_state.pending_chord = KeyChord::none();
    if (!pending.is_none()) {
        // The second key ends the chord, whatever it is.
        notices.info = {};
        needs_redraw = true;
        if (chord.key == ChordKey::Esc) return true;
        KeyLookup found = lookup_key_binding(key_bindings(), chord, pending, context);
        if (found.kind == KeyLookup::Kind::Commands && run_first_that_acts(*this, found.list())) return true;
        show_notice(i18n::format_message_current(
            "cmd-chord-unassigned", i18n::MessageArgs().set("keys", pending.label() + " " + chord.label())));
        return true;
    }
    KeyLookup found = lookup_key_binding(key_bindings(), chord, KeyChord::none(), context);
    switch (found.kind) {
    case KeyLookup::Kind::NoMatch:
        return false;
    case KeyLookup::Kind::Pending:
        input_state.pending_chord = chord;
        show_lasting_notice(
            i18n::format_message_current("cmd-chord-pending", i18n::MessageArgs().set("key", chord.label())));
        return true;
    case KeyLookup::Kind::Commands:
        return run_first_that_acts(*this, found.list());
    }
    return false;
}

} // namespace zand::app
