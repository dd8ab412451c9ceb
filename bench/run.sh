#!/usr/bin/env bash
# The speed benchmark: renumber against yardsticks that do the same job's unavoidable part, on
# generated menu files, with every ratio printed beside its target.
#   Usage: bench/run.sh [ROUNDS]   (default 7 rounds; a few minutes)
# Yardsticks: floor_copy (reads the menu in 256 KiB blocks and writes the two outputs, emptied
# first, with the bytes renumber writes to its change list, and does nothing else: the floor),
# dd bs=1M (a plain copy) and bench/renumber.awk under mawk (the same renumbering in awk).
# Each round runs every command once, in turn, so that a busy machine slows all of them alike;
# the ratios are of medians. A command's outputs from the round before are overwritten, as when
# a user runs it again. The Windows part (renumber.exe and floor_copy.exe under one wine server)
# runs when MinGW-w64 and wine are installed.
# The files are generated once and kept in build-bench/data while the generator, the awk script
# and the list of files stay the same; every run checks the tool's outputs on every file against
# the awk script's, byte for byte.
# Needs GNU time (/usr/bin/time, Debian package "time") and mawk; checked first.
set -euo pipefail
export LC_ALL=C # decimal points in times, and the awk script in the C locale
rounds=${1:-7}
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
awk_script=$root/bench/renumber.awk

windows=""
windows_build=$root/build-bench-windows
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  windows="skipped: MinGW-w64 is not installed (Debian package g++-mingw-w64-x86-64)"
elif ! command -v wine >/dev/null || [ ! -x /usr/lib/wine/wine64 ]; then
  windows="skipped: wine is not installed (Debian packages wine, wine64)"
else
  cmake -S "$root" -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DRENUMBER_BUILD_BENCH=ON >/dev/null
  cmake --build "$windows_build" --parallel 4 >/dev/null
fi

