/*
 * Carries out one blocking HTTP exchange per call with a fresh libcurl easy handle. The body is
 * collected up to a size cap, Retry-After is picked out as headers arrive, and request.cancel is
 * polled through the progress callback. A finished transfer sets the status, whatever code the
 * server sent; a failed one leaves status 0 with libcurl's reason and an empty body.
 */
#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "board_client/http_transport.h"

// Answers larger than any replay the board keeps end the exchange.
static const size_t BODY_MAX_BYTES = size_t(64) << 20;

static size_t keep_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  // Returning fewer bytes than were handed in makes libcurl end the transfer with a write error.
  if (body->size() + size * count > BODY_MAX_BYTES) return 0;
  body->append(data, size * count);
  return size * count;
}

static size_t read_header(char* data, size_t size, size_t count, void* user) {
  size_t length = size * count;
  std::string line(data, length);
  const char name[] = "retry-after:";
  if (line.size() > sizeof name - 1 && strncasecmp(line.c_str(), name, sizeof name - 1) == 0)
    *static_cast<int*>(user) = atoi(line.c_str() + sizeof name - 1);
  return length;
}

static int check_cancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* cancel = static_cast<const std::atomic<bool>*>(user);
  // A non-zero return aborts the transfer; with no cancel flag the exchange never stops this way.
  return cancel && cancel->load() ? 1 : 0;
}

HttpResponse http_exchange(const HttpRequest& request) {
  static std::once_flag started;
  // curl_global_init must run once before any handle; call_once lets whichever thread comes first
  // do it.
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HttpResponse response;
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = "no HTTP client";
    return response;
  }
  curl_slist* headers = nullptr;
  for (const auto& header : request.headers)
    headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
  // An empty "Expect:" removes the header libcurl would otherwise add to larger POSTs.
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Timeouts then work without signals, which matters on the worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Connecting gets 5 seconds within the request's whole timeout.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(request.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.retryAfterSeconds);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_cancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
  // The progress callback, and with it cancelling, is only called while this is 0.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes; `request` outlives curl_easy_perform, so they stay valid.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  }
  CURLcode code = curl_easy_perform(curl);
  // CURLE_OK also covers 4xx and 5xx answers; the caller reads those from `status`.
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
  } else {
    response.error = curl_easy_strerror(code);
    // A partly received body is dropped so it is not mistaken for an answer.
    response.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}
