#!/usr/bin/env python3
# Turns App methods used only inside their room into free functions declared
# in the room's internal header.
#   to_free.py ROOT name [name ...]
# The room is the top folder of the method's definition; its header is
# <room>/internal.h (made when missing). In bodies, App's members gain
# `app.`, `this` becomes `&app`; calls x.f(a) become f(x, a).
import os
import re
import subprocess
import sys
import textwrap

sys.path.insert(0, os.path.dirname(__file__))
from cparse import mask, match, args

ROOT = sys.argv[1]
APP = os.path.join(ROOT, "src", "zand-app")
names = sys.argv[2:]
nameset = set(names)
APPH = os.path.join(APP, "app", "app.h")

files = {}


def read(p):
    if p not in files:
        files[p] = open(p).read()
    return files[p]


def ctags(path, kinds):
    out = subprocess.run(["ctags", "-x", "--c++-kinds=" + kinds, "--language-force=c++",
                          "--_xformat=%N|%K|%s|%n", path], capture_output=True, text=True, check=True).stdout
    return [l.split("|") for l in out.splitlines()]


members = {n for n, k, s, _ in ctags(APPH, "pfm") if s == "zand::app::App"}
nested = {n for n, k, s, _ in ctags(APPH, "scegtu") if s == "zand::app::App"}
statics = {"create", "set_window_title", "encode_terminal_paste"}

# ---- 1. definitions: where, and the room
defs = {}  # name -> list of (path, start)
for dirpath, _, fnames in os.walk(APP):
    for f in fnames:
        if f.endswith(".cpp"):
            p = os.path.join(dirpath, f)
            s = read(p)
            for n in names:
                if "App::" + n in s:
                    for mt in re.finditer(r"(?m)^(?![ \t])[^\n;{}#]*?\bApp::" + re.escape(n) + r"\s*\(", mask(s)):
                        defs.setdefault(n, []).append(p)
room = {}
for n in names:
    ps = defs.get(n, [])
    rooms = {os.path.relpath(p, APP).split(os.sep)[0] for p in ps}
    if len(rooms) != 1:
        sys.exit(f"{n}: defined in {ps}")
    room[n] = rooms.pop()

# ---- 2. declarations out of app.h
s = read(APPH)
lines = s.split("\n")
m = mask(s)
cls = m.index("struct App {")
cls_end = match(m, m.index("{", cls))
decls = {}  # room -> list of text blocks
remove = set()  # line indexes
line_start = [0]
for l in lines:
    line_start.append(line_start[-1] + len(l) + 1)


def line_of(pos):
    lo, hi = 0, len(lines)
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if line_start[mid] <= pos:
            lo = mid
        else:
            hi = mid - 1
    return lo


found = {n: [] for n in names}
for mt in re.finditer(r"(?m)^    (?![ /])[^\n;{}()#]*?\b(\w+)\s*\(", m[cls:cls_end]):
    n = mt.group(1)
    if n not in nameset:
        continue
    start = cls + mt.start()
    popen = cls + mt.end() - 1
    a, close = args(m, popen)
    end = m.index(";", close)
    if "{" in m[close:end]:
        sys.exit(f"{n}: inline in app.h")
    head = s[start:popen].strip()
    if head.startswith("static") or head.startswith("virtual"):
        sys.exit(f"{n}: static/virtual")
    params = [s[x:y].strip() for x, y in a]
    quals = s[close + 1:end].strip()
    const = bool(re.match(r"const\b", quals))
    quals = re.sub(r"^const\b\s*", "", quals)
    if quals:
        sys.exit(f"{n}: qualifiers {quals}")
    first = "const App& app" if const else "App& app"
    sig = f"{head}({', '.join([first] + params)});"
    for t in nested:
        sig = re.sub(r"(?<![\w:])" + t + r"\b", "App::" + t, sig)
    l0, l1 = line_of(start), line_of(end)
    # the trailing comment on the last line stays with it
    found[n].append((l0, l1, sig, lines[l1][lines[l1].index(";", (end - line_start[l1])) + 1:].strip()))
