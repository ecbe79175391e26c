// The board's HTTP contract against a real storage engine (SQLite unless
// OSTREL_BOARD_TEST_DATABASE names another), with the game's own replays:
// what is accepted, what is refused and why, and that a refusal changes
// nothing else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>

#include "board_fixture.h"
#include "game/daily_level.h"
#include "replay/replay.h"
#include "scratch.h"
#include "scripted_run.h"

using json = nlohmann::json;

namespace {

const char* const KEY_A = "0123456789abcdef0123456789abcdef";
const char* const KEY_B = "fedcba9876543210fedcba9876543210";
const char* const KEY_C = "00112233445566778899aabbccddeeff";

std::string golden(const char* name) {
  std::ifstream in(std::string(GOLDEN_REPLAYS) + "/" + name + ".replay", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int64_t ms_of(const char* day, int hour) { return day_start_ms(day) + int64_t(hour) * 3600 * 1000; }

// A short run on the level of `day`, recorded by the game's own frame loop.
std::string daily_run(const char* day) {
  Day d;
  parse_day(day, d);
  Script scripts[] = {[](int32_t frame, const World&) {
                        return ScriptFrame{false, false, frame == 0 ? -300 : 0, 0};
                      },
                      [](int32_t frame, const World&) {
                        return ScriptFrame{false, false, frame == 0 ? 300 : 0, 0};
                      }};
  for (Script script : scripts) {
    ScriptedRun run = run_script(daily_state(d), false, script, 60 * 250);
    if (run.replay.ended) return encode_replay(run.replay);
  }
  return "";
}

void put_u32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes[at + i] = char(v >> (8 * i));
}

// The checksum made right again after an edit, so only the edit is wrong.
std::string crc_fixed(std::string bytes) {
  put_u32(bytes, bytes.size() - 4, replay_crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 4));
  return bytes;
}

Replay decoded(const std::string& bytes) {
  Replay r;
  std::string reason;
  EXPECT_TRUE(decode_replay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r, reason)) << reason;
  return r;
}

// The run padded with idle frames to `minutes` of play: a valid file whose
// header says how long it lasts.
std::string lasting(const std::string& bytes, int minutes) {
  Replay r = decoded(bytes);
  uint32_t want = uint32_t(minutes) * 60 * 250;
  while (r.inputs.size() < want) {
    r.frames.push_back({50, false, false, uint32_t(r.inputs.size())});
    r.inputs.resize(r.inputs.size() + 50);
  }
  r.checkpoints.resize((r.inputs.size() - 1) / CHECKPOINT_TICKS);
  return encode_replay(r);
}

struct Sent {
  int status;
  json body;
  std::string retryAfter;
};

Sent post_run(const TestBoard& board, const std::string& body, const std::string& player, const std::string& key,
              const char* day = nullptr) {
  httplib::Headers headers = {{"X-Ostrel-Player", player}, {"X-Ostrel-Key", key}};
  if (day) headers.emplace("X-Ostrel-Day", day);
  auto res = board.client().Post("/api/runs", headers, body, "application/octet-stream");
  if (!res) return {0, json(), ""};
  json parsed = json::parse(res->body, nullptr, false);
  return {res->status, parsed, res->get_header_value("Retry-After")};
}

json get_json(const TestBoard& board, const std::string& path) {
  auto res = board.client().Get(path.c_str());
  if (!res) return json();
  json out = json::parse(res->body, nullptr, false);
  out["_status"] = res->status;
  return out;
}

class BoardApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    walkers = golden("walkers");
    ground = golden("ground");
    speeds = golden("speeds");
    today = daily_run("2026-12-17");
    ASSERT_FALSE(today.empty()) << "no short run found on the level of 2026-12-17";
  }
  static std::string walkers, ground, speeds, today;
};
std::string BoardApi::walkers, BoardApi::ground, BoardApi::speeds, BoardApi::today;

TEST_F(BoardApi, TodayGivesTheDayItsStateAndWhenItCloses) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 23) + 59 * 60 * 1000;
  json today = get_json(board, "/api/today");
  EXPECT_EQ(today["day"], "2026-12-17");
  EXPECT_EQ(today["state"], 0xa57a7eaeu);
  EXPECT_EQ(today["closes"], "2026-12-18T01:00:00Z");
  board.now = ms_of("2026-12-18", 0);
  EXPECT_EQ(get_json(board, "/api/today")["day"], "2026-12-18");
}

TEST_F(BoardApi, ARunIsAcknowledgedVerifiedRankedAndServedBack) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  Sent sent = post_run(board, walkers, "Ada", KEY_A);
  ASSERT_EQ(sent.status, 202);
  std::string id = sent.body["id"];
  EXPECT_EQ(sent.body["status"], "pending");
  EXPECT_EQ(get_json(board, "/api/runs/" + id)["status"], "pending");
  EXPECT_EQ(board.verify_all(), 1);

  json run = get_json(board, "/api/runs/" + id);
  Replay r = decoded(walkers);
  EXPECT_EQ(run["status"], "verified");
  EXPECT_EQ(run["player"], "Ada");
  EXPECT_EQ(run["board"], "open");
  EXPECT_FALSE(run.contains("day"));
  EXPECT_EQ(run["distance"].get<double>(), double(r.endDistance));
  EXPECT_DOUBLE_EQ(run["seconds"].get<double>(), r.inputs.size() * 0.004);
  EXPECT_EQ(run["rank"], 1);
  EXPECT_EQ(run["of"], 1);

  auto replay = board.client().Get(("/api/runs/" + id + "/replay").c_str());
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->body, walkers);

  json open = get_json(board, "/api/boards/open");
  ASSERT_EQ(open["total"], 1);
  EXPECT_EQ(open["entries"][0]["run"], id);
  EXPECT_EQ(open["entries"][0]["player"], "Ada");
  EXPECT_EQ(open["entries"][0]["rank"], 1);
}

TEST_F(BoardApi, ADailyRunCountsOnItsDaysBoardOnly) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 8);
  Sent sent = post_run(board, today, "Ada", KEY_A, "2026-12-17");
  ASSERT_EQ(sent.status, 202);
  board.verify_all();
  json run = get_json(board, "/api/runs/" + sent.body["id"].get<std::string>());
  EXPECT_EQ(run["status"], "verified") << run.dump();
  EXPECT_EQ(run["board"], "daily");
  EXPECT_EQ(run["day"], "2026-12-17");
  EXPECT_EQ(get_json(board, "/api/boards/daily/2026-12-17")["total"], 1);
  EXPECT_EQ(get_json(board, "/api/boards/daily/2026-12-16")["total"], 0);
  EXPECT_EQ(get_json(board, "/api/boards/open")["total"], 0);
  EXPECT_EQ(get_json(board, "/api/boards/daily/2026-13-01")["_status"], 400);
}

