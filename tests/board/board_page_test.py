"""The board's page in headless Chromium: it lists a verified run, a hostile
name shows as text and makes no element, and "watch" leads to
/play/#board-run=ID, where a page served with the board's isolation headers
finds the run's replay from that short link."""
import html.parser
import os
import shutil
import subprocess
import tempfile
import unittest

from board_process import Board, golden

CHROMIUM = shutil.which('chromium') or shutil.which('chromium-browser')
HOSTILE = '<b onclick=x>"&'

# Stands in for the browser game: does what the game's page does with a
# board link (reads the id from the address, fetches the replay) and writes
# what it found into the page.
PLAY_PAGE = '''<!doctype html><html><body><pre id="out">waiting</pre><script>
const id = new URLSearchParams(location.hash.slice(1)).get('board-run');
Promise.all([fetch('board.json').then(r => r.json()), fetch('/api/runs/' + id + '/replay')])
  .then(([board, r]) => r.arrayBuffer().then(b => {
    document.getElementById('out').textContent =
      'run=' + id + ' bytes=' + b.byteLength + ' isolated=' + self.crossOriginIsolated + ' board=' + board.board;
  }));
</script></body></html>'''


class Dom(html.parser.HTMLParser):
    """The elements and the text of the player cells of a dumped page."""

    def __init__(self):
        super().__init__()
        self.tags, self.players, self.links, self.pre = [], [], [], ''
        self._in = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append((tag, attrs))
        if tag == 'a':
            self.links.append((attrs.get('href'), None))
            self._in = 'a'
        elif tag == 'td' and attrs.get('class') == 'player':
            self.players.append('')
            self._in = 'player'
        elif tag == 'pre':
            self._in = 'pre'

    def handle_endtag(self, tag):
        self._in = None

    def handle_data(self, data):
        if self._in == 'player':
            self.players[-1] += data
        elif self._in == 'a':
            href, text = self.links[-1]
            self.links[-1] = (href, (text or '') + data)
        elif self._in == 'pre':
            self.pre += data


def dump_dom(url, profile):
    out = subprocess.run(
        [CHROMIUM, '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--user-data-dir=' + profile, '--virtual-time-budget=5000', '--dump-dom', url],
        capture_output=True, timeout=90)
    dom = Dom()
    dom.feed(out.stdout.decode('utf-8', 'replace'))
    return dom


@unittest.skipUnless(CHROMIUM, 'no Chromium')
class BoardPage(unittest.TestCase):
    def test_the_board_lists_a_run_escapes_its_name_and_links_to_watch_it(self):
        with tempfile.TemporaryDirectory() as folder:
            site = os.path.join(folder, 'site')
            os.mkdir(site)
            with open(os.path.join(site, 'index.html'), 'w') as f:
                f.write(PLAY_PAGE)
            body = golden('walkers')
            board = Board(folder, '--site', site)
            try:
                status, answer = board.submit(body, HOSTILE, '0123456789abcdef0123456789abcdef')
                self.assertEqual(status, 202)
                run_id = answer['id']
                self.assertEqual(board.wait_verified([run_id]), set())

                dom = dump_dom(board.url('/'), os.path.join(folder, 'profile1'))
                self.assertEqual(dom.players, [HOSTILE])
                self.assertNotIn('b', [tag for tag, _ in dom.tags], 'the name made an element')
                self.assertFalse([a for _, a in dom.tags if 'onclick' in a])
                self.assertNotIn('script', [tag for tag, _ in dom.tags])
                watch = [href for href, text in dom.links if text == 'watch']
                self.assertEqual(watch, ['/play/#board-run=' + run_id])
                download = [href for href, text in dom.links if text == 'download']
                self.assertEqual(download, ['/api/runs/%s/replay' % run_id])

                play = dump_dom(board.url(watch[0]), os.path.join(folder, 'profile2'))
                self.assertEqual(play.pre, 'run=%s bytes=%d isolated=true board=/' % (run_id, len(body)))
            finally:
                board.stop()


if __name__ == '__main__':
    unittest.main()
