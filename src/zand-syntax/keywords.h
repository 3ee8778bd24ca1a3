/*
 * Holds fixed word lists and turns each language's pair, keywords first and builtins second, into
 * one WordTable during compilation, so no table is filled at run time. Some languages borrow words
 * by reference or through join, so an edit to the C, C++, shell or CSS words, or to the Java
 * builtins, also reaches the languages defined from them, and the borrowed list must stand earlier
 * in the header. No language has the same word in both of its lists, which gives every word one
 * kind. The counts in the headings are plain text and have to be updated by hand.
 */
#pragma once
// The keyword and builtin words of every language, in their stored order,
// with each language's lookup table built from them at compile time. Where
// keywords are matched ignoring case the lists are lower case. Duplicates are
// kept as the lists have them (a repeated word is found once).
//
// Included by the language table only; everything else reaches the lists
// through `Language::keywords`, `Language::builtins` and `Language::word_kind`.

#include "zand-syntax/word_table.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zand::syntax::keywords {

// Two lists one after the other, for languages whose words extend another's.
template <size_t N, size_t M>
constexpr std::array<std::string_view, N + M> join(const std::string_view (&a)[N],
                                                   const std::string_view (&b)[M]) {
    // One slot for each word of both lists, so no slot is left blank after the two loops. The
    // sizes are deduced from plain arrays; the std::array returned here does not fit those
    // parameters, so joins cannot be chained.
    std::array<std::string_view, N + M> out{};
    // The first list keeps its positions 0 to N - 1, which puts the borrowed words ahead of the
    // added ones in the stored order.
    for (size_t i = 0; i < N; ++i)
        out[i] = a[i];
    // The second list starts at index N: with 28 C builtins and 12 extra words, "YES" lands at 28
    // and "instancetype" at 39.
    for (size_t i = 0; i < M; ++i)
        out[N + i] = b[i];
    // Returning by value copies views and not text; the views point at string literals, which live
    // as long as the program. A word present in both lists keeps both entries.
    return out;
}

// python: 34 keywords, 22 builtins.
inline constexpr std::string_view PYTHON_KEYWORDS[] = {
    "and",  "as",     "assert", "async", "await",  "break",   "case",     "class", "continue",
    "def",  "del",    "elif",   "else",  "except", "finally", "for",      "from",  "global",
    "if",   "import", "in",     "is",    "lambda", "match",   "nonlocal", "not",   "or",
    "pass", "raise",  "return", "try",   "while",  "with",    "yield",
};
// The array size is taken from the entries, and C++ merges adjacent string literals, so a lost
// comma between "True" and "False" would still compile and leave the one word "TrueFalse". "self"
// and "cls" are parameter names by convention and not names that Python defines.
inline constexpr std::string_view PYTHON_BUILTINS[] = {
    "True", "False", "None",  "self",   "cls",  "int",   "str", "float", "bool",       "list",  "dict",
    "set",  "tuple", "bytes", "object", "type", "print", "len", "range", "isinstance", "super", "Exception",
};
// The position of the argument decides the kind of its words. Both positions take the same sort of
// list, so swapping them would still compile and turn keywords into builtins. "match" and "case"
// are also legal variable names in Python, but the table knows a word by its spelling alone.
inline constexpr WordTable PYTHON_WORDS = WordTable::build(PYTHON_KEYWORDS, PYTHON_BUILTINS);

// rust: 35 keywords, 28 builtins.
inline constexpr std::string_view RUST_KEYWORDS[] = {
    "as",    "async",  "await", "break",  "const", "continue", "crate",  "dyn",    "else",
    "enum",  "extern", "fn",    "for",    "if",    "impl",     "in",     "let",    "loop",
    "match", "mod",    "move",  "mut",    "pub",   "ref",      "return", "static", "struct",
    "super", "trait",  "type",  "unsafe", "use",   "where",    "while",  "yield",
};
// "self" and "Self" are separate entries because case matters: one is the value, the other its
// type. Rust reserves "true", "false" and "self", yet they are kept here with the types and the
// prelude names, so they get the builtin kind.
inline constexpr std::string_view RUST_BUILTINS[] = {
    "true", "false",  "self", "Self",  "Some",  "None", "Ok",   "Err", "Option", "Result",
    "Vec",  "String", "Box",  "usize", "isize", "u8",   "u16",  "u32", "u64",    "i8",
    "i16",  "i32",    "i64",  "f32",   "f64",   "bool", "char", "str",
};
// The path words part ways here: "crate" and "super" come from the keyword list, "self" from the
// builtins.
inline constexpr WordTable RUST_WORDS = WordTable::build(RUST_KEYWORDS, RUST_BUILTINS);

// typescript: 59 keywords, 17 builtins.
inline constexpr std::string_view TYPESCRIPT_KEYWORDS[] = {
    "abstract",  "accessor", "as",         "asserts",   "async",     "await",   "break",      "case",
    "catch",     "class",    "const",      "continue",  "debugger",  "declare", "default",    "delete",
    "do",        "else",     "enum",       "export",    "extends",   "finally", "for",        "from",
    "function",  "if",       "implements", "import",    "in",        "infer",   "instanceof", "interface",
    "is",        "keyof",    "let",        "namespace", "new",       "of",      "override",   "private",
    "protected", "public",   "readonly",   "return",    "satisfies", "static",  "super",      "switch",
    "this",      "throw",    "try",        "type",      "typeof",    "unique",  "using",      "var",
    "void",      "while",    "yield",
};
// Type names such as "string" and "never" share one kind with values such as "undefined" and with
// global objects such as "console". "void" is a type name too, but it sits with the keywords.
inline constexpr std::string_view TYPESCRIPT_BUILTINS[] = {
    "true",  "false",  "null",    "undefined", "string", "number",  "boolean", "any",    "unknown",
    "never", "object", "Promise", "Array",     "Record", "console", "bigint",  "symbol",
};
// "type", "of", "from" and "is" act as keywords in certain positions only, and TypeScript lets
// them serve as names elsewhere. The table stores no position, so a variable called type is found
// as well.
inline constexpr WordTable TYPESCRIPT_WORDS = WordTable::build(TYPESCRIPT_KEYWORDS, TYPESCRIPT_BUILTINS);

// javascript: 39 keywords, 10 builtins.
inline constexpr std::string_view JAVASCRIPT_KEYWORDS[] = {
    "async",    "await",   "break",    "case",   "catch",  "class",  "const",      "continue",
    "debugger", "default", "delete",   "do",     "else",   "export", "extends",    "finally",
    "for",      "from",    "function", "if",     "import", "in",     "instanceof", "let",
    "new",      "of",      "return",   "static", "super",  "switch", "this",       "throw",
    "try",      "typeof",  "var",      "void",   "while",  "with",   "yield",
};
// "true", "false" and "null" are literals in JavaScript, while "undefined", "NaN" and "Infinity"
// are properties of the global object; both groups get the builtin kind. "window" and "document"
// exist in browsers.
inline constexpr std::string_view JAVASCRIPT_BUILTINS[] = {
    "true", "false", "null", "undefined", "NaN", "Infinity", "console", "window", "document", "Promise",
};
// These lists are not cut from the TypeScript ones, so a word wanted in both languages has to be
// added twice. Nor is this a subset: "with" is a keyword here and absent there.
inline constexpr WordTable JAVASCRIPT_WORDS = WordTable::build(JAVASCRIPT_KEYWORDS, JAVASCRIPT_BUILTINS);

