#!/usr/bin/env bash
# The speed benchmark: renumber against yardsticks that do the same job's unavoidable part, on
# generated menu files, with every ratio printed beside its target.
#   Usage: bench/run.sh [ROUNDS] [--against COMMIT]   (default 7 rounds; a few minutes)
# With --against, it times only the tool against a build of COMMIT (any name git takes: a hash,
# a tag, HEAD~1), each pair in one round, on the 200 MB menu file, 200 MB with every header
# renumbered, 2 MB, 100 KB and 1 KB, and prints the ratios beside the targets of a change that
# is to be faster: of the whole run, and on the three larger files of the CPU work alone (both
# outputs linked to the null device); beside them a control (the tool against itself, on 200 MB
# and 1 KB), whose ratio is the noise, and the floor's on the two 200 MB files, the least any
# version can take there; every other round runs the commands in the reverse order. COMMIT is
# checked out in a temporary git worktree and built there; the build is kept in
# build-bench/against/, one folder for each commit, and the worktree removed. To pin the run to
# two cores, as the targets are measured: taskset -c 2,3 bash bench/run.sh 11 --against 27b3db1
# Yardsticks: floor_copy (the tool's file work done the way the tool does it, and nothing else:
# the outputs emptied once all three files are open, the menu read and the two outputs written
# in blocks of the tool's sizes, each write a little short of a block, the change list with as
# many bytes as the tool's, the writeback started every 8 MiB and each output flushed to the disk
# at its close; the tool's time over it is its own cost), cat (cat menu > copy, the least a program can
# do with the file), dd bs=1M (a plain copy) and bench/renumber.awk under mawk (the same
# renumbering in awk).
# Each round runs every command in turn, so that a busy machine slows all of them alike; the
# ratios are of medians, of wall time and of CPU time (user and system, of all threads), as
# bench/time_runs.cpp measures them. On the small files a round runs each command many times
# over, one run after another, and takes the median run. Before each timed command the menu
# file is read once, untimed, so that every command finds it in the page cache (a shared machine
# drops a 200 MB file from it within seconds); before each run, written data is synced, untimed,
# so that no run pays for the writing back of the one before. A command's outputs from the run
# before are overwritten, as when a user runs it again. The load average is printed for each
# round.
# The Windows part (renumber.exe and floor_copy.exe under one wine server) runs when MinGW-w64
# and wine are installed; the check that a run starts no thread, when strace is.
# The files are generated once and kept in build-bench/data while the generator, the awk script
# and the list of files stay the same; every run checks the tool's outputs on every file against
# the awk script's, byte for byte.
# Needs GNU time (/usr/bin/time, Debian package "time") and mawk; checked first.
set -euo pipefail
export LC_ALL=C # decimal points in times, and the awk script in the C locale
rounds=7
against=""
while [ $# -gt 0 ]; do
  case $1 in
    --against)
      [ $# -ge 2 ] || { echo "bench/run.sh: --against needs a commit" >&2 && exit 2; }
      against=$2
      shift 2
      ;;
    *[!0-9]* | "")
      echo "Usage: bench/run.sh [ROUNDS] [--against COMMIT]" >&2
      exit 2
      ;;
    *)
      rounds=$1
      shift
      ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
data=$build/data
menu=menu_1024_768.ini
renumbered=menu_1024_768_ini.txt
changes=menu_1024_768_changes.txt

missing=()
packages=()
[ -x /usr/bin/time ] || { missing+=("GNU time at /usr/bin/time, for peak memory") && packages+=(time); }
command -v mawk >/dev/null || { missing+=("mawk, to run bench/renumber.awk") && packages+=(mawk); }
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh needs:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "Install with: apt-get install ${packages[*]}   (Debian packages)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DRENUMBER_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel 4 >/dev/null
tool=$build/app/renumber
generate=$build/bench/generate_menu
floor=$build/bench/floor_copy
clock=$build/bench/time_runs
awk_script=$root/bench/renumber.awk