// Each player's best only, longest first, ties to the earlier submission;
// pages by limit and offset; a run that is not its player's best still has
// the place it would hold.
TEST_F(BoardApi, BoardsHoldEachPlayersBestInOrder) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string idGround = post_run(board, ground, "Ada", KEY_A).body["id"];  // short: -71 m
  board.now += 1000;
  std::string idAda = post_run(board, walkers, "Ada", KEY_A).body["id"];  // Ada's best: 91 m
  board.now += 1000;
  std::string idBob = post_run(board, walkers, "Bob", KEY_B).body["id"];  // as long, later
  board.now += 1000;
  std::string idCy = post_run(board, ground, "Cy", KEY_C).body["id"];
  // Verified in another order than sent: the order on the board is the submissions'.
  board.verify_all();

  json page = get_json(board, "/api/boards/open");
  ASSERT_EQ(page["total"], 3);
  ASSERT_EQ(page["entries"].size(), 3u);
  EXPECT_EQ(page["entries"][0]["run"], idAda);
  EXPECT_EQ(page["entries"][1]["run"], idBob);
  EXPECT_EQ(page["entries"][2]["run"], idCy);
  for (int i = 0; i < 3; i++) EXPECT_EQ(page["entries"][i]["rank"], i + 1);

  json second = get_json(board, "/api/boards/open?limit=1&offset=1");
  ASSERT_EQ(second["entries"].size(), 1u);
  EXPECT_EQ(second["entries"][0]["run"], idBob);
  EXPECT_EQ(second["entries"][0]["rank"], 2);
  EXPECT_EQ(second["total"], 3);
  EXPECT_EQ(get_json(board, "/api/boards/open?limit=0")["_status"], 400);
  EXPECT_EQ(get_json(board, "/api/boards/open?limit=1000")["entries"].size(), 3u);  // at most 100

  json bob = get_json(board, "/api/runs/" + idBob);
  EXPECT_EQ(bob["rank"], 2);
  EXPECT_EQ(bob["of"], 3);
  // Ada's shorter run would place behind Bob, and before Cy's as long but later one.
  json adaShort = get_json(board, "/api/runs/" + idGround);
  EXPECT_EQ(adaShort["rank"], 2);
  EXPECT_EQ(adaShort["of"], 3);
}

// The player's standing beside the run's own place: a weaker run points at
// the player's best and its place; the best points at itself; a run not
// verified carries neither.
TEST_F(BoardApi, ARunCarriesItsPlayersStanding) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string idAda = post_run(board, walkers, "Ada", KEY_A).body["id"];  // 91 m
  board.now += 1000;
  std::string idBob = post_run(board, walkers, "Bob", KEY_B).body["id"];  // as long, later: second
  board.verify_all();
  board.now += 1000;
  std::string idCy = post_run(board, ground, "Cy", KEY_C).body["id"];  // -71 m
  json pending = get_json(board, "/api/runs/" + idCy);
  EXPECT_FALSE(pending.contains("best_rank"));
  EXPECT_FALSE(pending.contains("best_run"));
  board.verify_all();
  board.now += 1000;
  // Bob's weaker run, as long as Cy's but later: it would be third, Bob stays second.
  std::string idBobShort = post_run(board, ground, "bob", KEY_B).body["id"];
  board.verify_all();

  struct Case {
    const char* what;
    std::string run;
    int rank, of, bestRank;
    std::string bestRun;
  } cases[] = {
      {"the leader's best", idAda, 1, 3, 1, idAda},
      {"a best as long as the leader's, later", idBob, 2, 3, 2, idBob},
      {"the last player's only run", idCy, 3, 3, 3, idCy},
      {"a weaker run of the second player", idBobShort, 3, 3, 2, idBob},
  };
  for (const Case& c : cases) {
    json run = get_json(board, "/api/runs/" + c.run);
    ASSERT_EQ(run["status"], "verified") << c.what;
    EXPECT_EQ(run["rank"], c.rank) << c.what;
    EXPECT_EQ(run["of"], c.of) << c.what;
    EXPECT_EQ(run["best_rank"], c.bestRank) << c.what;
    EXPECT_EQ(run["best_run"], c.bestRun) << c.what;
  }
}

// A pending answer says when to ask again: later for a run with more
// queued ahead of it; a settled run's answer says nothing of it.
TEST_F(BoardApi, APendingAnswerSaysWhenToAskAgain) {
  BoardOptions options;
  options.verifiers = 1;
  TestBoard board(options);
  board.now = ms_of("2026-12-17", 12);
  Sent first = post_run(board, lasting(walkers, 2), "Ada", KEY_A);  // 2 minutes: 30,000 ticks
  Sent second = post_run(board, walkers, "Bob", KEY_B);             // 1,048 ticks, queued behind it
  ASSERT_EQ(first.status, 202);
  ASSERT_EQ(second.status, 202);
  int64_t firstWait = first.body["retry_ms"], secondWait = second.body["retry_ms"];
  EXPECT_GE(firstWait, 30);
  EXPECT_GT(secondWait, firstWait) << "the second waits for the first too";
  EXPECT_LE(secondWait, 5000);
  json asked = get_json(board, "/api/runs/" + second.body["id"].get<std::string>());
  EXPECT_EQ(asked["retry_ms"], secondWait) << "asked again with nothing verified: the same";
  // Resent: the same id and its wait as it stands now.
  EXPECT_EQ(post_run(board, walkers, "Bob", KEY_B).body["retry_ms"], secondWait);
  board.verify_all();
  for (const Sent* sent : {&first, &second}) {
    json run = get_json(board, "/api/runs/" + sent->body["id"].get<std::string>());
    EXPECT_NE(run["status"], "pending");
    EXPECT_FALSE(run.contains("retry_ms"));
  }
  // A run alone in the queue: the store, the wake-up and its own ticks.
  Sent alone = post_run(board, walkers, "Cy", KEY_C);
  EXPECT_EQ(alone.body["retry_ms"], 30 + int64_t(1048 * 0.005));
}

// A speed key held while a frame runs no tick (the intro, a fast display)
// changes nothing in the run: such a run counts.
TEST_F(BoardApi, SpeedKeysInFramesWithoutTicksAreHarmless) {
  Replay r = decoded(ground);
  int idle = 0;
  for (ReplayFrame& f : r.frames) {
    if (f.tickCount > 0) continue;
    f.slow = f.fast = true;
    idle++;
  }
  ASSERT_GT(idle, 0) << "the ground run has no frame without ticks";
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  Sent sent = post_run(board, encode_replay(r), "Ada", KEY_A);
  ASSERT_EQ(sent.status, 202);
  board.verify_all();
  EXPECT_EQ(get_json(board, "/api/runs/" + sent.body["id"].get<std::string>())["status"], "verified");
}

