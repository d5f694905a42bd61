#!/usr/bin/env python3
"""Times kws against GNU grep, ripgrep -j1 and ugrep -J1 on the same corpora.

Every workload is one kws command line and the nearest command line of each
peer. All of them run in the same interleaved rounds (each round runs every
command once, the tools in a rotating order), single-threaded, with LC_ALL=C,
from the page cache (one untimed warm-up run of each command first), and
with standard output on a pipe that this script drains. The table gives the
median time of each tool, the median of the per-round ratios of kws to each
peer, for the window and document searches the ratio to the plain search for
the same terms, and the peak resident set of kws (ru_maxrss from wait4).

Before the rounds, kws's found lines are checked against grep's where the
two mean the same: the line numbers of `kws -ul` against those of
`grep -n -i -F` on files whose lines hold at most 98 characters.

See bench/README.md.
"""

import argparse
import fcntl
import itertools
import os
import re
import shutil
import statistics
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import peer_corpus  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
PEERS = ["grep", "rg", "ugrep"]
INSTALL_HINT = "apt-get update && apt-get install -y ripgrep ugrep"
# Only what the tools need: no colour settings, no config files of the peers.
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C"}


def log(text):
    print(text, file=sys.stderr, flush=True)


@dataclass
class Run:
    seconds: float
    exit_code: int
    peak_kib: int
    output: bytes


class Runner:
    """Starts commands through kws_measure, which times them and reads
    their peak memory, in a new session (no terminal, so kws neither pauses
    nor polls one), with standard output on a pipe that is read to the end."""

    def __init__(self, measure, cwd):
        self.measure = measure
        self.cwd = cwd
        self.report = cwd / ".measure"

    def __call__(self, argv, keep_output=False):
        child = subprocess.Popen([self.measure, str(self.report), *argv], cwd=self.cwd, env=ENV,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        fd = child.stdout.fileno()
        try:
            fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, 1 << 20)
        except (AttributeError, OSError):
            pass
        kept = []
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                break
            if keep_output:
                kept.append(chunk)
        child.stdout.close()
        if child.wait() != 0:
            raise SystemExit(f"peers: kws_measure failed on {' '.join(argv)}")
        code, seconds, peak = self.report.read_text().split()
        return Run(float(seconds), int(code), int(peak), b"".join(kept))


# Peer command lines. Terms are plain letters and digits, so they need no
# quoting in a regular expression. Every peer gets -a, as kws lists every
# line of a file it searches: without it ugrep stops at the first found line
# that is not UTF-8 and says only "Binary file matches".
def peers_fixed(terms, path, recursive=False):
    e = [x for t in terms for x in ("-e", t)]
    r = ["-r"] if recursive else []
    return {"grep": ["grep", "-a", "-i", "-F", *r, *e, path],
            "rg": ["rg", "-j1", "-a", "-i", "-F", *e, path],
            "ugrep": ["ugrep", "-J1", "-a", "-i", "-F", *r, *e, path]}


def peers_regex(pattern, path):
    return {"grep": ["grep", "-a", "-i", "-E", "-e", pattern, path],
            "rg": ["rg", "-j1", "-a", "-i", "-e", pattern, path],
            "ugrep": ["ugrep", "-J1", "-a", "-i", "-e", pattern, path]}


def all_orders(terms):
    """A regular expression for a line holding every term: the terms in
    every order. Exact when no two terms can share bytes."""
    return "|".join(".*".join(p) for p in itertools.permutations(terms))


def peers_and(terms, path):
    peers = peers_regex(all_orders(terms), path)
    ands = ["-e", terms[0]] + [x for t in terms[1:] for x in ("--and", t)]
    peers["ugrep"] = ["ugrep", "-J1", "-a", "-i", "-F", *ands, path]
    return peers


def peers_window(a, b, span, path):
    """Both terms within `span` lines: a multi-line expression for ripgrep
    and ugrep; grep has none."""
    gap = f"([^\\n]*\\n){{0,{span - 1}}}[^\\n]*"
    pattern = f"{a}{gap}{b}|{b}{gap}{a}"
    return {"grep": None, "rg": ["rg", "-j1", "-a", "-i", "-U", "-e", pattern, path],
            "ugrep": ["ugrep", "-J1", "-a", "-i", "-e", pattern, path]}


