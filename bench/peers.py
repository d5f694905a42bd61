#!/usr/bin/env python3
"""Times kws against GNU grep, ripgrep and ugrep on the same corpora.

Every workload is one kws command line and the nearest command line of each
peer. All of them run in the same interleaved rounds (each round runs every
command once, the tools in a rotating order), with LC_ALL=C, from the page
cache (one untimed warm-up run of each command first), and with standard
output on a pipe that this script drains. The first table is one thread:
ripgrep -j1, ugrep -J1, and on folders kws with KWS_THREADS=1; the second
is the folder workloads again with every tool at its default threads. Each
gives the median time of each tool, the median of the per-round ratios of
kws to each peer, for the AND, window and document searches the ratio to
the plain search for the same terms, and the peak resident set of kws
(ru_maxrss from wait4). A third part reads the goals off the run: the
ratios above and the share of the limit of one core (read + memchr) that a
search for a word that never occurs reaches.

Before the rounds, kws's found lines are checked against grep's where the
two mean the same: the line numbers of `kws -ul` against those of
`grep -n -i -F` on files whose lines hold at most 98 characters.

See bench/README.md.
"""

import argparse
import fcntl
import hashlib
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
    digest: str  # of the whole output


@dataclass
class Command:
    argv: list
    env: dict = field(default_factory=dict)  # added to ENV for this command


class Runner:
    """Starts commands through kws_measure, which times them and reads
    their peak memory, in a new session (no terminal, so kws neither pauses
    nor polls one), with standard output on a pipe that is read to the end."""

    def __init__(self, measure, cwd):
        self.measure = measure
        self.cwd = cwd
        self.report = cwd / ".measure"

    def __call__(self, argv, keep_output=False, env=None):
        child = subprocess.Popen([self.measure, str(self.report), *argv], cwd=self.cwd,
                                 env=dict(ENV, **(env or {})),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, start_new_session=True)
        fd = child.stdout.fileno()
        try:
            fcntl.fcntl(fd, fcntl.F_SETPIPE_SZ, 1 << 20)
        except (AttributeError, OSError):
            pass
        kept = []
        digest = hashlib.sha256()
        while True:
            chunk = os.read(fd, 1 << 20)
            if not chunk:
                break
            digest.update(chunk)
            if keep_output:
                kept.append(chunk)
        child.stdout.close()
        if child.wait() != 0:
            raise SystemExit(f"peers: kws_measure failed on {' '.join(argv)}")
        code, seconds, peak = self.report.read_text().split()
        return Run(float(seconds), int(code), int(peak), b"".join(kept), digest.hexdigest())


# Peer command lines, by tool: grep; rg1 and ugrep1, ripgrep and ugrep on
# one thread; rg and ugrep, the same at their default threads (folders
# only). Terms are plain letters and digits, so they need no quoting in a
# regular expression. Every peer gets -a, as kws lists every line of a file
# it searches: without it ugrep stops at the first found line that is not
# UTF-8 and says only "Binary file matches".
TOOL_PROGRAM = {"grep": "grep", "rg1": "rg", "ugrep1": "ugrep", "rg": "rg", "ugrep": "ugrep"}
ONE_THREAD = {"rg1": "-j1", "ugrep1": "-J1"}


def peers_fixed(terms, path, recursive=False):
    e = [x for t in terms for x in ("-e", t)]
    r = ["-r"] if recursive else []
    return {"grep": ["grep", "-a", "-i", "-F", *r, *e, path],
            "rg1": ["rg", "-j1", "-a", "-i", "-F", *e, path],
            "ugrep1": ["ugrep", "-J1", "-a", "-i", "-F", *r, *e, path]}


def peers_regex(pattern, path, recursive=False):
    r = ["-r"] if recursive else []
    return {"grep": ["grep", "-a", "-i", "-E", *r, "-e", pattern, path],
            "rg1": ["rg", "-j1", "-a", "-i", "-e", pattern, path],
            "ugrep1": ["ugrep", "-J1", "-a", "-i", *r, "-e", pattern, path]}


