#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the real estlab executable with the start-up probe preloaded
(bench/startup_probe.cpp) and prints one JSON document:

  starts  the time from just before each launch to the first painted main
          window, in seconds, one per start;
  lesson  the resident memory (VmRSS, VmHWM in kB) after start-up and after
          each of the heaviest commands of a lesson, run through the window's
          own controls;
  messages  message boxes the program opened during the lesson.

The launch time and the probe's paint time are both read from the monotonic
clock. The platform is whatever QT_QPA_PLATFORM says (scripts/bench sets
offscreen). Exits with 1 when a run fails or reports no paint.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time

PREFIX = "estlab-probe "
FIELD = re.compile(r'(\w+)=("[^"]*"|\S+)')


def probe_lines(text):
    """The key=value fields of each line the probe printed."""
    for line in text.splitlines():
        if line.startswith(PREFIX):
            yield {k: v.strip('"') for k, v in FIELD.findall(line[len(PREFIX):])}


def run(exe, probe, mode, timeout):
    env = dict(os.environ, ESTLAB_PROBE=mode, LD_PRELOAD=probe)
    launched = time.monotonic_ns()
    done = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=timeout)
    lines = list(probe_lines(done.stdout))
    painted = [int(f["painted_ns"]) for f in lines if "painted_ns" in f]
    if done.returncode != 0 or not painted:
        sys.stderr.write(done.stdout + done.stderr)
        raise SystemExit("estlab with the %s probe failed (status %d)" % (mode, done.returncode))
    return (painted[0] - launched) / 1e9, lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--starts", type=int, default=11)
    args = ap.parse_args()

    starts = [run(args.exe, args.probe, "startup", 60)[0] for _ in range(args.starts)]
    _, lines = run(args.exe, args.probe, "drive", 120)
    lesson = [{"after": f["after"], "rss_kb": int(f["rss_kb"]), "hwm_kb": int(f["hwm_kb"]),
               "readout": f.get("readout")} for f in lines if "after" in f]
    messages = [f["message"] for f in lines if "message" in f]
    json.dump({"starts": starts, "lesson": lesson, "messages": messages}, sys.stdout, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
