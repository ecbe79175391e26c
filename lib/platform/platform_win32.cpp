// The platform layer on Windows. Paths arrive in UTF-8 (SDL gives the game's
// folder and, through its WinMain, the command line in UTF-8) and go to the
// wide-character calls, so folders named in any script work; the narrow C
// library calls would read them in the system's code page instead.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "platform.h"
#include "platform_os.h"

static std::wstring wide(const char* utf8) {
  int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (count <= 0) return std::wstring();
  std::wstring text(size_t(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), count);
  text.resize(size_t(count - 1));
  return text;
}

static std::string narrow(const wchar_t* text) {
  int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string utf8(size_t(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), count, nullptr, nullptr);
  utf8.resize(size_t(count - 1));
  return utf8;
}

static bool is_separator(char c) { return c == '/' || c == '\\'; }

// Windows takes both separators; the game's own paths use '/'. Paths shown to
// the player use '\' throughout, as everything else on Windows does.
static std::string with_backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void set_current_directory(const char* path) {
  CHECK_MSG(SetCurrentDirectoryW(wide(path).c_str()), "cannot enter the directory %s", path);
}

void make_dpi_aware() {
  // Looked up at run time: the newer calls are missing on older Windows.
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (!user32) {
    printf("WARNING: Could not load User32.dll!\n");
    return;
  }
  typedef BOOL(WINAPI * SetContextFn)(HANDLE);
  SetContextFn setContext =
      reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (!setContext(reinterpret_cast<HANDLE>(intptr_t(-4)))) printf("WARNING: SetProcessDpiAwarenessContext failed!\n");
    FreeLibrary(user32);
    return;
  }
  printf("WARNING: Could not load SetProcessDpiAwarenessContext!\n");
  HMODULE shcore = LoadLibraryA("Shcore.dll");
  if (!shcore) {
    printf("WARNING: Could not load Shcore.dll! (fallback)\n");
  } else {
    typedef HRESULT(WINAPI * SetAwarenessFn)(int);
    SetAwarenessFn setAwareness =
        reinterpret_cast<SetAwarenessFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (!setAwareness) {
      printf("WARNING: Could not load SetProcessDpiAwareness! (fallback)\n");
    } else {
      // PROCESS_PER_MONITOR_DPI_AWARE; a failure here does not fall back further.
      if (setAwareness(2) != 0) printf("WARNING: SetProcessDpiAwareness failed! (fallback)\n");
      FreeLibrary(shcore);
      FreeLibrary(user32);
      return;
    }
  }
  typedef BOOL(WINAPI * SetAwareFn)();
  SetAwareFn setAware =
      reinterpret_cast<SetAwareFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (!setAware)
    printf("WARNING: Could not load SetProcessDPIAware! (fallback 2)\n");
  else if (!setAware())
    printf("WARNING: SetProcessDPIAware failed! (fallback 2)");
  if (shcore) FreeLibrary(shcore);
  FreeLibrary(user32);
}

void use_parent_console() {
  // A window program has no console. Started from one, its output goes there;
  // standard handles the caller already set (a pipe, a file) are kept.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  freopen("CONOUT$", "w", stdout);
  freopen("CONOUT$", "w", stderr);
  // The shell has already printed its prompt: start below it.
  printf("\n");
}

uint64_t clock_ns() {
  LARGE_INTEGER counter, frequency;
  CHECK(QueryPerformanceCounter(&counter));
  CHECK(QueryPerformanceFrequency(&frequency));
  // Whole seconds and the rest apart, so that the product cannot overflow.
  uint64_t ticks = uint64_t(counter.QuadPart), perSecond = uint64_t(frequency.QuadPart);
  return ticks / perSecond * 1000000000u + ticks % perSecond * 1000000000u / perSecond;
}

FILE* open_file(const char* path, const char* mode) { return _wfopen(wide(path).c_str(), wide(mode).c_str()); }

bool file_exists(const char* path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* open_regular_file(const char* path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return nullptr;
  FILE* f = open_file(path, "rb");
  if (!f) return nullptr;
  if (GetFileType(HANDLE(_get_osfhandle(_fileno(f)))) != FILE_TYPE_DISK) {
    fclose(f);
    return nullptr;
  }
  return f;
}

int64_t file_length(FILE* f) {
  long long length = -1;
  if (_fseeki64(f, 0, SEEK_END) == 0) length = _ftelli64(f);
  if (length < 0 || _fseeki64(f, 0, SEEK_SET) != 0) return -1;
  return length;
}

bool write_file_atomically(const char* path, const void* bytes, uint64_t size) {
  std::wstring target = wide(path);
  std::wstring temp = target + L".tmp";
  FILE* f = _wfopen(temp.c_str(), L"wb");
  if (!f) return false;
  bool ok = size == 0 || fwrite(bytes, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  ok = FlushFileBuffers(HANDLE(_get_osfhandle(_fileno(f)))) && ok;
  ok = fclose(f) == 0 && ok;
  // rename() will not replace an existing file on Windows; this does, in one
  // step, and returns only once the move is on the disk.
  if (ok) ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

bool write_file_in_place(const char* path, const void* bytes, uint64_t size) {
  // OPEN_EXISTING: never creates the file.
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Overwriting first and cutting after keeps a whole old file if the write
  // cannot start, and the records are almost always the same length.
  const char* cursor = static_cast<const char*>(bytes);
  uint64_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    DWORD chunk = left > 0x40000000u ? 0x40000000u : DWORD(left), wrote = 0;
    ok = WriteFile(file, cursor, chunk, &wrote, nullptr) && wrote > 0;
    cursor += wrote;
    left -= wrote;
  }
  LARGE_INTEGER end;
  end.QuadPart = LONGLONG(size);
  ok = ok && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  return ok;
}

static std::string folder_of(const char* path) {
  const char* cut = nullptr;
  for (const char* c = path; *c; c++)
    if (is_separator(*c)) cut = c;
  return cut ? std::string(path, size_t(cut - path) + 1) : std::string(".\\");
}

bool folder_takes_new_files(const char* path) {
  // Folder permissions on Windows are access lists that no attribute shows:
  // the one sure answer is to create a file there. It goes away on closing.
  std::wstring probe = wide(folder_of(path).c_str()) + L".ostrel-write-probe";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool file_writable(const char* path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string save_target(const char* path) {
  // Replacing a symbolic link replaces the link itself here: links need
  // special rights on Windows and are rarely seen, so none is followed.
  return path;
}

std::string current_directory() {
  wchar_t here[32768];
  DWORD length = GetCurrentDirectoryW(DWORD(sizeof here / sizeof here[0]), here);
  if (length == 0 || length >= sizeof here / sizeof here[0]) return ".\\";
  std::string folder = narrow(here);
  if (!is_separator(folder.back())) folder += '\\';
  return folder;
}

static bool is_absolute_path(const char* path) {
  // "C:\..." and "C:/...", "\\server\share\..." and "\\?\...", and "\..." on
  // the current drive. "C:name" is relative to drive C's own current folder
  // and is left for Windows to resolve as well.
  if (is_separator(path[0])) return true;
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
}

std::string absolute_path(const char* path) {
  if (is_absolute_path(path)) return with_backslashes(path);
  return with_backslashes(current_directory() + path);
}

void* allocate_big_block(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void free_big_block(void* block) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void lower_thread_priority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST); }
