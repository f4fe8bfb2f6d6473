/*
 * Turns GLSL bodies into linked programs for desktop GL or GLES. Each stage's source is assembled
 * from a dialect header, the variant's defines and a shared body, then both stages are linked and
 * failures are thrown with the driver's log. LitProgram builds one lit variant this way, looks up
 * its uniforms once and deletes the program when destroyed.
 */
#include "platform/render/ShaderProgram.h"

#include <fmt/format.h>
#include <stdexcept>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/render/Shaders.h"

namespace cattery {
namespace {

GLuint CompileStage(GLenum stage, const char* body, const char* name, const char* defines) {
    // The version line has to come first in GLSL, so the defines go between this header and the
    // body, where they can still steer the body's #ifdef blocks.
    const std::string src = std::string(GlIsEs() ? "#version 300 es\nprecision highp float;\n"
                                                   "precision highp sampler2DShadow;\n"
                                                 : "#version 330 core\n") +
                            defines + body;
    const GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(fmt::format("renderer: the {} shader does not compile: {}", name, log));
    }
    return s;
}

}  // namespace

GLuint LinkProgram(const char* vs, const char* fs, const char* name, const char* defines) {
    const GLuint v = CompileStage(GL_VERTEX_SHADER, vs, name, defines),
                 f = CompileStage(GL_FRAGMENT_SHADER, fs, name, defines);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader deleted while attached is only marked, and GL frees it once the program goes, so
    // the program's deletion is enough to release both stages.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        throw std::runtime_error(fmt::format("renderer: the {} shaders do not link: {}", name, log));
    }
    return p;
}

LitProgram::LitProgram(const char* name, const char* defines) {
    id = LinkProgram(shaders::kLitVertex, shaders::kLitFragment, name, defines);
    // A uniform the variant does not use yields -1, which glUniform calls ignore: without TEXTURED
    // there is no uTexture, so setting it needs no check.
    viewProj = glGetUniformLocation(id, "uViewProj");
    lightViewProj = glGetUniformLocation(id, "uLightViewProj");
    texture = glGetUniformLocation(id, "uTexture");
    shadowMap = glGetUniformLocation(id, "uShadowMap");
    toLight = glGetUniformLocation(id, "uToLight");
    lightColor = glGetUniformLocation(id, "uLightColor");
    sky = glGetUniformLocation(id, "uSky");
    ground = glGetUniformLocation(id, "uGround");
    shadowStrength = glGetUniformLocation(id, "uShadowStrength");
}

LitProgram::~LitProgram() {
    glDeleteProgram(id);
}

}  // namespace cattery
