"""The real ostrel-board as a test starts it: on a free port of 127.0.0.1,
with its SQLite file in a scratch folder, stopped (or killed) by the test."""
import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request

BOARD_EXE = os.environ.get('OSTREL_BOARD_EXE', '')
REPLAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'replays')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def golden(name):
    with open(os.path.join(REPLAYS, name + '.replay'), 'rb') as f:
        return f.read()


class Board:
    def __init__(self, folder, *args, port=None, database=None):
        """`database`: a postgresql:// URL, or None for a SQLite file in `folder`."""
        self.port = port or free_port()
        self.database = database or os.path.join(folder, 'board.sqlite')
        self.log = open(os.path.join(folder, 'board-%d.log' % self.port), 'ab')
        self.proc = subprocess.Popen(
            [BOARD_EXE, '--port', str(self.port), '--database', self.database, *args],
            stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 30
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError('ostrel-board stopped at start (status %d)' % self.proc.returncode)
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=0.2).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError('ostrel-board did not listen')

    def url(self, path):
        return 'http://127.0.0.1:%d%s' % (self.port, path)

    def request(self, path, body=None, headers=None, timeout=30):
        """(status, headers, bytes) of one request; a refused one included."""
        req = urllib.request.Request(self.url(path), data=body, headers=headers or {},
                                     method='POST' if body is not None else 'GET')
        try:
            with urllib.request.urlopen(req, timeout=timeout) as res:
                return res.status, res.headers, res.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def json(self, path):
        status, _, body = self.request(path)
        return status, json.loads(body)

    def submit(self, body, player, key, day=None, timeout=30):
        # As the game sends it: urllib's default form type makes the server
        # parse the body as a form, refused with 413 beyond 8 KB.
        headers = {'X-Ostrel-Player': player, 'X-Ostrel-Key': key, 'Content-Type': 'application/octet-stream'}
        if day:
            headers['X-Ostrel-Day'] = day
        status, _, answer = self.request('/api/runs', body, headers, timeout)
        return status, json.loads(answer) if answer else None

    def wait_verified(self, ids, seconds=120):
        deadline = time.time() + seconds
        left = set(ids)
        while left and time.time() < deadline:
            for run_id in list(left):
                status, run = self.json('/api/runs/' + run_id)
                if status == 200 and run['status'] != 'pending':
                    left.discard(run_id)
            time.sleep(0.2)
        return left

    def kill(self):
        self.proc.kill()
        self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.kill()
        self.log.close()
