#include "board_client/board_json.h"

#include <cerrno>
#include <cstdlib>

namespace {

struct Reader {
  const std::string& text;
  size_t at;

  void skip_space() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) at++;
  }
  bool take(char c) {
    skip_space();
    if (at < text.size() && text[at] == c) {
      at++;
      return true;
    }
    return false;
  }
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    while (at < text.size()) {
      char c = text[at++];
      if (c == '"') return true;
      if (uint8_t(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= text.size()) return false;
      char e = text[at++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (at + 4 > text.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; i++) {
            char h = text[at++];
            code = code * 16 + unsigned(h >= '0' && h <= '9'   ? h - '0'
                                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                               : 99);
            if (code >= 0x10000) return false;
          }
          append_utf8(out, code);  // a surrogate half stays as it is: names are ASCII
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // A value; nested objects and arrays are read and dropped (depth-limited).
  bool value(std::string& out, int depth) {
    skip_space();
    if (at >= text.size() || depth > 32) return false;
    char c = text[at];
    if (c == '"') return string(out);
    if (c == '{' || c == '[') {
      char close = c == '{' ? '}' : ']';
      at++;
      if (take(close)) return true;
      do {
        std::string ignored;
        if (c == '{' && (!string(ignored) || !take(':'))) return false;
        if (!value(ignored, depth + 1)) return false;
      } while (take(','));
      out.clear();
      return take(close);
    }
    size_t start = at;
    while (at < text.size() && (isalnum(uint8_t(text[at])) || text[at] == '-' || text[at] == '+' || text[at] == '.'))
      at++;
    out = text.substr(start, at - start);
    return !out.empty();
  }
};

}  // namespace

// One object's top-level fields, from its '{'.
static bool read_object(Reader& reader, BoardFields& fields) {
  if (!reader.take('{')) return false;
  if (reader.take('}')) return true;
  do {
    std::string name, value;
    if (!reader.string(name) || !reader.take(':') || !reader.value(value, 0)) return false;
    fields[name] = value;
  } while (reader.take(','));
  return reader.take('}');
}

BoardFields read_board_fields(const std::string& json) {
  BoardFields fields;
  Reader reader = {json, 0};
  if (!read_object(reader, fields)) return {};
  return fields;
}

std::vector<BoardFields> read_board_entries(const std::string& json, const char* name) {
  std::vector<BoardFields> entries;
  Reader reader = {json, 0};
  if (!reader.take('{') || reader.take('}')) return {};
  do {
    std::string field, ignored;
    if (!reader.string(field) || !reader.take(':')) return {};
    if (field != name) {
      if (!reader.value(ignored, 0)) return {};
      continue;
    }
    if (!reader.take('[')) return {};
    if (reader.take(']')) continue;
    do {
      BoardFields entry;
      if (!read_object(reader, entry)) return {};
      entries.push_back(entry);
    } while (reader.take(','));
    if (!reader.take(']')) return {};
  } while (reader.take(','));
  if (!reader.take('}')) return {};
  return entries;
}

std::string board_text(const BoardFields& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

long long board_number(const BoardFields& fields, const char* name, long long fallback) {
  std::string text = board_text(fields, name);
  if (text.empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  long long number = strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == 0 ? number : fallback;
}
