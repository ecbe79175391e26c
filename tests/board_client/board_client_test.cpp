// The board client's pieces that need no board: the address, the answers'
// fields, the player's files, the outbox, which runs are fair, the retry waits
// and the addresses --watch takes; the day's leader looked up on its board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "board_client/board_address.h"
#include "board_client/board_json.h"
#include "board_client/board_sender.h"
#include "board_client/board_watch.h"
#include "board_client/fair_run.h"
#include "board_client/outbox.h"
#include "board_client/player_identity.h"
#include "board_client/secure_random.h"
#include "scratch.h"

namespace {

// Reads a whole file as raw bytes. A missing file gives an empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command-line option wins over the variable, and the variable wins over board.txt. An empty
// variable falls through to board.txt. Only the first line of board.txt is read, with surrounding
// whitespace trimmed and a trailing slash dropped. A blank result means no address, which is not
// an error.
TEST(BoardAddress, TheCommandLineThenTheVariableThenBoardTxt) {
  struct Case {
    const char* option;
    const char* variable;
    const char* boardTxt;
    const char* address;  // "" : none
    bool error;
  } cases[] = {
      {nullptr, nullptr, "", "", false},
      {nullptr, nullptr, "  \n", "", false},
      {"http://127.0.0.1:8080", "http://other", "http://third", "http://127.0.0.1:8080", false},
      {nullptr, "https://board.example/", "http://third", "https://board.example", false},
      {nullptr, "", "http://third:9/\r\nignored", "http://third:9", false},
      {nullptr, nullptr, "  http://host:1  \n", "http://host:1", false},
      {"ftp://host", nullptr, "", "", true},
      {"http://", nullptr, "", "", true},
      {"http:///path", nullptr, "", "", true},
      {"http://ho st", nullptr, "", "", true},
      {"http://host\x01", nullptr, "", "", true},
      {nullptr, nullptr, "board.example", "", true},
  };
  // The trace prints "-" for a missing option or variable.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option ? c.option : "-") + " " + (c.variable ? c.variable : "-") + " " + c.boardTxt);
    std::string error;
    EXPECT_EQ(choose_board_address(c.option, c.variable, c.boardTxt, error), c.address);
    EXPECT_EQ(!error.empty(), c.error) << error;
  }
}

TEST(BoardJson, ReadsTheTopLevelFieldsOfAnAnswer) {
  BoardFields run = read_board_fields(
      R"( {"id":"r-7", "status" : "verified", "player":"a\"b\\c\u0041", "rank": 12, "of":340,
          "seconds": 61.5, "nested": {"rank": 99, "list": [1, {"x": "}"}]}, "day": null, "ok": true} )");
  EXPECT_EQ(board_text(run, "id"), "r-7");
  EXPECT_EQ(board_text(run, "status"), "verified");
  EXPECT_EQ(board_text(run, "player"), "a\"b\\cA");
  EXPECT_EQ(board_number(run, "rank", 0), 12);
  EXPECT_EQ(board_number(run, "of", 0), 340);
  EXPECT_EQ(board_number(run, "seconds", -1), -1);  // not a whole number
  EXPECT_EQ(board_text(run, "day"), "null");
  EXPECT_EQ(board_text(run, "missing"), "");
  EXPECT_EQ(board_number(run, "missing", 5), 5);
  // Not one object: no fields at all, never a half-read one.
  const char* broken[] = {"",
                          "[]",
                          "{",
                          R"({"a":)",
                          R"({"a":"x")",
                          R"({"a":"x",})",
                          R"({"a" "x"})",
                          R"({"a":"\q"})",
                          "{\"a\":\"x\ny\"}",
                          R"({"a":[1,2})",
                          "<html>502</html>"};
  // Any malformed input gives an empty map rather than the fields read so far.
  for (const char* text : broken) EXPECT_TRUE(read_board_fields(text).empty()) << text;
  // One hundred nested arrays go past the nesting limit, so the whole answer reads as no fields.
  std::string deep = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(read_board_fields("{\"a\":" + deep + "}").empty());
}