// go: 25 keywords, 44 builtins.
inline constexpr std::string_view GO_KEYWORDS[] = {
    "break", "case",   "chan",   "const",  "continue", "default", "defer",     "else", "fallthrough",
    "for",   "func",   "go",     "goto",   "if",       "import",  "interface", "map",  "package",
    "range", "return", "select", "struct", "switch",   "type",    "var",
};
// Go predeclares these names without reserving them, so a program may define its own "len" or
// "new". The table has no notion of scope and finds them either way.
inline constexpr std::string_view GO_BUILTINS[] = {
    "true",   "false",      "nil",    "iota",    "bool",    "byte",    "rune",      "string",     "error",
    "any",    "comparable", "int",    "int8",    "int16",   "int32",   "int64",     "uint",       "uint8",
    "uint16", "uint32",     "uint64", "uintptr", "float32", "float64", "complex64", "complex128", "append",
    "cap",    "clear",      "close",  "complex", "copy",    "delete",  "imag",      "len",        "make",
    "max",    "min",        "new",    "panic",   "print",   "println", "real",      "recover",
};
// The 25 keywords are the whole reserved set of Go, so a newly predeclared type or function
// belongs in the builtins.
inline constexpr WordTable GO_WORDS = WordTable::build(GO_KEYWORDS, GO_BUILTINS);

// c: 39 keywords, 28 builtins.
inline constexpr std::string_view C_KEYWORDS[] = {
    "auto",     "break",     "case",           "const",         "constexpr", "continue",      "default",
    "do",       "else",      "enum",           "extern",        "for",       "goto",          "if",
    "inline",   "register",  "restrict",       "return",        "sizeof",    "static",        "static_assert",
    "struct",   "switch",    "thread_local",   "typedef",       "typeof",    "typeof_unqual", "union",
    "volatile", "while",     "alignas",        "alignof",       "_Alignas",  "_Alignof",      "_Atomic",
    "_Generic", "_Noreturn", "_Static_assert", "_Thread_local",
};
// C reserves "int", "void" and the other basic type words, but they are listed here beside library
// names such as "size_t", so types come out as builtins and control words as keywords. Objective-C
// takes this list over as the front part of its own.
inline constexpr std::string_view C_BUILTINS[] = {
    "true",    "false",    "NULL",    "nullptr",   "void",     "char",      "short",
    "int",     "long",     "float",   "double",    "signed",   "unsigned",  "bool",
    "_Bool",   "_Complex", "size_t",  "ptrdiff_t", "intptr_t", "uintptr_t", "int8_t",
    "int16_t", "int32_t",  "int64_t", "uint8_t",   "uint16_t", "uint32_t",  "uint64_t",
};
// Two spellings of one thing need two entries: "alignas" and "_Alignas", "thread_local" and
// "_Thread_local", or "bool" and "_Bool" among the builtins.
inline constexpr WordTable C_WORDS = WordTable::build(C_KEYWORDS, C_BUILTINS);

// cpp: 66 keywords, 29 builtins.
inline constexpr std::string_view CPP_KEYWORDS[] = {
    "alignas",      "alignof",   "asm",          "auto",       "break",
    "case",         "catch",     "class",        "concept",    "const",
    "consteval",    "constexpr", "constinit",    "const_cast", "continue",
    "co_await",     "co_return", "co_yield",     "decltype",   "default",
    "delete",       "do",        "dynamic_cast", "else",       "enum",
    "explicit",     "export",    "extern",       "final",      "for",
    "friend",       "goto",      "if",           "inline",     "mutable",
    "namespace",    "new",       "noexcept",     "operator",   "override",
    "private",      "protected", "public",       "register",   "reinterpret_cast",
    "requires",     "return",    "sizeof",       "static",     "static_assert",
    "static_cast",  "struct",    "switch",       "template",   "this",
    "thread_local", "throw",     "try",          "typedef",    "typeid",
    "typename",     "union",     "using",        "virtual",    "volatile",
    "while",
};
// Written out in full and not joined to the C list, so a type added to C_BUILTINS has to be added
// here too. "std" is the one entry that is neither a type word nor a value.
inline constexpr std::string_view CPP_BUILTINS[] = {
    "true",    "false",    "nullptr",  "NULL",      "void",   "bool",    "char",    "wchar_t",
    "char8_t", "char16_t", "char32_t", "short",     "int",    "long",    "float",   "double",
    "signed",  "unsigned", "size_t",   "ptrdiff_t", "int8_t", "int16_t", "int32_t", "int64_t",
    "uint8_t", "uint16_t", "uint32_t", "uint64_t",  "std",
};
// C++ treats "final" and "override" as ordinary identifiers outside declarations; here they are
// keywords like the rest, since the spelling is all that the table holds.
inline constexpr WordTable CPP_WORDS = WordTable::build(CPP_KEYWORDS, CPP_BUILTINS);

// objective-c: 39 keywords, 40 builtins.
inline constexpr const auto& OBJECTIVE_C_KEYWORDS = C_KEYWORDS;
// The C builtins, then those of the Objective-C runtime.
inline constexpr std::string_view OBJECTIVE_C_EXTRA_BUILTINS[] = {
    "YES", "NO", "nil", "Nil", "self", "super", "id", "BOOL", "SEL", "Class", "IMP", "instancetype",
};
// The 28 C builtins and the 12 extra words make the 40 of the heading. The length is part of the
// std::array type that join returns, and auto lets it follow when either list grows.
inline constexpr auto OBJECTIVE_C_BUILTINS = join(C_BUILTINS, OBJECTIVE_C_EXTRA_BUILTINS);
// The keywords arrive as a reference to a plain array and the builtins as a std::array; build
// takes both. "nil" and "Nil" are two entries, for a null object and a null class.
inline constexpr WordTable OBJECTIVE_C_WORDS = WordTable::build(OBJECTIVE_C_KEYWORDS, OBJECTIVE_C_BUILTINS);

// objective-cpp: 66 keywords, 41 builtins.
inline constexpr const auto& OBJECTIVE_CPP_KEYWORDS = CPP_KEYWORDS;
// The same 12 words follow the 29 C++ builtins, which makes 41. CPP_BUILTINS has its own copies of
// the C type names, so a change to C_BUILTINS does not arrive here.
inline constexpr auto OBJECTIVE_CPP_BUILTINS = join(CPP_BUILTINS, OBJECTIVE_C_EXTRA_BUILTINS);
// "class" and "this" come in as C++ keywords, "Class" and "self" as builtins from the extra words,
// so folding case for this language would run "class" and "Class" together.
inline constexpr WordTable OBJECTIVE_CPP_WORDS =
    WordTable::build(OBJECTIVE_CPP_KEYWORDS, OBJECTIVE_CPP_BUILTINS);

// java: 47 keywords, 11 builtins.
inline constexpr std::string_view JAVA_KEYWORDS[] = {
    "abstract",  "assert",   "break",      "case",      "catch",        "class",     "const",   "continue",
    "default",   "do",       "else",       "enum",      "extends",      "final",     "finally", "for",
    "goto",      "if",       "implements", "import",    "instanceof",   "interface", "native",  "new",
    "package",   "permits",  "private",    "protected", "public",       "record",    "return",  "sealed",
    "static",    "strictfp", "super",      "switch",    "synchronized", "this",      "throw",   "throws",
    "transient", "try",      "var",        "void",      "volatile",     "while",     "yield",
};
// Holds the primitive types and the three literals, without library classes such as String. Groovy
// refers to this same array, so a word added for Java also becomes a Groovy builtin.
inline constexpr std::string_view JAVA_BUILTINS[] = {
    "true", "false", "null", "boolean", "byte", "char", "short", "int", "long", "float", "double",
};
// "void" is a keyword although the primitive types are builtins. "const" and "goto" are reserved
// by Java without having a use, while "record", "sealed", "permits", "var" and "yield" are special
// in some positions only.
inline constexpr WordTable JAVA_WORDS = WordTable::build(JAVA_KEYWORDS, JAVA_BUILTINS);

