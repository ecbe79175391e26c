// The outbox: runs to send, each saved as its replay file in "outbox/" in the
// player's folder before anything is sent, so a run survives a closed game, a
// lost connection or a crash and is sent at the next chance. A file leaves the
// outbox when the board acknowledges it; a run the board refuses (400, 403,
// 413) is kept beside it as "NAME.rejected" with its reason in
// "NAME.reason.txt", and is not sent again.
//
// File names sort in the order the runs ended: "<unix seconds>-<crc32>-daily-YYYY-MM-DD.replay"
// for a run on that day's level, "<unix seconds>-<crc32>-open.replay" for the open board.
//
//   outbox_add(folder, encode_replay(run), "2026-12-17", unixNow, name, error);
//   for (const OutboxEntry& entry : outbox_entries(folder)) ... send, then outbox_remove(entry)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OutboxEntry {
  std::string path;  // the replay file
  std::string name;  // its file name, the run's handle while it is sent
  std::string day;   // "YYYY-MM-DD" of a daily run; "" for the open board
};

// "outbox/" inside the player's folder.
std::string outbox_folder(const std::string& playerFolder);

// Saves the run's bytes atomically (the folder made if needed); `day` "" for
// the open board. Sets `name` to the file's name. False with the reason.
bool outbox_add(const std::string& playerFolder, const std::string& bytes, const std::string& day, int64_t unixNow,
                std::string& name, std::string& error);

// The runs waiting, oldest first; files that are not the outbox's are left alone.
std::vector<OutboxEntry> outbox_entries(const std::string& playerFolder);

// Acknowledged: the file goes.
void outbox_remove(const OutboxEntry& entry);

// Refused: the file is kept as NAME.rejected with NAME.reason.txt beside it.
void outbox_reject(const OutboxEntry& entry, const std::string& reason);
