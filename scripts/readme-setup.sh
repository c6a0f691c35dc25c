#!/bin/sh
# Prints the commands of the README's set-up block, one a line, without their
# comments: the indented lines under "## Get it". What a newcomer types, and
# what scripts/fresh-root.sh runs in a fresh root to measure it.
#   readme-setup.sh [README.md]
README=${1:-"$(dirname "$0")/../README.md"}
awk '/^## /{ on = ($0 == "## Get it"); next }
     on && /^    [^ ]/ { sub(/^    /, ""); sub(/[ \t]+#.*$/, ""); print }' "$README"