// kotlin: 57 keywords, 15 builtins.
inline constexpr std::string_view KOTLIN_KEYWORDS[] = {
    "abstract", "annotation",  "as",       "break",       "by",       "catch",   "class",     "companion",
    "const",    "constructor", "continue", "crossinline", "do",       "else",    "enum",      "external",
    "final",    "finally",     "for",      "fun",         "if",       "import",  "in",        "infix",
    "init",     "inline",      "inner",    "interface",   "internal", "is",      "lateinit",  "noinline",
    "object",   "open",        "operator", "override",    "package",  "private", "protected", "public",
    "reified",  "return",      "sealed",   "super",       "suspend",  "tailrec", "this",      "throw",
    "try",      "typealias",   "typeof",   "val",         "var",      "vararg",  "when",      "where",
    "while",
};
// Kotlin spells its basic types like classes, so the entries are "Int" and "Boolean"; the
// lower-case Java forms are not in the list.
inline constexpr std::string_view KOTLIN_BUILTINS[] = {
    "true",  "false", "null",   "Unit",  "Any",     "Nothing", "Int",    "Long",
    "Short", "Byte",  "Double", "Float", "Boolean", "Char",    "String",
};
// "open", "inner" and "infix" are modifiers that Kotlin also accepts as ordinary names. A property
// called open therefore has the same table entry as the modifier.
inline constexpr WordTable KOTLIN_WORDS = WordTable::build(KOTLIN_KEYWORDS, KOTLIN_BUILTINS);

// swift: 59 keywords, 22 builtins.
inline constexpr std::string_view SWIFT_KEYWORDS[] = {
    "actor",       "any",       "as",        "associatedtype",
    "async",       "await",     "break",     "case",
    "catch",       "class",     "continue",  "convenience",
    "default",     "defer",     "deinit",    "do",
    "else",        "enum",      "extension", "fallthrough",
    "fileprivate", "final",     "for",       "func",
    "guard",       "if",        "import",    "in",
    "init",        "inout",     "internal",  "is",
    "lazy",        "let",       "mutating",  "nonisolated",
    "open",        "operator",  "override",  "private",
    "protocol",    "public",    "repeat",    "required",
    "rethrows",    "return",    "some",      "static",
    "struct",      "subscript", "switch",    "throw",
    "throws",      "try",       "typealias", "var",
    "weak",        "where",     "while",
};
// "Any" here and "any" in the keyword list differ by case alone, as do "self" and "Self" within
// this list. Folding case for Swift would mix a builtin with a keyword.
inline constexpr std::string_view SWIFT_BUILTINS[] = {
    "true",     "false",  "nil",  "self",   "Self",      "super", "Int",        "UInt",
    "Double",   "Float",  "Bool", "String", "Character", "Array", "Dictionary", "Set",
    "Optional", "Result", "Void", "Any",    "AnyObject", "Never",
};
// Members with a fixed name, "init", "deinit" and "subscript", are on the keyword side, while
// "self" and "super", through which members are reached, are builtins.
inline constexpr WordTable SWIFT_WORDS = WordTable::build(SWIFT_KEYWORDS, SWIFT_BUILTINS);

// scala: 46 keywords, 16 builtins.
inline constexpr std::string_view SCALA_KEYWORDS[] = {
    "abstract", "case",   "catch",    "class",     "def",     "derives",     "do",     "else",
    "enum",     "export", "extends",  "extension", "final",   "finally",     "for",    "forSome",
    "given",    "if",     "implicit", "import",    "inline",  "lazy",        "match",  "new",
    "object",   "opaque", "override", "package",   "private", "protected",   "return", "sealed",
    "super",    "then",   "this",     "throw",     "trait",   "transparent", "try",    "type",
    "using",    "val",    "var",      "while",     "with",    "yield",
};
// All nine value types of Scala are here, from "Unit" to "Char", along with "Any" at the top of
// the type hierarchy and "Nothing" at its bottom.
inline constexpr std::string_view SCALA_BUILTINS[] = {
    "true", "false", "null", "Unit",   "Any",   "AnyRef",  "Nothing", "Int",
    "Long", "Short", "Byte", "Double", "Float", "Boolean", "Char",    "String",
};
// Different styles of the language share one list: "implicit" and "forSome" stand beside "given",
// "using" and "derives", so a source file needs no setting to say which style it follows.
inline constexpr WordTable SCALA_WORDS = WordTable::build(SCALA_KEYWORDS, SCALA_BUILTINS);

// groovy: 52 keywords, 11 builtins.
inline constexpr std::string_view GROOVY_KEYWORDS[] = {
    "abstract",  "as",         "assert",  "break",   "case",       "catch",     "class",     "const",
    "continue",  "def",        "default", "do",      "else",       "enum",      "extends",   "final",
    "finally",   "for",        "goto",    "if",      "implements", "import",    "in",        "instanceof",
    "interface", "native",     "new",     "package", "permits",    "private",   "protected", "public",
    "record",    "return",     "sealed",  "static",  "strictfp",   "super",     "switch",    "synchronized",
    "this",      "threadsafe", "throw",   "throws",  "trait",      "transient", "try",       "var",
    "void",      "volatile",   "while",   "yield",
};
// This names the Java array itself and copies nothing; the reference keeps the array's length of
// 11, which a pointer would lose.
inline constexpr const auto& GROOVY_BUILTINS = JAVA_BUILTINS;
// Unlike the builtins, the keywords are a full list of their own: the 47 Java words plus "as",
// "def", "in", "threadsafe" and "trait", which gives 52. A keyword added to Java later is not
// picked up here.
inline constexpr WordTable GROOVY_WORDS = WordTable::build(GROOVY_KEYWORDS, GROOVY_BUILTINS);

// csharp: 76 keywords, 21 builtins.
inline constexpr std::string_view CSHARP_KEYWORDS[] = {
    "abstract", "as",       "base",      "break",    "case",       "catch",     "checked",   "class",
    "const",    "continue", "default",   "delegate", "do",         "else",      "enum",      "event",
    "explicit", "extern",   "finally",   "fixed",    "for",        "foreach",   "goto",      "if",
    "implicit", "in",       "interface", "internal", "is",         "lock",      "namespace", "new",
    "operator", "out",      "override",  "params",   "private",    "protected", "public",    "readonly",
    "ref",      "return",   "sealed",    "sizeof",   "stackalloc", "static",    "struct",    "switch",
    "this",     "throw",    "try",       "typeof",   "unchecked",  "unsafe",    "using",     "virtual",
    "volatile", "while",    "async",     "await",    "var",        "dynamic",   "get",       "set",
    "init",     "yield",    "where",     "when",     "record",     "required",  "nameof",    "partial",
    "with",     "and",      "or",        "not",
};
// In C# "string" and "object" are words of the language, so the lower-case forms are the entries;
// the library spellings String and Object are not listed.
inline constexpr std::string_view CSHARP_BUILTINS[] = {
    "true", "false", "null",  "bool",  "byte",   "sbyte",  "char",   "decimal", "double", "float", "int",
    "uint", "long",  "ulong", "short", "ushort", "object", "string", "void",    "nint",   "nuint",
};
// The first 58 keywords, up to "while", are reserved in C#. The 18 from "async" on are contextual
// and may also be names, for example a variable called record, but they get the same kind.
inline constexpr WordTable CSHARP_WORDS = WordTable::build(CSHARP_KEYWORDS, CSHARP_BUILTINS);

