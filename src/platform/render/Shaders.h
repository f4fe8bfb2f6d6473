#pragma once
// The renderer's GLSL, written to compile as GLSL 3.30 core and as GLSL ES 3.00: only the first line
// differs, which Compile adds.
namespace cattery::shaders {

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
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vShadow;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Exact for uniform scale; the shop's stretched boxes are flat-faced, where it hardly shows.
    vNormal = mat3(model) * aNormal;
    vUV = aUV;
    vColor = vec4(aColor.rgb * iTint.rgb, aColor.a);
    // The sun's projection is orthographic: w stays 1. Mapped to texture space here, not per pixel.
    vShadow = (uLightViewProj * world).xyz * 0.5 + 0.5;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vShadow;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform float uUseShadow;
out vec4 fragColor;

float Shadow() {
    vec3 p = vShadow;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.0015;
    // Two bilinear compares a texel apart on the diagonal: a soft 3 x 3 texel penumbra for the price of
    // two lookups (software GL pays for every one on every pixel).
    float d = uShadowTexel * 0.75;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-d, -d), p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(d, d), p.z));
    return s * 0.5;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 base = vColor.rgb * mix(vec3(1.0), texture(uTexture, vUV).rgb, vColor.a);
    float facing = dot(n, uToLight);
    float direct = clamp(facing, 0.0, 1.0);
    float lit = 1.0;
    if (uUseShadow > 0.5 && facing > 0.0) lit = Shadow();
    direct *= 1.0 - uShadowStrength * (1.0 - lit);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    fragColor = vec4(base * (ambient + uLightColor * direct), 1.0);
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

inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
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
