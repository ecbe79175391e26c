#include "board/board_export.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/run_rules.h"
#include "frame/frame_clock.h"

using json = nlohmann::json;

namespace {

// One file in the POSIX ustar format: a 512-byte header, the bytes, padding
// to 512. Names here are short ("runs.jsonl", 24 hex digits + ".replay").
void tar_entry(std::string& tar, const std::string& name, const std::string& bytes, int64_t mtime) {
  char header[512] = {};
  snprintf(header, 100, "%s", name.c_str());
  snprintf(header + 100, 8, "%07o", 0644);
  snprintf(header + 108, 8, "%07o", 0);
  snprintf(header + 116, 8, "%07o", 0);
  snprintf(header + 124, 12, "%011llo", (unsigned long long)bytes.size());
  snprintf(header + 136, 12, "%011llo", (unsigned long long)mtime);
  memset(header + 148, ' ', 8);  // the checksum counts its own field as spaces
  header[156] = '0';
  memcpy(header + 257,
         "ustar\0"
         "00",
         8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  snprintf(header + 148, 8, "%06o", sum);
  header[155] = ' ';
  tar.append(header, sizeof header);
  tar += bytes;
  tar.append((512 - bytes.size() % 512) % 512, '\0');
}

}  // namespace

std::string export_day(BoardStorage& storage, const std::string& day, const std::string& file, int64_t& count) {
  count = 0;
  int64_t start = day_start_ms(day);
  // Daily runs of the day arrive up to the grace after its end.
  std::vector<RunRecord> runs = storage.runs_with_status("verified", start, start + DAY_MS + DAILY_GRACE_MS, INT64_MAX);
  std::string tar, rows;
  std::vector<std::pair<std::string, std::string>> replays;
  for (const RunRecord& r : runs) {
    bool ours = r.board == "daily" ? r.day == day : r.submittedMs < start + DAY_MS;
    if (!ours) continue;
    std::string body;
    bool kept = storage.get_replay(r.id, body);
    json row = {{"id", r.id},
                {"player", r.player},
                {"board", r.board},
                {"distance", r.distance},
                {"seconds", r.ticks * SECONDS_PER_TICK},
                {"ticks", r.ticks},
                {"submitted", utc_text(r.submittedMs, "%Y-%m-%dT%H:%M:%SZ")},
                {"replay", kept ? json(r.id + ".replay") : json(nullptr)}};
    if (r.board == "daily") row["day"] = r.day;
    rows += row.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    if (kept) replays.push_back({r.id + ".replay", std::move(body)});
    count++;
  }
  int64_t mtime = start / 1000;
  tar_entry(tar, "runs.jsonl", rows, mtime);
  for (const auto& r : replays) tar_entry(tar, r.first, r.second, mtime);
  tar.append(1024, '\0');  // the archive's end: two empty blocks

  FILE* out = fopen(file.c_str(), "wbx");  // never over a file
  if (!out) return "cannot make " + file + ": " + strerror(errno);
  bool ok = fwrite(tar.data(), 1, tar.size(), out) == tar.size();
  ok = fclose(out) == 0 && ok;
  if (!ok) {
    remove(file.c_str());
    return "cannot write " + file;
  }
  return "";
}
