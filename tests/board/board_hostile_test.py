"""The real ostrel-board against hostile HTTP clients: each case is an attack
that once stopped the server, swelled it or read outside its site folder,
and what the server must do instead. Slow and idle clients come as many as
the server has threads, and a normal request must still be answered.

On SQLite in a scratch folder; on PostgreSQL instead when run with the
throwaway server of tests/board/pg_server.sh (OSTREL_BOARD_PG_URL_FILE)."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from board_process import Board, free_port, golden

THREADS = 8           # the server's --http-threads, and as many attackers
REQUEST_SECONDS = 3   # its --request-timeout: slow clients are cut off after this
ANSWER_SECONDS = 10   # a normal request during an attack is answered within this (it waited 25 s or more)
KEY = '0123456789abcdef0123456789abcdef'


def postgresql_database(test, name):
    """A fresh database on the throwaway server, or None to use SQLite."""
    url_file = os.environ.get('OSTREL_BOARD_PG_URL_FILE')
    if not url_file:
        return None
    with open(url_file) as f:
        server = f.read().strip()
    name = '%s_%d' % (name, os.getpid())

    def psql(sql):
        subprocess.run(['psql', '-qAtX', '-v', 'ON_ERROR_STOP=1', server, '-c', sql], check=True,
                       capture_output=True)
    psql('DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
    psql('CREATE DATABASE %s' % name)
    test.addClassCleanup(psql, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
    return server.rsplit('/', 1)[0] + '/' + name


def connect(port, source='127.0.0.1', timeout=10):
    """A raw connection; `source` another loopback address for a second client."""
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(('127.0.0.1', port))
    return s


def read_all(s):
    """Every byte until the server closes (or the socket's timeout)."""
    data = b''
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return data


def exchange(port, raw, source='127.0.0.1'):
    """Sends raw bytes; (status line's code or None, every byte answered)."""
    with connect(port, source) as s:
        try:
            s.sendall(raw)
        except (BrokenPipeError, ConnectionResetError):
            pass
        data = read_all(s)
    status = int(data.split(b' ', 2)[1]) if data.startswith(b'HTTP/1.1 ') else None
    return status, data


def statuses(data):
    """The status of each answer in `data`, answers framed by their Content-Length."""
    found = []
    while data.startswith(b'HTTP/1.1 '):
        head, _, rest = data.partition(b'\r\n\r\n')
        found.append(int(head.split(b' ')[1]))
        length = 0
        for line in head.split(b'\r\n')[1:]:
            name, _, value = line.partition(b':')
            if name.strip().lower() == b'content-length':
                length = int(value)
        data = rest[length:]
    return found


def closed_by_server(s, seconds):
    """True when the server ends the connection (any answer, then EOF) in time."""
    s.settimeout(seconds)
    try:
        while s.recv(65536):
            pass
        return True
    except socket.timeout:
        return False
    except ConnectionResetError:
        return True


class Attack:
    """Clients that send `head` then trickle `tail` a byte at a time until cut off."""

    def __init__(self, port, count, head, tail=b'x' * 10000, every=0.3):
        self.sockets = [connect(port) for _ in range(count)]
        self.stop = threading.Event()
        self.cut = [False] * count
        self.threads = [threading.Thread(target=self._trickle, args=(i, head, tail, every)) for i in range(count)]
        for t in self.threads:
            t.start()

    def _trickle(self, i, head, tail, every):
        s = self.sockets[i]
        try:
            s.sendall(head)
            for b in tail:
                if self.stop.wait(every):
                    return
                s.sendall(bytes([b]))
        except OSError:
            self.cut[i] = True

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join()
        for s in self.sockets:
            s.close()


class HostileHttp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        site = os.path.join(cls.folder, 'site')
        os.mkdir(site)
        with open(os.path.join(site, 'index.html'), 'w') as f:
            f.write('<!doctype html><title>game</title><script src="page.js"></script>')
        with open(os.path.join(site, 'page.js'), 'w') as f:
            f.write('// the game\n')
        cls.data = os.urandom(300000)
        with open(os.path.join(site, 'ostrel.data'), 'wb') as f:
            f.write(cls.data)
        with open(os.path.join(cls.folder, 'outside.txt'), 'w') as f:
            f.write('not for the web\n')
        os.symlink('/etc', os.path.join(site, 'etc'))
        os.symlink('../outside.txt', os.path.join(site, 'outside.txt'))
        os.symlink('page.js', os.path.join(site, 'alias.js'))
        cls.site = site
        database = postgresql_database(cls, 'hostile')
        cls.board = Board(cls.folder, '--site', site, '--verifiers', '0', '--http-threads', str(THREADS),
                          '--request-timeout', str(REQUEST_SECONDS), '--timeout', '2',
                          '--trusted-proxy', '127.0.0.3', '--address-rate', '1000', database=database)
        cls.port = cls.board.port

    @classmethod
    def tearDownClass(cls):
        cls.board.stop()
        shutil.rmtree(cls.folder)

    def assert_answered_meanwhile(self, source='127.0.0.1'):
        """A normal request during an attack is answered, promptly."""
        with connect(self.port, source, timeout=ANSWER_SECONDS) as s:
            s.sendall(b'GET /api/today HTTP/1.1\r\nHost: board\r\nConnection: close\r\n\r\n')
            data = read_all(s)
        self.assertTrue(data.startswith(b'HTTP/1.1 200'), data[:200])

    # Size of a reply --------------------------------------------------------

    def test_many_ranges_get_the_file_once_and_one_range_its_part(self):
        many = ','.join(['0-'] * 100)
        status, headers, body = self.board.request('/play/ostrel.data', headers={'Range': 'bytes=' + many})
        self.assertEqual((status, len(body)), (200, len(self.data)))
        raw = b'GET /play/ostrel.data HTTP/1.1\r\nHost: board\r\nRange: bytes=0-\r\nRange: bytes=0-\r\n' \
            b'Connection: close\r\n\r\n'
        status, data = exchange(self.port, raw)  # two Range lines are many ranges too
        self.assertEqual((status, len(data.partition(b'\r\n\r\n')[2])), (200, len(self.data)))
        status, headers, body = self.board.request('/play/ostrel.data', headers={'Range': 'bytes=10-19'})
        self.assertEqual((status, body), (206, self.data[10:20]))

    # Slow and idle clients --------------------------------------------------

    def test_slow_clients_stall_only_themselves_and_are_cut_off_at_the_deadline(self):
        cases = {
            'slow headers': (b'GET /api/today HTTP/1.1\r\nHost: board\r\nX-Slow: ', b'a' * 1000),
            'slow body': (b'POST /api/runs HTTP/1.1\r\nHost: board\r\nContent-Length: 5000\r\n'
                          b'X-Ostrel-Player: slow\r\nX-Ostrel-Key: ' + KEY.encode() + b'\r\n\r\n', b'b' * 5000),
        }
        for name, (head, tail) in cases.items():
            with self.subTest(name):
                attack = Attack(self.port, THREADS, head, tail)
                try:
                    self.assert_answered_meanwhile()
                    for s in attack.sockets:
                        self.assertTrue(closed_by_server(s, REQUEST_SECONDS + 5), 'a slow client was kept')
                finally:
                    attack.end()

    def test_idle_connections_leave_room_for_others_and_are_capped_per_address(self):
        idle = [connect(self.port) for _ in range(2 * THREADS)]
        try:
            self.assert_answered_meanwhile()
        finally:
            for s in idle:
                s.close()
        # A burst of 64 from one address: the first 32 (the default cap) are
        # held, the rest refused at once; another address is served meanwhile.
        burst = [connect(self.port, source='127.0.0.4') for _ in range(64)]
        try:
            self.assert_answered_meanwhile(source='127.0.0.2')
            refused = 0
            for s in burst[32:]:
                s.settimeout(ANSWER_SECONDS)
                try:
                    refused += s.recv(100).startswith(b'HTTP/1.1 429')
                except socket.timeout:
                    pass
            self.assertEqual(refused, 32)
        finally:
            for s in burst:
                s.close()

    # Bodies and headers -----------------------------------------------------

    def test_a_chunked_body_over_2_mb_is_refused_and_one_within_it_is_taken(self):
        head = (b'POST /api/runs HTTP/1.1\r\nHost: board\r\nTransfer-Encoding: chunked\r\n'
                b'X-Ostrel-Player: chunky\r\nX-Ostrel-Key: ' + KEY.encode() + b'\r\n\r\n')
        piece = b'x' * 65536
        big = head + (b'%x\r\n' % len(piece) + piece + b'\r\n') * 48 + b'0\r\n\r\n'  # 3 MB
        status, _ = exchange(self.port, big)
        self.assertEqual(status, 413)
        replay = golden('walkers')
        small = head + b'%x\r\n' % 100 + replay[:100] + b'\r\n' + b'%x\r\n' % (len(replay) - 100) + replay[100:] + \
            b'\r\n0\r\n\r\n'
        status, data = exchange(self.port, small.replace(b'Host: board\r\n', b'Host: board\r\nConnection: close\r\n'))
        self.assertEqual(status, 202, data[-300:])

    def test_too_many_headers_or_header_bytes_get_431(self):
        cases = {
            'many headers': b''.join(b'X-H%d: v\r\n' % i for i in range(200)),
            'huge headers': b''.join(b'X-H%d: %s\r\n' % (i, b'v' * 8000) for i in range(3)),
            'one endless header': b'X-H: ' + b'v' * 100000,
        }
        for name, headers in cases.items():
            with self.subTest(name):
                status, _ = exchange(self.port, b'GET /api/today HTTP/1.1\r\nHost: board\r\n' + headers + b'\r\n')
                self.assertEqual(status, 431)

    # Framing ----------------------------------------------------------------

    def test_a_gets_body_is_never_read_as_a_request(self):
        inner = b'PUT /api/runs HTTP/1.1\r\nHost: board\r\n\r\n'
        raw = (b'GET /api/today HTTP/1.1\r\nHost: board\r\nContent-Length: %d\r\n\r\n' % len(inner) + inner +
               b'GET /api/today HTTP/1.1\r\nHost: board\r\nConnection: close\r\n\r\n')
        _, data = exchange(self.port, raw)
        self.assertEqual(statuses(data), [200, 200])

    def test_ambiguous_framing_is_answered_and_the_connection_closed(self):
        cases = {
            'chunked and a length': (b'Transfer-Encoding: chunked\r\nContent-Length: 5\r\n', b'0\r\n\r\n', 400),
            'two lengths': (b'Content-Length: 5\r\nContent-Length: 6\r\n', b'abcdef', 400),
            'a length list that disagrees': (b'Content-Length: 5, 6\r\n', b'abcdef', 400),
            'a bad length': (b'Content-Length: -5\r\n', b'', 400),
            'an unknown coding': (b'Transfer-Encoding: gzip\r\n', b'abc', 501),
            'a folded header': (b'X-A: 1\r\n  folded\r\n', b'', 400),
        }
        for name, (headers, body, expected) in cases.items():
            with self.subTest(name):
                # On a path that answers 200 to a plain request; a second
                # request after it must not be answered: the connection ends.
                raw = b'GET /api/today HTTP/1.1\r\nHost: board\r\n' + headers + b'\r\n' + body
                raw += b'GET /api/today HTTP/1.1\r\nHost: board\r\n\r\n'
                _, data = exchange(self.port, raw)
                self.assertEqual(statuses(data), [expected])

    def test_put_on_runs_is_405(self):
        status, data = exchange(self.port, b'PUT /api/runs HTTP/1.1\r\nHost: board\r\nContent-Length: 0\r\n\r\n')
        self.assertEqual(status, 405)
        self.assertIn(b'\r\nAllow: GET, HEAD, POST, OPTIONS\r\n', data)

    # The site folder --------------------------------------------------------

    def test_site_paths_stay_in_the_site_folder(self):
        cases = {
            '/play/etc/passwd': 404,           # a link to a folder outside
            '/play/outside.txt': 404,          # a link to a file outside
            '/play/page.js%00.html': 400,      # a NUL would cut the name short
            '/play/page.js%0a': 400,
            '/play/page.js%u0000.html': 400,
            '/play/alias.js': 200,             # a link inside the folder is fine
            '/play/page.js': 200,
        }
        for path, expected in cases.items():
            with self.subTest(path):
                status, headers, body = self.board.request(path)
                self.assertEqual(status, expected, body[:200])
                if expected != 200:
                    self.assertNotIn(b'root:', body)
                    self.assertNotIn(b'not for the web', body)

    # Headers ----------------------------------------------------------------

    def test_every_forwarded_for_line_counts_behind_a_trusted_proxy(self):
        # The client forges a first line; the proxy (127.0.0.3) adds its own
        # second line naming the client. The bucket must be the proxy's word:
        # with two submissions a minute, the third from that client is refused.
        folder = os.path.join(self.folder, 'forwarded')
        os.mkdir(folder)
        board = Board(folder, '--verifiers', '0', '--trusted-proxy', '127.0.0.3', '--address-rate', '2')
        try:
            codes = []
            for i in range(3):
                headers = (b'X-Forwarded-For: 10.0.0.%d\r\nX-Forwarded-For: 192.0.2.7\r\n' % i +
                           b'X-Ostrel-Player: fwd\r\nX-Ostrel-Key: ' + KEY.encode() + b'\r\n')
                codes.append(exchange(board.port, b'POST /api/runs HTTP/1.1\r\nHost: board\r\n' + headers +
                                      b'Content-Length: 1\r\nConnection: close\r\n\r\nx', source='127.0.0.3')[0])
            self.assertEqual(codes, [400, 400, 429])  # 400: counted, then found not to be a replay
        finally:
            board.stop()

    def test_a_name_is_taken_as_sent(self):
        status, answer = self.board.submit(golden('walkers'), '%41DA', '%032x' % 41)
        self.assertEqual(status, 202, answer)
        status, run = self.board.json('/api/runs/' + answer['id'])
        self.assertEqual(run['player'], '%41DA')

    def test_pages_carry_security_headers(self):
        status, answer = self.board.submit(golden('ground'), 'Pages', '%032x' % 7)
        self.assertEqual(status, 202, answer)
        for path in ['/', '/runs/' + answer['id'], '/play/', '/play/index.html']:
            with self.subTest(path):
                status, headers, _ = self.board.request(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers['X-Content-Type-Options'], 'nosniff')
                policy = headers['Content-Security-Policy'] or ''
                self.assertIn("frame-ancestors 'none'", policy)
                if path.startswith('/play/'):
                    self.assertIn("'wasm-unsafe-eval'", policy)
                else:
                    self.assertIn("default-src 'none'", policy)
        status, headers, _ = self.board.request('/api/today')
        self.assertEqual(headers['X-Content-Type-Options'], 'nosniff')


class Submissions(unittest.TestCase):
    """A submission is bytes: whatever its Content-Type, up to 2 MB."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.board = Board(self.folder, '--verifiers', '0', database=postgresql_database(self, 'submit'))
        self.addCleanup(self.board.stop)

    def test_the_readmes_curl_command_sends_a_minute_long_run(self):
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'replays', 'minute.replay'),
                    os.path.join(self.folder, 'last-run.replay'))
        self.assertGreater(os.path.getsize(os.path.join(self.folder, 'last-run.replay')), 8192)
        # The README's lines, as written, but for the port.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'README.md')) as f:
            lines = f.read().splitlines()
        first = next(i for i, line in enumerate(lines) if line.strip().startswith('curl --data-binary'))
        command = '\n'.join(line.split('#')[0] for line in lines[first - 1:first + 2])
        self.assertIn('key=', command)
        command = command.replace('127.0.0.1:8025', '127.0.0.1:%d' % self.board.port)
        out = subprocess.run(['bash', '-c', command], cwd=self.folder, capture_output=True, timeout=30)
        answer = json.loads(out.stdout)
        self.assertEqual(answer['status'], 'pending', answer)

    def test_form_typed_bodies_are_bytes_up_to_2_mb(self):
        form = {'Content-Type': 'application/x-www-form-urlencoded', 'X-Ostrel-Player': 'Bea', 'X-Ostrel-Key': KEY}
        cases = [(2 << 20, 400), ((2 << 20) + 1, 413)]  # 400: read whole, and not a replay
        for size, expected in cases:
            with self.subTest(size=size):
                status, _, body = self.board.request('/api/runs', b'a=' + b'b' * (size - 2), form)
                self.assertEqual(status, expected, body[:200])

    def test_a_second_board_on_a_busy_port_refuses_to_start(self):
        log = os.path.join(self.folder, 'second.log')
        with open(log, 'wb') as out:
            code = subprocess.run([os.environ['OSTREL_BOARD_EXE'], '--port', str(self.board.port), '--database',
                                   os.path.join(self.folder, 'second.sqlite'), '--verifiers', '0'],
                                  stdout=out, stderr=subprocess.STDOUT, timeout=30).returncode
        self.assertEqual(code, 1)
        with open(log) as f:
            self.assertIn(':%d' % self.board.port, f.read())
        self.assertEqual(self.board.json('/api/today')[0], 200)


if __name__ == '__main__':
    unittest.main()
