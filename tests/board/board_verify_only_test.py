"""ostrel-board --verify-only beside a server that verifies nothing itself:
the server stores and answers, the other process verifies, on one database."""
import subprocess
import tempfile
import unittest

from board_process import BOARD_EXE, Board, golden


class VerifyOnly(unittest.TestCase):
    def test_a_verify_only_process_verifies_the_servers_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            server = Board(folder, '--verifiers', '0')
            verifier = None
            try:
                ids = []
                for n, name in enumerate(['walkers', 'speeds', 'ground']):
                    status, answer = server.submit(golden(name), 'p%d' % n, '%032x' % (n + 1))
                    self.assertEqual(status, 202)
                    ids.append(answer['id'])
                self.assertEqual(server.wait_verified(ids, seconds=2), set(ids), 'the server verified by itself')
                verifier = subprocess.Popen([BOARD_EXE, '--verify-only', '--verifiers', '1',
                                             '--database', server.database],
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertEqual(server.wait_verified(ids, seconds=60), set())
                statuses = [server.json('/api/runs/' + i)[1]['status'] for i in ids]
                self.assertEqual(statuses, ['verified', 'rejected', 'verified'])
                self.assertEqual(server.json('/api/boards/open')[1]['total'], 2)
                verifier.terminate()
                out, _ = verifier.communicate(timeout=20)
                self.assertEqual(verifier.returncode, 0)
                self.assertIn(b'stopped (2 verified, 1 rejected)', out)
            finally:
                if verifier and verifier.poll() is None:
                    verifier.kill()
                    verifier.wait()
                server.stop()

    def test_bad_options_are_refused(self):
        for args in (['--verify-only', '--verifiers', '0'], ['--port', 'x'], ['--nonsense']):
            out = subprocess.run([BOARD_EXE, *args], capture_output=True, timeout=30)
            self.assertEqual(out.returncode, 2, args)
            self.assertIn(b'ostrel-board:', out.stderr)


if __name__ == '__main__':
    unittest.main()
