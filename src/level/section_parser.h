// The section reader's JSON parser: nlohmann's DOM builder with the tile
// numbers taken aside while parsing. Only section_reader.cpp uses it.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The integers of one tile layer's "data" list, read while parsing.
struct DataCapture {
  std::vector<int32_t> numbers;
  long long badIndex = -1;  // first element that is not a 32-bit integer, or -1
};

// Builds the document like nlohmann's own DOM parser, except that each
// layers[i].data list goes straight into an int32 vector and the document
// holds an empty list in its place: the tile numbers are nearly all of a
// section, and a document node per number makes the read five times slower.
struct SectionParser {
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> dom;
  std::vector<std::pair<size_t, DataCapture>> captures;  // (index in "layers", numbers)
  std::vector<bool> isArray;                             // the open containers, outermost first
  std::vector<std::string> keys;                         // last key of each open object
  std::vector<size_t> elements;                          // elements begun in each open array
  int captureDepth = 0;                                  // > 0 while inside a data list
  DataCapture capture;

  explicit SectionParser(nlohmann::json& root) : dom(root, true) {}

  // Called at the start of every value, scalar or container.
  void begin_value() {
    if (!isArray.empty() && isArray.back()) elements.back()++;
  }
  bool at_layer_data() const {
    return isArray.size() == 3 && !isArray[0] && keys[0] == "layers" && isArray[1] && !isArray[2] && keys[2] == "data";
  }
  size_t open(bool array) {
    isArray.push_back(array);
    keys.emplace_back();
    elements.push_back(0);
    return 0;
  }
  void close() {
    isArray.pop_back();
    keys.pop_back();
    elements.pop_back();
  }
  // A value inside a captured list: only integers at its top level count.
  bool captured_other() {
    if (captureDepth == 1 && capture.badIndex < 0) capture.badIndex = (long long)capture.numbers.size();
    if (captureDepth == 1) capture.numbers.push_back(0);
    return true;
  }
  bool captured_integer(bool fits, int32_t value) {
    if (captureDepth > 1) return true;
    if (!fits && capture.badIndex < 0) capture.badIndex = (long long)capture.numbers.size();
    capture.numbers.push_back(value);
    return true;
  }

  bool null() { return captureDepth ? captured_other() : (begin_value(), dom.null()); }
  bool boolean(bool v) { return captureDepth ? captured_other() : (begin_value(), dom.boolean(v)); }
  bool number_integer(nlohmann::json::number_integer_t v) {
    if (captureDepth) return captured_integer(v >= INT32_MIN && v <= INT32_MAX, int32_t(v));
    begin_value();
    return dom.number_integer(v);
  }
  bool number_unsigned(nlohmann::json::number_unsigned_t v) {
    if (captureDepth) return captured_integer(v <= uint64_t(INT32_MAX), int32_t(v));
    begin_value();
    return dom.number_unsigned(v);
  }
  bool number_float(nlohmann::json::number_float_t v, const std::string& text) {
    return captureDepth ? captured_other() : (begin_value(), dom.number_float(v, text));
  }
  bool string(std::string& v) { return captureDepth ? captured_other() : (begin_value(), dom.string(v)); }
  bool binary(nlohmann::json::binary_t& v) { return captureDepth ? captured_other() : (begin_value(), dom.binary(v)); }
  bool start_object(size_t n) {
    if (captureDepth) {
      captured_other();
      captureDepth++;
      return true;
    }
    begin_value();
    open(false);
    return dom.start_object(n);
  }
  bool key(std::string& k) {
    if (captureDepth) return true;
    keys.back() = k;
    return dom.key(k);
  }
  bool end_object() {
    if (captureDepth) {
      captureDepth--;
      return true;
    }
    close();
    return dom.end_object();
  }
  bool start_array(size_t n) {
    if (captureDepth) {
      captured_other();
      captureDepth++;
      return true;
    }
    begin_value();
    if (at_layer_data()) {
      captureDepth = 1;
      capture = DataCapture();
      return dom.start_array(0);
    }
    open(true);
    return dom.start_array(n);
  }
  bool end_array() {
    if (captureDepth > 1) {
      captureDepth--;
      return true;
    }
    if (captureDepth == 1) {
      captureDepth = 0;
      captures.emplace_back(elements[1] - 1, std::move(capture));
      return dom.end_array();
    }
    close();
    return dom.end_array();
  }
  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom.parse_error(position, token, e);
  }

  // The numbers of layers[index].data; the last list wins, as in the document.
  const DataCapture* find(size_t index) const {
    for (size_t i = captures.size(); i-- > 0;)
      if (captures[i].first == index) return &captures[i].second;
    return nullptr;
  }
};
