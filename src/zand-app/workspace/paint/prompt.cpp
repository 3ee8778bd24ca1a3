// draw_top_bar_prompt: the one-line question box at the top of the editor
// area. A raised card with the kind's title on the left, its hint on the
// right and the prompt's field between them.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/state/file_dialog.h"
#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/frame/paint/overlay_layer.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/text_drawing.h"
#include "zand-app/kit/text_field_painting.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/kit/themes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-editor/document.h"
#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/open_folder.h"
#include "zand-platform/path_display.h"
#include "zand-platform/utf8.h"
#include "zand-render/canvas.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zand::app {

namespace {

constexpr uint8_t UI_FONT = render::SLOT_INTERFACE;
constexpr float CARD_RADIUS = 10;
constexpr float SHADOW_BLUR = 16;
constexpr float SHADOW_DROP = 4;
constexpr float TEXT_INSET = 14;
constexpr float FIELD_GAP = 10;
// A tag prompt names its commit by this many leading bytes of the id.
constexpr size_t SHORT_COMMIT = 7;

// title and hint own their strings, because some of them are formatted on the spot; placeholder is
// a view of text held elsewhere, so the struct is meant to be used up within the paint that built
// it.
struct PromptTexts {
    std::string title;
    std::string_view placeholder;
    std::string hint;
};

// Each kind returns from its own case except GoToLine, which breaks out to the texts below the
// switch. A new kind without a case would end up there too and be titled as a line jump.
PromptTexts prompt_texts(const App& app) {
    switch (app.prompt_kind.tag) {
    case PromptKind::Tag::StashMessage:
        return {std::string(ZAND_CACHED_MESSAGE("workspace-stash-title")),
                ZAND_CACHED_MESSAGE("workspace-stash-placeholder"),
                std::string(ZAND_CACHED_MESSAGE("workspace-stash-hint"))};
    case PromptKind::Tag::NewTag: {
        std::string_view commit = app.prompt_kind.commit;
        // The cut counts bytes and an id shorter than seven is taken whole. Should the cut split a
        // multi-byte character, the lossy conversion still hands the message valid UTF-8.
        std::string short_id = platform::utf8_lossy(commit.substr(0, std::min(commit.size(), SHORT_COMMIT)));
        return {
            std::string(ZAND_CACHED_MESSAGE("workspace-tag-title")), ZAND_CACHED_MESSAGE("workspace-tag-placeholder"),
            i18n::format_message_current("workspace-tag-hint", i18n::MessageArgs().set("commit", short_id))};
    }
    case PromptKind::Tag::SavePath:
    case PromptKind::Tag::OpenFile:
    case PromptKind::Tag::OpenFolder: {
        // The three path prompts share placeholder and hint, the hint naming the base folder;
        // their title is what tells them apart.
        const PromptKind::Tag tag = app.prompt_kind.tag;
        // Titled as the chooser it stands in for.
        const FileDialogKind kind = tag == PromptKind::Tag::SavePath   ? FileDialogKind::SaveAs
                                    : tag == PromptKind::Tag::OpenFile ? FileDialogKind::OpenFile
                                                                       : FileDialogKind::OpenFolder;
        return {file_dialog_title(kind), ZAND_CACHED_MESSAGE("workspace-path-prompt-placeholder"),
                i18n::format_message_current(
                    "workspace-path-prompt-hint",
                    i18n::MessageArgs().set("folder", platform::path_for_display(app.prompt_kind.base)))};
    }
    case PromptKind::Tag::GoToLine:
        break;
    }
    // With no active document the total is given as 0 instead of the prompt going without texts.
    const editor::Document* doc = app.active_document();
    const uint64_t lines = doc ? doc->text().len_lines() : 0;
    return {std::string(ZAND_CACHED_MESSAGE("workspace-goto-title")), ZAND_CACHED_MESSAGE("workspace-goto-placeholder"),
            i18n::format_message_current("workspace-goto-total", i18n::MessageArgs().set("count", lines))};
}

} // namespace

void draw_top_bar_prompt(App& app, render::Canvas& canvas, const render::Rect& box) {
    if (!app.prompt_field) return;
    const render::Theme& theme = *app.theme;
    // Shadow and ring both take this one shape, the box snapped to device pixels, so that they
    // meet the card along the same edge.
    const render::DeviceRoundedRect hole = render::snap_rounded_rect(box, canvas.scale, CARD_RADIUS);
    canvas.draw_shadow(box, theme.color(ThemeSlot::BoxShadow), hole, CARD_RADIUS, SHADOW_BLUR, SHADOW_DROP);
    // The ring is the box grown by one pixel on every side, with the radius grown by one as well
    // so its corners run parallel to the card's. A box 400 wide gives a ring 402 wide.
    canvas.fill_rounded_rect({box.x - 1, box.y - 1, std::max(box.width + 2, 0.0f), box.height + 2},
                             theme.color(ThemeSlot::BoxRing), hole, CARD_RADIUS + 1);
    canvas.fill_rect_in_clip(box, theme.color(ThemeSlot::PopupBackground),
                             {CARD_RADIUS, CARD_RADIUS, CARD_RADIUS, CARD_RADIUS}, canvas.clip);

    const PromptTexts texts = prompt_texts(app);
    const float size = app.fonts.ui_font_size, small = app.fonts.ui_font_size_small;
    const float middle = box.y + box.height / 2;

    // The hint gives way first: it never takes more than half the box.
    const ElidedText hint = elide_text(canvas, texts.hint, ElideMode::End, small, box.width / 2);
    // The hint is placed by its width after eliding. For a box at x 0 and 600 wide, a hint 120
    // wide starts at 600 - 14 - 120 = 466.
    const float hint_x =
        box.x + box.width - TEXT_INSET - canvas.fonts.text_width(UI_FONT, hint.view(), small);
    canvas.draw_text(UI_FONT, false, false, hint.view(), small, hint_x, ui_text_baseline(app, middle, small),
                     theme.color(ThemeSlot::TextDim), canvas.clip);
    // The title is drawn at full length, and the x where it ends decides where the field begins; a
    // longer translation therefore takes its room from the field.
    const float title_end = canvas.draw_text(UI_FONT, false, false, texts.title, size, box.x + TEXT_INSET,
                                             ui_text_baseline(app, middle, size),
                                             theme.color(ThemeSlot::TextSecondary), canvas.clip);

    const float field_x = title_end + FIELD_GAP;
    // The field gets what lies between title and hint, less a gap at both ends: a title ending at
    // 100 and a hint at 466 leave 466 - 10 - 110 = 346. When the two texts meet, the width stops
    // at zero instead of turning negative.
    const render::Rect field_rect{field_x, box.y, std::max(hint_x - FIELD_GAP - field_x, 0.0f), box.height};
    // Out of the window while painting, so the painter can take the window
    // and the field apart.
    TextField field = std::move(*app.prompt_field);
    // Until the field is moved back below, app.prompt_field still has a value but a moved-from
    // one. Nothing called in between may rely on it, and an early return here would lose what the
    // user typed.
    const std::optional<render::Rect> caret =
        draw_text_field(app, canvas, field_rect, field, texts.placeholder, app.focus == Focus::Prompt);
    app.prompt_field = std::move(field);
    // The input method's area is set just when the painter reports a caret; otherwise the value
    // already in the frame stays.
    if (caret) app.frame.ime_area = ImeArea{caret->x, caret->y, caret->width, caret->height};
}

} // namespace zand::app
