#pragma once
// The messages a window shows for a few seconds without asking anything: an
// information notice, an error notice that may carry one button, and the
// editor hint beside the caret. Each slot holds one message at most, and a
// new one replaces the old at once. Also the snapshots of overlays that
// animate out as they close. Main thread only.

#include "zand-app/frame/state/closing_slots.h"
#include "zand-app/kit/animation.h"
#include "zand-render/geometry.h"
#include "zand-shell/shell.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zand::app {

// The one button an error notice may carry.
struct NoticeAction {
    // Opens the output of the tool that failed.
    struct ShowOutput {
        std::string output;
    };
    // Shows how to install the missing tools; the project files that say
    // how are looked for from `folder` (the document's) upwards.
    struct Install {
        std::vector<std::string> tools;
        std::optional<std::string> folder;
    };
    struct OpenSettings {};
    std::variant<ShowOutput, Install, OpenSettings> kind;
};

// The catalogue id of the button's label.
std::string_view notice_action_label_id(const NoticeAction& action);

// What a lasting information notice offers to do with a key; its banner
// names the key.
enum class NoticeOffer : uint8_t { Save };

struct InfoNotice {
    std::optional<std::string> text;
    // None: the notice stays until another replaces it.
    std::optional<shell::Instant> expiry;
    // A question's offer, answered by its key while the notice is shown.
    std::optional<NoticeOffer> offer;
    // Tells one showing from the next, so that a frame can say which notice
    // it put before the user.
    uint64_t serial = 0;
};

// An expired error notice kept while it slides away.
struct ClosingErrorNotice {
    std::string text;
    Animation closing;
    // The label of its button, in the current language; none without one.
    std::optional<std::string> action_label;
};

struct ErrorNotice {
    std::optional<std::string> text;
    std::optional<shell::Instant> expiry;
    // Restarted whenever a different text is shown.
    Animation appear;
    std::optional<NoticeAction> action;
    // The window's closing error notice: the last one, fading out.
    std::optional<ClosingErrorNotice> closing;
    // Where the painter put the notice's buttons.
    std::optional<render::Rect> action_button;
    std::optional<render::Rect> close_button;
    uint64_t serial = 0;
};

struct EditorHint {
    std::optional<std::string> text;
    std::optional<shell::Instant> expiry;
    Animation appear;
    // Set once the hint expired: it fades out and is dropped at the end.
    std::optional<Animation> closing;
    // The tab the hint belongs to, and the char offset it is shown beside.
    uint64_t document = 0;
    uint64_t anchor = 0;
};

struct Notices {
    static constexpr std::chrono::seconds INFO_DURATION{4};
    static constexpr std::chrono::seconds ERROR_DURATION{5};
    static constexpr std::chrono::seconds ACTION_ERROR_DURATION{10};
    static constexpr std::chrono::seconds HINT_DURATION{3};
    static constexpr std::chrono::milliseconds APPEAR{150};
    static constexpr std::chrono::milliseconds CLOSING{110};
    InfoNotice info;
    ErrorNotice error;
    EditorHint hint;
    uint64_t last_serial = 0;
    // The serials of the notices the frame being drawn painted.
    std::vector<uint64_t> painted;
};

// Where the hint's box goes, logical pixels. The box is the text's width
// plus 28 wide; it starts 20 px left of the anchor but ends at least 20 px
// inside the area's right edge and starts at least 8 px inside its left
// edge; it sits 42 px above the anchor line's top when that leaves 4 px
// below the area's top, else 8 px below the line.
struct HintBox {
    float x = 0, y = 0, width = 0;
    bool operator==(const HintBox&) const = default;
};
HintBox place_hint_box(const render::Rect& area, float anchor_x, float line_top, float line_bottom,
                       float text_width);

// The image of an overlay that animates out after it closed.
struct ClosingSnapshot {
    std::optional<std::vector<uint32_t>> image;
    // Released with the image unless `keep` is set.
    std::optional<std::vector<uint32_t>> second;
    shell::Instant started{};
    std::optional<std::chrono::nanoseconds> duration;
    uint8_t keep = 0;
    // The overlay's card in logical pixels, and where and at which scale
    // its image was captured.
    render::Rect rect{};
    render::DeviceRect device_rect{};
    float capture_scale = 0;
    // The last animation opened the overlay; the overlay was shown in the
    // last frame. Only a closed overlay animates out.
    bool opening = false;
    bool shown = false;
    // What lay under the overlay while its opening animation is painted:
    // captured before the overlay is painted and put back before its scaled
    // image is drawn. Reused from frame to frame.
    std::optional<std::vector<uint32_t>> background;
    render::DeviceRect background_rect{};
    float background_scale = 0;
};

// Releases the snapshot once its closing time is over; one without a
// duration at once. A shown overlay keeps its image (its next close animates
// it); the background goes with the animation that needed it.
void expire_closing_snapshot(ClosingSnapshot& slot, shell::Instant now);

} // namespace zand::app
