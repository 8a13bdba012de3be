#!/usr/bin/env bash
# 1,000 sequential small requests to a local server over one kept-alive connection: our HTTP
# client against curl fetching the same 1,000 addresses in one run (goal: within 1.5x).
# Usage: bench/http-compare.sh   (BUILD=build folder with -DQORVA_BENCH=ON, default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-rel}
[ -x "$build/bin/HttpBench" ] || { echo "no $build/bin/HttpBench: build the HttpBench target" >&2; exit 1; }
port_file=$(mktemp)
python3 tests/support/http_server.py >"$port_file" &
server=$!
trap 'kill $server; rm -f "$port_file"' EXIT
while [ ! -s "$port_file" ]; do sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$port_file")/plain"

QORVA_BENCH_URL=$url "$build/bin/HttpBench" | grep BM_
urls=()
for _ in $(seq 1000); do urls+=("$url"); done
start=$(date +%s.%N)
curl -s "${urls[@]}" >/dev/null
echo "curl, 1000 URLs in one run: $(echo "($(date +%s.%N) - $start) * 1000" | bc -l | cut -d. -f1) ms"