# The build of an earlier commit, for --against: built once in a temporary worktree, which is
# removed; the user's own tree and index are not touched.
earlier=""
if [ -n "$against" ]; then
  against_hash=$(git -C "$root" rev-parse --verify --quiet "$against^{commit}") || {
    echo "bench/run.sh: $against is no commit of this repository" >&2
    exit 2
  }
  earlier_build=$build/against/$against_hash
  earlier=$earlier_build/app/renumber
  if [ ! -x "$earlier" ]; then
    echo "Building $against ($against_hash) in a temporary worktree..."
    source_tree=$(mktemp -d)/source
    git -C "$root" worktree add --quiet --detach "$source_tree" "$against_hash"
    built=yes
    cmake -S "$source_tree" -B "$earlier_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      >/dev/null && cmake --build "$earlier_build" --parallel 4 --target renumber >/dev/null ||
      built=no
    git -C "$root" worktree remove --force "$source_tree"
    rmdir "$(dirname "$source_tree")"
    [ "$built" = yes ] || { echo "bench/run.sh: $against does not build" >&2 && exit 1; }
  fi
fi

windows=""
windows_build=$root/build-bench-windows
if [ -n "$against" ]; then
  windows="skipped: the comparison with $against times the native tool alone"
elif ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  windows="skipped: MinGW-w64 is not installed (Debian package g++-mingw-w64-x86-64)"
elif ! command -v wine >/dev/null || [ ! -x /usr/lib/wine/wine64 ]; then
  windows="skipped: wine is not installed (Debian packages wine, wine64)"
else
  cmake -S "$root" -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRENUMBER_BUILD_BENCH=ON >/dev/null
  cmake --build "$windows_build" --parallel 4 >/dev/null
fi

# The benchmark's files: folder name, then the generator's arguments (a size in megabytes, or in
# kilobytes with a K).
files=(
  "menu menu 200"
  "misnumbered misnumbered 200"
  "lf menu_lf 200"
  "mixed menu_mixed 200"
  "families_1k families 100 1000"
  "families_1m families 100 1000000"
  "long long_line 50"
  "menu_1kb menu 1K"
  "menu_100kb menu 100K"
  "menu_2mb menu 2"
  "menu_20mb menu 20"
)
# Each file's folder holds the menu and one folder per command run on it: tool, awk (the awk
# script's outputs, written once, that the tool's must equal), and those of the timed
# yardsticks. The menu is hard-linked into each.
stamp=$(
  {
    cat "$root/bench/generate_menu.cpp" "$awk_script"
    printf '%s\n' "${files[@]}"
    mawk -W version 2>&1 | head -1
  } | sha256sum | cut -d' ' -f1
)
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "Generating the menu files and the awk script's outputs (once)..."
  rm -rf "$data"
  mkdir -p "$data"
  for entry in "${files[@]}"; do
    read -r name kind args <<<"$entry"
    mkdir -p "$data/$name/awk"
    # shellcheck disable=SC2086 # the arguments are words
    "$generate" "$kind" "$data/$name/$menu" $args
    ln "$data/$name/$menu" "$data/$name/awk/$menu"
    (cd "$data/$name/awk" && mawk -f "$awk_script" "$menu" </dev/null >/dev/null)
  done
  echo "$stamp" >"$data/stamp"
fi
# The folder in which command $2 runs on file $1, with the menu linked into it. In a folder whose
# name ends in _null the two outputs are symbolic links to the null device: a run there does the
# CPU work alone, without the disk's noise.
folder() {
  local where=$data/$1/$2
  if [ ! -e "$where/$menu" ]; then
    mkdir -p "$where"
    ln "$data/$1/$menu" "$where/$menu"
    if [[ $2 == *_null ]]; then
      ln -s /dev/null "$where/$renumbered"
      ln -s /dev/null "$where/$changes"
    fi
  fi
  echo "$where"
}
# The size of file $1: in KB under 1 MB, else in MB, with one decimal under 10 MB.
size_of() {
  stat -c %s "$data/$1/$menu" | awk '{
    if ($1 < 1048576) printf "%.0f KB", $1 / 1024
    else if ($1 < 10485760) printf "%.1f MB", $1 / 1048576
    else printf "%.0f MB", $1 / 1048576 }'
}
# The median of column $2 (1 wall, 2 CPU) of times file $1.
median() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
floor_bytes() { stat -c %s "$data/$1/awk/$changes"; }

