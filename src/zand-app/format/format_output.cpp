// The install hint and the buttons of the formatters' error notices.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/notices.h"
#include "zand-app/settings/state/model.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/format_message.h"
#include "zand-tools/install_hints.h"

namespace zand::app {

namespace {

// A text tab of its own name, reused when it is open already, brought
// before the user.
void show_named_text(App& app, std::string_view name, std::string_view text) {
    const size_t index = app.documents.set_named_text(name, text);
    app.activate_tab(index);
    app.focus = Focus::Editor;
    app.relayout();
    app.reveal_caret();
    app.needs_redraw = true;
}

} // namespace

void App::show_format_install_hint(std::span<const std::string> tool_names,
                                   const std::optional<std::string>& from_folder) {
    // Without a hint text no tab is opened and the focus stays where it was.
    std::optional<std::string> text = tools::install_hint_text(tool_names, from_folder, *format_tools());
    if (!text) return;
    show_named_text(*this, i18n::format_message_current("format-install-title"), *text);
}

void App::open_format_output() {
    // The action is moved into a local first: a second call finds none and does nothing, and the
    // output or tool names it carries stay alive while tabs are opened below. An error without an
    // action keeps its text on screen.
    std::optional<NoticeAction> action = std::exchange(notices.error.action, std::nullopt);
    if (!action) return;
    notices.error.text.reset();
    notices.error.expiry.reset();
    std::visit(
        [&](auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, NoticeAction::ShowOutput>) {
                show_named_text(*this, i18n::format_message_current("workspace-format-output-title"), kind.output);
            } else if constexpr (std::is_same_v<K, NoticeAction::OpenSettings>) {
                open_settings_page();
                select_settings_page(SettingsPage::Format);
            } else {
                // Takes whatever alternative is left, which is Install today. A further kind of
                // action needs its own branch above, or it must carry tools and folder to compile
                // here.
                show_format_install_hint(kind.tools, kind.folder);
            }
        },
        action->kind);
    needs_redraw = true;
}

} // namespace zand::app
