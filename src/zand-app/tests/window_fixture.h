#pragma once
// What the window's tests share: a window without fonts on the in-memory
// shell, and one keyboard input written as a value.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-editor/document_list.h"
#include "zand-pty/wire_types.h"
#include "zand-render/window_renderer.h"
#include "zand-shell/fake_shell.h"
#include "zand-syntax/language.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace zand::app::test {

inline constexpr uint8_t C = CHORD_CTRL, S = CHORD_SHIFT, A = CHORD_ALT;

// Gives the app a window of 1280 × 820 with no fonts (rows of 18 px).
inline void give_window(shell::FakeShell& shell, App& app) {
    shell::WindowAttributes attributes;
    attributes.inner_size = {1280, 820};
    auto window = *shell.create_window(attributes);
    app.native_window = window;
    app.renderer.emplace(*render::WindowRenderer::create(window, render::Color{}, render::FontSet::create()));
    app.client_decorations = false;
}

// Appends a document holding `content` (at `path`, if any) as the active
// tab.
inline editor::Document& open_document(App& app, std::string_view content,
                                       std::optional<std::filesystem::path> path = std::nullopt) {
    editor::Document doc = editor::Document::new_document(++app.documents.last_id, platform::Rope(content));
    doc.path = std::move(path);
    app.documents.documents.push_back(std::move(doc));
    app.documents.active = app.documents.documents.size() - 1;
    return app.documents.documents.back();
}

// Appends a diff tab of `left` against `right` as the active tab. With a
// `follows` path its right side follows that file's document and has the
// keys.
inline editor::Document& open_diff_document(App& app, std::string_view left, std::string_view right,
                                            std::optional<std::filesystem::path> follows = std::nullopt) {
    const bool following = follows.has_value();
    editor::DiffView view = editor::DiffView::new_view(
        editor::TextSnapshot::new_snapshot("HEAD", left, std::nullopt, syntax::PLAIN_TEXT),
        editor::TextSnapshot::new_snapshot("Working Tree", right, std::move(follows), syntax::PLAIN_TEXT));
    view.right_focused = following;
    editor::Document& doc = open_document(app, "");
    doc.diff_tab = std::make_unique<editor::DiffTabState>(editor::DiffTabState{std::move(view)});
    return doc;
}

// One input: a named key or a character key with modifiers, or committed
// text.
struct In {
    std::variant<shell::NamedKey, char, std::string> what;
    uint8_t mods = 0;
};
inline In key(shell::NamedKey k, uint8_t mods = 0) {
    return {k, mods};
}
inline In chr(char c, uint8_t mods) {
    return {c, mods};
}
inline In text(std::string t) {
    return {std::move(t), 0};
}

// Tells the window of the input's modifiers when they changed and commits
// its text; gives back the key event for a key input.
inline std::optional<shell::KeyEvent> begin_input(App& app, const In& in) {
    shell::Modifiers m{bool(in.mods & S), bool(in.mods & C), bool(in.mods & A)};
    if (m != app.input_state.modifiers) app.handle_window_event(shell::ModifiersChanged{m});
    if (auto* t = std::get_if<std::string>(&in.what)) {
        app.handle_window_event(shell::ImeInput{shell::ImeInput::Kind::Commit, *t, std::nullopt});
        return std::nullopt;
    }
    shell::KeyEvent k;
    if (auto* named = std::get_if<shell::NamedKey>(&in.what)) {
        k.kind = shell::KeyEvent::Kind::Named;
        k.named = *named;
    } else {
        k.kind = shell::KeyEvent::Kind::Character;
        k.text = std::string(1, std::get<char>(in.what));
    }
    return k;
}

// Presses and releases a key input, or commits its text; the key event for
// a key input.
inline std::optional<shell::KeyEvent> send_input(App& app, const In& in) {
    std::optional<shell::KeyEvent> k = begin_input(app, in);
    if (!k) return k;
    app.handle_window_event(shell::KeyInput{*k, false});
    k->pressed = false;
    app.handle_window_event(shell::KeyInput{*k, false});
    return k;
}

// As if the last frame had painted tab `index` over the whole window (none:
// no tab anywhere), the strip's tabs `widths` wide.
inline void paint_tab_everywhere(App& app, std::optional<size_t> index, std::vector<float> widths = {}) {
    app.tab_strip.visible = {0, 0, 100'000, 100'000};
    app.tab_strip.records.clear();
    if (index) app.tab_strip.records.push_back({app.tab_strip.visible, {}, *index});
    app.tab_strip.tab_widths = std::move(widths);
}

} // namespace zand::app::test