TEST_F(BoardApi, AResentBodyGetsItsFirstIdAndIsStoredOnce) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  Sent first = post_run(board, walkers, "Ada", KEY_A);
  board.now += 5000;
  Sent again = post_run(board, walkers, "Ada", KEY_A);
  ASSERT_EQ(first.status, 202);
  ASSERT_EQ(again.status, 202);
  EXPECT_EQ(first.body["id"], again.body["id"]);
  EXPECT_EQ(board.verify_all(), 1);
  Sent late = post_run(board, walkers, "Ada", KEY_A);
  EXPECT_EQ(late.body["id"], first.body["id"]);
  EXPECT_EQ(late.body["status"], "verified");
  EXPECT_EQ(board.verify_all(), 0);
  // The same bytes from another player are another run.
  Sent other = post_run(board, walkers, "Bob", KEY_B);
  EXPECT_NE(other.body["id"], first.body["id"]);
}

// What the board must refuse. Each case starts from a board holding one
// verified run (Ada's walkers) and must leave it as it was.
struct Hostile {
  const char* name;
  std::function<std::string()> body;
  const char* player;
  const char* key;
  const char* day;      // X-Ostrel-Day, or null
  const char* arrival;  // the board's day when it arrives (at noon), or null for the day of the setup
  int status;           // the answer to the POST
  const char* reason;   // in the answer's error (400, 403, 413) or the run's rejection (202)
};

