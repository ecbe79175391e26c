// --watch: a board run's replay, from any of the addresses a player may copy:
// its page (".../runs/ID", "/play/#board-run=ID"), its record ("/api/runs/ID")
// or its file ("/api/runs/ID/replay"). The bytes go through the game's own
// replay reader, as a file would.
//
//   std::string error;
//   if (!download_board_run(url, replay, error)) puts(error.c_str());
#pragma once

#include <string>

#include "board_client/http_transport.h"
#include "replay/replay.h"

// "<origin>/api/runs/<id>/replay" for any of the forms above; "" when `url`
// names no run (an id that is no valid_run_id).
std::string board_replay_url(const std::string& url);

bool download_board_run(const std::string& url, Replay& replay, std::string& error,
                        HttpResponse (*exchange)(const HttpRequest&) = http_exchange, int timeoutSeconds = 30);

// The day's leader on the board at `address` (the first entry of
// /api/boards/daily/DAY): its replay and its run id. False when there is none,
// with `error` "" when the board simply has no run that day yet.
bool download_day_leader(const std::string& address, const std::string& day, Replay& replay, std::string& runId,
                         std::string& error, HttpResponse (*exchange)(const HttpRequest&) = http_exchange);