// php: 68 keywords, 14 builtins.
inline constexpr std::string_view PHP_KEYWORDS[] = {
    "php",       "abstract",   "and",        "array",     "as",           "break",      "callable",
    "case",      "catch",      "class",      "clone",     "const",        "continue",   "declare",
    "default",   "do",         "echo",       "else",      "elseif",       "empty",      "enddeclare",
    "endfor",    "endforeach", "endif",      "endswitch", "endwhile",     "enum",       "extends",
    "final",     "finally",    "fn",         "for",       "foreach",      "function",   "global",
    "goto",      "if",         "implements", "include",   "include_once", "instanceof", "insteadof",
    "interface", "isset",      "list",       "match",     "namespace",    "new",        "or",
    "print",     "private",    "protected",  "public",    "readonly",     "require",    "require_once",
    "return",    "static",     "switch",     "throw",     "trait",        "try",        "unset",
    "use",       "var",        "while",      "xor",       "yield",
};
// "self" and "parent" name a class relative to the current one and stand with the types. "static"
// can fill the same place but is a keyword, as are "array" and "callable", which are types as
// well.
inline constexpr std::string_view PHP_BUILTINS[] = {
    "true", "false",  "null", "self",  "parent", "int",      "float",
    "bool", "string", "void", "mixed", "never",  "iterable", "object",
};
// "php" heads the keywords out of alphabetical order; it is the word inside the opening tag and
// not a statement. Closers such as "endif" and "endforeach" belong to the block syntax written
// without braces.
inline constexpr WordTable PHP_WORDS = WordTable::build(PHP_KEYWORDS, PHP_BUILTINS);

// ruby: 47 keywords, 8 builtins.
inline constexpr std::string_view RUBY_KEYWORDS[] = {
    "BEGIN",
    "END",
    "alias",
    "and",
    "begin",
    "break",
    "case",
    "class",
    "def",
    "defined",
    "do",
    "else",
    "elsif",
    "end",
    "ensure",
    "for",
    "if",
    "in",
    "module",
    "next",
    "not",
    "or",
    "redo",
    "rescue",
    "retry",
    "return",
    "super",
    "then",
    "undef",
    "unless",
    "until",
    "when",
    "while",
    "yield",
    "require",
    "require_relative",
    "include",
    "extend",
    "prepend",
    "attr_accessor",
    "attr_reader",
    "attr_writer",
    "private",
    "protected",
    "public",
    "raise",
    "module_function",
};
// Ruby reserves "true", "false", "nil" and "self", but they count as builtins here. The
// underscored names are case-sensitive: "__FILE__" is written in capitals and "__method__" in
// lower case.
inline constexpr std::string_view RUBY_BUILTINS[] = {
    "true", "false", "nil", "self", "__FILE__", "__LINE__", "__method__", "__dir__",
};
// The first 34 keywords, up to "yield", belong to the grammar; the 13 from "require" on are
// ordinary methods such as "attr_reader" and "raise". "defined" is stored without the question
// mark that Ruby writes after it.
inline constexpr WordTable RUBY_WORDS = WordTable::build(RUBY_KEYWORDS, RUBY_BUILTINS);

// lua: 19 keywords, 32 builtins.
inline constexpr std::string_view LUA_KEYWORDS[] = {
    "and", "break", "do",  "else", "elseif", "end",    "for",  "function", "goto",  "if",
    "in",  "local", "not", "or",   "repeat", "return", "then", "until",    "while",
};
// Global functions and the names of the standard modules are mixed. Functions reached through a
// module, such as string.format, have no entry of their own. "self" is not reserved in Lua; it is
// the implied parameter of methods defined with a colon.
inline constexpr std::string_view LUA_BUILTINS[] = {
    "true",   "false",   "nil",    "self",     "_G",       "_ENV",         "print",        "pairs",
    "ipairs", "require", "type",   "tostring", "tonumber", "setmetatable", "getmetatable", "pcall",
    "xpcall", "error",   "assert", "select",   "next",     "rawget",       "rawset",       "unpack",
    "table",  "string",  "math",   "os",       "io",       "coroutine",    "utf8",         "debug",
};
// Lua reserves "true", "false" and "nil" as well, but they are found through the builtin list,
// which leaves 19 words of control flow, declaration and logic as keywords.
inline constexpr WordTable LUA_WORDS = WordTable::build(LUA_KEYWORDS, LUA_BUILTINS);

// perl: 40 keywords, 37 builtins.
inline constexpr std::string_view PERL_KEYWORDS[] = {
    "my",    "our",    "local",  "state", "sub",   "package", "use",     "no",  "require", "if",
    "elsif", "else",   "unless", "while", "until", "for",     "foreach", "do",  "last",    "next",
    "redo",  "return", "and",    "or",    "not",   "xor",     "eq",      "ne",  "lt",      "gt",
    "le",    "ge",     "cmp",    "given", "when",  "default", "BEGIN",   "END", "__END__", "__DATA__",
};
// "die" and "eval", which steer control flow in Perl, are builtins with the other functions,
// whereas "do" and "require" are on the keyword side.
inline constexpr std::string_view PERL_BUILTINS[] = {
    "print",  "printf", "say",     "die",    "warn",  "open",      "close", "chomp",   "chop",   "defined",
    "undef",  "scalar", "ref",     "bless",  "shift", "push",      "pop",   "unshift", "splice", "keys",
    "values", "each",   "exists",  "delete", "join",  "split",     "map",   "grep",    "sort",   "reverse",
    "length", "substr", "sprintf", "lc",     "uc",    "wantarray", "eval",
};
// "eq", "ne", "lt", "gt", "le", "ge" and "cmp" compare strings in Perl, so operators spelt as
// words are looked up here like any keyword. "BEGIN" and "__END__" need their capitals.
inline constexpr WordTable PERL_WORDS = WordTable::build(PERL_KEYWORDS, PERL_BUILTINS);

// r: 10 keywords, 21 builtins.
inline constexpr std::string_view R_KEYWORDS[] = {
    "if", "else", "repeat", "while", "function", "for", "in", "next", "break", "return",
};
// In R "T" and "F" are plain variables preset to TRUE and FALSE, so a program may assign to them,
// and the one-letter entries match its own variables too. The typed missing values end in an
// underscore that is part of the word.
inline constexpr std::string_view R_BUILTINS[] = {
    "TRUE", "FALSE", "NULL", "NA",    "NA_integer_", "NA_real_", "NA_character_",
    "Inf",  "NaN",   "T",    "F",     "library",     "require",  "c",
    "list", "print", "cat",  "paste", "paste0",      "length",   "names",
};
// "return" is a function in R and not a reserved word, but it is listed with "break" and "next",
// which are reserved.
inline constexpr WordTable R_WORDS = WordTable::build(R_KEYWORDS, R_BUILTINS);

