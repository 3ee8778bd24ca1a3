#!/usr/bin/env python3
"""Writes tex-formulas.txt: 2,000 TeX formulas, one per line, for the math
parser benchmark (bench/compare-math). The first lines are the examples the
parser's own tests use; the rest are generated from a fixed seed out of the
commands, symbols and environments the parser knows. Every line is accepted
by the parser that the benchmark compares with, so both sides do full work.

Run it again only to change the set: python3 gen-tex-formulas.py > tex-formulas.txt
"""
import random

EXAMPLES = r"""x
2
{x}
a^b_c
x^{ab}
{}^2
f''
f'^2
x^12
\begin{aligned} a & b \\ c & d \end{aligned}
\left( x \right.
\left. x \right)
{\color{red} a b} c
{\displaystyle a} b
\sum\nolimits_i x_i
\frac12
\binom{n}{k}
\dbinom{n}{k}
\sqrt[3]{x}
\bigl( \Biggr] \bigm| \big.
\not= \not\in
\mathbb{R} \mathbb{1} \mathcal{L} \mathfrak{g}
\mathbf{x+1}
\text{a~b} \textbf{a~b}
\operatorname*{argmax}_x f(x)
\begin{pmatrix} a & b \\ c & d \end{pmatrix}
\begin{array}{|l|c|} a & b \end{array}
\begin{aligned} x &= 1 \end{aligned}
x \kern3mu y""".split("\n")

GREEK = r"\alpha \beta \gamma \delta \epsilon \varepsilon \zeta \eta \theta \vartheta \iota \kappa \lambda \mu \nu \xi \pi \varpi \rho \varrho \sigma \varsigma \tau \upsilon \phi \varphi \chi \psi \omega \Gamma \Delta \Theta \Lambda \Xi \Pi \Sigma \Upsilon \Phi \Psi \Omega".split()
ORD = r"\infty \partial \nabla \emptyset \hbar \ell \aleph \forall \exists \neg \prime \dots \cdots \ldots".split()
BIN = r"+ - \pm \mp \times \div \cdot \circ \cup \cap \oplus \otimes \setminus \wedge \vee \ast".split()
REL = r"= < > \le \ge \ne \neq \leq \geq \approx \equiv \sim \simeq \cong \propto \in \notin \subset \subseteq \supset \to \mapsto \Rightarrow \iff \implies \ll \gg \perp \mid \parallel".split()
BIGOP = r"\sum \prod \coprod \bigcup \bigcap \bigoplus \bigotimes \int \iint \oint".split()
NAMEDOP = r"\sin \cos \tan \log \ln \exp \lim \max \min \sup \inf \det \gcd \arg \deg \dim \ker \Pr".split()
LETTERS = list("abcdefghijkmnpqrstuvwxyzABCDEFGHKLMNPRSTUVXYZ")
ACCENTS = r"\hat \bar \vec \dot \ddot \tilde \widehat \widetilde \overline \underline".split()
FONTS = r"\mathbb \mathcal \mathfrak \mathbf \mathrm \mathit \mathsf \mathtt \boldsymbol".split()
DELIMS = [("(", ")"), ("[", "]"), (r"\{", r"\}"), (r"\langle", r"\rangle"), ("|", "|"), (r"\lVert", r"\rVert"), (r"\lfloor", r"\rfloor"), (".", "|")]
COLORS = ["red", "blue", "teal", "#336699", "orange"]
MATRICES = ["pmatrix", "bmatrix", "Bmatrix", "vmatrix", "Vmatrix", "matrix"]

rng = random.Random(2031)


def atom():
    r = rng.random()
    if r < 0.45:
        return rng.choice(LETTERS)
    if r < 0.65:
        return rng.choice(GREEK)
    if r < 0.8:
        return str(rng.randint(0, 999))
    return rng.choice(ORD)


