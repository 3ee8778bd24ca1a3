#include "font_fixtures.h"

#include <cstdio>
#include <fstream>

namespace zand::render::test {

FontSlot loaded_slot(const std::filesystem::path& path, std::optional<std::string> postscript_name) {
    auto font = open_font(path, true, std::move(postscript_name));
    if (!font) {
        ADD_FAILURE() << path << " does not open";
        return MissingFont{};
    }
    return std::move(*font);
}

FontSlot pending_slot(std::vector<std::filesystem::path> candidates, std::optional<std::string> pattern) {
    PendingFont pending;
    for (auto& path : candidates)
        pending.candidates.push_back({std::move(path), std::nullopt});
    pending.pattern = std::move(pattern);
    return pending;
}

FontSetRef make_font_set(std::vector<FontSlot> slots, std::chrono::milliseconds fc_match_limit) {
    FontSetRef fonts = FontSet::create(std::move(slots), fc_match_limit);
    for (uint8_t r : {SLOT_MONOSPACE, SLOT_INTERFACE, SLOT_MATH})
        fonts->fill_ascii_table(r);
    return fonts;
}

FontSetRef dejavu_font_set() {
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
    slots.push_back(loaded_slot(dejavu("DejaVuSans.ttf")));
    slots.push_back(pending_slot({dejavu("DejaVuSansMono-Oblique.ttf")}));
    slots.push_back(MissingFont{});
    slots.push_back(pending_slot({NOTO_CJK}));
    slots.push_back(pending_slot({NOTO_EMOJI}));
    return make_font_set(std::move(slots));
}

void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

void link_to(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

std::optional<std::string> command_output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

} // namespace zand::render::test
