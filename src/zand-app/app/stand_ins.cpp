// The call record of the operations still to come.

#include "zand-app/app/stand_ins.h"

#include <algorithm>

namespace zand::app {

namespace {
std::string call_text(std::string_view name, std::initializer_list<int64_t> args) {
    std::string text(name);
    for (int64_t arg : args)
        text += " " + std::to_string(arg);
    return text;
}

// The record runs in the program too: it keeps the latest calls only, so a
// long session does not grow it without end.
constexpr size_t KEPT_CALLS = 1024;

void keep(std::vector<std::string>& calls, std::string call) {
    if (calls.size() >= KEPT_CALLS) calls.erase(calls.begin(), calls.begin() + KEPT_CALLS / 2);
    calls.push_back(std::move(call));
}
} // namespace

void StandIns::record(std::string_view name, std::initializer_list<int64_t> args) {
    keep(calls, call_text(name, args));
}

void StandIns::record(std::string_view name, std::string_view text) {
    keep(calls, std::string(name) + " " + std::string(text));
}

bool StandIns::called(std::string_view name) const {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.starts_with(name) && (call.size() == name.size() || call[name.size()] == ' ');
    });
}

bool StandIns::called(std::string_view name, std::initializer_list<int64_t> args) const {
    return std::find(calls.begin(), calls.end(), call_text(name, args)) != calls.end();
}

} // namespace zand::app
