#!/usr/bin/env python3
# Turns free functions on App& into App methods.
#   to_member.py ROOT BLOCK_COMMENT_FILE header:name [header:name ...]
# Declarations leave their header (with the comment lines right above them)
# for a block at the end of struct App in app/app.h; definitions become
# App::name; `app.` in the body goes, other uses of the App parameter become
# *this / this; calls f(x, ...) become x.f(...).
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from cparse import mask, match, args

ROOT = sys.argv[1]
APP = os.path.join(ROOT, "src", "zand-app")
block_comment = open(sys.argv[2]).read().rstrip("\n")
items = [a.split(":") for a in sys.argv[3:]]
names = {n for _, n in items}

files = {}


def read(p):
    if p not in files:
        files[p] = open(p).read()
    return files[p]


def write_all():
    for p, s in files.items():
        if open(p).read() != s:
            open(p, "w").write(s)


APP_PARAM = re.compile(r"^\s*(const\s+)?App\s*&\s*(\w+)?\s*$")

# 1. declarations out of their headers
decls = []
for header, name in items:
    path = os.path.join(APP, header)
    s = read(path)
    m = mask(s)
    found = None
    for mt in re.finditer(r"(?m)^(?P<head>[^\n;{}()#/]*?)\b" + re.escape(name) + r"\s*\(", m):
        a, close = args(m, mt.end() - 1)
        if a and APP_PARAM.match(s[a[0][0]:a[0][1]]):
            found = (mt, a, close)
            break
    if not found:
        sys.exit(f"no declaration of {name} in {header}")
    mt, a, close = found
    end = m.index(";", close)
    if "{" in m[close:end]:
        sys.exit(f"{name} is defined in its header")
    start = mt.start()
    first = APP_PARAM.match(s[a[0][0]:a[0][1]])
    const = bool(first.group(1))
    rest = s[a[1][0]:close].lstrip() if len(a) > 1 else ""
    head = s[start:mt.end() - 1]
    head = re.sub(r"^\s*(static\s+|inline\s+)", "", head)
    tail = s[close + 1:end].strip()
    decl = f"{head}({rest}){' const' if const else ''}{(' ' + tail) if tail else ''};"
    # comment lines right above
    lines_before = s[:start].split("\n")[:-1]
    comment = []
    while lines_before and lines_before[-1].lstrip().startswith("//") and "----" not in lines_before[-1]:
        comment.insert(0, lines_before.pop().strip())
    cstart = start - sum(len(x) + 1 for x in comment) if comment else start
    # the real start of the comment lines in s
    if comment:
        cstart = len("\n".join(lines_before)) + 1 if lines_before else 0
    stop = end + 1
    if s[stop:stop + 1] == "\n":
        stop += 1
    files[path] = s[:cstart] + s[stop:]
    decls.append((comment, re.sub(r"\s+", " ", decl)))

# 2. definitions
param_of = {}
defs = 0
for dirpath, _, fnames in os.walk(APP):
    for f in fnames:
        if not f.endswith(".cpp"):
            continue
        path = os.path.join(dirpath, f)
        s = read(path)
        for name in names:
            while True:
                m = mask(s)
                hit = None
                for mt in re.finditer(r"(?m)^(?![ \t])(?P<head>[^\n;{}()#]*?)(?<![\w:])" + re.escape(name) + r"\s*\(", m):
                    a, close = args(m, mt.end() - 1)
                    if not a:
                        continue
                    p = APP_PARAM.match(s[a[0][0]:a[0][1]])
                    if not p:
                        continue
                    after = m[close + 1:]
                    nxt = re.match(r"\s*(->[^{;]*)?\{", after)
                    if not nxt:
                        continue
                    hit = (mt, a, close, p, close + 1 + nxt.end() - 1)
                    break
                if not hit:
                    break
                mt, a, close, p, brace = hit
                pname = p.group(2)
                const = bool(p.group(1))
                bend = match(m, brace)
                body = s[brace:bend + 1]
                bm = m[brace:bend + 1]
                # rewrite the parameter's uses in the body
                out = []
                last = 0
                for u in re.finditer(r"(?<![\w.:>&])(&\s*)?" + re.escape(pname) + r"\b(\s*\.\s*)?", bm):
                    if u.start() > 0 and bm[u.start() - 1] == "-":
                        continue
                    out.append(body[last:u.start()])
                    if u.group(2):
                        out.append(u.group(1) or "")
                    elif u.group(1):
                        out.append("this")
                    else:
                        out.append("*this")
                    last = u.end()
                out.append(body[last:])
                body = "".join(out)
                rest = s[a[1][0]:close].lstrip() if len(a) > 1 else ""
                new_head = s[mt.start():mt.end() - 1 - len(name)] + "App::" + name + "(" + rest + ")" + (" const" if const else "") + s[close + 1:brace]
                s = s[:mt.start()] + new_head + body + s[bend + 1:]
                files[path] = s
                defs += 1
print(f"{defs} definitions", file=sys.stderr)

# 3. calls
calls = 0
odd = []
for top in ("src", "bench"):
    for dirpath, _, fnames in os.walk(os.path.join(ROOT, top)):
        for f in fnames:
            if not (f.endswith(".cpp") or f.endswith(".h")):
                continue
            path = os.path.join(dirpath, f)
            s = read(path)
            if not any(n in s for n in names):
                continue
            for name in names:
                pos = 0
                while True:
                    m = mask(s)
                    mt = re.compile(r"(?<![\w.>])((?:zand::)?(?:app::)?)" + re.escape(name) + r"\s*\(").search(m, pos)
                    if not mt:
                        break
                    pre = m[max(0, mt.start() - 5):mt.start()]
                    if pre.endswith("App::"):
                        pos = mt.end()
                        continue
                    a, close = args(m, mt.end() - 1)
                    if not a:
                        odd.append(f"{path}: {name}() without arguments")
                        pos = mt.end()
                        continue
                    first = s[a[0][0]:a[0][1]].strip()
                    rest = s[a[1][0]:close].lstrip() if len(a) > 1 else ""
                    last_id = re.findall(r"\w+", first)
                    if " " in first.strip() or not last_id or not (first == "*this" or "app" in last_id[-1].lower()):
                        odd.append(f"{path}: {name}({first}, ...) left")
                        pos = mt.end()
                        continue
                    if first == "*this":
                        rep = f"{name}({rest})"
                    elif re.fullmatch(r"\*\s*[\w.\->\[\]]+", first):
                        rep = f"{first[1:].strip()}->{name}({rest})"
                    elif re.fullmatch(r"[\w.\->\[\]()]+", first) and not first.startswith("("):
                        rep = f"{first}.{name}({rest})"
                    else:
                        rep = f"({first}).{name}({rest})"
                    s = s[:mt.start()] + rep + s[close + 1:]
                    pos = mt.start() + len(rep) - len(rest) - 1
                    calls += 1
                    files[path] = s
print(f"{calls} calls", file=sys.stderr)
for o in odd:
    print(o, file=sys.stderr)

# 4. the block in app.h
apph = os.path.join(APP, "app", "app.h")
s = read(apph)
m = mask(s)
i = m.index("struct App {")
close = match(m, m.index("{", i))
block = "\n" + block_comment + "\n"
for comment, decl in decls:
    for c in comment:
        block += "    " + c + "\n"
    block += "    " + decl + "\n"
files[apph] = s[:close] + block.lstrip("\n") if False else s[:close].rstrip(" ") + block + s[close:]
write_all()
