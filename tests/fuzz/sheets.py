#!/usr/bin/env python3
"""Whole runs of mosaikor-cli on mutated real EPS files, each sheet judged by Ghostscript.

Every run takes one of the real EPS files of the TeX Live documentation packages (the ones the
real-world check tests/job/sheet/RealEpsSheetTest uses), mutates it (bytes changed, cut short, pieces
repeated or dropped, its bounding box rewritten, hostile PostScript put in), gives it a hostile
name, and places it between two real files that draw on their own. The sheet must then

  * be written: exit status 0 or 3 (never 1, never a crash or a hang),
  * pass Ghostscript without an error, with as many pages as its trailer says,
  * keep the pictures of both neighbours (ink in their cells, as they have alone).

Every tenth run also draws random settings from the ranges the options allow and checks the
first two points only. A sheet that fails is kept with its inputs in the findings folder.

    tests/fuzz/sheets.py                 # 200 runs
    tests/fuzz/sheets.py --runs 20000 --random-start 7 --findings /var/tmp/sheet-findings

Needs a built mosaikor-cli (build/ci), Ghostscript and the texlive-*-doc packages of
scripts/packages.txt.
"""

import argparse
import gzip
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SEARCH_ROOT = "/usr/share/doc/texlive-doc"
RESOLUTION = 20  # dpi of the rendered pages
PT = 28.35  # points per cm

# Columns of three on 21 x 27 cm: 6 cm cells at x = 0.5, 7.5, 14.5 and y = 20.5 (first line).
LAYOUT = ["--columns", "3", "--paper", "21x27"]
CELLS = [(0.5, 20.5), (7.5, 20.5), (14.5, 20.5)]
SIDE = 6.0

# PostScript that leaves behind state a restore does not bring back, or tries to break out.
HOSTILE = [
    b"true setglobal\n",
    b"currentglobal true setglobal",
    b"true setglobal globaldict /translate { pop pop } put false setglobal\n",
    b"true setglobal /Helvetica << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1]"
    b" /Encoding 256 array /BuildChar { pop pop nosuchglyph } >> definefont pop false setglobal\n",
    b"quit\n",
    b"initclip 1 setgray -5000 -5000 10000 10000 rectfill\n",
    b"cleartomark\n",
    b"end end end\n",
    b"save save\n",
    b"gsave gsave gsave\n",
    b"true setpacking\n",
    b"<< /MaxOpStack 100 >> setuserparams\n",
    b"currentfile closefile\n",
    b"{ { { \n",
    b"stop\n",
    b"clear\n",
    b"mark mark [ [ <<\n",
    b"showpage erasepage copypage\n",
    b"<< /PageSize [100 100] >> setpagedevice\n",
    b"\x04\x04\x04",
    b"%%EOF\n%%Trailer\n%%BoundingBox: 0 0 1e400 1\n",
    b"(unterminated string\n",
]

BOXES = [
    b"%%BoundingBox: 27.469999 27.469999 172.520004 172.520004",
    b"%%BoundingBox:\t0\t0\t100\t100",
    b"%%BoundingBox: (atend)",
    b"%%BoundingBox: 0 0 0 0",
    b"%%BoundingBox: -2147483648 -2147483648 2147483647 2147483647",
    b"%%BoundingBox: 1e5 1 2 3",
    b"%%BoundingBox: 0 0 99999999 99999999",
    b"%%BoundingBox:",
]

NAMES = ["(x).eps", "a\\b.eps", "Bild ä€ß.eps", "tab\tname.eps", "%%EOF.eps", "x)y(.eps",
         "new\nline.eps", "\x1b[2Jclear.eps", "-dash.eps", "semi;colon.eps"]


def real_files(work):
    """The real EPS files, unpacked into work/real."""
    folder = os.path.join(work, "real")
    os.makedirs(folder)
    files = []
    for base, _, names in os.walk(SEARCH_ROOT):
        for name in sorted(names):
            stem = name[:-3] if name.endswith(".gz") else name
            if not stem.endswith((".eps", ".epsi", ".epsf")):
                continue
            path = os.path.join(base, name)
            target = os.path.join(folder, "%04d-%s" % (len(files), os.path.basename(stem)))
            try:
                data = gzip.open(path).read() if name.endswith(".gz") else open(path, "rb").read()
            except OSError:
                continue
            open(target, "wb").write(data)
            files.append(target)
    return files


