#!/bin/bash
# Runs every measurement of the launcher from one command and prints the
# figures: the size of the release launcher, the microbenchmarks of the pure
# core, and the launch overhead and memory under Wine.
#
#   bench/run.sh           the full run (about five minutes)
#   bench/run.sh --quick   few runs and short times: shows that everything
#                          builds and runs (CI); its figures mean little
#
# Build folders: build/bench-release (the i686 product, configured as the
# release preset), build/bench-native (microbenchmarks), build/bench-w64 (the
# x86_64 launcher that Wine runs), build/bench-launch and
# build/bench-launch-i686 (the launch benchmark's own Windows programs, of
# either bitness); figures are also kept in build/bench-results.
# KORVANE_BENCH_BUILD=DIR puts these folders under DIR instead of build/ (for
# the WoW64 run DIR must lie inside the repository, which the root sees).
#
# The i686 release launcher itself is measured under Wine 10's WoW64 mode in
# the trixie root of the tests (tools/wow64-root.sh), against limit programs
# of its own bitness, on a machine that can run 32-bit x86 code; elsewhere
# the run says that it was left out.
# Nothing here fails on a time: only a build or a program that cannot run
# ends it with a non-zero status.
set -euo pipefail
# Address-space randomisation off, as in the tests, so no start under Wine
# fails by chance (see the file).
source "$(dirname "$0")/../tools/no-aslr.sh"
cd "$(dirname "$0")/.."
src=$PWD
quick=0
[[ ${1:-} == --quick ]] && quick=1
out=${KORVANE_BENCH_BUILD:-$src/build}
results=$out/bench-results
jobs=$(nproc)
mkdir -p "$results"

tools/install-deps.sh test
if ! command -v hyperfine >/dev/null; then
  SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO=sudo
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends hyperfine
fi

build() {  # build DIR SOURCE [CMAKE ARGUMENTS...]
  local dir=$1 source=$2
  shift 2
  cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
}

echo "== Machine"
echo "date: $(date)"
echo "cpu: $(nproc) x $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "toolchain: $(i686-w64-mingw32-g++-win32 --version | head -n1); $(/usr/lib/wine/wine64 --version)"

echo
echo "== Size of the release launcher (i686)"
build "$out/bench-release" "$src" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" -DKORVANE_TESTS=OFF
bench/size_report.sh "$out/bench-release/Korvane.exe" | tee "$results/size.txt"

echo
echo "== Microbenchmarks of the pure core"
build "$out/bench-native" "$src" -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON
min_time=0.5
((quick)) && min_time=0.02
# glibc hands blocks above 128 KiB back to the system at every free, so each
# iteration at the large sizes would pay for fresh pages; keeping them in the
# heap lets the figures show the algorithms. The launcher's own texts stay
# far below that size.
GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456 \
  "$out/bench-native/bench/korvane_core_bench" --benchmark_min_time="$min_time" \
  --benchmark_out="$results/core.json" --benchmark_out_format=json | tee "$results/core.txt"
/usr/bin/python3 - "$results/core.json" <<'PY' | tee "$results/core-summary.txt"
import json, sys
runs = json.load(open(sys.argv[1]))['benchmarks']
print('Growth (fitted by Google Benchmark; time at the smallest and the largest size):')
print(f'  {"benchmark":<34} {"sizes":>16} {"first":>12} {"last":>12} {"fit":>8}')
families = {}
for r in runs:
    family = r['run_name'].split('/')[0]
    families.setdefault(family, {'sizes': []})
    if r.get('aggregate_name') == 'BigO':
        families[family]['fit'] = r['big_o']
    elif r['run_type'] == 'iteration':
        families[family]['sizes'].append((int(r['run_name'].split('/')[1]), r['real_time'], r['time_unit']))
faster = []
for family, f in families.items():
    (n0, t0, u0), (n1, t1, u1) = f['sizes'][0], f['sizes'][-1]
    fit = f.get('fit', '?')
    if fit in ('N^2', 'N^3'):
        faster.append(family)
    print(f'  {family:<34} {n0:>7}..{n1:<8} {t0:>9.4g} {u0:<2} {t1:>9.4g} {u1:<2} {fit:>8}')
print('Steps fitted above n log n: ' + (', '.join(faster) if faster else 'none'))
PY
((quick)) && echo "(quick run: a few iterations per size, so the fits are rough)"

echo
echo "== Launch overhead under Wine (x86_64 builds)"
build "$out/bench-w64" "$src" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-x86_64.cmake" -DKORVANE_TESTS=OFF
build "$out/bench-launch" "$src/bench/launch" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-x86_64.cmake"
measure=(--rounds 10 --runs 10 --warmup 2 --memory-runs 5)
((quick)) && measure=(--rounds 1 --runs 3 --warmup 1 --memory-runs 1)
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 bench/launch/measure.py \
  --korvane "$out/bench-w64/Korvane.exe" --programs "$out/bench-launch" --work "$out/bench-wine" \
  --tools "$src/tools" --json "$results/launch.json" "${measure[@]}" | tee "$results/launch.txt"

echo
echo "== Launch overhead under Wine's WoW64 mode (the i686 release launcher)"
if ! tools/wow64-root.sh check; then
  echo "*** this machine cannot run 32-bit x86 code: the i686 launcher was NOT measured ***"
  exit 0
fi
case $out/ in
  "$src"/*) ;;
  *) echo "$0: the WoW64 run needs its build folders inside $src (KORVANE_BENCH_BUILD=$out)" >&2; exit 1 ;;
esac
tools/wow64-root.sh ensure
build "$out/bench-launch-i686" "$src/bench/launch" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake"
echo "wine: $(tools/wow64-root.sh run /usr/lib/wine/wine64 --version) (WoW64 mode, trixie root)"
tools/wow64-root.sh run xvfb-run -a -n 199 -s "-screen 0 1280x1024x24" /usr/bin/python3 "$src/bench/launch/measure.py" \
  --korvane "$out/bench-release/Korvane.exe" --programs "$out/bench-launch-i686" --work "$out/bench-wow64" \
  --tools "$src/tools" --json "$results/launch-wow64.json" "${measure[@]}" | tee "$results/launch-wow64.txt"
