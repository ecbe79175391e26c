#!/usr/bin/env python3
"""`ostrel-board admin` as an operator runs it: the real program against the
database of a real server that keeps serving beside it. On SQLite, or on
PostgreSQL when ctest names its throwaway server (OSTREL_BOARD_PG_URL_FILE).

A hidden run leaves the board and its replay answers 410; a banned player's
next submission is refused with 403 and the reason; the log says who did what
and why; `pending` and `rejected` list the queue and the refusals.
"""
import calendar
import json
import os
import sqlite3
import subprocess
import tarfile
import tempfile
import time
import unittest

from board_process import BOARD_EXE, Board, golden

KEY_A = '0123456789abcdef0123456789abcdef'
KEY_B = 'fedcba9876543210fedcba9876543210'


def psql(url, sql):
    return subprocess.run(['psql', '-qAtX', '-v', 'ON_ERROR_STOP=1', url, '-c', sql],
                          check=True, capture_output=True, text=True).stdout.strip()


class Admin(unittest.TestCase):
    def setUp(self):
        if not BOARD_EXE:
            self.skipTest('run through ctest: OSTREL_BOARD_EXE')
        self.folder = tempfile.mkdtemp(prefix='ostrel-admin.')
        self.database = None
        url_file = os.environ.get('OSTREL_BOARD_PG_URL_FILE')
        if url_file:
            with open(url_file) as f:
                server = f.read().strip()
            name = 'admin_%d' % os.getpid()
            psql(server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
            psql(server, 'CREATE DATABASE %s' % name)
            self.addCleanup(psql, server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
            self.database = server.rsplit('/', 1)[0] + '/' + name
        self.board = Board(self.folder, '--verifiers', '1', database=self.database)
        self.addCleanup(self.board.stop)

    def admin(self, *args):
        done = subprocess.run([BOARD_EXE, 'admin', '--database', self.board.database, *args],
                              capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout, done.stderr

    def open_players(self):
        status, page = self.board.json('/api/boards/open')
        self.assertEqual(status, 200)
        return [e['player'] for e in page['entries']]

    def wait_for_players(self, players):
        """The server keeps a ranking page up to a second: wait that out, no longer."""
        deadline = time.time() + 5
        while self.open_players() != players and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.open_players(), players)

    def test_an_operator_hides_a_run_bans_a_player_and_reads_the_log(self):
        _, ada = self.board.submit(golden('walkers'), 'Ada', KEY_A)
        _, bob = self.board.submit(golden('ground'), 'Bob', KEY_B)
        _, slow = self.board.submit(golden('speeds'), 'Bob', KEY_B)
        self.assertEqual(self.board.wait_verified([ada['id'], bob['id'], slow['id']]), set())
        self.assertEqual(self.open_players(), ['Ada', 'Bob'])

        code, out, err = self.admin('pending')
        self.assertEqual((code, err), (0, ''))
        self.assertIn('0 waiting', out)
        code, out, _ = self.admin('rejected')
        self.assertEqual(code, 0)
        self.assertIn(slow['id'], out)
        self.assertIn('slow motion', out)
        _, out, _ = self.admin('rejected', '--day', '2000-01-01')
        self.assertIn('0 rejected', out)

        code, out, err = self.admin('hide-run', ada['id'], '--by', 'ana', '--reason', 'a replay edited by hand')
        self.assertEqual((code, err), (0, ''), out)
        self.wait_for_players(['Bob'])
        status, run = self.board.json('/api/runs/' + ada['id'])
        self.assertEqual((run['status'], run['reason']), ('hidden', 'a replay edited by hand'))
        status, _, body = self.board.request('/api/runs/%s/replay' % ada['id'])
        self.assertEqual(status, 410)
        self.assertNotIn(ada['id'].encode(), self.board.request('/')[2])

        code, _, err = self.admin('ban-player', 'bob', '--by', 'ana', '--reason', 'cheating')
        self.assertEqual((code, err), (0, ''))
        self.wait_for_players([])
        status, answer = self.board.submit(golden('daily'), 'Bob', KEY_B)
        self.assertEqual((status, answer['error']), (403, 'this player is banned: cheating'))

        code, out, _ = self.admin('log')
        self.assertEqual(code, 0)
        lines = out.splitlines()
        self.assertEqual(len(lines), 2)
        self.assertRegex(lines[0], r'^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  ana +ban-player +bob  \(cheating\)$')
        self.assertIn('hide-run', lines[1])

        code, _, _ = self.admin('show-run', ada['id'], '--by', 'ana')
        self.assertEqual(code, 0)
        self.wait_for_players(['Ada'])

    def test_a_backup_is_restored_and_served(self):
        _, ada = self.board.submit(golden('walkers'), 'Ada', KEY_A)
        _, bob = self.board.submit(golden('ground'), 'Bob', KEY_B)
        self.assertEqual(self.board.wait_verified([ada['id'], bob['id']]), set())
        if self.database:
            # PostgreSQL: the README's recipe, pg_dump and pg_restore, while the board serves.
            dump = os.path.join(self.folder, 'board.dump')
            subprocess.run(['pg_dump', '-Fc', '-f', dump, self.database], check=True)
            server = self.database.rsplit('/', 1)[0]
            name = 'restored_%d' % os.getpid()
            psql(server + '/postgres', 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
            psql(server + '/postgres', 'CREATE DATABASE %s' % name)
            self.addCleanup(psql, server + '/postgres', 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
            subprocess.run(['pg_restore', '--no-owner', '-d', server + '/' + name, dump], check=True)
            restored_db = server + '/' + name
        else:
            restored_db = os.path.join(self.folder, 'copy.sqlite')
            code, _, err = self.admin('backup', restored_db)
            self.assertEqual((code, err), (0, ''))
            code, _, err = self.admin('backup', restored_db)
            self.assertEqual(code, 2)  # never over a file
            self.assertIn('exists', err)
        restored = Board(self.folder, '--verifiers', '1', database=restored_db)
        self.addCleanup(restored.stop)
        for path in ('/api/boards/open', '/api/runs/' + ada['id'], '/api/runs/%s/replay' % bob['id']):
            with self.subTest(path=path):
                self.assertEqual(restored.request(path)[::2], self.board.request(path)[::2])
        self.assertEqual(restored.request('/api/runs/%s/replay' % bob['id'])[2], golden('ground'))

    def test_an_export_holds_the_days_runs_and_the_game_verifies_each(self):
        _, ada = self.board.submit(golden('walkers'), 'Ada', KEY_A)
        _, bob = self.board.submit(golden('ground'), 'Bob', KEY_B)
        _, slow = self.board.submit(golden('speeds'), 'Bob', KEY_B)  # rejected: not exported
        self.assertEqual(self.board.wait_verified([ada['id'], bob['id'], slow['id']]), set())
        today = time.strftime('%Y-%m-%d', time.gmtime())
        archive = os.path.join(self.folder, 'export.tar')
        code, out, err = self.admin('export', '--day', today, archive)
        self.assertEqual((code, err), (0, ''))
        self.assertIn('2 runs', out)
        with tarfile.open(archive) as tar:
            names = tar.getnames()
            rows = [json.loads(line) for line in tar.extractfile('runs.jsonl').read().decode().splitlines()]
            self.assertEqual([r['id'] for r in rows], [ada['id'], bob['id']])
            self.assertEqual(sorted(names), sorted(['runs.jsonl', ada['id'] + '.replay', bob['id'] + '.replay']))
            self.assertEqual(tar.extractfile(ada['id'] + '.replay').read(), golden('walkers'))
            tar.extractall(self.folder)
        self.assertEqual((rows[0]['player'], rows[0]['board'], rows[0]['replay']), ('Ada', 'open', ada['id'] + '.replay'))
        game = os.environ.get('OSTREL_GAME_EXE')
        if not game:
            self.skipTest('the game itself (OSTREL_GAME_EXE) checks the replays; not built here')
        for row in rows:
            done = subprocess.run([game, '--verify-replay', os.path.join(self.folder, row['replay'])],
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn('replay ok', done.stdout)
        _, _, err = self.admin('export', '--day', today, archive)
        self.assertIn('exists', err)  # never over a file

    def test_a_command_that_cannot_apply_or_is_mistyped_says_why(self):
        cases = [
            (('hide-run', 'nosuchrun', '--reason', 'x'), 1, 'no run nosuchrun'),
            (('ban-player', 'Nobody', '--reason', 'x'), 1, 'nobody holds the name Nobody'),
            (('hide-run', 'abc'), 2, 'hide-run needs --reason'),
            (('rename-player', 'Ada'), 2, 'rename-player takes 2 argument(s)'),
            (('rename-player', 'Ada', 'x' * 40, '--reason', 'x'), 2, 'the new name'),
            (('launch',), 2, 'unknown command launch'),
        ]
        for args, code, why in cases:
            with self.subTest(args=args):
                got, _, err = self.admin(*args)
                self.assertEqual(got, code, err)
                self.assertIn(why, err)
        self.assertEqual(self.admin('log')[1], '')

    def sql(self, statement):
        """One statement on the served database, beside the server."""
        if self.database:
            psql(self.database, statement)
            return
        with sqlite3.connect(self.board.database) as db:
            db.execute(statement)
        db.close()

    def test_migrations_lists_each_step_with_the_time_it_ran(self):
        # The server migrated its fresh database as it started: now, each step.
        started = time.time()
        code, out, err = self.admin('migrations')
        self.assertEqual((code, err), (0, ''))
        lines = out.splitlines()
        self.assertGreaterEqual(len(lines), 3)
        for number, line in enumerate(lines, 1):
            fields = line.split(None, 3)
            self.assertEqual(int(fields[0]), number, line)
            ran = calendar.timegm(time.strptime(fields[1] + ' ' + fields[2], '%Y-%m-%d %H:%M:%S'))
            self.assertLess(abs(ran - started), 120, line)
        self.assertIn('copy prints', lines[2])
        # A step an earlier SQLite server ran, which noted no time.
        self.sql('UPDATE schema_migrations SET applied_ms = 0 WHERE number = 2')
        _, out, _ = self.admin('migrations')
        self.assertEqual([line.split()[1] == 'unknown' for line in out.splitlines()],
                         [number == 2 for number in range(1, len(lines) + 1)])

    def test_a_database_no_server_has_migrated_is_refused(self):
        if self.database:
            self.skipTest('the SQLite case shows it')
        empty = os.path.join(self.folder, 'empty.sqlite')
        open(empty, 'wb').close()
        done = subprocess.run([BOARD_EXE, 'admin', '--database', empty, 'log'], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("start this version's server on it once", done.stderr)


if __name__ == '__main__':
    unittest.main()