// dart: 63 keywords, 17 builtins.
inline constexpr std::string_view DART_KEYWORDS[] = {
    "abstract", "as",       "assert",    "async",    "await",     "base",      "break",    "case",
    "catch",    "class",    "const",     "continue", "covariant", "default",   "deferred", "do",
    "dynamic",  "else",     "enum",      "export",   "extends",   "extension", "external", "factory",
    "final",    "finally",  "for",       "Function", "get",       "hide",      "if",       "implements",
    "import",   "in",       "interface", "is",       "late",      "library",   "mixin",    "new",
    "on",       "operator", "part",      "required", "rethrow",   "return",    "sealed",   "set",
    "show",     "static",   "super",     "switch",   "sync",      "this",      "throw",    "try",
    "typedef",  "var",      "void",      "when",     "while",     "with",      "yield",
};
// "Null" is the type and "null" its value, so both are needed. "Set" is the collection here, while
// "set" in the keyword list introduces a setter.
inline constexpr std::string_view DART_BUILTINS[] = {
    "true", "false", "null",   "int",    "double", "num",      "String", "bool", "List",
    "Map",  "Set",   "Object", "Future", "Stream", "Iterable", "Never",  "Null",
};
// "Function" is the one keyword with a capital, and it sits between "for" and "get" because the
// list is ordered without regard to case. "void" and "dynamic" are keywords although "int" and
// "double" are builtins.
inline constexpr WordTable DART_WORDS = WordTable::build(DART_KEYWORDS, DART_BUILTINS);

// zig: 49 keywords, 30 builtins.
inline constexpr std::string_view ZIG_KEYWORDS[] = {
    "addrspace",      "align",       "allowzero", "and",      "anyframe",
    "anytype",        "asm",         "async",     "await",    "break",
    "callconv",       "catch",       "comptime",  "const",    "continue",
    "defer",          "else",        "enum",      "errdefer", "error",
    "export",         "extern",      "fn",        "for",      "if",
    "inline",         "linksection", "noalias",   "noinline", "nosuspend",
    "opaque",         "or",          "orelse",    "packed",   "pub",
    "resume",         "return",      "struct",    "suspend",  "switch",
    "test",           "threadlocal", "try",       "union",    "unreachable",
    "usingnamespace", "var",         "volatile",  "while",
};
// Zig allows integers of arbitrary width, but a table of fixed words can hold chosen ones only:
// "u8" and "i128" are entries, and a type such as u7 is not found.
inline constexpr std::string_view ZIG_BUILTINS[] = {
    "true",      "false", "null",  "undefined", "void",     "bool",         "i8",
    "i16",       "i32",   "i64",   "i128",      "u8",       "u16",          "u32",
    "u64",       "u128",  "usize", "isize",     "f16",      "f32",          "f64",
    "f80",       "f128",  "type",  "anyerror",  "noreturn", "comptime_int", "comptime_float",
    "anyopaque", "c_int",
};
// "type" is a builtin here, unlike in the Rust and Go lists: in Zig it is the type of types and
// declares nothing. "error" is a keyword, while the related "anyerror" is a builtin type.
inline constexpr WordTable ZIG_WORDS = WordTable::build(ZIG_KEYWORDS, ZIG_BUILTINS);

// haskell: 29 keywords, 22 builtins.
inline constexpr std::string_view HASKELL_KEYWORDS[] = {
    "case", "class", "data",   "default",   "deriving", "do",     "else",   "foreign", "if",   "import",
    "in",   "infix", "infixl", "infixr",    "instance", "let",    "module", "newtype", "of",   "then",
    "type", "where", "forall", "qualified", "as",       "hiding", "mdo",    "rec",     "proc",
};
// "return" is an ordinary function in Haskell and stands with "pure", though many lists in this
// header have it as a keyword. Constructors such as "Just" and "Left" share the kind of their
// types "Maybe" and "Either".
inline constexpr std::string_view HASKELL_BUILTINS[] = {
    "True",   "False", "Nothing", "Just",   "Left", "Right", "IO",    "Maybe",  "Either", "Int", "Integer",
    "Double", "Float", "Char",    "String", "Bool", "show",  "print", "return", "pure",   "map", "fmap",
};
// "as", "hiding" and "qualified" have a meaning in imports, and "mdo", "rec" and "proc" need
// language extensions. The table knows neither the place nor the extensions, so they are keywords
// throughout.
inline constexpr WordTable HASKELL_WORDS = WordTable::build(HASKELL_KEYWORDS, HASKELL_BUILTINS);

// elixir: 39 keywords, 6 builtins.
inline constexpr std::string_view ELIXIR_KEYWORDS[] = {
    "def",      "defp",        "defmodule",    "defmacro", "defmacrop", "defstruct", "defprotocol", "defimpl",
    "defguard", "defdelegate", "defexception", "do",       "end",       "fn",        "case",        "cond",
    "if",       "unless",      "else",         "when",     "with",      "for",       "receive",     "after",
    "try",      "catch",       "rescue",       "raise",    "throw",     "quote",     "unquote",     "import",
    "alias",    "require",     "use",          "and",      "or",        "not",       "in",
};
// The three names in capitals expand during compilation to the current module, environment and
// directory; the other three are atoms that Elixir lets a program write without a colon.
inline constexpr std::string_view ELIXIR_BUILTINS[] = {
    "true", "false", "nil", "__MODULE__", "__ENV__", "__DIR__",
};
// The words beginning with "def" are macros and not reserved words. The private forms need their
// own entries, so "defp" stands beside "def" and "defmacrop" beside "defmacro".
inline constexpr WordTable ELIXIR_WORDS = WordTable::build(ELIXIR_KEYWORDS, ELIXIR_BUILTINS);

// erlang: 28 keywords, 7 builtins.
inline constexpr std::string_view ERLANG_KEYWORDS[] = {
    "after", "and",   "andalso", "band",    "begin", "bnot", "bor",  "bsl", "bsr",   "bxor",
    "case",  "catch", "cond",    "div",     "end",   "fun",  "if",   "let", "maybe", "not",
    "of",    "or",    "orelse",  "receive", "rem",   "try",  "when", "xor",
};
// "ok", "error" and "undefined" are plain atoms used by convention, while "self" and "spawn" are
// functions. One kind covers both, so "error" looks the same as an atom in a tuple and as a call.
inline constexpr std::string_view ERLANG_BUILTINS[] = {
    "true", "false", "undefined", "ok", "error", "self", "spawn",
};
// Erlang spells many operators as words, and they are found here as keywords: "band", "bor",
// "bxor", "bnot", "bsl" and "bsr" work on bits, "div" and "rem" on integers, and "andalso" and
// "orelse" short-circuit.
inline constexpr WordTable ERLANG_WORDS = WordTable::build(ERLANG_KEYWORDS, ERLANG_BUILTINS);

// julia: 35 keywords, 16 builtins.
inline constexpr std::string_view JULIA_KEYWORDS[] = {
    "baremodule", "begin",   "break",    "catch",     "const",    "continue", "do",  "else",   "elseif",
    "end",        "export",  "finally",  "for",       "function", "global",   "if",  "import", "let",
    "local",      "macro",   "module",   "quote",     "return",   "struct",   "try", "using",  "while",
    "where",      "mutable", "abstract", "primitive", "type",     "in",       "isa", "public",
};
// Each width is a word of its own, so "Int64" does not bring Int32 with it; a further width takes
// a further entry and a higher count in the heading.
inline constexpr std::string_view JULIA_BUILTINS[] = {
    "true",    "false",  "nothing", "missing", "Inf",   "NaN",  "Int",     "Int64",
    "Float64", "String", "Bool",    "Vector",  "Array", "Dict", "println", "print",
};
// "mutable", "abstract" and "primitive" have their meaning in two-word forms such as mutable
// struct and abstract type. The table holds single words, so each half is found separately.
inline constexpr WordTable JULIA_WORDS = WordTable::build(JULIA_KEYWORDS, JULIA_BUILTINS);

