#pragma once
// The shortcuts page of the settings: its search field, which can record
// the chords typed into it, and the selected row of its list. Main thread
// only.

#include "zand-app/kit/text_field.h"

#include <cstdint>

namespace zand::app {

struct KeysPageState {
    TextField search;
    // Chords typed into the search field become its text instead of acting.
    bool key_recording = false;
    // The search field holds a recorded chord, so that a second chord joins it.
    bool recorded_chord = false;
    // The selected row of the list; back to the top whenever the search
    // changes.
    uint32_t keys_list_selection = 0;
};

} // namespace zand::app
