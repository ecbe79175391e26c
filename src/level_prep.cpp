// Reads the first level ahead on a worker thread.
#include "level_prep.h"

#include "check.h"
#include "trace.h"

// Joining first means the worker has stopped writing to parts before they are released.
LevelPrep::~LevelPrep() {
  if (worker.joinable()) worker.join();
  release_level_parts(parts);
}

void start_level_prep(LevelPrep& prep, const char* root) {
  LevelParts& parts = prep.parts;
  // The worker keeps a reference to parts and the root pointer, so both must outlive the thread.
  prep.worker = std::thread([&parts, root] {
    read_level_parts(parts, root);
    prepare_level_cells(parts);
  });
}

// The join makes all of the worker's writes to parts visible before assembly; the CHECK needs a
// started prep that has not been finished yet.
World finish_level_prep(LevelPrep& prep) {
  TraceScope scope("build_world");
  CHECK(prep.worker.joinable());
  prep.worker.join();
  return assemble_world(prep.parts);
}
