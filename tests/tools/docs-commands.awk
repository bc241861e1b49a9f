# The commands of the pages and of the tested scripts, one simple command a
# line, for docs-commands-test.sh.
#
#   awk -v mode=doc -f docs-commands.awk PAGE.md...
#     PAGE:LINE <TAB> sh|bat <TAB> the command as shown <TAB> its words
#     !PAGE:LINE: what is wrong with a block
#   awk -v mode=script -f docs-commands.awk SCRIPT...
#     SCRIPT:LINE <TAB> its words
# Words are separated by \037, quotes removed, backslashes turned into
# slashes; redirections, `timeout N`, `exec`, leading assignments and shell
# keywords are left out. In scripts a $variable or $(...) is the marker \001
# (any text), "$@" the marker \002; the command inside a $(...) is a command
# of its own.
BEGIN { US = "\037"; W = "\001"; AT = "\002"; kinds = " sh bat text ini c cpp " }

function flushtok() {
    if (has) { nt++; toks[nt] = tok; lits[nt] = lit }
    tok = ""; has = 0; lit = 0
}

function endcmd(at,    disp, k, out, t, skip) {
    flushtok()
    disp = substr(S, cstart, at - cstart)
    gsub(/^[ \t]+|[ \t]+$/, "", disp)
    out = ""; skip = 1
    for (k = 1; k <= nt; k++) {
        t = toks[k]
        if (skip && !isquoted[k]) {
            if (t ~ /^(if|then|else|elif|do|while|until|!|\{|\}|time|exec|command|done|fi|local)$/) continue
            if (t == "timeout") { k++; continue }
            if (t ~ /^[A-Za-z_][A-Za-z_0-9]*=/) continue
        }
        skip = 0
        gsub(/\\/, "/", t)
        out = out (out == "" ? "" : US) t
    }
    if (out != "") {
        if (mode == "doc") print where "\t" kind "\t" disp "\t" (kind == "bat" ? "wine" US : "") out
        else print where "\t" out
    }
    nt = 0
    split("", isquoted)
}

function matchparen(p,    d, c, j) {
    d = 0
    while (p <= n) {
        c = substr(S, p, 1)
        if (c == "'") { j = index(substr(S, p + 1), "'"); p += (j ? j + 1 : n); continue }
        if (c == "\\") { p += 2; continue }
        if (c == "(") d++
        else if (c == ")") { d--; if (d == 0) return p }
        p++
    }
    return n
}

