#include "board/board_guard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The library reads the request from this and writes its answer into it.
class MemoryStream : public httplib::Stream {
 public:
  MemoryStream(const std::string& in, std::string& out, std::string peer, int peerPort)
      : in_(in), out_(out), peer_(std::move(peer)), peerPort_(peerPort) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    size_t n = std::min(size, in_.size() - position_);
    memcpy(ptr, in_.data() + position_, n);
    position_ += n;
    return ssize_t(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return ssize_t(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = peerPort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "";
    port = 0;
  }
  socket_t socket() const override { return INVALID_SOCKET; }

 private:
  const std::string& in_;
  std::string& out_;
  std::string peer_;
  int peerPort_;
  size_t position_ = 0;
};

bool is_tchar(unsigned char c) { return isalnum(c) || strchr("!#$%&'*+-.^_`|~", c) != nullptr; }

std::string lower(std::string text) {
  for (char& c : text) c = char(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  return a == std::string::npos ? "" : text.substr(a, b - a + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A path whose decoded form holds a control character (a NUL cuts a file
// name short) is refused; so is the library's %uXXXX form of one.
bool decodes_to_control(const std::string& target) {
  for (size_t i = 0; i < target.size(); i++) {
    if (target[i] != '%') continue;
    int value = -1;
    if ((target[i + 1] == 'u' || target[i + 1] == 'U') && i + 5 < target.size()) {
      value = 0;
      for (int k = 2; k < 6 && value >= 0; k++) {
        int h = hex_value(target[i + k]);
        value = h < 0 ? -1 : value * 16 + h;
      }
    } else if (i + 2 < target.size()) {
      int h = hex_value(target[i + 1]), l = hex_value(target[i + 2]);
      if (h >= 0 && l >= 0) value = h * 16 + l;
    }
    if (value >= 0 && (value < 0x20 || value == 0x7f)) return true;
  }
  return false;
}

bool allowed_method(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "POST" || method == "OPTIONS";
}

const char* reason_of(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Error";
  }
}

// The guard's own answers; the messages are plain text without quotes.
std::string refusal_reply(const Refusal& refusal) {
  std::string body = "{\"error\":\"" + refusal.message + "\"}";
  std::string reply = "HTTP/1.1 " + std::to_string(refusal.status) + " " + reason_of(refusal.status) + "\r\n";
  if (refusal.status == 405) reply += "Allow: GET, HEAD, POST, OPTIONS\r\n";
  if (refusal.status == 429 || refusal.status == 503) reply += "Retry-After: 10\r\n";
  reply += "Content-Type: application/json\r\nX-Content-Type-Options: nosniff\r\n";
  reply += "Access-Control-Allow-Origin: *\r\nConnection: close\r\n";
  reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return reply;
}

Refusal too_large(size_t maxBody) {
  bool megabytes = maxBody % (size_t(1) << 20) == 0;
  return {413,
          "a body is at most " + std::to_string(megabytes ? maxBody >> 20 : maxBody) + (megabytes ? " MB" : " bytes")};
}

int64_t ms_until(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// One client's connection: its socket, bytes read but not yet used, limits.
struct Connection {
  int fd;
  std::string peer;
  int peerPort;
  const GuardLimits& limits;
  std::string buffer;
};

// Reads what arrives before `deadline` (each wait at most the stall time).
// False at the deadline, at the end of the stream or on an error.
bool fill(Connection& c, Clock::time_point deadline) {
  int64_t left = std::min<int64_t>(ms_until(deadline), int64_t(c.limits.stallSeconds) * 1000);
  if (left <= 0) return false;
  pollfd p{c.fd, POLLIN, 0};
  int ready = poll(&p, 1, int(left));
  if (ready <= 0) return false;
  char chunk[16384];
  ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  c.buffer.append(chunk, size_t(n));
  return true;
}

bool send_all(int fd, const char* data, size_t size, Clock::time_point deadline, int stallSeconds) {
  while (size > 0) {
    int64_t left = std::min<int64_t>(ms_until(deadline), int64_t(stallSeconds) * 1000);
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, int(left)) <= 0) return false;
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// A refusal is sent without waiting long: the client may well not read.
// Then, unless `linger` is false, what the client is still sending is read
// and dropped for a moment: closing with unread bytes resets the connection,
// and a reset can lose the answer before the client has read it.
void refuse(int fd, const Refusal& refusal, bool linger = true) {
  std::string reply = refusal_reply(refusal);
  send_all(fd, reply.data(), reply.size(), Clock::now() + std::chrono::seconds(2), 2);
  shutdown(fd, SHUT_WR);
  if (!linger) return;
  Clock::time_point until = Clock::now() + std::chrono::seconds(2);
  size_t dropped = 0;
  char chunk[16384];
  while (dropped < (size_t(8) << 20)) {
    int64_t left = ms_until(until);
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    dropped += size_t(n);
  }
}

// The same for a connection's request, told to the limits' onRefused first.
void refuse(const Connection& c, const Refusal& refusal, bool linger = true) {
  if (c.limits.onRefused) c.limits.onRefused(c.peer, refusal.status);
  refuse(c.fd, refusal, linger);
}

// Finds the blank line that ends a head in `buffer`: the head's length, and
// `after` where the body starts; npos while it has not arrived.
size_t head_end(const std::string& buffer, size_t& after) {
  for (size_t i = buffer.find('\n'); i != std::string::npos; i = buffer.find('\n', i + 1)) {
    if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
      after = i + 2;
      return i;
    }
    if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
      after = i + 3;
      return i;
    }
  }
  return std::string::npos;
}

// Reads a chunked body into `body`, at most limits.maxBody bytes.
Refusal read_chunked(Connection& c, size_t from, Clock::time_point deadline, std::string& body, bool& timedOut) {
  size_t position = from;
  size_t trailerBytes = 0;
  auto need_line = [&](std::string& line) -> bool {
    for (;;) {
      size_t end = c.buffer.find('\n', position);
      if (end != std::string::npos) {
        line = c.buffer.substr(position, end - position);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        position = end + 1;
        return true;
      }
      if (c.buffer.size() - position > 1024) return false;
      if (!fill(c, deadline)) return timedOut = true, false;
    }
  };
  for (;;) {
    std::string line;
    if (!need_line(line)) return timedOut ? Refusal{408, "the request took too long"} : Refusal{400, "bad chunk"};
    std::string size = trimmed(line.substr(0, line.find(';')));
    if (size.empty() || size.size() > 8) return {400, "bad chunk size"};
    size_t length = 0;
    for (char h : size) {
      if (hex_value(h) < 0) return {400, "bad chunk size"};
      length = length * 16 + size_t(hex_value(h));
    }
    if (length == 0) break;
    if (body.size() + length > c.limits.maxBody) return too_large(c.limits.maxBody);
    while (c.buffer.size() < position + length + 2)
      if (!fill(c, deadline)) return timedOut = true, Refusal{408, "the request took too long"};
    body.append(c.buffer, position, length);
    position += length;
    if (c.buffer.compare(position, 2, "\r\n") != 0) return {400, "a chunk does not end where its size says"};
    position += 2;
    c.buffer.erase(0, position);
    position = 0;
  }
  for (;;) {  // trailers: read and dropped, within the header bytes
    std::string line;
    if (!need_line(line)) return timedOut ? Refusal{408, "the request took too long"} : Refusal{400, "bad trailer"};
    if (line.empty()) break;
    trailerBytes += line.size();
    if (trailerBytes > c.limits.maxHeaderBytes) return {431, "too many header bytes"};
  }
  c.buffer.erase(0, position);
  return {};
}

class Slots {
 public:
  explicit Slots(int count) : free_(count) {}
  bool take(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_until(lock, deadline, [&] { return free_ > 0; })) return false;
    free_--;
    return true;
  }
  void give() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_++;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  int free_;
};

const int MAX_REQUESTS = 100;  // on one connection; then the client connects again

// Whether the client asks to close after this request: HTTP/1.0 closes
// unless it asks to keep the connection, HTTP/1.1 keeps it unless told.
bool client_closes(const RequestHead& head) {
  bool close = false, keep = false;
  for (const auto& h : head.headers)
    if (h.first == "connection") {
      std::string value = lower(h.second);
      close = close || value.find("close") != std::string::npos;
      keep = keep || value.find("keep-alive") != std::string::npos;
    }
  return close || (head.version == "HTTP/1.0" && !keep);
}

// Serves requests on one connection until it closes, fails or ends.

void serve_connection(GuardedServer& server, Slots& slots, Connection& c) {
  int one = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  for (int n = 0; n < MAX_REQUESTS; n++) {
    Clock::time_point deadline;
    if (n == 0) {
      deadline = Clock::now() + std::chrono::seconds(c.limits.requestSeconds);
    } else {  // a kept connection: its next request's deadline runs from its first byte
      if (c.buffer.empty() && !fill(c, Clock::now() + std::chrono::seconds(c.limits.keepAliveSeconds))) return;
      deadline = Clock::now() + std::chrono::seconds(c.limits.requestSeconds);
    }
    // Empty lines before a request are allowed (and ignored).
    size_t after = 0, end;
    for (;;) {
      size_t blank = c.buffer.find_first_not_of("\r\n");
      if (blank == std::string::npos) blank = c.buffer.size();
      c.buffer.erase(0, blank);
      end = c.buffer.empty() ? std::string::npos : head_end(c.buffer, after);
      if (end != std::string::npos) break;
      if (c.buffer.size() > c.limits.maxHeaderBytes) return refuse(c, {431, "too many header bytes"});
      if (!fill(c, deadline)) {
        if (!c.buffer.empty() && ms_until(deadline) <= 0) refuse(c, {408, "the request took too long"});
        return;
      }
    }
    if (end > c.limits.maxHeaderBytes) return refuse(c, {431, "too many header bytes"});
    RequestHead head;
    Refusal refusal = parse_request_head(c.buffer.substr(0, end), c.limits, head);
    bool chunked = false;
    size_t length = 0;
    if (!refusal.status) refusal = request_framing(head, c.limits, chunked, length);
    if (refusal.status) return refuse(c, refusal);
    c.buffer.erase(0, after);

    std::string body;
    for (const auto& h : head.headers)
      if (h.first == "expect" && lower(h.second) == "100-continue" && (chunked || length > c.buffer.size())) {
        const char* go = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!send_all(c.fd, go, strlen(go), deadline, c.limits.stallSeconds)) return;
      }
    if (chunked) {
      bool timedOut = false;
      refusal = read_chunked(c, 0, deadline, body, timedOut);
      if (refusal.status) return refuse(c, refusal);
    } else {
      while (c.buffer.size() < length)
        if (!fill(c, deadline)) {
          if (ms_until(deadline) <= 0) refuse(c, {408, "the request took too long"});
          return;
        }
      body = c.buffer.substr(0, length);
      c.buffer.erase(0, length);
    }

    std::string request = handed_on_request(head, body), reply;
    body.clear();
    body.shrink_to_fit();
    if (!slots.take(deadline)) return refuse(c, {503, "the board is busy; try again"});
    bool keep = false;
    try {
      keep = server.answer(request, c.peer, c.peerPort, n + 1 == MAX_REQUESTS || client_closes(head), reply);
    } catch (...) {
      slots.give();
      throw;
    }
    slots.give();
    request.clear();
    request.shrink_to_fit();
    Clock::time_point writeDeadline = Clock::now() + std::chrono::seconds(c.limits.requestSeconds);
    if (!send_all(c.fd, reply.data(), reply.size(), writeDeadline, c.limits.stallSeconds) || !keep) return;
  }
}

std::string address_text(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  port = 0;
  if (address.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  return text;
}

}  // namespace

GuardLimits guard_limits_of(const BoardOptions& o) {
  GuardLimits limits;
  limits.requestSeconds = o.requestSeconds;
  limits.stallSeconds = o.timeoutSeconds;
  limits.keepAliveSeconds = std::min(5, o.timeoutSeconds);
  limits.maxConnections = o.maxConnections;
  limits.maxPerAddress = o.maxAddressConnections;
  limits.maxHeaders = o.maxHeaders;
  limits.maxHeaderBytes = o.maxHeaderBytes;
  limits.maxBody = o.maxBody;
  limits.handlers = o.httpThreads;
  limits.uncappedAddresses = o.trustedProxies;
  return limits;
}

bool GuardedServer::answer(const std::string& in, const std::string& peer, int peerPort, bool closeAfter,
                           std::string& out) {
  MemoryStream stream(in, out, peer, peerPort);
  bool closed = false;
  process_request(stream, closeAfter, closed, [](httplib::Request&) {});
  return !closed && !closeAfter;
}

Refusal parse_request_head(const std::string& text, const GuardLimits& limits, RequestHead& head) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  const std::string& first = lines[0];
  size_t a = first.find(' '), b = a == std::string::npos ? a : first.find(' ', a + 1);
  if (b == std::string::npos || first.find(' ', b + 1) != std::string::npos) return {400, "bad request line"};
  head.method = first.substr(0, a);
  head.target = first.substr(a + 1, b - a - 1);
  head.version = first.substr(b + 1);
  if (head.method.empty() || head.target.empty()) return {400, "bad request line"};
  for (char m : head.method)
    if (!is_tchar(static_cast<unsigned char>(m))) return {400, "bad method"};
  if (head.version.rfind("HTTP/", 0) != 0) return {400, "bad request line"};
  if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") return {505, "HTTP/1.1 only"};
  for (char t : head.target)
    if (static_cast<unsigned char>(t) <= 0x20 || static_cast<unsigned char>(t) >= 0x7f)
      return {400, "a control character or space in the path"};
  if (head.target.size() > 8192) return {414, "the path is too long"};
  if (head.target[0] != '/' && !(head.method == "OPTIONS" && head.target == "*")) return {400, "bad path"};
  if (decodes_to_control(head.target)) return {400, "a control character in the path"};
  if (lines.size() - 1 > limits.maxHeaders) return {431, "too many headers"};
  for (size_t i = 1; i < lines.size(); i++) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] == ' ' || line[0] == '\t') return {400, "a folded or empty header line"};
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return {400, "a header line without a name"};
    for (size_t k = 0; k < colon; k++)
      if (!is_tchar(static_cast<unsigned char>(line[k]))) return {400, "a bad header name"};
    std::string value = trimmed(line.substr(colon + 1));
    for (char v : value)
      if ((static_cast<unsigned char>(v) < 0x20 && v != '\t') || v == 0x7f)
        return {400, "a control character in a header"};
    head.headers.emplace_back(lower(line.substr(0, colon)), value);
  }
  if (!allowed_method(head.method)) return {405, "this method is not served here"};
  return {};
}