TEST_F(BoardApi, HostileSubmissionsAreRefusedWithTheirReasonAndChangeNothing) {
  const std::string w = walkers, s = speeds, t = today;
  auto edit_distance = [w] {
    std::string b = w;
    float more = decoded(w).endDistance + 500.0f;
    uint32_t bits;
    memcpy(&bits, &more, 4);
    put_u32(b, 36, bits);
    return crc_fixed(b);
  };
  auto edit_hash = [w] {
    std::string b = w;
    b[28] = char(b[28] ^ 0x5a);
    return crc_fixed(b);
  };
  auto other_version = [w] {
    Replay r = decoded(w);
    r.gameVersion = "9.9.9";
    return encode_replay(r);
  };
  auto nan_distance = [w] {
    std::string b = w;
    put_u32(b, 36, 0x7fc00000u);  // a quiet NaN
    return crc_fixed(b);
  };
  auto unprintable_version = [w] {
    Replay r = decoded(w);
    r.gameVersion = "0.1.\xff";  // not UTF-8: PostgreSQL would refuse to store it
    return encode_replay(r);
  };
  auto fast_only = [s] {
    Replay r = decoded(s);
    for (ReplayFrame& f : r.frames) f.slow = false;
    return encode_replay(r);
  };
  auto debug_toggled = [w] {
    Replay r = decoded(w);
    r.inputs[100].toggleDebugCam = true;
    r.inputs[101].toggleDebugCam = true;  // and back: the camera ends as it began
    return encode_replay(r);
  };
  auto debug_on = [w] {
    Replay r = decoded(w);
    r.debugCam = true;
    return encode_replay(r);
  };
  const Hostile cases[] = {
      {"distance raised, checksum fixed", edit_distance, "Eve", KEY_B, nullptr, nullptr, 202, "does not reproduce"},
      {"hash altered, checksum fixed", edit_hash, "Eve", KEY_B, nullptr, nullptr, 202, "does not reproduce"},
      {"truncated", [w] { return w.substr(0, w.size() - 9); }, "Eve", KEY_B, nullptr, nullptr, 400, "truncated"},
      {"padded", [w] { return w + std::string(16, '\0'); }, "Eve", KEY_B, nullptr, nullptr, 400, "corrupt"},
      {"not a replay", [] { return std::string("GET / HTTP/1.0\r\n\r\n"); }, "Eve", KEY_B, nullptr, nullptr, 400,
       "not a replay: a replay starts with \"OSTRELRP\"; this body (18 bytes) starts with bytes 47 45 54 20 2f 20 48 "
       "54"},
      {"a text file", [] { return std::string("hello, board"); }, "Eve", KEY_B, nullptr, nullptr, 400,
       "this body (12 bytes) starts with \"hello, board\""},
      {"distance not a number", nan_distance, "Eve", KEY_B, nullptr, nullptr, 400, "distance is not a number"},
      {"version not printable", unprintable_version, "Eve", KEY_B, nullptr, nullptr, 400, "not printable"},
      {"another version", other_version, "Eve", KEY_B, nullptr, nullptr, 202, "game version 9.9.9"},
      {"slow motion in frames with ticks", [s] { return s; }, "Eve", KEY_B, nullptr, nullptr, 202, "slow motion"},
      {"fast forward in frames with ticks", fast_only, "Eve", KEY_B, nullptr, nullptr, 202, "fast forward"},
      {"debug camera toggled", debug_toggled, "Eve", KEY_B, nullptr, nullptr, 202, "debug camera was toggled"},
      {"debug camera on from the start", debug_on, "Eve", KEY_B, nullptr, nullptr, 202, "debug camera was on"},
      {"daily run on another day's level", [t] { return t; }, "Eve", KEY_B, "2026-12-16", "2026-12-16", 202,
       "is not the"},
      {"random level sent as a daily run", [w] { return w; }, "Eve", KEY_B, "2026-12-17", nullptr, 202, "is not the"},
      {"daily run too late", [t] { return t; }, "Eve", KEY_B, "2026-12-17", "2026-12-19", 202, "closed"},
      {"daily run too early", [t] { return t; }, "Eve", KEY_B, "2026-12-17", "2026-12-16", 202, "before"},
      {"40 minutes of play", [w] { return lasting(w, 40); }, "Eve", KEY_B, nullptr, nullptr, 202, "minutes of play"},
      {"10 MB body", [] { return std::string(10 << 20, 'x'); }, "Eve", KEY_B, nullptr, nullptr, 413, ""},
      {"name with a control character", [w] { return w; }, "Ev\x01", KEY_B, nullptr, nullptr, 400, "X-Ostrel-Player"},
      {"name with a tab", [w] { return w; }, "Ev\te", KEY_B, nullptr, nullptr, 400, "X-Ostrel-Player"},
      {"name of 17 characters", [w] { return w; }, "EveEveEveEveEveEv", KEY_B, nullptr, nullptr, 400,
       "X-Ostrel-Player"},
      {"name not ASCII", [w] { return w; }, "\xc3\x89ve", KEY_B, nullptr, nullptr, 400, "X-Ostrel-Player"},
      {"no name", [w] { return w; }, "", KEY_B, nullptr, nullptr, 400, "X-Ostrel-Player"},
      {"name held by another key", [w] { return w; }, "Ada", KEY_B, nullptr, nullptr, 403, "another player"},
      {"name held, in other letters", [w] { return w; }, "aDA", KEY_B, nullptr, nullptr, 403, "another player"},
      {"key too short", [w] { return w; }, "Eve", "0123", nullptr, nullptr, 400, "X-Ostrel-Key"},
      {"key not hex", [w] { return w; }, "Eve", "0123456789abcdef0123456789abcdeg", nullptr, nullptr, 400,
       "X-Ostrel-Key"},
      {"day not a day", [w] { return w; }, "Eve", KEY_B, "2026-02-30", nullptr, 400, "X-Ostrel-Day"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.now = ms_of("2026-12-17", 12);
    std::string adaId = post_run(board, walkers, "Ada", KEY_A).body["id"];
    board.verify_all();
    json openBefore = get_json(board, "/api/boards/open");
    json dailyBefore = get_json(board, "/api/boards/daily/2026-12-17");
    json adaBefore = get_json(board, "/api/runs/" + adaId);

    if (c.arrival) board.now = ms_of(c.arrival, 12);
    std::string body = c.body();
    Sent sent = post_run(board, body, c.player, c.key, c.day);
    ASSERT_EQ(sent.status, c.status) << sent.body.dump();
    if (c.status == 202) {
      EXPECT_EQ(board.verify_all(), 1);
      json run = get_json(board, "/api/runs/" + sent.body["id"].get<std::string>());
      EXPECT_EQ(run["status"], "rejected");
      EXPECT_NE(run["reason"].get<std::string>().find(c.reason), std::string::npos) << run["reason"];
      EXPECT_FALSE(run.contains("rank"));
    } else {
      if (c.status != 413) {
        ASSERT_TRUE(sent.body.contains("error")) << sent.body.dump();
        EXPECT_NE(sent.body["error"].get<std::string>().find(c.reason), std::string::npos) << sent.body["error"];
      }
      EXPECT_EQ(board.verify_all(), 0);  // nothing was stored
      std::string id = run_id_of(hex_hash(c.key), hex_hash(body));
      EXPECT_EQ(get_json(board, "/api/runs/" + id)["_status"], 404);
    }
    board.now = ms_of("2026-12-17", 12);
    EXPECT_EQ(get_json(board, "/api/boards/open"), openBefore);
    EXPECT_EQ(get_json(board, "/api/boards/daily/2026-12-17"), dailyBefore);
    EXPECT_EQ(get_json(board, "/api/runs/" + adaId), adaBefore);
  }
}

// Names the font draws, quotes and angle brackets included, are kept as sent
// and come back the same through JSON; the pages escape them.
TEST_F(BoardApi, NamesWithMarkupAreKeptAndEscaped) {
  ScratchFolder site("board-site");  // the browser game served: the pages link to it
  std::ofstream(site.path + "/index.html") << "<!doctype html>";
  BoardOptions options;
  options.site = site.path;
  TestBoard board(options);
  board.now = ms_of("2026-12-17", 12);
  const std::string names[] = {"<script>alert(1)", "\"quoted\" 'name'", "a&b</td>"};
  const char* keys[] = {KEY_A, KEY_B, KEY_C};
  std::vector<std::string> ids;
  for (int i = 0; i < 3; i++) {
    Sent sent = post_run(board, walkers, names[i], keys[i]);
    ASSERT_EQ(sent.status, 202) << names[i];
    ids.push_back(sent.body["id"]);
  }
  board.verify_all();
  for (int i = 0; i < 3; i++) EXPECT_EQ(get_json(board, "/api/runs/" + ids[i])["player"], names[i]);
  auto page = board.client().Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("<script>alert"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;script&gt;alert(1)"), std::string::npos);
  EXPECT_NE(page->body.find("&quot;quoted&quot; &#39;name&#39;"), std::string::npos);
  EXPECT_NE(page->body.find("a&amp;b&lt;/td&gt;"), std::string::npos);
  EXPECT_NE(page->body.find("href=\"/play/#board-run=" + ids[0] + "\""), std::string::npos);
  auto runPage = board.client().Get(("/runs/" + ids[0]).c_str());
  ASSERT_TRUE(runPage);
  EXPECT_EQ(runPage->body.find("<script>alert"), std::string::npos);
  EXPECT_NE(runPage->body.find("/play/#board-run=" + ids[0]), std::string::npos);
}

// A caller's window opens at its first submission and lasts a minute: the
// refusal's words, its Retry-After and the moment it is allowed again agree.
TEST_F(BoardApi, SubmissionsPerKeyAndPerAddressAreLimited) {
  BoardOptions options;
  options.keyPerMinute = 3;
  options.addressPerMinute = 5;
  TestBoard board(options);
  const int64_t first = ms_of("2026-12-17", 12) + 10 * 1000;  // not on a minute's edge
  board.now = first;
  for (int i = 0; i < 3; i++) EXPECT_EQ(post_run(board, walkers, "Ada", KEY_A).status, 202);
  board.now = first + 10 * 1000 + 1;
  Sent refused = post_run(board, walkers, "Ada", KEY_A);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.retryAfter, "50");
  EXPECT_EQ(refused.body["error"], "too many submissions from this player (3 a minute); try again in 50 seconds");
  EXPECT_EQ(post_run(board, walkers, "Bob", KEY_B).status, 202);  // another key: the address's 5th
  Sent address = post_run(board, ground, "Cy", KEY_C);            // the address's 6th
  EXPECT_EQ(address.status, 429);
  EXPECT_EQ(address.body["error"], "too many submissions from this address (5 a minute); try again in 50 seconds");
  board.now = first + 60 * 1000 - 1;  // the last millisecond of the window
  Sent late = post_run(board, ground, "Cy", KEY_C);
  EXPECT_EQ(late.status, 429);
  EXPECT_EQ(late.retryAfter, "1");
  board.now = first + 60 * 1000;  // as the message said
  EXPECT_EQ(post_run(board, ground, "Cy", KEY_C).status, 202);
  EXPECT_EQ(post_run(board, ground, "Ada", KEY_A).status, 202);
}

// Behind a balancer every server on one PostgreSQL database sees one count,
// so two servers allow what one does. (A SQLite file has one server.)
TEST_F(BoardApi, ServersOnOneDatabaseShareTheLimits) {
  std::string url = fresh_test_database(), error;
  auto first = open_board_storage(url, error), second = open_board_storage(url, error);
  ASSERT_TRUE(first && second) << error;
  if (std::string(first->engine()) != "postgresql") GTEST_SKIP() << "one server per SQLite file: counted in memory";
  BoardOptions options;
  options.keyPerMinute = 3;
  std::atomic<int64_t> now{ms_of("2026-12-17", 12)};
  BoardService a(
      options, *first, [&] { return now.load(); }, nullptr);
  BoardService b(
      options, *second, [&] { return now.load(); }, nullptr);
  const std::string bodies[] = {walkers, ground, speeds, walkers};
  auto send = [&](BoardService& service, const std::string& body) {
    return submit_run(service, Submission{body, "Ada", KEY_A, "", false, "127.0.0.1"});
  };
  EXPECT_EQ(send(a, bodies[0]).status, 202);
  EXPECT_EQ(send(b, bodies[1]).status, 202);
  EXPECT_EQ(send(a, bodies[2]).status, 202);
  now += 20 * 1000;
  Answer refused = send(b, bodies[3]);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.retryAfter, 40);
  now += 40 * 1000;
  EXPECT_EQ(send(b, bodies[3]).status, 202);
}