def all_orders(terms):
    """A regular expression for a line holding every term: the terms in
    every order. Exact when no two terms can share bytes."""
    return "|".join(".*".join(p) for p in itertools.permutations(terms))


def peers_and(terms, path):
    peers = peers_regex(all_orders(terms), path)
    ands = ["-e", terms[0]] + [x for t in terms[1:] for x in ("--and", t)]
    peers["ugrep1"] = ["ugrep", "-J1", "-a", "-i", "-F", *ands, path]
    return peers


def peers_window(a, b, span, path):
    """Both terms within `span` lines: a multi-line expression for ripgrep
    and ugrep; grep has none."""
    gap = f"([^\\n]*\\n){{0,{span - 1}}}[^\\n]*"
    pattern = f"{a}{gap}{b}|{b}{gap}{a}"
    return {"grep": None, "rg1": ["rg", "-j1", "-a", "-i", "-U", "-e", pattern, path],
            "ugrep1": ["ugrep", "-J1", "-a", "-i", "-e", pattern, path]}


def peers_document(a, b, path, recursive=False):
    """Files that hold both terms: ugrep's file-wide AND lists them; grep
    and ripgrep have no such search."""
    r = ["-r"] if recursive else []
    return {"grep": None, "rg1": None,
            "ugrep1": ["ugrep", "-J1", "-a", "-i", "-F", *r, "-l", "--files", "--bool",
                       f"{a} {b}", path]}


def with_all_threads(peers):
    """The one-thread peers of a folder workload, and ripgrep and ugrep
    again without their -j1 and -J1: at their default threads."""
    peers = dict(peers)
    for one, flag in ONE_THREAD.items():
        argv = peers.get(one)
        peers[one.rstrip("1")] = None if argv is None else [x for x in argv if x != flag]
    return peers


@dataclass
class Workload:
    name: str
    kws: list
    peers: dict
    folder: bool = False  # kws runs with its default threads and with one
    # The limit program's forms run in the same rounds: form -> its arguments.
    limits: dict = field(default_factory=dict)
    plain: str = ""  # the workload with the same terms in the plain search
    alone: str = ""  # the workload of the rarest term alone
    times: dict = field(default_factory=dict)  # tool -> seconds per round
    peaks: dict = field(default_factory=dict)  # tool -> peak KiB over the rounds


# The forms of the limit program (kws_read_limit), each the least that a
# search of its kind does, timed beside the workloads that name it.
LIMIT_FORMS = {
    "limit": "read 128 KiB + memchr, the limit of one core",
    "limit_map": "memchr over a read-only mapping, each MiB's pages given back,"
                 " the limit of reading in place",
    "limit_tree": "list, open, read 128 KiB + memchr and close each file,"
                  " the limit of one thread",
}


def file_limits(path):
    return {"limit": [path], "limit_map": ["--map", path]}


def folder_load(name, kws, peers, **extra):
    return Workload(name, kws, with_all_threads(peers), folder=True, **extra)


