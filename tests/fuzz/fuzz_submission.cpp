// Fuzzes the board's submission path: any bytes posted as a run, as an open
// board run and as a run of the day, then verified as a verifier thread would.
// The answer must be one of the contract's, a body the game's reader accepts
// must be stored (and the same body again must get the same id), a refused
// one must not, and every stored run must come out verified or rejected.
// Inputs are tried as they are and with their checksum repaired.
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "board/board_http.h"
#include "board/run_rules.h"
#include "board/verifier.h"
#include "fuzz_check.h"
#include "replay/replay.h"

namespace {

const int64_t NOON = int64_t(1797508800) * 1000;  // 2026-12-17 12:00 UTC

struct Board {
  LevelSections sections;
  GridBlock block;
  std::unique_ptr<BoardStorage> storage;
  std::unique_ptr<BoardService> service;

  Board() {
    std::string res = OSTREL_RES_DIR;
    read_level_sections(sections, res.substr(0, res.rfind('/')).c_str(), false);
    std::string reason;
    FUZZ_EXPECT(level_sections_usable(sections, reason), "%s", reason.c_str());
    std::string error;
    storage = open_board_storage(std::string(fuzz_scratch_folder("submission")) + "/board.sqlite", error);
    FUZZ_EXPECT(storage != nullptr, "%s", error.c_str());
    BoardOptions options;
    options.keyPerMinute = options.addressPerMinute = 1 << 30;
    options.maxPending = int64_t(1) << 40;
    service = std::make_unique<BoardService>(
        options, *storage, [] { return NOON; }, nullptr);
  }
};

Board& board() {
  static Board b;
  return b;
}

void check(const std::string& body, bool daily) {
  Board& b = board();
  Submission s = {body, "fuzz", "0123456789abcdef0123456789abcdef", "2026-12-17", daily, "127.0.0.1"};
  Answer answer = submit_run(*b.service, s);
  nlohmann::json parsed = nlohmann::json::parse(answer.json, nullptr, false);
  FUZZ_EXPECT(parsed.is_object(), "the answer is no JSON object: %s", answer.json.c_str());
  Replay replay;
  std::string reason;
  bool reads = decode_replay(reinterpret_cast<const uint8_t*>(body.data()), body.size(), replay, reason) &&
               storable_run(replay, reason);
  if (!reads) {
    FUZZ_EXPECT(answer.status == 400 && parsed.contains("error"), "refused with %d: %s", answer.status,
                answer.json.c_str());
    return;
  }
  FUZZ_EXPECT(answer.status == 202, "a body that reads answered %d: %s", answer.status, answer.json.c_str());
  std::string id = parsed["id"];
  while (verify_next_run(*b.storage, b.sections, b.block, BoardPolicy(), "fuzz", NOON) != VerifyStep::Idle) {
  }
  RunRecord run;
  FUZZ_EXPECT(b.storage->get_run(id, run), "run %s was acknowledged but is not stored", id.c_str());
  FUZZ_EXPECT(run.status == "verified" || run.status == "rejected", "run %s is %s after verification", id.c_str(),
              run.status.c_str());
  FUZZ_EXPECT((run.status == "rejected") == !run.reason.empty(), "a %s run with reason '%s'", run.status.c_str(),
              run.reason.c_str());
  Answer again = submit_run(*b.service, s);
  FUZZ_EXPECT(again.status == 202 && nlohmann::json::parse(again.json)["id"] == id, "resent: %s", again.json.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  check(body, false);
  check(body, true);
  if (size >= 8) {
    uint32_t crc = replay_crc32(data, size - 4);
    for (int i = 0; i < 4; i++) body[size - 4 + size_t(i)] = char(crc >> (8 * i));
    check(body, false);
  }
  return 0;
}