# The benchmark's files: folder name, then the generator's arguments.
files=(
  "menu menu 200"
  "misnumbered misnumbered 200"
  "lf menu_lf 200"
  "mixed menu_mixed 200"
  "families_1k families 100 1000"
  "families_1m families 100 1000000"
  "colliding colliding 100000"
  "distinct distinct 100000"
  "long long_line 50"
  "small menu 20"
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
# The folder in which command $2 runs on file $1, with the menu linked into it.
folder() {
  local where=$data/$1/$2
  if [ ! -e "$where/$menu" ]; then
    mkdir -p "$where"
    ln "$data/$1/$menu" "$where/$menu"
  fi
  echo "$where"
}
size_mb() { stat -c %s "$data/$1/$menu" | awk '{ printf "%.0f", $1 / 1048576 }'; }

# Wall time of one command in a folder, in seconds, standard output to $2. Bash's own clock:
# no process to start.
seconds() {
  local where=$1 out=$2
  shift 2
  local start end
  cd "$where"
  start=$EPOCHREALTIME
  "$@" </dev/null >"$out" || {
    echo "FAILED (exit status $?): $* in $where" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  cd - >/dev/null
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
run_awk() { mawk -f "$awk_script" "$menu"; }
floor_bytes() { stat -c %s "$data/$1/awk/$changes"; }

# The timed commands: a label (the name of its times), the file, the folder for it, and the
# command.
timed=(
  "tool_menu|menu|tool|$tool"
  "floor_menu|menu|floor|$floor $(floor_bytes menu)"
  "dd_menu|menu|dd|dd if=$menu of=copy.txt bs=1M status=none"
  "tool_misnumbered|misnumbered|tool|$tool"
  "floor_misnumbered|misnumbered|floor|$floor $(floor_bytes misnumbered)"
  "tool_lf|lf|tool|$tool"
  "tool_mixed|mixed|tool|$tool"
  "tool_families_1k|families_1k|tool|$tool"
  "tool_families_1m|families_1m|tool|$tool"
  "tool_colliding|colliding|tool|$tool"
  "tool_distinct|distinct|tool|$tool"
  "mawk_menu|menu|mawk|run_awk"
  "tool_small|small|tool|$tool"
)
if [ -z "$windows" ] && ! command -v script >/dev/null; then
  windows="skipped: script, for a console to run in, is not installed (Debian package bsdutils)"
fi
if [ -z "$windows" ]; then
  export WINEPREFIX=$windows_build/wineprefix WINEDEBUG=-all
  # One persistent wine server for every run, started before the first: no run pays for it.
  cmake -DACTION=start "-DWINEPREFIX=$WINEPREFIX" -P "$root/cmake/wine_server.cmake"
  trap 'cmake -DACTION=stop "-DWINEPREFIX=$WINEPREFIX" -P "$root/cmake/wine_server.cmake"' EXIT
  exe=$windows_build/app/renumber.exe
  floor_exe="$windows_build/bench/floor_copy.exe $(floor_bytes small)"
  # Three places for the console text: a console (wine's, on a pseudo-terminal, as for a
  # double-click), a file, and the null device (which the C runtime takes for a console too: a
  # character device).
  timed+=(
    "exe_console|small|exe|in_console $exe"
    "floor_exe_console|small|floor_exe|in_console $floor_exe"
    "exe_file|small|exe|wine $exe|file"
    "floor_exe_file|small|floor_exe|wine $floor_exe|file"
    "exe_null|small|exe|wine $exe"
    "floor_exe_null|small|floor_exe|wine $floor_exe"
  )
fi
# Runs a Windows program under wine with its standard output a console.
in_console() { script -qec "wine $* </dev/null" /dev/null; }

# Runs timed command $1 once, appending its time to its times if $2 is "time".
run_timed() {
  local label file place command output
  IFS='|' read -r label file place command output <<<"$1"
  local where out=/dev/null
  where=$(folder "$file" "$place")
  [ "$output" = file ] && out=$where/console.txt
  # shellcheck disable=SC2086 # the command is words
  # The writing back of what the command before wrote is not this command's cost: without this,
  # a small run after a large one was timed up to twice as long as the same run after a small one.
  sync
  if [ "$2" = time ]; then
    seconds "$where" "$out" $command >>"$data/$label.times"
  else
    seconds "$where" "$out" $command >/dev/null
  fi
}

load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
echo "Timing $rounds rounds after one untimed round, alternating the commands..."
for entry in "${timed[@]}"; do
  IFS='|' read -r label _ <<<"$entry"
  : >"$data/$label.times"
done
for ((round = 0; round <= rounds; round++)); do
  for entry in "${timed[@]}"; do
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
  memory_lines+=("$(printf '  %-12s %5s MB  %7s MiB  %s' "$name" "$(size_mb "$name")" "$peak" "$limit")")
  for output in "$renumbered" "$changes"; do
    cmp -s "$where/$output" "$data/$name/awk/$output" || failures+=("$name/tool/$output")
  done
done

# The floor must have done its whole job: the menu's bytes, and as many change list bytes.
for name in menu misnumbered; do
  where=$(folder "$name" floor)
  cmp -s "$where/$renumbered" "$data/$name/$menu" || failures+=("$name/floor/$renumbered")
  [ "$(stat -c %s "$where/$changes")" = "$(floor_bytes "$name")" ] ||
    failures+=("$name/floor/$changes (size)")
done

# Ratio of the medians of times $1 and $2, then the range of the ratios round by round.
ratio_of() {
  paste "$data/$1.times" "$data/$2.times" | awk -v a="$(median "$data/$1.times")" \
    -v b="$(median "$data/$2.times")" '
    { r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
    END { printf "%.2f %.2f %.2f\n", a / b, lo, hi }'
}
# One line of the summary: what, the two time labels, and the target ("<=" or ">=" a value).
summary_line() {
  local what=$1 numerator=$2 denominator=$3 relation=$4 target=$5
  local value lo hi met
  read -r value lo hi <<<"$(ratio_of "$numerator" "$denominator")"
  if awk -v v="$value" -v t="$target" -v r="$relation" \
    'BEGIN { exit !(r == "<=" ? v <= t : v >= t) }'; then met=yes; else met=NO; fi
  local wording="at most"
  [ "$relation" = ">=" ] && wording="at least"
  printf '  %-44s %6s  %-15s  %s %-4s %s\n' "$what" "$value" "($lo-$hi)" "$wording" "$target" \
    "$met"
}

echo
echo "Load average (1, 5, 15 minutes) before the rounds: $load_before; after: $(load)"
echo "Median wall times of $rounds rounds:"
for entry in "${timed[@]}"; do
  IFS='|' read -r label file place command <<<"$entry"
  printf '  %-20s %4s MB  %8s s\n' "$label" "$(size_mb "$file")" "$(median "$data/$label.times")"
done
echo
echo "Ratios of medians (range of the per-round ratios), targets, met:"
summary_line "renumber / floor, 200 MB" tool_menu floor_menu "<=" 1.3
summary_line "renumber / floor, every header renumbered" tool_misnumbered floor_misnumbered "<=" 1.3
summary_line "renumber / dd bs=1M, 200 MB" tool_menu dd_menu "<=" 2.0
summary_line "mawk script / renumber, 200 MB" mawk_menu tool_menu ">=" 20
summary_line "all-LF / CR LF, the same lines" tool_lf tool_menu "<=" 1.3
summary_line "mixed line ends / CR LF, the same lines" tool_mixed tool_menu "<=" 1.3
summary_line "1,000,000 families / 1,000, 100 MB" tool_families_1m tool_families_1k "<=" 2
summary_line "100,000 colliding names / ordinary names" tool_colliding tool_distinct "<=" 2
if [ -z "$windows" ]; then
  summary_line "renumber.exe / floor_copy.exe, wine console" exe_console floor_exe_console "<=" 1.5
  read -r to_file _ <<<"$(ratio_of exe_file floor_exe_file)"
  read -r to_null _ <<<"$(ratio_of exe_null floor_exe_null)"
  read -r to_native _ <<<"$(ratio_of exe_file tool_small)"
  echo "  (20 MB, $(grep -c . "$(folder small exe)/console.txt") console lines; the same ratio with" \
    "the console text to a file: $to_file, to the null device: $to_null;" \
    "renumber.exe to a file / native renumber: $to_native)"
else
  echo "  Windows: $windows"
fi
echo
echo "Peak resident memory (GNU time), one run on each file:"
printf '%s\n' "${memory_lines[@]}"
echo "  Every file within its memory target: $memory_met"
echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "MISMATCH: these outputs are not what they must be (the awk script's; for the floor, the"
  echo "menu's bytes and the change list's size):"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "On every file the tool's two outputs equal the awk script's, byte for byte."
