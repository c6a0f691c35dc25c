// The UI library's SDL platform and SDL_Renderer backends, which its package
// ships as sources only; compiled here as part of the host layer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "imgui_impl_sdl.cpp"
#include "imgui_impl_sdlrenderer.cpp"
#pragma GCC diagnostic pop