def make_workloads(words, rarest):
    rare, common, never = words["rare"], words["common"], words["never"]
    alts = words["alternatives"]
    a, b, c = words["together"]
    wild = alts[0][:2] + "." + alts[0][3:]
    end = peer_corpus.END_MARK
    text, records, folder, files = "text.txt", "records.txt", "dir", "dir/*.*"
    tree_of_dir, tree = "dir/**/*", "tree/**/*"
    launcher = peer_corpus.LAUNCHER
    and_launcher = "records: -a " + " ".join(launcher)
    return [
        Workload(f"text: rare word {rare}", [rare, text], peers_fixed([rare], text)),
        Workload(f"text: never-occurring word {never}", [never, text],
                 peers_fixed([never], text), limits=file_limits(text)),
        Workload(f"text: common word {common}", [common, text], peers_fixed([common], text)),
        Workload("text: 3 words OR-ed", ["/".join(alts[:3]), text], peers_fixed(alts[:3], text)),
        Workload("text: 5 words OR-ed", ["/".join(alts), text], peers_fixed(alts, text)),
        Workload(f"text: wildcard {wild}", [wild, text], peers_regex(wild, text)),
        Workload(f"text: plain {a} {b} {c}", [a, b, c, text], peers_fixed([a, b, c], text)),
        Workload("text: -a, 3 words on a line", ["-a", a, b, c, text], peers_and([a, b, c], text),
                 plain=f"text: plain {a} {b} {c}"),
        Workload(f"text: plain {a} {b}", [a, b, text], peers_fixed([a, b], text)),
        Workload(f"text: -5 {a} {b}", ["-5", a, b, text], peers_window(a, b, 5, text),
                 plain=f"text: plain {a} {b}"),
        Workload(f"text: plain {a} {end}", [a, end, text], peers_fixed([a, end], text)),
        Workload(f"text: -d {a} {end}", ["-d", a, end, text], peers_document(a, end, text),
                 plain=f"text: plain {a} {end}"),
        Workload("records: one word Dolphins", ["Dolphins", records],
                 peers_fixed(["Dolphins"], records)),
        Workload(f"records: {rarest} alone, the rarest launcher keyword", [rarest, records],
                 peers_fixed([rarest], records), limits=file_limits(records)),
        Workload("records: plain " + " ".join(launcher), [*launcher, records],
                 peers_fixed([t.lower() for t in launcher], records)),
        Workload(and_launcher, ["-a", *launcher, records],
                 peers_and([t.lower() for t in launcher], records),
                 plain="records: plain " + " ".join(launcher),
                 alone=f"records: {rarest} alone, the rarest launcher keyword"),
        folder_load(f"dir: rare word {rare}", [rare, files], peers_fixed([rare], folder, True),
                    limits={"limit_tree": ["--tree", folder]}),
        folder_load("dir: 3 words OR-ed", ["/".join(alts[:3]), files],
                    peers_fixed(alts[:3], folder, True)),
        folder_load(f"dir: plain {a} {b}", [a, b, files], peers_fixed([a, b], folder, True)),
        folder_load(f"dir: -d {a} {b}", ["-d", a, b, files], peers_document(a, b, folder, True),
                    plain=f"dir: plain {a} {b}"),
        folder_load(f"dir/**: rare word {rare}", [rare, tree_of_dir],
                    peers_fixed([rare], folder, True)),
        folder_load(f"dir/**: common word {common}", [common, tree_of_dir],
                    peers_fixed([common], folder, True)),
        folder_load("dir/**: 5 words OR-ed", ["/".join(alts), tree_of_dir],
                    peers_fixed(alts, folder, True)),
        folder_load(f"dir/**: wildcard {wild}", [wild, tree_of_dir],
                    peers_regex(wild, folder, True)),
        folder_load(f"tree/**: rare word {rare}, small files", [rare, tree],
                    peers_fixed([rare], "tree", True), limits={"limit_tree": ["--tree", "tree"]}),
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
    launcher = [t.lower() for t in peer_corpus.LAUNCHER]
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


# The rounds.
def present_tools(limit):
    """kws on its default threads and on one, the peers that are installed,
    and the limit program when it is there."""
    found = ["kws", "kws1"]
    for peer in PEERS:
        if shutil.which(peer, path=ENV["PATH"]):
            found += [t for t, p in TOOL_PROGRAM.items() if p == peer]
        else:
            log(f"peers: {peer} not found, left out ({INSTALL_HINT})")
    if limit:
        found += list(LIMIT_FORMS)
    return found


def command_for(paths, load, tool):
    """The command of one tool for one workload, or None. kws runs with
    KWS_THREADS unset (its default) and, on folders, with KWS_THREADS=1."""
    if tool == "kws":
        return Command([paths["kws"], *load.kws])
    if tool == "kws1":
        return Command([paths["kws"], *load.kws], {"KWS_THREADS": "1"}) if load.folder else None
    if tool in LIMIT_FORMS:
        arguments = load.limits.get(tool)
        return Command([paths["limit"], *arguments]) if arguments else None
    argv = load.peers.get(tool)
    return None if argv is None else Command(argv)


def warm_up(run, paths, loads, tools):
    """One untimed run of every command: the files come into the page
    cache, and a peer or limit that fails is left out of the rounds.
    Returns False when kws failed, and the number of folder workloads on which kws
    on its default threads wrote other bytes than on one thread."""
    ok, differ = True, 0
    for w in loads:
        digests = {}
        for tool in tools:
            command = command_for(paths, w, tool)
            if command is None:
                continue
            result = run(command.argv, env=command.env)
            digests[tool] = (result.exit_code, result.digest)
            good = (0, 1) if tool in TOOL_PROGRAM else (0,)
            if result.exit_code not in good:
                log(f"warm-up: {tool} exited with {result.exit_code} on {w.name}: left out")
                if tool in TOOL_PROGRAM:
                    w.peers[tool] = None
                elif tool in LIMIT_FORMS:
                    w.limits.pop(tool, None)
                else:
                    ok = False
        if "kws1" in digests and digests["kws"] != digests["kws1"]:
            differ += 1
            log(f"threads: WARNING kws with its default threads and with KWS_THREADS=1"
                f" differ on {w.name} (exit code, digest of the output): {digests['kws']},"
                f" {digests['kws1']}")
    folders = sum(1 for w in loads if w.folder)
    if folders and not differ:
        log(f"threads: ok     kws writes the same bytes with its default threads as with"
            f" KWS_THREADS=1 on {folders} folder workloads")
    return ok, differ


def timed_rounds(run, paths, loads, tools, rounds):
    for r in range(rounds):
        order = tools[r % len(tools):] + tools[: r % len(tools)]
        for w in loads:
            for tool in order:
                command = command_for(paths, w, tool)
                if command is None:
                    continue
                result = run(command.argv, env=command.env)
                w.times.setdefault(tool, []).append(result.seconds)
                w.peaks[tool] = max(w.peaks.get(tool, 0), result.peak_kib)
        log(f"round {r + 1} of {rounds} done")


# The tables.
@dataclass
class Row:
    name: str
    times: dict  # column: kws and each peer -> seconds per round
    peak: object  # of kws, KiB, or None (a limit row)
    plain: list  # kws in the plain search of the same terms, seconds per round
    limit_peak: object = None  # of the limit program in a limit row, KiB


def one_thread_rows(loads):
    """Every workload on one thread (kws with KWS_THREADS=1 on folders), each
    followed by the limits timed beside it."""
    by_name = {w.name: w for w in loads}
    rows = []
    for w in loads:
        k = "kws1" if w.folder else "kws"
        plain = by_name[w.plain].times.get(k, []) if w.plain in by_name else []
        times = {"kws": w.times.get(k, []), "grep": w.times.get("grep", []),
                 "rg": w.times.get("rg1", []), "ugrep": w.times.get("ugrep1", [])}
        rows.append(Row(w.name, times, w.peaks.get(k, 0), plain))
        # The limit's own rows: its times in the kws column, beside the
        # peers' times in the workload, so that the ratios show how far
        # from each peer the least such a search does lies.
        for form, label in LIMIT_FORMS.items():
            if w.limits.get(form) and w.times.get(form):
                rows.append(Row(f"{w.limits[form][-1]}: {label}", {**times, "kws": w.times[form]},
                                None, [], w.peaks.get(form)))
    return rows


def all_thread_rows(loads):
    """The folder workloads with kws, ripgrep and ugrep at their default
    threads (grep has one)."""
    by_name = {w.name: w for w in loads}
    rows = []
    for w in loads:
        if not w.folder:
            continue
        plain = by_name[w.plain].times.get("kws", []) if w.plain in by_name else []
        times = {t: w.times.get(t, []) for t in ["kws", "grep", "rg", "ugrep"]}
        rows.append(Row(w.name, times, w.peaks.get("kws", 0), plain))
    return rows


def median_ratio(mine, theirs):
    """The median of the per-round ratios, or None."""
    if not mine or not theirs:
        return None
    return statistics.median(m / t for m, t in zip(mine, theirs))


def show_time(times):
    if not times:
        return "—"
    t = statistics.median(times)
    return f"{t * 1000:.0f} ms" if t < 10 else f"{t:.1f} s"


def show_ratio(mine, theirs):
    r = median_ratio(mine, theirs)
    return "—" if r is None else f"{r:.2f}×"


def print_table(rows, peers):
    head = ["workload", "kws", *peers, *[f"kws/{p}" for p in peers], "vs plain", "kws peak KiB"]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join(["---"] + ["---:"] * (len(head) - 1)) + "|")
    for row in rows:
        mine = row.times["kws"]
        cells = [row.name, show_time(mine)]
        cells += [show_time(row.times.get(p, [])) for p in peers]
        cells += [show_ratio(mine, row.times.get(p, [])) for p in peers]
        peak = row.peak if row.peak is not None else row.limit_peak
        cells += [show_ratio(mine, row.plain), "—" if peak is None else str(peak)]
        print("| " + " | ".join(cells) + " |")


