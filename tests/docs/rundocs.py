#!/usr/bin/env python3
"""Runs the shell examples of the guide as written and compares their output.

An example is a fenced block holding lines that start with "$ ". Each block runs
in bash in a fresh workspace made by `kvrand init`, with the built tools first on
PATH and HOME a fresh folder (so `~/packs` lands in the run's own folder); the
commands of one block share that workspace and run one after the other. What a
command prints (standard output and standard error together) is compared with
the lines shown below it, up to the next "$ " line or a blank line:

  - a line "..." matches any number of lines, none included;
  - "…" inside a line matches any text within that line;
  - trailing spaces are ignored; no lines shown means the output is not compared.

A command must end with status 0; an example of a failure shows the status
itself (`...; echo $?`). Markers, as shell comments so that readers see them:

  # not run: REASON          on a line of its own in the block: the block is
                             skipped; after a command: that command is skipped
  # repository files: P...   copies these files of the source tree into the
                             workspace, at the same relative paths, first
  # continued ...            the block goes on in the workspace of the block
                             before it (the steps of one worked example)
  # only with --all: REASON  the block runs only with --all or --update-pictures
                             (a picture too slow to draw under AddressSanitizer)

A picture `![...](NAME.png)` right after a block (blank lines between allowed) is
the file NAME.png the block leaves in its workspace: it must equal docs/NAME.png
pixel for pixel (compared by ImageMagick), and --update-pictures copies it there.

  rundocs.py --bin DIR --source DIR [--part I/N] [--all] [--update-pictures]
             [--report FILE] DOC.md...
  rundocs.py --summary DIR        the counts of the reports in DIR, for ./test

Ends 0 when every example that ran matched, 1 otherwise, and prints how many
ran and how many were skipped, with the reasons.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

FENCE = re.compile(r"^\s*(```|~~~)")
PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+\.png)\)")
SKIP = re.compile(r"#[^#]*?\bnot run:\s*(.+?)\s*$")
SLOW = re.compile(r"^#\s*only with --all:\s*(.+?)\s*$")
FILES = re.compile(r"^#\s*repository files:\s*(.+?)\s*$")
CONTINUED = re.compile(r"^#\s*continued\b")


class Block:
    def __init__(self, doc, line):
        self.doc, self.line = doc, line
        self.commands = []  # (line, text, shown lines, skip reason)
        self.skip = None
        self.continued = False
        self.slow = None
        self.files = []
        self.pictures = []
        self.errors = []


def complete(text):
    """True when text is a whole shell command (no open quote or continuation)."""
    if text.endswith("\\") or re.search(r"(\|\||&&|\|)\s*$", text):
        return False
    r = subprocess.run(["bash", "-n", "-c", text], capture_output=True, text=True)
    return "unexpected end of file" not in r.stderr


def parseblock(doc, start, lines):
    block = Block(doc, start)
    i = 0
    while i < len(lines):
        n, line = start + i, lines[i]
        if not line.startswith("$ "):
            m, f = SKIP.match(line.lstrip()), FILES.match(line)
            if line.lstrip().startswith("#") and m:
                block.skip = m.group(1)
            elif SLOW.match(line):
                block.slow = SLOW.match(line).group(1)
            elif f:
                block.files += f.group(1).split()
            elif CONTINUED.match(line):
                block.continued = True
            elif line.strip():
                block.errors.append(f"{doc}:{n}: a line that is neither a command nor its output")
            i += 1
            continue
        text = line[2:]
        i += 1
        while not complete(text) and i < len(lines):
            text += "\n" + lines[i]
            i += 1
        shown = []
        while i < len(lines) and lines[i].strip() and not lines[i].startswith("$ "):
            shown.append(lines[i])
            i += 1
        skip = SKIP.search(text.splitlines()[-1])
        block.commands.append((n, text, shown, skip.group(1) if skip else None))
    return block


def extract(path, name):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, i = [], 0
    while i < len(lines):
        if not FENCE.match(lines[i]):
            i += 1
            continue
        fence, start = lines[i].strip()[:3], i + 1
        i += 1
        body = []
        while i < len(lines) and not lines[i].strip().startswith(fence):
            body.append(lines[i])
            i += 1
        i += 1
        if not any(l.startswith("$ ") for l in body):
            continue
        block = parseblock(name, start + 1, body)
        j = i
        while j < len(lines) and (not lines[j].strip() or lines[j].startswith(("!", "|"))):
            block.pictures += PICTURE.findall(lines[j])
            j += 1
        if block.continued and blocks:
            last = blocks[-1]
            last.commands += block.commands
            last.files += block.files
            last.pictures += block.pictures
            last.errors += block.errors
        else:
            blocks.append(block)
    return blocks


def matches(shown, actual):
    """Whether the actual lines match the shown ones with their wildcards."""
    if not shown:
        return not actual
    if shown[0] == "...":
        return any(matches(shown[1:], actual[k:]) for k in range(len(actual) + 1))
    if not actual:
        return False
    parts = [re.escape(p) for p in shown[0].rstrip().split("…")]
    if not re.fullmatch(".*".join(parts), actual[0].rstrip()):
        return False
    return matches(shown[1:], actual[1:])


def samepicture(made, kept):
    if not os.path.exists(kept):
        return False
    r = subprocess.run(["compare", "-metric", "AE", made, kept, "null:"],
                       capture_output=True, text=True)
    return r.returncode == 0 and r.stderr.strip() == "0"


def runblock(block, env, source, work, update):
    home = tempfile.mkdtemp(dir=work)
    ws = os.path.join(home, "ws")
    env = dict(env, HOME=home)
    subprocess.run(["kvrand", "init", ws], env=env, check=True, capture_output=True)
    for f in block.files:
        os.makedirs(os.path.join(ws, os.path.dirname(f)), exist_ok=True)
        shutil.copy(os.path.join(source, f), os.path.join(ws, f))
    failures, ran, skipped = [], 0, []
    for line, text, shown, skip in block.commands:
        where = f"{block.doc}:{line}"
        if skip:
            skipped.append((where, skip, 1))
            continue
        ran += 1
        r = subprocess.run(["bash", "-c", text], cwd=ws, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = r.stdout.decode("utf-8", "replace").rstrip("\n")
        actual = out.split("\n") if out else []
        if r.returncode != 0:
            failures.append(f"{where}: `{text}` ended with status {r.returncode}:\n{out}")
            break
        if shown and not matches(shown, actual):
            failures.append(f"{where}: `{text}` printed\n{out}\n  instead of\n" + "\n".join(shown))
    for p in block.pictures if not failures else []:
        made = os.path.join(ws, os.path.basename(p))
        kept = os.path.normpath(os.path.join(source, os.path.dirname(block.doc), p))
        if os.path.relpath(kept, source) in block.files:
            continue
        if not os.path.exists(made):
            failures.append(f"{block.doc}:{block.line}: the block makes no {os.path.basename(p)}")
        elif samepicture(made, kept):
            continue
        elif update:
            shutil.copy(made, kept)
        else:
            failures.append(f"{block.doc}:{block.line}: docs/{p} is not what its commands draw today"
                            " (tests/docs/rundocs.py --update-pictures redraws it)")
    shutil.rmtree(home, ignore_errors=True)
    return failures, ran, skipped


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--part", default="1/1")
    ap.add_argument("--work", default=".")
    ap.add_argument("--update-pictures", action="store_true")
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--report", help="also write the counts and the skipped into this file")
    ap.add_argument("docs", nargs="+")
    a = ap.parse_args()
    part, parts = map(int, a.part.split("/"))
    env = dict(os.environ, PATH=os.path.abspath(a.bin) + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
    blocks = []
    for d in a.docs:
        blocks += extract(os.path.join(a.source, d), d)
    blocks = blocks[part - 1::parts]
    work = tempfile.mkdtemp(prefix="kvdocs-", dir=os.path.abspath(a.work))
    failures, ran, skipped = [], 0, []
    for b in blocks:
        failures += b.errors
        if b.skip or (b.slow and not (a.all or a.update_pictures)):
            skipped += [(f"{b.doc}:{b.line}", b.skip or b.slow + " (run with --all)", len(b.commands))]
            continue
        began = time.monotonic()
        f, n, s = runblock(b, env, a.source, work, a.update_pictures)
        print(f"{b.doc}:{b.line}: {n} commands, {time.monotonic() - began:.1f} s")
        failures, ran, skipped = failures + f, ran + n, skipped + s
    shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL " + f + "\n")
    for where, why, n in skipped:
        print(f"skipped {where}: {why}" + (f" ({n} commands)" if n > 1 else ""))
    print(f"{ran} commands ran, {len(failures)} failed; {sum(n for _, _, n in skipped)} skipped")
    if a.report:
        os.makedirs(os.path.dirname(os.path.abspath(a.report)), exist_ok=True)
        with open(a.report, "w", encoding="utf-8") as f:
            f.write(f"{ran}\t{len(failures)}\n")
            f.writelines(f"{n}\t{where}: {why}\n" for where, why, n in skipped)
    return 1 if failures else 0


def summary(folder):
    """The closing note of ./test: the counts of every report in folder."""
    ran = failed = skips = 0
    reasons = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            head, *rest = f.read().splitlines()
        ran, failed = ran + int(head.split("\t")[0]), failed + int(head.split("\t")[1])
        for line in rest:
            n, why = line.split("\t", 1)
            skips += int(n)
            reasons.append(f"  skipped {why}" + (f" ({n} commands)" if int(n) > 1 else ""))
    print(f"The guide's examples: {ran} commands ran, {failed} failed; {skips} skipped:")
    print("\n".join(reasons))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--summary":
        sys.exit(summary(sys.argv[2]))
    sys.exit(main())
