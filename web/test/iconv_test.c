// The browser build's character set conversions (web/iconv.c), run under Node
// by scripts/test-web.sh: the conversions SDL_mixer asks for when it reads a
// music file's tags, and iconv's answers at the edges (a short output, a cut
// or broken input, a name it does not know), which SDL_iconv_string acts on.
// Prints each failure; status 1 if any.
#include <errno.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

static int failures;

static void expect_bytes(const char* what, const char* got, size_t gotLength, const char* want, size_t wantLength) {
  if (got && gotLength == wantLength && memcmp(got, want, wantLength) == 0) return;
  printf("FAIL %s: got", what);
  for (size_t i = 0; got && i < gotLength; i++) printf(" %02x", (unsigned char)got[i]);
  printf(got ? "\n" : " nothing\n");
  failures++;
}

// One iconv call with `room` bytes of output: its result, errno on failure, the input left.
static void one_call(const char* to, const char* from, const char* in, size_t length, size_t room, int wantErrno,
                     size_t wantLeft, const char* want, size_t wantLength) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) {
    printf("FAIL %s from %s: not opened\n", to, from);
    failures++;
    return;
  }
  char out[32];
  char* inAt = (char*)in;
  char* outAt = out;
  size_t inLeft = length, outLeft = room;
  errno = 0;
  size_t result = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  int gotErrno = result == (size_t)-1 ? errno : 0;
  char what[80];
  snprintf(what, sizeof what, "%s from %s (%zu bytes of room)", to, from, room);
  if (gotErrno != wantErrno || inLeft != wantLeft) {
    printf("FAIL %s: errno %d, %zu bytes left; want errno %d, %zu left\n", what, gotErrno, inLeft, wantErrno, wantLeft);
    failures++;
  }
  expect_bytes(what, out, (size_t)(outAt - out), want, wantLength);
  iconv_close(cd);
}

int main(void) {
  // What SDL_mixer hands over: ID3v1 text, ID3v2 text in each of its encodings.
#define TO_UTF8(from, in, want) one_call("UTF-8", from, in, sizeof in - 1, 32, 0, 0, want, sizeof want - 1)
  TO_UTF8("ISO-8859-1", "Caf\xe9 \xff", "Caf\xc3\xa9 \xc3\xbf");
  TO_UTF8("UTF-16", "\xff\xfe" "A\0\xe9\0" "\x3d\xd8\x00\xde", "A\xc3\xa9\xf0\x9f\x98\x80");
  TO_UTF8("UTF-16", "\xfe\xff" "\0A\0\xe9", "A\xc3\xa9");
  TO_UTF8("UTF-16", "\0A\0\xe9", "A\xc3\xa9");  // no byte order mark: big-endian
  TO_UTF8("UTF-16BE", "\xd8\x3d\xde\x00\0A", "\xf0\x9f\x98\x80" "A");
  TO_UTF8("UTF-16LE", "A\0\xac\x20", "A\xe2\x82\xac");
  TO_UTF8("UTF-8", "\xe2\x82\xac", "\xe2\x82\xac");

  // Out to the other encodings.
  one_call("UTF-32BE", "UTF-8", "\xf0\x9f\x98\x80", 4, 32, 0, 0, "\0\x01\xf6\0", 4);
  one_call("UTF-16LE", "UTF-8", "\xf0\x9f\x98\x80", 4, 32, 0, 0, "\x3d\xd8\x00\xde", 4);
  one_call("ISO-8859-1", "UTF-8", "\xc3\xa9", 2, 32, 0, 0, "\xe9", 1);
  // The edges: no room, a cut character, bytes that are none, a character the target lacks.
  one_call("UTF-8", "ISO-8859-1", "ab\xe9", 3, 3, E2BIG, 1, "ab", 2);
  one_call("UTF-8", "UTF-8", "a\xe2\x82", 3, 32, EINVAL, 2, "a", 1);
  one_call("UTF-8", "UTF-16LE", "\x3d\xd8", 2, 32, EINVAL, 2, "", 0);
  one_call("UTF-8", "UTF-8", "a\xc0\x80", 3, 32, EILSEQ, 2, "a", 1);  // an overlong NUL
  one_call("UTF-8", "UTF-8", "\xed\xa0\x80", 3, 32, EILSEQ, 3, "", 0);  // a lone surrogate
  one_call("UTF-8", "UTF-16BE", "\xdc\x00", 2, 32, EILSEQ, 2, "", 0);
  one_call("ASCII", "UTF-8", "ok\xc3\xa9", 4, 32, EILSEQ, 2, "ok", 2);

  errno = 0;
  if (iconv_open("UTF-8", "SHIFT_JIS") != (iconv_t)-1 || errno != EINVAL) {
    printf("FAIL a name it does not know is opened\n");
    failures++;
  }
  printf("iconv: %s\n", failures ? "failed" : "ok");
  return failures ? 1 : 0;
}
