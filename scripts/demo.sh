#!/usr/bin/env bash
# Runs lunvera on a sample school: installs what is missing, builds, starts a throwaway web database (MariaDB),
# a canteen database (the TDS test server) and a local update server, all filled with a sample school, writes a
# lunvera.ini beside a copy of the program that points at them, and starts the program in a working directory of
# its own. Closing the program stops everything this script started.
#
#   ./scripts/demo.sh            run the demo (needs a desktop or another X display)
#   ./scripts/demo-show.sh       in a second terminal: what the sample school's tables hold now
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$root/demo-run

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
lunvera is a desktop program and there is no display here (DISPLAY is not set).
Run it from a desktop session, or under a virtual X server, for example:
    xvfb-run -a ./scripts/demo.sh
MSG
  exit 1
fi

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" lunvera tds-test-server sample-school sign-tool
"$root/scripts/demo-servers.sh" start "$demo"

cleanup() { "$root/scripts/demo-servers.sh" stop "$demo" || true; }
trap cleanup EXIT INT TERM

echo "Starting lunvera (working directory $demo/work). Close its window to stop the demo."
(cd "$demo/work" && "$demo/bin/lunvera")