// The address is counted first: a submission with a wrong header still
// spends its address's minute, and one its address refuses spends no
// player's (on PostgreSQL both counts are one statement).
TEST_F(BoardApi, AnAddressOverItsLimitSpendsNoPlayersMinute) {
  std::string url = fresh_test_database(), error;
  auto storage = open_board_storage(url, error);
  ASSERT_TRUE(storage) << error;
  BoardOptions options;
  options.keyPerMinute = 2;
  options.addressPerMinute = 2;
  int64_t now = ms_of("2026-12-17", 12);
  BoardService service(
      options, *storage, [&] { return now; }, nullptr);
  auto send = [&](const std::string& body, const char* player, const char* address) {
    std::string key = std::string(player) == "Bob" ? KEY_B : KEY_A;
    return submit_run(service, Submission{body, player, key, "", false, address}).status;
  };
  EXPECT_EQ(send(walkers, "", "10.0.0.1"), 400);  // no name: counted for the address
  EXPECT_EQ(send(walkers, "Ada", "10.0.0.1"), 202);
  EXPECT_EQ(send(ground, "Bob", "10.0.0.1"), 429);  // the address's third
  EXPECT_EQ(send(ground, "", "10.0.0.1"), 429);     // the address before the name
  EXPECT_EQ(send(ground, "Bob", "10.0.0.2"), 202);  // Bob's minute: the refusal spent none of it
  EXPECT_EQ(send(speeds, "Bob", "10.0.0.3"), 202);
  EXPECT_EQ(send(walkers, "Bob", "10.0.0.4"), 429);  // Bob's third
}

TEST_F(BoardApi, TooManyWaitingRunsAreRefusedForAWhile) {
  BoardOptions options;
  options.maxPending = 1;
  TestBoard board(options);
  board.now = ms_of("2026-12-17", 12);
  EXPECT_EQ(post_run(board, walkers, "Ada", KEY_A).status, 202);
  Sent refused = post_run(board, ground, "Ada", KEY_A);
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.retryAfter, "30");
  board.verify_all();
  EXPECT_EQ(post_run(board, ground, "Ada", KEY_A).status, 202);
}

