// The character set conversions SDL asks the C library for (SDL_iconv_string):
// in the browser build only SDL_mixer's reading of a music file's tags into
// UTF-8. The C library's own converter brings about 130 KB of East Asian
// tables into the .wasm, near a tenth of what a visitor downloads, for
// conversions the game never makes. This one converts between UTF-8, UTF-16
// and UTF-32 (either byte order; a byte order mark is read, big-endian when
// there is none), ISO-8859-1 and ASCII, and refuses other names (EINVAL), as
// the C library does a name it does not know.
#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdlib.h>
#include <strings.h>

enum Encoding { UTF8, UTF16, UTF16LE, UTF16BE, UTF32, UTF32LE, UTF32BE, LATIN1, ASCII };

struct Converter {
  enum Encoding from, to;
  int fromLittle;  // the byte order of a UTF-16 or UTF-32 input without a stated one
};

static const struct {
  const char* name;
  enum Encoding encoding;
} NAMES[] = {
    {"UTF-8", UTF8},       {"UTF8", UTF8},          {"UTF-16", UTF16},       {"UTF16", UTF16},
    {"UTF-16LE", UTF16LE}, {"UTF16LE", UTF16LE},    {"UTF-16BE", UTF16BE},   {"UTF16BE", UTF16BE},
    {"UCS-2", UTF16},      {"UCS-2LE", UTF16LE},    {"UCS-2BE", UTF16BE},    {"UTF-32", UTF32},
    {"UTF32", UTF32},      {"UCS-4", UTF32},        {"UCS4", UTF32},         {"UTF-32LE", UTF32LE},
    {"UCS-4LE", UTF32LE},  {"UTF-32BE", UTF32BE},   {"UCS-4BE", UTF32BE},    {"ISO-8859-1", LATIN1},
    {"ISO8859-1", LATIN1}, {"LATIN1", LATIN1},      {"ASCII", ASCII},        {"US-ASCII", ASCII},
    {"646", ASCII},
};

static int find_encoding(const char* name, enum Encoding* encoding) {
  for (size_t i = 0; i < sizeof NAMES / sizeof NAMES[0]; i++) {
    if (strcasecmp(name, NAMES[i].name) == 0) {
      *encoding = NAMES[i].encoding;
      return 1;
    }
  }
  return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
  struct Converter converter = {UTF8, UTF8, 0};
  if (!find_encoding(to, &converter.to) || !find_encoding(from, &converter.from)) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  struct Converter* made = malloc(sizeof *made);
  if (!made) {
    errno = ENOMEM;
    return (iconv_t)-1;
  }
  *made = converter;
  return (iconv_t)made;
}

int iconv_close(iconv_t cd) {
  free(cd);
  return 0;
}

static uint32_t read_unit(const unsigned char* in, int bytes, int little) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; i++) value |= (uint32_t)in[i] << (8 * (little ? i : bytes - 1 - i));
  return value;
}

static void write_unit(unsigned char* out, uint32_t value, int bytes, int little) {
  for (int i = 0; i < bytes; i++) out[i] = (unsigned char)(value >> (8 * (little ? i : bytes - 1 - i)));
}

