/*
 * Builds what the font tests share: slots and font sets from files, small file and command
 * helpers, and two objects that take over PATH to control which fc-match is found. The fake writes
 * a shell script that logs its arguments and input to files in its own folder and prints prepared
 * answers; the test reads those files back through the object. PATH and the folder belong to the
 * object, so objects that overlap must be destroyed in reverse order, as locals are. PATH is
 * shared by the process, so none of this suits tests that run side by side in one process.
 */
#include "font_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zand::render::test {

// A font that does not open is recorded as a test failure, and MissingFont is returned so the
// caller can still finish building its set.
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

// The vector is in slot order. The ASCII tables of the monospace, interface and math slots are
// filled here because FontSet::create is followed by no other step that would do it for a test.
FontSetRef make_font_set(std::vector<FontSlot> slots, std::chrono::milliseconds fc_match_limit) {
    FontSetRef fonts = FontSet::create(std::move(slots), fc_match_limit);
    for (uint8_t r : {SLOT_MONOSPACE, SLOT_INTERFACE, SLOT_MATH})
        fonts->fill_ascii_table(r);
    return fonts;
}

// GCC 12 under TSan takes the vectors of a moved font slot's other alternatives for uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
FontSetRef dejavu_font_set() {
    std::vector<FontSlot> slots;
    slots.push_back(loaded_slot(dejavu("DejaVuSansMono.ttf")));
    slots.push_back(loaded_slot(dejavu("DejaVuSans.ttf")));
    slots.push_back(pending_slot({dejavu("DejaVuSansMono-Oblique.ttf")}));
    slots.push_back(MissingFont{});
    // The Noto fonts stay pending so that a machine without them can still build this set;
    // loaded_slot would record a failure.
    slots.push_back(pending_slot({NOTO_CJK}));
    slots.push_back(pending_slot({NOTO_EMOJI}));
    return make_font_set(std::move(slots));
}
#pragma GCC diagnostic pop

// Creates missing parent folders and replaces old content, so a test can reuse one path for many
// cases.
void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

void link_to(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

// Runs the command through sh and collects its standard output up to the end. Any exit status but
// zero gives nullopt and drops the output, and pclose also reaps the child.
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

namespace zand::render::test {

namespace {

std::filesystem::path make_temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zand-fc-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards `pattern` is the name of the new folder.
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp";
    return pattern;
}

std::optional<std::string> swap_path(const std::string& value) {
    std::optional<std::string> old;
    // Copied before setenv, which may invalidate the pointer. An unset PATH stays nullopt, so that
    // restore_path removes the variable again and does not leave it empty.
    if (const char* p = std::getenv("PATH")) old = p;
    ::setenv("PATH", value.c_str(), 1);
    return old;
}

void restore_path(const std::optional<std::string>& old) {
    if (old)
        ::setenv("PATH", old->c_str(), 1);
    else
        ::unsetenv("PATH");
}

// Single quotes for sh.
std::string sh_quote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

FakeFcMatch::FakeFcMatch(std::vector<Answer> answers, bool alone) : m_dir(make_temp_folder()) {
    std::string script = "#!/bin/sh\n";
    // Discovery runs several fc-match at once: each call's record is built
    // apart and appended in one write, so records never interleave.
    std::string record = sh_quote((m_dir / "record.").string()) + "$$";
    // Each argument ends in a NUL, which no argument can contain, so line feeds within the format
    // string survive. The shell's pid in the record's name keeps runs at the same time apart.
    script += "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + record + "\n";
    script += "printf '\\n' >> " + record + "\n";
    // Programs are called by full path because with `alone` the PATH has no folder but the fake's.
    script += "/bin/cat " + record + " >> " + sh_quote((m_dir / "log").string()) + "\n";
    script += "/bin/rm -f " + record + "\n";
    // Reads until end of file, so a caller that left standard input open would be stuck here.
    script += "/bin/cat >> " + sh_quote((m_dir / "stdin").string()) + "\n";
    // The third argument is the pattern, after --format and the format itself.
    script += "case \"$3\" in\n";
    for (const Answer& a : answers) {
        script += "  " + sh_quote(a.pattern) + ")\n";
        // exec makes the shell itself become the sleep, so killing that one process leaves nothing
        // running.
        if (a.hang) script += "    exec /bin/sleep 1000\n";
        // Goes through %s so that percent signs in an answer are printed as they are and no line
        // feed is added.
        script += "    printf '%s' " + sh_quote(a.output) + "\n";
        script += "    exit " + std::to_string(a.status) + ";;\n";
    }
    script += "esac\nexit 1\n";
    write_file(m_dir / "fc-match", script);
    write_file(m_dir / "log", "");
    write_file(m_dir / "stdin", "");
    std::filesystem::permissions(m_dir / "fc-match", std::filesystem::perms::owner_all);
    // Switched last, once the script is complete and executable. The folder comes first so that
    // the fake wins over an installed fc-match.
    m_old_path = swap_path(alone ? m_dir.string() : m_dir.string() + ":/usr/bin:/bin");
}

FakeFcMatch::~FakeFcMatch() {
    // PATH goes back before the folder it points to is removed. The error code keeps remove_all
    // from throwing out of the destructor.
    restore_path(m_old_path);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::vector<std::vector<std::string>> FakeFcMatch::calls() const {
    std::ifstream in(m_dir / "log", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> args;
    std::string arg;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(std::move(arg));
            // A string that was moved from has no specified content. It must be empty here,
            // because a line feed ends a call only when no argument has begun; one inside an
            // argument is kept as text.
            arg.clear();
        } else if (c == '\n' && arg.empty()) {
            calls.push_back(std::move(args));
            args.clear();
        } else {
            arg += c;
        }
    }
    return calls;
}

// The script appends, so this is the input of all runs together.
std::string FakeFcMatch::stdin_copy() const {
    std::ifstream in(m_dir / "stdin", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// PATH becomes a single empty folder, so no program can be found by its bare name while this
// object lives, fc-match included.
NoFcMatch::NoFcMatch() : m_dir(make_temp_folder()) {
    m_old_path = swap_path(m_dir.string());
}

NoFcMatch::~NoFcMatch() {
    restore_path(m_old_path);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

} // namespace zand::render::test