// clojure: 38 keywords, 3 builtins.
inline constexpr std::string_view CLOJURE_KEYWORDS[] = {
    "def",     "defn",  "defmacro", "defmulti", "defmethod", "defprotocol", "defrecord", "deftype",
    "defonce", "fn",    "let",      "letfn",    "loop",      "recur",       "if",        "when",
    "cond",    "condp", "case",     "do",       "doseq",     "dotimes",     "for",       "while",
    "try",     "catch", "finally",  "throw",    "ns",        "require",     "import",    "use",
    "quote",   "var",   "new",      "and",      "or",        "not",
};
// Just the three literals. Core functions such as map or println have no entry, so they are not
// builtins here.
inline constexpr std::string_view CLOJURE_BUILTINS[] = {
    "true",
    "false",
    "nil",
};
// "if", "do" and "recur" are special forms in Clojure, while "when", "cond" and "doseq" are
// macros; the keyword kind makes no difference between them.
inline constexpr WordTable CLOJURE_WORDS = WordTable::build(CLOJURE_KEYWORDS, CLOJURE_BUILTINS);

// ocaml: 47 keywords, 13 builtins.
inline constexpr std::string_view OCAML_KEYWORDS[] = {
    "and",     "as",     "assert",  "begin",     "class",    "constraint",  "do",     "done",
    "downto",  "else",   "end",     "exception", "external", "for",         "fun",    "function",
    "functor", "if",     "in",      "include",   "inherit",  "initializer", "lazy",   "let",
    "match",   "method", "module",  "mutable",   "new",      "nonrec",      "object", "of",
    "open",    "or",     "private", "rec",       "sig",      "struct",      "then",   "to",
    "try",     "type",   "val",     "virtual",   "when",     "while",       "with",
};
// The lower-case entries are mostly type names, and "Some" and "None" are constructors. Module
// names such as List differ from "list" by case and are not entries.
inline constexpr std::string_view OCAML_BUILTINS[] = {
    "true", "false", "unit",   "int", "float", "string", "bool",
    "char", "list",  "option", "ref", "Some",  "None",
};
// Words that occur inside longer forms have their own entries, such as "to" and "downto" in a for
// loop or "rec" and "nonrec" in a definition.
inline constexpr WordTable OCAML_WORDS = WordTable::build(OCAML_KEYWORDS, OCAML_BUILTINS);

// fsharp: 59 keywords, 13 builtins.
inline constexpr std::string_view FSHARP_KEYWORDS[] = {
    "abstract", "and",    "as",       "assert", "base",     "begin",   "class",   "default",   "delegate",
    "do",       "done",   "downcast", "downto", "elif",     "else",    "end",     "exception", "extern",
    "for",      "fun",    "function", "global", "if",       "in",      "inherit", "inline",    "interface",
    "internal", "lazy",   "let",      "match",  "member",   "module",  "mutable", "namespace", "new",
    "not",      "of",     "open",     "or",     "override", "private", "public",  "rec",       "return",
    "static",   "struct", "then",     "to",     "try",      "type",    "upcast",  "use",       "val",
    "void",     "when",   "while",    "with",   "yield",
};
// Eleven of these 13 words are also OCaml builtins, but the arrays are separate: of the two, this
// one has "null" and "printfn", the other "char" and "ref". A word meant for both has to be added
// to both.
inline constexpr std::string_view FSHARP_BUILTINS[] = {
    "true", "false", "null",   "int",  "float", "string",  "bool",
    "unit", "list",  "option", "Some", "None",  "printfn",
};
// The forms with an exclamation mark, such as let! and return!, have no entries; the bare words
// "let", "return", "use" and "yield" do. "not" is a function in F# but counts as a keyword here.
inline constexpr WordTable FSHARP_WORDS = WordTable::build(FSHARP_KEYWORDS, FSHARP_BUILTINS);

// shell: 25 keywords, 25 builtins.
inline constexpr std::string_view SHELL_KEYWORDS[] = {
    "if",    "then",   "else",    "elif",     "fi",      "for",      "while",  "until", "do",
    "done",  "case",   "esac",    "in",       "select",  "function", "return", "break", "continue",
    "local", "export", "declare", "readonly", "typeset", "time",     "coproc",
};
// Dockerfile and Makefile use this array by reference, so a command added here becomes a builtin
// in three languages and changes three headings.
inline constexpr std::string_view SHELL_BUILTINS[] = {
    "echo",  "printf", "read",  "cd",   "pwd",  "set",   "unset",   "source", "eval",
    "exec",  "exit",   "shift", "trap", "test", "alias", "unalias", "wait",   "getopts",
    "umask", "ulimit", "type",  "hash", "let",  "true",  "false",
};
// "export", "local", "declare", "readonly", "return" and "break" are commands built into the
// shell, yet they are on the keyword side. The kind follows these lists and not the shell's own
// division.
inline constexpr WordTable SHELL_WORDS = WordTable::build(SHELL_KEYWORDS, SHELL_BUILTINS);

// fish: 16 keywords, 23 builtins.
inline constexpr std::string_view FISH_KEYWORDS[] = {
    "if",       "else",   "end",    "for",  "in",    "while", "break", "continue",
    "function", "return", "switch", "case", "begin", "and",   "or",    "not",
};
// Not derived from the shell list, so shared commands such as "echo" and "read" are written out
// again. "set" is how fish assigns variables, which other shells do with an equals sign.
inline constexpr std::string_view FISH_BUILTINS[] = {
    "set",   "echo",   "printf",  "read",    "cd",        "pwd",    "source",    "exit",
    "test",  "string", "math",    "count",   "contains",  "status", "functions", "abbr",
    "alias", "type",   "command", "builtin", "set_color", "true",   "false",
};
// Blocks in fish close with "end", so "then", "fi" and "done" are absent. Starting from
// SHELL_KEYWORDS would mark words that have no role in this language.
inline constexpr WordTable FISH_WORDS = WordTable::build(FISH_KEYWORDS, FISH_BUILTINS);

// powershell: 36 keywords, 0 builtins.
inline constexpr std::string_view POWERSHELL_KEYWORDS[] = {
    "begin",  "break",    "catch",  "class", "continue", "data",   "define",  "do",     "dynamicparam",
    "else",   "elseif",   "end",    "enum",  "exit",     "filter", "finally", "for",    "foreach",
    "from",   "function", "hidden", "if",    "in",       "param",  "process", "return", "static",
    "switch", "throw",    "trap",   "try",   "until",    "using",  "var",     "while",  "workflow",
};
// C++ has no arrays of length zero, so an empty side is passed as {} and not as a named list.
// PowerShell ignores case, so a new word has to be written in lower case to follow the rule of
// this header.
inline constexpr WordTable POWERSHELL_WORDS = WordTable::build(POWERSHELL_KEYWORDS, {});

