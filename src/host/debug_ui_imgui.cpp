// The debug UI on Dear ImGui with its SDL2 and OpenGL3 backends.
#include "host/debug_ui.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "dialect.h"
#include "host/debug_ui_imgui.h"
#include "host/gl_surface.h"
#include "host/window_sdl.h"

void init_debug_ui(GameWindow& window) { init_debug_ui_on(window.window); }

void init_debug_ui_on(SDL_Window* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext());
  // The backend's default shading-language version is too old for a core context.
  ImGui_ImplOpenGL3_Init(SHADER_VERSION);
}

void run_debug_ui_frame(int drawableWidth, int drawableHeight) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::Render();
  // The UI's colours are already sRGB-encoded.
  end_srgb_drawing(drawableWidth, drawableHeight);
  // With no window open there is nothing to draw, and the backend would still
  // read back and restore some twenty pieces of GL state: in the browser each
  // read waits for the GPU process to catch up.
  ImDrawData* drawData = ImGui::GetDrawData();
  if (drawData->CmdListsCount > 0) ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

bool debug_ui_wants_keyboard() { return ImGui::GetIO().WantCaptureKeyboard; }

DebugUiWants debug_ui_takes_event(const SDL_Event& event) {
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  return {io.WantCaptureKeyboard, io.WantCaptureMouse};
}