# The goals, read off the run.
def how_many_within(rows, peer, bound):
    """'N of M' rows whose kws/peer ratio is at most bound, and the one
    farthest from it."""
    ratios = [(median_ratio(r.times["kws"], r.times.get(peer, [])), r.name) for r in rows]
    ratios = [(x, name) for x, name in ratios if x is not None]
    if not ratios:
        return "—"
    within = sum(1 for x, _ in ratios if x <= bound)
    worst, name = max(ratios)
    return f"{within} of {len(ratios)} workloads (the farthest: {name}, {worst:.2f}×)"


def show_share(limit, times):
    """A search's rate as a share of the limit's, per round."""
    share = median_ratio(limit, times)
    return "—" if share is None else f"{share * 100:.0f} %"


def show_rate(size, times):
    return f"{size / statistics.median(times) / 1e9:.1f} GB/s" if times else "—"


def print_goals(loads, one, every, scratch, differ, cpus):
    by_name = {w.name: w for w in loads}
    runs = [r for r in one if r.peak is not None]
    folders = [r for r in runs if by_name[r.name].folder]
    print("Goals, read off this run (medians of the per-round ratios):")
    print(f"- one thread, at or below 1.0× rg -j1: {how_many_within(runs, 'rg', 1.0)}")
    print(f"- one thread, at or below 0.5× grep: {how_many_within(runs, 'grep', 0.5)}")
    for w in loads:
        if w.alone in by_name:
            alone = by_name[w.alone]
            print(f"- {w.name} against rg -j1 on {alone.kws[0]} alone (at most 1.0×):"
                  f" {show_ratio(w.times.get('kws', []), alone.times.get('rg1', []))}")
        if w.limits.get("limit") and w.times.get("limit") and w.name.startswith("text:"):
            limit = w.times["limit"]
            size = (scratch / w.limits["limit"][-1]).stat().st_size
            print(f"- {w.name}, share of the rate of read + memchr"
                  f" ({show_rate(size, limit)}; at least 50 %):"
                  f" kws {show_share(limit, w.times.get('kws', []))}"
                  f" ({show_rate(size, w.times.get('kws', []))}),"
                  f" rg -j1 {show_share(limit, w.times.get('rg1', []))}"
                  f" ({show_rate(size, w.times.get('rg1', []))})")
    print_limits(loads)
    against_plain = [f"{r.name} {show_ratio(r.times['kws'], r.plain)}" for r in runs if r.plain]
    if against_plain:
        print(f"- -a, windows and -d against the plain search of the same strings (at most 1.3×):"
              f" {'; '.join(against_plain)}")
    print(f"- peak memory of kws on one thread (at most 4096 KiB):"
          f" {max((r.peak for r in runs), default=0)} KiB")
    if not folders:
        return
    print(f"- folders, default threads, at or below 1.0× rg: {how_many_within(every, 'rg', 1.0)}")
    print(f"- folders, one thread, at or below 1.0× rg -j1: {how_many_within(folders, 'rg', 1.0)}")
    for w in loads:
        if w.name.startswith("tree/"):
            print(f"- {w.name} against grep -r (at most 1.0×): default threads"
                  f" {show_ratio(w.times.get('kws', []), w.times.get('grep', []))}, one thread"
                  f" {show_ratio(w.times.get('kws1', []), w.times.get('grep', []))}")
    same = "yes" if not differ else f"no, {differ} differ (see the messages above)"
    print(f"- folders, output with the default threads identical to KWS_THREADS=1: {same}")
    print(f"- peak memory of kws on folders (at most 4 MiB plus 4 MiB a worker):"
          f" {max((r.peak for r in every), default=0)} KiB with its default threads"
          f" ({cpus} CPUs here), {max((r.peak for r in folders), default=0)} KiB with one")


