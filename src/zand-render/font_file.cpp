/*
 * Turns a font setting or a candidate path into an opened face. A setting is resolved to a path,
 * directly or through the font index; opening then loads the bytes, picks a face, checks that it
 * can be drawn and fixes its variation coordinates. The resulting object holds its bytes through a
 * shared pointer, so sharing a face costs no second read, and it carries the key under which the
 * scaler caches its FreeType face.
 */
#include "zand-render/font_file.h"

#include "zand-config/white_space.h"
#include "zand-platform/fd_io.h"
#include "zand-render/font_index.h"
#include "zand-render/font_scaler.h"
#include "zand-render/sfnt.h"

#include <atomic>
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zand::render {

namespace {

// Starts at 1, so 0 stays the key of a FontFile that has not been filled in. Relaxed increments
// are enough because only uniqueness matters; no other data is published through the counter.
std::atomic<uint64_t> g_next_font_key{1};

// The whole file; a root-owned file mapped, any other read. The descriptor
// is closed before the bytes are parsed.
std::shared_ptr<const FontBytes> read_font_bytes(const std::filesystem::path& path) {
    auto fd = platform::open_regular_file(path);
    if (!fd) return nullptr;
    struct stat st;
    if (::fstat(fd->get(), &st) != 0) return nullptr;
    if (st.st_uid == 0) {
        // mmap refuses a length of zero, so an empty file stops here. The mapping outlives the
        // descriptor, which closes on return.
        if (st.st_size <= 0) return nullptr;
        void* address = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd->get(), 0);
        if (address == MAP_FAILED) return nullptr;
        return FontBytes::mapped(address, size_t(st.st_size));
    }
    std::vector<uint8_t> bytes;
    // The size is only a hint for the reservation. The loop below reads to end of file, so a file
    // that grew or shrank since fstat is still taken as it is read.
    bytes.reserve(st.st_size > 0 ? size_t(st.st_size) : 0);
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd->get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return FontBytes::owned(std::move(bytes));
}

// A `glyf` table inside the data, or one of the other glyph sources.
bool has_glyph_data(sfnt::Bytes data, uint32_t face_offset) {
    if (sfnt::table_bytes(data, face_offset, sfnt::tag("glyf"))) return true;
    for (uint32_t t : {sfnt::tag("CFF "), sfnt::tag("CFF2"), sfnt::tag("sbix"), sfnt::tag("CBDT")})
        if (sfnt::find_table(data, face_offset, t)) return true;
    return false;
}

struct FaceChoice {
    uint32_t index = 0;
    // The named instance's user coordinates, when one was chosen.
    std::optional<std::vector<double>> instance;
};

FaceChoice choose_face(sfnt::Bytes data, const std::vector<uint32_t>& offsets, const std::string& wanted) {
    // Two passes, so that a face's own name in a later face wins over a named instance in an
    // earlier one. The index counts skipped faces too: if face 0 has a bad signature and face 2
    // matches, the result is 2, the position FreeType expects.
    for (uint32_t i = 0; i < offsets.size(); ++i) {
        if (!sfnt::is_face_signature(data, offsets[i])) continue;
        if (sfnt::name_text(data, offsets[i], sfnt::NAME_POSTSCRIPT) == wanted) return {i, std::nullopt};
    }
    for (uint32_t i = 0; i < offsets.size(); ++i) {
        if (!sfnt::is_face_signature(data, offsets[i])) continue;
        auto fvar = sfnt::read_fvar(data, offsets[i]);
        if (!fvar) continue;
        for (const sfnt::NamedInstance& instance : fvar->instances) {
            if (!instance.postscript_name_id) continue;
            if (sfnt::name_text(data, offsets[i], *instance.postscript_name_id) == wanted)
                return {i, instance.coords};
        }
    }
    // An unknown name is not an error: the default choice is face 0 without an instance.
    return {};
}

} // namespace

std::shared_ptr<const FontBytes> FontBytes::mapped(const void* address, size_t length) {
    std::shared_ptr<FontBytes> bytes(new FontBytes());
    bytes->m_data = static_cast<const uint8_t*>(address);
    bytes->m_length = length;
    bytes->m_mapped = true;
    return bytes;
}

std::shared_ptr<const FontBytes> FontBytes::owned(std::vector<uint8_t> data) {
    std::shared_ptr<FontBytes> bytes(new FontBytes());
    bytes->m_owned = std::move(data);
    // Taken after the move, since the pointer must refer to the member's own buffer. Copying is
    // deleted, so the two cannot come apart.
    bytes->m_data = bytes->m_owned.data();
    bytes->m_length = bytes->m_owned.size();
    return bytes;
}

