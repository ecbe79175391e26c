#include "host/user_folder.h"

#include <SDL2/SDL.h>

std::string user_data_folder() {
  // No organisation name: the folder is named after the game alone.
  char* path = SDL_GetPrefPath(nullptr, "ostrel");
  if (!path) return "";
  std::string folder = path;
  SDL_free(path);
  return folder;
}

std::string program_folder() {
  char* base = SDL_GetBasePath();
  if (!base) return "";
  std::string folder = base;
  SDL_free(base);
  return folder;
}
