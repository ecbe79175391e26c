/*
 * Turns any address a player may copy for a board run into that run's replay address, downloads it
 * through the given exchange and decodes the bytes with decode_replay. board_replay_url is the one
 * place the address forms are read; download_board_run fails with a readable error when the
 * address names no run, the board answers other than 200, or the bytes do not decode.
 * download_day_leader asks the daily board for its first entry and then downloads that run through
 * the same path.
 */
#include "board_client/board_watch.h"

#include <cstdint>

#include "board_client/board_address.h"
#include "board_client/board_json.h"
#include "replay/board_rules.h"

std::string board_replay_url(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "";
  size_t pathStart = url.find('/', scheme + 3);
  std::string origin = normalize_board_address(url.substr(0, pathStart));
  // An address with no path after its host names no run.
  if (origin.empty() || pathStart == std::string::npos) return "";
  std::string path = url.substr(pathStart);
  std::string id;
  size_t hash = path.find("#board-run=");
  if (hash != std::string::npos) {
    // Eleven is the length of "#board-run="; everything after it is taken as the id and left to
    // valid_run_id.
    id = path.substr(hash + 11);
  } else {
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string replaySuffix = "/replay";
    // Strictly longer, so a path that is only "/replay" is not cut down to nothing.
    if (path.size() > replaySuffix.size() &&
        path.compare(path.size() - replaySuffix.size(), replaySuffix.size(), replaySuffix) == 0)
      path.resize(path.size() - replaySuffix.size());
    size_t slash = path.rfind('/');
    std::string parent = path.substr(0, slash);
    // Both "/runs/ID" and "/api/runs/ID" pass, since each parent ends in "/runs"; the size check
    // keeps the compare in range.
    if (slash == std::string::npos || parent.size() < 5 || parent.compare(parent.size() - 5, 5, "/runs") != 0)
      return "";
    id = path.substr(slash + 1);
  }
  return valid_run_id(id) ? origin + "/api/runs/" + id + "/replay" : "";
}

bool download_board_run(const std::string& url, Replay& replay, std::string& error,
                        HttpResponse (*exchange)(const HttpRequest&), int timeoutSeconds) {
  std::string replayUrl = board_replay_url(url);
  if (replayUrl.empty()) {
    error = "not a board run's address: " + url;
    return false;
  }
  HttpRequest request;
  request.method = "GET";
  request.url = replayUrl;
  request.timeoutSeconds = timeoutSeconds;
  HttpResponse response = exchange(request);
  if (response.status != 200) {
    // Status 0 means no answer at all, so the transport's own reason is shown instead of a code.
    error = "could not download " + replayUrl + ": " +
            (response.status ? "HTTP " + std::to_string(response.status) : response.error);
    return false;
  }
  std::string reason;
  if (!decode_replay(reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size(), replay, reason)) {
    error = replayUrl + ": " + reason;
    return false;
  }
  return true;
}

bool download_day_leader(const std::string& address, const std::string& day, Replay& replay, std::string& runId,
                         std::string& error, HttpResponse (*exchange)(const HttpRequest&)) {
  error.clear();
  HttpRequest request;
  request.method = "GET";
  request.url = address + "/api/boards/daily/" + day + "?limit=1";
  // download_board_run below is given 5 seconds for the replay itself.
  request.timeoutSeconds = 3;  // at start-up: a board that does not answer soon is not waited for
  HttpResponse response = exchange(request);
  if (response.status != 200) {
    error = "could not ask the board for the day's leader: " +
            (response.status ? "HTTP " + std::to_string(response.status) : response.error);
    return false;
  }
  std::vector<BoardFields> entries = read_board_entries(response.body, "entries");
  // `error` was cleared at the top, so an empty list returns false with "" as the header promises.
  if (entries.empty()) return false;
  runId = board_text(entries[0], "run");
  if (!valid_run_id(runId)) {
    error = "the board named the day's leader oddly";
    return false;
  }
  // This builds the "/api/runs/ID/replay" form, which board_replay_url reads back unchanged.
  return download_board_run(address + "/api/runs/" + runId + "/replay", replay, error, exchange, 5);
}
