/*
 * Turns parser callbacks into a list of strings that a test can compare with expected lines.
 * Printed chars wait in a buffer and become one "print" line when another kind of callback or
 * done() flushes them, so the log does not depend on how the input was cut into reads. DCS payload
 * bytes are joined too, in the last log line itself.
 */
#pragma once
// A VT parser handler that logs every callback as one line of text.

#include "zand-pty/vt_parser.h"

#include "zand-platform/utf8.h"

#include <fmt/format.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zand::pty::test {

// Logs every callback as one line of text.
struct LogHandler {
    std::vector<std::string> log;
    std::string text; // consecutive prints joined

    void flush_text() {
        if (!text.empty()) log.push_back("print " + text);
        text.clear();
    }
    // Joins groups with ";" and the values inside a group with ":". An empty parameter shows as 0,
    // the value the parser stores for it: "1;;5" gives "1;0;5".
    static std::string params_text(const CsiParams& p) {
        std::string s;
        for (size_t g = 0; g < p.group_count(); ++g) {
            if (g) s += ';';
            auto vals = p.group(g);
            for (size_t i = 0; i < vals.size(); ++i)
                s += (i ? ":" : "") + std::to_string(vals[i]);
        }
        return s;
    }
    void print(char32_t c) {
        // A readable marker lets expected strings show replaced bytes in plain ASCII.
        if (c == 0xFFFD)
            text += "<FFFD>";
        else
            zand::platform::utf8_append(text, c);
    }
    void execute(uint8_t b) {
        flush_text();
        log.push_back(fmt::format("execute {:02x}", b));
    }
    void csi_dispatch(const CsiParams& p, std::string_view inter, bool overflow, uint8_t final) {
        flush_text();
        log.push_back(fmt::format("csi [{}] '{}' {}{}", params_text(p), inter, char(final), overflow ? " overflow" : ""));
    }
    void esc_dispatch(std::string_view inter, uint8_t final) {
        flush_text();
        log.push_back(fmt::format("esc '{}' {}", inter, char(final)));
    }
    void dcs_hook(const CsiParams& p, std::string_view inter, bool overflow, uint8_t final) {
        flush_text();
        log.push_back(fmt::format("hook [{}] '{}' {}{}", params_text(p), inter, char(final), overflow ? " overflow" : ""));
    }
    void dcs_put(uint8_t b) {
        flush_text();
        // No other callback writes a line starting with "put ", and each hook line separates one
        // payload from the next.
        if (!log.empty() && log.back().starts_with("put "))
            log.back() += char(b);
        else
            log.push_back(std::string("put ") + char(b));
    }
    void dcs_unhook() {
        flush_text();
        log.push_back("unhook");
    }
    void osc_dispatch(std::span<const std::string_view> params, bool bel) {
        flush_text();
        std::string s = "osc";
        for (auto p : params)
            s += fmt::format(" <{}>", p);
        log.push_back(s + (bel ? " bel" : " st"));
    }
    // Without this flush, text at the end of the input would be missing. The log is not cleared,
    // so a later call returns the earlier lines again.
    std::vector<std::string> done() {
        flush_text();
        return log;
    }
};

} // namespace zand::pty::test
