// The whole-process side of bench/compare-whole-file:
//   zand_whole_file generate DIR            the inputs: crlf.txt, indent.txt, gb18030.txt (16 MiB each)
//   zand_whole_file folder DIR COUNT        a folder DIR of COUNT small files in subfolders of 100
//   zand_whole_file eol FILE OUT            load, every break to LF as one undoable edit, save
//   zand_whole_file indent FILE OUT         load, indentation to spaces (w = 4) likewise, save
//   zand_whole_file reopen FILE             reread FILE as GB18030 through the reopen job
//   zand_whole_file paste SOURCE FOLDER     the file tree's paste of SOURCE into FOLDER
#include "zand-editor/document.h"
#include "zand-editor/files/file_jobs.h"
#include "zand-editor/files/load_file.h"
#include "zand-editor/files/save_file.h"
#include "zand-editor/whole_text_changes.h"
#include "zand-platform/text_codecs.h"
#include "zand-workspace/paste_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace zand;
using namespace zand::editor;

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "zand_whole_file: %s\n", what.c_str());
    return 1;
}

bool write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Source-like lines up to `bytes`, every break `eol`; `tabs` indents with
// tabs (and a tab and spaces), else with spaces.
std::string sample_lines(size_t bytes, std::string_view eol, bool tabs) {
    const std::string_view bodies[] = {
        "for (int i = 0; i < count; ++i) total += values[i]; // 求和",
        "if (total > limit) {",
        "return make_result(total, \"the quick brown fox\");",
        "}",
        "",
        "编辑器需要在不丢失任何内容的情况下打开和保存各种编码的文件。",
    };
    std::string text;
    text.reserve(bytes);
    for (size_t i = 0;; ++i) {
        std::string line;
        const size_t depth = i % 4;
        if (!bodies[i % 6].empty())
            line = tabs ? std::string(depth, '\t') + (i % 3 ? "" : "  ") : std::string(depth * 4, ' ');
        line += bodies[i % 6];
        line += eol;
        if (text.size() + line.size() > bytes) break;
        text += line;
    }
    return text;
}

int convert(const char* in, const char* out, bool indentation) {
    auto loaded = load_file(in, AllowBinary::No);
    if (!loaded) return fail("cannot load the input");
    Document doc = Document::new_document(1, Rope());
    doc.install_loaded_text(std::move(*loaded));
    const Rope* rope = doc.text().rope();
    if (!rope) return fail("the input is too large for a whole-text change");
    std::vector<core::TextChange> changes =
        indentation ? indentation_changes(*rope, 4, false) : line_ending_changes(*rope, core::LineEnding::Lf);
    if (!apply_whole_text_changes(doc, std::move(changes))) return fail("the edit failed");
    if (!indentation) doc.line_ending = core::LineEnding::Lf;
    auto saved = save_text_to_path(out, doc.text(), doc.encoding);
    if (!saved) return fail(saved.error().text());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 3) {
        const std::filesystem::path dir = argv[2];
        const size_t size = size_t(MAX_ROPE_FILE_BYTES);
        auto gb = platform::encode_legacy(platform::whatwg_encoding(platform::WhatwgEncodingId::Gb18030),
                                          sample_lines(size * 3 / 2, "\n", true));
        if (!gb) return fail("cannot encode GB18030");
        // Cut at a line's end within the reopen's limit.
        gb->resize(gb->rfind('\n', size - 1) + 1);
        if (!write(dir / "crlf.txt", sample_lines(size, "\r\n", false)) ||
            !write(dir / "indent.txt", sample_lines(size, "\n", true)) || !write(dir / "gb18030.txt", *gb))
            return fail("cannot write the inputs");
        return 0;
    }
    if (mode == "folder" && argc == 4) {
        const std::filesystem::path dir = argv[2];
        const size_t count = std::stoul(argv[3]);
        std::error_code error;
        for (size_t i = 0; i < count; ++i) {
            const std::filesystem::path sub = dir / ("d" + std::to_string(i / 100));
            if (i % 100 == 0) std::filesystem::create_directories(sub, error);
            // Sizes from 100 bytes to a few KiB, like a source tree's.
            const std::string body = sample_lines(100 + (i * 37) % 4000, "\n", false);
            if (error || !write(sub / ("f" + std::to_string(i) + ".txt"), body)) return fail("cannot write");
        }
        return 0;
    }
    if ((mode == "eol" || mode == "indent") && argc == 4) return convert(argv[2], argv[3], mode == "indent");
    if (mode == "reopen" && argc == 3) {
        auto [sender, receiver] = platform::make_channel<FileJobResult>();
        ReopenRequest request;
        request.sender = std::move(sender);
        request.document_id = 1;
        request.generation = 1;
        request.encoding = TextEncoding::legacy_of(platform::WhatwgEncodingId::Gb18030);
        request.path = argv[2];
        reopen_with_encoding_job(std::move(request));
        auto got = receiver.try_recv();
        if (!got.value) return fail("the job sent nothing");
        const auto& reopened = std::get<FileJobResult::Reopen>(got.value->outcome);
        if (!reopened.outcome) return fail("the reopen failed");
        if (reopened.outcome->encoding.tag != TextEncodingTag::Legacy)
            return fail("decoded with replacements");
        return 0;
    }
    if (mode == "paste" && argc == 4) {
        workspace::PasteEntriesIntoFolder paste = workspace::paste_entries_into_folder({argv[2]}, argv[3]);
        while (paste.next()) {
        }
        if (paste.failure()) return fail(paste.failure()->error.text());
        return 0;
    }
    return fail("usage: generate DIR | folder DIR COUNT | eol FILE OUT | indent FILE OUT | reopen FILE | "
                "paste SOURCE FOLDER");
}