def print_limits(loads):
    """What the limit program's forms say of the goals: how far from the
    peers the least such a search does already lies."""
    for w in loads:
        if not any(w.times.get(form) for form in LIMIT_FORMS):
            continue
        parts = []
        if w.times.get("limit"):
            parts.append(f"rg -j1 takes {show_ratio(w.times.get('rg1', []), w.times['limit'])}"
                         " of read + memchr")
        rg, grep = w.times.get("rg1", []), w.times.get("grep", [])
        if w.times.get("limit_map"):
            mapped = w.times["limit_map"]
            parts.append(f"memchr over the mapping takes {show_ratio(mapped, rg)} of rg -j1,"
                         f" at a peak of {w.peaks.get('limit_map', 0)} KiB")
        if w.times.get("limit_tree"):
            walk = w.times["limit_tree"]
            parts.append(f"the bare walk takes {show_ratio(walk, grep)} of grep -r"
                         f" and {show_ratio(walk, rg)} of rg -j1")
        print(f"- the limit beside {w.name}: {'; '.join(parts)}")


def print_commands(paths, loads, tools):
    print("Command lines (run in the scratch folder):")
    for w in loads:
        print(f"- {w.name}")
        for tool in tools:
            command = command_for(paths, w, tool)
            if command is None:
                continue
            argv = [os.path.basename(command.argv[0]), *command.argv[1:]]
            env = [f"{k}={v}" for k, v in command.env.items()]
            shown = " ".join(quote(a) for a in [*env, *argv])
            print(f"    {shown if len(shown) < 200 else shown[:197] + '...'}")


