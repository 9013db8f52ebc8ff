# Sourced, never run on its own, by the scripts that run the TDS test server in the background.
# tdsStart SERVER OUT [options...]: starts SERVER --port 0 [options...] with its output in OUT, waits until it
# says where it listens, and sets TDS_PID and TDS_PORT. Fails (with the server's output) if it ends or does not
# start within 5 minutes (a large --init file takes a while).
tdsStart() {
  local server=$1 out=$2
  shift 2
  : >"$out"
  "$server" --port 0 "$@" >"$out" 2>&1 &
  TDS_PID=$!
  local _
  for _ in $(seq 1 6000); do
    TDS_PORT=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
    [ -n "$TDS_PORT" ] && return 0
    if ! kill -0 "$TDS_PID" 2>/dev/null; then
      echo "TDS test server did not start:" >&2
      cat "$out" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "TDS test server did not start in time" >&2
  return 1
}
