"""A board on 127.0.0.1 that speaks the board's HTTP contract (docs/board-api.md)
for the game's window tests: it takes runs, checks each by playing it again with
the game's own `--verify-replay` and a daily run's generator state against the
day's (computed here in Python, apart from the game's code), and ranks the
verified ones. It can also refuse every run, as a board does with a name held by
another key."""
import http.server
import json
import os
import re
import subprocess
import tempfile
import threading

from replay_file import read_header


def daily_state(day):
    """FNV-1a 64 over "ostrel-daily-YYYY-MM-DD", folded to 32 bits (docs/replay-format.md)."""
    h = 0xcbf29ce484222325
    for b in ("ostrel-daily-" + day).encode("ascii"):
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return (h & 0xFFFFFFFF) ^ (h >> 32)


class StandInBoard:
    def __init__(self, exe, day, refuse=None, port=0):
        """refuse: (status, error) answered to every submission instead of taking it."""
        self.exe, self.day, self.refuse = exe, day, refuse
        self.runs = {}  # id -> dict
        self.posts = []  # (headers, body) of every submission
        self.lock = threading.Lock()
        self.folder = tempfile.mkdtemp(prefix="ostrel-board-")
        board = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, value):
                body = json.dumps(value).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path == "/api/today":
                    return self.answer(200, {"day": board.day, "state": daily_state(board.day), "closes": ""})
                match = re.fullmatch(r"/api/runs/(\w+)(/replay)?", self.path)
                with board.lock:
                    run = board.runs.get(match.group(1)) if match else None
                if not run:
                    return self.answer(404, {"error": "no such run"})
                if match.group(2):
                    with open(run["path"], "rb") as f:
                        body = f.read()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    return self.wfile.write(body)
                self.answer(200, board.public(run))

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with board.lock:
                    board.posts.append((dict(self.headers), body))
                if board.refuse:
                    return self.answer(board.refuse[0], {"error": board.refuse[1]})
                if not body.startswith(b"OSTRELRP"):
                    return self.answer(400, {"error": "not a replay"})
                with board.lock:
                    run_id = "r%d" % (len(board.runs) + 1)
                    path = os.path.join(board.folder, run_id + ".replay")
                    with open(path, "wb") as f:
                        f.write(body)
                    board.runs[run_id] = {"id": run_id, "status": "pending", "path": path,
                                          "player": self.headers.get("X-Ostrel-Player"),
                                          "day": self.headers.get("X-Ostrel-Day")}
                threading.Thread(target=board.verify, args=(run_id,), daemon=True).start()
                self.answer(202, {"id": run_id, "status": "pending"})

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d" % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def verify(self, run_id):
        run = self.runs[run_id]
        header = read_header(run["path"])
        out = subprocess.run([self.exe, "--verify-replay", run["path"]], capture_output=True, text=True,
                             env=dict(os.environ, DISPLAY=""), timeout=120)
        reason = None
        if out.returncode != 0:
            reason = "does not play again to its end"
        elif run["day"] and header["seed"] != daily_state(run["day"]):
            reason = "not that day's level"
        with self.lock:
            run["distance"] = header["end_distance"]
            run["status"] = "rejected" if reason else "verified"
            if reason:
                run["reason"] = reason

    def public(self, run):
        shown = {k: run[k] for k in ("id", "status", "player") if k in run}
        shown["board"] = "daily" if run["day"] else "open"
        if run["status"] == "rejected":
            shown["reason"] = run["reason"]
        if run["status"] == "verified":
            same = [r for r in self.runs.values() if r["status"] == "verified" and r["day"] == run["day"]]
            shown["rank"] = 1 + sum(1 for r in same if r["distance"] > run["distance"])
            shown["of"] = len(same)
        return shown

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