# The timed commands: a label (the name of its times), the file, the folder for it, how many
# runs a round takes, where standard output goes ("-" for the null device, else a file in the
# folder), and the command.
timed=(
  "tool_menu|menu|tool|1|-|$tool"
  "floor_menu|menu|floor|1|-|$floor $(floor_bytes menu)"
  "dd_menu|menu|dd|1|-|dd if=$menu of=copy.txt bs=1M status=none"
  "tool_menu_null|menu|tool_null|1|-|$tool"
  "floor_menu_null|menu|floor_null|1|-|$floor $(floor_bytes menu)"
  "tool_misnumbered|misnumbered|tool|1|-|$tool"
  "floor_misnumbered|misnumbered|floor|1|-|$floor $(floor_bytes misnumbered)"
  "tool_misnumbered_null|misnumbered|tool_null|1|-|$tool"
  "floor_misnumbered_null|misnumbered|floor_null|1|-|$floor $(floor_bytes misnumbered)"
  "tool_lf|lf|tool|1|-|$tool"
  "tool_mixed|mixed|tool|1|-|$tool"
  "tool_families_1k|families_1k|tool|1|-|$tool"
  "tool_families_1m|families_1m|tool|1|-|$tool"
  "mawk_menu|menu|mawk|1|-|mawk -f $awk_script $menu"
  "tool_1kb|menu_1kb|tool|100|-|$tool"
  "floor_1kb|menu_1kb|floor|100|-|$floor $(floor_bytes menu_1kb)"
  "cat_1kb|menu_1kb|cat|100|copy.txt|cat $menu"
  "tool_100kb|menu_100kb|tool|100|-|$tool"
  "floor_100kb|menu_100kb|floor|100|-|$floor $(floor_bytes menu_100kb)"
  "cat_100kb|menu_100kb|cat|100|copy.txt|cat $menu"
  "tool_2mb|menu_2mb|tool|20|-|$tool"
  "floor_2mb|menu_2mb|floor|20|-|$floor $(floor_bytes menu_2mb)"
  "cat_2mb|menu_2mb|cat|20|copy.txt|cat $menu"
  "tool_20mb|menu_20mb|tool|1|-|$tool"
)
if [ -n "$against" ]; then
  # The comparison alone: each file's pair side by side, so that a round times both together,
  # once with the outputs on the disk (the whole run) and once with them linked to the null
  # device (the CPU work alone); the floor on the two large files, the least that any version
  # can take there; and a control, the tool against itself in a folder of its own, whose ratio
  # shows the noise.
  timed=(
    "tool_menu|menu|tool|1|-|$tool"
    "earlier_menu|menu|earlier|1|-|$earlier"
    "floor_menu|menu|floor|1|-|$floor $(floor_bytes menu)"
    "control_menu|menu|control|1|-|$tool"
    "tool_menu_null|menu|tool_null|1|-|$tool"
    "earlier_menu_null|menu|earlier_null|1|-|$earlier"
    "control_menu_null|menu|control_null|1|-|$tool"
    "tool_misnumbered|misnumbered|tool|1|-|$tool"
    "earlier_misnumbered|misnumbered|earlier|1|-|$earlier"
    "floor_misnumbered|misnumbered|floor|1|-|$floor $(floor_bytes misnumbered)"
    "tool_misnumbered_null|misnumbered|tool_null|1|-|$tool"
    "earlier_misnumbered_null|misnumbered|earlier_null|1|-|$earlier"
    "tool_2mb|menu_2mb|tool|20|-|$tool"
    "earlier_2mb|menu_2mb|earlier|20|-|$earlier"
    "tool_2mb_null|menu_2mb|tool_null|20|-|$tool"
    "earlier_2mb_null|menu_2mb|earlier_null|20|-|$earlier"
    "tool_100kb|menu_100kb|tool|100|-|$tool"
    "earlier_100kb|menu_100kb|earlier|100|-|$earlier"
    "tool_1kb|menu_1kb|tool|100|-|$tool"
    "earlier_1kb|menu_1kb|earlier|100|-|$earlier"
    "control_1kb|menu_1kb|control|100|-|$tool"
  )