FontBytes::~FontBytes() {
    if (m_mapped) ::munmap(const_cast<uint8_t*>(m_data), m_length);
}

std::optional<FontFile> FontFile::open(const FontCandidate& candidate, bool default_weight) {
    std::shared_ptr<const FontBytes> bytes = read_font_bytes(candidate.path);
    if (!bytes) return std::nullopt;
    sfnt::Bytes data = bytes->bytes();
    auto offsets = sfnt::face_offsets(data);
    if (!offsets) return std::nullopt;
    FaceChoice choice;
    if (candidate.postscript_name) choice = choose_face(data, *offsets, *candidate.postscript_name);
    uint32_t face_offset = (*offsets)[choice.index];
    if (!has_glyph_data(data, face_offset)) return std::nullopt;
    // Tries the face in a throwaway FreeType library, so a file FreeType cannot open is refused
    // here and not at the first drawing.
    if (!scaler_accepts(data, choice.index)) return std::nullopt;

    FontFile font;
    // A named instance takes precedence over `default_weight`. If neither branch applies, the
    // coordinates stay empty.
    if (choice.instance) {
        if (auto fvar = sfnt::read_fvar(data, face_offset))
            font.m_coords = sfnt::normalize_coords(data, face_offset, *fvar, *choice.instance);
    } else if (default_weight && has_weight_axis(data, face_offset)) {
        if (auto fvar = sfnt::read_fvar(data, face_offset)) {
            // Every axis at its default, "wght" at 400.
            std::vector<double> user;
            for (const sfnt::Axis& axis : fvar->axes)
                user.push_back(axis.tag == sfnt::tag("wght") ? 400.0 : axis.def);
            font.m_coords = sfnt::normalize_coords(data, face_offset, *fvar, user);
        }
    }
    font.m_data = std::move(bytes);
    font.m_key = g_next_font_key.fetch_add(1, std::memory_order_relaxed);
    font.m_face_offset = face_offset;
    font.m_face_index = choice.index;
    return font;
}

// The fresh key makes ScalerContext::face build a separate FreeType face for the copy, while both
// keep the same bytes alive.
FontFile FontFile::share() const {
    FontFile font;
    font.m_coords = m_coords;
    font.m_data = m_data;
    font.m_key = g_next_font_key.fetch_add(1, std::memory_order_relaxed);
    font.m_face_offset = m_face_offset;
    font.m_face_index = m_face_index;
    return font;
}

std::optional<std::string> FontFile::family_name() const {
    return sfnt::name_text(data(), m_face_offset, sfnt::NAME_FAMILY);
}

std::optional<std::string> FontFile::postscript_name() const {
    return sfnt::name_text(data(), m_face_offset, sfnt::NAME_POSTSCRIPT);
}

bool has_weight_axis(std::span<const uint8_t> data, uint32_t face_offset) {
    auto fvar = sfnt::read_fvar(data, face_offset);
    if (!fvar) return false;
    for (const sfnt::Axis& axis : fvar->axes)
        if (axis.tag == sfnt::tag("wght")) return true;
    return false;
}

std::optional<FontCandidate> resolve_font_setting(const config::FontSetting& setting, FontIndex& index) {
    if (setting.kind == config::FontSetting::Kind::FontFile) {
        std::error_code ec;
        // The error_code overload reports a failed lookup as false instead of throwing.
        if (!std::filesystem::is_regular_file(setting.text, ec)) return std::nullopt;
        return FontCandidate{setting.text, std::nullopt};
    }
    auto path = index.find_font_by_name(config::trim_white_space(setting.text));
    if (!path) return std::nullopt;
    // No PostScript name is passed on, so opening takes the file's first face and `default_weight`
    // can take effect.
    return FontCandidate{std::move(*path), std::nullopt};
}

std::optional<FontCandidate> resolve_font_setting(const config::FontSetting& setting) {
    return resolve_font_setting(setting, process_font_index());
}

FontSettingLoad font_setting_loads(const config::FontSetting& setting, FontIndex& index) {
    auto candidate = resolve_font_setting(setting, index);
    if (!candidate) return FontSettingLoad::NotFound;
    // Performs a complete open and drops the result, so the answer covers reading, face choice and
    // FreeType's acceptance alike.
    return FontFile::open(*candidate, true) ? FontSettingLoad::Loads : FontSettingLoad::Unusable;
}

FontSettingLoad font_setting_loads(const config::FontSetting& setting) {
    return font_setting_loads(setting, process_font_index());
}

} // namespace zand::render
