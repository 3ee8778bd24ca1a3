#pragma once
// One face of a font file, opened for drawing, and what names it: a
// candidate path with an optional PostScript name. Opening checks the file's
// header, picks the face (by PostScript name over the faces, then over the
// named instances of their `fvar` tables), refuses faces without glyph data
// and sets the variation coordinates. Every failure is an absent result.
//
// `FontFile::open` may run on any thread; the only shared state is the key
// counter (atomic). A `FontFile` never changes once opened and may move to
// another thread; its bytes are shared with the scaler faces made from it.

#include "zand-config/font_setting.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zand::render {

class FontIndex;

struct FontCandidate {
    // Used as given: not made absolute, not canonicalised.
    std::filesystem::path path;
    // The wanted face (name id 6); none for the file's first face.
    std::optional<std::string> postscript_name = std::nullopt;
    bool operator==(const FontCandidate&) const = default;
};

// A font file's whole contents: a read-only shared mapping of a file that
// root owns, or a buffer read from any other file (so that a user replacing
// or truncating their font while the editor runs cannot disturb drawing).
class FontBytes {
  public:
    static std::shared_ptr<const FontBytes> mapped(const void* address, size_t length);
    static std::shared_ptr<const FontBytes> owned(std::vector<uint8_t> bytes);
    ~FontBytes();
    FontBytes(const FontBytes&) = delete;
    FontBytes& operator=(const FontBytes&) = delete;

    std::span<const uint8_t> bytes() const { return {m_data, m_length}; }
    bool is_mapped() const { return m_mapped; }

  private:
    FontBytes() = default;
    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    bool m_mapped = false;
    std::vector<uint8_t> m_owned;
};

class FontFile {
  public:
    // None for a file that cannot be read, is no font, or whose chosen face
    // has no glyph data FreeType can draw from. `default_weight` sets a face
    // with a "wght" axis to weight 400 unless a named instance was asked for.
    static std::optional<FontFile> open(const FontCandidate& candidate, bool default_weight);

    // The same face over the same bytes under a fresh key.
    FontFile share() const;

    FontFile(FontFile&&) = default;
    FontFile& operator=(FontFile&&) = default;
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // Normalised F2Dot14 coordinates, one per `fvar` axis; empty for the
    // default instance.
    const std::vector<int16_t>& coords() const { return m_coords; }
    std::span<const uint8_t> data() const { return m_data->bytes(); }
    const std::shared_ptr<const FontBytes>& shared_data() const { return m_data; }
    // Unique to this opening within the process.
    uint64_t key() const { return m_key; }
    // The chosen face's table directory within `data`.
    uint32_t face_offset() const { return m_face_offset; }
    // The chosen face's position in its collection (0 for a single face).
    uint32_t face_index() const { return m_face_index; }

    // The family (name id 1) and PostScript (name id 6) names of the face.
    std::optional<std::string> family_name() const;
    std::optional<std::string> postscript_name() const;

  private:
    FontFile() = default;
    std::vector<int16_t> m_coords;
    std::shared_ptr<const FontBytes> m_data;
    uint64_t m_key = 0;
    uint32_t m_face_offset = 0;
    uint32_t m_face_index = 0;
};

// Whether the face's `fvar` table has an axis tagged "wght".
bool has_weight_axis(std::span<const uint8_t> data, uint32_t face_offset);

// A font file path that names a regular file (links followed), or a family
// name (trimmed of White_Space) that the index finds.
std::optional<FontCandidate> resolve_font_setting(const config::FontSetting& setting, FontIndex& index);
std::optional<FontCandidate> resolve_font_setting(const config::FontSetting& setting);

// What the settings page says of a font setting.
enum class FontSettingLoad : uint8_t {
    NotFound = 0,
    Unusable = 1,
    Loads = 2,
};
FontSettingLoad font_setting_loads(const config::FontSetting& setting, FontIndex& index);
FontSettingLoad font_setting_loads(const config::FontSetting& setting);

} // namespace zand::render
