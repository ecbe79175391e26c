// WinHTTP: part of every Windows since XP, so the game ships no DLL for it.
// It checks https certificates against the system's store by default.
#include <windows.h>
#include <winhttp.h>

#include <cstdlib>

#include "board_client/http_transport.h"

// Converts UTF-8 to UTF-16 in two passes: the first call only measures, the second writes into the
// sized string.
static std::wstring widen(const std::string& text) {
  // Converting zero bytes is not attempted.
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], length);
  return wide;
}

HttpResponse http_exchange(const HttpRequest& request) {
  HttpResponse response;
  std::wstring url = widen(request.url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {}, path[2048] = {};
  parts.lpszHostName = host;
  // One below each buffer's size, leaving room for the terminator.
  parts.dwHostNameLength = 255;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2047;
  if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)) {
    response.error = "not an address";
    return response;
  }
  bool https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  HINTERNET session =
      WinHttpOpen(L"ostrel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // Each handle is opened only if the previous one was; the closing lines below release whichever
  // exist.
  HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
  HINTERNET call =
      connection ? WinHttpOpenRequest(connection, widen(request.method).c_str(), path, nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, https ? WINHTTP_FLAG_SECURE : 0)
                 : nullptr;
  if (call) {
    int ms = request.timeoutSeconds * 1000;
    // Resolve and connect get 5 seconds each; sending and receiving each get the request's full
    // timeout, counted per operation.
    WinHttpSetTimeouts(call, 5000, 5000, ms, ms);
    std::wstring headers;
    for (const auto& header : request.headers) headers += widen(header.first + ": " + header.second + "\r\n");
    // A header length of -1 lets WinHTTP find the end at the terminating null.
    bool sent = WinHttpSendRequest(call, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                   headers.empty() ? 0 : DWORD(-1),
                                   request.body.empty() ? WINHTTP_NO_REQUEST_DATA : (LPVOID)request.body.data(),
                                   DWORD(request.body.size()), DWORD(request.body.size()), 0) &&
                WinHttpReceiveResponse(call, nullptr);
    if (sent) {
      DWORD status = 0, size = sizeof status;
      WinHttpQueryHeaders(call, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                          &status, &size, WINHTTP_NO_HEADER_INDEX);
      DWORD retry = 0;
      size = sizeof retry;
      // Without a numeric Retry-After the query fails and the field keeps -1.
      if (WinHttpQueryHeaders(call, WINHTTP_QUERY_RETRY_AFTER | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                              &retry, &size, WINHTTP_NO_HEADER_INDEX))
        response.retryAfterSeconds = int(retry);
      DWORD available = 0;
      while (WinHttpQueryDataAvailable(call, &available) && available > 0) {
        // The cancel flag is checked only between chunks, so an exchange stops at the next chunk
        // boundary at the earliest.
        if (request.cancel && request.cancel->load()) break;
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!WinHttpReadData(call, &chunk[0], available, &read) || read == 0) break;
        response.body.append(chunk.data(), read);
      }
      response.status = int(status);
    } else {
      // GetLastError is read straight after the failing call, before anything else can overwrite
      // it.
      response.error = "no answer (WinHTTP error " + std::to_string(GetLastError()) + ")";
    }
  } else {
    response.error = "WinHTTP could not start";
  }
  // Handles are closed in the reverse order they were opened.
  if (call) WinHttpCloseHandle(call);
  if (connection) WinHttpCloseHandle(connection);
  if (session) WinHttpCloseHandle(session);
  return response;
}
