#!/usr/bin/env python3
"""Where the time of each key goes in the program, from its trace log laid
beside the probe's samples (bench/latency.sh with NUVO_LATENCY_TRACE=1).

    breakdown.py SAMPLES LOG NAME

SAMPLES holds the probe's lines (milliseconds, press time in wall-clock
microseconds); LOG the program's standard error with the trace targets on.
For each press the steps are found in order after it, and the medians of the
gaps between them are printed."""
import re
import statistics
import sys
from datetime import datetime, timezone

STEPS = [
    ("X server and SDL to the key", r"keyboard: \S+ down"),
    ("key to its bytes sent", r"terminal \d+: (.* sends|typed) \d+ bytes"),
    ("sent to written to the pty", r"pty \d+: \d+ bytes written"),
    ("written to the echo read", r"pty \d+: \d+ bytes read"),
    ("read to the pump", r"terminal \d+: \d+ events from the program"),
    ("pump to the frame painted", r"window: frame \d+ painted"),
    ("painted to shown", r"window: frame \d+ shown"),
]
PAINTED = re.compile(r"window: frame \d+ painted")
LINE = re.compile(r"^\[(\S+)Z \w+\s+\S+\] (.*)$")


def read_log(path):
    events = []
    for line in open(path, errors="replace"):
        m = LINE.match(line)
        if m:
            when = datetime.fromisoformat(m.group(1)).replace(tzinfo=timezone.utc).timestamp() * 1e6
            events.append((when, m.group(2)))
    return events


def main():
    samples, log, name = sys.argv[1:4]
    events = read_log(log)
    gaps = {label: [] for label, _ in STEPS}
    gaps["shown to the pixels seen"] = []
    early_frames = []
    for line in open(samples):
        parts = line.split()
        if len(parts) < 2 or parts[0] == "timeout":
            continue
        took, pressed = float(parts[0]), int(parts[1])
        at, i, found = pressed, 0, {}
        for label, pattern in STEPS:
            while i < len(events) and not (events[i][0] >= at and re.search(pattern, events[i][1])):
                i += 1
            if i == len(events):
                break
            found[label] = events[i][0] - at
            at = events[i][0]
        if len(found) < len(STEPS):
            continue
        for label, gap in found.items():
            gaps[label].append(gap / 1000)
        gaps["shown to the pixels seen"].append(pressed / 1000 + took - at / 1000)
        # Frames painted after the key and before the one that shows its echo.
        read_at = pressed + sum(found[label] for label, _ in STEPS[:5])
        early_frames.append(sum(1 for t, m in events if pressed <= t < read_at and PAINTED.search(m)))
    count = len(gaps["shown to the pixels seen"])
    print(f"where the time of a key goes in {name}, medians of {count} presses, ms:")
    for label, values in gaps.items():
        if values:
            values.sort()
            print(f"  {label:30} {statistics.median(values):7.2f}   (p95 {values[int(0.95 * (len(values) - 1))]:.2f})")
    if early_frames:
        print(f"  frames painted after the key, before its echo reached the pump: {statistics.mean(early_frames):.2f}"
              " a key")


if __name__ == "__main__":
    main()