// What a board's odd answer reads as, field by field: a field of an
// unexpected type is its spelling, so a whole number is taken however it came
// and anything else falls back; an answer that is not one whole object reads
// as no fields at all. None of it may throw (the browser build would abort).
TEST(BoardJson, OddAnswersReadAsTextOrFallBack) {
  struct Case {
    const char* answer;
    const char* field;
    const char* text;  // board_text
    long long number;  // board_number with fallback -1
    double decimal;    // strtod of the text, as the distance is read
  } cases[] = {
      {R"({"rank": 12})", "rank", "12", 12, 12},
      {R"({"rank": "12"})", "rank", "12", 12, 12},
      {R"({"rank": " 12"})", "rank", " 12", 12, 12},
      {R"({"rank": "12 of 40"})", "rank", "12 of 40", -1, 12},
      {R"({"rank": 12.5})", "rank", "12.5", -1, 12.5},
      {R"({"rank": 1e3})", "rank", nullptr, -1, 1000},
      {R"({"rank": -7})", "rank", "-7", -7, -7},
      {R"({"rank": 9223372036854775807})", "rank", "9223372036854775807", 9223372036854775807LL, 9223372036854775807.0},
      {R"({"rank": 9223372036854775808})", "rank", "9223372036854775808", -1, 9223372036854775808.0},
      {R"({"rank": 123456789012345678901234567890})", "rank", nullptr, -1, 1.2345678901234568e29},
      {R"({"rank": true})", "rank", "true", -1, 0},
      {R"({"rank": null})", "rank", "null", -1, 0},
      {R"({"rank": [12]})", "rank", "", -1, 0},
      {R"({"rank": {"value": 12}})", "rank", "", -1, 0},
      {R"({"id": 7})", "id", "7", 7, 7},
      {R"({"distance": 39.4})", "distance", "39.4", -1, 39.4},
      {R"({"distance": "39.4"})", "distance", "39.4", -1, 39.4},
      {R"({"player": "Ad\u00e9"})", "player", "Ad\u00e9", -1, 0},
      {R"({"player": "Adé"})", "player", "Ad\xc3\xa9", -1, 0},
      {R"({"rank": 1, "rank": 2})", "rank", "2", 2, 2},
      {R"({"status": "verified"})", "rank", "", -1, 0},
  };
  // Traced cases: "12" and " 12" read as the number 12, but "12 of 40" gives -1 even though strtod
  // reads 12. One past the largest int64 gives -1. true and null read as their spelling. Arrays
  // and objects read as "". With a duplicate key, the last one wins. The escaped é decodes to the
  // same UTF-8 bytes as the raw é.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    BoardFields fields = read_board_fields(c.answer);
    ASSERT_FALSE(fields.empty());
    std::string text = board_text(fields, c.field);
    // A null `text` leaves the spelling of that number unchecked.
    if (c.text) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(board_number(fields, c.field, -1), c.number);
    // strtod runs on the text, which is how a distance would be read from the same field.
    EXPECT_DOUBLE_EQ(strtod(text.c_str(), nullptr), c.decimal);
  }
  // Not one whole object: no fields, whatever part of it would read.
  const char* unreadable[] = {R"("verified")",
                              "12",
                              "null",
                              "true",
                              R"([{"status": "verified"}])",
                              R"({"id": "abc", "status": "verif)",
                              R"({"id": "abc", "rank": 12)",
                              R"({"id": "abc"} {"id": "def"})",
                              R"({"id": "abc"} trailing)",
                              R"({"rank": 1e400})",
                              R"({"rank": -1e400, "status": "verified"})",
                              R"({"rank": 012})",
                              R"({"rank": NaN})",
                              R"({"rank": 0x10})",
                              R"({'id': 'abc'})",
                              "{\"id\": \"a\xff\"}"};
  // These all give no fields: a top-level value that is not an object, a cut-off object, content
  // after the object, numbers out of double range, a leading zero, NaN, hex, single quotes, and a
  // byte that is not valid UTF-8.
  for (const char* text : unreadable) EXPECT_TRUE(read_board_fields(text).empty()) << text;
  // As deep as the board could ever nest still reads; deeper does not.
  std::string deepest = "{\"a\":" + std::string(31, '[') + std::string(31, ']') + ", \"id\": \"x\"}";
  // An object holding 31 nested arrays still reads, including the field that follows them.
  EXPECT_EQ(board_text(read_board_fields(deepest), "id"), "x");
  std::string tooDeep = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + ", \"id\": \"x\"}";
  // An object holding 40 nested arrays reads as nothing. The nesting limit therefore lies between
  // these two depths.
  EXPECT_TRUE(read_board_fields(tooDeep).empty());
}

