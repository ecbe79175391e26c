/*
 * Keeps runs waiting to be sent as replay files in the player's outbox folder. outbox_add names
 * each file from the time, a CRC of the bytes and the board, so name order is end order;
 * outbox_entries lists only files whose names have that shape, oldest first. After sending, a file
 * is either deleted or renamed to ".rejected" with its reason beside it, so it is never listed
 * again.
 */
#include "board_client/outbox.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/daily_level.h"
#include "platform.h"
#include "replay/replay.h"
#include "replay/replay_save.h"

namespace fs = std::filesystem;

std::string outbox_folder(const std::string& playerFolder) { return path_in_folder(playerFolder.c_str(), "outbox/"); }

bool outbox_add(const std::string& playerFolder, const std::string& bytes, const std::string& day, int64_t unixNow,
                std::string& name, std::string& error) {
  std::string folder = outbox_folder(playerFolder);
  std::error_code code;
  // Failure is not checked here; the atomic write that follows reports it.
  fs::create_directories(fs::u8path(folder), code);
  char text[80];
  uint32_t crc = replay_crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Example: unixNow 42 and day "" give "000000000042-<crc>-open.replay"; the zero padding to 12
  // digits makes string order match time order. Identical bytes saved in the same second get the
  // same name, and so the same file.
  snprintf(text, sizeof text, "%012" PRId64 "-%08x-%s.replay", unixNow, crc,
           day.empty() ? "open" : ("daily-" + day).c_str());
  name = text;
  std::string path = folder + name;
  if (write_file_atomically(path.c_str(), bytes.data(), bytes.size())) return true;
  error = "could not save " + path;
  return false;
}

// "<digits>-<8 hex>-open.replay" or "<digits>-<8 hex>-daily-YYYY-MM-DD.replay"; the day out.
static bool outbox_name(const std::string& name, std::string& day) {
  const std::string suffix = ".replay";
  if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  size_t dash = name.find('-');
  // Needs digits, a dash, exactly 8 hex digits and a second dash: for
  // "000000000042-0a1b2c3d-open.replay", dash is 12 and position 21 holds the second dash.
  if (dash == std::string::npos || dash == 0 || name.size() < dash + 10 || name[dash + 9] != '-') return false;
  for (size_t i = 0; i < dash; i++)
    if (name[i] < '0' || name[i] > '9') return false;
  for (size_t i = dash + 1; i < dash + 9; i++)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  // The part between the second dash and ".replay": "open" or "daily-" and a day.
  std::string rest = name.substr(dash + 10, name.size() - suffix.size() - dash - 10);
  if (rest == "open") {
    day.clear();
    return true;
  }
  Day parsed;
  // rfind at 0 is a prefix test; parse_day then rejects days that do not read as dates.
  if (rest.rfind("daily-", 0) != 0 || !parse_day(rest.c_str() + 6, parsed)) return false;
  day = rest.substr(6);
  return true;
}

std::vector<OutboxEntry> outbox_entries(const std::string& playerFolder) {
  std::vector<OutboxEntry> entries;
  std::error_code code;
  // error_code forms throw nothing: a missing folder or a failed step just ends the list.
  fs::directory_iterator it(fs::u8path(outbox_folder(playerFolder)), code), end;
  for (; !code && it != end; it.increment(code)) {
    if (!it->is_regular_file(code)) continue;
    OutboxEntry entry;
    entry.name = it->path().filename().u8string();
    if (!outbox_name(entry.name, entry.day)) continue;
    entry.path = outbox_folder(playerFolder) + entry.name;
    entries.push_back(entry);
  }
  // Names start with the zero-padded time, so sorting by name puts the oldest run first.
  std::sort(entries.begin(), entries.end(), [](const OutboxEntry& a, const OutboxEntry& b) { return a.name < b.name; });
  return entries;
}

void outbox_remove(const OutboxEntry& entry) {
  std::error_code code;
  fs::remove(fs::u8path(entry.path), code);
}

void outbox_reject(const OutboxEntry& entry, const std::string& reason) {
  // Seven is the length of ".replay", which every listed entry ends with.
  std::string base = entry.path.substr(0, entry.path.size() - 7);  // without ".replay"
  std::string text = reason + "\n";
  std::string reasonPath = base + ".reason.txt";
  write_file_atomically(reasonPath.c_str(), text.data(), text.size());
  std::error_code code;
  fs::rename(fs::u8path(entry.path), fs::u8path(base + ".rejected"), code);
  // If the rename fails the replay is deleted instead.
  if (code) fs::remove(fs::u8path(entry.path), code);  // never sent again, whatever happens
}
