#!/usr/bin/env bash
# Checks that the Windows release zip and its SHA256SUMS are reproducible: builds them with
# `cmake --workflow --preset package-windows` in two fresh clones of this repository's HEAD, in
# folders of different names and depths, checks each SHA256SUMS with `sha256sum -c`, and
# compares the two zips and the two SHA256SUMS byte for byte. Exits 0 and prints the zip's
# SHA-256 when they are the same; otherwise names what differs and exits 1.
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
sums=()
for clone in "${clones[@]}"; do
  git clone --quiet --no-hardlinks "$source_dir" "$clone"
  log="$work/$(basename "$clone").log"
  echo "building the package in $clone"
  if ! (cd "$clone" && cmake --workflow --preset package-windows) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "the package build failed in $clone (log above)" >&2
    exit 1
  fi
  release="$clone/build-package/release"
  zip=("$release"/renumber-*-win64.zip)
  [ -f "${zip[0]}" ] || { echo "no zip in $release" >&2; exit 1; }
  if ! (cd "$release" && sha256sum --check --quiet SHA256SUMS); then
    echo "$release/SHA256SUMS does not match the zip" >&2
    exit 1
  fi
  zips+=("${zip[0]}")
  sums+=("$release/SHA256SUMS")
done

if ! cmp -s "${sums[0]}" "${sums[1]}"; then
  echo "the two SHA256SUMS differ:" >&2
  cat "${sums[@]}" >&2
fi
if cmp -s "${zips[0]}" "${zips[1]}" && cmp -s "${sums[0]}" "${sums[1]}"; then
  echo "same bytes: $(basename "${zips[0]}") and SHA256SUMS, $(cut -d' ' -f1 "${sums[0]}")"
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