for n in names:
    if not found[n]:
        sys.exit(f"{n}: no declaration in app.h")

# groups: comment lines + the declarations below them up to a blank or comment line
decl_lines = {}
for n in names:
    for l0, l1, sig, trail in found[n]:
        decl_lines[l0] = (n, l0, l1, sig, trail)
out_blocks = {}
# comments in app.h that head more than the declaration below them
COPY_COMMENT = {"open_path_prompt", "confirm_replace_all", "start_git_commit", "git_log_loaded_commit", "recent_folders"}
KEEP_COMMENT = {"forget_missing_recent"}
KEEP_HEAD = {"blink_caret": 2}
i = 0
moved_comment = set()
for l0 in sorted(decl_lines):
    n, _, l1, sig, trail = decl_lines[l0]
    # comment lines right above
    c = l0
    while c - 1 >= 0 and lines[c - 1].strip().startswith("//") and "----" not in lines[c - 1]:
        c -= 1
    comment = list(range(c, l0))
    # the group the comment covers: declarations from l0 down to a blank line or comment
    k = l1 + 1
    group_all_moved = True
    while k < len(lines) and lines[k].strip() and not lines[k].strip().startswith("//"):
        # a statement line in the group: is it a moved declaration?
        covered = [d for d in decl_lines.values() if d[1] <= k <= d[2]]
        if not covered:
            group_all_moved = False
            break
        k = covered[0][2] + 1
    text = []
    if n in KEEP_HEAD:
        # the top lines head what stays in app.h
        comment = comment[KEEP_HEAD[n]:]
    if n in KEEP_COMMENT:
        comment = []
    if n in COPY_COMMENT:
        group_all_moved = False
    if comment and group_all_moved and comment[0] not in moved_comment:
        text = [lines[x].strip() for x in comment]
        for x in comment:
            remove.add(x)
            moved_comment.add(x)
    elif comment and comment[0] not in moved_comment:
        text = [lines[x].strip() for x in comment]
        joined = " ".join(text)
        # a comment naming files or ending in a colon also heads the rest of
        # its group, and stays; else it was this declaration's
        if n not in COPY_COMMENT:
            for x in comment:
                remove.add(x)
                moved_comment.add(x)
    if trail:
        text.append(trail)
    text.append(sig)
    for x in range(l0, l1 + 1):
        remove.add(x)
    out_blocks.setdefault(room[n], []).append("\n".join(text))
files[APPH] = "\n".join(l for idx, l in enumerate(lines) if idx not in remove)

# ---- 3. definitions become free functions
MEMBER_RE = re.compile(r"(?<![\w.:>~])(\w+)\b")
flags = []


def transform_body(body, bm, where, params=()):
    out, last = [], 0
    for u in re.finditer(r"(?<![\w.:>~])(this\s*->\s*|\*\s*this\b|this\b|\w+\b)", bm):
        tok = u.group(1)
        if u.start() > 0 and bm[u.start() - 1] == "-":
            continue
        rep = None
        if bm[u.end():u.end() + 2] == "::" and not tok.startswith(("this", "*")) and tok not in nested:
            continue
        if tok in params:
            continue
        if tok.startswith("this") and "->" in tok:
            rep = "app."
        elif tok.startswith("*"):
            rep = "app"
        elif tok == "this":
            # a capture [this] or a pointer
            rep = "&app"
        elif tok in nested:
            nxt = bm[u.end():u.end() + 2]
            rep = "App::" + tok
        elif tok in statics:
            rep = "App::" + tok
        elif tok in members:
            # not a declaration's name after a type or a designated initializer
            rep = "app." + tok
        if rep is None:
            continue
        out.append(body[last:u.start()])
        out.append(rep)
        last = u.end()
    out.append(body[last:])
    res = "".join(out)
    if re.search(r"\[\s*=", bm):
        flags.append(f"{where}: [=] capture")
    return res


