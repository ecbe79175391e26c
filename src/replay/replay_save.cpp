/*
 * Writes one replay's bytes under each given name, on a thread of its own where threads exist and
 * inline otherwise. Each save joins the one before it, so writes land in call order and at most
 * one writer runs.
 */
#include "replay/replay_save.h"

#include "platform.h"
#include "threads.h"

std::string path_in_folder(const char* folder, const char* name) {
  if (!folder || !*folder) return name;
  std::string path = folder;
  // The slash is added only when it is missing: "saves/" and "saves" both give
  // "saves/last-run.replay".
  if (path.back() != '/') path += '/';
  return path + name;
}

static void write_or_log(const std::string& bytes, const std::string& path) {
  if (!write_file_atomically(path.c_str(), bytes.data(), bytes.size())) printf("could not save %s\n", path.c_str());
}

void save_run_replays(ReplaySaver& saver, const Replay& replay, bool raisedRecord, const char* folder) {
  std::vector<std::string> names = {"last-run.replay"};
  if (raisedRecord) names.push_back("best-run.replay");
  save_replay_files(saver, encode_replay(replay), folder, names);
}

void save_replay_files(ReplaySaver& saver, const std::string& bytes, const char* folder,
                       const std::vector<std::string>& names) {
  // This join is also required because assigning to a still-joinable std::thread calls
  // std::terminate.
  finish_replay_saves(saver);
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(path_in_folder(folder, name.c_str()));
  // The bytes and paths are copied into the lambda, so the caller's strings may go away while the
  // thread writes.
  auto write = [bytes, paths = std::move(paths)] {
    for (const std::string& path : paths) write_or_log(bytes, path);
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