// Returns the objects of the named top-level array. The brackets and escaped quote inside the
// player string end neither the entry nor the list.
TEST(BoardJson, ReadsTheEntriesOfABoard) {
  std::vector<BoardFields> entries = read_board_entries(
      R"({"total": 2, "entries": [{"rank": 1, "player": "a}]\"", "run": "r1"}, {"rank": 2, "run": "r2"}], "x": {}})",
      "entries");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(board_text(entries[0], "player"), "a}]\"");  // brackets in a name end nothing
  EXPECT_EQ(board_text(entries[0], "run"), "r1");
  EXPECT_EQ(board_number(entries[1], "rank", 0), 2);
  // An empty list gives an empty vector, the same result a failure gives.
  EXPECT_TRUE(read_board_entries(R"({"total": 0, "entries": []})", "entries").empty());
  // Not such an object: no entries, never a half-read list.
  const char* broken[] = {"", "[]", R"({"entries": {"run": "r1"}})", R"({"entries": [{"run": "r1"}, 3]})",
                          R"({"entries": [{"run": "r1"})"};
  // Gives nothing for a value that is not a list, a list holding a non-object, or a list that is
  // cut off.
  for (const char* text : broken) EXPECT_TRUE(read_board_entries(text, "entries").empty()) << text;
  // Odd but whole: no such list, or a list of another type, gives no entries; an entry's odd fields read as above.
  const char* none[] = {R"({"total": 1})",
                        R"({"entries": null})",
                        R"({"entries": "r1"})",
                        R"({"entries": 3})",
                        R"({"entries": [{"run": "r1"}]} x)",
                        R"({"entries": [{"run": "r1"}])"};
  // A missing key, a null, a string or a number in place of the list, trailing text, or an
  // unclosed outer object all give no entries.
  for (const char* text : none) EXPECT_TRUE(read_board_entries(text, "entries").empty()) << text;
  // Fields inside an entry follow the same rules as top-level fields: 12 reads as the text "12",
  // "1" reads as the number 1, and an array reads as "".
  std::vector<BoardFields> odd = read_board_entries(R"({"entries": [{"run": 12, "rank": "1", "x": [1]}]})", "entries");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(board_text(odd[0], "run"), "12");
  EXPECT_EQ(board_number(odd[0], "rank", 0), 1);
  EXPECT_EQ(board_text(odd[0], "x"), "");
}

// Names the board takes are 1 to 16 characters of printable ASCII, without a leading or trailing
// space. "seventeen chars!!" is 17 characters. Tab, newline, DEL and a UTF-8 é are all refused.
TEST(PlayerIdentity, NamesTheBoardTakesAndTheFontDraws) {
  const char* good[] = {"a", "Ada", "x_y-z.9", "sixteen chars ok", "~!@#$%^&*()"};
  const char* bad[] = {"", " lead", "trail ", "seventeen chars!!", "tab\there", "new\nline", "caf\xc3\xa9", "\x7f"};
  for (const char* name : good) EXPECT_TRUE(valid_player_name(name)) << name;
  for (const char* name : bad) EXPECT_FALSE(valid_player_name(name)) << name;
}

