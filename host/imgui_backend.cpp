// The UI library's SDL platform and SDL_Renderer backends, which its package
// ships as sources only; compiled here as part of the host layer. Their
// folder is a system include folder, so their own warnings stay theirs.
#if PELL2_IMGUI_SDL2_NAMES
#include "imgui_impl_sdl2.cpp"
#include "imgui_impl_sdlrenderer2.cpp"
#else
#include "imgui_impl_sdl.cpp"
#include "imgui_impl_sdlrenderer.cpp"
#endif
