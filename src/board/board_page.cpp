// The board's own pages: plain HTML with no script, every name escaped.
#include <cstdio>

#include "board/board_http.h"
#include "board/run_rules.h"

namespace {

// Inlined into every page's head, so the pages load no stylesheet.
const char* const STYLE =
    "body{font-family:sans-serif;background:#111;color:#ddd;margin:2em auto;max-width:48em}"
    "a{color:#8cf}table{border-collapse:collapse;width:100%;margin-bottom:2em}"
    "td,th{padding:.2em .6em;text-align:left}tr:nth-child(even){background:#1b1b1b}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}";

// Only the title needs escaping; STYLE is a constant.
std::string head(const std::string& title) {
  return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_escape(title) +
         "</title><style>" + STYLE + "</style></head><body>\n";
}

// The pattern must take exactly one double: "%.1f m" with 12.34 gives "12.3 m". The 64-byte buffer
// holds any such result, because snprintf truncates.
std::string number(const char* pattern, double value) {
  char text[64];
  snprintf(text, sizeof text, pattern, value);
  return text;
}

// The run id is escaped once and reused in three links: the browser build's watch anchor, the
// replay download and the run's page.
std::string links(const std::string& run) {
  std::string id = html_escape(run);
  return "<a href=\"/play/#board-run=" + id + "\">watch</a> <a href=\"/api/runs/" + id +
         "/replay\" download>download</a> <a href=\"/runs/" + id + "\">run</a>";
}

// Asks storage for the first 50 entries (offset 0). The heading counts page.total, not the rows,
// so a board can say more players than the table lists. e.ticks * 0.004 shows the time in seconds:
// 2500 ticks give "10.0 s".
std::string board_table(BoardService& service, const std::string& title, const std::string& board,
                        const std::string& day) {
  BoardPage page = service.storage.board_page(board, day, 50, 0);
  std::string html = "<h2>" + html_escape(title) + "</h2>\n";
  if (page.entries.empty()) return html + "<p>No verified run yet.</p>\n";
  html += "<p>" + std::to_string(page.total) + (page.total == 1 ? " player" : " players") + "</p>\n";
  html += "<table><tr><th>#</th><th>player</th><th>distance</th><th>time</th><th></th></tr>\n";
  for (const BoardEntry& e : page.entries) {
    html += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td class=\"player\">" + html_escape(e.player) +
            "</td><td class=\"n\">" + number("%.1f m", e.distance) + "</td><td class=\"n\">" +
            number("%.1f s", e.ticks * 0.004) + "</td><td>" + links(e.run) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

// Replaces the five characters that can end text or a quoted attribute (either quote). Every other
// byte, UTF-8 included, passes through unchanged.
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

// Both days come from day_of_ms, so they are UTC dates; yesterday is simply now minus DAY_MS.
std::string board_page_html(BoardService& service) {
  int64_t now = service.nowMs();
  std::string today = day_of_ms(now), yesterday = day_of_ms(now - DAY_MS);
  std::string html = head("Ostrel board");
  html +=
      "<h1>Ostrel board</h1>\n<p><a href=\"/play/\">Play in the browser</a> &middot; "
      "<a href=\"/api/today\">today</a> &middot; every run here was verified by playing it again.</p>\n";
  html += board_table(service, "Today, " + today, "daily", today);
  html += board_table(service, "Yesterday, " + yesterday, "daily", yesterday);
  html += board_table(service, "Open board (random levels)", "open", "");
  return html + "</body></html>\n";
}

// For an unknown id, `found` is false and the text is empty; callers must test `found`. The reason
// appears only for rejected or hidden runs, and the rank only for verified ones.
std::string run_page_html(BoardService& service, const std::string& id, bool& found) {
  RunRecord run;
  found = service.storage.get_run(id, run);
  if (!found) return "";
  std::string html = head("Ostrel run " + run.id);
  html += "<h1>Run by <span class=\"player\">" + html_escape(run.player) + "</span></h1>\n<p>";
  html += run.board == "daily" ? "Level of " + html_escape(run.day) : std::string("Open board");
  html += " &middot; " + number("%.1f m", run.distance) + " in " + number("%.1f s", run.ticks * 0.004) + "</p>\n";
  html += "<p>Status: " + html_escape(run.status);
  if (run.status == "rejected" || run.status == "hidden") html += " (" + html_escape(run.reason) + ")";
  if (run.status == "verified") {
    RunPlace place = service.storage.place_of(run);
    html += ", #" + std::to_string(place.rank) + " of " + std::to_string(place.of);
  }
  html += "</p>\n<p>" + links(run.id) + " &middot; <a href=\"/\">the board</a></p>\n";
  return html + "</body></html>\n";
}
