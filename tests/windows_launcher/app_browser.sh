#!/usr/bin/env bash
# The player's Chromium-based browser in the Windows walk, run by app_browser.exe (which App Paths
# names for launcher.exe under Wine, and which lives as long as this script): Debian's Chromium,
# headless, with a debugging port the walk drives it through. The launcher's profile folder is a Windows path, so
# each start gets a Linux profile folder of its own; what the launcher asked for is written down
# beside it (`args`), and the walk finds the start by that folder.
set -euo pipefail
: "${QLM_WALK_BROWSERS:?}"
profile="$(mktemp -d "$QLM_WALK_BROWSERS/start-XXXXXX")"
keep=()
for arg in "$@"; do
  printf '%s\n' "$arg" >>"$profile/args"
  case "$arg" in
    --user-data-dir=*) ;;
    *) keep+=("$arg") ;;
  esac
done
echo "$$" >"$profile/pid"
exec "${QLM_WALK_CHROMIUM:-chromium}" --headless=new --no-sandbox --disable-gpu --disable-quic \
  --disable-background-networking --disable-component-update --disable-sync --remote-debugging-port=0 \
  --disable-backgrounding-occluded-windows --disable-renderer-backgrounding --disable-background-timer-throttling \
  "--user-data-dir=$profile/data" "${keep[@]}"
