"""The board server's front page in headless Chromium: it lists a verified run, a hostile
name shows as text and makes no element, and "watch" leads to
/play/#board-run=ID, where a page served with the board's isolation headers
finds the run's replay from that short link. The page tells a newcomer what
the game is, how to play on this board and where its API is; without the
browser build it offers no link into it."""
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
        self.tags, self.players, self.links, self.pre, self.text = [], [], [], '', ''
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
        self.text += data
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
class FrontPage(unittest.TestCase):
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


    def test_the_front_page_says_what_the_game_is_how_to_play_here_and_where_the_api_is(self):
        with tempfile.TemporaryDirectory() as folder:
            site = os.path.join(folder, 'site')
            os.mkdir(site)
            with open(os.path.join(site, 'index.html'), 'w') as f:
                f.write(PLAY_PAGE)
            for served in (False, True):
                with self.subTest(site=served):
                    os.mkdir(os.path.join(folder, 'board%d' % served))
                    board = Board(os.path.join(folder, 'board%d' % served), *(['--site', site] if served else []))
                    try:
                        status, answer = board.submit(golden('walkers'), 'Ada', '0123456789abcdef0123456789abcdef')
                        self.assertEqual(status, 202)
                        self.assertEqual(board.wait_verified([answer['id']]), set())
                        dom = dump_dom(board.url('/'), os.path.join(folder, 'profile%d' % served))
                        text = ' '.join(dom.text.split())
                        self.assertIn('Ostrel is a small action game', text)
                        self.assertIn('ostrel --daily --board ' + board.url(''), text)
                        hrefs = [href for href, _ in dom.links]
                        for api in ('/api/today', '/api/boards/open'):
                            self.assertIn(api, hrefs)
                        self.assertIn('/api/runs/%s/replay' % answer['id'], hrefs)  # download, always
                        into_game = [href for href in hrefs if href.startswith('/play/')]
                        if served:
                            self.assertEqual(into_game, ['/play/', '/play/#board-run=' + answer['id']])
                            self.assertIn('Play in the browser', [t for _, t in dom.links])
                        else:
                            self.assertEqual(into_game, [])  # each would be a bare "not found"
                            self.assertNotIn('Play in the browser', text)
                        run = dump_dom(board.url('/runs/' + answer['id']), os.path.join(folder, 'run%d' % served))
                        self.assertEqual([h for h, _ in run.links if h.startswith('/play/')],
                                         ['/play/#board-run=' + answer['id']] if served else [])
                    finally:
                        board.stop()


if __name__ == '__main__':
    unittest.main()
