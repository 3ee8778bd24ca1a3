// The file-icon lookup every file row of every frame runs: 100,000 names
// drawn with a fixed seed from the icon tables' exact names, stems and
// extensions, in lower, capitalised and upper case, and names no table
// knows. Time is per name; the lookup should allocate only for names with
// capitals, and the counters show how often it did.

#include "count_allocations.h"

#include "zand-app/kit/file_icons.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

using namespace zand::app;

namespace {

constexpr const char* EXACT_NAMES[] = {
    "makefile",   "cmakelists.txt", "package.json",   "cargo.toml",     "cargo.lock",
    "go.sum",     ".gitignore",     ".gitattributes", "pyproject.toml", "gemfile",
    "yarn.lock",  "pnpm-lock.yaml", "codeowners",     "changelog",      "authors",
    "dockerfile", ".dockerignore",  "readme",         "license",        "notice",
    ".env",       ".env.local",     ".bashrc",        "compose.yaml",   "docker-compose.yml",
};

constexpr const char* EXTENSIONS[] = {
    "c",   "h",       "cpp",    "hpp",  "cs",   "go",   "js",   "jsx",     "ts",   "tsx", "kt",   "py",
    "rb",  "rs",      "swift",  "java", "html", "xml",  "css",  "scss",    "ex",   "hs",  "clj",  "proto",
    "zig", "graphql", "php",    "lua",  "r",    "fs",   "m",    "dart",    "asm",  "sh",  "bash", "ps1",
    "md",  "rst",     "txt",    "log",  "pdf",  "docx", "pptx", "diff",    "json", "yml", "yaml", "toml",
    "ini", "env",     "ignore", "lock", "pem",  "csv",  "sql",  "parquet", "so",   "png", "jpg",  "svg",
    "mp3", "mp4",     "ttf",    "zip",  "tar",  "gz",   "deb",
};

constexpr const char* UNKNOWN_EXTENSIONS[] = {"qqq", "bak", "orig", "tmp", "swp", "xyz1", ""};

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// 0 as it is, 1 capitalised (after a leading dot), 2 all upper case.
void set_case(std::string& name, size_t variant) {
    if (variant == 1) {
        size_t first = !name.empty() && name[0] == '.' ? 1 : 0;
        if (first < name.size()) name[first] = upper(name[first]);
    } else if (variant == 2) {
        for (char& c : name)
            c = upper(c);
    }
}

std::vector<std::string> names() {
    std::mt19937 random(45);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::string> out;
    out.reserve(100'000);
    while (out.size() < 100'000) {
        std::string name;
        switch (pick(4)) {
        case 0:
            name = EXACT_NAMES[pick(std::size(EXACT_NAMES))];
            break;
        case 1:
        case 2:
            name = "module_" + std::to_string(pick(1000)) + "." + EXTENSIONS[pick(std::size(EXTENSIONS))];
            break;
        default:
            name = "notes_" + std::to_string(pick(1000));
            if (const char* ext = UNKNOWN_EXTENSIONS[pick(std::size(UNKNOWN_EXTENSIONS))]; *ext)
                name += "." + std::string(ext);
            break;
        }
        // Half lower case, the rest capitalised or upper case.
        size_t variant = pick(4);
        set_case(name, variant < 2 ? 0 : variant - 1);
        out.push_back(std::move(name));
    }
    return out;
}

void BM_FileIconForName(benchmark::State& state) {
    const std::vector<std::string> all = names();
    size_t with_capitals = 0;
    for (const std::string& name : all)
        with_capitals += std::ranges::any_of(name, [](char c) { return c >= 'A' && c <= 'Z'; });
    uint64_t before = zand::bench::g_allocations.load();
    for (auto _ : state) {
        for (const std::string& name : all) {
            FileIcon icon = file_icon_for_name(name);
            benchmark::DoNotOptimize(icon);
        }
    }
    uint64_t allocations = zand::bench::g_allocations.load() - before;
    double looked_up = double(state.iterations()) * double(all.size());
    state.SetItemsProcessed(int64_t(looked_up));
    state.counters["ns_per_name"] =
        benchmark::Counter(looked_up, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_name"] = double(allocations) / looked_up;
    state.counters["names_with_capitals"] = double(with_capitals);
}

} // namespace

BENCHMARK(BM_FileIconForName)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
