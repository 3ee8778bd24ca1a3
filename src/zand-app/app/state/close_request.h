#pragma once
// What a close asks for, and the closes that wait for an answer or for work
// to end. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zand::app {

enum class CloseKind : uint8_t {
    Tabs = 0,
    LastWindow = 1,
    // A window while others stay open.
    WindowWhileOthersStay = 2,
    // The window's folder makes way for `folder`.
    SwitchFolder = 3,
    CloseFolder = 4,
};

struct CloseRequest {
    CloseKind kind = CloseKind::Tabs;
    // The documents of a close of tabs.
    std::vector<uint64_t> ids;
    // The folder a switch opens.
    std::optional<std::filesystem::path> folder;
};

// A close waiting for the answer to the save question, with the unsaved
// documents it asked about, in tab order.
struct UnsavedQuestion {
    CloseRequest request;
    std::vector<uint64_t> unsaved;
};

// A close that saves its documents one by one: what it asks for and the
// documents still to save, in tab order.
struct CloseStep {
    CloseRequest request;
    std::vector<uint64_t> ids;
};

// The file of a recently closed tab, reopened with its caret at its place
// in the strip.
struct ClosedTab {
    std::filesystem::path path;
    // The primary cursor's head when the tab closed, in chars.
    uint64_t caret = 0;
    // The tab's index when it closed.
    size_t index = 0;
};

// The closes that wait, one slot per stage: for the answer about unsaved
// documents, a save-as dialog, saves after formatting, or the answer about
// running terminal programs.
struct PendingClose {
    std::optional<UnsavedQuestion> unsaved_answer;
    std::optional<CloseStep> save_as_dialog;
    std::optional<CloseStep> saves_after_formatting;
    std::optional<CloseRequest> terminal_programs_answer;
};

} // namespace zand::app
