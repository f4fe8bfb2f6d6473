#pragma once
// The renderer's GLSL, written to compile as GLSL 3.30 core and as GLSL ES 3.00: only the first line
// differs, which Compile adds.
namespace cattery::shaders {

// The lit shaders light per vertex (the shop is low-poly and flat-faced, so per pixel would look the
// same) and leave the pixel the shadow lookup and the texture: software GL pays for every instruction on
// every pixel. TEXTURED is defined for the variant that samples a main texture.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iTint;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
out vec3 vAmbient;
out vec3 vSun;
out vec3 vShadow;
#ifdef TEXTURED
out vec2 vUV;
out float vTextured;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Exact for uniform scale; the shop's stretched boxes are flat-faced, where it hardly shows.
    vec3 n = normalize(mat3(model) * aNormal);
    vec3 base = aColor.rgb * iTint.rgb;
    vAmbient = base * mix(uGround, uSky, n.y * 0.5 + 0.5);
    vSun = base * uLightColor * max(dot(n, uToLight), 0.0);
#ifdef TEXTURED
    vUV = aUV;
    vTextured = aColor.a;
#endif
    // The sun's projection is orthographic: w stays 1. Mapped to texture space here, with the depth bias,
    // and kept inside the far plane, so past the shadow box reads as lit (its border texels stay clear).
    vec3 s = (uLightViewProj * world).xyz * 0.5 + 0.5;
    vShadow = vec3(s.xy, min(s.z - 0.0015, 1.0));
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vAmbient;
in vec3 vSun;
in vec3 vShadow;
#ifdef TEXTURED
in vec2 vUV;
in float vTextured;
uniform sampler2D uTexture;
#endif
uniform sampler2DShadow uShadowMap;
// The shadow strength, or 0 where the camera draws without shadows.
uniform float uShadowStrength;
out vec4 fragColor;

void main() {
#ifdef UNSHADOWED
    vec3 light = vAmbient + vSun;
#else
    // One bilinear compare: a soft edge a shadow texel wide.
    float lit = texture(uShadowMap, vShadow);
    vec3 light = vAmbient + vSun * (1.0 - uShadowStrength * (1.0 - lit));
#endif
#ifdef TEXTURED
    light *= mix(vec3(1.0), texture(uTexture, vUV).rgb, vTextured);
#endif
    fragColor = vec4(light, 1.0);
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uViewProj * (model * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The interface's opaque rectangles in pixels, z their depth in clip space.
inline constexpr const char* kMaskVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uProjection;
void main() {
    gl_Position = vec4((uProjection * vec4(aPosition.xy, 0.0, 1.0)).xy, aPosition.z, 1.0);
}
)";

inline constexpr const char* kUiVertex = R"(
// z is the graphic's depth in clip space, by its place in the drawing order.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4((uProjection * vec4(aPosition.xy, 0.0, 1.0)).xy, aPosition.z, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUV) * vColor; }
)";

}  // namespace cattery::shaders
