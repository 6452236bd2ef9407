#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The peer of the benchmark suite: the averaging, the two spread studies and
the spectrum estimate written the way a user of numpy and scipy would write
them, run on the very signal the program works on.

estlab-cli (started with the suite's seed) hands over the signal, the random
starts it drew and the program's own results. For each case this script
checks that its results agree with the program's within the error a 32-bit
float computation can make, then times itself as Google Benchmark times the
program: after a warm-up call, batches of calls (one call if it takes longer
than BATCH_SECONDS) until at least MIN_SAMPLES batches and MIN_SECONDS have
passed; the median over the batches of the wall time per call
(time.perf_counter) and of the processor time per call (time.process_time).

Prints one JSON document: the sum of the signal (so the report can tell the
suite ran on the same one) and per benchmark case the peer's median wall and
processor times, the number of calls timed, the method and the agreement
found. Exits with status 1 when a result does not agree.
"""

import argparse
import json
import math
import statistics
import subprocess
import sys
import time

import numpy as np
import scipy.fft
from numpy.lib.stride_tricks import as_strided

SEED = 1
RING = 28672
AVERAGED = 7168
AVERAGING_START_RANGE = 20480
STUDY_START_RANGE = 26624
STUDY_STEPS = 32
SEGMENTS = 12
SEGMENT = 512
SHOWN_BINS = 77
U32 = 2.0 ** -24  # unit roundoff of a 32-bit float
MIN_SAMPLES = 11
MIN_SECONDS = 0.5
BATCH_SECONDS = 0.002


def ring(k):
    """Sample indices above the ring length brought back into 1..28672."""
    return np.where(k > RING, (k - 1) % RING + 1, k)


# ---------------------------------------------------------------- the peer

def laid_out(x, length):
    """e[t] = x[ring(t)] for t = 0..length-1: the ring of samples 1..28672
    repeated end to end after sample 0, so that every realization is a plain
    strided view."""
    reps = -(-length // RING)
    return np.concatenate((x[:1], np.tile(x[1:RING + 1], reps)))[:length]


def realizations(e, first, m, n, gap, s):
    """An (m, n) view of e: row r starts at first + r*gap, its samples s apart."""
    item = e.itemsize
    return as_strided(e[first:], shape=(m, n), strides=(gap * item, s * item), writeable=False)


def averaged_signal(e, n, s):
    """Sliding mean of n samples taken s apart, by cumulative sums: value i
    is the mean of e[i + j*s], j = 0..n-1."""
    if s == 0:
        return e[:AVERAGED].astype(np.float64)
    rows = -(-AVERAGED // s)  # ceil
    c = np.zeros(((rows + n) * s))
    np.cumsum(e[:(rows + n - 1) * s].reshape(-1, s), axis=0, dtype=np.float64, out=c[s:].reshape(-1, s))
    c = c.reshape(-1, s)
    return ((c[n:n + rows] - c[:rows]).reshape(-1)[:AVERAGED]) / n


def averaging(x, T, n, m, s, tau, u):
    first = math.floor(AVERAGING_START_RANGE * u) + 1
    e = laid_out(x, max(first + m * (tau + n * s), AVERAGED + n * s))
    samples = realizations(e, first, m, n, tau + n * s, s)
    totals = np.cumsum(samples, axis=1, dtype=np.float64)
    estimates = totals[:, -1] / n
    out = {
        "averaged": averaged_signal(e, n, s),
        "running-means": (totals / np.arange(1, n + 1)).reshape(-1),
        "estimates": estimates,
        "process-histogram": np.histogram(samples, bins=100, range=(T - 50, T + 50))[0] / (m * n),
        "estimate-histogram": np.histogram(estimates, bins=64, range=(T - 31.5, T + 32.5))[0],
        "sko": math.sqrt(np.sum((estimates - T) ** 2) / (m - 1)),
        "grand_mean": estimates.mean(),
    }
    if m > 100:
        out["running-variances"] = block_variances(estimates, out["grand_mean"])
    return out


def half_even(v):
    return int(round(v))  # Python rounds halves to even


def block_variances(estimates, grand_mean):
    """Eight blocks of running mean squared deviations about the grand mean;
    block q starts at round(q*M/8) and holds round(M/8 - 1) + 1 entries."""
    m = len(estimates)
    out = np.zeros(m)
    length = m / 8
    for q in range(8):
        t = half_even(q * length)
        count = half_even(length - 1) + 1
        dev2 = (estimates[t:t + count] - grand_mean) ** 2
        out[t:t + count] = np.cumsum(dev2) / np.arange(1, count + 1)
    return out


def spread(e, first, m, n, tau, s):
    """RMS deviation of m realization means about their own mean."""
    return (realizations(e, first, m, n, tau + n * s, s).sum(axis=1, dtype=np.float64) / n).std()


def study_step(x, n, m, tau, draws):
    e = laid_out(x, STUDY_START_RANGE + m * (tau + n * (STUDY_STEPS - 1)) + STUDY_STEPS)
    return np.array([spread(e, math.floor(STUDY_START_RANGE * draws[d]) + tau + d, m, n, tau, d)
                     for d in range(STUDY_STEPS)])


def study_n(x, n_max, m, tau, s, draws):
    e = laid_out(x, STUDY_START_RANGE + m * (tau + n_max * s) + s + 1)
    return np.array([spread(e, math.floor(STUDY_START_RANGE * draws[n - 1]) + tau + s, m, n, tau, s)
                     for n in range(1, n_max + 1)])


def spectrum_with(rfft):
    def estimate(x):
        segments = x[:SEGMENTS * SEGMENT].reshape(SEGMENTS, SEGMENT)
        a = np.abs(rfft(segments, axis=1))[:, :SEGMENT // 2].mean(axis=0)
        psd = 2 * a * a / SEGMENT
        psd[0] = a[0] * a[0] / SEGMENT
        return psd
    return estimate


# ------------------------------------------ the error a float32 run can make
#
# The program sums in 32-bit floats, rounding after every addition; the peer
# sums in 64-bit floats. A 32-bit recursive sum of k terms is within
# (k - 1) u sum|terms| of the exact sum, and every stored 32-bit result adds
# u |result|. The bounds below follow that, term by term.

def mean_bound(abs_sums, k, value):
    return (k - 1) * U32 * abs_sums / k + U32 * np.abs(value)


def averaging_bounds(x, T, n, m, s, tau, u, peer):
    p0 = math.floor(AVERAGING_START_RANGE * u) + 1 - tau
    r = np.arange(m)[:, None]
    k = p0 + (r + 1) * tau + (r * n + np.arange(n)[None, :]) * s
    a = np.abs(x[ring(k)].astype(np.float64))
    running_abs = np.cumsum(a, axis=1)
    j = np.arange(1, n + 1)
    est = mean_bound(running_abs[:, -1], n, peer["estimates"])
    window_abs = averaged_signal(laid_out(np.abs(x), AVERAGED + n * s), n, s) * n
    dev = np.abs(peer["estimates"] - T)
    sko = peer["sko"]
    counts = peer["process-histogram"] * (m * n)
    w = float(np.float32(1.0 / (m * n)))
    b = {
        "averaged": mean_bound(window_abs, n, peer["averaged"]),
        "running-means": mean_bound(running_abs, j, peer["running-means"].reshape(m, n)).reshape(-1),
        "estimates": est,
        # c additions of w; w itself is the 32-bit rounding of 1/(MN)
        "process-histogram": counts * w * (counts * U32 + U32) + counts * abs(w - 1.0 / (m * n)),
        "estimate-histogram": 0,
        "sko": (2 * np.sum(dev) * est.max() + m * U32 * np.sum(dev ** 2)) / (2 * (m - 1) * sko) + 2 * U32 * sko,
        "grand_mean": m * U32 * np.mean(np.abs(peer["estimates"])) + est.max() + U32 * abs(peer["grand_mean"]),
    }
    if m > 100:
        g_err = b["grand_mean"]
        mean_dev = np.mean(np.abs(peer["estimates"] - peer["grand_mean"]))
        v = peer["running-variances"]
        b["running-variances"] = (m * U32 * v + 2 * (est.max() + g_err) * (mean_dev + est.max() + g_err)
                                  + U32 * v)
    return b


def study_bound(x, n, m, tau, s, p0, sigma):
    r = np.arange(m)[:, None]
    j = np.arange(1, n + 1)[None, :]
    samples = x[ring(p0 + (r + 1) * tau + (r * n + j) * s)].astype(np.float64)
    means = samples.mean(axis=1)
    e = mean_bound(np.abs(samples).sum(axis=1), n, means).max()
    mu_err = m * U32 * np.mean(np.abs(means)) + e + U32 * abs(means.mean())
    dev = np.abs(means - means.mean())
    q = np.sum(dev ** 2)
    q_err = 2 * np.sum(dev) * (e + mu_err) + m * (e + mu_err) ** 2 + m * U32 * q
    return q_err / (2 * m * max(sigma, 1e-300)) + U32 * sigma


def spectrum_bounds(x, psd):
    segments = x[:SEGMENTS * SEGMENT].reshape(SEGMENTS, SEGMENT).astype(np.float64)
    # A float32 FFT of length n errs by at most c log2(n) u ||X||_2 in any
    # bin (c = 2 covers the twiddle factors), ||X||_2 = sqrt(n) ||x||_2.
    per_segment = 2 * math.log2(SEGMENT) * U32 * math.sqrt(SEGMENT) * np.linalg.norm(segments, axis=1)
    a = np.sqrt(psd * SEGMENT / 2)
    a[0] = math.sqrt(psd[0] * SEGMENT)
    a_err = per_segment.mean() + (SEGMENTS + 1) * U32 * a
    scale = np.full(len(psd), 2.0 / SEGMENT)
    scale[0] = 1.0 / SEGMENT
    return scale * (2 * a * a_err + a_err ** 2) + 4 * U32 * psd


# ------------------------------------------------------------ plumbing

def run_cli(cli, *args):
    done = subprocess.run([cli, "--seed", str(SEED), *args], check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def compare(name, ours, peer, bound):
    """Our values against the peer's first len(ours) values, each within its
    bound."""
    ours = np.atleast_1d(np.asarray(ours, dtype=np.float64))
    count = ours.size
    peer = np.atleast_1d(np.asarray(peer, dtype=np.float64))[:count]
    bound = np.atleast_1d(np.asarray(bound, dtype=np.float64))
    bound = np.broadcast_to(bound if bound.size == 1 else bound[:count], peer.shape)
    diff = np.abs(ours - peer)
    ok = count > 0 and peer.size == count and bool(np.all(np.isfinite(ours))) and bool(np.all(diff <= bound))
    return {"name": name, "values": int(count), "max_diff": float(np.max(diff)),
            "max_diff_over_bound": float(np.max(diff / np.where(bound > 0, bound, 1))), "ok": ok}


def timed(fn):
    """Median wall time and median processor time of one call, in seconds,
    and the number of calls timed. Short calls are timed in batches of about
    BATCH_SECONDS, so the clocks' own cost stays out of the result."""
    t0 = time.perf_counter()
    fn()
    batch = max(1, int(BATCH_SECONDS / max(time.perf_counter() - t0, 1e-9)))
    wall, cpu = [], []
    start = time.perf_counter()
    while len(wall) < MIN_SAMPLES or time.perf_counter() - start < MIN_SECONDS:
        t0, c0 = time.perf_counter(), time.process_time()
        for _ in range(batch):
            fn()
        c1, t1 = time.process_time(), time.perf_counter()
        wall.append((t1 - t0) / batch)
        cpu.append((c1 - c0) / batch)
    return statistics.median(wall), statistics.median(cpu), len(wall) * batch


def averaging_case(cli, x, n, m, s, dumps):
    d = run_cli(cli, "--n", str(n), "--m", str(m), "--step", str(s), "average", "--dump", ",".join(dumps))
    T = d["true_mean"]
    tau = d["parameters"]["tau"]
    u = d["random"][0]["draws"][0]
    peer = averaging(x, T, n, m, s, tau, u)
    bounds = averaging_bounds(x, T, n, m, s, tau, u, peer)
    checks = [compare(name, d[name], peer[name], bounds[name]) for name in dumps]
    checks.append(compare("sko", d["readouts"]["sko"], peer["sko"], bounds["sko"]))
    checks.append(compare("grand_mean", d["readouts"]["grand_mean"], peer["grand_mean"], bounds["grand_mean"]))
    seconds, cpu, calls = timed(lambda: averaging(x, T, n, m, s, tau, u))
    return {"peer_s": seconds, "peer_cpu_s": cpu, "calls": calls,
            "method": "numpy cumulative sums, strided views, numpy.histogram", "checks": checks}


def study_case(cli, x, action, n, m):
    d = run_cli(cli, "--n", str(n), "--m", str(m), action, "--dump", "study")
    tau = d["parameters"]["tau"]
    s = d["parameters"]["step"]
    draws = d["random"][0]["draws"]
    if action == "study-step":
        def fn():
            return study_step(x, n, m, tau, draws)
        points = [(n, dd, draws[dd]) for dd in range(STUDY_STEPS)]
    else:
        def fn():
            return study_n(x, n, m, tau, s, draws)
        points = [(nn, s, draws[nn - 1]) for nn in range(1, n + 1)]
    peer = fn()
    bounds = [study_bound(x, nn, m, tau, step, math.floor(STUDY_START_RANGE * u), sigma)
              for (nn, step, u), sigma in zip(points, peer)]
    checks = [compare("study", d["study"], peer, bounds)]
    seconds, cpu, calls = timed(fn)
    return {"peer_s": seconds, "peer_cpu_s": cpu, "calls": calls,
            "method": "numpy strided views, one pass per point", "checks": checks}


def spectrum_case(cli, x):
    d = run_cli(cli, "spectrum", "--dump", "spectrum")
    results = {}
    for label, rfft in (("numpy.fft.rfft", np.fft.rfft), ("scipy.fft.rfft", scipy.fft.rfft)):
        fn = spectrum_with(rfft)
        psd = fn(x)
        check = compare("spectrum (" + label + ")", d["spectrum"], psd, spectrum_bounds(x, psd))
        results[label] = (timed(lambda: fn(x)), check)
    # The peer is credited with the faster of the two transforms.
    best = min(results, key=lambda k: results[k][0][1])
    (seconds, cpu, calls), _ = results[best]
    return {"peer_s": seconds, "peer_cpu_s": cpu, "calls": calls,
            "method": best + " over 12 segments at once (fastest of numpy.fft, scipy.fft)",
            "checks": [r[1] for r in results.values()]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", required=True, help="path of estlab-cli")
    args = ap.parse_args()

    start = run_cli(args.cli, "--dump", "signal")
    x = np.asarray(start["signal"], dtype=np.float32)
    full = ["averaged", "estimates", "running-means", "process-histogram", "estimate-histogram"]
    cases = {
        "BM_AveragingN256M120": averaging_case(args.cli, x, 256, 120, 1, full + ["running-variances"]),
        "BM_AveragingN256M120Step12": averaging_case(args.cli, x, 256, 120, 12, full + ["running-variances"]),
        "BM_AveragingN15360M2": averaging_case(args.cli, x, 15360, 2, 1, full),
        "BM_StudySkoVsStepN256M512": study_case(args.cli, x, "study-step", 256, 512),
        "BM_StudySkoVsNN256M512": study_case(args.cli, x, "study-n", 256, 512),
        "BM_EstimateSpectrum": spectrum_case(args.cli, x),
    }
    ok = all(c["ok"] for case in cases.values() for c in case["checks"])
    json.dump({"signal_sum": float(np.sum(x, dtype=np.float64)), "numpy": np.__version__,
               "scipy": scipy.__version__, "agree": ok, "cases": cases}, sys.stdout, indent=1)
    print()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
