#pragma once
// The 10,000-block Markdown document of the preview benchmarks: headings,
// wrapped paragraphs, CJK text, code, tables, display math, lists and
// quotes, with LONG_COUNT distinct 4 KB paragraphs. bench_markdown_layout
// and bench_markdown_preview write the same file from it.

#include <cstddef>
#include <string>

namespace zand::bench {

inline constexpr size_t BLOCKS = 10'000;
// Generated blocks FIRST_LONG, FIRST_LONG + 2, … are LONG_COUNT distinct
// 4 KB paragraphs, for caret moves into paragraphs never revealed before.
inline constexpr size_t FIRST_LONG = 4'000;
inline constexpr size_t LONG_COUNT = 40;

inline std::string long_paragraph(int seed) {
    std::string out;
    for (int i = 0; out.size() < 4096; ++i)
        out += "Some *emphasised* words, a [link](https://example.org/" + std::to_string(seed + i) +
               ") and `code` with **strong text** near the end of line " + std::to_string(i) + ";\n";
    while (out.back() == '\n' || out.back() == ';')
        out.pop_back();
    return out + ".\n\n";
}

// One block of the document; `i` picks its kind.
inline std::string block_text(size_t i) {
    const std::string n = std::to_string(i);
    if (i >= FIRST_LONG && i < FIRST_LONG + 2 * LONG_COUNT && i % 2 == 0) return long_paragraph(int(i) * 1000);
    switch (i % 10) {
    case 0:
        return "## Section " + n + "\n\n";
    case 1:
    case 5:
        return "Paragraph " + n + " explains *why* the layout caches `blocks` by hash, with a [link](https://example.org/" +
               n + ") and inline math $x_" + n + "^2 + y$ in a line long enough to wrap once or twice at the width.\n\n";
    case 2:
    case 6:
        return "第" + n + "段：排版引擎把每个段落分成行，中文字符之间可以断行，但是逗号、句号不能出现在行首。"
               "这一段还包含一些较长的句子，用来检验按宽度换行的效果。\n\n";
    case 3:
        return "```cpp\nint f" + n + "(int x) {\n    return x * " + n + ";\n}\n```\n\n";
    case 4:
        return "| name | value | note |\n|:-----|------:|:----:|\n| a" + n + " | " + n +
               " | first |\n| b | 2 | second row |\n\n";
    case 7:
        return "$$\n\\sum_{k=0}^{" + n + "} \\frac{k^2}{2} = \\sqrt{a+b}\n$$\n\n";
    case 8:
        return "- item " + n + " with `code`\n- another item\n  - nested one\n\n";
    default:
        return "> A quote " + n + " with **strong** words.\n\n";
    }
}

inline std::string generate_document() {
    std::string out;
    for (size_t i = 0; i < BLOCKS; ++i)
        out += block_text(i);
    return out;
}

} // namespace zand::bench
