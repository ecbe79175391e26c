// The page around the browser build (web/page.js) and the game: every call
// between them, in both directions. The page learns the game's state from
// these calls only, never from its log lines or by watching its files.
//
// The game calls the page (page_web.cpp: each is a method of the page's
// `Module.fromGame` object, skipped when the page does not define it; on the
// desktop there is no page and they do nothing):
//
//   page_game_ready()                        ready(): start-up is over, the first frame follows
//   page_start_failed(reason)                startFailed(reason): no window, no GL, a broken
//                                            data file; the process then ends
//   page_replay_refused(reason)              replayRefused(reason): a run given to watch cannot
//                                            be played (at start-up the process then ends
//                                            with status 2; later the game plays on)
//   page_run_ended(replay, distance, record) runEnded(bytes, distance, record): the player's
//                                            run ended and its files are saved
//   page_file_written(path)                  fileWritten(path): "out.gif", "trace.json"
//   page_replay_ended(asRecorded, line)      replayEnded(asRecorded, line): a watched run's end
//
// The page calls the game (page_exports_web.cpp, exported from the .wasm;
// web/page.js wraps them as `ostrelPage.game`), between frames:
//
//   ostrel_watch_replay(bytes, size)  plays a replay file's bytes as --replay does, in place
//                                     of the current run; 0, or 1 when the bytes are
//                                     not a replay (the reason goes to replayRefused)
//   ostrel_new_run()                  a new run of the player's own, as R
//
// The level of the day adds its calls here: a run sent to the board, its rank,
// the player's name asked for in the page's own field.
#pragma once

#include <string>

struct App;

void page_game_ready();
void page_start_failed(const std::string& reason);
void page_replay_refused(const std::string& reason);
// `replay` is the run's replay file, byte for byte what "last-run.replay"
// holds; `record` is the player's record after the run (NaN for none yet),
// in meters as `distance`.
void page_run_ended(const std::string& replay, float distance, float record);
void page_file_written(const std::string& path);
void page_replay_ended(bool asRecorded, const std::string& line);

// Hands the running game to the page's calls (the browser's frame loop, once
// start-up is over; `app` lives as long as the page).
void page_attach(App& app);
