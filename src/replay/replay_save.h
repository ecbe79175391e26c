// Saving a finished run as replays without holding up the frame it ended in:
// the bytes are made at once (well under a millisecond for a minute of play),
// the atomic write with its flush to disk (milliseconds, more on a busy disk)
// runs on a thread of its own. The game's state is never touched there.
//
//   ReplaySaver saver = {};
//   save_run_replays(saver, replay, raisedRecord, folder);  // at a run's end
//   finish_replay_saves(saver);                             // before the program ends
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "replay/replay.h"

struct ReplaySaver {
  std::thread writer;  // the save in progress, if any
};

// `name` inside `folder` (the player's folder; "" is the working directory).
std::string path_in_folder(const char* folder, const char* name);

// "last-run.replay" always, "best-run.replay" too when the run raised the
// record, each by the settings' atomic write. Waits for an earlier save still
// running first, so the files are always written in the order of the runs. A
// failed write logs "could not save %s" and the game goes on.
void save_run_replays(ReplaySaver& saver, const Replay& replay, bool raisedRecord, const char* folder);

// The same save of a replay's bytes (encode_replay's, made once by the
// caller, who sends them on too) under each of `names` in `folder`, in their
// order (a run on the day's level that beat the day's best adds
// "best-daily-YYYY-MM-DD.replay").
void save_replay_files(ReplaySaver& saver, const std::string& bytes, const char* folder,
                       const std::vector<std::string>& names);

// Waits for a save still in progress.
void finish_replay_saves(ReplaySaver& saver);