def run(args, timeout=120):
    try:
        done = subprocess.run(args, capture_output=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        return None, b"", b"timeout"


def ghostscript(sheet):
    """Ghostscript's verdict: (ok, pages, output)."""
    code, out, err = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                          "-c", "<< /EndPage { exch pop 0 eq dup { (PAGE\\n) print } if } >> "
                          "setpagedevice", "-f", sheet])
    text = (out + err).decode("latin-1")
    return code == 0 and "Error" not in text, text.count("PAGE\n"), text


def first_page(sheet):
    """The first page as (width, height, gray bytes), or None."""
    code, out, _ = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pgmraw",
                        "-r%d" % RESOLUTION, "-dFirstPage=1", "-dLastPage=1",
                        "-sOutputFile=-", sheet])
    if code != 0 or not out.startswith(b"P5"):
        return None
    fields, pos = [], 2
    while len(fields) < 3:
        while out[pos:pos + 1].isspace():
            pos += 1
        if out[pos:pos + 1] == b"#":
            pos = out.index(b"\n", pos)
            continue
        end = pos
        while not out[end:end + 1].isspace():
            end += 1
        fields.append(int(out[pos:end]))
        pos = end
    width, height = fields[0], fields[1]
    return width, height, out[pos + 1:pos + 1 + width * height]


def ink(page, cell):
    """Dark pixels inside the cell, clear of its edges."""
    width, height, gray = page
    x, y = cell
    dots = RESOLUTION / 2.54
    x0, x1 = int((x + 0.3) * dots), int((x + SIDE - 0.3) * dots)
    y0, y1 = int((y + 0.3) * dots), int((y + SIDE - 0.3) * dots)
    count = 0
    for py in range(y0, min(y1, height)):
        row = (height - 1 - py) * width
        count += sum(1 for v in gray[row + x0:row + min(x1, width)] if v < 128)
    return count


