// The board's answers are small flat JSON objects ({"id": "...", "status":
// "verified", "rank": 12, ...}); this reads their top-level fields, each kept
// as text (a string's content, a number's or true's, false's or null's
// spelling, "" for an object or an array), so board_number takes a whole
// number however it came and anything else as its fallback. A text that is not one whole JSON object (broken, cut
// short, nested deeper than 32, a number past a double's range, anything after
// it) reads as no fields. Nothing here throws: the browser build catches no
// exceptions, and an odd answer from a board must not end the page. No state:
// any thread may call it.
//
//   BoardFields fields = read_board_fields(body);
//   std::string status = board_text(fields, "status");
#pragma once

#include <map>
#include <string>
#include <vector>

using BoardFields = std::map<std::string, std::string>;  // name -> the string's text, or a number's/literal's spelling

BoardFields read_board_fields(const std::string& json);

// The objects of the top-level array `name` ({"total": 3, "entries": [{...}, ...]}),
// each read as read_board_fields reads one; none when the text is not such an object.
std::vector<BoardFields> read_board_entries(const std::string& json, const char* name);

// The field's value; "" when it is missing.
std::string board_text(const BoardFields& fields, const char* name);

// The field as a whole number; `fallback` when it is missing or not one.
long long board_number(const BoardFields& fields, const char* name, long long fallback);
