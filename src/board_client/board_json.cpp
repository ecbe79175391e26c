#include "board_client/board_json.h"

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Deeper than any answer the board gives: such a text reads as no fields.
const int NESTING_MAX = 32;

// The whole text as JSON, or a discarded value: when it is not JSON, has
// anything after its value, nests deeper than NESTING_MAX, or holds a number
// no double can hold. Never throws: the browser build catches no exceptions,
// so an odd answer must come back as a value.
json parse_answer(const std::string& text) {
  bool tooDeep = false;
  json::parser_callback_t watchDepth = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth > NESTING_MAX) tooDeep = true;
    return !tooDeep;  // past the limit nothing more is kept
  };
  json parsed = json::parse(text, watchDepth, false);
  if (tooDeep) return json(json::value_t::discarded);
  return parsed;
}

// A field's value as BoardFields keeps it: a string's text; a number's,
// true's, false's or null's spelling; "" for an object or an array.
std::string field_text(const json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (value.is_object() || value.is_array()) return "";
  return value.dump();  // numbers and literals: dump cannot fail on them
}

BoardFields fields_of(const json& object) {
  BoardFields fields;
  for (auto it = object.begin(); it != object.end(); ++it) fields[it.key()] = field_text(it.value());
  return fields;
}

}  // namespace

BoardFields read_board_fields(const std::string& text) {
  json answer = parse_answer(text);
  if (answer.is_discarded() || !answer.is_object()) return {};
  return fields_of(answer);
}

std::vector<BoardFields> read_board_entries(const std::string& text, const char* name) {
  json answer = parse_answer(text);
  if (answer.is_discarded() || !answer.is_object()) return {};
  auto list = answer.find(name);
  if (list == answer.end() || !list->is_array()) return {};
  std::vector<BoardFields> entries;
  for (const json& entry : *list) {
    if (!entry.is_object()) return {};  // never a half-read list
    entries.push_back(fields_of(entry));
  }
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