def sheet(cli, folder, names, extra, out="sheet.ps"):
    code, _, err = run([cli, "-q", "-d", folder, "-o", out] + extra + ["--"] + names)
    return code, err.decode("utf-8", "replace"), os.path.join(folder, out)


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(7)
        at = rng.randint(0, len(data))
        if kind == 0 and data:  # flip bytes
            for _ in range(rng.randint(1, 16)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1:  # cut short
            del data[at:]
        elif kind == 2:  # repeat a piece
            piece = data[at:at + rng.randint(1, 4096)]
            data[at:at] = piece * rng.randint(1, 3)
        elif kind == 3:  # drop a piece
            del data[at:at + rng.randint(1, 4096)]
        elif kind == 4:  # hostile PostScript somewhere, most often at the end
            snippet = rng.choice(HOSTILE)
            if rng.random() < 0.5:
                data += b"\n" + snippet
            else:
                data[at:at] = b"\n" + snippet
        elif kind == 5:  # another bounding box
            start = data.find(b"%%BoundingBox:")
            if start >= 0:
                end = data.find(b"\n", start)
                data[start:end if end >= 0 else len(data)] = rng.choice(BOXES)
        else:  # a DOS-binary header with a wrong section

            length = rng.choice([len(data), len(data) // 2, len(data) + 100000, 0])
            data[0:0] = b"\xC5\xD0\xD3\xC6" + struct.pack("<IIIIII", 30, length, 0, 0, 0, 0) + b"\xff\xff"
    return bytes(data)


def random_settings(rng):
    args = [rng.choice(["--rows", "--columns"]), str(rng.randint(1, 10))]
    args += ["--margins", ",".join("%.2f" % rng.uniform(0, 3) for _ in range(4))]
    args += ["--distance", "%.2f" % rng.uniform(0, 2), "--font-size", str(rng.randint(1, 60))]
    args += ["--font", rng.choice(["times", "helvetica", "courier", "symbol"])]
    args += rng.sample(["--bold", "--italic", "--landscape", "--duplex"], rng.randint(0, 4))
    args += ["--copies", str(rng.randint(1, 3))]
    return args


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--random-start", type=int, default=1)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "ci", "mosaikor-cli"))
    parser.add_argument("--findings", default=os.path.join(ROOT, "build", "sheet-findings"))
    options = parser.parse_args()
    if not os.access(options.cli, os.X_OK) or not shutil.which("gs"):
        sys.exit("mosaikor-cli (%s) und Ghostscript werden gebraucht" % options.cli)

    rng = random.Random(options.random_start)
    work = tempfile.mkdtemp(prefix="mosaikor-sheets-")
    try:
        files = real_files(work)
        if not files:
            sys.exit("keine EPS-Dateien unter %s (Pakete texlive-*-doc)" % SEARCH_ROOT)
        # The neighbours: files that draw in their cell on their own, with the ink they give.
        alone = {}
        solo = os.path.join(work, "solo")
        os.makedirs(solo)
        for path in files:
            shutil.copy(path, os.path.join(solo, "x.eps"))
            code, _, out = sheet(options.cli, solo, ["x.eps"], LAYOUT)
            page = first_page(out) if code == 0 and ghostscript(out)[0] else None
            if page and ink(page, CELLS[0]) > 20:
                alone[path] = ink(page, CELLS[0])
        good = sorted(alone)
        print("%d echte Dateien, %d zeichnen allein in ihrer Zelle" % (len(files), len(good)))

        os.makedirs(options.findings, exist_ok=True)
        failures = 0
        folder = os.path.join(work, "run")
        for number in range(1, options.runs + 1):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            victim = rng.choice(files)
            name = rng.choice(NAMES) if rng.random() < 0.3 else "mutated.eps"
            open(os.path.join(folder, name), "wb").write(mutate(open(victim, "rb").read(), rng))
            left, right = rng.choice(good), rng.choice(good)
            shutil.copy(left, os.path.join(folder, "left.eps"))
            shutil.copy(right, os.path.join(folder, "right.eps"))
            settings = number % 10 == 0
            extra = random_settings(rng) if settings else LAYOUT
            # The name as an item: a pattern character in it would be a pattern, so "?" stands in.
            item = "".join("?" if c in "*?;" else c for c in name)
            code, err, out = sheet(options.cli, folder, ["left.eps", item, "right.eps"], extra)

            problems = []
            if settings and code == 1 and "Kein Platz für die Bilder" in err:
                pass  # random settings that leave no room for a cell are refused, rightly
            elif code not in (0, 3):
                problems.append("exit %s: %s" % (code, err.strip()[-300:]))
            else:
                ok, pages, text = ghostscript(out)
                trailer = open(out, "rb").read().rsplit(b"%%Pages: ", 1)[-1].split(b"\r")[0]
                if not ok:
                    problems.append("Ghostscript: " + text.strip()[-300:])
                elif str(pages).encode() != trailer:
                    problems.append("Ghostscript zeigte %d Seiten, das Dokument sagt %s"
                                    % (pages, trailer.decode("latin-1")))
                elif not settings:
                    # A mutated file that is passed over takes no cell; its right neighbour
                    # moves into the middle one.
                    placed = "3 Dateien verarbeitet" in err
                    page = first_page(out)
                    for cell, neighbour in ((CELLS[0], left), (CELLS[2 if placed else 1], right)):
                        if page is None or ink(page, cell) < alone[neighbour] // 2:
                            problems.append("Nachbarzelle bei %s ohne ihr Bild" % (cell,))
            if problems:
                failures += 1
                kept = os.path.join(options.findings, "run-%d-%d" % (options.random_start, number))
                shutil.rmtree(kept, ignore_errors=True)
                shutil.copytree(folder, kept)
                open(os.path.join(kept, "command.txt"), "w").write(
                    " ".join(["mosaikor-cli", "-o", "sheet.ps"] + extra + ["left.eps", item, "right.eps"])
                    + "\nmutated from " + victim + "\n" + "\n".join(problems) + "\n")
                print("Lauf %d: %s (behalten in %s)" % (number, "; ".join(problems), kept))
            elif number % 50 == 0:
                print("%d Läufe, %d Befunde" % (number, failures))
        print("%d Läufe, %d Befunde" % (options.runs, failures))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
