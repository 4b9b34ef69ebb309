#!/usr/bin/env bash
# Builds the threat benchmarks (Release, no sanitizer) in build/bench, generates two scan trees in a
# temporary folder, measures the hashing ceiling of this machine, the folder scan on both trees, the
# filter lookups and the memory latency, and prints one table of "name: value" lines.
# The figures are only as quiet as the machine: the load average is printed beside them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/common.sh"
build="$top/build/bench"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DORVO_SANITIZE=OFF -DORVO_TESTS=OFF -DORVO_BENCH=ON
nice cmake --build "$build" -j2 --target orvo_threat_bench >/dev/null
bench="$build/bench/orvo_threat_bench"
runs=${ORVO_BENCH_RUNS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/tc-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/appdata"
large="$work/large"
small="$work/small"
# About 2000 scannable files, 1 GiB in all, from 1 KiB to 64 MiB; and 6000 files of 1 to 64 KiB.
python3 - "$large" "$small" <<'PY'
import os, random, sys
rng = random.Random(4)
block = os.urandom(1 << 20)

def write_tree(root, sizes):
    for i, size in enumerate(sizes):
        folder = os.path.join(root, f"d{i % 37}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i}.{'exe' if i % 2 else 'bin'}"), "wb") as f:
            f.write(i.to_bytes(4, "little"))
            left = size - 4
            while left:
                n = min(left, len(block))
                f.write(block[:n])
                left -= n

sizes = [64 << 20] * 8 + [8 << 20] * 40 + [1 << 20] * 150 + [64 << 10] * 400
sizes += [rng.randint(1, 16) << 10 for _ in range(2000 - len(sizes))]
write_tree(sys.argv[1], sizes)
write_tree(sys.argv[2], [rng.randint(1 << 10, 64 << 10) for _ in range(6000)])
PY
tree_bytes() { find "$1" -type f -printf '%s\n' | awk '{s+=$1} END {print s}'; }
large_bytes=$(tree_bytes "$large")
small_bytes=$(tree_bytes "$small")
find "$work" -type f -print0 | xargs -0 cat > /dev/null # warm the page cache

workers=$(nproc)
[ "$workers" -lt 2 ] && workers=2
[ "$workers" -gt 8 ] && workers=8
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The ceiling: one core's SHA-256 speed on 1 MiB blocks, times the scan's workers.
openssl_kbps=$(openssl speed -evp sha256 -bytes 1048576 -seconds 3 2>/dev/null | awk '$1 == "sha256" {sub("k", "", $2); print $2}')
core_gib_s=$(awk -v k="$openssl_kbps" 'BEGIN {printf "%.3f", k * 1000 / 1073741824}')
ceiling_gib_s=$(awk -v c="$core_gib_s" -v w="$workers" 'BEGIN {printf "%.3f", c * w}')

# Best of a few runs: on a shared machine the fastest run is the one least disturbed.
best_scan() {
  local tree=$1 best="" out s
  for _ in $(seq "$runs"); do
    out=$("$bench" scan "$tree" "$top/assets")
    s=$(sed -n 's/^scan_seconds: //p' <<<"$out")
    best=$(awk -v a="$best" -v b="$s" 'BEGIN {print (a == "" || b < a) ? b : a}')
  done
  echo "$best"
}
large_s=$(best_scan "$large")
small_s=$(best_scan "$small")
peak_rss=$(/usr/bin/time -f '%M' "$bench" scan "$large" "$top/assets" 2>&1 >/dev/null | tail -1)
gib_s() { awk -v b="$1" -v s="$2" 'BEGIN {printf "%.3f", b / 1073741824 / s}'; }
large_gib_s=$(gib_s "$large_bytes" "$large_s")
small_gib_s=$(gib_s "$small_bytes" "$small_s")
lookup_out=$("$bench" lookup)
rules_out=$("$bench" rules)
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
  echo "load_average_before: $load_before"
  echo "cpu_cores: $(nproc)"
  echo "scan_workers: $workers"
  echo "sha256_core_GiB_per_s: $core_gib_s"
  echo "ceiling_GiB_per_s: $ceiling_gib_s"
  echo "large_tree: $(find "$large" -type f | wc -l) files, $(awk -v b="$large_bytes" 'BEGIN {printf "%.1f", b / 1048576}') MiB"
  echo "scan_seconds: $large_s"
  echo "scan_GiB_per_s: $large_gib_s"
  echo "scan_vs_ceiling_ratio: $(awk -v a="$large_gib_s" -v c="$ceiling_gib_s" 'BEGIN {printf "%.2f", a / c}')"
  echo "small_tree: $(find "$small" -type f | wc -l) files, $(awk -v b="$small_bytes" 'BEGIN {printf "%.1f", b / 1048576}') MiB"
  echo "small_scan_seconds: $small_s"
  echo "small_scan_GiB_per_s: $small_gib_s"
  echo "small_scan_vs_ceiling_ratio: $(awk -v a="$small_gib_s" -v c="$ceiling_gib_s" 'BEGIN {printf "%.2f", a / c}')"
  echo "scan_peak_RSS_MiB: $(awk -v k="$peak_rss" 'BEGIN {printf "%.1f", k / 1024}')"
  echo "$lookup_out"
  echo "$rules_out"
  echo "load_average_after: $load_after"
}
