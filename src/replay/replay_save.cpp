#include "replay/replay_save.h"

#include "platform.h"
#include "threads.h"

std::string path_in_folder(const char* folder, const char* name) {
  if (!folder || !*folder) return name;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + name;
}

static void write_or_log(const std::string& bytes, const std::string& path) {
  if (!write_file_atomically(path.c_str(), bytes.data(), bytes.size())) printf("could not save %s\n", path.c_str());
}

void save_run_replays(ReplaySaver& saver, const Replay& replay, bool raisedRecord, const char* folder) {
  finish_replay_saves(saver);
  std::string bytes = encode_replay(replay);
  std::string last = path_in_folder(folder, "last-run.replay");
  std::string best = raisedRecord ? path_in_folder(folder, "best-run.replay") : std::string();
  auto write = [bytes = std::move(bytes), last, best] {
    write_or_log(bytes, last);
    if (!best.empty()) write_or_log(bytes, best);
  };
  // Without threads (the browser) the files go to memory-backed storage: quick enough inline.
  if (THREADS_AVAILABLE)
    saver.writer = std::thread(std::move(write));
  else
    write();
}

void finish_replay_saves(ReplaySaver& saver) {
  if (saver.writer.joinable()) saver.writer.join();
}