fi
if [ -z "$windows" ] && ! command -v script >/dev/null; then
  windows="skipped: script, for a console to run in, is not installed (Debian package bsdutils)"
fi
if [ -z "$windows" ]; then
  export WINEPREFIX=$windows_build/wineprefix WINEDEBUG=-all
  # One persistent wine server for every run, started before the first: no run pays for it.
  cmake -DACTION=start "-DWINEPREFIX=$WINEPREFIX" -P "$root/cmake/wine_server.cmake"
  trap 'cmake -DACTION=stop "-DWINEPREFIX=$WINEPREFIX" -P "$root/cmake/wine_server.cmake"' EXIT
  # Wine without address space layout randomization, as the tests run it
  # (cmake/wine_server.cmake says why: a start may fail otherwise, now and then).
  wine="setarch x86_64 -R wine"
  exe=$windows_build/app/renumber.exe
  floor_exe="$windows_build/bench/floor_copy.exe $(floor_bytes menu_20mb)"
  # Runs a Windows program under wine with its standard output a console (wine's, on a
  # pseudo-terminal, as for a double click) and its standard input the null device.
  in_console=$build/in_console
  printf '#!/bin/sh\nexec script -qec "'"$wine"' $* </dev/null" /dev/null\n' >"$in_console"
  chmod +x "$in_console"
  # Three places for the console text: a console, a file, and the null device (which the C
  # runtime takes for a console too: a character device). The file is cmd's own redirection, as
  # a Windows user's `renumber.exe > console.txt`: a file the host opens has an identity wine
  # cannot read, and the tool refuses such a console.
  windows_path() { printf 'Z:%s' "${1//\//\\}"; }
  timed+=(
    "exe_console|menu_20mb|exe|1|-|$in_console $exe"
    "floor_exe_console|menu_20mb|floor_exe|1|-|$in_console $floor_exe"
    "exe_file|menu_20mb|exe|1|-|$wine cmd /c $(windows_path "$exe") > console.txt"
    "floor_exe_file|menu_20mb|floor_exe|1|-|$wine cmd /c $(windows_path "${floor_exe%% *}") ${floor_exe#* } > console.txt"
    "exe_null|menu_20mb|exe|1|-|$wine $exe"
    "floor_exe_null|menu_20mb|floor_exe|1|-|$wine $floor_exe"
  )
fi

# Runs timed command $1 for one round, appending its wall and CPU time (per run: the medians of
# the round's runs) to its times if $2 is "time".
run_timed() {
  local label file place runs output command
  IFS='|' read -r label file place runs output command <<<"$1"
  local where times
  where=$(folder "$file" "$place")
  [ "$output" = - ] && output=/dev/null
  cat "$where/$menu" >/dev/null
  # shellcheck disable=SC2086 # the command is words
  times=$(cd "$where" && "$clock" "$runs" "$output" $command) || {
    echo "FAILED: $command in $where" >&2
    exit 1
  }
  if [ "$2" = time ]; then
    echo "$times" >>"$data/$label.times"
  fi
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
echo "Timing $rounds rounds after one untimed round, alternating the commands..."
for entry in "${timed[@]}"; do
  IFS='|' read -r label _ <<<"$entry"
  : >"$data/$label.times"
done
round_loads=()
for ((round = 0; round <= rounds; round++)); do
  if ((round == 1)); then
    # The untimed round made the folders, each with a hard link to its menu file, which changes
    # the file's status time; a menu file changed in the last 2 seconds is read twice by the
    # tool, so the timed rounds start after those seconds.
    sleep 3
  fi
  if ((round > 0)); then
    round_loads+=("$(load)")
    echo "  round $round of $rounds, load average (1, 5, 15 minutes) at its start: $(load)"
  fi
  order=("${timed[@]}")
  if [ -n "$against" ] && ((round % 2 == 1)); then
    # Every other round runs the commands in the reverse order, and each build in the other's
    # folder: neither build always goes first, or always writes to the same files.
    order=()
    for ((i = ${#timed[@]} - 1; i >= 0; i--)); do
      entry=${timed[i]}
      case $entry in
        *"|tool|"*) entry=${entry/|tool|/|earlier|} ;;
        *"|earlier|"*) entry=${entry/|earlier|/|tool|} ;;
        *"|tool_null|"*) entry=${entry/|tool_null|/|earlier_null|} ;;
        *"|earlier_null|"*) entry=${entry/|earlier_null|/|tool_null|} ;;
      esac
      order+=("$entry")
    done
  fi
  for entry in "${order[@]}"; do
    if ((round == 0)); then run_timed "$entry" warm; else run_timed "$entry" time; fi
  done