converted = 0
for n in names:
    for p in sorted(set(defs[n])):
        while True:
            s = read(p)
            m = mask(s)
            mt = re.compile(r"(?m)^(?![ \t])[^\n;{}#]*?\bApp::" + re.escape(n) + r"\s*\(").search(m)
            if not mt:
                break
            popen = mt.end() - 1
            a, close = args(m, popen)
            qm = re.match(r"\s*(const\b)?\s*(->[^{;]*)?\{", m[close + 1:])
            if not qm:
                sys.exit(f"{n}: odd definition in {p}")
            const = bool(qm.group(1))
            brace = close + 1 + qm.end() - 1
            bend = match(m, brace)
            params = [s[x:y].strip() for x, y in a]
            first = "const App& app" if const else "App& app"
            # parameters: members' names in default-free parameter lists do not occur; nested types do
            ptxt = ", ".join([first] + params)
            for t in nested:
                ptxt = re.sub(r"(?<![\w:])" + t + r"\b", "App::" + t, ptxt)
            head = s[mt.start():popen].replace("App::" + n, n)
            pnames = set()
            for x, y in a:
                ids = re.findall(r"\w+", m[x:y].split("=")[0])
                if ids:
                    pnames.add(ids[-1])
            body = transform_body(s[brace:bend + 1], m[brace:bend + 1], f"{os.path.relpath(p, APP)}:{n}", pnames)
            trailing = qm.group(2) or ""
            s = s[:mt.start()] + head + "(" + ptxt + ")" + (" " + trailing.strip() if trailing else "") + " " + body + s[bend + 1:]
            files[p] = s
            converted += 1
print(f"{converted} definitions", file=sys.stderr)

# ---- 4. calls
member_fn_head = re.compile(r"(?m)^(?![ \t#/])[^\n;{}]*?\bApp::(\w+)\s*\(")


def object_before(m, dot):
    """m[dot] is '.' or the '-' of '->': start of the object expression before it."""
    j = dot - 1
    while j >= 0:
        c = m[j]
        if c in ")]":
            # find the matching opener
            depth = 0
            k = j
            while k >= 0:
                if m[k] in ")]":
                    depth += 1
                elif m[k] in "([":
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            j = k - 1
            continue
        if c.isalnum() or c == "_":
            while j >= 0 and (m[j].isalnum() or m[j] == "_"):
                j -= 1
            # continue through . -> ::
            if j >= 0 and m[j] == ".":
                j -= 1
                continue
            if j >= 1 and m[j - 1:j + 1] == "->":
                j -= 2
                continue
            if j >= 1 and m[j - 1:j + 1] == "::":
                j -= 2
                continue
            break
        break
    return j + 1


