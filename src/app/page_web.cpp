// The game's calls into the page (src/app/page.h): each calls a method of the
// page's `Module.fromGame`, when the page defines it. Bytes and strings are
// copied out of the WebAssembly memory before the page sees them, so what the
// page keeps stays valid when the memory grows.
#include <emscripten.h>

#include "app/page.h"

// clang-format off
// 1 when the page has the method (its own fault while running it included).
EM_JS(int, call_page, (const char* method, const char* text, const char* text2, const char* text3,
                       const uint8_t* bytes, int32_t size, double a, double b), {
  const page = Module['fromGame'];
  const name = UTF8ToString(method);
  if (!page || typeof page[name] !== 'function') return 0;
  const copy = bytes ? HEAPU8.slice(bytes, bytes + size) : null;
  const string = text ? UTF8ToString(text) : null;
  const string2 = text2 ? UTF8ToString(text2) : null;
  const string3 = text3 ? UTF8ToString(text3) : null;
  // The page's faults are its own: they never stop the game's frame.
  try {
    if (name === 'ready') page.ready();
    else if (name === 'startFailed') page.startFailed(string);
    else if (name === 'replayRefused') page.replayRefused(string);
    else if (name === 'runEnded') page.runEnded(copy, a, b);
    else if (name === 'fileWritten') page.fileWritten(string);
    else if (name === 'replayEnded') page.replayEnded(a !== 0, string);
    else if (name === 'askName') page.askName();
    else if (name === 'boardRun') page.boardRun(string, string2, string3, a, b);
  } catch (error) {
    console.error('the page failed in ' + name + ': ' + (error && error.stack || error));
  }
  return 1;
});
// clang-format on

void page_game_ready() { call_page("ready", nullptr, nullptr, nullptr, nullptr, 0, 0, 0); }

void page_start_failed(const std::string& reason) {
  call_page("startFailed", reason.c_str(), nullptr, nullptr, nullptr, 0, 0, 0);
}

void page_replay_refused(const std::string& reason) {
  call_page("replayRefused", reason.c_str(), nullptr, nullptr, nullptr, 0, 0, 0);
}

void page_run_ended(const std::string& replay, float distance, float record) {
  call_page("runEnded", nullptr, nullptr, nullptr, reinterpret_cast<const uint8_t*>(replay.data()),
            int32_t(replay.size()), distance, record);
}

void page_file_written(const std::string& path) {
  call_page("fileWritten", path.c_str(), nullptr, nullptr, nullptr, 0, 0, 0);
}

void page_replay_ended(bool asRecorded, const std::string& line) {
  call_page("replayEnded", line.c_str(), nullptr, nullptr, nullptr, 0, asRecorded ? 1 : 0, 0);
}

bool page_ask_player_name() { return call_page("askName", nullptr, nullptr, nullptr, nullptr, 0, 0, 0) != 0; }

void page_board_run(const std::string& status, const std::string& id, const std::string& line, int64_t rank,
                    int64_t of) {
  call_page("boardRun", status.c_str(), id.c_str(), line.c_str(), nullptr, 0, double(rank), double(of));
}
