"""Kill -9 of the board in the middle of a burst of submissions: after a
restart every run that got a 202 is there exactly once and gets verified."""
import os
import sqlite3
import tempfile
import threading
import time
import unittest

from board_process import Board, golden

SENDERS = 4
PER_SENDER = 40


class KillInABurst(unittest.TestCase):
    def test_every_acknowledged_run_survives_once_and_is_verified(self):
        with tempfile.TemporaryDirectory() as folder:
            body = golden('walkers')
            board = Board(folder, '--verifiers', '1', '--address-rate', '100000', '--key-rate', '100000')
            acknowledged = {}  # id -> (player, key)
            lock = threading.Lock()
            stop = threading.Event()

            def send(sender):
                for i in range(PER_SENDER):
                    if stop.is_set():
                        return
                    player = 'p%d-%d' % (sender, i)
                    key = '%08x' % sender + '%024x' % i
                    try:
                        status, answer = board.submit(body, player, key, timeout=5)
                    except OSError:
                        return  # the server is gone: this one was never acknowledged
                    if status == 202:
                        with lock:
                            acknowledged[answer['id']] = (player, key)

            threads = [threading.Thread(target=send, args=(s,)) for s in range(SENDERS)]
            for t in threads:
                t.start()
            while len(acknowledged) < SENDERS * PER_SENDER // 3:
                time.sleep(0.005)
            board.kill()
            stop.set()
            for t in threads:
                t.join()
            self.assertGreater(len(acknowledged), 0)
            self.assertLess(len(acknowledged), SENDERS * PER_SENDER, 'the kill came after the burst')

            with sqlite3.connect(board.database) as db:
                rows = dict(db.execute('SELECT id, count(*) FROM runs GROUP BY id').fetchall())
                pending = db.execute("SELECT count(*) FROM runs WHERE status = 'pending'").fetchone()[0]
            for run_id in acknowledged:
                self.assertEqual(rows.get(run_id), 1, run_id)
            self.assertGreater(pending, 0, 'nothing was left to verify after the kill')

            again = Board(folder, '--verifiers', '2', '--address-rate', '100000', '--key-rate', '100000')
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
                with sqlite3.connect(again.database) as db:
                    runs = db.execute('SELECT count(*), count(DISTINCT id) FROM runs').fetchone()
                    verified = db.execute("SELECT count(*) FROM runs WHERE status = 'verified'").fetchone()[0]
                self.assertEqual(runs[0], runs[1])
                self.assertEqual(verified, runs[0])
                self.assertEqual(board_json['total'], runs[0])  # one player a run
            finally:
                again.stop()
                board.stop()


if __name__ == '__main__':
    unittest.main()
