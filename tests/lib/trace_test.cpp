// The trace recorder and its file: merge order, line formats, overflow, and a
// file that a JSON parser accepts once the viewer's closing bracket is added.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "trace.h"

namespace {

// Opens in binary mode so line feeds arrive as written, with no conversion on Windows; a file that
// cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts the text at each line feed and drops the feeds: "[\na\n" gives {"[", "a"} and leaves at at
// 4, the text's size. Text after the last feed is reported as a failure, not returned as a line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  EXPECT_EQ(at, text.size()) << "text after the last line feed";
  return lines;
}

class TraceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // trace_start records the "main" scope as the first begin event; its ticks are the zero that
    // every ts in the file counts from, which is why main's own line shows ts 0.000000.
    trace_start();
    startTicks = beginEvents.start[0].ticks;  // "main" carries the trace's zero
    path = testing::TempDir() + "trace_test_" + std::to_string(getpid()) + ".json";
  }
  void TearDown() override { remove(path.c_str()); }

  std::string write() {
    EXPECT_TRUE(trace_write(path.c_str()));
    return read_file(path);
  }

  uint64_t startTicks = 0;
  std::string path;
};

TEST_F(TraceFile, MergesByTicksEndFirstOnTiesThenInstantsInRecordingOrder) {
  // After the reset even "main" is gone, so the buffers hold only the events written below,
  // straight through their cursors; at(10) is 10000 ticks after the start.
  trace_reset_all();
  auto at = [&](uint64_t t) { return startTicks + t * 1000; };
  for (TraceEvent e : {TraceEvent{"a", at(10)}, {"b", at(20)}, {"c", at(30)}}) *beginEvents.cursor++ = e;
  for (TraceEvent e : {TraceEvent{"a", at(15)}, {"b", at(30)}, {"c", at(40)}}) *endEvents.cursor++ = e;
  for (TraceEvent e : {TraceEvent{"late", at(50)}, {"early", at(5)}}) *instantEvents.cursor++ = e;

  std::vector<std::string> lines = split_lines(write());
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "[");

  // Scope lines put name, phase and ts in groups 1 to 3, and instant lines put name and ts in
  // groups 1 and 2, hence the group chosen for ts below.
  std::regex scope(R"re(\{"name":"(\w+)","ph":"([BE])","pid":0,"tid":0,"ts":(\d+\.\d{6})\},)re");
  std::regex instant(R"re(\{"name":"(\w+)","ph":"i","pid":0,"tid":0,"s":"g","ts":(\d+\.\d{6})\},)re");
  // b's end and c's begin share tick 30, and the end comes first. The instants follow every scope
  // in the order they were recorded, late before early, though early's tick is 5.
  struct Want {
    const char* name;
    const char* ph;
    uint64_t t;
  } want[] = {
      {"a", "B", 10}, {"a", "E", 15}, {"b", "B", 20},    {"b", "E", 30},
      {"c", "B", 30}, {"c", "E", 40}, {"late", "i", 50}, {"early", "i", 5},
  };
  // ts is ticks since the start over a rate measured at write time: check it
  // through the ratio to the first line's.
  double firstTs = 0;
  for (size_t i = 0; i < 8; i++) {
    std::smatch m;
    bool isInstant = std::string(want[i].ph) == "i";
    ASSERT_TRUE(std::regex_match(lines[i + 1], m, isInstant ? instant : scope)) << lines[i + 1];
    EXPECT_EQ(m[1], want[i].name) << "line " << i + 1;
    if (!isInstant) {
      EXPECT_EQ(m[2], want[i].ph) << "line " << i + 1;
    }
    double ts = std::stod(m[isInstant ? 2 : 3]);
    if (i == 0) firstTs = ts;
    // ts is proportional to ticks since the start, so the rate cancels in the ratio: b's end at 30
    // must read 3.0 times a's begin at 10.
    EXPECT_NEAR(ts / firstTs, want[i].t / 10.0, 1e-4) << "line " << i + 1;
  }
}