def quote(arg):
    return arg if re.fullmatch(r"[\w./=-]+", arg) else "'" + arg.replace("'", "'\\''") + "'"


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--kws", default=str(REPO / "build/release/bin/kws"),
                   help="the kws to measure (default: the release build)")
    p.add_argument("--measure", default="",
                   help="the kws_measure helper (default: beside kws, else in this tree's"
                        " release build)")
    p.add_argument("--limit", default="",
                   help="the kws_read_limit helper (default: beside kws, else in this tree's"
                        " release build)")
    p.add_argument("--scratch", default="",
                   help="folder for the corpora, kept between runs (default: kws-peers in"
                        " $TMPDIR or /tmp, kws-peers-quick with --quick)")
    p.add_argument("--text-mb", type=int, default=1024, help="size of the text corpus, MiB")
    p.add_argument("--records-mb", type=int, default=200, help="size of the records file, MiB")
    p.add_argument("--dir-files", type=int, default=3400, help="files in the folder corpus")
    p.add_argument("--tree-files", type=int, default=60000,
                   help=f"small files in the tree corpus, in {peer_corpus.TREE_FOLDERS} folders")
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
                   help="exit with 1 when the check against grep disagrees, or kws's output"
                        " with its default threads differs from one thread's")
    args = p.parse_args()
    if args.quick:
        args.text_mb, args.records_mb, args.dir_files, args.tree_files = 32, 8, 400, 2000
        args.source_mb, args.check_mb, args.rounds = 16, 2, 3
    if not args.scratch:
        # The small corpora have a folder of their own, so that a test of the
        # harness does not make the next full run write 1.3 GB again.
        args.scratch = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                    "kws-peers-quick" if args.quick else "kws-peers")
    return args


