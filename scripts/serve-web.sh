#!/usr/bin/env bash
# Serves the browser build (build-web/site, made by scripts/build-web.sh) on
# http://127.0.0.1:PORT/ (default 8024) until stopped. Any static server will
# do (the page needs no special header); this one adds:
#   Content-Type: application/wasm for .wasm (so it compiles while it downloads)
#   Cache-Control: no-cache (a rebuilt site is never mixed with an old one)
#   Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy: require-corp
#     (cross-origin isolation, as a host that sends them serves the page; the
#     tests play the page with and without them)
#
#   bash scripts/serve-web.sh [PORT]        # OSTREL_SITE=FOLDER serves another build
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8024}
site=${OSTREL_SITE:-build-web/site}
[[ -f "$site/index.html" ]] || { echo "serve-web: no $site/index.html; run scripts/build-web.sh first" >&2; exit 1; }
exec /usr/bin/python3 - "$port" "$site" <<'PY'
import functools, http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        pass  # quiet: tests read the game's own lines

port, site = int(sys.argv[1]), sys.argv[2]
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=site))
print(f'serve-web: http://127.0.0.1:{port}/ from {site}', flush=True)
server.serve_forever()
PY
