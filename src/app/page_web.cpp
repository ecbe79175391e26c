// The game's calls into the page (src/app/page.h): each calls a method of the
// page's `Module.fromGame`, when the page defines it. Bytes and strings are
// copied out of the WebAssembly memory before the page sees them, so what the
// page keeps stays valid when the memory grows.
#include <emscripten.h>

#include "app/page.h"

// clang-format off
EM_JS(void, call_page, (const char* method, const char* text, const uint8_t* bytes, int32_t size, double a, double b), {
  const page = Module['fromGame'];
  const name = UTF8ToString(method);
  if (!page || typeof page[name] !== 'function') return;
  const copy = bytes ? HEAPU8.slice(bytes, bytes + size) : null;
  const string = text ? UTF8ToString(text) : null;
  // The page's faults are its own: they never stop the game's frame.
  try {
    if (name === 'ready') page.ready();
    else if (name === 'startFailed') page.startFailed(string);
    else if (name === 'replayRefused') page.replayRefused(string);
    else if (name === 'runEnded') page.runEnded(copy, a, b);
    else if (name === 'fileWritten') page.fileWritten(string);
    else if (name === 'replayEnded') page.replayEnded(a !== 0, string);
  } catch (error) {
    console.error('the page failed in ' + name + ': ' + (error && error.stack || error));
  }
});
// clang-format on

void page_game_ready() { call_page("ready", nullptr, nullptr, 0, 0, 0); }

void page_start_failed(const std::string& reason) { call_page("startFailed", reason.c_str(), nullptr, 0, 0, 0); }

void page_replay_refused(const std::string& reason) { call_page("replayRefused", reason.c_str(), nullptr, 0, 0, 0); }

void page_run_ended(const std::string& replay, float distance, float record) {
  call_page("runEnded", nullptr, reinterpret_cast<const uint8_t*>(replay.data()), int32_t(replay.size()), distance,
            record);
}

void page_file_written(const std::string& path) { call_page("fileWritten", path.c_str(), nullptr, 0, 0, 0); }

void page_replay_ended(bool asRecorded, const std::string& line) {
  call_page("replayEnded", line.c_str(), nullptr, 0, asRecorded ? 1 : 0, 0);
}