def find_helper(given, name, kws):
    """A helper program: the one given, else the one beside kws, else the
    one in this tree's release build; None when none can be run."""
    places = [given] if given else [os.path.join(os.path.dirname(kws), name),
                                    str(REPO / "build/release/bin" / name)]
    return next((os.path.abspath(p) for p in places if os.access(p, os.X_OK)), None)


def main():
    args = parse_args()
    kws = os.path.abspath(args.kws)
    if not os.access(kws, os.X_OK):
        log(f"peers: no kws at {kws}; build it first:"
            " cmake --preset release && cmake --build --preset release -j4")
        return 1
    measure = find_helper(args.measure, "kws_measure", kws)
    if measure is None:
        log(f"peers: no kws_measure beside {kws} or in this tree's release build;"
            " it is built with kws in bench/")
        return 1
    limit = find_helper(args.limit, "kws_read_limit", kws)
    if limit is None:
        log("peers: no kws_read_limit beside kws or in this tree's release build:"
            " the limit of one core is left out")
    scratch = Path(args.scratch).resolve()
    sizes = {"text_mb": args.text_mb, "records_mb": args.records_mb, "dir_files": args.dir_files,
             "tree_files": args.tree_files, "source_mb": args.source_mb,
             "check_mb": args.check_mb}
    manifest = peer_corpus.build(scratch, sizes, log)
    words = manifest["words"]
    counts = manifest["launcher"]
    rarest = min(peer_corpus.LAUNCHER, key=lambda k: counts[k])
    log(f"words: {words}")
    log(f"launcher keywords in records.txt: {counts}; the rarest: {rarest}")

    run = Runner(measure, scratch)
    bad = check_against_grep(run, kws, words) if shutil.which("grep") else 0
    if args.check_only:
        return 1 if bad and args.strict else 0
    tools = present_tools(limit)
    paths = {"kws": kws, "limit": limit}
    loads = [w for w in make_workloads(words, rarest) if re.search(args.only, w.name)]
    ok, differ = warm_up(run, paths, loads, tools)
    if not ok:
        return 1
    timed_rounds(run, paths, loads, tools, args.rounds)

    cpus = len(os.sched_getaffinity(0))
    print(f"kws: {kws}")
    print(f"corpora: text {args.text_mb} MiB, records {args.records_mb} MiB,"
          f" {args.dir_files} files, a tree of {args.tree_files} small files;"
          f" {args.rounds} interleaved rounds; LC_ALL=C; output to a pipe; {cpus} CPUs")
    print()
    peers = [p for p in PEERS if p in tools]
    one, every = one_thread_rows(loads), all_thread_rows(loads)
    print("One thread: rg -j1, ugrep -J1, kws with KWS_THREADS=1 on folders (in the limit"
          " rows, kws_read_limit in place of kws, and its peak):")
    print()
    print_table(one, peers)
    if every:
        print()
        print("Folders, every tool at its default threads (kws with KWS_THREADS unset):")
        print()
        print_table(every, peers)
    print()
    print_goals(loads, one, every, scratch, differ, cpus)
    print()
    print_commands(paths, loads, tools)
    if bad:
        print(f"\ncheck against grep: {bad} disagreement(s), see the messages above")
    if differ:
        print(f"\nthreads: kws's output differs from one thread's on {differ} workload(s)")
    return 1 if (bad or differ) and args.strict else 0


if __name__ == "__main__":
    sys.exit(main())
