/*
 * Maps a file name to an icon without touching the disk. Two lists of names grouped by look are
 * flattened, sorted and indexed at compile time, and each table entry refers back to its group's
 * icon. A lookup lower-cases the name if it holds ASCII capitals, then tries container names,
 * exact names, a few stems, the .env prefix and last the extension; the first match wins, so that
 * order decides between overlapping rules. The comparisons are by exact byte, so the tables and
 * tests rely on the lower-casing done at the entry point.
 */
#include "zand-app/kit/file_icons.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace zand::app {

namespace {

using enum FileIconKind;

// Names of one look, separated by single spaces, all lower case.
struct IconGroup {
    // A list split over several literals needs the space at the end of each piece, or two names
    // join into one key. A doubled or leading space yields an empty name, which KeyTable::valid
    // rejects.
    std::string_view names;
    FileIcon icon;
};

// The fields are kind, badge text, dark-theme colour and light-theme colour, in the order of
// FileIcon.
constexpr FileIcon CONTAINER_ICON{Container, "", 0x5AA9E6, 0x1D63B8};
constexpr FileIcon README_ICON{Readme, "", 0x8FB3D9, 0x44709E};
// Used by the exact name groups as well as by the stem test, so authors and notice.txt look alike.
constexpr FileIcon NOTICE_ICON{Document, "", 0x8FB3D9, 0x44709E};
constexpr FileIcon LICENSE_ICON{License, "", 0xE0BD6A, 0x93700F};
constexpr FileIcon ENV_ICON{Env, "", 0xE0BD6A, 0x93700F};
// The answer when no rule matches.
constexpr FileIcon PLAIN_FILE_ICON{File, "", 0x9AA0AA, 0x6B707A};

// Whole names, matched before stems and extensions. The files that usually
// come without an extension (authors, owners, …) are here too: with one,
// their extension decides instead.
constexpr IconGroup EXACT_NAME_GROUPS[] = {
    {"go.sum package-lock.json poetry.lock uv.lock pipfile.lock gemfile.lock podfile.lock composer.lock "
     "yarn.lock "
     "bun.lockb cargo.lock flake.lock pnpm-lock.yaml bun.lock mix.lock",
     {Lock, "", 0x80858F, 0x8A8F99}},
    {".gitignore .gitconfig .gitattributes .gitmodules .git-blame-ignore-revs .gitkeep .mailmap",
     {Git, "", 0xF0806A, 0xC4442E}},
    {"makefile gnumakefile justfile rakefile brewfile procfile vagrantfile jenkinsfile cmakelists.txt",
     {Shell, "", 0x8CCB84, 0x3D7F35}},
    {"pipfile setup.py setup.cfg requirements.txt pyproject.toml", {Package, "", 0x6CA6E0, 0x2F6FB0}},
    {"go.mod go.work", {Package, "", 0x6CC4DC, 0x1C7F99}},
    {"pom.xml build.gradle build.gradle.kts composer.json", {Package, "", 0xB38BE6, 0x7246B5}},
    {"gemfile podfile", {Package, "", 0xE57373, 0xB23A3A}},
    {"package.json", {Package, "", 0xE57373, 0xC03A3A}},
    {"cargo.toml", {Package, "", 0xE79A6C, 0xB4551E}},
    {"authors changes history changelog contributing", NOTICE_ICON},
    {"owners codeowners", {List, "", 0x9AA0AA, 0x5F6570}},
};

// Keys carry no dot, because the lookup passes only the text after the last one: archive.tar.gz is
// found as gz. The order of the groups has no effect, as a key may occur only once in the list.
constexpr IconGroup EXTENSION_GROUPS[] = {
    {"c h", {Badge, "C", 0x8FA6D6, 0x4A65A0}},
    {"cpp hpp cxx hxx ino cc hh cu", {Badge, "C++", 0x8FA6D6, 0x4A65A0}},
    {"cs csx", {Badge, "C#", 0x9B8BE0, 0x5A47B0}},
    {"go", {Badge, "GO", 0x6CC4DC, 0x1C7F99}},
    {"js mjs cjs", {Badge, "JS", 0xE6C35C, 0x9A7A0E}},
    {"jsx", {Badge, "JS", 0x61D0EC, 0x0E8AA8}},
    {"ts mts cts", {Badge, "TS", 0x6C9FE0, 0x2D62B0}},
    {"tsx", {Badge, "TS", 0x61D0EC, 0x0E8AA8}},
    {"kt kts", {Badge, "KT", 0xB38BE6, 0x7246B5}},
    {"py pyi pyw pyx ipynb", {Badge, "PY", 0x6CA6E0, 0x2F6FB0}},
    {"rb erb gemspec rake", {Badge, "RB", 0xE57373, 0xB23A3A}},
    {"rs", {Badge, "RS", 0xE79A6C, 0xB4551E}},
    {"swift", {Badge, "SW", 0xF0845E, 0xC4441E}},
    {"java", {Java, "", 0xE08C5A, 0xA9521D}},
    {"html htm xhtml xml xsd xsl xslt wsdl xib storyboard vue svelte astro plist props targets csproj fsproj "
     "vbproj",
     {Code, "", 0xE68C66, 0xB04F24}},
    {"css scss sass less styl pcss tcl awk sed pl pm", {Code, "", 0x72A8E0, 0x2F68A8}},
    {"ex exs erl hrl hs lhs elm ml mli re res hcl nix tf tfvars groovy gradle scala sc gleam dhall bicep "
     "heex purs",
     {Code, "", 0xB38BE6, 0x7246B5}},
    {"clj cljs cljc edn scm rkt lisp el vim vimrc", {Code, "", 0x7CC38A, 0x2E8540}},
    {"proto capnp thrift fbs shader metal wgsl glsl hlsl frag vert", {Code, "", 0x5CC6B8, 0x16806F}},
    {"zig nim odin d v", {Code, "", 0xE0BD6A, 0x93700F}},
    {"graphql gql prisma", {Code, "", 0xE38AC0, 0xA83E7F}},
    {"php phtml", {Code, "", 0x8F9BD8, 0x4D5AA0}},
    {"lua luau", {Code, "", 0x6C8FE0, 0x2A4FB0}},
    {"r rmd jl", {Code, "", 0x7FA8D8, 0x3B6AA0}},
    {"fs fsx vb", {Code, "", 0x9B8BE0, 0x5A47B0}},
    {"m mm", {Code, "", 0x8FA6D6, 0x4A65A0}},
    {"dart", {Code, "", 0x5CB8E6, 0x1A78A8}},
    {"asm s sol cairo move", {Code, "", 0x9AA0AA, 0x5F6570}},
    {"sh bash zsh ksh csh fish nu mk cmake just bashrc zshrc profile zprofile bash_profile",
     {Shell, "", 0x8CCB84, 0x3D7F35}},
    {"ps1 psm1 psd1 bat cmd", {Shell, "", 0x72A8E0, 0x2F68A8}},
    {"md markdown mdx", {Markdown, "", 0x8FB3D9, 0x44709E}},
    {"rst adoc asciidoc org tex bib typ", {Document, "", 0x8FB3D9, 0x44709E}},
    {"txt text log out rtf nfo", {Document, "", 0x9AA0AA, 0x5F6570}},
    {"pdf", {Document, "", 0xE57373, 0xB23A3A}},
    {"doc docx odt pages epub", {Document, "", 0x72A8E0, 0x2F68A8}},
    {"ppt pptx odp key", {Document, "", 0xE68C66, 0xB04F24}},
    {"diff patch", {Document, "", 0x7CC38A, 0x2E8540}},
    {"json jsonc json5 jsonl ndjson geojson webmanifest", {Json, "", 0xE0BD6A, 0x93700F}},
    {"yml yaml", {Config, "", 0xE57373, 0xB23A3A}},
    {"toml", {Config, "", 0xD89A6A, 0x9A5A25}},
    {"ini cfg conf config properties editorconfig npmrc nvmrc yarnrc babelrc eslintrc prettierrc stylelintrc "
     "browserslistrc desktop service reg",
     {Config, "", 0x9AA0AA, 0x5F6570}},
    {"env", {Env, "", 0xE0BD6A, 0x93700F}},
    {"ignore npmignore eslintignore prettierignore keep", {List, "", 0x80858F, 0x8A8F99}},
    {"lock lockb", {Lock, "", 0x80858F, 0x8A8F99}},
    {"pem crt cer der p12 pfx pub asc gpg sig jks csr keystore", {Lock, "", 0xE0BD6A, 0x93700F}},
    {"csv tsv psv xls xlsx ods numbers", {Table, "", 0x7CC38A, 0x2E8540}},
    {"sql psql mysql pgsql db sqlite sqlite3 mdb duckdb", {Database, "", 0xE0BD6A, 0x93700F}},
    {"parquet feather arrow orc avro npy npz pkl pickle hdf5 h5", {Data, "", 0xE0BD6A, 0x93700F}},
    {"exe dll so dylib lib a o obj bin elf pdb dat node wasm class pyc pyo rlib rmeta",
     {Data, "", 0x9AA0AA, 0x5F6570}},
    {"png jpg jpe jpeg jfif gif bmp dib ico icns cur tif tiff psd raw cr2 nef dng tga exr hdr jxl qoi apng "
     "avif heic "
     "heif webp",
     {Image, "", 0xB38BE6, 0x7246B5}},
    {"svg svgz eps ai sketch fig xcf", {Image, "", 0xE0BD6A, 0x93700F}},
    {"mp3 wav aac m4a ogg oga aif aiff mid midi wma caf flac opus", {Audio, "", 0xE38AC0, 0xA83E7F}},
    {"mp4 m4v mov mkv avi wmv flv mpg mpeg 3gp ogv webm", {Video, "", 0xE57373, 0xB23A3A}},
    {"ttf otf ttc eot pfb woff woff2", {Font, "", 0xE57373, 0xB23A3A}},
    {"zip tar tgz gz bz2 tbz2 xz txz zst lz lz4 lzma 7z br rar cab jar war ear whl egg gem crate nupkg apk "
     "aab ipa "
     "xpi vsix deb rpm pkg snap appimage dmg iso img msi",
     {Archive, "", 0xC9A06A, 0x8A6420}},
};

// The keys longer than this are in no table; longer lookups stop at once.
constexpr size_t MAX_KEY_LEN = 31;

// Every name of a group list, sorted by length and then by bytes, with the
// range of each length, so a lookup searches only the keys of its own
// length. Built at compile time; a duplicate key or a key past MAX_KEY_LEN
// fails the static_asserts below.
// Byte order of two texts of one length. Keys are a few bytes long, where
// an inline loop beats a call to memcmp.
constexpr bool bytes_less(std::string_view a, std::string_view b) {
    // The first differing byte decides. The casts put bytes of 0x80 and up after ASCII even where
    // char is signed. Only a bounds the loop, so a shorter b would be read past its end.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    // Equal texts are not less than each other; find uses this to test for equality.
    return false;
}

// The keys of length n lie from starts[n] up to, not including, starts[n + 1]. The table only
// refers to the group list and its literals, so they must outlive it, as the constexpr arrays
// above do.
template <size_t COUNT> struct KeyTable {
    struct Key {
        std::string_view text;
        // An index into groups.
        uint8_t group = 0;
    };
    std::array<Key, COUNT> keys{};
    // Holds lengths 0 to 32, one past the longest key, so that the range of length 31 has an end
    // to read.
    std::array<uint16_t, MAX_KEY_LEN + 2> starts{};
    std::span<const IconGroup> groups;

    // Returns a pointer into the group list, or null if text is no key. The length picks the slice
    // and a binary search runs inside it: for "go" only two-letter keys are compared.
    constexpr const FileIcon* find(std::string_view text) const {
        // Without the upper limit a longer text would index past the end of starts.
        if (text.empty() || text.size() > MAX_KEY_LEN) return nullptr;
        auto first = keys.begin() + starts[text.size()];
        auto last = keys.begin() + starts[text.size() + 1];
        auto it = std::lower_bound(
            first, last, text, [](const Key& key, std::string_view t) { return bytes_less(key.text, t); });
        // lower_bound gives the first key not less than text. If text is not less than that key
        // either, the two are equal. The test against last comes first because last must not be
        // read.
        if (it == last || bytes_less(text, it->text)) return nullptr;
        return &groups[it->group].icon;
    }

    // Relies on the sort, which puts equal keys side by side, so comparing neighbours finds every
    // duplicate.
    constexpr bool valid() const {
        for (size_t i = 0; i < COUNT; ++i) {
            // find turns away such lengths, so a key like this could not be reached.
            if (keys[i].text.empty() || keys[i].text.size() > MAX_KEY_LEN) return false;
            if (i > 0 && keys[i].text == keys[i - 1].text) return false;
        }
        return true;
    }
};

// Calls f with each name and its group's index, in list order. Both the count and the fill go
// through here, so the table's size and its contents cannot disagree.
template <class F> constexpr void for_each_name(std::span<const IconGroup> groups, F&& f) {
    for (size_t g = 0; g < groups.size(); ++g) {
        std::string_view names = groups[g].names;
        while (!names.empty()) {
            // With no space left find gives npos, and min turns that into the length of the rest.
            size_t end = std::min(names.find(' '), names.size());
            f(names.substr(0, end), g);
            // end + 1 skips the space too; min covers the last name, which has no space after it.
            names.remove_prefix(std::min(end + 1, names.size()));
        }
    }
}

// Evaluated at compile time, since the result is a template argument of build_table.
constexpr size_t count_names(std::span<const IconGroup> groups) {
    size_t n = 0;
    for_each_name(groups, [&](std::string_view, size_t) { ++n; });
    return n;
}

// Fills, sorts and indexes, in that order, because the index pass needs sorted lengths. COUNT must
// be count_names of the same list.
template <size_t COUNT> constexpr KeyTable<COUNT> build_table(std::span<const IconGroup> groups) {
    KeyTable<COUNT> table;
    table.groups = groups;
    size_t n = 0;
    for_each_name(groups, [&](std::string_view name, size_t g) {
        table.keys[n++] = {name, static_cast<uint8_t>(g)};
    });
    // Length comes first, which keeps keys of one length together and means bytes_less sees only
    // texts of equal length.
    std::sort(table.keys.begin(), table.keys.end(), [](const auto& a, const auto& b) {
        return a.text.size() != b.text.size() ? a.text.size() < b.text.size() : bytes_less(a.text, b.text);
    });
    // starts[len] is the first key of that length or longer.
    size_t k = 0;
    // k only moves forward, so this is one pass over the keys. With key lengths 1, 1 and 3,
    // starts[2] and starts[3] are both 2 and starts[4] is 3, so length 2 gets an empty range.
    for (size_t len = 0; len < table.starts.size(); ++len) {
        while (k < COUNT && table.keys[k].text.size() < len)
            ++k;
        table.starts[len] = static_cast<uint16_t>(k);
    }
    return table;
}

constexpr auto EXACT_NAMES = build_table<count_names(EXACT_NAME_GROUPS)>(EXACT_NAME_GROUPS);
constexpr auto EXTENSIONS = build_table<count_names(EXTENSION_GROUPS)>(EXTENSION_GROUPS);
static_assert(EXACT_NAMES.valid(), "an exact file name is listed twice or is too long");
static_assert(EXTENSIONS.valid(), "an extension is listed twice or is too long");
// A group's index is kept in one byte; in a list of more than 256 groups it would wrap and yield
// another group's icon.
static_assert(std::size(EXTENSION_GROUPS) < 256 && std::size(EXACT_NAME_GROUPS) < 256);

// `stem` is the part of `name` before its first dot.
bool is_container_name(std::string_view name, std::string_view stem) {
    if (name == "dockerfile" || name == "containerfile" || name == ".dockerignore") return true;
    // Matches dockerfile.dev and api.dockerfile. Both affixes are 11 bytes long, so a shorter name
    // can hold neither.
    if (name.size() >= 11 && (name.starts_with("dockerfile.") || name.ends_with(".dockerfile"))) return true;
    // The stem ends at the first dot, so compose.override.yml matches too, while compose.json does
    // not.
    return (stem == "compose" || stem == "docker-compose") &&
           (name.ends_with(".yml") || name.ends_with(".yaml"));
}

// `name` is lower case.
FileIcon icon_for_lower_case_name(std::string_view name) {
    // Without a dot find gives npos and the stem is the whole name. A dot file has an empty stem,
    // so no stem test can match it.
    std::string_view stem = name.substr(0, name.find('.'));
    if (is_container_name(name, stem)) return CONTAINER_ICON;
    // Runs before the extension lookup, so package.json gets the package icon and not the JSON
    // one.
    if (const FileIcon* icon = EXACT_NAMES.find(name)) return *icon;

    // The stem tests disregard what follows the first dot: readme.md and readme get the same icon.
    if (stem == "readme") return README_ICON;
    if (stem == "notice") return NOTICE_ICON;
    if (stem == "license" || stem == "licence" || stem == "copying") return LICENSE_ICON;

    // A prefix test, so .env.local and .envrc match as well; prod.env is left to the extension
    // table.
    if (name.starts_with(".env")) return ENV_ICON;

    // A dot file without a further dot (.bashrc) is all extension; a name
    // without a dot is looked up whole.
    size_t dot = name.rfind('.');
    // main.test.ts gives ts. A name ending in a dot gives an empty text, for which find returns
    // null.
    std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (const FileIcon* icon = EXTENSIONS.find(extension)) return *icon;
    return PLAIN_FILE_ICON;
}

// Does not depend on the locale, and no byte of a multi-byte UTF-8 character falls in this range.
constexpr bool is_ascii_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
// Maps one byte to one byte, so the result is as long as the name.
constexpr char ascii_lower(char c) {
    return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

FileIcon file_icon_for_name(std::string_view name) {
    // A name without capitals is used in place. An empty name also goes this way and ends at the
    // plain icon.
    if (std::ranges::none_of(name, is_ascii_upper)) return icon_for_lower_case_name(name);
    // Most names fit the stack; only a long name with capitals allocates.
    constexpr size_t STACK_NAME_LEN = 256;
    if (name.size() <= STACK_NAME_LEN) {
        // Not initialised: the view below covers just the bytes that transform writes.
        std::array<char, STACK_NAME_LEN> lower;
        std::ranges::transform(name, lower.begin(), ascii_lower);
        return icon_for_lower_case_name(std::string_view(lower.data(), name.size()));
    }
    std::string lower(name);
    std::ranges::transform(lower, lower.begin(), ascii_lower);
    return icon_for_lower_case_name(lower);
}

} // namespace zand::app
