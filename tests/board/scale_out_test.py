#!/usr/bin/env python3
"""A board on several machines: two ostrel-board servers and one
`--verify-only` process on one PostgreSQL database take 300 submissions
spread over both servers. Every run gets its verdict exactly once (the
processes' own counts add up to 300, none is left pending) and both servers
serve the same boards and the same runs.

Run by ctest with the throwaway server of tests/board/pg_server.sh
(OSTREL_BOARD_PG_URL_FILE) and OSTREL_BOARD_EXE, the server just built.
"""
import concurrent.futures
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# The three short golden replays: 100 players x 3 = 300 submissions.
REPLAYS = [os.path.join(HERE, "..", "replays", name + ".replay") for name in ("ground", "speeds", "walkers")]
PLAYERS = 100  # each sends every golden replay once: 300 runs with 3 replays


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def psql(url, sql):
    return subprocess.run(["psql", "-qAtX", "-v", "ON_ERROR_STOP=1", url, "-c", sql],
                          check=True, capture_output=True, text=True).stdout.strip()


def request(port, path, body=None, headers=None, tries=40):
    """One HTTP exchange; 429 and 503 are waited out as their Retry-After says."""
    for _ in range(tries):
        req = urllib.request.Request(f"http://127.0.0.1:{port}{path}", data=body, headers=headers or {},
                                     method="POST" if body is not None else "GET")
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            if e.code in (429, 503):
                time.sleep(min(float(e.headers.get("Retry-After", "1")), 2.0))
                continue
            return e.code, e.read()
    raise AssertionError(f"{path}: still refused after {tries} tries")


class ScaleOut(unittest.TestCase):
    def setUp(self):
        url_file = os.environ.get("OSTREL_BOARD_PG_URL_FILE")
        exe = os.environ.get("OSTREL_BOARD_EXE")
        if not url_file or not exe:
            self.skipTest("run through ctest: OSTREL_BOARD_PG_URL_FILE and OSTREL_BOARD_EXE")
        self.assertEqual(len(REPLAYS), 3, "the golden replays")
        with open(url_file) as f:
            server = f.read().strip()
        name = f"scaleout_{os.getpid()}"
        psql(server, f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        psql(server, f"CREATE DATABASE {name}")
        self.addCleanup(psql, server, f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        self.db = server.rsplit("/", 1)[0] + "/" + name
        self.exe = exe
        self.logs = tempfile.mkdtemp(prefix="ostrel-scaleout.")
        self.procs = []
        self.addCleanup(self.stop_all)

    def start(self, label, *args):
        log = open(os.path.join(self.logs, label + ".log"), "w+")
        proc = subprocess.Popen([self.exe, "--database", self.db, "--verifiers", "1", *args],
                                stdout=log, stderr=subprocess.STDOUT)
        self.procs.append((label, proc, log))
        return proc

    def stop_all(self):
        """SIGTERM, then each process's "stopped (N verified, M rejected)" line."""
        counts = {}
        for label, proc, log in self.procs:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            log.seek(0)
            text = log.read()
            log.close()
            m = re.search(r"stopped \((\d+) verified, (\d+) rejected\)", text)
            counts[label] = (int(m.group(1)), int(m.group(2))) if m else None
            if proc.returncode != 0 or not m:
                print(f"--- {label} exited {proc.returncode}:\n{text}", file=sys.stderr)
        self.procs = []
        return counts

    def wait_serving(self, port, proc):
        deadline = time.time() + 30
        while time.time() < deadline:
            self.assertIsNone(proc.poll(), "the server stopped at start")
            try:
                status, _ = request(port, "/api/today", tries=1)
                if status == 200:
                    return
            except (urllib.error.URLError, ConnectionError):
                pass
            time.sleep(0.1)
        self.fail(f"nothing serves on {port}")

    def test_two_servers_and_a_verifier_give_each_run_one_verdict_and_the_same_boards(self):
        ports = [free_port(), free_port()]
        limits = ["--key-rate", "1000", "--address-rate", "100000"]
        servers = [self.start(f"server{i}", "--port", str(p), *limits) for i, p in enumerate(ports)]
        self.start("verifier", "--verify-only")
        for port, proc in zip(ports, servers):
            self.wait_serving(port, proc)

        bodies = []
        for path in REPLAYS:
            with open(path, "rb") as f:
                bodies.append(f.read())
        jobs = [(p, r) for p in range(PLAYERS) for r in range(len(bodies))]

        def submit(job):
            player, replay = job
            port = ports[(player + replay) % 2]
            headers = {"X-Ostrel-Player": f"p{player:03d}", "X-Ostrel-Key": f"{player:032x}",
                       "Content-Type": "application/octet-stream"}
            status, body = request(port, "/api/runs", bodies[replay], headers)
            self.assertEqual(status, 202, body)
            answer = json.loads(body)
            # The verifier process may play a short run between the store and the answer.
            self.assertIn(answer["status"], ("pending", "verified", "rejected"))
            return job, answer["id"]

        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            ids = dict(pool.map(submit, jobs))
        self.assertEqual(len(set(ids.values())), len(jobs))

        # A resend to the other server gets the first id.
        for player, replay in [(0, 0), (57, 2)]:
            port = ports[(player + replay + 1) % 2]
            status, body = request(port, "/api/runs", bodies[replay],
                                   {"X-Ostrel-Player": f"p{player:03d}", "X-Ostrel-Key": f"{player:032x}"})
            self.assertEqual(status, 202, body)
            self.assertEqual(json.loads(body)["id"], ids[(player, replay)])

        deadline = time.time() + 240
        while time.time() < deadline:
            pending = int(psql(self.db, "SELECT count(*) FROM runs WHERE status = 'pending'"))
            if pending == 0:
                break
            time.sleep(0.5)
        self.assertEqual(pending, 0, "runs still pending")
        # A server keeps a ranking page up to a second while its own verifiers
        # verify nothing new; runs the others verified show after that.
        time.sleep(1.2)

        # Both servers tell every run alike; a replay's verdict is the same for every player.
        verdicts = {}
        for (player, replay), run_id in ids.items():
            seen = [json.loads(request(port, f"/api/runs/{run_id}")[1]) for port in ports]
            self.assertEqual(seen[0], seen[1])
            self.assertIn(seen[0]["status"], ("verified", "rejected"))
            verdicts.setdefault(replay, set()).add((seen[0]["status"], seen[0].get("reason", "")))
        for replay, kinds in verdicts.items():
            self.assertEqual(len(kinds), 1, f"{REPLAYS[replay]}: {kinds}")
        verified_replays = [r for r, kinds in verdicts.items() if next(iter(kinds))[0] == "verified"]
        self.assertTrue(verified_replays, "no golden replay verified")

        pages = []
        for port in ports:
            status, body = request(port, "/api/boards/open?limit=100")
            self.assertEqual(status, 200)
            pages.append(json.loads(body))
        self.assertEqual(pages[0], pages[1])
        self.assertEqual(pages[0]["total"], PLAYERS)
        self.assertEqual(len({e["player"] for e in pages[0]["entries"]}), PLAYERS)

        # Exactly once: the three processes' verdicts add up to the runs, no more.
        counts = self.stop_all()
        self.assertTrue(all(counts.values()), counts)
        self.assertEqual(sum(v + r for v, r in counts.values()), len(jobs), counts)
        verified = sum(1 for (p, r) in ids if r in verified_replays)
        self.assertEqual(sum(v for v, _ in counts.values()), verified, counts)
        print(f"verdicts per process (verified, rejected): {counts}")


if __name__ == "__main__":
    unittest.main()
