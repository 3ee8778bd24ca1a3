// Navigation not built yet: each operation records its call
// (app/stand_ins.h) and changes nothing.

#include "zand-app/app/app.h"

namespace zand::app {

std::optional<std::pair<uint64_t, uint64_t>> App::identifier_range_at_caret() const {
    return std::nullopt;
}
std::optional<std::string> App::identifier_at_caret() {
    return std::nullopt;
}
void App::reveal_definition_target(const PendingPlace& place) {
    stand_ins.record("reveal_definition_target", {int64_t(place.line)});
}
void App::open_place(const navigation::Place& place, std::string_view) {
    stand_ins.record("open_place", {int64_t(place.line)});
}
void App::hint_definition_not_found(std::string_view, bool at_caret) {
    stand_ins.record("hint_definition_not_found", {at_caret});
}
void App::start_usages_search(std::string, uint64_t origin_line,
                              std::shared_ptr<const navigation::DefinitionMatcher>) {
    stand_ins.record("start_usages_search", {int64_t(origin_line)});
}
void App::start_place_search(std::shared_ptr<PlaceSearch>) {
    stand_ins.record("start_place_search");
}
void App::advance_place_search() {
    stand_ins.record("advance_place_search");
}
void App::open_places_popup(navigation::PlaceKind kind, std::string, std::vector<navigation::Place> places) {
    stand_ins.record("open_places_popup", {int64_t(kind), int64_t(places.size())});
}
std::string App::active_document_title() const {
    const editor::Document* doc = active_document();
    return doc ? doc->display_name() : std::string();
}

} // namespace zand::app