def term(depth):
    if depth > 1:
        return atom()
    scripted = False
    r = rng.random()
    if r < 0.50:
        t = atom()
    elif r < 0.40:
        t = r"\frac{%s}{%s}" % (expr(depth + 1, 3), expr(depth + 1, 3))
    elif r < 0.45:
        t = r"\sqrt%s{%s}" % (rng.choice(["", "[3]", "[n]"]), expr(depth + 1, 3))
    elif r < 0.52:
        a, b = rng.choice(DELIMS)
        t = r"\left%s %s \right%s" % (a, expr(depth + 1, 4), b)
    elif r < 0.58:
        t = r"%s{%s}" % (rng.choice(ACCENTS), atom())
    elif r < 0.64:
        t = r"%s{%s}" % (rng.choice(FONTS), rng.choice(LETTERS))
    elif r < 0.70:
        t = r"%s_{%s}^{%s} %s" % (rng.choice(BIGOP), expr(depth + 1, 2), expr(depth + 1, 1), expr(depth + 1, 3))
        scripted = True
    elif r < 0.75:
        t = r"%s_{%s \to %s} %s" % (rng.choice(NAMEDOP), rng.choice(LETTERS), atom(), expr(depth + 1, 2))
        scripted = True
    elif r < 0.78:
        t = r"\binom{%s}{%s}" % (atom(), atom())
    elif r < 0.81:
        t = r"\text{%s}" % rng.choice(["if", "for all", "otherwise", "where~x", "and"])
    elif r < 0.83:
        t = r"\color{%s}{%s}" % (rng.choice(COLORS), expr(depth + 1, 2))
    elif r < 0.85:
        t = r"\operatorname{%s}(%s)" % (rng.choice(["rank", "tr", "sgn", "span"]), atom())
    elif r < 0.87:
        t = r"\overbrace{%s}^{%s}" % (expr(depth + 1, 3), atom())
        scripted = True
    else:
        primes = rng.choice(["", "'", "''"])
        t = atom() + primes
        scripted = primes != ""  # a prime is a superscript already
    r = rng.random()
    if scripted:
        pass
    elif r < 0.25:
        t += "^{%s}" % expr(depth + 1, 2)
    elif r < 0.40:
        t += "_{%s}" % expr(depth + 1, 2)
    elif r < 0.48:
        t += "_%s^%s" % (rng.choice(LETTERS), rng.randint(0, 9))
    return t


def expr(depth, terms):
    parts = [term(depth)]
    for _ in range(rng.randint(0, terms)):
        parts.append(rng.choice(BIN + REL + ["", r"\,", r"\quad"]))
        parts.append(term(depth))
    return " ".join(p for p in parts if p)


def environment():
    r = rng.random()
    rows = rng.randint(2, 4)
    if r < 0.4:
        cols = rng.randint(2, 4)
        body = r" \\ ".join(" & ".join(expr(2, 0) for _ in range(cols)) for _ in range(rows))
        name = rng.choice(MATRICES)
        return r"\begin{%s} %s \end{%s}" % (name, body, name)
    if r < 0.7:
        body = r" \\ ".join("%s &= %s" % (expr(1, 2), expr(1, 3)) for _ in range(rows))
        name = rng.choice(["aligned", "align*", "split"])
        return r"\begin{%s} %s \end{%s}" % (name, body, name)
    if r < 0.85:
        body = r" \\ ".join(r"%s & \text{if } %s" % (expr(2, 2), expr(2, 1)) for _ in range(rows))
        return r"f(x) = \begin{cases} %s \end{cases}" % body
    body = r" \\ ".join(" & ".join(expr(2, 0) for _ in range(3)) for _ in range(rows))
    return r"\begin{array}{lcr} %s \end{array}" % body


lines = list(EXAMPLES)
while len(lines) < 2000:
    if rng.random() < 0.12:
        lines.append(environment())
    else:
        lines.append(expr(0, rng.randint(0, 4)))
print("\n".join(lines))
