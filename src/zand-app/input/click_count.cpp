// Counting repeated presses: quick presses at one place count 1, 2, 3 and
// around again.

#include "zand-app/app/app.h"
#include "zand-app/input/state/input_state.h"

#include <cmath>

namespace zand::app {

namespace {
constexpr std::chrono::milliseconds REPEAT_INTERVAL{400};
constexpr float REPEAT_DISTANCE = 4;
} // namespace

uint8_t App::note_click(float x, float y) {
    ClickMemory& memory = input_state.click_memory;
    Instant now = shell::monotonic_now();
    // A clock that reads earlier than the last press still counts as quick.
    bool repeated = memory.at && now - *memory.at < REPEAT_INTERVAL &&
                    std::fabs(x - memory.x) < REPEAT_DISTANCE && std::fabs(y - memory.y) < REPEAT_DISTANCE;
    uint8_t count = repeated ? uint8_t(memory.count % 3 + 1) : 1;
    memory = ClickMemory{now, x, y, count};
    return count;
}

} // namespace zand::app