TEST_F(TraceFile, WithoutInstantsTheFileEndsWithTheLastScopeLine) {
  std::string text = write();
  EXPECT_EQ(text.rfind("[\n{\"name\":\"main\",\"ph\":\"B\",\"pid\":0,\"tid\":0,\"ts\":0.000000},\n", 0), 0u) << text;
  EXPECT_EQ(text.find(']'), std::string::npos) << "no closing bracket";
}

TEST_F(TraceFile, FillingAnyBufferEmptiesAllThree) {
  trace_begin("open");
  trace_end("open");
  // Together with main, trace_begin makes two begin events; TRACE_CAPACITY - 1 instants leave the
  // instant buffer one short of full.
  for (uint32_t i = 1; i < TRACE_CAPACITY; i++) trace_instant("tick");
  EXPECT_EQ(instantEvents.cursor - instantEvents.start, ptrdiff_t(TRACE_CAPACITY - 1));
  EXPECT_EQ(beginEvents.cursor - beginEvents.start, 2);

  trace_instant("tick");  // the one that fills the buffer goes too
  EXPECT_EQ(instantEvents.cursor, instantEvents.start);
  EXPECT_EQ(beginEvents.cursor, beginEvents.start);
  EXPECT_EQ(endEvents.cursor, endEvents.start);
  EXPECT_EQ(write(), "[\n");

  trace_end("outer");  // a scope that was open across the overflow
  std::string text = write();
  // The end event is kept though its begin was dropped, so the file opens with an unmatched E
  // line.
  EXPECT_EQ(text.rfind("[\n{\"name\":\"outer\",\"ph\":\"E\"", 0), 0u) << text;
}

TEST_F(TraceFile, ParsesAsJsonOnceTheArrayIsClosed) {
  {
    // TraceScope begins when constructed and ends when its block closes; names with spaces,
    // colons, parentheses and '>' must still come out as valid JSON strings.
    TraceScope outer("void Settings::load()");
    { TraceScope inner("event iter"); }
    trace_instant("frame >4ms");
  }
  std::string text = write();
  ASSERT_GE(text.size(), 2u);
  ASSERT_EQ(text.substr(text.size() - 2), ",\n");
  // Every event line ends with ",\n", the last one too; putting "]" in place of those two bytes
  // closes the array as the viewer would.
  text.replace(text.size() - 2, 2, "]");
  nlohmann::json events = nlohmann::json::parse(text);  // throws on a malformed file

  std::vector<std::string> got;
  double lastTs = -1;
  for (const auto& e : events) {
    got.push_back(e["ph"].get<std::string>() + " " + e["name"].get<std::string>());
    EXPECT_EQ(e["pid"], 0);
    EXPECT_EQ(e["tid"], 0);
    // Instants are written after all scope lines and are not merged by time, so only scope lines
    // are checked for order.
    if (e["ph"] != "i") {
      EXPECT_GE(e["ts"].get<double>(), lastTs) << "scope lines are in time order";
      lastTs = e["ts"].get<double>();
    }
  }
  std::vector<std::string> want = {"B main",       "B void Settings::load()", "B event iter",
                                   "E event iter", "E void Settings::load()", "i frame >4ms"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(events.back()["s"], "g");
}

TEST_F(TraceFile, OnlyTheStartingThreadRecords) {
  // Headless runs trace their ticks on every core at once; the buffers belong
  // to the thread that started the trace, so the others' marks are dropped.
  std::thread other([] {
    for (int i = 0; i < 1000; i++) {
      TraceScope scope("elsewhere");
      trace_instant("elsewhere now");
    }
  });
  trace_begin("here");
  trace_end("here");
  other.join();
  // The other thread ran a thousand scopes and instants, and none of them may add to these counts.
  EXPECT_EQ(beginEvents.cursor - beginEvents.start, 2);  // "main" and "here"
  EXPECT_EQ(endEvents.cursor - endEvents.start, 1);
  EXPECT_EQ(instantEvents.cursor, instantEvents.start);
  EXPECT_EQ(write().find("elsewhere"), std::string::npos);
}

TEST(TraceFileErrors, UnwritablePathReportsFailure) {
  trace_start();
  // A folder that does not exist makes the open fail, and trace_write reports it by returning
  // false.
  EXPECT_FALSE(trace_write("/nonexistent-folder/trace.json"));
}

}  // namespace
