#!/usr/bin/env bash
# Installs what is needed, builds everything, starts the local test proof server on
# 127.0.0.1 and opens the client on the X display ($DISPLAY) on the sample session link.
# The client trusts the server's own CA for that host only (LUMIVANE_TRUST_CA_FILE);
# certificate checking stays on. Arguments replace the sample link (another "kxclient:"
# link, or none for the splash page). Without a display the client says so and exits 1.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMIVANE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

# The server's data (its CA, the sample proof) is made once and kept in the build folder.
data="$build/demo-proofserver"
ready="$data/ready.txt"
mkdir -p "$data"
rm -f "$ready"
python3 "$top/tests/proofserver/server.py" --host 127.0.0.1 --port 0 --data "$data" \
    --ready-file "$ready" --ready-format lines --lifetime 3600 --list-rgb-image &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
    [ -s "$ready" ] && grep -q '^session_links_parameter=' "$ready" && break
    kill -0 "$server" 2>/dev/null || { echo "the proof server did not start" >&2; exit 1; }
    sleep 0.1
done
value() { grep "^$1=" "$ready" | head -n 1 | cut -d= -f2-; }
echo "proof server: $(value url)" >&2

if [ $# -eq 0 ]; then
    set -- "$(value session_links_parameter)"
fi
status=0
LUMIVANE_TRUST_CA_FILE="$(value ca)" "$build/bin/lumivane-client" "$@" || status=$?
exit $status
