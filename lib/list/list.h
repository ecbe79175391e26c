// List: a growable array of plain records (trivially copyable types only).
// All-zero is the empty list. Appending to a full list grows the capacity to
// 2 * cap + 1 (1, 3, 7, 15, ...). Removal moves the last element into the
// removed slot, so the order of the rest changes; a loop that removes while it
// walks must visit the same index again after a removal.
//
//   List<Bullet> bullets = {};
//   list_add(bullets, b);
//   bullets[i].pos ...;          // checked: i < len
//   list_remove(bullets, i);     // checked, swap-remove
//   list_copy(copy, bullets);    // copy's elements become bullets' (its memory reused)
//   list_free(bullets);          // back to all-zero
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "check.h"

template <typename T>
struct List {
  static_assert(std::is_trivially_copyable<T>::value, "List holds plain records only");
  T* data;       // cap elements, the first len in use
  uint32_t len;  // elements in use
  uint32_t cap;  // elements allocated

  T& operator[](uint32_t index) {
    CHECK(index < len);
    return data[index];
  }
  const T& operator[](uint32_t index) const {
    CHECK(index < len);
    return data[index];
  }
  T* begin() { return data; }
  T* end() { return data + len; }
  const T* begin() const { return data; }
  const T* end() const { return data + len; }
};

template <typename T>
void list_reserve(List<T>& list, uint32_t cap) {
  if (cap <= list.cap) return;
  T* grown = static_cast<T*>(realloc(list.data, sizeof(T) * cap));
  CHECK(grown != nullptr);
  list.data = grown;
  list.cap = cap;
}

template <typename T>
T& list_add(List<T>& list, const T& value) {
  if (list.len == list.cap) list_reserve(list, list.cap * 2 + 1);
  list.data[list.len] = value;
  return list.data[list.len++];
}

template <typename T>
void list_remove(List<T>& list, uint32_t index) {
  CHECK(index < list.len);
  list.data[index] = list.data[list.len - 1];
  list.len--;
}

// Makes `to` hold the same elements as `from`, in order, growing `to` only
// when it is too small (a copy made again and again allocates once).
template <typename T>
void list_copy(List<T>& to, const List<T>& from) {
  to.len = 0;
  list_reserve(to, from.len);
  if (from.len) memcpy(to.data, from.data, sizeof(T) * from.len);
  to.len = from.len;
}

template <typename T>
void list_free(List<T>& list) {
  free(list.data);
  list = {};
}