Refusal request_framing(const RequestHead& head, const GuardLimits& limits, bool& chunked, size_t& length) {
  chunked = false;
  length = 0;
  bool hasLength = false, hasCoding = false;
  std::string codings;
  for (const auto& h : head.headers) {
    if (h.first == "content-length") {
      // "5, 5" is one length sent twice; any two that differ is two framings.
      size_t from = 0;
      for (;;) {
        size_t comma = h.second.find(',', from);
        std::string part = trimmed(h.second.substr(from, comma == std::string::npos ? comma : comma - from));
        if (part.empty() || part.size() > 15 || part.find_first_not_of("0123456789") != std::string::npos)
          return {400, "a bad Content-Length"};
        size_t value = size_t(std::stoull(part));
        if (hasLength && value != length) return {400, "two different Content-Lengths"};
        hasLength = true;
        length = value;
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    } else if (h.first == "transfer-encoding") {
      codings += (hasCoding ? "," : "") + lower(h.second);
      hasCoding = true;
    }
  }
  if (hasCoding) {
    if (hasLength) return {400, "both Transfer-Encoding and Content-Length"};
    if (head.version == "HTTP/1.0") return {400, "Transfer-Encoding in HTTP/1.0"};
    if (trimmed(codings) != "chunked") return {501, "the only transfer coding served is chunked"};
    chunked = true;
    return {};
  }
  if (length > limits.maxBody) return too_large(limits.maxBody);
  return {};
}

std::string handed_on_request(const RequestHead& head, const std::string& body) {
  std::string out = head.method + " " + head.target + " " + head.version + "\r\n";
  std::string forwardedFor;
  bool forwarded = false;
  size_t rangeLines = 0;
  for (const auto& h : head.headers) rangeLines += h.first == "range";
  for (const auto& h : head.headers) {
    const std::string& name = h.first;
    if (name == "content-length" || name == "transfer-encoding" || name == "expect") continue;
    if (name == "x-forwarded-for") {  // every line, in order, as one list
      forwardedFor += (forwarded ? ", " : "") + h.second;
      forwarded = true;
      continue;
    }
    // More than one range would make one reply of any size from a short request.
    if (name == "range" && (rangeLines > 1 || h.second.find(',') != std::string::npos)) continue;
    std::string value = h.second;
    // The board takes bytes, never forms: a body is never parsed as one.
    std::string type = lower(value);
    if (name == "content-type" &&
        (type.rfind("application/x-www-form-urlencoded", 0) == 0 || type.rfind("multipart/form-data", 0) == 0))
      value = "application/octet-stream";
    // The library decodes %XX in header values: a header is taken as sent.
    std::string escaped;
    for (char v : value) escaped += v == '%' ? std::string("%25") : std::string(1, v);
    out += name + ": " + escaped + "\r\n";
  }
  if (forwarded) out += "x-forwarded-for: " + forwardedFor + "\r\n";
  if (!body.empty() || head.method == "POST") out += "content-length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out += body;
  return out;
}

int open_listener(const std::string& host, int port, std::string& error) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (code != 0) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + gai_strerror(code);
    return -1;
  }
  int fd = -1;
  std::string why = "no address";
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // SO_REUSEADDR only lets a restarted server take its port back from
    // connections still closing; without SO_REUSEPORT a second server on a
    // busy port fails here instead of sharing it.
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 128) != 0) {
      why = strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + why;
  return fd;
}