// A new folder holds neither name nor key. The key is 32 lowercase hex characters. A refused name
// leaves `player.name` unchanged.
TEST(PlayerIdentity, AKeyIsMadeOnceFromTheSecureSourceAndKeptWithTheName) {
  ScratchFolder dir("identity");
  std::string folder = dir.path + "/";
  PlayerIdentity player = load_player_identity(folder);
  EXPECT_EQ(player.name, "");
  EXPECT_EQ(player.key, "");
  std::string error;
  ASSERT_TRUE(make_player_key(player, folder, error)) << error;
  ASSERT_EQ(player.key.size(), 32u);
  EXPECT_EQ(player.key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(save_player_name(player, folder, "bad\tname", error));
  EXPECT_EQ(player.name, "");
  ASSERT_TRUE(save_player_name(player, folder, "Ada", error)) << error;
  PlayerIdentity again = load_player_identity(folder);
  EXPECT_EQ(again.name, "Ada");
  EXPECT_EQ(again.key, player.key);
  // No temporary file is left beside them.
  std::set<std::string> files;
  // Only the two final files may remain after saving, with no leftover temporary file.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    files.insert(entry.path().filename().string());
  EXPECT_EQ(files, (std::set<std::string>{"player-key.txt", "player-name.txt"}));
  // Another key is another: 128 random bits never repeat.
  PlayerIdentity other;
  // A second key made in the same folder must differ from the first.
  ASSERT_TRUE(make_player_key(other, folder, error));
  EXPECT_NE(other.key, player.key);
  // A broken key file reads as no key (a new one is made), never as a wrong one.
  std::ofstream(dir.path + "/player-key.txt") << "0123\n";
  // A short key file reads as no key, so a new key would be made.
  EXPECT_EQ(load_player_identity(folder).key, "");
}

// The buffer size is not a multiple of 4096, so the fill is not whole blocks. For random bytes, an
// all-zero 4096-byte chunk has a probability of 2^-32768, so any such chunk means that chunk was
// never filled.
TEST(SecureRandom, FillsEveryByte) {
  // 4 KB of zeros left anywhere in 64 KB would mean a part was never filled.
  std::vector<uint8_t> bytes(65536 + 7, 0);
  ASSERT_TRUE(secure_random_bytes(bytes.data(), bytes.size()));
  for (size_t at = 0; at + 4096 <= bytes.size(); at += 4096) {
    bool allZero = true;
    for (size_t i = at; i < at + 4096; i++) allZero = allZero && bytes[i] == 0;
    EXPECT_FALSE(allZero) << at;
  }
}

// Runs come back in the order they were added, each with its day; a run with no day belongs to the
// open board. The leap day is accepted.
TEST(Outbox, KeepsRunsInOrderWithTheirDayUntilSentOrRefused) {
  ScratchFolder dir("outbox");
  std::string folder = dir.path + "/";
  std::string first, second, third, error;
  ASSERT_TRUE(outbox_add(folder, "run one", "2026-12-17", 1766000000, first, error)) << error;
  ASSERT_TRUE(outbox_add(folder, "run two", "", 1766000005, second, error)) << error;
  ASSERT_TRUE(outbox_add(folder, "run three", "2028-02-29", 1766000009, third, error)) << error;
  // Files that are not the outbox's are left alone.
  std::ofstream(dir.path + "/outbox/notes.replay") << "x";
  std::ofstream(dir.path + "/outbox/12-zzzzzzzz-open.replay") << "x";
  std::ofstream(dir.path + "/outbox/12-0000abcd-daily-2027-02-29.replay") << "x";
  // Three foreign files are ignored: one not named in the outbox's pattern, one with a non-hex
  // middle part, and one whose day does not exist (February 29 of a year that is not a leap year).
  std::vector<OutboxEntry> entries = outbox_entries(folder);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, first);
  EXPECT_EQ(entries[0].day, "2026-12-17");
  EXPECT_EQ(entries[1].name, second);
  EXPECT_EQ(entries[1].day, "");
  EXPECT_EQ(entries[2].day, "2028-02-29");
  EXPECT_EQ(file_text(entries[1].path), "run two");
  // `outbox_remove` deletes the entry. `outbox_reject` keeps the bytes as ".rejected" beside a
  // ".reason.txt" holding the reason and a newline. Both leave only the second run listed.
  outbox_remove(entries[0]);
  outbox_reject(entries[2], "not a replay");
  entries = outbox_entries(folder);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, second);
  // Cuts the 7 characters of ".replay" from the name.
  std::string base = dir.path + "/outbox/" + third.substr(0, third.size() - 7);
  EXPECT_EQ(file_text(base + ".rejected"), "run three");
  EXPECT_EQ(file_text(base + ".reason.txt"), "not a replay\n");
}

// A finished replay with seed 7, three frames and five inputs. Slow and fast are held only in the
// second frame, which has zero ticks.
Replay finished_run() {
  Replay replay = {};
  start_replay(replay, 7, false);
  replay.frames = {{3, false, false, 0}, {0, true, true, 3}, {2, false, false, 3}};
  replay.inputs.resize(5);
  replay.ended = true;
  return replay;
}

// A run is practice rather than fair if it has slow or fast in a frame with ticks, starts with the
// debug camera on, toggles the camera in any input, or never ended.
TEST(FairRun, SpeedKeysInATickingFrameOrTheDebugCameraMakePractice) {
  EXPECT_TRUE(replay_fair_for_board(finished_run()));  // speed held only in a frame with no ticks
  Replay slow = finished_run();
  slow.frames[0].slow = true;
  Replay fast = finished_run();
  fast.frames[2].fast = true;
  Replay camera = finished_run();
  camera.debugCam = true;
  Replay toggled = finished_run();
  toggled.inputs[4].toggleDebugCam = true;
  Replay unfinished = finished_run();
  unfinished.ended = false;
  for (const Replay* replay : {&slow, &fast, &camera, &toggled, &unfinished})
    EXPECT_FALSE(replay_fair_for_board(*replay));
}