calls = 0
odd = []
call_re = re.compile(r"(?<![\w~])(" + "|".join(map(re.escape, names)) + r")\s*\(")
for top in ("src", "bench"):
    for dirpath, _, fnames in os.walk(os.path.join(ROOT, top)):
        for f in fnames:
            if not (f.endswith(".cpp") or f.endswith(".h")):
                continue
            p = os.path.join(dirpath, f)
            s = read(p)
            if not any(n in s for n in names):
                continue
            pos = 0
            while True:
                m = mask(s)
                mt = call_re.search(m, pos)
                if not mt:
                    break
                n = mt.group(1)
                popen = mt.end() - 1
                a, close = args(m, popen)
                rest = [s[x:y].strip() for x, y in a]
                st = mt.start()
                before = m[:st].rstrip()
                obj = None
                if before.endswith("."):
                    dot = len(before) - 1
                    o0 = object_before(m, dot)
                    obj = s[o0:dot].strip()
                    rep_start = o0
                elif before.endswith("->"):
                    dot = len(before) - 2
                    o0 = object_before(m, dot)
                    obj = "*" + s[o0:dot].strip()
                    rep_start = o0
                elif before.endswith("App::"):
                    # a definition head (already converted ones have no App::) or a qualified call
                    line_begin = m.rfind("\n", 0, st) + 1
                    if not m[line_begin:st].startswith((" ", "\t")):
                        pos = mt.end()
                        continue
                    obj = "*this"
                    rep_start = len(before) - 5
                else:
                    # a bare name: a call inside an App method, or a declaration / the new free function
                    if p == APPH or p.endswith("internal.h"):
                        pos = mt.end()
                        continue
                    heads = [h for h in member_fn_head.finditer(m[:st])]
                    # the enclosing top-level function: the last column-0 head before st
                    last_top = None
                    for h in re.finditer(r"(?m)^(?![ \t#/}])[^\n;]*?\b(\w+)\s*\([^;]*?\)[^;{]*\{", m[:st]):
                        last_top = h
                    if last_top and "App::" in m[last_top.start():last_top.end()] and match(m, last_top.end() - 1) > st:
                        obj = "*this"
                        rep_start = st
                    else:
                        # already free: f(app, ...) from an earlier pass, or something else
                        if rest and re.search(r"\bapp\b|\*this", rest[0] if rest else ""):
                            pos = mt.end()
                            continue
                        odd.append(f"{os.path.relpath(p, ROOT)}:{m.count(chr(10), 0, st) + 1}: bare {n}")
                        pos = mt.end()
                        continue
                if obj == "*this":
                    first = "*this"
                elif obj.startswith("*"):
                    first = obj if re.fullmatch(r"\*[\w.]+", obj) else f"*({obj[1:]})"
                else:
                    first = obj
                rep = f"{n}({', '.join([first] + [r for r in rest])})"
                s = s[:rep_start] + rep + s[close + 1:]
                pos = rep_start + len(n) + 1
                calls += 1
                files[p] = s
print(f"{calls} calls", file=sys.stderr)
for o in odd + flags:
    print(o, file=sys.stderr)

# ---- 5. the rooms' internal headers
TITLE = {
    "app": "the window's life cycle", "diff": "the diff tabs", "editor": "the editor",
    "format": "formatting", "frame": "the frame", "git": "the repository", "input": "input",
    "preview": "the previews", "settings": "the settings page", "workspace": "the workspace",
    "desktop": "the desktop",
}
needs = {}
for r, blocks in out_blocks.items():
    h = os.path.join(APP, r, "internal.h")
    body = "\n".join(blocks)
    if os.path.exists(h) or h in files:
        s = read(h)
        i = s.rindex("} // namespace zand::app")
        s = s[:i] + body + "\n\n" + s[i:]
    else:
        head = textwrap.wrap(f"What the files of {TITLE.get(r, r)} share of the window, and no other room calls.", 76)
        s = ("#pragma once\n" + "".join(f"// {x}\n" for x in head) +
             f"\n#include \"zand-app/app/app.h\"\n\nnamespace zand::app {{\n\n{body}\n\n"
             f"}} // namespace zand::app\n")
    files[h] = s
# every file of a room that names one of its functions includes the header
for p in list(files):
    if not p.endswith(".cpp") and not p.endswith(".h"):
        continue
    if p == APPH or p.endswith("internal.h"):
        continue
    s = files[p]
    m = mask(s)
    used = {room[n] for n in names if re.search(r"(?<![\w.>:])" + re.escape(n) + r"\s*\(", m)}
    for r in sorted(used):
        inc = f'#include "zand-app/{r}/internal.h"'
        if inc in s:
            continue
        anchor = '#include "zand-app/app/app.h"\n'
        if anchor in s:
            s = s.replace(anchor, anchor + inc + "\n", 1)
        else:
            first = s.index("#include")
            s = s[:first] + inc + "\n" + s[first:]
    files[p] = s

for p, s in files.items():
    if not os.path.exists(p) or open(p).read() != s:
        open(p, "w").write(s)
