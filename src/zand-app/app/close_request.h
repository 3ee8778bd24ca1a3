#pragma once
// What a close asks for, and the closes that wait for an answer or for work
// to end. Main thread only.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zand::app {

enum class CloseKind : uint8_t {
    Tabs = 0,
    LastWindow = 1,
    // A window while others stay open.
    WindowWhileOthersStay = 2,
};

struct CloseRequest {
    CloseKind kind = CloseKind::Tabs;
};

// The question a close asked about unsaved documents it would discard: the
// documents as (id, version), the notice that asks, and whether a frame
// with that notice reached the screen. Only a close after the user could
// see the question is its answer.
struct CloseQuestion {
    std::vector<std::pair<uint64_t, uint64_t>> unsaved;
    uint64_t notice_serial = 0;
    bool presented = false;
};

// The closes that wait, one slot per stage: for the answer about unsaved
// documents, a save-as dialog, saves after formatting, or the answer about
// running terminal programs.
struct PendingClose {
    std::optional<CloseRequest> unsaved_answer;
    std::optional<CloseRequest> save_as_dialog;
    std::optional<CloseRequest> saves_after_formatting;
    std::optional<CloseRequest> terminal_programs_answer;
};

} // namespace zand::app