namespace {

// What the accept loop and the connections' threads share; kept alive by
// the last of them.
struct GuardState {
  explicit GuardState(const GuardLimits& limits) : limits(limits), slots(limits.handlers) {}
  GuardLimits limits;
  Slots slots;
  std::mutex mutex;
  std::condition_variable closed;
  int open = 0;
  std::map<std::string, int> perAddress;
  std::set<int> sockets;
  // Threads that served a connection wait a while for the next one: a new
  // thread for every connection halved the rate of short connections.
  std::deque<std::function<void()>> jobs;
  int idle = 0;  // threads waiting, less the jobs already handed to them
  std::condition_variable work;
  bool stopping = false;
};

// Runs `job`, then the jobs handed to this thread, until none comes for a while.
void worker(std::shared_ptr<GuardState> state, std::function<void()> job) {
  for (;;) {
    job();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->idle++;
    state->work.wait_for(lock, std::chrono::seconds(10), [&] { return !state->jobs.empty() || state->stopping; });
    if (state->jobs.empty()) {
      state->idle--;
      return;
    }
    job = std::move(state->jobs.front());
    state->jobs.pop_front();
  }
}

}  // namespace

void run_guard(GuardedServer& server, int listener, const GuardLimits& limits, const std::atomic<bool>& stop) {
  auto state = std::make_shared<GuardState>(limits);
  // What the library's Keep-Alive header promises is what this loop keeps.
  server.set_keep_alive_max_count(MAX_REQUESTS);
  server.set_keep_alive_timeout(limits.keepAliveSeconds);
  auto uncapped = [&](const std::string& address) {
    return std::find(limits.uncappedAddresses.begin(), limits.uncappedAddresses.end(), address) !=
           limits.uncappedAddresses.end();
  };

  // The listener does not block: every waiting connection is taken before
  // the next wait (the accepted sockets block, each on its own thread).
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  bool wait = true;
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    if (wait && poll(&p, 1, 200) <= 0) continue;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    int fd = accept4(listener, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
    wait = fd < 0;
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) usleep(50 * 1000);  // out of files: let some close
      continue;
    }
    int port = 0;
    std::string peer = address_text(address, port);
    Refusal refusal;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->open >= limits.maxConnections)
        refusal = {503, "the board has too many connections; try again"};
      else if (!uncapped(peer) && state->perAddress[peer] >= limits.maxPerAddress)
        refusal = {429, "too many connections from this address"};
      else {
        state->open++;
        state->perAddress[peer]++;
        state->sockets.insert(fd);
      }
    }
    if (refusal.status) {  // answered at once: the accept loop never waits on a client
      if (limits.onRefused) limits.onRefused(peer, refusal.status);
      refuse(fd, refusal, false);
      close(fd);
      continue;
    }
    auto done = [state, fd, peer] {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->sockets.erase(fd);
      close(fd);
      if (--state->perAddress[peer] == 0) state->perAddress.erase(peer);
      state->open--;
      state->closed.notify_all();
    };
    std::function<void()> job = [&server, state, fd, peer, port, done] {
      Connection c{fd, peer, port, state->limits, {}};
      try {
        serve_connection(server, state->slots, c);
      } catch (const std::exception& e) {
        fprintf(stderr, "ostrel-board: a connection from %s failed: %s\n", peer.c_str(), e.what());
      }
      done();
    };
    bool handed = false;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->idle > 0) {
        state->jobs.push_back(job);
        state->idle--;
        handed = true;
      }
    }
    if (handed) {
      state->work.notify_one();
      continue;
    }
    try {
      std::thread(worker, state, std::move(job)).detach();
    } catch (const std::system_error&) {  // no thread to be had: this client is not served
      if (state->limits.onRefused) state->limits.onRefused(peer, 503);
      refuse(fd, {503, "the board is busy; try again"}, false);
      done();
    }
  }
  // Stopping: wake every connection's thread and wait for them all.
  std::unique_lock<std::mutex> lock(state->mutex);
  state->stopping = true;
  state->work.notify_all();
  for (int fd : state->sockets) ::shutdown(fd, SHUT_RDWR);
  state->closed.wait_for(lock, std::chrono::seconds(30), [&] { return state->open == 0; });
  close(listener);
}
