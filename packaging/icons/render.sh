#!/usr/bin/env bash
# Renders the PNG icons from the SVGs (needs rsvg-convert, Debian package librsvg2-bin).
# The PNGs are committed: the build does not need this script.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/${svg%.svg}.png"
  done
done
