#!/usr/bin/env bash
# The copy-speed benchmark: renumber against a plain copy (dd) and against an awk script, on
# generated menu files. Usage: bench/run.sh [ROUNDS]   (default 7 rounds; about a minute)
# Each round runs every command once, in turn; a command's outputs from the round before are
# overwritten, as when a user runs it again.
# Needs mawk and GNU time (/usr/bin/time, Debian package "time") for the memory figure.
set -euo pipefail
export LC_ALL=C  # decimal points in times, and the awk script in the C locale
rounds=${1:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=$build/data

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DRENUMBER_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel >/dev/null
tool=$build/app/renumber
generate=$build/bench/generate_menu
awk_script=$root/bench/renumber.awk

rm -rf "$data"
mkdir -p "$data"/{big,copy,small,awk,families,families_awk,long,long_awk}
menu=menu_1024_768.ini
"$generate" menu "$data/big/$menu" 200
"$generate" menu "$data/small/$menu" 20
"$generate" families "$data/families/$menu" 100000
"$generate" long_line "$data/long/$menu" 50
cp "$data/big/$menu" "$data/copy/$menu"
cp "$data/small/$menu" "$data/awk/$menu"
cp "$data/families/$menu" "$data/families_awk/$menu"
cp "$data/long/$menu" "$data/long_awk/$menu"

# Wall time of one command in a folder, in seconds. Bash's own clock: no process to start.
seconds() {
  local folder=$1
  shift
  local start end
  cd "$folder"
  start=$EPOCHREALTIME
  "$@" </dev/null >/dev/null
  end=$EPOCHREALTIME
  cd - >/dev/null
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
# The same, after removing what the previous round wrote: the cost of creating the files rather
# than emptying them (on ext4, emptying a file waits for its earlier contents to be dropped).
fresh_seconds() {
  rm -f "$1"/menu_1024_768_ini.txt "$1"/menu_1024_768_changes.txt "$1"/copy.txt
  seconds "$@"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
run_awk() { mawk -f "$awk_script" "$menu"; }

# Compares the tool's two files in folder $1 with the awk script's in folder $2.
same_output() {
  for file in menu_1024_768_ini.txt menu_1024_768_changes.txt; do
    cmp -s "$1/$file" "$2/$file" || { echo "MISMATCH: $1/$file differs from $2/$file"; return 1; }
  done
}

echo "Timing $rounds rounds, alternating (files: $(du -m "$data/big/$menu" | cut -f1) MB and" \
  "$(du -m "$data/small/$menu" | cut -f1) MB)..."
: >"$data/tool_big" >"$data/dd" >"$data/tool_small" >"$data/awk_small"
: >"$data/tool_small_fresh" >"$data/awk_small_fresh"
for ((round = 1; round <= rounds; round++)); do
  seconds "$data/big" "$tool" >>"$data/tool_big"
  seconds "$data/copy" dd if=$menu of=copy.txt bs=1M status=none >>"$data/dd"
  seconds "$data/small" "$tool" >>"$data/tool_small"
  seconds "$data/awk" run_awk >>"$data/awk_small"
  fresh_seconds "$data/small" "$tool" >>"$data/tool_small_fresh"
  fresh_seconds "$data/awk" run_awk >>"$data/awk_small_fresh"
done

same_output "$data/small" "$data/awk"
families_time=$(seconds "$data/families" "$tool")
(cd "$data/families_awk" && run_awk </dev/null >/dev/null)
same_output "$data/families" "$data/families_awk"
long_time=$(seconds "$data/long" "$tool")
(cd "$data/long_awk" && run_awk </dev/null >/dev/null)
same_output "$data/long" "$data/long_awk"

peak="n/a (install GNU time)"
if [ -x /usr/bin/time ]; then
  peak_kb=$( (cd "$data/big" && /usr/bin/time -f %M "$tool" </dev/null >/dev/null) 2>&1 | tail -1)
  peak="$(ratio "$peak_kb" 1024) MiB"
fi

tool_big=$(median <"$data/tool_big")
dd_big=$(median <"$data/dd")
tool_small=$(median <"$data/tool_small")
awk_small=$(median <"$data/awk_small")
tool_small_fresh=$(median <"$data/tool_small_fresh")
awk_small_fresh=$(median <"$data/awk_small_fresh")
cat <<REPORT

Median wall times of $rounds rounds:
  renumber, 200 MB               ${tool_big} s
  dd bs=1M, 200 MB               ${dd_big} s
  renumber, 20 MB                ${tool_small} s
  mawk script, 20 MB             ${awk_small} s
  renumber, 20 MB, new files     ${tool_small_fresh} s
  mawk script, 20 MB, new files  ${awk_small_fresh} s
Ratios:
  renumber / dd                  $(ratio "$tool_big" "$dd_big")   (target at most 2.0)
  mawk / renumber                $(ratio "$awk_small" "$tool_small")   (target at least 20)
  mawk / renumber, new files     $(ratio "$awk_small_fresh" "$tool_small_fresh")
Peak resident memory, 200 MB:  $peak   (target at most 16 MiB)
100,000 families:              ${families_time} s, output equal to the awk script's
one 50 MB header line:         ${long_time} s, output equal to the awk script's
Outputs on the 20 MB file equal the awk script's, byte for byte.
REPORT
