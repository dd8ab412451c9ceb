#!/usr/bin/env bash
# Checks that the Windows release zip is reproducible: builds it with
# `cmake --workflow --preset package-windows` in two fresh clones of this repository's HEAD, in
# folders of different names and depths, and compares the two zips byte for byte. Exits 0 and
# prints the zip's SHA-256 when they are the same; otherwise names what differs and exits 1.
# Uncommitted changes are not in the clones. Both builds run as the same user with the same
# tools: the zip also records each file's owner (user and group id).
# Usage: bash cmake/check_reproducible_package.sh
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/renumber-reproducible.XXXXXX")"
trap 'rm -rf "$work"' EXIT
clones=("$work/a" "$work/second folder/clone-b")

if [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
  echo "note: uncommitted changes are not checked; the clones hold HEAD only" >&2
fi
zips=()
for clone in "${clones[@]}"; do
  git clone --quiet --no-hardlinks "$source_dir" "$clone"
  log="$work/$(basename "$clone").log"
  echo "building the package in $clone"
  if ! (cd "$clone" && cmake --workflow --preset package-windows) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "the package build failed in $clone (log above)" >&2
    exit 1
  fi
  zip=("$clone"/build-windows/renumber-*-win64.zip)
  [ -f "${zip[0]}" ] || { echo "no zip in $clone/build-windows" >&2; exit 1; }
  zips+=("${zip[0]}")
done

if cmp -s "${zips[0]}" "${zips[1]}"; then
  echo "same bytes: $(basename "${zips[0]}") $(sha256sum <"${zips[0]}" | cut -d' ' -f1)"
  exit 0
fi
echo "the two zips differ:" >&2
cmp "${zips[0]}" "${zips[1]}" >&2 || true
for i in 0 1; do
  mkdir -p "$work/unpacked$i"
  (cd "$work/unpacked$i" && cmake -E tar xf "${zips[$i]}")
done
for file in "$work/unpacked0"/*; do
  name="$(basename "$file")"
  cmp -s "$file" "$work/unpacked1/$name" || echo "  $name differs" >&2
done
exit 1