def peers_document(a, b, path, recursive=False):
    """Files that hold both terms: ugrep's file-wide AND lists them; grep
    and ripgrep have no such search."""
    r = ["-r"] if recursive else []
    return {"grep": None, "rg": None,
            "ugrep": ["ugrep", "-J1", "-a", "-i", "-F", *r, "-l", "--files", "--bool",
                      f"{a} {b}", path]}


@dataclass
class Workload:
    name: str
    kws: list
    peers: dict
    plain: str = ""  # the workload with the same terms in the plain search
    times: dict = field(default_factory=dict)  # tool -> seconds per round
    peak_kib: int = 0


def make_workloads(words):
    rare, common = words["rare"], words["common"]
    alts = words["alternatives"]
    a, b, c = words["together"]
    wild = alts[0][:2] + "." + alts[0][3:]
    end = peer_corpus.END_MARK
    text, records, folder, files = "text.txt", "records.txt", "dir", "dir/*.*"
    launcher = ["1972", "Dolphins", "SW", "NE", "Coach"]
    return [
        Workload(f"text: rare word {rare}", [rare, text], peers_fixed([rare], text)),
        Workload(f"text: common word {common}", [common, text], peers_fixed([common], text)),
        Workload("text: 3 words OR-ed", ["/".join(alts[:3]), text], peers_fixed(alts[:3], text)),
        Workload("text: 5 words OR-ed", ["/".join(alts), text], peers_fixed(alts, text)),
        Workload(f"text: wildcard {wild}", [wild, text], peers_regex(wild, text)),
        Workload("text: -a, 3 words on a line", ["-a", a, b, c, text], peers_and([a, b, c], text)),
        Workload(f"text: plain {a} {b}", [a, b, text], peers_fixed([a, b], text)),
        Workload(f"text: -5 {a} {b}", ["-5", a, b, text], peers_window(a, b, 5, text),
                 plain=f"text: plain {a} {b}"),
        Workload(f"text: plain {a} {end}", [a, end, text], peers_fixed([a, end], text)),
        Workload(f"text: -d {a} {end}", ["-d", a, end, text], peers_document(a, end, text),
                 plain=f"text: plain {a} {end}"),
        Workload("records: one word Dolphins", ["Dolphins", records],
                 peers_fixed(["Dolphins"], records)),
        Workload("records: -a " + " ".join(launcher), ["-a", *launcher, records],
                 peers_and([t.lower() for t in launcher], records)),
        Workload(f"dir: rare word {rare}", [rare, files], peers_fixed([rare], folder, True)),
        Workload("dir: 3 words OR-ed", ["/".join(alts[:3]), files],
                 peers_fixed(alts[:3], folder, True)),
        Workload(f"dir: plain {a} {b}", [a, b, files], peers_fixed([a, b], folder, True)),
        Workload(f"dir: -d {a} {b}", ["-d", a, b, files], peers_document(a, b, folder, True),
                 plain=f"dir: plain {a} {b}"),
    ]


# The check against grep.
def kws_line_numbers(output):
    """Line numbers of `kws -ul` output (name:number:text), a number given
    twice in a row kept once (a line across a pass limit can be listed
    twice)."""
    numbers = []
    for line in output.split(b"\r\n"):
        parts = line.split(b":", 2)
        if len(parts) == 3 and parts[1].isdigit():
            n = int(parts[1])
            if not numbers or numbers[-1] != n:
                numbers.append(n)
    return numbers


def grep_line_numbers(output):
    """Line numbers of `grep -n` output."""
    return [int(line.split(b":", 1)[0]) for line in output.splitlines()]


def check_cases(words):
    alts = words["alternatives"]
    together = words["together"]
    launcher = ["1972", "dolphins", "sw", "ne", "coach"]
    cases = []
    for path in ["check_noblank.txt", "check_blank.txt"]:
        for terms in [[words["common"]], [alts[3]], alts[:3]]:
            cases.append((path, ["-ul", "/".join(terms)], peers_fixed(terms, path)["grep"]))
        cases.append((path, ["-ula", *together], peers_regex(all_orders(together), path)["grep"]))
    cases.append(("records.txt", ["-ula", *launcher],
                  peers_regex(all_orders(launcher), "records.txt")["grep"]))
    return cases