// batch: 23 keywords, 25 builtins.
inline constexpr std::string_view BATCH_KEYWORDS[] = {
    "if",  "else",     "for",      "in",  "do",    "goto",    "call",       "exit",
    "set", "setlocal", "endlocal", "not", "exist", "defined", "errorlevel", "equ",
    "neq", "lss",      "leq",      "gtr", "geq",   "shift",   "pause",
};
// Commands with a short and a long name need both: "cd" and "chdir", "md" and "mkdir", "rd" and
// "rmdir", "ren" and "rename", "del" and "erase".
inline constexpr std::string_view BATCH_BUILTINS[] = {
    "echo",  "cd",    "chdir", "pushd", "popd",   "cls",     "copy",  "xcopy", "del",
    "erase", "dir",   "mkdir", "md",    "rd",     "rmdir",   "move",  "ren",   "rename",
    "type",  "start", "title", "color", "choice", "timeout", "where",
};
// "equ", "neq", "lss", "leq", "gtr" and "geq" are the comparisons of the IF command, where '<' and
// '>' would mean redirection. "set", "call" and "pause" are commands too, but they are listed as
// keywords.
inline constexpr WordTable BATCH_WORDS = WordTable::build(BATCH_KEYWORDS, BATCH_BUILTINS);

// dockerfile: 44 keywords, 25 builtins.
// The shell keywords, then the instructions.
inline constexpr std::string_view DOCKERFILE_INSTRUCTIONS[] = {
    "FROM",        "AS",    "RUN",     "COPY",       "ADD",        "CMD",    "ENTRYPOINT",
    "ENV",         "ARG",   "WORKDIR", "USER",       "EXPOSE",     "VOLUME", "LABEL",
    "HEALTHCHECK", "SHELL", "ONBUILD", "STOPSIGNAL", "MAINTAINER",
};
// The 25 shell keywords and the 19 instructions make 44. Text after RUN is commonly shell code,
// and one table serves the whole file. The instructions are in capitals, so none of them repeats a
// shell word.
inline constexpr auto DOCKERFILE_KEYWORDS = join(SHELL_KEYWORDS, DOCKERFILE_INSTRUCTIONS);
// A second name for the shell array, whose definition has to come first because the table below is
// computed during compilation.
inline constexpr const auto& DOCKERFILE_BUILTINS = SHELL_BUILTINS;
// In a line such as RUN cd src, "RUN" is keyword number 27 counted from 0, after the 25 shell
// words, "FROM" and "AS", while "cd" is found among the builtins.
inline constexpr WordTable DOCKERFILE_WORDS = WordTable::build(DOCKERFILE_KEYWORDS, DOCKERFILE_BUILTINS);

// makefile: 41 keywords, 25 builtins.
// The shell keywords, then the directives ("else" and "export" twice, as listed).
inline constexpr std::string_view MAKEFILE_DIRECTIVES[] = {
    "ifeq",   "ifneq", "ifdef",  "ifndef",   "else",     "endif",    "include", "sinclude",
    "define", "endef", "export", "unexport", "override", "undefine", "private", "vpath",
};
// The 25 shell words and 16 directives give 41 entries but 39 different words, because join keeps
// the second "else" and the second "export".
inline constexpr auto MAKEFILE_KEYWORDS = join(SHELL_KEYWORDS, MAKEFILE_DIRECTIVES);
// Recipe lines are handed to a shell, so the shell commands apply to them unchanged.
inline constexpr const auto& MAKEFILE_BUILTINS = SHELL_BUILTINS;
// Dropping "else" or "export" from the directives would leave the same words to be found and lower
// the entry count alone. Kept there, they stay Makefile keywords even if the shell list loses
// them.
inline constexpr WordTable MAKEFILE_WORDS = WordTable::build(MAKEFILE_KEYWORDS, MAKEFILE_BUILTINS);

// cmake: 30 keywords, 7 builtins.
inline constexpr std::string_view CMAKE_KEYWORDS[] = {
    "if",     "elseif",   "else",     "endif",        "foreach",         "endforeach",
    "while",  "endwhile", "function", "endfunction",  "macro",           "endmacro",
    "return", "break",    "continue", "block",        "endblock",        "and",
    "or",     "not",      "defined",  "in",           "matches",         "strequal",
    "equal",  "less",     "greater",  "version_less", "version_greater", "version_equal",
};
// The constants that CMake reads as true or false in a condition. Sources usually write them in
// capitals, as in ON and OFF, so these lower-case entries count on case being ignored.
inline constexpr std::string_view CMAKE_BUILTINS[] = {
    "true", "false", "on", "off", "yes", "no", "notfound",
};
// Commands and condition operators share the keyword list. "strequal" and "version_less" are
// written in capitals in CMake sources, so the table has to be asked with the lower-case form.
inline constexpr WordTable CMAKE_WORDS = WordTable::build(CMAKE_KEYWORDS, CMAKE_BUILTINS);

// hcl: 18 keywords, 12 builtins.
inline constexpr std::string_view HCL_KEYWORDS[] = {
    "resource", "data",  "variable", "output", "module", "provider", "locals", "terraform", "moved",
    "import",   "check", "for",      "in",     "if",     "else",     "endif",  "endfor",    "dynamic",
};
// Literals stand together with the type names used in type constraints. "any" is the placeholder
// for a type that is left open.
inline constexpr std::string_view HCL_BUILTINS[] = {
    "true", "false", "null", "string", "number", "bool", "list", "map", "set", "object", "tuple", "any",
};
// "endif" and "endfor" close directives inside string templates; ordinary HCL blocks end with a
// brace. "resource" and "variable" are block names and not reserved by HCL itself, but they are
// keywords here.
inline constexpr WordTable HCL_WORDS = WordTable::build(HCL_KEYWORDS, HCL_BUILTINS);

// protobuf: 24 keywords, 17 builtins.
inline constexpr std::string_view PROTOBUF_KEYWORDS[] = {
    "syntax", "edition", "package",  "import",  "public",     "weak",     "option",   "message",
    "enum",   "service", "rpc",      "returns", "stream",     "repeated", "optional", "required",
    "oneof",  "map",     "reserved", "extend",  "extensions", "to",       "max",      "group",
};
// Fifteen scalar types and the two boolean literals. Every integer encoding is a separate word, so
// "sint32", "fixed32" and "sfixed32" are listed beside "int32".
inline constexpr std::string_view PROTOBUF_BUILTINS[] = {
    "double",  "float",    "int32",    "int64", "uint32", "uint64", "sint32", "sint64", "fixed32",
    "fixed64", "sfixed32", "sfixed64", "bool",  "string", "bytes",  "true",   "false",
};
// "map" is a keyword although it is written where a type goes. "to" and "max" belong to number
// ranges, as in 100 to max.
inline constexpr WordTable PROTOBUF_WORDS = WordTable::build(PROTOBUF_KEYWORDS, PROTOBUF_BUILTINS);

// graphql: 16 keywords, 8 builtins.
inline constexpr std::string_view GRAPHQL_KEYWORDS[] = {
    "query", "mutation", "subscription", "fragment", "on",     "type",      "interface",  "union",
    "enum",  "input",    "scalar",       "schema",   "extend", "directive", "implements", "repeatable",
};
// The three literals and the five scalar types that GraphQL defines itself. The capitals matter: a
// lower-case string is not the type "String".
inline constexpr std::string_view GRAPHQL_BUILTINS[] = {
    "true", "false", "null", "Int", "Float", "String", "Boolean", "ID",
};
// GraphQL lets a field be called type or query, and such a field has the same entry as the
// keyword. "on" serves both fragment conditions and directive locations.
inline constexpr WordTable GRAPHQL_WORDS = WordTable::build(GRAPHQL_KEYWORDS, GRAPHQL_BUILTINS);