done

# Peak memory of one more run of the tool on each file, and its outputs against the awk
# script's.
failures=()
memory_lines=()
memory_met=yes
for entry in "${files[@]}"; do
  read -r name _ <<<"$entry"
  where=$(folder "$name" tool)
  peak_kb=$( (cd "$where" && /usr/bin/time -f %M "$tool" </dev/null >/dev/null) 2>&1 | tail -1)
  peak=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  case $name in
    long | families_*) limit="(bounded by the longest line and the families' names)" ;;
    *)
      limit="at most 16 MiB"
      if awk -v p="$peak" 'BEGIN { exit !(p > 16) }'; then
        limit="$limit   NOT MET"
        memory_met=no
      fi
      ;;
  esac
  memory_lines+=("$(printf '  %-12s %6s  %7s MiB  %s' "$name" "$(size_of "$name")" "$peak" \
    "$limit")")
  for output in "$renumbered" "$changes"; do
    cmp -s "$where/$output" "$data/$name/awk/$output" || failures+=("$name/tool/$output")
  done
done

# The earlier build's peak on the files it was timed on, and its outputs, which must be the same.
earlier_memory_lines=()
if [ -n "$against" ]; then
  for name in menu misnumbered menu_2mb menu_100kb menu_1kb; do
    where=$(folder "$name" earlier)
    peak_kb=$( (cd "$where" && /usr/bin/time -f %M "$earlier" </dev/null >/dev/null) 2>&1 | tail -1)
    earlier_memory_lines+=("$(printf '  %-12s %6s  %7s MiB' "$name" "$(size_of "$name")" \
      "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')")")
    for output in "$renumbered" "$changes"; do
      cmp -s "$where/$output" "$data/$name/awk/$output" || failures+=("$name/earlier/$output")
    done
  done
fi

# The floor must have done its whole job: the menu's bytes, and as many change list bytes.
floor_checked=(menu misnumbered menu_1kb menu_100kb menu_2mb)
[ -n "$against" ] && floor_checked=(menu misnumbered)
for name in "${floor_checked[@]}"; do
  where=$(folder "$name" floor)
  cmp -s "$where/$renumbered" "$data/$name/$menu" || failures+=("$name/floor/$renumbered")
  [ "$(stat -c %s "$where/$changes")" = "$(floor_bytes "$name")" ] ||
    failures+=("$name/floor/$changes (size)")
done

# One thread: a run, followed into every process and thread it starts, starts none.
if command -v strace >/dev/null; then
  where=$(folder menu_2mb tool)
  (cd "$where" && strace -f -e trace=clone,clone3,fork,vfork -o "$data/strace.txt" "$tool" \
    </dev/null >/dev/null)
  starts=$(grep -c -E '(clone3?|v?fork)\(' "$data/strace.txt" || true)
  if [ "$starts" = 0 ]; then
    threads="yes: strace -f shows no clone, clone3, fork or vfork in a run on the 2 MB file"
  else
    threads="NO: strace -f shows $starts clone, clone3, fork or vfork calls in a run on the"
    threads="$threads 2 MB file"
  fi
else
  threads="skipped: strace is not installed (Debian package strace)"
fi

# The ratio of the medians of column $3 of times $1 and $2, then the range of the ratios round
# by round.
ratio_of() {
  paste -d' ' "$data/$1.times" "$data/$2.times" | awk -v c="$3" \
    -v a="$(median "$data/$1.times" "$3")" -v b="$(median "$data/$2.times" "$3")" '
    {
      r = ($(c + 2) > 0 ? $c / $(c + 2) : 0)
      if (NR == 1 || r < lo) lo = r
      if (NR == 1 || r > hi) hi = r
    }
    END { printf "%.2f %.2f %.2f\n", (b > 0 ? a / b : 0), lo, hi }'
}
# One line of the summary: what, the two time labels, the target ("<=" or ">=" a value, or "-"
# for none), and what it is judged on ("wall", the default, or "CPU").
summary_line() {
  local what=$1 numerator=$2 denominator=$3 relation=$4 target=${5:-} judged=${6:-wall}
  local wall lo hi cpu value met wording
  read -r wall lo hi <<<"$(ratio_of "$numerator" "$denominator" 1)"
  read -r cpu _ <<<"$(ratio_of "$numerator" "$denominator" 2)"
  if [ "$relation" = - ]; then
    printf '  %-44s %6s  %-11s  %5s\n' "$what" "$wall" "($lo-$hi)" "$cpu"
    return
  fi
  value=$wall
  [ "$judged" = CPU ] && value=$cpu
  if awk -v v="$value" -v t="$target" -v r="$relation" \
    'BEGIN { exit !(r == "<=" ? v <= t : v >= t) }'; then met=yes; else met=NO; fi
  wording="at most"
  [ "$relation" = ">=" ] && wording="at least"
  printf '  %-44s %6s  %-11s  %5s   %-4s %s %-4s %s\n' "$what" "$wall" "($lo-$hi)" "$cpu" \
    "$judged" "$wording" "$target" "$met"
}

echo
echo "Load average (1, 5, 15 minutes) before the rounds: $load_before; after: $(load)"
echo "Median times of $rounds rounds, per run (on the small files, of each round's median run):"
printf '  %-24s %6s  %10s  %10s  %s\n' "" "" wall CPU "runs a round"
for entry in "${timed[@]}"; do
  IFS='|' read -r label file _ runs _ <<<"$entry"
  printf '  %-24s %6s  %8s s  %8s s  %s\n' "$label" "$(size_of "$file")" \
    "$(median "$data/$label.times" 1)" "$(median "$data/$label.times" 2)" "$runs"
done
echo
echo "Ratios of medians: wall (range of the per-round ratios), CPU; targets, met:"
printf '  %-44s %6s  %-11s  %5s\n' "" wall "" CPU
if [ -n "$against" ]; then
  short=$(git -C "$root" rev-parse --short "$against_hash")
  echo "  The CPU work alone (both outputs linked to the null device):"
  summary_line "renumber / $short, 200 MB" tool_menu_null earlier_menu_null "<=" 0.80 CPU
  summary_line "renumber / $short, every header renumbered" tool_misnumbered_null \
    earlier_misnumbered_null "<=" 0.80 CPU
  summary_line "renumber / $short, 2 MB" tool_2mb_null earlier_2mb_null -
  summary_line "control: renumber / renumber, 200 MB" tool_menu_null control_menu_null -
  echo "  The whole run (the outputs on the disk):"
  summary_line "renumber / $short, 200 MB" tool_menu earlier_menu "<=" 0.90
  summary_line "renumber / $short, every header renumbered" tool_misnumbered earlier_misnumbered \
    "<=" 0.90
  summary_line "renumber / $short, 2 MB" tool_2mb earlier_2mb "<=" 0.95
  summary_line "renumber / $short, 100 KB" tool_100kb earlier_100kb "<=" 1.00
  summary_line "renumber / $short, 1 KB" tool_1kb earlier_1kb "<=" 1.00
  summary_line "control: renumber / renumber, 200 MB" tool_menu control_menu -
  summary_line "control: renumber / renumber, 1 KB" tool_1kb control_1kb -
  echo "  The floor (the tool's file work done as the tool does it, nothing else): the tool's own"
  echo "  cost over it, and the least a version can take on this machine:"
  summary_line "renumber / floor, 200 MB" tool_menu floor_menu -
  summary_line "renumber / floor, every header renumbered" tool_misnumbered floor_misnumbered -
  summary_line "floor / $short, 200 MB" floor_menu earlier_menu -
  summary_line "floor / $short, every header renumbered" floor_misnumbered earlier_misnumbered -
else
  # The targets against the floor guard against a slower tool, each a little over what the
  # tool takes now, by about the spread of a run's rounds: the floor does the tool's file work as
  # the tool does it, so that on the large files what is over it is the pass's CPU work (see
  # docs/speed.md, "Results"). They were set lower against a floor that waited in its flush.
  summary_line "renumber / floor, 1 KB" tool_1kb floor_1kb "<=" 1.1
  summary_line "renumber / cat, 1 KB" tool_1kb cat_1kb -
  summary_line "renumber / floor, 100 KB" tool_100kb floor_100kb "<=" 1.2
  summary_line "renumber / cat, 100 KB" tool_100kb cat_100kb -
  summary_line "renumber / floor, 2 MB" tool_2mb floor_2mb "<=" 1.45
  summary_line "renumber / cat, 2 MB" tool_2mb cat_2mb -
  summary_line "renumber / floor, 200 MB" tool_menu floor_menu "<=" 1.9
  summary_line "renumber / floor, 200 MB, CPU" tool_menu floor_menu "<=" 2.1 CPU
  summary_line "renumber / floor, every header renumbered" tool_misnumbered floor_misnumbered "<=" 2.0
  summary_line "renumber / floor, every header renumbered, CPU" tool_misnumbered floor_misnumbered \
    "<=" 2.2 CPU
  echo "  The CPU work alone (both outputs linked to the null device), against the floor's read:"
  summary_line "renumber / floor, 200 MB, to the null device" tool_menu_null floor_menu_null -
  summary_line "renumber / floor, every header, to the null device" tool_misnumbered_null \
    floor_misnumbered_null -
  summary_line "renumber / dd bs=1M, 200 MB" tool_menu dd_menu "<=" 2.0
  summary_line "mawk script / renumber, 200 MB" mawk_menu tool_menu ">=" 13
  summary_line "all-LF / CR LF, the same lines" tool_lf tool_menu "<=" 1.6
  summary_line "mixed line ends / CR LF, the same lines" tool_mixed tool_menu "<=" 1.6
  summary_line "1,000,000 families / 1,000, 100 MB" tool_families_1m tool_families_1k "<=" 3.5
fi
if [ -z "$windows" ]; then
  summary_line "renumber.exe / floor_copy.exe, console to a file" exe_file floor_exe_file "<=" 1.4
  summary_line "renumber.exe / floor_copy.exe, wine console" exe_console floor_exe_console -
  read -r to_null _ <<<"$(ratio_of exe_null floor_exe_null 1)"
  read -r to_native _ <<<"$(ratio_of exe_file tool_20mb 1)"
  lines=$(grep -c . "$(folder menu_20mb exe)/console.txt")
  echo "  (20 MB under wine, $lines console lines, the file written by cmd's own redirection;" \
    "the same ratio with the console text to the null device: $to_null;" \
    "renumber.exe to a file / native renumber: $to_native)"
else
  echo "  Windows: $windows"
fi
echo
echo "Load average (1, 5, 15 minutes) at the start of each round:"
printf '  %s\n' "${round_loads[@]}"
echo
echo "One thread: $threads"
echo
echo "Peak resident memory (GNU time), one run on each file:"
printf '%s\n' "${memory_lines[@]}"
echo "  Every file within its memory target: $memory_met"
if [ -n "$against" ]; then
  echo "The build of $against, one run on each file it was timed on:"
  printf '%s\n' "${earlier_memory_lines[@]}"
fi
echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "MISMATCH: these outputs are not what they must be (the awk script's; for the floor, the"
  echo "menu's bytes and the change list's size):"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "On every file the tool's two outputs equal the awk script's, byte for byte."
