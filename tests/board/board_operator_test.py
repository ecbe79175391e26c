#!/usr/bin/env python3
"""What the operator of a public board reads, from the real program: /healthz,
/metrics checked by Prometheus's own `promtool check metrics` (with a counter
that moves with a submission, and readable only from --metrics-from), and the
access log on standard output. On SQLite, or on PostgreSQL when ctest names its
throwaway server (OSTREL_BOARD_PG_URL_FILE); there a dropped database also
turns /healthz to 503.
"""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from board_process import BOARD_EXE, Board, golden

KEY_A = '0123456789abcdef0123456789abcdef'
KEY_B = 'fedcba9876543210fedcba9876543210'


def psql(url, sql):
    return subprocess.run(['psql', '-qAtX', '-v', 'ON_ERROR_STOP=1', url, '-c', sql],
                          check=True, capture_output=True, text=True).stdout.strip()


def sample(metrics, name, labels=''):
    """The value of one series in a text exposition (None when absent)."""
    pattern = re.escape(name) + (r'\{' + re.escape(labels) + r'\}' if labels else '') + r' (\S+)$'
    for line in metrics.splitlines():
        m = re.match(pattern, line)
        if m:
            return float(m.group(1))
    return None


class Operator(unittest.TestCase):
    def setUp(self):
        if not BOARD_EXE:
            self.skipTest('run through ctest: OSTREL_BOARD_EXE')
        self.folder = tempfile.mkdtemp(prefix='ostrel-operator.')
        self.server = None
        self.database = None
        url_file = os.environ.get('OSTREL_BOARD_PG_URL_FILE')
        if url_file:
            with open(url_file) as f:
                self.server = f.read().strip()
            self.name = 'operator_%d' % os.getpid()
            psql(self.server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % self.name)
            psql(self.server, 'CREATE DATABASE %s' % self.name)
            self.addCleanup(psql, self.server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % self.name)
            self.database = self.server.rsplit('/', 1)[0] + '/' + self.name

    def start(self, *args):
        board = Board(self.folder, '--verifiers', '1', *args, database=self.database)
        self.addCleanup(board.stop)
        return board

    def log_of(self, board, until):
        """The board's standard output once `until` (a regex) is in it: a
        request's line is written just after its answer, so it may lag."""
        deadline = time.time() + 10
        while True:
            with open(os.path.join(self.folder, 'board-%d.log' % board.port)) as f:
                log = f.read()
            if re.search(until, log) or time.time() > deadline:
                return log
            time.sleep(0.05)

    def metrics(self, board, headers=None):
        status, _, body = board.request('/metrics', headers=headers)
        return status, body.decode()

    def test_metrics_pass_promtool_and_count_a_submission(self):
        board = self.start()
        status, before = self.metrics(board)
        self.assertEqual(status, 200)
        self.assertEqual(sample(before, 'ostrel_board_submissions_total', 'outcome="accepted"'), 0)
        _, run = board.submit(golden('walkers'), 'Ada', KEY_A)
        self.assertEqual(board.wait_verified([run['id']]), set())
        board.submit(b'not a replay at all', 'Ada', KEY_A)
        _, after = self.metrics(board)
        self.assertEqual(sample(after, 'ostrel_board_submissions_total', 'outcome="accepted"'), 1)
        self.assertEqual(sample(after, 'ostrel_board_submissions_total', 'outcome="refused"'), 1)
        self.assertEqual(sample(after, 'ostrel_board_verifications_total', 'outcome="verified",reason=""'), 1)
        self.assertEqual(sample(after, 'ostrel_board_verification_duration_seconds_count'), 1)
        self.assertEqual(sample(after, 'ostrel_board_runs_pending'), 0)
        self.assertEqual(
            sample(after, 'ostrel_board_http_requests_total', 'route="submit",method="POST",status="202"'), 1)
        promtool = shutil.which('promtool')
        self.assertIsNotNone(promtool, 'promtool (Debian prometheus, scripts/install-deps.sh --test)')
        check = subprocess.run([promtool, 'check', 'metrics'], input=after, capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_metrics_answer_only_the_addresses_named(self):
        # Behind a proxy on this machine, the public's requests come from
        # 127.0.0.1 too: the address that counts is the one the proxy names.
        board = self.start('--trusted-proxy', '127.0.0.1', '--metrics-from', '127.0.0.1,10.0.0.7')
        cases = [({}, 200), ({'X-Forwarded-For': '203.0.113.9'}, 403), ({'X-Forwarded-For': '10.0.0.7'}, 200)]
        for headers, want in cases:
            with self.subTest(headers=headers):
                self.assertEqual(self.metrics(board, headers)[0], want)
        other = self.start('--metrics-from', '10.0.0.7')
        self.assertEqual(self.metrics(other)[0], 403)

    def test_the_access_log_has_a_line_per_request_and_per_verification(self):
        board = self.start()
        _, run = board.submit(golden('walkers'), 'Ada', KEY_A)
        self.assertEqual(board.wait_verified([run['id']]), set())
        board.request('/api/boards/open?limit=5')
        board.request('/no%0Asuch')  # a line feed: refused at the door, before the routes
        board.request('/no%20such%22')  # decoded to a space and a quote
        log = self.log_of(board, r'GET /no%20such%22 404 .*\n')
        stamp = r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z'
        self.assertRegex(log, stamp + r' 127\.0\.0\.1 POST /api/runs 202 \d+\.\dms \d+B\n')
        self.assertRegex(log, stamp + r' 127\.0\.0\.1 GET /api/boards/open 200 \d+\.\dms \d+B\n')
        self.assertRegex(log, stamp + r' verify %s verified "" \d+\.\dms\n' % run['id'])
        self.assertRegex(log, r' GET /no%20such%22 404 ')  # one line, whatever the path holds
        self.assertRegex(log, stamp + r' 127\.0\.0\.1 - - 400 ')  # the door's refusals are logged too
        self.assertNotIn('sectionCount', log)

        quiet = self.start('--quiet')
        _, run = quiet.submit(golden('ground'), 'Bob', KEY_B)
        self.assertEqual(quiet.wait_verified([run['id']]), set())
        quiet.request('/api/boards/open')  # answered after the run's verification, and not logged
        log = self.log_of(quiet, 'verify ' + run['id'])
        self.assertNotIn('POST /api/runs', log)
        self.assertIn('verify %s verified' % run['id'], log)

    def test_health_follows_the_database(self):
        board = self.start()
        status, _, body = board.request('/healthz')
        self.assertEqual((status, body), (200, b'ok\n'))
        if not self.database:
            self.skipTest('a lost database is shown on PostgreSQL')
        psql(self.server, 'DROP DATABASE %s WITH (FORCE)' % self.name)
        status, _, body = board.request('/healthz')
        self.assertEqual(status, 503)
        self.assertTrue(body.startswith(b'unhealthy: '), body)
        _, text = self.metrics(board)
        self.assertGreaterEqual(sample(text, 'ostrel_board_database_errors_total'), 1)


if __name__ == '__main__':
    unittest.main()
