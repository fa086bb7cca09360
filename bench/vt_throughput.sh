#!/usr/bin/env bash
# Engine throughput beside tmux's, on the same machine in the same run.
#
#   bench/vt_throughput.sh [MEGABYTES]     (default 50 per stream)
#
# 1. Builds nuvo_bench (Release, in build-bench/) and runs the engine's
#    benchmarks: parse + grid in process, and through a real pseudo-terminal
#    where `cat` writes each stream and the read loop parses it. The streams
#    (plain ASCII lines, dense SGR colours, mixed CJK and emoji) are written
#    to a temporary folder.
# 2. Feeds the same files to tmux: a detached session of the same size
#    (200 by 50) on a private server, `cat` of the file, timed until the pane
#    signals it is done; best of three.
# 3. Prints bytes per second side by side with the ratios and the memory of
#    a full 10,000-line scrollback of 200 columns: the resident memory it
#    adds, rows in the cell pool and the heap together (target under 40 MiB,
#    no growth once full). Two verdicts per stream, against the targets (10x
#    tmux on plain ASCII, 5x on the others):
#    - the engine's own rate (parse + grid, in process, scrollback full);
#    - through the pseudo-terminal. The kernel's pty (with the slave's
#      default output processing) caps every terminal: "pty raw" is `cat`
#      read and thrown away, so raw/tmux is the most any terminal reaches
#      here. When that is below the target, the target is marked out of
#      reach on this kernel, and what counts is how close the read loop
#      comes to the raw rate (loop/raw).
#    This machine's speed changes from one minute to the next, so the two
#    pseudo-terminal figures are taken in NUVO_VT_ROUNDS (5) paired rounds:
#    each round runs the bare pty and the read loop on one stream one after
#    the other (in a random order), loop/raw is taken within the round, and
#    the medians over the rounds are printed, every round's ratio beside.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-50}
rounds=${NUVO_VT_ROUNDS:-5}
build=build-bench
work=$(mktemp -d /tmp/nuvo-vt-throughput-XXXXXX)
sockets=()
cleanup() {
  for s in "${sockets[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# NUVO_BENCH_BIN names an already built benchmark binary instead.
bench=${NUVO_BENCH_BIN:-}
if [ -z "$bench" ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNUVO_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target nuvo_bench -j "$(( $(nproc) > 4 ? 4 : $(nproc) ))" >/dev/null
  bench="$build/bench/nuvo_bench"
fi

echo "engine: running the benchmarks on ${megabytes} MB streams..." >&2
NUVO_VT_STREAMS="$work" NUVO_VT_STREAM_MB="$megabytes" "$bench" \
  --benchmark_filter='BM_VtParse' --benchmark_format=json --benchmark_out="$work/engine.json" \
  --benchmark_out_format=json >/dev/null
echo "engine: $rounds paired rounds of the bare pty and the read loop..." >&2
for round in $(seq "$rounds"); do
  for index in 0 1 2; do
    NUVO_VT_STREAMS="$work" NUVO_VT_STREAM_MB="$megabytes" "$bench" \
      --benchmark_filter="BM_VtPty(Raw|ReadLoop)/$index/" --benchmark_enable_random_interleaving=true \
      --benchmark_format=json --benchmark_out="$work/pty-$round-$index.json" --benchmark_out_format=json >/dev/null
  done
done
# The memory figure in a process of its own, so that no rows freed by the
# benchmarks above are reused unseen.
"$bench" --benchmark_filter='BM_VtScrollbackMemory' --benchmark_format=json \
  --benchmark_out="$work/memory.json" --benchmark_out_format=json >/dev/null

command -v tmux >/dev/null || { echo "tmux is not installed: no comparison" >&2; exit 1; }
printf 'set -g status off\nset -g history-limit 10000\n' > "$work/tmux.conf"
: > "$work/tmux.txt"
for kind in plain sgr cjk; do
  file="$work/$kind.vt"
  best=""
  for round in 1 2 3; do
    # A fresh server each round: a new client can reach a server still exiting.
    sock="nuvo-bench-$$-$kind-$round"
    sockets+=("$sock")
    start=$(date +%s%N)
    tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 200 -y 50 \
      "cat '$file'; tmux -L '$sock' wait-for -S done; exec sleep 600"
    timeout 600 tmux -L "$sock" wait-for done
    end=$(date +%s%N)
    tmux -L "$sock" kill-server 2>/dev/null || true
    nanoseconds=$(( end - start ))
    if [ -z "$best" ] || [ "$nanoseconds" -lt "$best" ]; then best=$nanoseconds; fi
  done
  echo "$kind $(stat -c %s "$file") $best" >> "$work/tmux.txt"
done

python3 - "$work/engine.json" "$work/tmux.txt" "$work/memory.json" "$work" <<'EOF'
import glob, json, statistics, sys
engine = json.load(open(sys.argv[1]))["benchmarks"] + json.load(open(sys.argv[3]))["benchmarks"]
rate = {}
memory = None
# Per round: (kind) -> {"raw": rate, "pty": rate}; the printed pty figures are medians over the rounds.
paired = {}
for path in sorted(glob.glob(f"{sys.argv[4]}/pty-*.json")):
    got = {}
    for b in json.load(open(path))["benchmarks"]:
        what = "raw" if b["name"].startswith("BM_VtPtyRaw") else "pty"
        got[what] = b["bytes_per_second"]
        kind = b.get("label")
    if "raw" in got and "pty" in got:
        paired.setdefault(kind, []).append(got)
for kind, pairs in paired.items():
    rate[("raw", kind)] = statistics.median(p["raw"] for p in pairs)
    rate[("pty", kind)] = statistics.median(p["pty"] for p in pairs)
for b in engine:
    name = b["name"]
    if name.startswith("BM_VtScrollbackMemory"):
        memory = b
        continue
    kind = b.get("label")
    if name.startswith("BM_VtParse/"):
        rate[("parse", kind)] = b["bytes_per_second"]
    elif name.startswith("BM_VtParseFresh"):
        rate[("fresh", kind)] = b["bytes_per_second"]
tmux = {}
for line in open(sys.argv[2]):
    kind, size, nanoseconds = line.split()
    tmux[kind] = int(size) / (int(nanoseconds) / 1e9)
targets = {"plain": 10, "sgr": 5, "cjk": 5}
mb = lambda v: f"{v / 1e6:.1f}"
ratio = lambda a, b: a / b if b else 0
print("MB/s; in-process: parse + grid with the scrollback already full / in a new terminal;")
print("pty raw: the same cat through a pseudo-terminal, read and thrown away (the kernel's ceiling);")
print(f"pty raw, pty+loop and loop/raw: medians of {max((len(p) for p in paired.values()), default=0)} paired rounds")
print(f"{'stream':8} {'in-process':>11} {'(new term)':>11} {'pty raw':>9} {'pty+loop':>9} {'tmux':>9}"
      f" {'engine/tmux':>12} {'raw/tmux':>9} {'loop/tmux':>10} {'loop/raw':>9} {'target':>7}")
verdicts = []
for kind in ("plain", "sgr", "cjk"):
    get = lambda what: rate.get((what, kind), 0)
    t = tmux.get(kind, 0)
    target = targets[kind]
    engine, raw, loop = ratio(get("parse"), t), ratio(get("raw"), t), ratio(get("pty"), t)
    shares = sorted(100 * ratio(p["pty"], p["raw"]) for p in paired.get(kind, []))
    share = statistics.median(shares) if shares else 0
    print(f"{kind:8} {mb(get('parse')):>11} {mb(get('fresh')):>11} {mb(get('raw')):>9} {mb(get('pty')):>9}"
          f" {mb(t):>9} {engine:11.1f}x {raw:8.1f}x {loop:9.1f}x {share:8.0f}% {target:6}x")
    verdicts.append(f"{kind}: engine alone {engine:.1f}x tmux against {target}x: "
                    + ("met" if engine >= target else "MISSED"))
    if loop >= target:
        verdicts.append(f"{kind}: through the pty {loop:.1f}x tmux against {target}x: met")
    elif raw < target:
        verdicts.append(f"{kind}: through the pty {loop:.1f}x tmux against {target}x: OUT OF REACH on this kernel"
                        f" (the bare pty allows {raw:.1f}x); the loop runs at {share:.0f}% of the bare pty")
    else:
        verdicts.append(f"{kind}: through the pty {loop:.1f}x tmux against {target}x: MISSED"
                        f" (the bare pty allows {raw:.1f}x)")
for v in verdicts:
    print(v)
for kind in ("plain", "sgr", "cjk"):
    pairs = paired.get(kind, [])
    print(f"{kind}: loop/raw by round " + " ".join(f"{100 * ratio(p['pty'], p['raw']):.0f}%" for p in pairs)
          + " (raw MB/s " + " ".join(f"{p['raw'] / 1e6:.0f}" for p in pairs) + ")")
if memory:
    full, growth = memory["full_MiB"], memory["growth_after_full_KiB"]
    verdict = "met" if full < 40 and growth <= 64 else "MISSED"
    print(f"scrollback 10,000 x 200: {full:.1f} MiB resident when full (target < 40; rows in the cell pool"
          f" {memory['pool_MiB']:.1f}, heap {memory['heap_MiB']:.1f}), "
          f"{growth:.0f} KiB growth over 20,000 more lines (target none)   {verdict}")
EOF
