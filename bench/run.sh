#!/usr/bin/env bash
# Builds the threat benchmarks (Release, no sanitizer) in build/bench, generates a scan tree in a
# temporary folder, runs the three measurements and prints one table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/common.sh"
build="$top/build/bench"
configure "$build" -DCMAKE_BUILD_TYPE=Release -DORVO_SANITIZE=OFF -DORVO_TESTS=OFF -DORVO_BENCH=ON
nice cmake --build "$build" -j2 --target orvo_threat_bench >/dev/null
bench="$build/bench/orvo_threat_bench"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/appdata"
tree="$work/tree"
# About 2000 scannable files, 1 GiB in all, from 1 KiB to 64 MiB.
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(4)
sizes = [64 << 20] * 8 + [8 << 20] * 40 + [1 << 20] * 150 + [64 << 10] * 400
sizes += [rng.randint(1, 16) << 10 for _ in range(2000 - len(sizes))]
block = os.urandom(1 << 20)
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
PY
files=$(find "$tree" -type f | wc -l)
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
mib=$(awk -v b="$bytes" 'BEGIN {printf "%.1f", b / 1048576}')
find "$tree" -type f -print0 | xargs -0 cat > /dev/null # warm the page cache

now() { date +%s.%N; }
timed() { local t0; t0=$(now); "$@" > /dev/null; awk -v a="$t0" -v b="$(now)" 'BEGIN {printf "%.3f", b - a}'; }

scan_out=$(/usr/bin/time -o "$work/rss" -f '%M' "$bench" scan "$tree" "$top/assets")
scan_s=$(sed -n 's/^scan_seconds: //p' <<<"$scan_out")
scanned=$(sed -n 's/^scan_files: //p' <<<"$scan_out")
openssl_s=$(timed sh -c "find '$tree' -type f -print0 | xargs -0 -P2 -n 64 openssl dgst -sha256")
sha256sum_s=$(timed sh -c "find '$tree' -type f -print0 | xargs -0 -P2 -n 64 sha256sum")
rules_out=$("$bench" rules)
lookup_out=$("$bench" lookup)

rate() { awk -v n="$1" -v s="$2" 'BEGIN {printf "%.1f", n / s}'; }
printf '%-34s %s\n' "tree_files" "$files ($scanned scanned)" "tree_MiB" "$mib"
printf '%-34s %s\n' "scanFolder_seconds" "$scan_s" "scanFolder_files_per_s" "$(rate "$scanned" "$scan_s")" \
  "scanFolder_MiB_per_s" "$(rate "$mib" "$scan_s")" \
  "scanFolder_peak_RSS_MiB" "$(awk -v k="$(cat "$work/rss")" 'BEGIN {printf "%.1f", k / 1024}')"
printf '%-34s %s\n' "openssl_dgst_P2_MiB_per_s" "$(rate "$mib" "$openssl_s")" \
  "sha256sum_P2_MiB_per_s" "$(rate "$mib" "$sha256sum_s")"
sed 's/: /\t/' <<<"$rules_out"$'\n'"$lookup_out" | while IFS=$'\t' read -r k v; do printf '%-34s %s\n' "$k" "$v"; done
printf 'scan_vs_sha256sum_ratio: %s\n' "$(awk -v a="$sha256sum_s" -v b="$scan_s" 'BEGIN {printf "%.2f", a / b}')"
printf 'scan_vs_openssl_ratio: %s\n' "$(awk -v a="$openssl_s" -v b="$scan_s" 'BEGIN {printf "%.2f", a / b}')"
