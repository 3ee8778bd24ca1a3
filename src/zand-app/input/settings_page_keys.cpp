// Keys while the settings page covers the window, and the shortcuts page's
// recorder, which turns the chords typed into its search field into their
// labels.

#include "zand-app/app/app.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/internal.h"
#include "zand-app/input/state/key_bindings.h"
#include "zand-app/settings/state/keys_page_state.h"
#include "zand-app/settings/state/state.h"
#include "zand-platform/unicode.h"

namespace zand::app {

using shell::KeyEvent;
using shell::NamedKey;

namespace {

// Rows of the settings list scrolled by an arrow key, logical pixels.
constexpr float SETTINGS_ARROW_SCROLL = 34;

// The kind is tested first, so `named` counts only when the event carries a named key.
bool is_named(const KeyEvent& key, NamedKey named) {
    return key.kind == KeyEvent::Kind::Named && key.named == named;
}

void note_input(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

// Replaces the whole text of a field and puts the caret after it.
void replace_field_text(TextField& field, std::string_view text) {
    // An anchor at 0 and a caret at the end select the entire old text, so the replacement leaves
    // none of it behind.
    field.anchor = 0;
    field.caret = field.text.size();
    (void)field.replace_range(text, false);
    // The size is read again because the text has just changed; equal caret and anchor leave
    // nothing selected.
    field.caret = field.anchor = field.clamp_to_char(field.text.size());
}

} // namespace

// Starting empties the search, so the first chord stands alone; stopping keeps the recorded label
// there as the search text. Both ways end with the focus in the search field, the only focus under
// which settings_page_key records chords.
void App::toggle_key_recording() {
    KeysPageState& page = keys_page;
    page.key_recording = !page.key_recording;
    if (page.key_recording) {
        replace_field_text(page.search, "");
        page.recorded_chord = false;
        page.keys_list_selection = 0;
        settings_page.scroll = 0;
    }
    focus = Focus::ShortcutsSearch;
    note_input(*this);
}

// The focus picks one of three key maps: the shortcuts search with its recorder, a settings field
// being edited, or the rows. The first two return for every key, so Space or an arrow typed there
// never acts on a row.
void settings_page_key(App& app, const KeyEvent& key, const std::string& text, bool ctrl) {
    bool shift = app.input_state.modifiers.shift;
    // In the shortcuts search this is consulted only after the recorder, so Ctrl+W pressed while
    // recording is recorded and does not close the page.
    bool close_keys = ctrl && (text == "w" || text == ",");
    if (app.focus == Focus::ShortcutsSearch) {
        KeysPageState& page = app.keys_page;
        KeyChord chord =
            KeyChord::from_key_event(key, platform::to_lower(text), key.location, app.input_state.modifiers);
        // A modifier alone gives no chord, so holding Ctrl on the way to Ctrl+K records nothing.
        // Such keys, Home and End too, go on to the field handling below even while recording.
        if (!chord.is_none()) {
            KeyLookup found =
                lookup_key_binding(key_bindings(), chord, KeyChord::none(), BindingContext::KeysPage);
            // Tested ahead of the recorder, so the shortcut that starts recording also stops it
            // and never records itself.
            if (found.kind == KeyLookup::Kind::Commands && found.count > 0 &&
                found.commands[0] == Command::RecordKeys) {
                app.toggle_key_recording();
                return;
            }
            // Only Escape without modifiers counts; Shift+Escape is recorded like other chords.
            bool plain_escape = chord == KeyChord::of_key(ChordKey::Esc, 0);
            if (page.key_recording) {
                if (plain_escape) {
                    // The recorded text stays, so the next Escape clears it and the one after
                    // closes the page.
                    page.key_recording = false;
                    app.focus = Focus::ShortcutsSearch;
                    note_input(app);
                    return;
                }
                // A second chord joins the first, as in a two-key binding;
                // a third starts over.
                std::string label = chord.label();
                TextField& field = page.search;
                // Ctrl+K then Ctrl+S gives "Ctrl+K Ctrl+S"; the space in it makes a third chord
                // replace both. Without the flag, the first label would be joined to the empty
                // field and start with a space.
                if (page.recorded_chord && field.text.find(' ') == std::string::npos)
                    label = field.text + ' ' + label;
                replace_field_text(field, label);
                page.recorded_chord = true;
                page.keys_list_selection = 0;
                app.settings_page.scroll = 0;
                app.needs_redraw = true;
                return;
            }
            if (plain_escape) {
                // The first Escape clears the search, the second leaves.
                if (page.search.text.empty()) {
                    app.close_settings_page();
                    return;
                }
                replace_field_text(page.search, "");
                app.field_changed();
                note_input(app);
                return;
            }
        }
        // Plain Tab is taken here without effect, so it does not reach text_field_shortcut.
        if (is_named(key, NamedKey::Tab)) {
            if (shift) app.move_settings_focus(false);
        } else if (is_named(key, NamedKey::ArrowDown)) {
            app.settings_scroll(-SETTINGS_ARROW_SCROLL);
        } else if (is_named(key, NamedKey::ArrowUp)) {
            app.settings_scroll(SETTINGS_ARROW_SCROLL);
        } else if (close_keys) {
            app.close_settings_page();
        } else if (ctrl && text == "v") {
            app.paste();
        } else {
            app.text_field_shortcut(key, text, ctrl);
        }
        return;
    }
    // Comes before the field branch, so these keys close the page even during a field edit.
    if (close_keys) {
        app.close_settings_page();
        return;
    }
    // Escape here ends the edit and not the page, and Left and Right go to the text field instead
    // of adjusting the row.
    if (app.focus == Focus::SettingsField) {
        if (is_named(key, NamedKey::Enter))
            app.commit_settings_field();
        else if (is_named(key, NamedKey::Tab))
            app.move_settings_focus(!shift);
        else if (is_named(key, NamedKey::Escape))
            app.end_settings_field_edit();
        else if (ctrl && text == "v")
            app.paste();
        else
            app.text_field_shortcut(key, text, ctrl);
        return;
    }
    // Rows answer to named keys alone; character keys are dropped.
    if (key.kind != KeyEvent::Kind::Named) return;
    switch (key.named) {
    case NamedKey::Enter:
    case NamedKey::Space:
        app.settings_activate_row();
        break;
    case NamedKey::Tab:
        app.move_settings_focus(!shift);
        break;
    case NamedKey::ArrowDown:
        app.move_settings_focus(true);
        break;
    case NamedKey::ArrowUp:
        app.move_settings_focus(false);
        break;
    case NamedKey::ArrowLeft:
        app.adjust_settings_row(false);
        break;
    case NamedKey::ArrowRight:
        app.adjust_settings_row(true);
        break;
    case NamedKey::Escape:
        app.close_settings_page();
        break;
    default:
        break;
    }
}

} // namespace zand::app
