// The board server's own HTML pages: its front page (what the game is, how to
// play on this board, its boards) and a run's page. Plain HTML with no
// script, every name escaped.
#include <sys/stat.h>

#include <cstdio>

#include "board/board_http.h"
#include "board/run_rules.h"
#include "frame/frame_clock.h"

namespace {

// Inlined into every page's head; the class n right-aligns numeric columns with tabular figures so
// that their digits line up from row to row.
const char* const STYLE =
    "body{font-family:sans-serif;background:#111;color:#ddd;margin:2em auto;max-width:48em}"
    "a{color:#8cf}table{border-collapse:collapse;width:100%;margin-bottom:2em}"
    "td,th{padding:.2em .6em;text-align:left}tr:nth-child(even){background:#1b1b1b}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}";

// Only the title is escaped; STYLE goes in raw. The body is left open, so each caller must end its
// page with "</body></html>".
std::string head(const std::string& title) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title><style>" + STYLE + "</style></head><body>\n";
}

std::string number(const char* pattern, double value) {
  char text[64];
  snprintf(text, sizeof text, pattern, value);
  return text;
}

// "watch" leads into the browser game: only where the board serves it.
std::string links(const std::string& run, bool watch) {
  // The id is escaped once and used in every href. In the watch link it follows '#', and browsers
  // keep the fragment out of the request, so /play/ is fetched the same way for every run.
  std::string id = html_escape(run);
  return (watch ? "<a href=\"/play/#board-run=" + id + "\">watch</a> " : std::string()) + "<a href=\"/api/runs/" + id +
         "/replay\" download>download</a> <a href=\"/runs/" + id + "\">run</a>";
}

// Lists only the first 50 bests, from offset 0. The count above the table is page.total, the whole
// board's size, so it can exceed the rows shown. An empty board gets a heading and a line of text,
// with no table.
std::string board_table(BoardService& service, const std::string& title, const std::string& board,
                        const std::string& day, bool watch) {
  RankingPage page = service.storage.ranking_page(board, day, 50, 0);
  std::string html = "<h2>" + html_escape(title) + "</h2>\n";
  if (page.entries.empty()) return html + "<p>No verified run yet.</p>\n";
  html += "<p>" + std::to_string(page.total) + (page.total == 1 ? " player" : " players") + "</p>\n";
  html += "<table><tr><th>#</th><th>player</th><th>distance</th><th>time</th><th></th></tr>\n";
  for (const BoardEntry& e : page.entries) {
    html += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td class=\"player\">" + html_escape(e.player) +
            "</td><td class=\"n\">" + number("%.1f m", e.distance) + "</td><td class=\"n\">" +
            number("%.1f s", e.ticks * SECONDS_PER_TICK) + "</td><td>" + links(e.run, watch) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

// Replaces the five characters that can end text or a quoted attribute value with entities and
// copies every other byte unchanged, so UTF-8 passes through as is. The reserve is only a lower
// bound, since each escaped character grows the output.
std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Checks the disk on every call, so adding or removing site/index.html changes the pages without a
// restart. An empty site option returns false without calling stat.
bool site_served(const BoardService& service) {
  if (service.options.site.empty()) return false;
  struct stat info;
  std::string index = service.options.site + "/index.html";
  return stat(index.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string board_address_of(const std::string& host, bool https) {
  if (host.empty() || host.size() > 255) return "";
  for (char c : host)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return "";
  return (https ? "https://" : "http://") + host;
}

// Yesterday is the day of nowMs minus DAY_MS. site_served is checked once here and passed to every
// table, so all watch links and the browser item agree within one page.
std::string front_page_html(BoardService& service, const std::string& address) {
  int64_t now = service.nowMs();
  std::string today = day_of_ms(now), yesterday = day_of_ms(now - DAY_MS);
  bool site = site_served(service);
  std::string board = html_escape(address.empty() ? "http://THIS-BOARD" : address);
  std::string html = head("Ostrel board");
  html += "<h1>Ostrel board</h1>\n";
  html +=
      "<p class=\"about\">Ostrel is a small action game: you are a falling figure in a long cavern. You "
      "cannot walk or jump; you steer only by aiming a shield with the mouse, so that the ghosts' bullets "
      "rebound from it and push you the other way. The first touch of the ground ends the run: go as far as "
      "you can. Each day has a level of its own, the same for everyone. This board keeps each player's longest run "
      "of the day, and of random levels on the open board; every run here was verified by playing it "
      "again.</p>\n";
  html += "<h2>Play on this board</h2>\n<ul class=\"how\">\n";
  html += "<li>With the game: <code>ostrel --daily --board " + board +
          "</code> plays today's level and sends each run here under the name it asks once "
          "(without <code>--daily</code>, a new record on a random level goes to the open board).</li>\n";
  if (site) html += "<li>In the browser: <a href=\"/play/\">Play in the browser</a>.</li>\n";
  html +=
      "<li>The API, JSON for your own programs: <a href=\"/api/today\">/api/today</a> (today's level), "
      "<a href=\"/api/boards/daily/" +
      today + "\">/api/boards/daily/" + today +
      "</a>, <a href=\"/api/boards/open\">/api/boards/open</a>, <code>/api/runs/ID</code>; "
      "runs are sent with <code>POST /api/runs</code> (docs/board-api.md in the game's source).</li>\n</ul>\n";
  // Each table is a separate storage query, so the three boards are read one after another rather
  // than in one snapshot.
  html += board_table(service, "Today, " + today, "daily", today, site);
  html += board_table(service, "Yesterday, " + yesterday, "daily", yesterday, site);
  html += board_table(service, "Open board (random levels)", "open", "", site);
  return html + "</body></html>\n";
}

// found tells the caller whether the run exists; on "" the caller chooses the answer. The reason
// appears only for rejected or hidden runs, and only a verified run costs a second storage call
// for its place.
std::string run_page_html(BoardService& service, const std::string& id, bool& found) {
  RunRecord run;
  found = service.storage.get_run(id, run);
  if (!found) return "";
  std::string html = head("Ostrel run " + run.id);
  html += "<h1>Run by <span class=\"player\">" + html_escape(run.player) + "</span></h1>\n<p>";
  html += run.board == "daily" ? "Level of " + html_escape(run.day) : std::string("Open board");
  html += " &middot; " + number("%.1f m", run.distance) + " in " + number("%.1f s", run.ticks * SECONDS_PER_TICK) +
          "</p>\n";
  html += "<p>Status: " + html_escape(run.status);
  if (run.status == "rejected" || run.status == "hidden") html += " (" + html_escape(run.reason) + ")";
  if (run.status == "verified") {
    RunPlace place = service.storage.place_of(run);
    html += ", #" + std::to_string(place.rank) + " of " + std::to_string(place.of);
  }
  html += "</p>\n<p>" + links(run.id, site_served(service)) + " &middot; <a href=\"/\">the board</a></p>\n";
  return html + "</body></html>\n";
}