// A client that starts a request and stalls holds a worker thread only until
// the timeout.
TEST_F(BoardApi, AStalledClientIsDropped) {
  BoardOptions options;
  options.timeoutSeconds = 1;
  TestBoard board(options);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(board.port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const char partial[] = "POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nOSTREL";
  ASSERT_EQ(send(fd, partial, sizeof partial - 1, 0), ssize_t(sizeof partial - 1));
  timeval wait = {10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  auto start = std::chrono::steady_clock::now();
  char answer[512];
  ssize_t got;
  while ((got = recv(fd, answer, sizeof answer, 0)) > 0) {
  }
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  EXPECT_EQ(got, 0) << "the connection was not closed";
  EXPECT_LT(waited, 5.0);
}

TEST_F(BoardApi, PlayServesTheSiteWithIsolationAndNothingOutsideIt) {
  char folder[] = "/tmp/ostrel-board-site-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  std::string site = std::string(folder) + "/site";
  mkdir(site.c_str(), 0755);
  std::ofstream(site + "/index.html") << "<!doctype html>game";
  std::ofstream(site + "/board.json") << "{\"board\": null}";
  std::ofstream(std::string(folder) + "/secret.txt") << "secret";
  BoardOptions options;
  options.site = site;
  TestBoard board(options);
  auto index = board.client().Get("/play/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->body, "<!doctype html>game");
  EXPECT_EQ(index->get_header_value("Cross-Origin-Opener-Policy"), "same-origin");
  EXPECT_EQ(index->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
  auto boardJson = board.client().Get("/play/board.json");
  ASSERT_TRUE(boardJson);
  EXPECT_EQ(json::parse(boardJson->body)["board"], "/");  // the board's, not the site's "no board"
  for (const char* path : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/..%2fsecret.txt", "/play/.hidden",
                           "/play//etc/passwd", "/play/nothing.js"}) {
    auto res = board.client().Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_NE(res->status, 200) << path;
    EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
  }
}

TEST(BoardAddress, ForwardedForIsBelievedOnlyFromTrustedProxies) {
  std::vector<std::string> proxies = {"10.0.0.1", "10.0.0.2"};
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* want;
  } cases[] = {
      {"203.0.113.9", "", "203.0.113.9"},
      {"203.0.113.9", "198.51.100.1", "203.0.113.9"},  // not a proxy: its header is ignored
      {"10.0.0.1", "198.51.100.1", "198.51.100.1"},
      {"10.0.0.1", "1.1.1.1, 198.51.100.1", "198.51.100.1"},  // the client put 1.1.1.1 there itself
      {"10.0.0.1", "1.1.1.1, 198.51.100.1, 10.0.0.2", "198.51.100.1"},
      {"10.0.0.1", "", "10.0.0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(client_address(c.peer, c.forwarded, proxies), c.want) << c.forwarded;
}

// A verifier that dies holding a run: nobody else takes it while its lease
// runs, someone does after, and the dead one's late verdict is not counted.
TEST_F(BoardApi, AClaimIsHeldUntilItsLeaseEnds) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string id = post_run(board, walkers, "Ada", KEY_A).body["id"];
  ClaimedRun claim;
  ASSERT_TRUE(board.storage->take_pending("dead", board.now, CLAIM_LEASE_MS, claim));
  EXPECT_EQ(claim.id, id);
  EXPECT_EQ(claim.body, walkers);
  ClaimedRun other;
  EXPECT_FALSE(board.storage->take_pending("alive", board.now + 1000, CLAIM_LEASE_MS, other));
  EXPECT_EQ(board.storage->release_expired_claims(board.now + CLAIM_LEASE_MS - 1), 0);
  EXPECT_EQ(board.storage->release_expired_claims(board.now + CLAIM_LEASE_MS + 1), 1);
  board.now += CLAIM_LEASE_MS + 2;
  EXPECT_EQ(board.verify_all(), 1);
  EXPECT_FALSE(board.storage->finish_run(id, "dead", false, "late", 0, 0, board.now));
  EXPECT_EQ(get_json(board, "/api/runs/" + id)["status"], "verified");
}

TEST_F(BoardApi, ReopeningKeepsEverythingAndRunsNoMigrationTwice) {
  std::string path = fresh_test_database();
  std::string error;
  std::string id;
  {
    auto storage = open_board_storage(path, error);
    ASSERT_TRUE(storage) << error;
    NewRun run = {"r1", "k", "b", "Ada", "open", "", "0.1.0", "127.0.0.1", 10, 1.5, 1000, "bytes"};
    bool created = false;
    id = storage->insert_pending(run, created);
    EXPECT_TRUE(created);
  }
  auto again = open_board_storage(path, error);
  ASSERT_TRUE(again) << error;
  RunRecord record;
  ASSERT_TRUE(again->get_run(id, record));
  EXPECT_EQ(record.status, "pending");
  EXPECT_EQ(again->pending_count(), 1);
}

// One statement on the test's database, beside the server, in its engine.
void run_sql(const std::string& database, const std::string& sql) {
#ifdef OSTREL_BOARD_POSTGRESQL
  if (database.rfind("postgres", 0) == 0) {
    PGconn* c = PQconnectdb(database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    return;
  }
#endif
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A database a newer server has migrated may hold what this one's code does
// not know: this server refuses it, to serve and to moderate, and leaves it be.
TEST_F(BoardApi, ADatabaseMigratedByANewerServerIsRefused) {
  std::string path = fresh_test_database();
  std::string error;
  ASSERT_TRUE(open_board_storage(path, error)) << error;
  int newer = board_migrations().back().number + 1;
  run_sql(path, "INSERT INTO schema_migrations (number, name, applied_ms) VALUES (" + std::to_string(newer) +
                    ", 'from a newer server', 0)");
  EXPECT_FALSE(open_board_storage(path, error));
  EXPECT_NE(error.find("newer than this server knows"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(open_board_storage_as_is(path, error));
  EXPECT_NE(error.find("newer than this server knows"), std::string::npos) << error;
}

// Each migration's row says when it ran. A fresh database has a time for
// every step; a database an earlier server migrated up to some step keeps what
// that server noted for its steps (the SQLite engine noted no time: 0,
// unknown; the PostgreSQL engine the time), and the steps this server runs on
// opening it get the time they ran. Opening twice changes no row.
struct MigrationTimesCase {
  const char* what;
  size_t stepsBefore;  // steps the earlier server ran
  int64_t notedMs;     // the time it noted for each
};

TEST_F(BoardApi, EachMigrationIsRecordedWithTheTimeItRan) {
  const size_t all = board_migrations().size();
  const MigrationTimesCase cases[] = {
      {"fresh", 0, 0},
      {"the first step by an earlier SQLite server", 1, 0},
      {"all but the last by an earlier PostgreSQL server", all - 1, 1700000000123},
  };
  for (const MigrationTimesCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = fresh_test_database(), error;
    bool postgresql = path.rfind("postgres", 0) == 0;
    if (c.stepsBefore > 0)
      run_sql(path,
              "CREATE TABLE schema_migrations (number INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_ms BIGINT NOT "
              "NULL)");
    for (size_t i = 0; i < c.stepsBefore; i++) {
      const Migration& step = board_migrations()[i];
      run_sql(path, postgresql ? step.postgresql : step.sqlite);
      std::string name = step.name;  // as an SQL literal: "the queue's length" has a quote
      for (size_t at = name.find('\''); at != std::string::npos; at = name.find('\'', at + 2)) name.insert(at, 1, '\'');
      run_sql(path, "INSERT INTO schema_migrations (number, name, applied_ms) VALUES (" + std::to_string(step.number) +
                        ", '" + name + "', " + std::to_string(c.notedMs) + ")");
    }
    int64_t before = system_now_ms();
    auto storage = open_board_storage(path, error);
    int64_t after = system_now_ms();
    ASSERT_TRUE(storage) << error;
    std::vector<AppliedMigration> applied = storage->applied_migrations();
    ASSERT_EQ(applied.size(), all);
    for (size_t i = 0; i < all; i++) {
      SCOPED_TRACE("step " + std::to_string(board_migrations()[i].number));
      EXPECT_EQ(applied[i].number, board_migrations()[i].number);
      EXPECT_EQ(applied[i].name, board_migrations()[i].name);
      if (i < c.stepsBefore) {
        EXPECT_EQ(applied[i].appliedMs, c.notedMs);
      } else {
        // The database's clock, read to the millisecond (rounded): within the open.
        EXPECT_GE(applied[i].appliedMs, before - 1);
        EXPECT_LE(applied[i].appliedMs, after + 1);
      }
    }
    storage.reset();
    auto again = open_board_storage(path, error);
    ASSERT_TRUE(again) << error;
    std::vector<AppliedMigration> reread = again->applied_migrations();
    ASSERT_EQ(reread.size(), all);
    for (size_t i = 0; i < all; i++) EXPECT_EQ(reread[i].appliedMs, applied[i].appliedMs);
    auto asIs = open_board_storage_as_is(path, error);
    ASSERT_TRUE(asIs) << error;
    EXPECT_EQ(asIs->applied_migrations().size(), all);
  }
}

// A moderator's commands, through a second connection to the database as
// `ostrel-board admin` makes one beside the server: what the boards, a run,
// its replay and the front page say before and after, and that the command's
// opposite (where it has one) puts everything back.
struct ModerationCase {
  const char* name;
  const char* action;
  const char* target;  // "best" and "second": Ada's runs; else a name
  const char* newName;
  std::vector<std::string> openAfter;                                // the open board's players, in order
  const char* bestStatus;                                            // Ada's best run's status after
  const char* undo;                                                  // the opposite command, or null
  std::function<void(TestBoard&, const std::string& bestId)> check;  // what else holds after
};

TEST_F(BoardApi, ModeratorsHideBanRenameAndFreeAndTheBoardsFollow) {
  const std::string w = walkers, g = ground, t = today;
  const ModerationCase cases[] = {
      {"hide-run: Ada falls back to her next run",
       "hide-run",
       "best",
       "",
       {"Ada", "Bob"},
       "hidden",
       "show-run",
       [](TestBoard& board, const std::string& best) {
         json run = get_json(board, "/api/runs/" + best);
         EXPECT_EQ(run["reason"], "a reason");
         EXPECT_FALSE(run.contains("rank"));
         auto replay = board.client().Get(("/api/runs/" + best + "/replay").c_str());
         ASSERT_TRUE(replay);
         EXPECT_EQ(replay->status, 410);
         EXPECT_NE(replay->body.find("hidden: a reason"), std::string::npos);
         EXPECT_EQ(get_json(board, "/api/boards/open")["entries"][0]["distance"].get<double>(),
                   decoded(ground).endDistance);
       }},
      {"ban-player: every run of the key goes, its next submission is refused",
       "ban-player",
       "ada",
       "",
       {"Bob"},
       "hidden",
       "unban-player",
       [t](TestBoard& board, const std::string&) {
         Sent next = post_run(board, t, "Ada", KEY_A, "2026-12-17");
         EXPECT_EQ(next.status, 403);
         EXPECT_EQ(next.body["error"], "this player is banned: a reason");
         EXPECT_EQ(get_json(board, "/api/boards/daily/2026-12-17")["total"], 0);
       }},
      {"rename-player: the key keeps its runs, the old name is refused",
       "rename-player",
       "Ada",
       "Zed",
       {"Zed", "Bob"},
       "verified",
       nullptr,
       [t](TestBoard& board, const std::string& best) {
         EXPECT_EQ(get_json(board, "/api/runs/" + best)["player"], "Zed");
         Sent old = post_run(board, t, "Ada", KEY_A);
         EXPECT_EQ(old.status, 403);
         EXPECT_EQ(old.body["error"], "the name Ada was withdrawn: a reason");
         EXPECT_EQ(post_run(board, t, "Zed", KEY_A).status, 202);
         EXPECT_EQ(post_run(board, t, "Ada", KEY_C).status, 403);  // nobody else takes it either
       }},
      {"free-name: anyone may take it, and inherits nothing",
       "free-name",
       "Ada",
       "",
       {"Bob"},
       "hidden",
       nullptr,
       [g](TestBoard& board, const std::string&) {
         Sent taken = post_run(board, g, "ada", KEY_C);  // shorter than the old holder's best
         EXPECT_EQ(taken.status, 202);
         board.verify_all();
         json open = get_json(board, "/api/boards/open");
         ASSERT_EQ(open["entries"].size(), 2u);
         EXPECT_EQ(open["entries"][1]["player"], "ada");
         EXPECT_EQ(open["entries"][1]["run"], taken.body["id"]);
       }},
  };
  for (const ModerationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.now = ms_of("2026-12-17", 12);
    std::string best = post_run(board, w, "Ada", KEY_A).body["id"];
    std::string second = post_run(board, g, "Ada", KEY_A).body["id"];
    post_run(board, t, "Ada", KEY_A, "2026-12-17");
    post_run(board, g, "Bob", KEY_B);
    ASSERT_EQ(board.verify_all(), 4);
    const json openBefore = get_json(board, "/api/boards/open"), runBefore = get_json(board, "/api/runs/" + best);
    ASSERT_EQ(openBefore["total"], 2);
    ASSERT_EQ(openBefore["entries"][0]["run"], best);
    EXPECT_NE(front_page_html(*board.service, "http://127.0.0.1:8025").find(best), std::string::npos);

    std::string error;
    auto admin = open_board_storage_as_is(board.database, error);
    ASSERT_TRUE(admin) << error;
    std::string target = std::string(c.target) == "best" ? best : c.target;
    Moderation m{c.action, target, c.newName, "ana", "a reason", board.now};
    ASSERT_EQ(admin->moderate(m), "");

    json open = get_json(board, "/api/boards/open");
    std::vector<std::string> players;
    for (const json& e : open["entries"]) players.push_back(e["player"]);
    EXPECT_EQ(players, c.openAfter);
    EXPECT_EQ(open["total"], int64_t(c.openAfter.size()));
    EXPECT_EQ(get_json(board, "/api/runs/" + best)["status"], c.bestStatus);
    bool listed = std::string(c.bestStatus) == "verified";
    EXPECT_EQ(front_page_html(*board.service, "http://127.0.0.1:8025").find(best) != std::string::npos, listed);
    std::vector<ModerationEntry> log = admin->moderation_log(10);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].action, c.action);
    EXPECT_EQ(log[0].by, "ana");
    EXPECT_EQ(log[0].reason, "a reason");
    c.check(board, best);
    if (c.undo) {
      Moderation undo{c.undo, target, "", "ana", "", board.now};
      ASSERT_EQ(admin->moderate(undo), "");
      EXPECT_EQ(get_json(board, "/api/boards/open"), openBefore);
      EXPECT_EQ(get_json(board, "/api/runs/" + best), runBefore);
      EXPECT_EQ(admin->moderation_log(10).size(), 2u);
    }
  }
}

// Pruning keeps each past board's top and drops the other replays; their rows
// stay and their replays answer 410. A waiting run and a newer board keep all.
TEST_F(BoardApi, PruningKeepsEachPastBoardsTopAndAnswers410ForTheRest) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  const char* keys[] = {KEY_A, KEY_B, KEY_C};
  const char* names[] = {"Ada", "Bob", "Cy"};
  std::vector<std::string> daily, open;
  for (int i = 0; i < 3; i++) daily.push_back(post_run(board, today, names[i], keys[i], "2026-12-17").body["id"]);
  open.push_back(post_run(board, walkers, "Ada", KEY_A).body["id"]);  // the open board's longest
  open.push_back(post_run(board, ground, "Bob", KEY_B).body["id"]);
  ASSERT_EQ(board.verify_all(), 5);
  board.now += 1000;
  std::string waiting = post_run(board, speeds, "Cy", KEY_C).body["id"];
  auto replay_status = [&](const std::string& id) {
    auto res = board.client().Get(("/api/runs/" + id + "/replay").c_str());
    return res ? res->status : 0;
  };
  ModerationEntry entry = {board.now, "ana", "prune", "older than 1 days, top 1", "space"};
  // Nothing is past yet: the day's board and every run are newer.
  EXPECT_EQ(board.storage->prune_replays("2026-12-17", ms_of("2026-12-17", 0), 1, entry), 0);
  EXPECT_EQ(board.storage->prune_replays("2026-12-18", board.now, 1, entry), 3);
  struct Case {
    std::string id;
    int replay;
  } cases[] = {{daily[0], 200}, {daily[1], 410}, {daily[2], 410}, {open[0], 200}, {open[1], 410}, {waiting, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(replay_status(c.id), c.replay);
    EXPECT_EQ(get_json(board, "/api/runs/" + c.id)["_status"], 200);  // the row stays
  }
  EXPECT_EQ(get_json(board, "/api/boards/daily/2026-12-17")["total"], 3);
  std::vector<ModerationEntry> log = board.storage->moderation_log(5);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].reason, "space (3 replays dropped)");
}

// After a fix of the game, runs are played again by today's verifier (here a
// rule changed: a shorter longest run). They wait behind new runs, count for
// no --max-pending, keep their verdict meanwhile, and the boards follow the
// new verdicts; a run whose replay was pruned keeps its verdict.
TEST_F(BoardApi, ReverifiedRunsFollowTheNewVerifierBehindNewRuns) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string adaLong = post_run(board, walkers, "Ada", KEY_A).body["id"];
  std::string adaShort = post_run(board, ground, "Ada", KEY_A).body["id"];
  std::string adaDaily = post_run(board, today, "Ada", KEY_A, "2026-12-17").body["id"];
  std::string bob = post_run(board, ground, "Bob", KEY_B).body["id"];
  ASSERT_EQ(board.verify_all(), 4);
  // The new rule refuses the ground run's length and keeps the walkers run's.
  const uint32_t refusedTicks = uint32_t(decoded(ground).inputs.size());
  ASSERT_LT(decoded(walkers).inputs.size(), refusedTicks);
  // The daily board's replays are pruned first (the open board's are newer).
  board.now += 1000;
  ModerationEntry prune = {board.now, "ana", "prune", "top 0", "space"};
  ASSERT_EQ(board.storage->prune_replays("2026-12-18", 0, 0, prune), 1);

  board.options.policy.maxTicks = refusedTicks - 1;
  ModerationEntry entry = {board.now, "ana", "reverify", "a board", "a fix"};
  EXPECT_EQ(board.storage->queue_reverify("daily", "2026-12-17", "", board.now, entry), 0);  // pruned
  EXPECT_EQ(board.storage->queue_reverify("open", "", "9.9.9", board.now, entry), 0);        // no run of that version
  EXPECT_EQ(board.storage->queue_reverify("open", "", "", board.now, entry), 3);
  EXPECT_EQ(board.storage->queue_reverify("open", "", "", board.now, entry), 0);  // queued once
  EXPECT_EQ(board.storage->pending_count(), 0);
  EXPECT_EQ(get_json(board, "/api/runs/" + bob)["status"], "verified");  // meanwhile

  board.service->options.maxPending = 1;
  std::string cy = post_run(board, walkers, "Cy", KEY_C).body["id"];  // accepted: the queue is no pending run
  ASSERT_EQ(get_json(board, "/api/runs/" + cy)["status"], "pending");
  TestLevel& level = board_test_level();
  EXPECT_EQ(verify_next_run(*board.storage, level.sections, level.block, board.options.policy, "v", board.now),
            VerifyStep::Verified);
  EXPECT_EQ(get_json(board, "/api/runs/" + cy)["status"], "verified");  // the new run went first
  EXPECT_EQ(get_json(board, "/api/runs/" + bob)["status"], "verified");
  EXPECT_EQ(board.verify_all(), 3);  // then the ones played again

  struct Case {
    std::string id;
    const char* status;
  } cases[] = {{adaLong, "verified"}, {adaShort, "rejected"}, {bob, "rejected"}, {adaDaily, "verified"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    json run = get_json(board, "/api/runs/" + c.id);
    EXPECT_EQ(run["status"], c.status);
    if (std::string(c.status) == "rejected") {
      EXPECT_NE(run["reason"].get<std::string>().find("minutes of play"), std::string::npos) << run["reason"];
    }
  }
  json open = get_json(board, "/api/boards/open");
  std::vector<std::string> runs;
  for (const json& e : open["entries"]) runs.push_back(e["run"]);
  EXPECT_EQ(runs, (std::vector<std::string>{adaLong, cy}));  // Bob's only run is gone
  EXPECT_EQ(open["total"], 2);
  EXPECT_EQ(board.storage->moderation_log(10).size(), 5u);
}

// A command that cannot apply changes nothing and leaves no log line.
TEST_F(BoardApi, AModerationThatCannotApplySaysWhyAndChangesNothing) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string id = post_run(board, walkers, "Ada", KEY_A).body["id"];
  post_run(board, ground, "Bob", KEY_B);
  board.verify_all();
  const json before = get_json(board, "/api/boards/open");
  struct Case {
    Moderation action;
    const char* why;
  } cases[] = {
      {{"hide-run", "0000", "", "ana", "r", 0}, "no run 0000"},
      {{"show-run", id, "", "ana", "r", 0}, "is not hidden"},
      {{"ban-player", "Nobody", "", "ana", "r", 0}, "nobody holds the name Nobody"},
      {{"unban-player", "Ada", "", "ana", "r", 0}, "Ada is not banned"},
      {{"rename-player", "Ada", "bob", "ana", "r", 0}, "the name bob belongs to another player"},
      {{"free-name", "Nobody", "", "ana", "r", 0}, "nobody holds the name Nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action.action);
    std::string why = board.storage->moderate(c.action);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  EXPECT_EQ(get_json(board, "/api/boards/open"), before);
  EXPECT_TRUE(board.storage->moderation_log(10).empty());
}

// A pending run hidden is never verified; shown again, it goes back in the queue.
TEST_F(BoardApi, AHiddenPendingRunLeavesTheQueueUntilShown) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  std::string id = post_run(board, walkers, "Ada", KEY_A).body["id"];
  ASSERT_EQ(board.storage->moderate({"hide-run", id, "", "ana", "spam", board.now}), "");
  EXPECT_EQ(board.storage->pending_count(), 0);
  EXPECT_EQ(board.verify_all(), 0);
  EXPECT_EQ(get_json(board, "/api/runs/" + id)["status"], "hidden");
  ASSERT_EQ(board.storage->moderate({"show-run", id, "", "ana", "", board.now}), "");
  EXPECT_EQ(board.storage->runs_with_status("pending", 0, INT64_MAX, 10).size(), 1u);
  EXPECT_EQ(board.verify_all(), 1);
  EXPECT_EQ(get_json(board, "/api/boards/open")["entries"][0]["run"], id);
}

// The admin commands open the database as it is: never a migration, never a
// freed claim, and a database this program's server has not migrated is refused.
TEST_F(BoardApi, AdminOpensTheDatabaseAsItIs) {
  TestBoard board;
  board.now = ms_of("2026-12-17", 12);
  post_run(board, walkers, "Ada", KEY_A);
  ClaimedRun claimed;
  ASSERT_TRUE(board.storage->take_pending("verifier-1", board.now, 60000, claimed));
  std::string error;
  auto admin = open_board_storage_as_is(board.database, error);
  ASSERT_TRUE(admin) << error;
  EXPECT_FALSE(board.storage->take_pending("verifier-2", board.now, 60000, claimed));  // still held
  std::string empty = fresh_test_database();
  EXPECT_FALSE(open_board_storage_as_is(empty, error));
  EXPECT_FALSE(error.empty());
}

// BLAKE2b-256 of migration 1's SQL as it shipped, for each engine.
const char* const FIRST_STEP_SQLITE_HASH = "34d5b2742f94921d5faa68d84b49919ac93bdacf2edc4faabf053b8acd5ac3ec";
const char* const FIRST_STEP_POSTGRESQL_HASH = "4291d64ade393062826620e2992432ddd28d16f99275897f84cbb857496dd68e";

// The first schema step ships once: its text never changes (a new need is a new step).
TEST(BoardMigrations, TheFirstStepIsAsShipped) {
  const Migration& first = board_migrations().at(0);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(hex_hash(first.sqlite), FIRST_STEP_SQLITE_HASH);
  EXPECT_EQ(hex_hash(first.postgresql), FIRST_STEP_POSTGRESQL_HASH);
}

}  // namespace
