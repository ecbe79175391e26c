// The browser's exchanges, through emscripten's fetch (an XMLHttpRequest).
// The page has no threads: the sender starts its exchanges on the frame and
// takes their answers between frames (http_exchange_start). The blocking form
// is a synchronous request that holds the page until the answer comes; only
// start-up calls it (--daily's day and leader, --watch), which the page never
// asks for: it fetches a watched run itself.
#include <emscripten/fetch.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_client/http_transport.h"

// Sets up `attr` for `request`; `headers` holds the pointers it lends.
static void describe_request(const HttpRequest& request, emscripten_fetch_attr_t& attr,
                             std::vector<const char*>& headers) {
  emscripten_fetch_attr_init(&attr);
  strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
  // REPLACE: straight to the network. Without it fetch first looks for the
  // answer in an IndexedDB cache of its own and sends later, reading the
  // request's body from memory the caller has freed by then.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = unsigned(request.timeoutSeconds) * 1000;
  for (const auto& header : request.headers) {
    headers.push_back(header.first.c_str());
    headers.push_back(header.second.c_str());
  }
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();
  if (request.method == "POST") {
    attr.requestData = request.body.data();
    attr.requestDataSize = request.body.size();
  }
}

// Retry-After in seconds from the answer's headers ("name: value\r\n" lines); -1 without one.
static int retry_after(emscripten_fetch_t* fetch) {
  size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return -1;
  std::string text(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, &text[0], text.size());
  for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t at = text.find("retry-after:");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return -1;
  return atoi(text.c_str() + at + 12);
}

static void read_answer(emscripten_fetch_t* fetch, HttpResponse& response) {
  response.status = fetch->status;  // 0 when nothing answered
  if (fetch->data && fetch->numBytes > 0) response.body.assign(fetch->data, size_t(fetch->numBytes));
  if (response.status != 0) response.retryAfterSeconds = retry_after(fetch);
  if (response.status == 0) response.error = "no answer";
}

HttpResponse http_exchange(const HttpRequest& request) {
  HttpResponse response;
  emscripten_fetch_attr_t attr;
  std::vector<const char*> headers;
  describe_request(request, attr, headers);
  attr.attributes |= EMSCRIPTEN_FETCH_SYNCHRONOUS;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
  if (!fetch) {
    response.error = "fetch failed";
    return response;
  }
  read_answer(fetch, response);
  emscripten_fetch_close(fetch);
  return response;
}

// Both of fetch's endings: the answer goes to the pending exchange, unless it was abandoned.
static void exchange_over(emscripten_fetch_t* fetch) {
  auto* pending = static_cast<HttpPending*>(fetch->userData);
  if (pending) {
    read_answer(fetch, pending->response);
    pending->handle = nullptr;
    pending->done = true;
  }
  emscripten_fetch_close(fetch);
}

void http_exchange_start(const HttpRequest& request, HttpPending& pending) {
  pending = HttpPending();
  emscripten_fetch_attr_t attr;
  std::vector<const char*> headers;  // read by emscripten_fetch before it returns, as the body is
  describe_request(request, attr, headers);
  attr.userData = &pending;
  attr.onsuccess = exchange_over;
  attr.onerror = exchange_over;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
  if (!fetch) {
    pending.response.error = "fetch failed";
    pending.done = true;
    return;
  }
  if (!pending.done) pending.handle = fetch;
}

void http_exchange_abandon(HttpPending& pending) {
  // Closing a fetch under way frees what its request's handlers still write
  // to: it is left to end (its timeout bounds it) and closes itself then.
  if (pending.handle) static_cast<emscripten_fetch_t*>(pending.handle)->userData = nullptr;
  pending.handle = nullptr;
}
