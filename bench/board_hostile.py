#!/usr/bin/env python3
"""The board under each hostile-HTTP attack, two builds side by side: the
server's peak memory (VmHWM), what the attack got back, and how long a normal
request made during the attack waited.

    python3 bench/board_hostile.py BEFORE_EXE AFTER_EXE [--root DIR]

Each attack runs against a fresh server of each build (SQLite in a scratch
folder, a 1.5 MB file in its site) on 127.0.0.1, bounded in time. Attacks are
scaled down from the worst seen (a 3 GB reply, 1 GB of headers) to spare the
machine; the shape of the result is the same."""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'board'))
from board_process import free_port  # noqa: E402

ATTACKERS = 8  # the server's default --http-threads
SLOW_SECONDS = 24


def peak_mb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmHWM:'):
                return int(line.split()[1]) / 1024.0
    return 0.0


def start(exe, folder, root):
    port = free_port()
    args = [exe, '--port', str(port), '--database', os.path.join(folder, 'b-%d.sqlite' % port), '--site',
            os.path.join(folder, 'site'), '--verifiers', '0']
    if root:
        args += ['--root', root]
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(300):
        try:
            socket.create_connection(('127.0.0.1', port), timeout=0.2).close()
            return proc, port
        except OSError:
            time.sleep(0.05)
    raise RuntimeError('no server')


def normal_wait(port, limit=40.0):
    """Seconds until a normal request is answered (limit: never)."""
    began = time.time()
    try:
        with socket.create_connection(('127.0.0.1', port), timeout=limit) as s:
            s.sendall(b'GET /api/today HTTP/1.1\r\nHost: b\r\nConnection: close\r\n\r\n')
            while s.recv(65536):
                pass
    except OSError:
        return limit
    return time.time() - began


def drain(s, limit):
    got = 0
    s.settimeout(limit)
    try:
        while True:
            c = s.recv(1 << 20)
            if not c:
                break
            got += len(c)
    except OSError:
        pass
    return got


def send_quietly(s, data):
    try:
        s.sendall(data)
    except OSError:
        pass


def attack_ranges(port):
    ranges = b'bytes=' + b','.join([b'0-'] * 100)
    req = b'GET /play/ostrel.data HTTP/1.1\r\nHost: b\r\nRange: ' + ranges + b'\r\nConnection: close\r\n\r\n'
    hold = [socket.create_connection(('127.0.0.1', port)) for _ in range(ATTACKERS)]
    for s in hold:
        s.sendall(req)  # and never read
    time.sleep(0.5)
    wait = normal_wait(port)
    with socket.create_connection(('127.0.0.1', port)) as s:
        s.sendall(req)
        size = drain(s, 30)
    for s in hold:
        s.close()
    return '%.1f MB reply' % (size / 1e6), wait


def attack_slow(port, body):
    head = (b'POST /api/runs HTTP/1.1\r\nHost: b\r\nContent-Length: 100\r\n\r\n' if body
            else b'GET /api/today HTTP/1.1\r\nHost: b\r\nX-Slow: ')
    socks = [socket.create_connection(('127.0.0.1', port)) for _ in range(ATTACKERS)]
    stop = threading.Event()
    cut = []

    def trickle(s):
        send_quietly(s, head)
        while not stop.wait(1.0):
            try:
                s.sendall(b'a')
            except OSError:
                cut.append(1)
                return
    threads = [threading.Thread(target=trickle, args=(s,)) for s in socks]
    for t in threads:
        t.start()
    time.sleep(0.5)
    wait = normal_wait(port)
    stop.wait(SLOW_SECONDS)  # past the default 20 s deadline: are they cut off?
    stop.set()
    for t in threads:
        t.join()
    for s in socks:
        s.close()
    return '%d of %d cut off' % (len(cut), ATTACKERS), wait


def attack_idle(port):
    socks = [socket.create_connection(('127.0.0.1', port)) for _ in range(64)]
    time.sleep(0.2)
    wait = normal_wait(port)
    for s in socks:
        s.close()
    return '64 idle', wait


def attack_chunked(port):
    piece = b'x' * (1 << 20)
    head = (b'POST /api/runs HTTP/1.1\r\nHost: b\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n'
            b'X-Ostrel-Player: x\r\nX-Ostrel-Key: 0123456789abcdef0123456789abcdef\r\n\r\n')
    chunk = b'%x\r\n' % len(piece) + piece + b'\r\n'
    with socket.create_connection(('127.0.0.1', port), timeout=30) as s:
        send_quietly(s, head + chunk * 100 + b'0\r\n\r\n')
        answer = s.recv(200)
    return (answer.split(b'\r\n')[0].decode() or 'no answer') + ' to 100 MB', None


def attack_headers(port):
    line = b'X-H: ' + b'v' * 8000 + b'\r\n'
    answers = []

    def one():
        with socket.create_connection(('127.0.0.1', port), timeout=60) as s:
            send_quietly(s, b'GET /api/today HTTP/1.1\r\nHost: b\r\nConnection: close\r\n' + line * 5000 + b'\r\n')
            try:
                answers.append(s.recv(200).split(b'\r\n')[0].decode())
            except OSError:
                answers.append('reset')
    threads = [threading.Thread(target=one) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return '4 x 40 MB of headers: ' + (answers[0] if answers else '?'), None


ATTACKS = [
    ('100 ranges, 8 not reading', attack_ranges),
    ('8 slow headers', lambda p: attack_slow(p, False)),
    ('8 slow bodies', lambda p: attack_slow(p, True)),
    ('64 idle connections', attack_idle),
    ('100 MB chunked body', attack_chunked),
    ('huge headers', attack_headers),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('before')
    parser.add_argument('after')
    parser.add_argument('--root', default='')
    a = parser.parse_args()
    folder = tempfile.mkdtemp()
    try:
        os.mkdir(os.path.join(folder, 'site'))
        with open(os.path.join(folder, 'site', 'ostrel.data'), 'wb') as f:
            f.write(os.urandom(1507819))
        print('| attack | build | result | peak RSS MB | normal request waited s |')
        print('|---|---|---|---|---|')
        for name, attack in ATTACKS:
            for label, exe in (('before', a.before), ('after', a.after)):
                proc, port = start(exe, folder, a.root)
                idle = peak_mb(proc.pid)
                try:
                    result, wait = attack(port)
                    time.sleep(0.3)
                    peak = peak_mb(proc.pid)
                finally:
                    proc.terminate()
                    try:
                        proc.wait(timeout=20)
                    except subprocess.TimeoutExpired:
                        proc.kill()
                        proc.wait()
                print('| %s | %s | %s | %.0f (idle %.0f) | %s |' % (
                    name, label, result, peak, idle, '-' if wait is None else '%.2f' % wait), flush=True)
    finally:
        shutil.rmtree(folder)


if __name__ == '__main__':
    main()
