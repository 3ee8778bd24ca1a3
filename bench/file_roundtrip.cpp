// The whole-process side of bench/compare-files:
//   zand_file_roundtrip generate UTF8_OUT GB18030_OUT   the two inputs
//   zand_file_roundtrip load FILE                       load_file, as opening a tab does
//   zand_file_roundtrip save FILE OUT                   load, then save in the file's encoding
//   zand_file_roundtrip memory FILE                     the heap a loaded document holds
//   zand_file_roundtrip editorconfig PATH               the .editorconfig properties of PATH
//   zand_file_roundtrip start                           nothing: the cost of starting the program
#include "zand-editor/document.h"
#include "zand-editor/files/editorconfig.h"
#include "zand-editor/files/load_file.h"
#include "zand-editor/files/save_file.h"
#include "zand-platform/rope_slab.h"
#include "zand-platform/text_codecs.h"

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <string_view>

using namespace zand::editor;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "zand_file_roundtrip: %s\n", what.c_str());
    return 1;
}

// Lines of mixed Chinese and ASCII text, up to `bytes` of UTF-8 (the GB18030
// form is smaller: two bytes per Chinese char instead of three).
std::string sample_text(size_t bytes) {
    const std::string_view lines[] = {
        "这是一个用于测试文件读取和保存速度的中文段落，包含常见的汉字和标点符号。\n",
        "The quick brown fox jumps over the lazy dog; 敏捷的棕色狐狸跳过了懒狗。\n",
        "    for (int i = 0; i < count; ++i) total += values[i]; // 求和\n",
        "编辑器需要在不丢失任何内容的情况下打开和保存各种编码的文件。\n",
    };
    std::string text;
    text.reserve(bytes);
    for (size_t i = 0;; ++i) {
        std::string_view line = lines[i % 4];
        if (text.size() + line.size() > bytes) break;
        text += line;
    }
    return text;
}

bool write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4) {
        std::string text = sample_text(size_t(MAX_ROPE_FILE_BYTES));
        auto gb = zand::platform::encode_legacy(
            zand::platform::whatwg_encoding(zand::platform::WhatwgEncodingId::Gb18030), text);
        if (!gb || !write(argv[2], text) || !write(argv[3], *gb)) return fail("cannot write the inputs");
        return 0;
    }
    if ((mode == "load" || mode == "memory") && argc == 3) {
        // Leaves of a large text live in slabs outside the heap: both count.
        auto in_use = [] { return mallinfo2().uordblks + zand::platform::rope_slab_bytes(); };
        size_t before = in_use();
        auto loaded = load_file(argv[2], AllowBinary::No);
        if (!loaded) return fail(loaded.error().fmt());
        if (mode == "memory") {
            Document doc = Document::new_document(1, Rope());
            doc.install_loaded_text(std::move(*loaded));
            size_t held = in_use() - before;
            uint64_t utf8 = doc.text().rope() ? doc.text().rope()->len_bytes() : 0;
            std::printf(
                "%s: %s, %.1f MiB of UTF-8 text, the document holds %.1f MiB: %.2fx (goal: under 1.5x)\n",
                argv[2], doc.encoding.label().c_str(), double(utf8) / 1048576, double(held) / 1048576,
                utf8 ? double(held) / double(utf8) : 0.0);
        }
        return 0;
    }
    if (mode == "save" && argc == 4) {
        auto loaded = load_file(argv[2], AllowBinary::No);
        if (!loaded) return fail(loaded.error().fmt());
        auto saved = save_text_to_path(argv[3], loaded->text, loaded->encoding);
        if (!saved) return fail(saved.error().text());
        return 0;
    }
    if (mode == "start" && argc == 2) return 0;
    if (mode == "editorconfig" && argc == 3) {
        EditorConfigSettings s = editorconfig_for_path(argv[2]);
        if (s.indent_size && !s.indent_size->is_tab)
            std::printf("indent_size=%llu\n", (unsigned long long)s.indent_size->width);
        if (s.tab_width) std::printf("tab_width=%llu\n", (unsigned long long)*s.tab_width);
        return 0;
    }
    return fail("usage: generate UTF8 GB18030 | load FILE | memory FILE | save FILE OUT | editorconfig PATH");
}
