// A day's verified runs as one tar file, for an archive or for anyone to check
// with the game (`ostrel --verify-replay ID.replay`, one by one):
//
//   runs.jsonl   one JSON object a line, a run each, in submission order:
//                {"id", "player", "board", "day" (daily runs), "distance",
//                 "seconds", "ticks", "submitted" (UTC, ISO 8601),
//                 "replay": "ID.replay", or null when it was pruned}
//   ID.replay    the replay file as it was submitted, one per run
//
// The day's runs are the daily board's runs of DAY and the open board's runs
// submitted on DAY (UTC). Threads: the caller's. Errors: "" when written,
// else why not (the file is removed).
#pragma once

#include <cstdint>
#include <string>

#include "board/storage.h"

std::string export_day(BoardStorage& storage, const std::string& day, const std::string& file, int64_t& runs);
