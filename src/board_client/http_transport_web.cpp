// In the browser the worker thread is a pthread (a Web Worker): a synchronous
// fetch is allowed there and never holds up the page's frame.
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "board_client/http_transport.h"

HttpResponse http_exchange(const HttpRequest& request) {
  HttpResponse response;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
  attr.timeoutMSecs = unsigned(request.timeoutSeconds) * 1000;
  std::vector<const char*> headers;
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
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, request.url.c_str());
  if (!fetch) {
    response.error = "fetch failed";
    return response;
  }
  response.status = fetch->status;  // 0 when nothing answered
  if (fetch->data && fetch->numBytes > 0) response.body.assign(fetch->data, size_t(fetch->numBytes));
  if (response.status == 0) response.error = "no answer";
  emscripten_fetch_close(fetch);
  return response;
}
