#!/usr/bin/env python3
"""Counts the holes in a recorded engine note: silent runs inside the tones a trace says the game
asked for.

    sound_holes.py TRACE.jsonl MONITOR.raw RATE

MONITOR.raw is mono 32-bit float at RATE, recorded from the sound server while the game ran.
Tones that follow each other within the synthesiser's bridge (2 ms) make one sounding span; the
recording is lined up with the spans by the onsets after a silence (a least-squares line, so a
server clock that runs fast or slow is followed); a silent run of at least 1 ms that lies inside
a span, clear of its ends, is a hole, unless it is as long as a short pause the game asked for
(over the 2 ms bridge) close by: the line-up rests on few onsets and can be a few ms off, and
such a pause is silence the game wants.
"""

import array
import json
import sys

TICKS_PER_SECOND = 18.2
BRIDGE = 0.002
CUTOFF_HZ = 20000.0
SILENT = 1e-3  # of a full scale of 1; the tones are 0.25 high
MIN_RUN = 0.001
EDGE = 0.003
MATCH = 0.030


def spans_from(trace_path):
    tones = []
    race_start = None
    with open(trace_path, encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            if e.get("ev") == "screen" and e.get("name") == "RaceStart" and race_start is None:
                race_start = e["t"]
            if e.get("ev") != "tone":
                continue
            if 0.0 < e["freq"] < CUTOFF_HZ:
                tones.append((e["t"], e["t"] + e["ticks"] / TICKS_PER_SECOND))
            else:
                tones.append(None)  # an inaudible tone keeps its place as a pause
    spans = []
    gaps_in_race = 0
    asked = []  # (start, length) of every pause the game asked for between two spans
    for t in tones:
        if t is None:
            continue
        if spans and t[0] - spans[-1][1] <= BRIDGE:
            spans[-1][1] = max(spans[-1][1], t[1])
        else:
            if spans and race_start is not None and t[0] >= race_start:
                gaps_in_race += 1
            if spans:
                asked.append((spans[-1][1], t[0] - spans[-1][1]))
            spans.append([t[0], t[1]])
    return spans, race_start, gaps_in_race, asked


def silent_runs(x, rate):
    runs = []
    start = None
    for i, v in enumerate(x):
        if -SILENT < v < SILENT:
            if start is None:
                start = i
        elif start is not None:
            if i - start >= MIN_RUN * rate:
                runs.append((start, i))
            start = None
    if start is not None and len(x) - start >= MIN_RUN * rate:
        runs.append((start, len(x)))
    return runs


def fit(pairs):
    n = len(pairs)
    mh = sum(h for h, _ in pairs) / n
    mr = sum(r for _, r in pairs) / n
    sxx = sum((h - mh) ** 2 for h, _ in pairs)
    if n < 2 or sxx < 1.0:
        return 1.0, mr - mh
    slope = sum((h - mh) * (r - mr) for h, r in pairs) / sxx
    return slope, mr - slope * mh


def main():
    trace_path, raw_path, rate = sys.argv[1], sys.argv[2], float(sys.argv[3])
    spans, race_start, gaps_in_race, asked = spans_from(trace_path)
    if not spans or race_start is None:
        sys.exit("sound_holes: the trace has no tones or no race")
    x = array.array("f")
    with open(raw_path, "rb") as f:
        x.frombytes(f.read())
    runs = silent_runs(x, rate)
    # Onsets in the recording: where a silent run ends.
    onsets = [b / rate for a, b in runs if b < len(x)]
    if not onsets:
        sys.exit("sound_holes: the recording never sounds")
    # Spans that follow a silence begin with an onset in the recording. The server may have
    # dropped the first tones (a device that starts late), so the offset is the one on which
    # the most of them agree; then the line is refitted on the matches, following the server's
    # clock.
    starts = [a for k, (a, _) in enumerate(spans) if k == 0 or a - spans[k - 1][1] >= 0.003]
    candidates = [r - a for r in onsets[:200] for a in starts[:200]]

    def matches(slope, offset, window):
        pairs = []
        for a in starts:
            want = slope * a + offset
            near = min(onsets, key=lambda r, w=want: abs(r - w))
            if abs(near - want) <= window:
                pairs.append((a, near))
        return pairs

    slope, offset = 1.0, max(candidates, key=lambda c: len(matches(1.0, c, 0.005)))
    pairs = []
    for window in (MATCH, 0.005, 0.003):
        pairs = matches(slope, offset, window)
        if pairs:
            slope, offset = fit(pairs)
    holes = []
    # A silence as long as a short pause the game asked for, near it, is that pause: the line-up
    # rests on the few onsets after a silence and can be off by a few milliseconds.
    matched_pauses = []
    in_race = 0
    for a, b in runs:
        h0 = (a / rate - offset) / slope
        h1 = (b / rate - offset) / slope
        if h1 < race_start:
            continue
        in_race += 1
        for s0, s1 in spans:
            if s0 + EDGE <= h0 and h1 <= s1 - EDGE:
                length = (b - a) / rate
                if any(abs(p0 - h0) <= MATCH and abs(plen - length) <= 0.001 for p0, plen in asked):
                    matched_pauses.append((h0, length))
                else:
                    holes.append((h0, length))
                break
    heard_until = (len(x) / rate - offset) / slope
    engine = sum(max(0.0, min(s1, heard_until) - s0) for s0, s1 in spans if s0 >= race_start)
    print(f"recorded {len(x) / rate:.1f} s at {rate:.0f} Hz; lined up on {len(pairs)} onsets, "
          f"server clock {1e6 * (slope - 1.0):+.0f} ppm of the game's")
    print(f"race: {engine:.1f} s of tones, {gaps_in_race} pauses the game asked for, "
          f"{in_race} silent runs of 1 ms or more heard")
    if holes:
        lengths = sorted(d for _, d in holes)
        gaps = [b[0] - a[0] for a, b in zip(holes, holes[1:])]
        print(f"holes inside tones: {len(holes)}, {1000 * lengths[0]:.1f}-{1000 * lengths[-1]:.1f} ms "
              f"(median {1000 * lengths[len(lengths) // 2]:.1f} ms)"
              + (f", one every {sorted(gaps)[len(gaps) // 2]:.3f} s (median)" if gaps else ""))
    else:
        print("holes inside tones: 0")
    for h0, length in matched_pauses:
        print(f"  (a silence of {1000 * length:.1f} ms at {h0:.3f} s is a pause the game asked for "
              f"within {1000 * MATCH:.0f} ms of it, not counted)")


if __name__ == "__main__":
    main()