def check_against_grep(run, kws, words):
    """Compares found line numbers; returns the number of disagreements."""
    bad = 0
    for path, kws_args, grep_argv in check_cases(words):
        mine = run([kws, *kws_args, path], keep_output=True)
        theirs = run([grep_argv[0], "-n", *grep_argv[1:]], keep_output=True)
        got, want = kws_line_numbers(mine.output), grep_line_numbers(theirs.output)
        what = f"kws {' '.join(kws_args)} {path}"
        if mine.exit_code != 0:
            log(f"check: FAILED {what}: kws exited with {mine.exit_code}")
            bad += 1
        elif got == want:
            log(f"check: ok     {what}: {len(got)} lines, as grep -n")
        else:
            bad += 1
            at = next((i for i, (x, y) in enumerate(zip(got, want)) if x != y),
                      min(len(got), len(want)))
            kws_n = got[at] if at < len(got) else "nothing"
            grep_n = want[at] if at < len(want) else "nothing"
            log(f"check: WARNING {what}: kws lists {len(got)} lines, grep -n {len(want)};"
                f" found line no. {at + 1} is line {kws_n} to kws, line {grep_n} to grep")
            if path == "check_blank.txt":
                log("       this file has blank lines (LF LF); a kws that reads two line ends"
                    " in a row as one counts no blank line and numbers the lines after one"
                    " lower than grep does")
    return bad


# The rounds and the table.
def present_peers():
    found = []
    for peer in PEERS:
        if shutil.which(peer, path=ENV["PATH"]):
            found.append(peer)
        else:
            log(f"peers: {peer} not found, left out ({INSTALL_HINT})")
    return found


def command_for(kws, load, tool):
    """The command line of one tool for one workload, or None."""
    return [kws, *load.kws] if tool == "kws" else load.peers.get(tool)


def warm_up(run, kws, loads, tools):
    """One untimed run of every command: the files come into the page
    cache, and a command that fails is left out of the rounds."""
    ok = True
    for w in loads:
        for tool in tools:
            argv = command_for(kws, w, tool)
            if argv is None:
                continue
            result = run(argv)
            good = (0,) if tool == "kws" else (0, 1)
            if result.exit_code not in good:
                log(f"warm-up: {tool} exited with {result.exit_code} on {w.name}: left out")
                if tool == "kws":
                    ok = False
                else:
                    w.peers[tool] = None
    return ok


def timed_rounds(run, kws, loads, tools, rounds):
    for r in range(rounds):
        order = tools[r % len(tools):] + tools[: r % len(tools)]
        for w in loads:
            for tool in order:
                argv = command_for(kws, w, tool)
                if argv is None:
                    continue
                result = run(argv)
                w.times.setdefault(tool, []).append(result.seconds)
                if tool == "kws":
                    w.peak_kib = max(w.peak_kib, result.peak_kib)
        log(f"round {r + 1} of {rounds} done")


def show_time(times):
    if not times:
        return "—"
    t = statistics.median(times)
    return f"{t * 1000:.0f} ms" if t < 10 else f"{t:.1f} s"


def show_ratio(mine, theirs):
    if not mine or not theirs:
        return "—"
    return f"{statistics.median(m / t for m, t in zip(mine, theirs)):.2f}×"


def print_table(loads, tools):
    by_name = {w.name: w for w in loads}
    peers = [t for t in PEERS if t in tools]
    head = ["workload", "kws", *peers, *[f"kws/{p}" for p in peers], "vs plain", "kws peak KiB"]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join(["---"] + ["---:"] * (len(head) - 1)) + "|")
    for w in loads:
        mine = w.times.get("kws", [])
        plain = by_name[w.plain].times.get("kws", []) if w.plain in by_name else []
        cells = [w.name, show_time(mine)]
        cells += [show_time(w.times.get(p, [])) for p in peers]
        cells += [show_ratio(mine, w.times.get(p, [])) for p in peers]
        cells += [show_ratio(mine, plain), str(w.peak_kib)]
        print("| " + " | ".join(cells) + " |")