# A $ in a script at S[i].
function dollar(    c, e, name) {
    c = substr(S, i + 1, 1)
    if (c == "(") {
        e = matchparen(i + 1)
        if (substr(S, i + 2, 1) != "(") pending[++np] = substr(S, i + 2, e - i - 2)
        tok = tok W; i = e + 1; return
    }
    if (c == "{") { e = index(substr(S, i), "}"); tok = tok W; i += (e ? e : n); return }
    if (c == "@") { tok = tok AT; i += 2; return }
    if (c ~ /[0-9#?*!$-]/) { tok = tok W; i += 2; return }
    if (c ~ /[A-Za-z_]/) {
        match(substr(S, i + 1), /^[A-Za-z_][A-Za-z_0-9]*/)
        name = substr(S, i + 1, RLENGTH)
        # The scripts' Wine launcher is what the pages call wine.
        if (name == "wt_wine") { tok = tok "wine"; lit = 1 } else tok = tok W
        i += 1 + RLENGTH; return
    }
    tok = tok "$"; lit = 1; i++
}

function skipword(    c, j) {
    while (substr(S, i, 1) ~ /[ \t]/) i++
    while (i <= n) {
        c = substr(S, i, 1)
        if (c == "'") { j = index(substr(S, i + 1), "'"); i += (j ? j + 1 : n); continue }
        if (c == "\"") { i++; while (i <= n && substr(S, i, 1) != "\"") { if (substr(S, i, 1) == "\\") i++; i++ } i++; continue }
        if (c == "$" && substr(S, i + 1, 1) == "(") { i = matchparen(i + 1) + 1; continue }
        if (c ~ /[ \t;|&()<>]/) break
        i++
    }
}

function parse(text,    c, c2, nx, j, quoted) {
    S = text; n = length(S); i = 1; nt = 0; tok = ""; has = 0; lit = 0; cstart = 1; quoted = 0
    split("", isquoted)
    while (i <= n) {
        c = substr(S, i, 1)
        if (c == "'") {
            j = index(substr(S, i + 1), "'"); if (j == 0) j = n - i + 1
            tok = tok substr(S, i + 1, j - 1); has = 1; lit = 1; isquoted[nt + 1] = 1; i += j + 1; continue
        }
        if (c == "\"") {
            i++; has = 1; isquoted[nt + 1] = 1
            while (i <= n && substr(S, i, 1) != "\"") {
                c2 = substr(S, i, 1)
                if (c2 == "\\" && i < n) {
                    nx = substr(S, i + 1, 1)
                    if (nx ~ /[$`"\\]/) { tok = tok nx; lit = 1; i += 2; continue }
                }
                if (c2 == "$" && mode == "script") { dollar(); continue }
                tok = tok c2; lit = 1; i++
            }
            i++; continue
        }
        if (c == "\\") { tok = tok substr(S, i + 1, 1); has = 1; lit = 1; i += 2; continue }
        if (c == "$" && mode == "script") { dollar(); has = 1; continue }
        if (c == "$" && substr(S, i + 1, 1) == "(") { j = matchparen(i + 1); tok = tok substr(S, i, j - i + 1); has = 1; lit = 1; i = j + 1; continue }
        if (c == " " || c == "\t") { flushtok(); i++; continue }
        if (c == "#" && !has) break
        if (c == "&" && substr(S, i + 1, 1) == ">") { flushtok(); i += 2; skipword(); continue }
        if (c == ">" || c == "<") {
            if (has && tok ~ /^[0-9]+$/) { tok = ""; has = 0; lit = 0 }
            flushtok(); i++
            while (substr(S, i, 1) ~ /[<>|]/) i++
            if (substr(S, i, 1) == "&") { i++; while (substr(S, i, 1) ~ /[0-9-]/) i++; continue }
            skipword(); continue
        }
        if (c ~ /[;|&()]/) {
            endcmd(i)
            while (substr(S, i, 1) ~ /[;|&()]/) i++
            cstart = i
            continue
        }
        tok = tok c; has = 1; lit = 1; i++
    }
    endcmd(n + 1)
}

function parseall(text,    k) {
    np = 0
    parse(text)
    # Commands inside $(...), and inside those.
    for (k = 1; k <= np; k++) parse(pending[k])
}

FNR == 1 { fence = ""; joined = ""; prevblank = 1 }

mode == "doc" {
    line = $0
    if (line ~ /^[ \t]*```/) {
        if (fence == "") {
            fence = line; sub(/^[ \t]*```/, "", fence); gsub(/[ \t]/, "", fence)
            if (index(kinds, " " fence " ") == 0) {
                print "!" FILENAME ":" FNR ": a fenced block says what it holds (sh, bat, text, ini, c or cpp), not '" fence "'"
                fence = "text"
            }
        } else fence = ""
        prevblank = 0
        next
    }
    if (fence == "") {
        if (prevblank && line ~ /^(    |\t)/ && line !~ /^[ \t]*([-*+]|[0-9]+\.) /)
            print "!" FILENAME ":" FNR ": an indented code block; use a fenced one (```sh, ```text ...)"
        prevblank = (line ~ /^[ \t]*$/)
        next
    }
    if (fence != "sh" && fence != "bat") next
    sub(/^[ \t]+/, "", line)
    if (joined == "") startline = FNR
    if (line ~ /\\$/) { joined = joined substr(line, 1, length(line) - 1) " "; next }
    joined = joined line
    if (joined !~ /^[ \t]*(#|$)/) { where = FILENAME ":" startline; kind = fence; parseall(joined) }
    joined = ""
    next
}

mode == "script" {
    line = $0
    if (joined == "") startline = FNR
    if (line ~ /\\$/) { joined = joined substr(line, 1, length(line) - 1) " "; next }
    joined = joined line
    where = FILENAME ":" startline
    parseall(joined)
    joined = ""
}
