#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the results of scripts/bench into its one table: each case, our
median wall time against the budget, ok or over, and where a peer exists our
and the peer's median processor time and their ratio peer/ours. Processor
time, not wall time, makes the ratio: the two sides run one after the other,
and on a shared machine other programs slow each side by a different amount.
Then, for each path of the inner loops the suite ran on (ESTLAB_SIMD), the
computations' medians against their limit on that path: the additions the
rule makes, at the machine's peak rate of additions measured by the suite
(BM_PeakAdditions*), and the ratio of the two.
Exits with 1 when a budget is missed, a benchmark reported an error or is
missing, or the peer's results disagree with the program's.
"""

import argparse
import json
import os
import statistics
import sys

MS = 1e-3
US = 1e-6
MB = 1000 * 1000  # budgets in decimal megabytes; /proc reports kB = 1024 bytes

# (benchmark, what it measures, budget in seconds)
CASES = [
    ("Signal generation", None, None),
    ("BM_GenerateGaussian1001", "Gaussian, 1001 filter coefficients", 5 * MS),
    ("BM_GenerateGaussianTau10", "Gaussian, tau 10 (file '10')", 5 * MS),
    ("BM_GenerateFlicker", "flicker", 5 * MS),
    ("BM_GenerateZeroDc", "zero power at zero frequency", 5 * MS),
    ("BM_GenerateUniform", "uniform", 5 * MS),
    ("Averaging", None, None),
    ("BM_AveragingN256M120", "N 256, M 120, step 1", 2 * MS),
    ("BM_AveragingN256M120Step12", "N 256, M 120, step 12", 2 * MS),
    ("BM_AveragingN15360M2", "N 15360, M 2, step 1", 50 * MS),
    ("Spread studies", None, None),
    ("BM_StudySkoVsStepN256M512", "against the step, N 256, M 512", 15 * MS),
    ("BM_StudySkoVsNN256M512", "against N, N 256, M 512", 40 * MS),
    ("Spectrum", None, None),
    ("BM_EstimateSpectrum", "12 segments of 512 samples", 0.5 * MS),
    ("Chart window (offscreen)", None, None),
    ("BM_ShowGraphOpenMean30720/manual_time", "mean estimates, 30720 values: ShowGraph to painted", 100 * MS),
    ("BM_ShowGraphLoadMean30720/manual_time", "the same, window loaded anew", 100 * MS),
    ("BM_DrawGraphMean30720", "the same, DrawGraph alone", 100 * MS),
    ("BM_ShowGraphOpenSpectrum/manual_time", "spectrum: ShowGraph to painted", 100 * MS),
    ("Coverage window (offscreen)", None, None),
    ("BM_DrawCoverageM2049", "full drawing, M 2049", 100 * MS),
    ("BM_StepCursorM2049", "one cursor step, M 2049", 100 * MS),
    ("Start-up", None, None),
    ("startup:process", "process start to first painted main window", 500 * MS),
    ("BM_StartUpToFirstPaint/manual_time", "main window built to first paint, in process", 500 * MS),
    ("Memory of the running program", None, None),
    ("memory:start-up", "resident after start-up (VmRSS)", 100 * MB),
    ("memory:peak", "peak resident over the lesson (VmHWM)", 100 * MB),
]

UNIT = {"ns": 1e-9, "us": US, "ms": MS, "s": 1.0}

SLIDING = 7168  # the averaged signal's sliding sums


def averaging_additions(n, m):
    """The averaging's 32-bit additions: N per sliding sum, N per realization
    for its running totals, and its squared deviations in 64 bits, which
    count twice (half as many per register)."""
    return SLIDING * n + 3 * m * n


# (benchmark, what it measures, additions, which peak: "scalar" or the path's,
# the goal's ratio or None)
PATH_CASES = [
    ("BM_AveragingN256M120", "averaging, N 256, M 120, step 1", averaging_additions(256, 120), "path", 1.5),
    ("BM_AveragingN256M120Step12", "averaging, N 256, M 120, step 12", averaging_additions(256, 120), "path", None),
    ("BM_AveragingN15360M2", "averaging, N 15360, M 2, step 1", averaging_additions(15360, 2), "path", None),
    # 32 passes of M realizations of N samples, read one by one (strided).
    ("BM_StudySkoVsStepN256M512", "study against the step, N 256, M 512", 32 * 512 * 256, "scalar", 1.5),
    # Passes n = 1 .. N of M realizations of n samples.
    ("BM_StudySkoVsNN256M512", "study against N, N 256, M 512", 512 * 256 * 257 // 2, "path", None),
]

PEAKS = [("scalar", "BM_PeakAdditionsScalar"), ("baseline", "BM_PeakAdditionsBaseline"),
         ("avx2", "BM_PeakAdditionsAvx2"), ("avx512", "BM_PeakAdditionsAvx512")]


def rate(r):
    return "%.3g G/s" % (r / 1e9)


def paths_report(files):
    """Prints the paths' table; returns nothing (the goals are reported, not
    enforced: the budgets above are what the script holds)."""
    runs = []
    for path in files:
        with open(path) as f:
            data = json.load(f)
        medians = {}
        counters = {}
        for b in data["benchmarks"]:
            if b.get("aggregate_name") == "median" and not b.get("error_occurred"):
                name = b.get("run_name", b["name"])
                medians[name] = b["real_time"] * UNIT[b["time_unit"]]
                if "additions_per_s" in b:
                    counters[name] = b["additions_per_s"]
        runs.append((data["context"].get("simd_path", "?"), medians, counters))
    peaks = {}
    for _, _, counters in runs:
        for key, bench in PEAKS:
            if bench in counters:
                peaks[key] = counters[bench]
            if bench + "Unaligned" in counters:
                peaks[key + " unaligned"] = counters[bench + "Unaligned"]
    print()
    print("Paths of the inner loops (ESTLAB_SIMD), each against its limit: the rule's additions at the peak rate")
    print("Peak 32-bit additions per second, operands read from the first-level cache into 8 register sums:")
    print("  " + ", ".join("%s %s" % (k, rate(v)) for k, v in peaks.items()))
    rows = [("case", "path", "median", "limit", "ratio", "goal")]
    for key, what, additions, peak_of, goal in PATH_CASES:
        for path, medians, _ in runs:
            if key not in medians:
                continue
            peak = peaks.get("scalar" if peak_of == "scalar" else path)
            if not peak:
                continue
            limit = additions / peak
            ratio = medians[key] / limit
            verdict = ""
            if goal is not None:
                verdict = "%s (< %.1fx)" % ("ok" if ratio < goal else "missed", goal)
            rows.append(("  " + what, path + (" (scalar)" if peak_of == "scalar" else ""), duration(medians[key]),
                         duration(limit), "%.2f" % ratio, verdict))
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(w) if j in (0, 1, 5) else c.rjust(w) for j, (c, w) in enumerate(zip(r, widths))).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))


def suite_medians(path):
    """Median real and processor times in seconds per benchmark, the
    failures, and the sums of the signal the benchmarks ran on."""
    with open(path) as f:
        data = json.load(f)
    medians, cpu, failed, sums = {}, {}, [], []
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            failed.append("%s: %s" % (name, b.get("error_message", "error")))
            continue
        if b.get("aggregate_name") == "median":
            medians[name] = b["real_time"] * UNIT[b["time_unit"]]
            cpu[name] = b["cpu_time"] * UNIT[b["time_unit"]]
            if "signal_sum" in b:
                sums.append(b["signal_sum"])
    return medians, cpu, failed, sums


def duration(seconds):
    if seconds >= 1:
        return "%.2f s" % seconds
    if seconds >= MS:
        return "%.3g ms" % (seconds / MS)
    return "%.3g µs" % (seconds / US)


def size(nbytes):
    return "%.1f MB" % (nbytes / MB)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--suite", required=True)
    ap.add_argument("--startup", required=True)
    ap.add_argument("--peer", required=True)
    ap.add_argument("--paths", nargs="*", default=[], help="the suite's results on each path, the widest first")
    args = ap.parse_args()

    medians, cpu, failed, sums = suite_medians(args.suite)
    with open(args.startup) as f:
        startup = json.load(f)
    with open(args.peer) as f:
        peer = json.load(f)

    measured = dict(medians)
    measured["startup:process"] = statistics.median(startup["starts"])
    lesson = startup["lesson"]
    measured["memory:start-up"] = lesson[0]["rss_kb"] * 1024
    measured["memory:peak"] = max(step["hwm_kb"] for step in lesson) * 1024

    rows = [("case", "ours (median)", "budget", "", "ours (CPU)", "peer (CPU)", "peer/ours")]
    over, missing, low_ratios = [], [], []
    for key, what, budget in CASES:
        if what is None:
            rows.append((key, "", "", "", "", "", ""))
            continue
        value = measured.get(key)
        if value is None:
            missing.append(key)
            rows.append(("  " + what, "missing", "", "", "", "", ""))
            continue
        show = size if key.startswith("memory:") else duration
        verdict = "ok" if value < budget else "over"
        if verdict == "over":
            over.append(what)
        our_cpu = peer_cpu = ratio = ""
        case = peer["cases"].get(key)
        if case:
            our_cpu = duration(cpu[key])
            peer_cpu = duration(case["peer_cpu_s"])
            r = case["peer_cpu_s"] / cpu[key]
            ratio = "%.1f" % r if r < 100 else "%.0f" % r
            if r < 10:
                low_ratios.append("%s (%s)" % (what, ratio))
        rows.append(("  " + what, show(value), "< " + show(budget), verdict, our_cpu, peer_cpu, ratio))

    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(w) if j == 0 else c.rjust(w) for j, (c, w) in enumerate(zip(r, widths))).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))

    print()
    starts = startup["starts"]
    print("Start-up over %d process starts: median %s, fastest %s, slowest %s." % (
        len(starts), duration(statistics.median(starts)), duration(min(starts)), duration(max(starts))))
    print("Lesson run for the memory: " + ", ".join(
        "%s %s" % (step["after"], size(step["rss_kb"] * 1024)) for step in lesson) + " (VmRSS).")
    checks = [c for case in peer["cases"].values() for c in case["checks"]]
    worst = max(c["max_diff_over_bound"] for c in checks)
    print("Peer: numpy %s, scipy %s; its results %s ours on the same signal (%d checks, worst difference "
          "%.2g of its float32 error bound)." % (peer["numpy"], peer["scipy"],
                                                 "agree with" if peer["agree"] else "DISAGREE with",
                                                 len(checks), worst))
    same_signal = bool(sums) and all(abs(s - peer["signal_sum"]) <= 1e-9 * abs(peer["signal_sum"]) for s in sums)
    if not same_signal:
        print("The suite did NOT run on the peer's signal.")
    for c in checks:
        if not c["ok"]:
            print("  disagreement: %s, largest difference %.3g" % (c["name"], c["max_diff"]))
    print("Load average of this machine at the end (1, 5, 15 min): %.2f %.2f %.2f on %d processors." % (
        *os.getloadavg(), os.cpu_count()))
    if low_ratios:
        print("Peer/ours below 10: " + "; ".join(low_ratios) + ".")
    for f in failed:
        print("Benchmark failed: " + f)
    for m in missing:
        print("No result: " + m)
    if over:
        print("Over budget: " + "; ".join(over) + ".")
    if args.paths:
        paths_report(args.paths)
    return 1 if over or failed or missing or not peer["agree"] or not same_signal else 0


if __name__ == "__main__":
    sys.exit(main())
