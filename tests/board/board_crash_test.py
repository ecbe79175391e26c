"""Kill -9 of the board in the middle of a burst of submissions from many
clients at once (so that they are committed in groups): after a restart
every run that got a 202 is there exactly once, its name held by its key,
and gets verified; no run is there without its name's claim, and none that
was refused.

On SQLite in a scratch folder; on PostgreSQL instead when run with the
throwaway server of tests/board/pg_server.sh (OSTREL_BOARD_PG_URL_FILE)."""
import os
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

from board_process import Board, golden

# Senders in pairs: the two of a pair race for each name with keys of their
# own, so groups mix new players, claims that win and claims that lose.
SENDERS = 32
PER_SENDER = 8


def query(database, sql):
    """The rows of one query, on either engine (each value as text)."""
    if database.startswith('postgresql://'):
        out = subprocess.run(['psql', '-qAtX', '-F', '|', '-v', 'ON_ERROR_STOP=1', database, '-c', sql],
                             check=True, capture_output=True, text=True).stdout
        return [tuple(line.split('|')) for line in out.splitlines()]
    with sqlite3.connect(database) as db:
        return [tuple(str(v) for v in row) for row in db.execute(sql).fetchall()]


def postgresql_database(test):
    """A fresh database on the throwaway server, or None to use SQLite."""
    url_file = os.environ.get('OSTREL_BOARD_PG_URL_FILE')
    if not url_file:
        return None
    with open(url_file) as f:
        server = f.read().strip()
    name = 'crash_%d' % os.getpid()
    query(server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
    query(server, 'CREATE DATABASE %s' % name)
    test.addCleanup(query, server, 'DROP DATABASE IF EXISTS %s WITH (FORCE)' % name)
    return server.rsplit('/', 1)[0] + '/' + name


class KillInABurst(unittest.TestCase):
    def test_every_acknowledged_run_survives_once_and_is_verified(self):
        database = postgresql_database(self)
        with tempfile.TemporaryDirectory() as folder:
            body = golden('walkers')
            board = Board(folder, '--verifiers', '1', '--address-rate', '100000', '--key-rate', '100000',
                          '--http-threads', str(SENDERS), database=database)
            acknowledged = {}  # id -> (player, key)
            refused = []  # (player, key) answered 403: the name is the other sender's
            lock = threading.Lock()
            stop = threading.Event()

            def send(sender):
                for i in range(PER_SENDER):
                    if stop.is_set():
                        return
                    player = 'p%d-%d' % (sender // 2, i)
                    key = '%08x' % sender + '%024x' % i
                    try:
                        status, answer = board.submit(body, player, key, timeout=10)
                    except OSError:
                        return  # the server is gone: this one was never acknowledged
                    with lock:
                        if status == 202:
                            acknowledged[answer['id']] = (player, key)
                        elif status == 403:
                            refused.append((player, key))

            threads = [threading.Thread(target=send, args=(s,)) for s in range(SENDERS)]
            for t in threads:
                t.start()
            names = SENDERS // 2 * PER_SENDER  # at most one run acknowledged a name
            while len(acknowledged) < names // 3:
                time.sleep(0.005)
            board.kill()
            stop.set()
            for t in threads:
                t.join()
            self.assertGreater(len(acknowledged), 0)
            self.assertLess(len(acknowledged), names, 'the kill came after the burst')

            rows = dict(query(board.database, 'SELECT id, count(*) FROM runs GROUP BY id'))
            pending = int(query(board.database, "SELECT count(*) FROM runs WHERE status = 'pending'")[0][0])
            for run_id in acknowledged:
                self.assertEqual(rows.get(run_id), '1', run_id)
            self.assertGreater(pending, 0, 'nothing was left to verify after the kill')
            # Each run with its name's claim (committed together), by its key;
            # a refused submission left no run.
            claimed = {run_id for (run_id,) in query(
                board.database, 'SELECT r.id FROM runs r JOIN players p ON p.name_key = lower(r.player) '
                'AND p.key_hash = r.key_hash')}
            self.assertEqual(claimed, set(rows))
            unused_claims = query(board.database, 'SELECT p.name FROM players p WHERE NOT EXISTS ('
                                  'SELECT 1 FROM runs r WHERE lower(r.player) = p.name_key AND r.key_hash = p.key_hash)')
            self.assertEqual(unused_claims, [], 'a name claimed without its run')
            players = [player for (player, _) in acknowledged.values()]
            self.assertEqual(len(players), len(set(players)), 'a name acknowledged for two keys')
            lost_races = {player for (player, _) in refused}
            self.assertGreater(len(lost_races), 0, 'no two senders raced for a name')
            runs_of = dict(query(board.database, 'SELECT player, count(*) FROM runs GROUP BY player'))
            for player in lost_races:
                self.assertEqual(runs_of.get(player), '1', player)
            # The kept queue length agrees with the runs after the kill.
            kept = query(board.database, 'SELECT sum(runs) FROM queue_length')[0][0]
            self.assertEqual(int(kept), pending)

            if database:
                # The killed server's verifier may hold a claim on a run. On a
                # shared database nobody can tell a dead holder from a slow
                # one, so the run waits for the claim's lease (5 minutes) to
                # end: let those minutes pass.
                query(database, "UPDATE runs SET claim_until = 0 WHERE status = 'pending'")
            again = Board(folder, '--verifiers', '2', '--address-rate', '100000', '--key-rate', '100000',
                          database=database)
            try:
                self.assertEqual(again.wait_verified(acknowledged), set())
                for run_id in acknowledged:
                    status, run = again.json('/api/runs/' + run_id)
                    self.assertEqual(run['status'], 'verified', run)
                # A client resending after the lost answer gets the same id, and no second run.
                run_id, (player, key) = next(iter(acknowledged.items()))
                status, answer = again.submit(body, player, key)
                self.assertEqual((status, answer['id']), (202, run_id))
                status, board_json = again.json('/api/boards/open?limit=100')
                runs = query(again.database, 'SELECT count(*), count(DISTINCT id) FROM runs')[0]
                verified = query(again.database, "SELECT count(*) FROM runs WHERE status = 'verified'")[0][0]
                self.assertEqual(runs[0], runs[1])
                self.assertEqual(verified, runs[0])
                self.assertEqual(board_json['total'], int(runs[0]))  # one player a run
            finally:
                again.stop()
                board.stop()


if __name__ == '__main__':
    unittest.main()