// Each wait doubles the last, starting at 1 second and stopping at 300. With no earlier wait, the
// board's hint is used (30). A doubled wait above the hint wins (64 becomes 128). Hints are also
// capped at 300.
TEST(BoardSender, WaitsGrowUpToFiveMinutesOrAsTheBoardAsks) {
  int32_t wait = 0;
  std::vector<int32_t> waits;
  for (int i = 0; i < 11; i++) waits.push_back(wait = next_retry_seconds(wait, -1));
  EXPECT_EQ(waits, (std::vector<int32_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
  EXPECT_EQ(next_retry_seconds(0, 30), 30);
  EXPECT_EQ(next_retry_seconds(64, 30), 128);
  EXPECT_EQ(next_retry_seconds(0, 100000), 300);
}

// With no pending answers the hint is used as given, capped at 30 000. The first pending answer
// follows any hint, or waits 1000 without one. After that the floor doubles, 2000 then 4000, up to
// 30 000. A hint only counts when it is above the floor: 40 becomes 2000, while 5000 stays 5000.
TEST(BoardSender, AsksAgainWhenTheBoardExpectsItsVerdictButNeverFasterThanTwiceOnItsWord) {
  struct Case {
    int pendingAnswers;
    int64_t hint, wait;
  } cases[] = {
      {0, -1, 0},    {0, 120, 120},  {0, 99999, 30000},  // after the acknowledgement
      {1, -1, 1000}, {1, 40, 40},    {1, 4000, 4000},    // the first pending answer
      {2, -1, 2000}, {2, 40, 2000},  {2, 5000, 5000},    // then the growing floor
      {3, -1, 4000}, {6, -1, 30000}, {20, 40, 30000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask_wait_ms(c.pendingAnswers, c.hint), c.wait) << c.pendingAnswers << " pending, hint " << c.hint;
}

// Unknown and pending runs show no line. A verified run shows its rank out of the total, ending in
// "today" for a daily run or "on the open board" otherwise. A rejected run shows the board's
// reason.
TEST(BoardSender, StandingLines) {
  SentRun run;
  EXPECT_EQ(standing_line(run), "");
  run.stage = SentRun::Pending;
  EXPECT_EQ(standing_line(run), "");
  run.stage = SentRun::Verified;
  run.rank = 12;
  run.of = 340;
  run.daily = true;
  EXPECT_EQ(standing_line(run), "#12 of 340 today");
  run.daily = false;
  EXPECT_EQ(standing_line(run), "#12 of 340 on the open board");
  run.stage = SentRun::Rejected;
  run.reason = "slow motion in a frame with ticks";
  EXPECT_EQ(standing_line(run), "The board refused this run: slow motion in a frame with ticks");
}

// What the game-over screen says of a run, stage by stage: the player's
// standing first, this run's distance when it is not the best.
TEST(BoardSender, BoardLines) {
  using Lines = std::vector<std::string>;
  const std::string offline = "board not reachable: this run is kept and sent later";
  const std::string busy = "board busy: this run is kept and sent later";
  // Builds a daily run with the id "weak" at the given stage, marked reachable or not.
  auto run = [](SentRun::Stage stage, bool unreachable) {
    SentRun r;
    r.stage = stage;
    r.unreachable = unreachable;
    r.id = "weak";
    r.daily = true;
    return r;
  };
  struct Case {
    const char* what;
    SentRun run;
    Lines lines;
  } cases[] = {
      {"not sent yet", run(SentRun::Unknown, false), {}},
      {"not sent yet, the board away", run(SentRun::Unknown, true), {offline}},
      {"waiting, the board away", run(SentRun::Waiting, true), {offline}},
      {"waiting, the board busy", run(SentRun::Waiting, false), {busy}},
      {"acknowledged", run(SentRun::Pending, false), {}},
  };
  // An unreachable board shows the offline line whether or not the run was sent. A waiting run
  // with a reachable board shows the busy line. An acknowledged run shows nothing.
  for (const Case& c : cases) EXPECT_EQ(board_lines(c.run), c.lines) << c.what;

  // A verified run whose best is not given shows only its own rank. Once another run is named the
  // best, the first line uses `bestRank`, and a second line gives this run's distance in whole
  // metres (39.4 shows as 39). When the best is this run, there is one line.
  SentRun weak = run(SentRun::Verified, false);
  weak.rank = 5;
  weak.of = 5;
  weak.distance = 39.4;
  EXPECT_EQ(board_lines(weak), Lines{"#5 of 5 today"}) << "a board that does not say the player's best";
  weak.bestRank = 1;
  weak.bestRun = "best";
  EXPECT_EQ(board_lines(weak), (Lines{"#1 of 5 today", "this run: 39 m"}));
  weak.bestRun = weak.id;
  weak.bestRank = weak.rank = 1;
  EXPECT_EQ(board_lines(weak), Lines{"#1 of 5 today"}) << "the player's best itself";
  SentRun refused = run(SentRun::Rejected, false);
  refused.reason = "a copy";
  EXPECT_EQ(board_lines(refused), Lines{"The board refused this run: a copy"});
}

// A run's API path, its "/replay" form, its page path and a "#board-run=" fragment all lead to the
// replay; a query is dropped. An empty id, "..", an encoded slash, markup, a non-http scheme or a
// bare id all give "".
TEST(BoardWatch, EveryAddressOfARunLeadsToItsReplay) {
  struct Case {
    const char* url;
    const char* replay;  // "" : not a run's address
  } cases[] = {
      {"http://127.0.0.1:8080/api/runs/r7", "http://127.0.0.1:8080/api/runs/r7/replay"},
      {"http://127.0.0.1:8080/api/runs/r7/replay", "http://127.0.0.1:8080/api/runs/r7/replay"},
      {"https://board.example/runs/Ab-_9/", "https://board.example/api/runs/Ab-_9/replay"},
      {"https://board.example/play/#board-run=r7", "https://board.example/api/runs/r7/replay"},
      {"https://board.example/api/runs/r7?x=1", "https://board.example/api/runs/r7/replay"},
      {"https://board.example/", ""},
      {"https://board.example/api/runs/", ""},
      {"https://board.example/api/runs/../../etc", ""},
      {"https://board.example/api/runs/a%2F..", ""},
      {"https://board.example/play/#board-run=<script>", ""},
      {"file:///api/runs/r7", ""},
      {"r7", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(board_replay_url(c.url), c.replay) << c.url;
}

// A board that answers the day's list with `leaderList` and every other request with bytes that are no replay.
std::vector<std::string> askedUrls;
// Each case sets the answer for the day's list. `askedUrls` records every request in order.
HttpResponse leaderList;
// Every other request gets status 200 with "<html>", which is no replay, so no download can
// succeed here.
HttpResponse fake_leader_board(const HttpRequest& request) {
  askedUrls.push_back(request.url);
  if (request.url.find("/api/boards/daily/") != std::string::npos) return leaderList;
  HttpResponse notAReplay;
  notAReplay.status = 200;
  notAReplay.body = "<html>";
  return notAReplay;
}

// The leader is the first entry of a list fetched with limit=1. Its replay is asked for and cannot
// be read, which gives an error. An empty board neither downloads nor errs. An unusable run id is
// never fetched but gives an error, and so does a 503.
TEST(BoardWatch, TheDaysLeaderIsTheFirstEntryOfTheDaysBoard) {
  struct Case {
    int status;
    const char* list;
    bool downloads;  // the leader's replay is asked for
    bool saysWhy;    // an error to show (an empty board is no error)
  } cases[] = {
      {200, R"({"total": 2, "entries": [{"rank": 1, "run": "r7"}, {"rank": 2, "run": "r8"}]})", true, true},
      {200, R"({"total": 0, "entries": []})", false, false},
      {200, R"({"total": 1, "entries": [{"rank": 1, "run": "../../etc"}]})", false, true},
      {503, R"({"error": "busy"})", false, true},
  };
  for (const Case& c : cases) {
    askedUrls.clear();
    leaderList.status = c.status;
    leaderList.body = c.list;
    Replay replay = {};
    std::string runId, error;
    // The function returns false in every case because the fake never serves a replay.
    EXPECT_FALSE(download_day_leader("http://127.0.0.1:8025", "2026-12-17", replay, runId, error, fake_leader_board));
    ASSERT_FALSE(askedUrls.empty());
    // The day's board is always asked for first, whatever the answer turns out to be.
    EXPECT_EQ(askedUrls[0], "http://127.0.0.1:8025/api/boards/daily/2026-12-17?limit=1") << c.list;
    EXPECT_EQ(askedUrls.size(), c.downloads ? 2u : 1u) << c.list;
    if (c.downloads) {
      EXPECT_EQ(askedUrls[1], "http://127.0.0.1:8025/api/runs/r7/replay");
    }
    EXPECT_EQ(!error.empty(), c.saysWhy) << c.list << ": " << error;
  }
}

}  // namespace
