#pragma once
// Shader programs from the renderer's GLSL (Shaders.h), for either GL dialect. Needs a current context.
#include "platform/render/Gl.h"

namespace cattery {

// Compiles and links; throws std::runtime_error naming `name` with the driver's log on failure.
// `defines` comes after the version line.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* name, const char* defines = "");

// A lit shader variant and where its uniforms are.
struct LitProgram {
    LitProgram(const char* name, const char* defines);
    ~LitProgram();
    LitProgram(const LitProgram&) = delete;
    LitProgram& operator=(const LitProgram&) = delete;

    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, texture = -1, shadowMap = -1, toLight = -1, lightColor = -1,
          sky = -1, ground = -1, shadowStrength = -1;
};

}  // namespace cattery
