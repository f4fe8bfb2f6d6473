#pragma once
// The GL entry points. epoxy must come before anything that includes SDL_opengl.h.
#include <epoxy/gl.h>