// One character from `in`: the bytes it took (a byte order mark is taken
// alone, with *c set to -1), 0 when the input ends inside it (EINVAL), -1 when
// the bytes are not one (EILSEQ).
static int decode(struct Converter* cd, const unsigned char* in, size_t left, int32_t* c) {
  switch (cd->from) {
    case UTF8: {
      unsigned char b = in[0];
      int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : -1;
      if (length < 0) return -1;
      uint32_t value = length == 1 ? b : b & (0x7F >> length);
      for (int i = 1; i < length; i++) {
        if ((size_t)i >= left) return 0;
        if ((in[i] & 0xC0) != 0x80) return -1;
        value = (value << 6) | (in[i] & 0x3F);
      }
      static const uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
      *c = (int32_t)value;
      return length;
    }
    case UTF16:
    case UTF16LE:
    case UTF16BE: {
      int little = cd->from == UTF16LE || (cd->from == UTF16 && cd->fromLittle);
      if (left < 2) return 0;
      uint32_t unit = read_unit(in, 2, little);
      if (cd->from == UTF16 && (unit == 0xFEFF || unit == 0xFFFE)) {
        if (unit == 0xFFFE) cd->fromLittle = !cd->fromLittle;
        *c = -1;
        return 2;
      }
      if (unit >= 0xDC00 && unit <= 0xDFFF) return -1;
      if (unit < 0xD800 || unit > 0xDBFF) {
        *c = (int32_t)unit;
        return 2;
      }
      if (left < 4) return 0;
      uint32_t low = read_unit(in + 2, 2, little);
      if (low < 0xDC00 || low > 0xDFFF) return -1;
      *c = (int32_t)(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      return 4;
    }
    case UTF32:
    case UTF32LE:
    case UTF32BE: {
      int little = cd->from == UTF32LE || (cd->from == UTF32 && cd->fromLittle);
      if (left < 4) return 0;
      uint32_t value = read_unit(in, 4, little);
      if (cd->from == UTF32 && (value == 0xFEFF || value == 0xFFFE0000u)) {
        if (value == 0xFFFE0000u) cd->fromLittle = !cd->fromLittle;
        *c = -1;
        return 4;
      }
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
      *c = (int32_t)value;
      return 4;
    }
    case LATIN1:
      *c = in[0];
      return 1;
    case ASCII:
      if (in[0] >= 0x80) return -1;
      *c = in[0];
      return 1;
  }
  return -1;
}

// Character `c` into `out`: the bytes written, 0 when they do not fit (E2BIG),
// -1 when the encoding has no such character (EILSEQ).
static int encode(const struct Converter* cd, uint32_t c, unsigned char* out, size_t left) {
  switch (cd->to) {
    case UTF8: {
      int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (left < (size_t)length) return 0;
      if (length == 1) {
        out[0] = (unsigned char)c;
        return 1;
      }
      static const unsigned char LEAD[5] = {0, 0, 0xC0, 0xE0, 0xF0};
      for (int i = length - 1; i > 0; i--, c >>= 6) out[i] = (unsigned char)(0x80 | (c & 0x3F));
      out[0] = (unsigned char)(LEAD[length] | c);
      return length;
    }
    case UTF16:
    case UTF16LE:
    case UTF16BE: {
      int little = cd->to == UTF16LE;
      if (c < 0x10000) {
        if (left < 2) return 0;
        write_unit(out, c, 2, little);
        return 2;
      }
      if (left < 4) return 0;
      write_unit(out, 0xD800 + ((c - 0x10000) >> 10), 2, little);
      write_unit(out + 2, 0xDC00 + ((c - 0x10000) & 0x3FF), 2, little);
      return 4;
    }
    case UTF32:
    case UTF32LE:
    case UTF32BE:
      if (left < 4) return 0;
      write_unit(out, c, 4, cd->to == UTF32LE);
      return 4;
    case LATIN1:
    case ASCII:
      if (c >= (cd->to == ASCII ? 0x80u : 0x100u)) return -1;
      if (left < 1) return 0;
      out[0] = (unsigned char)c;
      return 1;
  }
  return -1;
}

size_t iconv(iconv_t handle, char** restrict inbuf, size_t* restrict inleft, char** restrict outbuf,
             size_t* restrict outleft) {
  struct Converter* cd = handle;
  if (!inbuf || !*inbuf) {  // back to the initial state; no shift sequences to write
    cd->fromLittle = 0;
    return 0;
  }
  while (*inleft > 0) {
    int32_t c;
    int taken = decode(cd, (const unsigned char*)*inbuf, *inleft, &c);
    if (taken <= 0) {
      errno = taken == 0 ? EINVAL : EILSEQ;
      return (size_t)-1;
    }
    if (c >= 0) {
      int written = encode(cd, (uint32_t)c, (unsigned char*)*outbuf, *outleft);
      if (written <= 0) {
        errno = written == 0 ? E2BIG : EILSEQ;
        return (size_t)-1;
      }
      *outbuf += written;
      *outleft -= (size_t)written;
    }
    *inbuf += taken;
    *inleft -= (size_t)taken;
  }
  return 0;
}
