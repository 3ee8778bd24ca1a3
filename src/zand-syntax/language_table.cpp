// The language records: file matching, comments, strings, word chars,
// indentation and flags of every language the editor colours. Pure constant
// data; the lookups over it live in language.cpp.

#include "zand-syntax/keywords.h"
#include "zand-syntax/language.h"

namespace zand::syntax {

namespace {

using W = std::string_view;

// clang-format off

// python
constexpr W PYTHON_EXTENSIONS[] = {"py", "pyi", "pyw", "bzl", "star"};
// Compared whole and with case, so "build" does not match. The dotted names need listing too,
// because "bazel" is no extension in this table.
constexpr W PYTHON_FILE_NAMES[] = {
    "SConstruct", "SConscript", "BUILD", "BUILD.bazel", "WORKSPACE", "WORKSPACE.bazel", "MODULE.bazel",
    "BUCK",
};
// language_for_file strips trailing digits and dots before it compares, so pypy3 arrives as
// "pypy". An entry that ended in a digit could never match.
constexpr W PYTHON_INTERPRETERS[] = {"python", "pypy"};
// The record has no block comments, so this is Python's one comment form; triple-quoted text is
// handled as a string.
constexpr W PYTHON_LINE_COMMENTS[] = {"#"};
// Each order and case is spelled out: two forms of r alone, eight of r with b and eight of r with
// f. A plain b is absent because such a string still has escapes.
constexpr W PYTHON_RAW_STRING_PREFIXES[] = {
    "r", "R", "rb", "rB", "Rb", "RB", "br", "bR", "Br", "BR", "rf", "fr", "Rf", "fR", "rF", "Fr", "RF", "FR",
};
// The list is not empty, so braces in an unprefixed string stay text. The eight r-with-f forms
// also stand in the raw list: those strings are raw and interpolate.
constexpr W PYTHON_INTERPOLATION_PREFIXES[] = {
    "f", "F", "rf", "fr", "Rf", "fR", "rF", "Fr", "RF", "FR", "t", "T",
};
// rust
constexpr W RUST_EXTENSIONS[] = {"rs"};
// Doc comments written /// or //! begin with the same two chars and need no entry of their own.
constexpr W RUST_LINE_COMMENTS[] = {"//"};
constexpr BlockComment RUST_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// typescript
constexpr W TYPESCRIPT_EXTENSIONS[] = {"ts", "tsx", "mts", "cts"};
// "tsx" is also one of the extensions above. The two lists are searched at different times: this
// one only for a "#!" line, after the file name has matched nothing.
constexpr W TYPESCRIPT_INTERPRETERS[] = {"ts-node", "tsx"};
// Held apart from JavaScript's equal list, so each record can change without the other.
constexpr W TYPESCRIPT_LINE_COMMENTS[] = {"//"};
constexpr BlockComment TYPESCRIPT_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// javascript
constexpr W JAVASCRIPT_EXTENSIONS[] = {"js", "mjs", "cjs", "jsx"};
// Whole names are compared, so "node" does not cover "nodejs". For "#!/usr/bin/env -S deno run"
// the option is skipped, "deno" is looked up here and "run" is not read.
constexpr W JAVASCRIPT_INTERPRETERS[] = {"node", "nodejs", "deno", "bun"};
// Slashes also open regex literals in this language (regex_literals is set), but an empty regex
// cannot be written as //, so the marker is unambiguous.
constexpr W JAVASCRIPT_LINE_COMMENTS[] = {"//"};
constexpr BlockComment JAVASCRIPT_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// go
constexpr W GO_EXTENSIONS[] = {"go"};
// The first entry is the one comment toggling inserts, so a further marker would belong after it.
constexpr W GO_LINE_COMMENTS[] = {"//"};
// Go comments do not nest and the record leaves the nesting flag unset.
constexpr BlockComment GO_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// c
constexpr W C_EXTENSIONS[] = {"c", "h"};
// A single marker serves both .c and .h files, since C is the record that lists "h".
constexpr W C_LINE_COMMENTS[] = {"//"};
constexpr BlockComment C_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// cpp
constexpr W CPP_EXTENSIONS[] = {
    "cc", "cpp", "cxx", "c++", "hpp", "hh", "hxx", "h++", "inl", "ipp", "tpp", "ixx", "cppm", "cu", "cuh",
    "ino",
};
// The same marker as C. Headers named .h take C's record instead, because "h" is not among the
// extensions above.
constexpr W CPP_LINE_COMMENTS[] = {"//"};
constexpr BlockComment CPP_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// objective-c
constexpr W OBJECTIVE_C_EXTENSIONS[] = {"m"};
// Used for .m files; .mm files have a record and lists of their own.
constexpr W OBJECTIVE_C_LINE_COMMENTS[] = {"//"};
// The pair is the same as in C, and so is the lack of nesting.
constexpr BlockComment OBJECTIVE_C_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// objective-cpp
constexpr W OBJECTIVE_CPP_EXTENSIONS[] = {"mm"};
// Kept separate from Objective-C because the two records differ, for one in raw strings, which are
// set here in the C++ style.
constexpr W OBJECTIVE_CPP_LINE_COMMENTS[] = {"//"};
// No nesting here either, in line with the C and C++ records.
constexpr BlockComment OBJECTIVE_CPP_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// java
constexpr W JAVA_EXTENSIONS[] = {"java"};
constexpr W JAVA_LINE_COMMENTS[] = {"//"};
// Java does not nest comments, unlike Kotlin and Scala, whose records set nested_block_comments.
constexpr BlockComment JAVA_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// kotlin
constexpr W KOTLIN_EXTENSIONS[] = {"kt", "kts"};
// Reached by a script without a known file name, such as one that starts with "#!/usr/bin/env
// kotlin".
constexpr W KOTLIN_INTERPRETERS[] = {"kotlin", "kscript"};
// A "#!" first line is not covered by this marker; language_for_file reads that line only to
// choose the language.
constexpr W KOTLIN_LINE_COMMENTS[] = {"//"};
constexpr BlockComment KOTLIN_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// swift
constexpr W SWIFT_EXTENSIONS[] = {"swift"};
// The same word serves as extension and as interpreter. A versioned program such as swift5 is
// trimmed to "swift" before the search.
constexpr W SWIFT_INTERPRETERS[] = {"swift"};
// Swift's /// doc comments share these first two chars.
constexpr W SWIFT_LINE_COMMENTS[] = {"//"};
// Used with nested_block_comments, so code that already holds a comment can be commented out as
// one block.
constexpr BlockComment SWIFT_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// scala
constexpr W SCALA_EXTENSIONS[] = {"scala", "sc"};
// For an extensionless script whose first line names scala, with or without a path or env in
// front.
constexpr W SCALA_INTERPRETERS[] = {"scala"};
// Block comments have their own pair below; this marker runs to the end of the line.
constexpr W SCALA_LINE_COMMENTS[] = {"//"};
// In raw"a\nb" the backslash is plain text. This list turns escapes off and says nothing about
// interpolation.
constexpr W SCALA_RAW_STRING_PREFIXES[] = {"raw"};
// "raw" appears here as well as in the raw list, because raw"$x" still substitutes x. A string
// without one of these prefixes does not interpolate: "${x}" is literal text.
constexpr W SCALA_INTERPOLATION_PREFIXES[] = {"s", "f", "raw"};
// Scala nests comments, so the record sets the flag that makes the matching closer count and not
// the first one.
constexpr BlockComment SCALA_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// groovy
constexpr W GROOVY_EXTENSIONS[] = {"groovy", "gradle"};
// The name has no dot, so the extension pass would return PLAIN_TEXT for it.
constexpr W GROOVY_FILE_NAMES[] = {"Jenkinsfile"};
// The final dot is part of the prefix: Jenkinsfile.release matches and Jenkinsfiles does not.
// Prefixes are tried before extensions, so Jenkinsfile.yaml is Groovy too.
constexpr W GROOVY_FILE_NAME_PREFIXES[] = {"Jenkinsfile."};
// Compared with the last path component, so /opt/groovy/bin/groovy also gives "groovy".
constexpr W GROOVY_INTERPRETERS[] = {"groovy"};
// First and sole entry, hence the text that comment toggling adds.
constexpr W GROOVY_LINE_COMMENTS[] = {"//"};
// The nesting flag is left unset, unlike in Kotlin and Scala, which share this language's family.
constexpr BlockComment GROOVY_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// csharp
constexpr W CSHARP_EXTENSIONS[] = {"cs", "csx"};
// XML doc comments start with /// and so fall under this marker.
constexpr W CSHARP_LINE_COMMENTS[] = {"//"};
// A string needs one of these prefixes to interpolate: $"{x}" does and "{x}" does not. Verbatim
// forms that mix $ and @ are listed as delimited strings below.
constexpr W CSHARP_INTERPOLATION_PREFIXES[] = {"$", "$$"};
constexpr BlockComment CSHARP_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// C# accepts $ and @ in either order, so both openers are listed and both interpolate; @" alone
// does not. The closer is one quote, and the record sets doubled_quote_escape because a verbatim
// string writes a quote as two.
constexpr DelimitedString CSHARP_DELIMITED_STRINGS[] = {
    {"$@\"", "\"", true}, {"@$\"", "\"", true}, {"@\"", "\"", false},
};
// php
constexpr W PHP_EXTENSIONS[] = {"php", "phtml", "php3", "php4", "php5", "php8", "phps"};
// A versioned name such as php8.2 loses "2", "." and "8" in turn and matches "php".
constexpr W PHP_INTERPRETERS[] = {"php"};
// Toggling inserts // because it comes first, while # is still recognised. The record also sets
// attributes, since #[ opens an attribute in PHP 8 and not a comment.
constexpr W PHP_LINE_COMMENTS[] = {"//", "#"};
constexpr BlockComment PHP_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// ruby
constexpr W RUBY_EXTENSIONS[] = {"rb", "rake", "gemspec", "rbi", "podspec", "jbuilder"};
// Mostly names without a dot, which no extension can find; config.ru is here because "ru" is not a
// listed extension. The match is exact, so Gemfile.lock is not covered by Gemfile and comes out as
// PLAIN_TEXT.
constexpr W RUBY_FILE_NAMES[] = {
    "config.ru", "Gemfile", "Rakefile", "Podfile", "Vagrantfile", "Brewfile", "Fastfile", "Appfile",
    "Guardfile", "Capfile", "Dangerfile", "Steepfile",
};
// "ruby" does not cover "jruby", since program names are compared whole. ruby3.2 is trimmed to
// "ruby" first.
constexpr W RUBY_INTERPRETERS[] = {"ruby", "jruby"};
// The same char begins #{ inside strings, where it opens an interpolation and not a comment.
constexpr W RUBY_LINE_COMMENTS[] = {"#"};
// Ruby accepts these words only at the start of a line, which is why the record sets
// block_comments_at_line_start.
constexpr BlockComment RUBY_BLOCK_COMMENTS[] = {{"=begin", "=end"}};
// lua
constexpr W LUA_EXTENSIONS[] = {"lua", "luau", "rockspec"};
// lua5.4 becomes "lua" once its digits and dot are stripped; luajit is a different program name
// and needs its own entry.
constexpr W LUA_INTERPRETERS[] = {"lua", "luajit"};
// Long comments are not in a pair list here: --[[ and its forms with = signs come from
// long_bracket_comment_prefix. Both begin with --, so the long form has to be recognised before
// this marker claims the line.
constexpr W LUA_LINE_COMMENTS[] = {"--"};
// perl
constexpr W PERL_EXTENSIONS[] = {"pl", "pm", "t", "psgi", "pod"};
// Even perl5.36.0 reduces to "perl", because digits and dots are removed from the end until
// another char is met.
constexpr W PERL_INTERPRETERS[] = {"perl"};
// Longer documentation goes through the POD pairs below; this marker covers ordinary comments.
constexpr W PERL_LINE_COMMENTS[] = {"#"};
// POD blocks may open with any of these commands and all end at =cut. Note that =begin closes at
// =cut here but at =end in Ruby. "=head" carries no digit and is the common start of =head1 and
// =head2. The record limits these to the start of a line.
constexpr BlockComment PERL_BLOCK_COMMENTS[] = {
    {"=pod", "=cut"}, {"=head", "=cut"}, {"=over", "=cut"}, {"=item", "=cut"}, {"=begin", "=cut"},
    {"=for", "=cut"}, {"=encoding", "=cut"},
};
// r
constexpr W R_EXTENSIONS[] = {"r", "rprofile"};
// This spelling matches in the first pass. A file named .rprofile is still found, later, because
// its text after the dot is the listed extension "rprofile".
constexpr W R_FILE_NAMES[] = {".Rprofile"};
// The capital R matters: extensions are lowered before the search, but program names are not.
constexpr W R_INTERPRETERS[] = {"Rscript"};
// R has no block comment form, so the record gives none and longer comments repeat this marker on
// every line.
constexpr W R_LINE_COMMENTS[] = {"#"};
// dart
constexpr W DART_EXTENSIONS[] = {"dart"};
// Serves scripts without the .dart extension; the file name is always tried first.
constexpr W DART_INTERPRETERS[] = {"dart"};
// Dart's /// doc comments begin with this marker too.
constexpr W DART_LINE_COMMENTS[] = {"//"};
// An r before the quote turns off both escapes and interpolation in Dart, so r"$x" is the three
// literal chars r-less: $x is not a variable there.
constexpr W DART_RAW_STRING_PREFIXES[] = {"r"};
// Dart comments nest, and the record sets the flag for it.
constexpr BlockComment DART_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// zig
constexpr W ZIG_EXTENSIONS[] = {"zig", "zon"};
constexpr W ZIG_LINE_COMMENTS[] = {"//"};
// haskell
constexpr W HASKELL_EXTENSIONS[] = {"hs", "hs-boot", "hsc"};
// Both run a source file directly and so appear in "#!" lines. Neither is covered by the other, as
// names must be equal.
constexpr W HASKELL_INTERPRETERS[] = {"runhaskell", "runghc"};
// Haskell also allows longer runs of dashes, which start with these two.
constexpr W HASKELL_LINE_COMMENTS[] = {"--"};
constexpr BlockComment HASKELL_BLOCK_COMMENTS[] = {{"{-", "-}"}};
// elixir
constexpr W ELIXIR_EXTENSIONS[] = {"ex", "exs"};
// Its extension would be "lock", which this table does not list because lock files come in several
// formats.
constexpr W ELIXIR_FILE_NAMES[] = {"mix.lock"};
// env lines work as well: "#!/usr/bin/env elixir" skips over env and looks up the next piece.
constexpr W ELIXIR_INTERPRETERS[] = {"elixir"};
// The same char opens #{ in strings, so the marker applies to code outside them.
constexpr W ELIXIR_LINE_COMMENTS[] = {"#"};
// erlang
constexpr W ERLANG_EXTENSIONS[] = {"erl", "hrl", "escript"};
// Neither "config" nor "lock" is a listed extension, so without these entries both files would be
// shown as plain text.
constexpr W ERLANG_FILE_NAMES[] = {"rebar.config", "rebar.lock"};
// The program name is also listed as a file extension above; a script without that extension is
// found through its first line.
constexpr W ERLANG_INTERPRETERS[] = {"escript"};
// Erlang sources often write %% or %%%, which start with this char and need no entries.
constexpr W ERLANG_LINE_COMMENTS[] = {"%"};
// julia
constexpr W JULIA_EXTENSIONS[] = {"jl"};
// A path with a version directory is no obstacle, because only the part after the last slash is
// compared.
constexpr W JULIA_INTERPRETERS[] = {"julia"};
// Also the first char of the block opener #=, so the longer mark has to be tested before this one.
constexpr W JULIA_LINE_COMMENTS[] = {"#"};
// Opener and closer mirror each other, and Julia lets them nest: #= a #= b =# c =# ends at the
// second =#.
constexpr BlockComment JULIA_BLOCK_COMMENTS[] = {{"#=", "=#"}};
// clojure
constexpr W CLOJURE_EXTENSIONS[] = {"clj", "cljs", "cljc", "edn", "bb"};
// "bb" is an extension as well as a program, so a file is found by either route.
constexpr W CLOJURE_INTERPRETERS[] = {"clojure", "bb"};
// Clojure code commonly doubles or triples the semicolon; one is enough to start a comment.
constexpr W CLOJURE_LINE_COMMENTS[] = {";"};
// ocaml
constexpr W OCAML_EXTENSIONS[] = {"ml", "mli", "mll", "mly"};
// Names that end in letters pass through the version trimming unchanged.
constexpr W OCAML_INTERPRETERS[] = {"ocaml"};
// OCaml has no line comments, so the record leaves line_comments empty and this pair is its one
// comment form. The pair nests.
constexpr BlockComment OCAML_BLOCK_COMMENTS[] = {{"(*", "*)"}};
// fsharp
constexpr W FSHARP_EXTENSIONS[] = {"fs", "fsi", "fsx"};
// F# takes its line marker from the C family but its block marks from OCaml.
constexpr W FSHARP_LINE_COMMENTS[] = {"//"};
// $"{x}" interpolates and "{x}" does not, since a list that is not empty makes the prefix a
// condition.
constexpr W FSHARP_INTERPOLATION_PREFIXES[] = {"$"};
// Nested, as in OCaml: (* a (* b *) c *) is a single comment.
constexpr BlockComment FSHARP_BLOCK_COMMENTS[] = {{"(*", "*)"}};
// shell
constexpr W SHELL_EXTENSIONS[] = {"sh", "bash", "zsh", "ksh", "ash"};
// For a dotfile the extension pass takes everything after the leading dot, so .bashrc would be
// looked up as "bashrc" and not found. PKGBUILD and APKBUILD have no dot at all.
constexpr W SHELL_FILE_NAMES[] = {
    ".bashrc", ".bash_profile", ".bash_aliases", ".bash_logout", ".zshrc", ".zprofile", ".zshenv", ".zlogin",
    ".zlogout", ".profile", ".envrc", "PKGBUILD", "APKBUILD",
};
// Every shell is named because "sh" does not match "bash" or "dash"; names must be equal. fish is
// left out since it has a record of its own.
constexpr W SHELL_INTERPRETERS[] = {"sh", "bash", "zsh", "ksh", "dash", "ash", "mksh"};
// The record adds comment_needs_space: in shell, a # inside a word, as in a#b or ${#name}, does
// not start a comment.
constexpr W SHELL_LINE_COMMENTS[] = {"#"};
// fish
constexpr W FISH_EXTENSIONS[] = {"fish"};
// Separate from the shell list because fish has its own keywords and lets a backslash escape
// inside single quotes.
constexpr W FISH_INTERPRETERS[] = {"fish"};
// comment_needs_space is set here as for the other shells, so a # in the middle of a word stays
// part of it.
constexpr W FISH_LINE_COMMENTS[] = {"#"};
// powershell
constexpr W POWERSHELL_EXTENSIONS[] = {"ps1", "psm1", "psd1"};
// pwsh and powershell are two names for the program and both are compared whole.
constexpr W POWERSHELL_INTERPRETERS[] = {"pwsh", "powershell"};
// The block closer #> begins with this char as well, so inside a block comment the closer must be
// looked for, not this marker.
constexpr W POWERSHELL_LINE_COMMENTS[] = {"#"};
// The opener starts with <, so unlike Julia's it cannot be confused with the line marker at its
// first char.
constexpr BlockComment POWERSHELL_BLOCK_COMMENTS[] = {{"<#", "#>"}};
// Here-strings: the quote kind decides whether $ is expanded, so @" has true and @' has false. The
// closers turn the two chars round, which lets plain quotes appear in the text.
constexpr DelimitedString POWERSHELL_DELIMITED_STRINGS[] = {{"@\"", "\"@", true}, {"@'", "'@", false}};
// batch
constexpr W BATCH_EXTENSIONS[] = {"bat", "cmd"};
// Toggling inserts :: as the first entry. The REM forms end in a space so that a word like REMOVE
// is not taken for a comment. The case variants are written out one by one.
constexpr W BATCH_LINE_COMMENTS[] = {"::", "REM ", "rem ", "Rem ", "@REM ", "@rem "};
// dockerfile
constexpr W DOCKERFILE_EXTENSIONS[] = {"dockerfile"};
// Exact case is required: a file named "dockerfile" has no dot either and stays plain text, while
// app.Dockerfile is found because extensions are lowered.
constexpr W DOCKERFILE_FILE_NAMES[] = {"Dockerfile", "Containerfile"};
// Catches names such as Dockerfile.dev, whose last part is no known extension. The dot in each
// prefix keeps out unrelated names like Dockerfiles.
constexpr W DOCKERFILE_FILE_NAME_PREFIXES[] = {"Dockerfile.", "Containerfile."};
// comment_needs_space is set, so a # inside an argument, as in an image or URL fragment, is left
// alone.
constexpr W DOCKERFILE_LINE_COMMENTS[] = {"#"};
// makefile
constexpr W MAKEFILE_EXTENSIONS[] = {"mk"};
// Two capitalisations are listed because file names are case-sensitive here; MAKEFILE would match
// neither.
constexpr W MAKEFILE_FILE_NAMES[] = {"Makefile", "makefile", "GNUmakefile"};
// Covers names like Makefile.am. The prefix keeps its capital, so makefile.inc does not match it
// and, with no "inc" extension in the table, is plain text.
constexpr W MAKEFILE_FILE_NAME_PREFIXES[] = {"Makefile."};
// In "#!/usr/bin/make -f" the piece ends at the white space, so the -f is not part of the compared
// name.
constexpr W MAKEFILE_INTERPRETERS[] = {"make"};
// As with the shell records, the marker goes together with comment_needs_space.
constexpr W MAKEFILE_LINE_COMMENTS[] = {"#"};
// cmake
constexpr W CMAKE_EXTENSIONS[] = {"cmake"};
// Without the exact names these would be looked up as "txt", which no language lists.
constexpr W CMAKE_FILE_NAMES[] = {"CMakeLists.txt", "CMakeCache.txt"};
// CMake's bracket comments, #[[ ... ]], come from long_bracket_comment_prefix, which holds the
// same char. They must be tried first or only their first line would be a comment.
constexpr W CMAKE_LINE_COMMENTS[] = {"#"};
// hcl
constexpr W HCL_EXTENSIONS[] = {"tf", "tfvars", "hcl", "nomad", "tftest"};
// Both are configuration files whose last part, "terraformrc" or "rc", is not a listed extension.
constexpr W HCL_FILE_NAMES[] = {".terraformrc", "terraform.rc"};
// HCL accepts both marks; # stands first, so toggling inserts it.
constexpr W HCL_LINE_COMMENTS[] = {"#", "//"};
constexpr BlockComment HCL_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// protobuf
constexpr W PROTOBUF_EXTENSIONS[] = {"proto"};
// The same comment syntax as C and C++, which Protocol Buffers follows.
constexpr W PROTOBUF_LINE_COMMENTS[] = {"//"};
// Not nested, as the record sets no flag for it.
constexpr BlockComment PROTOBUF_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// graphql
constexpr W GRAPHQL_EXTENSIONS[] = {"graphql", "gql", "graphqls"};
// GraphQL has no block comments. Its """ descriptions are strings and are covered by
// triple_quote_strings.
constexpr W GRAPHQL_LINE_COMMENTS[] = {"#"};
// nix
constexpr W NIX_EXTENSIONS[] = {"nix"};
// For a single line; Nix also has the C-style pair below.
constexpr W NIX_LINE_COMMENTS[] = {"#"};
// Ends at the first closer, since nesting is not set.
constexpr BlockComment NIX_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// Nix's indented strings: opener and closer are equal, so the next '' after the opener is a closer
// and such strings cannot nest directly. They interpolate ${...} like ordinary strings.
constexpr DelimitedString NIX_DELIMITED_STRINGS[] = {{"''", "''", true}};
// toml
constexpr W TOML_EXTENSIONS[] = {"toml"};
// Lock files have no common format: these are TOML, yarn.lock is listed under YAML and
// composer.lock under JSON. That is why each is named in full and "lock" is not an extension.
constexpr W TOML_FILE_NAMES[] = {"Cargo.lock", "Pipfile", "poetry.lock", "uv.lock", "pdm.lock"};
// The record sets comment_needs_space beside it and has no block comments, as TOML has none.
constexpr W TOML_LINE_COMMENTS[] = {"#"};
// yaml
constexpr W YAML_EXTENSIONS[] = {"yaml", "yml"};
constexpr W YAML_FILE_NAMES[] = {"yarn.lock", ".clang-format", ".clang-tidy", ".yamllint"};
// YAML requires white space before a comment, so a#b is a plain value; comment_needs_space carries
// that rule.
constexpr W YAML_LINE_COMMENTS[] = {"#"};
// ini
constexpr W INI_EXTENSIONS[] = {"ini", "cfg", "conf", "desktop", "service", "inf"};
// Each of these begins with a dot and has no other, so the extension pass would search for the
// whole rest of the name, such as "gitconfig", and find nothing.
constexpr W INI_FILE_NAMES[] = {
    ".editorconfig", ".gitconfig", ".gitmodules", ".npmrc", ".pylintrc", ".flake8", ".coveragerc",
};
// Both marks are recognised and # is inserted by toggling. The record asks for a space, so a
// semicolon inside a value need not cut it short.
constexpr W INI_LINE_COMMENTS[] = {"#", ";"};
// properties
constexpr W PROPERTIES_EXTENSIONS[] = {"properties"};
// Java properties files allow either char at the start of a comment line; # comes first and is the
// one inserted.
constexpr W PROPERTIES_LINE_COMMENTS[] = {"#", "!"};
// dotenv
constexpr W DOTENV_EXTENSIONS[] = {"env"};
// Plain .env is found by extension, because the text after its dot is "env". This prefix adds
// .env.local and the like, and it wins over extensions, so .env.json is Dotenv. .envrc does not
// match, as the second dot is missing.
constexpr W DOTENV_FILE_NAME_PREFIXES[] = {".env."};
// Values may contain a #, for instance in a password or URL, which is why comment_needs_space goes
// with it.
constexpr W DOTENV_LINE_COMMENTS[] = {"#"};
// ignore
constexpr W IGNORE_FILE_NAMES[] = {
    ".gitignore", ".dockerignore", ".npmignore", ".prettierignore", ".eslintignore", ".stylelintignore",
    ".hgignore", ".containerignore", ".gitattributes", "CODEOWNERS",
};
// The record has no extensions and no keywords, so beyond this marker there is little to colour in
// such files.
constexpr W IGNORE_LINE_COMMENTS[] = {"#"};
// json
constexpr W JSON_EXTENSIONS[] = {
    "json", "jsonc", "json5", "jsonl", "ndjson", "geojson", "webmanifest", "code-workspace",
};
// Dotfiles that hold JSON without saying so in their names, and two lock files. Names such as
// package.json need no entry because the extension finds them.
constexpr W JSON_FILE_NAMES[] = {
    ".babelrc", ".eslintrc", ".prettierrc", ".jshintrc", ".swcrc", "composer.lock", "flake.lock",
};
// Strict JSON has no comments, but jsonc and json5 do, and one record serves them all.
constexpr W JSON_LINE_COMMENTS[] = {"//"};
// Here for the same dialects as the line marker; comments do not nest.
constexpr BlockComment JSON_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// html
constexpr W HTML_EXTENSIONS[] = {"html", "htm", "xhtml"};
// HTML has no line comment, so line_comments stays empty and this pair is the one way to comment.
constexpr BlockComment HTML_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// Text up to the first ]]> is taken as it stands, without interpolation, so a < inside does not
// open a tag.
constexpr DelimitedString HTML_DELIMITED_STRINGS[] = {{"<![CDATA[", "]]>", false}};
// xml
constexpr W XML_EXTENSIONS[] = {
    "xml", "plist", "xsd", "xsl", "xslt", "xaml", "csproj", "fsproj", "vbproj", "vcxproj", "props",
    "targets", "nuspec", "resx", "storyboard", "xib", "xcscheme", "wsdl", "rss", "atom", "kml",
};
// The same marks as HTML, but the XML record uses MarkupKind::Xml, which does not look for
// embedded script and style.
constexpr BlockComment XML_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// CDATA comes from XML: markup chars inside are plain text and ]]> is the one sequence that ends
// it.
constexpr DelimitedString XML_DELIMITED_STRINGS[] = {{"<![CDATA[", "]]>", false}};
// svg
constexpr W SVG_EXTENSIONS[] = {"svg"};
// SVG is XML, yet its record uses MarkupKind::Html, because an SVG file may embed script and
// style.
constexpr BlockComment SVG_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// Useful here because embedded script and style are often wrapped in CDATA to protect < and &.
constexpr DelimitedString SVG_DELIMITED_STRINGS[] = {{"<![CDATA[", "]]>", false}};
// vue
constexpr W VUE_EXTENSIONS[] = {"vue"};
// Applies to the markup of a component; script and style parts have the comment forms of their own
// languages.
constexpr BlockComment VUE_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// Kept equal to the HTML list, as both records use the HTML tag lexer.
constexpr DelimitedString VUE_DELIMITED_STRINGS[] = {{"<![CDATA[", "]]>", false}};
// svelte
constexpr W SVELTE_EXTENSIONS[] = {"svelte"};
// As for Vue, this covers the markup and not the embedded languages.
constexpr BlockComment SVELTE_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// The false means that braces inside the section are not treated as an interpolation.
constexpr DelimitedString SVELTE_DELIMITED_STRINGS[] = {{"<![CDATA[", "]]>", false}};
// css
constexpr W CSS_EXTENSIONS[] = {"css"};
// Plain CSS has no // comments, so the record has no line marker; SCSS, Sass and Less each add
// one.
constexpr BlockComment CSS_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// scss
constexpr W SCSS_EXTENSIONS[] = {"scss"};
constexpr W SCSS_LINE_COMMENTS[] = {"//"};
// Inherited from CSS, where comments do not nest.
constexpr BlockComment SCSS_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// sass
constexpr W SASS_EXTENSIONS[] = {"sass"};
// The same marker and space rule as SCSS; Sass has its own record for its own keywords and
// extension.
constexpr W SASS_LINE_COMMENTS[] = {"//"};
// Nesting is unset, as in every other stylesheet record here.
constexpr BlockComment SASS_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// less
constexpr W LESS_EXTENSIONS[] = {"less"};
// Less differs from SCSS in its sigils, - and @ in place of - and $, but not in comment syntax.
constexpr W LESS_LINE_COMMENTS[] = {"//"};
// The closer is found without counting openers, as in CSS.
constexpr BlockComment LESS_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// sql
constexpr W SQL_EXTENSIONS[] = {"sql"};
// The standard SQL marker. Some dialects also accept #, which is not listed.
constexpr W SQL_LINE_COMMENTS[] = {"--"};
// Nesting is not set, so a comment ends at the first closer.
constexpr BlockComment SQL_BLOCK_COMMENTS[] = {{"/*", "*/"}};
// markdown
constexpr W MARKDOWN_EXTENSIONS[] = {"md", "markdown", "mdown", "mkd"};
// Markdown has no comment syntax of its own and borrows HTML's, so there is no line marker either.
constexpr BlockComment MARKDOWN_BLOCK_COMMENTS[] = {{"<!--", "-->"}};
// latex
constexpr W LATEX_EXTENSIONS[] = {"tex", "ltx", "sty", "cls", "dtx"};
// An escaped \% is a literal percent sign in LaTeX and does not start a comment.
constexpr W LATEX_LINE_COMMENTS[] = {"%"};
// Math is treated as a delimited string. "$$" comes before "$" because a search that takes the
// first match would otherwise read the start of $$x$$ as an empty formula. In source form "\\[" is
// the two chars \[.
constexpr DelimitedString LATEX_DELIMITED_STRINGS[] = {
    {"$$", "$$", false}, {"\\[", "\\]", false}, {"\\(", "\\)", false}, {"$", "$", false},
};
// diff
constexpr W DIFF_EXTENSIONS[] = {"diff", "patch"};
// csv
constexpr W CSV_EXTENSIONS[] = {"csv"};
// tsv
constexpr W TSV_EXTENSIONS[] = {"tsv", "tab"};
// text
// clang-format on

constexpr W FAMILY_C[] = {"c", "cpp", "objective-c", "objective-cpp"};
// Markup languages are here because they embed scripts, so a name used in a page can be related to
// one in a script file.
constexpr W FAMILY_SCRIPT[] = {"javascript", "typescript", "html", "vue", "svelte"};
// html, vue and svelte appear in this group and in the script group. That does not join the two:
// css and typescript share no group and are unrelated.
constexpr W FAMILY_STYLE[] = {"css", "scss", "sass", "less", "html", "vue", "svelte"};
// Members can call each other's classes on the JVM. Clojure is not in the list, so
// languages_related("java", "clojure") is false.
constexpr W FAMILY_JVM[] = {"java", "kotlin", "scala", "groovy"};
// Dockerfiles and makefiles contain shell commands. fish is not a member, so it is related only to
// itself.
constexpr W FAMILY_SHELL[] = {"shell", "dockerfile", "makefile"};
// Both run on the Erlang virtual machine and can call each other's functions.
constexpr W FAMILY_BEAM[] = {"elixir", "erlang"};
// Ids, not display names: "csharp" matches and "C#" would not, since the comparison is exact.
constexpr W FAMILY_DOTNET[] = {"csharp", "fsharp"};

} // namespace

// Each element is a view of a static array above, so nothing is copied and the views stay valid
// for the whole run. The size of 7 is also in the header's declaration, and both must change when
// a group is added. The order of groups has no effect, because languages_related asks whether any
// one of them holds both ids. An id in no group is related only to itself.
constexpr std::array<std::span<const std::string_view>, 7> LANGUAGE_FAMILIES = {
    FAMILY_C, FAMILY_SCRIPT, FAMILY_STYLE, FAMILY_JVM, FAMILY_SHELL, FAMILY_BEAM, FAMILY_DOTNET,
};

// clang-format off
constexpr std::array<Language, LANGUAGE_COUNT> LANGUAGES = {
    Language {
        .id = "python", .name = "Python", .extensions = PYTHON_EXTENSIONS, .file_names = PYTHON_FILE_NAMES,
        .interpreters = PYTHON_INTERPRETERS, .keywords = keywords::PYTHON_KEYWORDS,
        .builtins = keywords::PYTHON_BUILTINS, .line_comments = PYTHON_LINE_COMMENTS,
        .raw_string_prefixes = PYTHON_RAW_STRING_PREFIXES, .interpolation_open = "{",
        .interpolation_close = U'}', .interpolation_prefixes = PYTHON_INTERPOLATION_PREFIXES,
        .single_quote_interpolation = true, .default_indent = "    ", .indent_triggers = U":([{",
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .annotations = true,
        .capitalised_types = true, .word_table = &keywords::PYTHON_WORDS,
    },
    Language {
        .id = "rust", .name = "Rust", .extensions = RUST_EXTENSIONS, .keywords = keywords::RUST_KEYWORDS,
        .builtins = keywords::RUST_BUILTINS, .line_comments = RUST_LINE_COMMENTS,
        .block_comments = RUST_BLOCK_COMMENTS, .default_indent = "    ", .indent_triggers = U"{([",
        .nested_block_comments = true, .double_quote_strings = true, .multiline_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .attributes = true,
        .capitalised_types = true, .bang_macros = true, .raw_string_style = RawStringStyle::Rust,
        .word_table = &keywords::RUST_WORDS,
    },
    Language {
        .id = "typescript", .name = "TypeScript", .extensions = TYPESCRIPT_EXTENSIONS,
        .interpreters = TYPESCRIPT_INTERPRETERS, .keywords = keywords::TYPESCRIPT_KEYWORDS,
        .builtins = keywords::TYPESCRIPT_BUILTINS, .extra_word_chars = U"$",
        .line_comments = TYPESCRIPT_LINE_COMMENTS, .block_comments = TYPESCRIPT_BLOCK_COMMENTS,
        .default_indent = "  ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .quote_after_word_is_text = true,
        .backtick_strings = true, .backtick_escapes = true, .backtick_interpolation = true,
        .regex_literals = true, .numbers_and_calls = true, .annotations = true, .prose_quote_check = true,
        .capitalised_types = true, .word_table = &keywords::TYPESCRIPT_WORDS,
    },
    Language {
        .id = "javascript", .name = "JavaScript", .extensions = JAVASCRIPT_EXTENSIONS,
        .interpreters = JAVASCRIPT_INTERPRETERS, .keywords = keywords::JAVASCRIPT_KEYWORDS,
        .builtins = keywords::JAVASCRIPT_BUILTINS, .extra_word_chars = U"$",
        .line_comments = JAVASCRIPT_LINE_COMMENTS, .block_comments = JAVASCRIPT_BLOCK_COMMENTS,
        .default_indent = "  ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .quote_after_word_is_text = true,
        .backtick_strings = true, .backtick_escapes = true, .backtick_interpolation = true,
        .regex_literals = true, .numbers_and_calls = true, .annotations = true, .prose_quote_check = true,
        .capitalised_types = true, .word_table = &keywords::JAVASCRIPT_WORDS,
    },
    Language {
        .id = "go", .name = "Go", .extensions = GO_EXTENSIONS, .keywords = keywords::GO_KEYWORDS,
        .builtins = keywords::GO_BUILTINS, .line_comments = GO_LINE_COMMENTS,
        .block_comments = GO_BLOCK_COMMENTS, .default_indent = "\t", .indent_triggers = U"{([",
        .double_quote_strings = true, .single_quote_escapes = true, .backtick_strings = true,
        .numbers_and_calls = true, .word_table = &keywords::GO_WORDS,
    },
    Language {
        .id = "c", .name = "C", .extensions = C_EXTENSIONS, .keywords = keywords::C_KEYWORDS,
        .builtins = keywords::C_BUILTINS, .line_comments = C_LINE_COMMENTS,
        .block_comments = C_BLOCK_COMMENTS, .default_indent = "    ", .indent_triggers = U"{([",
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .preprocessor_lines = true, .word_table = &keywords::C_WORDS,
    },
    Language {
        .id = "cpp", .name = "C++", .extensions = CPP_EXTENSIONS, .keywords = keywords::CPP_KEYWORDS,
        .builtins = keywords::CPP_BUILTINS, .line_comments = CPP_LINE_COMMENTS,
        .block_comments = CPP_BLOCK_COMMENTS, .default_indent = "    ", .indent_triggers = U"{([",
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .preprocessor_lines = true, .raw_string_style = RawStringStyle::Cpp,
        .word_table = &keywords::CPP_WORDS,
    },
    Language {
        .id = "objective-c", .name = "Objective-C", .extensions = OBJECTIVE_C_EXTENSIONS,
        .keywords = keywords::OBJECTIVE_C_KEYWORDS, .builtins = keywords::OBJECTIVE_C_BUILTINS,
        .line_comments = OBJECTIVE_C_LINE_COMMENTS, .block_comments = OBJECTIVE_C_BLOCK_COMMENTS,
        .default_indent = "    ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .annotations = true,
        .preprocessor_lines = true, .word_table = &keywords::OBJECTIVE_C_WORDS,
    },
    Language {
        .id = "objective-cpp", .name = "Objective-C++", .extensions = OBJECTIVE_CPP_EXTENSIONS,
        .keywords = keywords::OBJECTIVE_CPP_KEYWORDS, .builtins = keywords::OBJECTIVE_CPP_BUILTINS,
        .line_comments = OBJECTIVE_CPP_LINE_COMMENTS, .block_comments = OBJECTIVE_CPP_BLOCK_COMMENTS,
        .default_indent = "    ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .annotations = true,
        .preprocessor_lines = true, .raw_string_style = RawStringStyle::Cpp,
        .word_table = &keywords::OBJECTIVE_CPP_WORDS,
    },
    Language {
        .id = "java", .name = "Java", .extensions = JAVA_EXTENSIONS, .keywords = keywords::JAVA_KEYWORDS,
        .builtins = keywords::JAVA_BUILTINS, .line_comments = JAVA_LINE_COMMENTS,
        .block_comments = JAVA_BLOCK_COMMENTS, .default_indent = "    ", .indent_triggers = U"{([",
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .capitalised_types = true,
        .word_table = &keywords::JAVA_WORDS,
    },
    Language {
        .id = "kotlin", .name = "Kotlin", .extensions = KOTLIN_EXTENSIONS,
        .interpreters = KOTLIN_INTERPRETERS, .keywords = keywords::KOTLIN_KEYWORDS,
        .builtins = keywords::KOTLIN_BUILTINS, .line_comments = KOTLIN_LINE_COMMENTS,
        .block_comments = KOTLIN_BLOCK_COMMENTS, .interpolation_open = "${", .interpolation_close = U'}',
        .default_indent = "    ", .indent_triggers = U"{([", .nested_block_comments = true,
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .capitalised_types = true,
        .variable_style = VariableStyle::InString, .word_table = &keywords::KOTLIN_WORDS,
    },
    Language {
        .id = "swift", .name = "Swift", .extensions = SWIFT_EXTENSIONS, .interpreters = SWIFT_INTERPRETERS,
        .keywords = keywords::SWIFT_KEYWORDS, .builtins = keywords::SWIFT_BUILTINS,
        .line_comments = SWIFT_LINE_COMMENTS, .block_comments = SWIFT_BLOCK_COMMENTS,
        .interpolation_open = "\\(", .interpolation_close = U')', .default_indent = "    ",
        .indent_triggers = U"{([", .nested_block_comments = true, .double_quote_strings = true,
        .triple_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .preprocessor_lines = true, .capitalised_types = true,
        .raw_string_style = RawStringStyle::Swift, .word_table = &keywords::SWIFT_WORDS,
    },
    Language {
        .id = "scala", .name = "Scala", .extensions = SCALA_EXTENSIONS, .interpreters = SCALA_INTERPRETERS,
        .keywords = keywords::SCALA_KEYWORDS, .builtins = keywords::SCALA_BUILTINS,
        .line_comments = SCALA_LINE_COMMENTS, .block_comments = SCALA_BLOCK_COMMENTS,
        .raw_string_prefixes = SCALA_RAW_STRING_PREFIXES, .interpolation_open = "${",
        .interpolation_close = U'}', .interpolation_prefixes = SCALA_INTERPOLATION_PREFIXES,
        .default_indent = "    ", .indent_triggers = U"{([", .nested_block_comments = true,
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .capitalised_types = true,
        .variable_style = VariableStyle::InString, .word_table = &keywords::SCALA_WORDS,
    },
    Language {
        .id = "groovy", .name = "Groovy", .extensions = GROOVY_EXTENSIONS, .file_names = GROOVY_FILE_NAMES,
        .file_name_prefixes = GROOVY_FILE_NAME_PREFIXES, .interpreters = GROOVY_INTERPRETERS,
        .keywords = keywords::GROOVY_KEYWORDS, .builtins = keywords::GROOVY_BUILTINS,
        .line_comments = GROOVY_LINE_COMMENTS, .block_comments = GROOVY_BLOCK_COMMENTS,
        .interpolation_open = "${", .interpolation_close = U'}', .default_indent = "    ",
        .indent_triggers = U"{([", .double_quote_strings = true, .triple_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .capitalised_types = true, .variable_style = VariableStyle::InString,
        .word_table = &keywords::GROOVY_WORDS,
    },
    Language {
        .id = "csharp", .name = "C#", .extensions = CSHARP_EXTENSIONS, .keywords = keywords::CSHARP_KEYWORDS,
        .builtins = keywords::CSHARP_BUILTINS, .line_comments = CSHARP_LINE_COMMENTS,
        .block_comments = CSHARP_BLOCK_COMMENTS, .delimited_strings = CSHARP_DELIMITED_STRINGS,
        .interpolation_open = "{", .interpolation_close = U'}',
        .interpolation_prefixes = CSHARP_INTERPOLATION_PREFIXES, .default_indent = "    ",
        .indent_triggers = U"{([", .double_quote_strings = true, .triple_quote_strings = true,
        .doubled_quote_escape = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .preprocessor_lines = true, .capitalised_types = true, .word_table = &keywords::CSHARP_WORDS,
    },
    Language {
        .id = "php", .name = "PHP", .extensions = PHP_EXTENSIONS, .interpreters = PHP_INTERPRETERS,
        .keywords = keywords::PHP_KEYWORDS, .builtins = keywords::PHP_BUILTINS, .word_prefix_chars = U"$",
        .line_comments = PHP_LINE_COMMENTS, .block_comments = PHP_BLOCK_COMMENTS, .default_indent = "    ",
        .indent_triggers = U"{([", .case_insensitive_keywords = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .attributes = true, .capitalised_types = true, .heredoc_mode = HeredocMode::Triple,
        .variable_style = VariableStyle::Dollar, .word_table = &keywords::PHP_WORDS,
    },
    Language {
        .id = "ruby", .name = "Ruby", .extensions = RUBY_EXTENSIONS, .file_names = RUBY_FILE_NAMES,
        .interpreters = RUBY_INTERPRETERS, .keywords = keywords::RUBY_KEYWORDS,
        .builtins = keywords::RUBY_BUILTINS, .word_prefix_chars = U"@$", .word_suffix_chars = U"?!",
        .line_comments = RUBY_LINE_COMMENTS, .block_comments = RUBY_BLOCK_COMMENTS,
        .interpolation_open = "#{", .interpolation_close = U'}', .default_indent = "  ",
        .indent_triggers = U"{([", .block_comments_at_line_start = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .backtick_strings = true,
        .backtick_escapes = true, .regex_literals = true, .numbers_and_calls = true, .symbols = true,
        .percent_literals = true, .capitalised_types = true, .heredoc_mode = HeredocMode::Squiggly,
        .variable_style = VariableStyle::Ruby, .word_table = &keywords::RUBY_WORDS,
    },
    Language {
        .id = "lua", .name = "Lua", .extensions = LUA_EXTENSIONS, .interpreters = LUA_INTERPRETERS,
        .keywords = keywords::LUA_KEYWORDS, .builtins = keywords::LUA_BUILTINS,
        .line_comments = LUA_LINE_COMMENTS, .long_bracket_comment_prefix = "--", .default_indent = "    ",
        .indent_triggers = U"{([", .double_quote_strings = true, .single_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .word_table = &keywords::LUA_WORDS,
    },
    Language {
        .id = "perl", .name = "Perl", .extensions = PERL_EXTENSIONS, .interpreters = PERL_INTERPRETERS,
        .keywords = keywords::PERL_KEYWORDS, .builtins = keywords::PERL_BUILTINS,
        .line_comments = PERL_LINE_COMMENTS, .block_comments = PERL_BLOCK_COMMENTS, .default_indent = "    ",
        .indent_triggers = U"{([", .block_comments_at_line_start = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .backtick_strings = true,
        .regex_literals = true, .numbers_and_calls = true, .heredoc_mode = HeredocMode::Squiggly,
        .variable_style = VariableStyle::Dollar, .word_table = &keywords::PERL_WORDS,
    },
    Language {
        .id = "r", .name = "R", .extensions = R_EXTENSIONS, .file_names = R_FILE_NAMES,
        .interpreters = R_INTERPRETERS, .keywords = keywords::R_KEYWORDS, .builtins = keywords::R_BUILTINS,
        .line_comments = R_LINE_COMMENTS, .default_indent = "  ", .indent_triggers = U"{([",
        .double_quote_strings = true, .multiline_strings = true, .single_quote_strings = true,
        .single_quote_escapes = true, .backtick_strings = true, .numbers_and_calls = true,
        .word_table = &keywords::R_WORDS,
    },
    Language {
        .id = "dart", .name = "Dart", .extensions = DART_EXTENSIONS, .interpreters = DART_INTERPRETERS,
        .keywords = keywords::DART_KEYWORDS, .builtins = keywords::DART_BUILTINS,
        .line_comments = DART_LINE_COMMENTS, .block_comments = DART_BLOCK_COMMENTS,
        .raw_string_prefixes = DART_RAW_STRING_PREFIXES, .interpolation_open = "${",
        .interpolation_close = U'}', .single_quote_interpolation = true, .default_indent = "  ",
        .indent_triggers = U"{([", .nested_block_comments = true, .double_quote_strings = true,
        .triple_quote_strings = true, .single_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .capitalised_types = true,
        .variable_style = VariableStyle::InString, .word_table = &keywords::DART_WORDS,
    },
    Language {
        .id = "zig", .name = "Zig", .extensions = ZIG_EXTENSIONS, .keywords = keywords::ZIG_KEYWORDS,
        .builtins = keywords::ZIG_BUILTINS, .line_comments = ZIG_LINE_COMMENTS, .line_string_prefix = "\\\\",
        .default_indent = "    ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .annotations = true,
        .capitalised_types = true, .word_table = &keywords::ZIG_WORDS,
    },
    Language {
        .id = "haskell", .name = "Haskell", .extensions = HASKELL_EXTENSIONS,
        .interpreters = HASKELL_INTERPRETERS, .keywords = keywords::HASKELL_KEYWORDS,
        .builtins = keywords::HASKELL_BUILTINS, .extra_word_chars = U"'",
        .line_comments = HASKELL_LINE_COMMENTS, .block_comments = HASKELL_BLOCK_COMMENTS,
        .default_indent = "  ", .nested_block_comments = true, .double_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .capitalised_types = true,
        .word_table = &keywords::HASKELL_WORDS,
    },
    Language {
        .id = "elixir", .name = "Elixir", .extensions = ELIXIR_EXTENSIONS, .file_names = ELIXIR_FILE_NAMES,
        .interpreters = ELIXIR_INTERPRETERS, .keywords = keywords::ELIXIR_KEYWORDS,
        .builtins = keywords::ELIXIR_BUILTINS, .word_suffix_chars = U"?!",
        .line_comments = ELIXIR_LINE_COMMENTS, .interpolation_open = "#{", .interpolation_close = U'}',
        .single_quote_interpolation = true, .default_indent = "  ", .double_quote_strings = true,
        .triple_quote_strings = true, .single_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .symbols = true, .capitalised_types = true,
        .word_table = &keywords::ELIXIR_WORDS,
    },
    Language {
        .id = "erlang", .name = "Erlang", .extensions = ERLANG_EXTENSIONS, .file_names = ERLANG_FILE_NAMES,
        .interpreters = ERLANG_INTERPRETERS, .keywords = keywords::ERLANG_KEYWORDS,
        .builtins = keywords::ERLANG_BUILTINS, .line_comments = ERLANG_LINE_COMMENTS,
        .default_indent = "    ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .word_table = &keywords::ERLANG_WORDS,
    },
    Language {
        .id = "julia", .name = "Julia", .extensions = JULIA_EXTENSIONS, .interpreters = JULIA_INTERPRETERS,
        .keywords = keywords::JULIA_KEYWORDS, .builtins = keywords::JULIA_BUILTINS,
        .line_comments = JULIA_LINE_COMMENTS, .block_comments = JULIA_BLOCK_COMMENTS,
        .interpolation_open = "$(", .interpolation_close = U')', .default_indent = "    ",
        .indent_triggers = U"{([", .nested_block_comments = true, .double_quote_strings = true,
        .triple_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .capitalised_types = true, .variable_style = VariableStyle::InString,
        .word_table = &keywords::JULIA_WORDS,
    },
    Language {
        .id = "clojure", .name = "Clojure", .extensions = CLOJURE_EXTENSIONS,
        .interpreters = CLOJURE_INTERPRETERS, .keywords = keywords::CLOJURE_KEYWORDS,
        .builtins = keywords::CLOJURE_BUILTINS, .extra_word_chars = U"-*!?<>=+",
        .line_comments = CLOJURE_LINE_COMMENTS, .default_indent = "  ", .double_quote_strings = true,
        .multiline_strings = true, .single_quote_escapes = true, .numbers_and_calls = true, .symbols = true,
        .word_table = &keywords::CLOJURE_WORDS,
    },
    Language {
        .id = "ocaml", .name = "OCaml", .extensions = OCAML_EXTENSIONS, .interpreters = OCAML_INTERPRETERS,
        .keywords = keywords::OCAML_KEYWORDS, .builtins = keywords::OCAML_BUILTINS, .extra_word_chars = U"'",
        .block_comments = OCAML_BLOCK_COMMENTS, .default_indent = "  ", .nested_block_comments = true,
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .capitalised_types = true, .word_table = &keywords::OCAML_WORDS,
    },
    Language {
        .id = "fsharp", .name = "F#", .extensions = FSHARP_EXTENSIONS, .keywords = keywords::FSHARP_KEYWORDS,
        .builtins = keywords::FSHARP_BUILTINS, .extra_word_chars = U"'",
        .line_comments = FSHARP_LINE_COMMENTS, .block_comments = FSHARP_BLOCK_COMMENTS,
        .interpolation_open = "{", .interpolation_close = U'}',
        .interpolation_prefixes = FSHARP_INTERPOLATION_PREFIXES, .default_indent = "    ",
        .nested_block_comments = true, .double_quote_strings = true, .triple_quote_strings = true,
        .single_quote_escapes = true, .numbers_and_calls = true, .preprocessor_lines = true,
        .capitalised_types = true, .word_table = &keywords::FSHARP_WORDS,
    },
    Language {
        .id = "shell", .name = "Shell", .extensions = SHELL_EXTENSIONS, .file_names = SHELL_FILE_NAMES,
        .interpreters = SHELL_INTERPRETERS, .keywords = keywords::SHELL_KEYWORDS,
        .builtins = keywords::SHELL_BUILTINS, .line_comments = SHELL_LINE_COMMENTS,
        .interpolation_open = "$(", .interpolation_close = U')', .default_indent = "    ",
        .indent_triggers = U"{", .comment_needs_space = true, .double_quote_strings = true,
        .multiline_strings = true, .single_quote_strings = true, .backtick_strings = true,
        .backtick_escapes = true, .numbers_and_calls = true, .escape_outside_strings = true,
        .heredoc_mode = HeredocMode::Shell, .variable_style = VariableStyle::Shell,
        .word_table = &keywords::SHELL_WORDS,
    },
    Language {
        .id = "fish", .name = "Fish", .extensions = FISH_EXTENSIONS, .interpreters = FISH_INTERPRETERS,
        .keywords = keywords::FISH_KEYWORDS, .builtins = keywords::FISH_BUILTINS,
        .line_comments = FISH_LINE_COMMENTS, .interpolation_open = "$(", .interpolation_close = U')',
        .default_indent = "    ", .indent_triggers = U"{", .comment_needs_space = true,
        .double_quote_strings = true, .multiline_strings = true, .single_quote_strings = true,
        .single_quote_escapes = true, .backtick_strings = true, .backtick_escapes = true,
        .numbers_and_calls = true, .escape_outside_strings = true, .variable_style = VariableStyle::Shell,
        .word_table = &keywords::FISH_WORDS,
    },
    Language {
        .id = "powershell", .name = "PowerShell", .extensions = POWERSHELL_EXTENSIONS,
        .interpreters = POWERSHELL_INTERPRETERS, .keywords = keywords::POWERSHELL_KEYWORDS,
        .extra_word_chars = U"-", .word_prefix_chars = U"$", .line_comments = POWERSHELL_LINE_COMMENTS,
        .block_comments = POWERSHELL_BLOCK_COMMENTS, .delimited_strings = POWERSHELL_DELIMITED_STRINGS,
        .interpolation_open = "$(", .interpolation_close = U')', .escape_char = U'`',
        .default_indent = "    ", .indent_triggers = U"{([", .case_insensitive_keywords = true,
        .double_quote_strings = true, .single_quote_strings = true, .doubled_quote_escape = true,
        .numbers_and_calls = true, .escape_outside_strings = true, .variable_style = VariableStyle::Dollar,
        .word_table = &keywords::POWERSHELL_WORDS,
    },
    Language {
        .id = "batch", .name = "Batch", .extensions = BATCH_EXTENSIONS, .keywords = keywords::BATCH_KEYWORDS,
        .builtins = keywords::BATCH_BUILTINS, .line_comments = BATCH_LINE_COMMENTS, .escape_char = U'^',
        .default_indent = "    ", .case_insensitive_keywords = true, .comment_needs_space = true,
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .escape_outside_strings = true, .variable_style = VariableStyle::Batch,
        .word_table = &keywords::BATCH_WORDS,
    },
    Language {
        .id = "dockerfile", .name = "Dockerfile", .extensions = DOCKERFILE_EXTENSIONS,
        .file_names = DOCKERFILE_FILE_NAMES, .file_name_prefixes = DOCKERFILE_FILE_NAME_PREFIXES,
        .keywords = keywords::DOCKERFILE_KEYWORDS, .builtins = keywords::DOCKERFILE_BUILTINS,
        .line_comments = DOCKERFILE_LINE_COMMENTS, .interpolation_open = "$(", .interpolation_close = U')',
        .default_indent = "    ", .indent_triggers = U"{", .comment_needs_space = true,
        .double_quote_strings = true, .multiline_strings = true, .single_quote_strings = true,
        .backtick_strings = true, .backtick_escapes = true, .numbers_and_calls = true,
        .escape_outside_strings = true, .heredoc_mode = HeredocMode::Shell,
        .variable_style = VariableStyle::Shell, .word_table = &keywords::DOCKERFILE_WORDS,
    },
    Language {
        .id = "makefile", .name = "Makefile", .extensions = MAKEFILE_EXTENSIONS,
        .file_names = MAKEFILE_FILE_NAMES, .file_name_prefixes = MAKEFILE_FILE_NAME_PREFIXES,
        .interpreters = MAKEFILE_INTERPRETERS, .keywords = keywords::MAKEFILE_KEYWORDS,
        .builtins = keywords::MAKEFILE_BUILTINS, .extra_word_chars = U"-", .key_separators = U":",
        .line_comments = MAKEFILE_LINE_COMMENTS, .default_indent = "\t", .indent_triggers = U"{",
        .comment_needs_space = true, .double_quote_strings = true, .single_quote_strings = true,
        .backtick_strings = true, .backtick_escapes = true, .numbers_and_calls = true,
        .escape_outside_strings = true, .variable_style = VariableStyle::Make,
        .word_table = &keywords::MAKEFILE_WORDS,
    },
    Language {
        .id = "cmake", .name = "CMake", .extensions = CMAKE_EXTENSIONS, .file_names = CMAKE_FILE_NAMES,
        .keywords = keywords::CMAKE_KEYWORDS, .builtins = keywords::CMAKE_BUILTINS,
        .line_comments = CMAKE_LINE_COMMENTS, .long_bracket_comment_prefix = "#", .default_indent = "  ",
        .indent_triggers = U"(", .case_insensitive_keywords = true, .double_quote_strings = true,
        .multiline_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .escape_outside_strings = true, .variable_style = VariableStyle::Dollar,
        .word_table = &keywords::CMAKE_WORDS,
    },
    Language {
        .id = "hcl", .name = "HCL", .extensions = HCL_EXTENSIONS, .file_names = HCL_FILE_NAMES,
        .keywords = keywords::HCL_KEYWORDS, .builtins = keywords::HCL_BUILTINS, .key_separators = U"=",
        .line_comments = HCL_LINE_COMMENTS, .block_comments = HCL_BLOCK_COMMENTS, .interpolation_open = "${",
        .interpolation_close = U'}', .default_indent = "  ", .indent_triggers = U"{([",
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .heredoc_mode = HeredocMode::Squiggly, .word_table = &keywords::HCL_WORDS,
    },
    Language {
        .id = "protobuf", .name = "Protocol Buffers", .extensions = PROTOBUF_EXTENSIONS,
        .keywords = keywords::PROTOBUF_KEYWORDS, .builtins = keywords::PROTOBUF_BUILTINS,
        .line_comments = PROTOBUF_LINE_COMMENTS, .block_comments = PROTOBUF_BLOCK_COMMENTS,
        .default_indent = "  ", .indent_triggers = U"{([", .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .capitalised_types = true, .word_table = &keywords::PROTOBUF_WORDS,
    },
    Language {
        .id = "graphql", .name = "GraphQL", .extensions = GRAPHQL_EXTENSIONS,
        .keywords = keywords::GRAPHQL_KEYWORDS, .builtins = keywords::GRAPHQL_BUILTINS,
        .line_comments = GRAPHQL_LINE_COMMENTS, .default_indent = "  ", .indent_triggers = U"{([",
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .capitalised_types = true,
        .variable_style = VariableStyle::Dollar, .word_table = &keywords::GRAPHQL_WORDS,
    },
    Language {
        .id = "nix", .name = "Nix", .extensions = NIX_EXTENSIONS, .keywords = keywords::NIX_KEYWORDS,
        .builtins = keywords::NIX_BUILTINS, .line_comments = NIX_LINE_COMMENTS,
        .block_comments = NIX_BLOCK_COMMENTS, .delimited_strings = NIX_DELIMITED_STRINGS,
        .interpolation_open = "${", .interpolation_close = U'}', .default_indent = "  ",
        .indent_triggers = U"{([", .double_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .word_table = &keywords::NIX_WORDS,
    },
    Language {
        .id = "toml", .name = "TOML", .extensions = TOML_EXTENSIONS, .file_names = TOML_FILE_NAMES,
        .builtins = keywords::TOML_BUILTINS, .key_separators = U"=", .line_comments = TOML_LINE_COMMENTS,
        .default_indent = "  ", .indent_triggers = U"[{", .comment_needs_space = true,
        .double_quote_strings = true, .triple_quote_strings = true, .single_quote_strings = true,
        .quote_after_word_is_text = true, .numbers_and_calls = true, .section_headers = true,
        .word_table = &keywords::TOML_WORDS,
    },
    Language {
        .id = "yaml", .name = "YAML", .extensions = YAML_EXTENSIONS, .file_names = YAML_FILE_NAMES,
        .builtins = keywords::YAML_BUILTINS, .key_separators = U":", .line_comments = YAML_LINE_COMMENTS,
        .default_indent = "  ", .indent_triggers = U":", .comment_needs_space = true,
        .double_quote_strings = true, .single_quote_strings = true, .quote_after_word_is_text = true,
        .numbers_and_calls = true, .yaml_block_scalars = true, .word_table = &keywords::YAML_WORDS,
    },
    Language {
        .id = "ini", .name = "INI", .extensions = INI_EXTENSIONS, .file_names = INI_FILE_NAMES,
        .builtins = keywords::INI_BUILTINS, .key_separators = U"=", .line_comments = INI_LINE_COMMENTS,
        .default_indent = "  ", .comment_needs_space = true, .double_quote_strings = true,
        .single_quote_strings = true, .quote_after_word_is_text = true, .numbers_and_calls = true,
        .section_headers = true, .word_table = &keywords::INI_WORDS,
    },
    Language {
        .id = "properties", .name = "Properties", .extensions = PROPERTIES_EXTENSIONS,
        .builtins = keywords::PROPERTIES_BUILTINS, .key_separators = U"=:",
        .line_comments = PROPERTIES_LINE_COMMENTS, .default_indent = "  ", .comment_needs_space = true,
        .double_quote_strings = true, .single_quote_strings = true, .quote_after_word_is_text = true,
        .numbers_and_calls = true, .word_table = &keywords::PROPERTIES_WORDS,
    },
    Language {
        .id = "dotenv", .name = "Dotenv", .extensions = DOTENV_EXTENSIONS,
        .file_name_prefixes = DOTENV_FILE_NAME_PREFIXES, .builtins = keywords::DOTENV_BUILTINS,
        .key_separators = U"=", .line_comments = DOTENV_LINE_COMMENTS, .default_indent = "  ",
        .comment_needs_space = true, .double_quote_strings = true, .single_quote_strings = true,
        .quote_after_word_is_text = true, .numbers_and_calls = true, .variable_style = VariableStyle::Dollar,
        .word_table = &keywords::DOTENV_WORDS,
    },
    Language {
        .id = "ignore", .name = "Ignore", .file_names = IGNORE_FILE_NAMES,
        .line_comments = IGNORE_LINE_COMMENTS, .default_indent = "    ", .comment_needs_space = true,
        .single_quote_escapes = true,
    },
    Language {
        .id = "json", .name = "JSON", .extensions = JSON_EXTENSIONS, .file_names = JSON_FILE_NAMES,
        .builtins = keywords::JSON_BUILTINS, .key_separators = U":", .line_comments = JSON_LINE_COMMENTS,
        .block_comments = JSON_BLOCK_COMMENTS, .default_indent = "  ", .indent_triggers = U"{[",
        .double_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .json_keys = true, .word_table = &keywords::JSON_WORDS,
    },
    Language {
        .id = "html", .name = "HTML", .extensions = HTML_EXTENSIONS, .extra_word_chars = U"-",
        .block_comments = HTML_BLOCK_COMMENTS, .delimited_strings = HTML_DELIMITED_STRINGS,
        .default_indent = "  ", .indent_triggers = U"{", .single_quote_escapes = true, .is_markup = true,
        .markup_kind = MarkupKind::Html,
    },
    Language {
        .id = "xml", .name = "XML", .extensions = XML_EXTENSIONS, .extra_word_chars = U"-",
        .block_comments = XML_BLOCK_COMMENTS, .delimited_strings = XML_DELIMITED_STRINGS,
        .default_indent = "  ", .indent_triggers = U"{", .single_quote_escapes = true, .is_markup = true,
        .markup_kind = MarkupKind::Xml,
    },
    Language {
        .id = "svg", .name = "SVG", .extensions = SVG_EXTENSIONS, .extra_word_chars = U"-",
        .block_comments = SVG_BLOCK_COMMENTS, .delimited_strings = SVG_DELIMITED_STRINGS,
        .default_indent = "  ", .indent_triggers = U"{", .single_quote_escapes = true, .is_markup = true,
        .markup_kind = MarkupKind::Html,
    },
    Language {
        .id = "vue", .name = "Vue", .extensions = VUE_EXTENSIONS, .extra_word_chars = U"-",
        .block_comments = VUE_BLOCK_COMMENTS, .delimited_strings = VUE_DELIMITED_STRINGS,
        .default_indent = "  ", .indent_triggers = U"{", .single_quote_escapes = true, .is_markup = true,
        .markup_kind = MarkupKind::Html,
    },
    Language {
        .id = "svelte", .name = "Svelte", .extensions = SVELTE_EXTENSIONS, .extra_word_chars = U"-",
        .block_comments = SVELTE_BLOCK_COMMENTS, .delimited_strings = SVELTE_DELIMITED_STRINGS,
        .default_indent = "  ", .indent_triggers = U"{", .single_quote_escapes = true, .is_markup = true,
        .markup_kind = MarkupKind::Html,
    },
    Language {
        .id = "css", .name = "CSS", .extensions = CSS_EXTENSIONS, .keywords = keywords::CSS_KEYWORDS,
        .extra_word_chars = U"-", .word_prefix_chars = U"-", .key_separators = U":",
        .block_comments = CSS_BLOCK_COMMENTS, .default_indent = "  ", .indent_triggers = U"{",
        .double_quote_strings = true, .single_quote_strings = true, .single_quote_escapes = true,
        .numbers_and_calls = true, .annotations = true, .is_stylesheet = true,
        .word_table = &keywords::CSS_WORDS,
    },
    Language {
        .id = "scss", .name = "SCSS", .extensions = SCSS_EXTENSIONS, .keywords = keywords::SCSS_KEYWORDS,
        .extra_word_chars = U"-", .word_prefix_chars = U"-$", .key_separators = U":",
        .line_comments = SCSS_LINE_COMMENTS, .block_comments = SCSS_BLOCK_COMMENTS, .default_indent = "  ",
        .indent_triggers = U"{", .comment_needs_space = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .is_stylesheet = true, .variable_style = VariableStyle::Dollar,
        .word_table = &keywords::SCSS_WORDS,
    },
    Language {
        .id = "sass", .name = "Sass", .extensions = SASS_EXTENSIONS, .keywords = keywords::SASS_KEYWORDS,
        .extra_word_chars = U"-", .word_prefix_chars = U"-$", .key_separators = U":",
        .line_comments = SASS_LINE_COMMENTS, .block_comments = SASS_BLOCK_COMMENTS, .default_indent = "  ",
        .indent_triggers = U"{", .comment_needs_space = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .is_stylesheet = true, .variable_style = VariableStyle::Dollar,
        .word_table = &keywords::SASS_WORDS,
    },
    Language {
        .id = "less", .name = "Less", .extensions = LESS_EXTENSIONS, .keywords = keywords::LESS_KEYWORDS,
        .extra_word_chars = U"-", .word_prefix_chars = U"-@", .key_separators = U":",
        .line_comments = LESS_LINE_COMMENTS, .block_comments = LESS_BLOCK_COMMENTS, .default_indent = "  ",
        .indent_triggers = U"{", .comment_needs_space = true, .double_quote_strings = true,
        .single_quote_strings = true, .single_quote_escapes = true, .numbers_and_calls = true,
        .annotations = true, .is_stylesheet = true, .word_table = &keywords::LESS_WORDS,
    },
    Language {
        .id = "sql", .name = "SQL", .extensions = SQL_EXTENSIONS, .keywords = keywords::SQL_KEYWORDS,
        .builtins = keywords::SQL_BUILTINS, .line_comments = SQL_LINE_COMMENTS,
        .block_comments = SQL_BLOCK_COMMENTS, .default_indent = "    ", .indent_triggers = U"(",
        .case_insensitive_keywords = true, .double_quote_strings = true, .single_quote_strings = true,
        .doubled_quote_escape = true, .backtick_strings = true, .numbers_and_calls = true,
        .sql_quoted_identifiers = true, .word_table = &keywords::SQL_WORDS,
    },
    Language {
        .id = "markdown", .name = "Markdown", .extensions = MARKDOWN_EXTENSIONS, .surround_chars = U"*_~$",
        .block_comments = MARKDOWN_BLOCK_COMMENTS, .default_indent = "  ", .single_quote_escapes = true,
        .is_markdown = true,
    },
    Language {
        .id = "latex", .name = "LaTeX", .extensions = LATEX_EXTENSIONS, .surround_chars = U"$",
        .line_comments = LATEX_LINE_COMMENTS, .delimited_strings = LATEX_DELIMITED_STRINGS,
        .default_indent = "  ", .single_quote_escapes = true, .tex_commands = true,
    },
    Language {
        .id = "diff", .name = "Diff", .extensions = DIFF_EXTENSIONS, .default_indent = "    ",
        .single_quote_escapes = true, .is_diff = true,
    },
    Language {
        .id = "csv", .name = "CSV", .extensions = CSV_EXTENSIONS, .default_indent = "    ",
        .single_quote_escapes = true,
    },
    Language {
        .id = "tsv", .name = "TSV", .extensions = TSV_EXTENSIONS, .default_indent = "    ",
        .single_quote_escapes = true,
    },
};

// Lookups return this object by reference and language_for_file compares its address, so there
// must be just one and a copy would not be recognised. It stands outside LANGUAGES, which is why
// by_name cannot find "text" and language_position gives no number for it. With no word table,
// word_kind returns None for every word.
constexpr Language PLAIN_TEXT = Language {
    .id = "text", .name = "Plain Text", .default_indent = "    ", .single_quote_escapes = true,
};
// clang-format on

static_assert(LANGUAGES.size() < 255, "lexer states store a language position in one byte, 255 meaning none");

} // namespace zand::syntax
