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
//   page_ask_player_name()                   askName(): a run is to be sent to the board and the
//                                            player has no name yet: the page asks in a field of
//                                            its own and answers with ostrel_player_name or
//                                            ostrel_skip_player_name. False when the page has no
//                                            such field (the game then asks on its canvas)
//   page_board_run(status, id, line, rank, of)
//                                            boardRun(status, id, line, rank, of): the last run
//                                            sent to the board went a step further: "sending" (in
//                                            the outbox), "waiting" (the board not reached: tried
//                                            again later), "pending" (acknowledged as `id`),
//                                            "verified" (at `rank` of `of` players) or "rejected";
//                                            `line` is what the game-over screen says of it
//                                            ("#12 of 340 today", the board's reason)
//
// The page calls the game (page_exports_web.cpp, exported from the .wasm;
// web/page.js wraps them as `ostrelPage.game`), between frames:
//
//   ostrel_watch_replay(bytes, size)  plays a replay file's bytes as --replay does, in place
//                                     of the current run; 0, or 1 when the bytes are
//                                     not a replay (the reason goes to replayRefused)
//   ostrel_day_leader(bytes, size, runId)
//                                     the day's leader on the page's board, fetched while
//                                     the game runs: raced on today's level from then on
//                                     when it is longer than the player's own best (at
//                                     once when the run has not begun); 1 when the bytes
//                                     are not a replay
//   ostrel_new_run()                  a new run of the player's own, as R
//   ostrel_player_name(name)          the name typed in the page's field (askName): 0 when
//                                     kept (the waiting run is then sent), 1 when it is not
//                                     a name the board takes
//   ostrel_skip_player_name()         the field closed without a name: that run is not sent
//   ostrel_finger(down, x, y)         a finger on the canvas at (x, y) in the game's canvas
//                                     pixels (640 x 360, the letterbox taken off), or lifted
//                                     (down 0): while down, each tick turns the aim from the
//                                     player toward it (frame/finger_aim.h), recorded as mouse
//                                     motion
//   ostrel_skip_intro()               C
//   ostrel_switch_level()             T: today's level / random levels; 0, or 1 when the key
//                                     would do nothing now (a run under way, a replay)
//   ostrel_toggle_shadow()            V: the shadow of the day's best run on or off
//   ostrel_state()                    what the page's buttons show: PAGE_STATE_* bits
//   ostrel_player_place(out)          the player's place on the canvas (x, y in its pixels)
//                                     and the run's ticks so far, into three floats
//
// Where these calls live: beside this contract, in src/app, not in the host.
// Everything else that talks to the platform (the window, the events, the GL,
// the sound, the frame loop's driver) is the host's; these are not the
// platform's but the game's own conversation with its page: each names the
// game's state (a run, a replay, the board's answer, the player's name) and
// the exports act on the App record, which the host never sees. They call
// only Emscripten's JavaScript bridge (no SDL, no GL), and CMake builds
// page_web.cpp and page_exports_web.cpp for the browser only, page_desktop.cpp
// (calls that do nothing) for the desktop.
#pragma once

#include <cstdint>
#include <string>

struct App;

// ostrel_state()'s bits.
const int32_t PAGE_STATE_INTRO_OVER = 1;  // the intro has ended or was skipped
const int32_t PAGE_STATE_DAILY = 2;       // today's level is chosen (else random levels)
const int32_t PAGE_STATE_SHADOW = 4;      // the shadow is wanted (V)
const int32_t PAGE_STATE_WATCHING = 8;    // the window shows a watched run, not the player's own
const int32_t PAGE_STATE_RUN_OVER = 16;   // the run shown has ended (the game-over screen)

void page_game_ready();
void page_start_failed(const std::string& reason);
void page_replay_refused(const std::string& reason);
// `replay` is the run's replay file, byte for byte what "last-run.replay"
// holds; `record` is the player's record after the run (NaN for none yet),
// in meters as `distance`.
void page_run_ended(const std::string& replay, float distance, float record);
void page_file_written(const std::string& path);
void page_replay_ended(bool asRecorded, const std::string& line);
bool page_ask_player_name();
void page_board_run(const std::string& status, const std::string& id, const std::string& line, int64_t rank,
                    int64_t of);

// Hands the running game to the page's calls (the browser's frame loop, once
// start-up is over; `app` lives as long as the page).
void page_attach(App& app);