// nix: 10 keywords, 10 builtins.
inline constexpr std::string_view NIX_KEYWORDS[] = {
    "let", "in", "with", "rec", "inherit", "if", "then", "else", "assert", "or",
};
// "import", "throw", "abort" and "map" are functions in Nix and not syntax, so they are builtins
// here, although other lists in this header have "import" and "throw" as keywords.
inline constexpr std::string_view NIX_BUILTINS[] = {
    "true", "false", "null", "import", "builtins", "throw", "abort", "map", "toString", "derivation",
};
// "or" supplies a default for a missing attribute, as in a.b or c; the logical operator is written
// with two bars and is not a word.
inline constexpr WordTable NIX_WORDS = WordTable::build(NIX_KEYWORDS, NIX_BUILTINS);

// toml: 0 keywords, 4 builtins.
inline constexpr std::string_view TOML_BUILTINS[] = {
    "true",
    "false",
    "inf",
    "nan",
};
// TOML has no keywords, so that side is {}. Its values are valid in lower case only, which is why
// each has one spelling; the sign allowed before "inf" and "nan" is not part of the entry.
inline constexpr WordTable TOML_WORDS = WordTable::build({}, TOML_BUILTINS);

// yaml: 0 keywords, 21 builtins.
inline constexpr std::string_view YAML_BUILTINS[] = {
    "true", "True", "TRUE", "false", "False", "FALSE", "null", "Null", "NULL", "yes", "Yes",
    "YES",  "no",   "No",   "NO",    "on",    "On",    "ON",   "off",  "Off",  "OFF",
};
// Seven words in three spellings each, lower case, capitalised and upper case, make the 21
// entries. A mixed form such as tRUE is not listed, and a further word needs three entries.
inline constexpr WordTable YAML_WORDS = WordTable::build({}, YAML_BUILTINS);

// ini: 0 keywords, 6 builtins.
inline constexpr std::string_view INI_BUILTINS[] = {
    "true", "false", "yes", "no", "on", "off",
};
// The YAML words without "null" and without the extra spellings, which leaves six.
inline constexpr WordTable INI_WORDS = WordTable::build({}, INI_BUILTINS);

// properties: 0 keywords, 2 builtins.
inline constexpr std::string_view PROPERTIES_BUILTINS[] = {
    "true",
    "false",
};
// Values in a properties file are plain text, so these two words are picked out by spelling and
// not because the format has a boolean type.
inline constexpr WordTable PROPERTIES_WORDS = WordTable::build({}, PROPERTIES_BUILTINS);

// dotenv: 0 keywords, 2 builtins.
inline constexpr std::string_view DOTENV_BUILTINS[] = {
    "true",
    "false",
};
// The same two words as for properties, but in an array of their own, so either language can gain
// a word without changing the other.
inline constexpr WordTable DOTENV_WORDS = WordTable::build({}, DOTENV_BUILTINS);

// json: 0 keywords, 3 builtins.
inline constexpr std::string_view JSON_BUILTINS[] = {
    "true",
    "false",
    "null",
};
// These are the three literal names of JSON, valid in lower case only. Its other values are
// numbers, strings, arrays and objects, which are not words and need no entry.
inline constexpr WordTable JSON_WORDS = WordTable::build({}, JSON_BUILTINS);

// css: 7 keywords, 0 builtins.
inline constexpr std::string_view CSS_KEYWORDS[] = {
    "important", "from", "to", "and", "not", "only", "or",
};
// "important" is stored without its exclamation mark. "from" and "to" are keyframe steps, and
// "and", "or", "not" and "only" build media conditions. Property names and colours are not in this
// table.
inline constexpr WordTable CSS_WORDS = WordTable::build(CSS_KEYWORDS, {});

// scss: 7 keywords, 0 builtins.
inline constexpr const auto& SCSS_KEYWORDS = CSS_KEYWORDS;
// SCSS_KEYWORDS is the CSS array under another name, so the same seven words go in; names of
// at-rules such as mixin or include are not among them.
inline constexpr WordTable SCSS_WORDS = WordTable::build(SCSS_KEYWORDS, {});

// sass: 7 keywords, 0 builtins.
inline constexpr const auto& SASS_KEYWORDS = CSS_KEYWORDS;
// A separate table is built from the shared array. To give Sass a word of its own, the reference
// would have to become a join of CSS_KEYWORDS with a second list.
inline constexpr WordTable SASS_WORDS = WordTable::build(SASS_KEYWORDS, {});

// less: 7 keywords, 0 builtins.
inline constexpr const auto& LESS_KEYWORDS = CSS_KEYWORDS;
// With this one, a word added to CSS_KEYWORDS lands in four tables, and four headings that say 7
// need the new count.
inline constexpr WordTable LESS_WORDS = WordTable::build(LESS_KEYWORDS, {});

// sql: 114 keywords, 38 builtins.
inline constexpr std::string_view SQL_KEYWORDS[] = {
    "select",      "from",      "where",     "insert",     "into",    "values",  "update",    "set",
    "delete",      "create",    "table",     "drop",       "alter",   "add",     "column",    "rename",
    "to",          "join",      "left",      "right",      "inner",   "outer",   "full",      "cross",
    "natural",     "on",        "using",     "group",      "by",      "order",   "having",    "limit",
    "offset",      "fetch",     "and",       "or",         "not",     "null",    "as",        "distinct",
    "all",         "any",       "some",      "exists",     "in",      "is",      "like",      "ilike",
    "between",     "case",      "when",      "then",       "else",    "end",     "union",     "intersect",
    "except",      "with",      "recursive", "returning",  "default", "primary", "key",       "foreign",
    "references",  "unique",    "check",     "constraint", "index",   "view",    "database",  "schema",
    "if",          "replace",   "truncate",  "grant",      "revoke",  "begin",   "commit",    "rollback",
    "transaction", "savepoint", "asc",       "desc",       "nulls",   "over",    "partition", "window",
    "rows",        "unbounded", "preceding", "following",  "lateral", "cascade", "restrict",  "trigger",
    "procedure",   "function",  "return",    "returns",    "declare", "do",      "nothing",   "conflict",
    "merge",       "matched",   "temporary", "sequence",   "top",     "escape",  "collate",   "cast",
    "explain",     "analyze",
};
// "double" and "precision" are two entries because the table holds single words, so the type
// double precision is found in two halves. "null" is not here with the truth values but among the
// keywords.
inline constexpr std::string_view SQL_BUILTINS[] = {
    "true",     "false",  "unknown", "count",   "sum",       "avg",         "min",      "max",
    "coalesce", "nullif", "int",     "integer", "smallint",  "bigint",      "tinyint",  "decimal",
    "numeric",  "real",   "float",   "double",  "precision", "char",        "varchar",  "text",
    "boolean",  "bool",   "date",    "time",    "timestamp", "timestamptz", "interval", "uuid",
    "json",     "jsonb",  "blob",    "bytea",   "serial",    "bigserial",
};
// Clauses of two words are split in the same way: GROUP BY and ORDER BY share the one entry "by".
// Words of several dialects stand together, such as "ilike" and "top", and all are lower case
// because SQL ignores case in keywords.
inline constexpr WordTable SQL_WORDS = WordTable::build(SQL_KEYWORDS, SQL_BUILTINS);

} // namespace zand::syntax::keywords