def print_commands(loads):
    print("Command lines (run in the scratch folder):")
    for w in loads:
        print(f"- {w.name}")
        print(f"    kws {' '.join(quote(a) for a in w.kws)}")
        for peer in PEERS:
            argv = w.peers.get(peer)
            if argv is not None:
                shown = " ".join(quote(a) for a in argv)
                print(f"    {shown if len(shown) < 200 else shown[:197] + '...'}")


def quote(arg):
    return arg if re.fullmatch(r"[\w./=-]+", arg) else "'" + arg.replace("'", "'\\''") + "'"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--kws", default=str(REPO / "build/release/bin/kws"),
                   help="the kws to measure (default: the release build)")
    p.add_argument("--measure", default="",
                   help="the kws_measure helper (default: beside kws)")
    p.add_argument("--scratch", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "kws-peers"),
                   help="folder for the corpora, kept between runs")
    p.add_argument("--text-mb", type=int, default=1024, help="size of the text corpus, MiB")
    p.add_argument("--records-mb", type=int, default=200, help="size of the records file, MiB")
    p.add_argument("--dir-files", type=int, default=3400, help="files in the folder corpus")
    p.add_argument("--source-mb", type=int, default=96,
                   help="distinct text gathered from the machine, MiB")
    p.add_argument("--check-mb", type=int, default=8, help="size of each check file, MiB")
    p.add_argument("--rounds", type=int, default=5, help="timed rounds")
    p.add_argument("--quick", action="store_true",
                   help="small corpora and 3 rounds: a test of the harness, not a measure")
    p.add_argument("--only", default="", help="run only workloads whose name matches this regex")
    p.add_argument("--check-only", action="store_true",
                   help="build the corpora and run the check against grep, no rounds")
    p.add_argument("--strict", action="store_true",
                   help="exit with 1 when the check against grep disagrees")
    args = p.parse_args()
    if args.quick:
        args.text_mb, args.records_mb, args.dir_files = 32, 8, 400
        args.source_mb, args.check_mb, args.rounds = 16, 2, 3
    return args


def main():
    args = parse_args()
    kws = os.path.abspath(args.kws)
    if not os.access(kws, os.X_OK):
        log(f"peers: no kws at {kws}; build it first:"
            " cmake --preset release && cmake --build --preset release -j4")
        return 1
    measure = os.path.abspath(args.measure or os.path.join(os.path.dirname(kws), "kws_measure"))
    if not os.access(measure, os.X_OK):
        log(f"peers: no kws_measure at {measure}; it is built with kws in bench/")
        return 1
    scratch = Path(args.scratch).resolve()
    sizes = {"text_mb": args.text_mb, "records_mb": args.records_mb, "dir_files": args.dir_files,
             "source_mb": args.source_mb, "check_mb": args.check_mb}
    manifest = peer_corpus.build(scratch, sizes, log)
    words = manifest["words"]
    log(f"words: {words}")

    run = Runner(measure, scratch)
    bad = check_against_grep(run, kws, words) if shutil.which("grep") else 0
    if args.check_only:
        return 1 if bad and args.strict else 0
    tools = ["kws", *present_peers()]
    loads = [w for w in make_workloads(words) if re.search(args.only, w.name)]
    if not warm_up(run, kws, loads, tools):
        return 1
    timed_rounds(run, kws, loads, tools, args.rounds)

    print(f"kws: {kws}")
    print(f"corpora: text {args.text_mb} MiB, records {args.records_mb} MiB,"
          f" {args.dir_files} files; {args.rounds} interleaved rounds; LC_ALL=C;"
          f" output to a pipe")
    print()
    print_table(loads, tools)
    print()
    print_commands(loads)
    if bad:
        print(f"\ncheck against grep: {bad} disagreement(s), see the messages above")
    return 1 if bad and args.strict else 0


if __name__ == "__main__":
    sys.exit(main())
