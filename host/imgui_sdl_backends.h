// The UI library's SDL2 platform and SDL_Renderer backends under one set of
// names for every release the systems ship: 1.89 renamed their files and the
// renderer's calls (SDLRenderer2), later releases hand the renderer to the
// platform's start-up and to the draw call. Only host/ includes this.
#pragma once
#include <SDL2/SDL.h>
#include <imgui.h>
#if PELL2_IMGUI_SDL2_NAMES
#include <imgui_impl_sdl2.h>
#include <imgui_impl_sdlrenderer2.h>
#else
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#endif

namespace imgui_backend_detail {
// The call with the renderer where the release takes it, else without.
template <typename F>
auto WithRenderer(F f, SDL_Window* window, SDL_Renderer* renderer, int) -> decltype(f(window, renderer)) {
    return f(window, renderer);
}
template <typename F>
auto WithRenderer(F f, SDL_Window* window, SDL_Renderer*, long) -> decltype(f(window)) {
    return f(window);
}
template <typename F>
auto WithRenderer(F f, ImDrawData* data, SDL_Renderer* renderer, int) -> decltype(f(data, renderer)) {
    return f(data, renderer);
}
template <typename F>
auto WithRenderer(F f, ImDrawData* data, SDL_Renderer*, long) -> decltype(f(data)) {
    return f(data);
}
} // namespace imgui_backend_detail

inline bool ImGuiPlatformInit(SDL_Window* window, SDL_Renderer* renderer) {
    return imgui_backend_detail::WithRenderer(&ImGui_ImplSDL2_InitForSDLRenderer, window, renderer, 0);
}

#if PELL2_IMGUI_SDL2_NAMES
inline bool ImGuiRendererInit(SDL_Renderer* renderer) { return ImGui_ImplSDLRenderer2_Init(renderer); }
inline void ImGuiRendererShutdown() { ImGui_ImplSDLRenderer2_Shutdown(); }
inline void ImGuiRendererNewFrame() { ImGui_ImplSDLRenderer2_NewFrame(); }
inline void ImGuiRendererDraw(SDL_Renderer* renderer) {
    imgui_backend_detail::WithRenderer(&ImGui_ImplSDLRenderer2_RenderDrawData, ImGui::GetDrawData(), renderer, 0);
}
#else
inline bool ImGuiRendererInit(SDL_Renderer* renderer) { return ImGui_ImplSDLRenderer_Init(renderer); }
inline void ImGuiRendererShutdown() { ImGui_ImplSDLRenderer_Shutdown(); }
inline void ImGuiRendererNewFrame() { ImGui_ImplSDLRenderer_NewFrame(); }
inline void ImGuiRendererDraw(SDL_Renderer* renderer) {
    imgui_backend_detail::WithRenderer(&ImGui_ImplSDLRenderer_RenderDrawData, ImGui::GetDrawData(), renderer, 0);
}
#endif
