# Small C++ text helpers: code masks (strings and comments blanked), balanced scans.
import re


def mask(src):
    """Same length as src; string/char literals and comments replaced by spaces (newlines kept)."""
    out = list(src)
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == 'R' and src.startswith('R"', i) and (i == 0 or not (src[i-1].isalnum() or src[i-1] == '_')):
            m = re.match(r'R"([^(]*)\(', src[i:])
            end = src.find(")" + m.group(1) + '"', i)
            j = end + len(m.group(1)) + 2
            for k in range(i + 1, j - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            # a digit separator is no char literal (u8'x' is)
            if c == "'" and i > 0 and i + 1 < n and re.match(r"[0-9a-fA-F]", src[i-1]) \
                    and re.match(r"[0-9a-fA-F]", src[i+1]) and not src[i-2:i] == "u8":
                i += 1
                continue
            j = i + 1
            while j < n and src[j] != c:
                if src[j] == "\\":
                    j += 1
                j += 1
            for k in range(i + 1, j):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


OPEN = {"(": ")", "[": "]", "{": "}"}


def match(m, i):
    """m is masked text, m[i] an opening bracket: index of its closing one."""
    stack = [m[i]]
    j = i + 1
    while stack:
        c = m[j]
        if c in OPEN:
            stack.append(c)
        elif c in ")]}":
            stack.pop()
        j += 1
    return j - 1


def args(m, i):
    """m[i] == '(' : list of (start, end) of top-level arguments, and the index of ')'."""
    close = match(m, i)
    res = []
    depth = 0
    start = i + 1
    j = i + 1
    angle = 0
    while j < close:
        c = m[j]
        if c in OPEN:
            j = match(m, j) + 1
            continue
        if c == ",":
            res.append((start, j))
            start = j + 1
        j += 1
    if m[start:close].strip():
        res.append((start, close))
    return res, close
