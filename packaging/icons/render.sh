#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from its SVG drawing.
# The PNGs are kept in the repository, so building needs no SVG renderer;
# run this after changing the drawing (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/hicolor"
svg=scalable/apps/org.example.KestrelViewer.svg
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/apps/org.example.KestrelViewer.png"
done
