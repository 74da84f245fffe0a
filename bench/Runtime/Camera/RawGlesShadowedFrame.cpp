// The demo's shadowed frame drawn by a plain GLES 3 program: the title
// scene's floor, boxes and backdrop seen by its two cameras (the whole
// 1334 x 750 target, then its right half), each with the passes the engine
// runs for it: a depth pre-pass into a depth texture, the sun's two
// cascades side by side in one depth map, the screen-space collection (the
// same GLSL ES text the engine compiles, with the same sizes and point
// filtering; 24-bit depth textures), the lamp's six-face distance cube, and the lit passes (the
// base pass reading the mask, the lamp's additive pass, the transparent
// quad).  Every pass draws what the engine draws there; only the engine's
// own work (scene, culling, command recording, state tracking) is absent.
#include "RawGlesShadowedFrame.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Element (row, col) lives at m[col * 4 + row], so a translation sits in m[12] to m[14]. This is
// the layout GL expects, which is why matrices are uploaded with no transpose and copied straight
// into the uniform blocks.
struct Mat4
{
    float m[16]; // column major
    static Mat4 Identity()
    {
        Mat4 r{};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
        return r;
    }
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
};

// Vectors are columns, so the right-hand matrix applies first: projection * view * world takes a
// point from object space outwards.
Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.At(row, k) * b.At(k, col);
            r.At(row, col) = s;
        }
    return r;
}

struct Vec3
{
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// Needs a non-zero vector; a zero length divides by zero and gives NaN components.
Vec3 Normalize(Vec3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

// Scales first, then moves, with no rotation. The floor, centred at y = -0.5 with height 1, so has
// its top at y = 0.
Mat4 TranslateScale(Vec3 t, Vec3 s)
{
    Mat4 r = Mat4::Identity();
    r.At(0, 0) = s.x;
    r.At(1, 1) = s.y;
    r.At(2, 2) = s.z;
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = t.z;
    return r;
}

// A view looking along forward from eye; camera space has +z ahead.
Mat4 LookAlong(Vec3 eye, Vec3 forward, Vec3 up)
{
    // With forward +z and up +y this gives right = +x. The up vector must not be parallel to
    // forward, or the cross product is zero and the matrix fills with NaN; this is why views
    // straight up or down need a z axis as up.
    const Vec3 f = Normalize(forward), r = Normalize(Cross(up, f)), u = Cross(f, r);
    Mat4 v = Mat4::Identity();
    const Vec3 rows[3] = {r, u, f};
    for (int i = 0; i < 3; ++i)
    {
        v.At(i, 0) = rows[i].x;
        v.At(i, 1) = rows[i].y;
        v.At(i, 2) = rows[i].z;
        // Moves the eye to the origin. For an eye at z = -10 looking along +z the last row adds
        // 10, so a point at z = 0 gets depth 10.
        v.At(i, 3) = -Dot(rows[i], eye);
    }
    return v;
}

// The rotation's rows are unit length and perpendicular, so its transpose undoes it, and the
// translation becomes the negated old one turned by that transpose. A scaled matrix would come out
// wrong.
Mat4 Inverse(const Mat4& view) // rigid view only
{
    Mat4 r = Mat4::Identity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.At(i, j) = view.At(j, i);
    for (int i = 0; i < 3; ++i)
        r.At(i, 3) = -(r.At(i, 0) * view.At(0, 3) + r.At(i, 1) * view.At(1, 3) + r.At(i, 2) * view.At(2, 3));
    return r;
}

// Perspective for a +z-ahead camera space: window depth 0 at near.
Mat4 Perspective(float fovY, float aspect, float n, float f)
{
    const float t = 1.0f / std::tan(fovY * 0.5f);
    Mat4 p{};
    p.At(0, 0) = t / aspect;
    p.At(1, 1) = t;
    // Together with w = z below, these two terms map z = n to -n / n = -1 and z = f to f / f = 1.
    // The default depth range then turns -1 to 1 into window depth 0 to 1.
    p.At(2, 2) = (f + n) / (f - n);
    p.At(2, 3) = -2.0f * f * n / (f - n);
    p.At(3, 2) = 1.0f;
    return p;
}

// A square box of half-width r. Depth is linear here: z = n lands on -1 and z = f on 1, and w
// stays 1.
Mat4 Ortho(float r, float n, float f)
{
    Mat4 p = Mat4::Identity();
    p.At(0, 0) = 1.0f / r;
    p.At(1, 1) = 1.0f / r;
    p.At(2, 2) = 2.0f / (f - n);
    p.At(2, 3) = -(f + n) / (f - n);
    return p;
}

// Returns 0 when compiling fails, which Link passes on as its own 0 and MakePeer turns into a
// failed setup.
GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok == GL_TRUE ? shader : 0;
}

GLuint Link(const char* vertex, const char* fragment)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (vs == 0 || fs == 0)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect only at link time, so they are bound before it. Fixing them
    // at 0 and 1 in each program lets one vertex array serve all of them.
    glBindAttribLocation(program, 0, "in_POSITION0");
    glBindAttribLocation(program, 1, "in_NORMAL0");
    glLinkProgram(program);
    // The program still holds both shaders, so GL only marks them here and frees them once the
    // program is gone.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok == GL_TRUE ? program : 0;
}

// Shared by the depth, distance, base and lamp programs. Multiplying the normal by the world
// matrix is enough because the meshes have normals along the axes and the world matrices only
// scale and move: the normal's length changes, not its direction, and the lit shaders normalize
// it. Slanted normals under uneven scale would come out tilted.
const char* const kObjectVertex = R"(#version 300 es
uniform highp mat4 toClip;
uniform highp mat4 toWorld;
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_WORLD;
out highp vec3 vs_NORMAL;
void main()
{
    vs_WORLD = (toWorld * in_POSITION0).xyz;
    vs_NORMAL = mat3(toWorld) * in_NORMAL0;
    gl_Position = toClip * in_POSITION0;
}
)";

// Nothing to output: the passes using it write depth alone, into framebuffers without a colour
// attachment.
const char* const kDepthFragment = R"(#version 300 es
void main() {}
)";

// The lamp's cube holds distance over range, packed into eight-bit channels.
const char* const kDistanceFragment = R"(#version 300 es
precision highp float;
uniform vec4 lamp;
in vec3 vs_WORLD;
in vec3 vs_NORMAL;
layout(location = 0) out vec4 o;
void main()
{
    float d = min(length(vs_WORLD - lamp.xyz) * lamp.w, 0.999);
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    o = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
)";

// Base pass: the sun through the screen-space mask, flat ambient, linear fog.
const char* const kBaseFragment = R"(#version 300 es
precision highp float;
uniform sampler2D mask;
uniform vec4 color;
uniform vec4 sun;
uniform vec4 sunColor;
uniform vec4 eye;
uniform vec4 viewportPixels;
in vec3 vs_WORLD;
in vec3 vs_NORMAL;
layout(location = 0) out vec4 o;
void main()
{
    float shadow = texture(mask, (gl_FragCoord.xy - viewportPixels.xy) / viewportPixels.zw).r;
    float lambert = max(dot(normalize(vs_NORMAL), -sun.xyz), 0.0);
    vec3 lit = color.rgb * (sunColor.rgb * lambert * shadow + vec3(0.2));
    float fog = clamp((eye.w - length(vs_WORLD - eye.xyz)) / eye.w, 0.0, 1.0);
    o = vec4(mix(vec3(0.2, 0.4, 0.6), lit, fog), color.a);
}
)";

// The lamp's additive pass: distance attenuation and its cube's hard shadow.
const char* const kLampFragment = R"(#version 300 es
precision highp float;
uniform highp samplerCube cube;
uniform vec4 color;
uniform vec4 lamp;
uniform vec4 lampColor;
in vec3 vs_WORLD;
in vec3 vs_NORMAL;
layout(location = 0) out vec4 o;
void main()
{
    vec3 toLamp = lamp.xyz - vs_WORLD;
    float d = length(toLamp) * lamp.w;
    float stored = dot(texture(cube, -toLamp), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    float lit = d * 0.97 < stored ? 1.0 : 0.0;
    float atten = clamp(1.0 - d * d, 0.0, 1.0) * max(dot(normalize(vs_NORMAL), normalize(toLamp)), 0.0);
    o = vec4(color.rgb * lampColor.rgb * atten * lit, 0.0);
}
)";

// The attribute names are those of the meshes, but the contents differ: the position holds a 0 to
// 1 screen corner that doubles as the texture coordinate, and the normal slot carries a
// camera-space ray that is interpolated across the screen.
const char* const kCollectVertex = R"(#version 300 es
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec2 vs_TEXCOORD0;
out highp vec3 vs_RAY;
void main()
{
    vs_TEXCOORD0 = in_POSITION0.xy;
    vs_RAY = in_NORMAL0;
    gl_Position = vec4(in_POSITION0.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The engine's soft two-cascade collection pass, as its shader packer writes
// it for GLES.
const char* const kCollectFragment = R"(#version 300 es
precision mediump float;
precision highp int;
layout(std140) uniform ZeruzPerMaterial
{
    highp vec4 _ShadowDepthParams;
    highp vec4 _ShadowProjectionZ;
    highp vec4 _ShadowProjectionW;
} _50;
layout(std140) uniform ZeruzScreenSpaceShadows
{
    highp mat4 zeruz_CameraToWorld;
    highp mat4 zeruz_WorldToShadow0;
    highp mat4 zeruz_WorldToShadow1;
    highp mat4 zeruz_WorldToShadow2;
    highp mat4 zeruz_WorldToShadow3;
    highp vec4 _LightSplitsNear;
    highp vec4 _LightSplitsFar;
    highp vec4 _LightShadowData;
    highp vec4 _ShadowOffsets0;
    highp vec4 _ShadowOffsets1;
    highp vec4 _ShadowOffsets2;
    highp vec4 _ShadowOffsets3;
} _95;
uniform highp sampler2D _ShadowMapTexture;
uniform highp sampler2D _CameraDepthTexture;
in highp vec2 vs_TEXCOORD0;
in highp vec3 vs_RAY;
layout(location = 0) out highp vec4 SV_Target0;
highp float CollectTap(highp vec3 coord)
{
    return float(coord.z <= texture(_ShadowMapTexture, coord.xy).x);
}
void main()
{
    highp float ndc = (texture(_CameraDepthTexture, vs_TEXCOORD0).x * 2.0) - 1.0;
    highp vec3 view;
    if (_50._ShadowDepthParams.w > 0.5)
    {
        view = vec3(vs_RAY.xy, (_50._ShadowDepthParams.y - ndc) / _50._ShadowDepthParams.x);
    }
    else
    {
        view = vs_RAY * ((_50._ShadowDepthParams.y / (ndc + _50._ShadowDepthParams.x)) / _50._ShadowDepthParams.z);
    }
    highp vec4 world = _95.zeruz_CameraToWorld * vec4(view, 1.0);
    highp float depth = view.z;
    highp vec4 inside = step(_95._LightSplitsNear, vec4(depth)) * step(vec4(depth), _95._LightSplitsFar);
    highp vec4 c = _95.zeruz_WorldToShadow0 * world;
    bool _131 = inside.y > 0.0;
    bool _137;
    if (_131)
    {
        _137 = inside.x == 0.0;
    }
    else
    {
        _137 = _131;
    }
    if (_137)
    {
        c = _95.zeruz_WorldToShadow1 * world;
    }
    else
    {
        bool _148 = inside.z > 0.0;
        bool _157;
        if (_148)
        {
            _157 = (inside.x + inside.y) == 0.0;
        }
        else
        {
            _157 = _148;
        }
        if (_157)
        {
            c = _95.zeruz_WorldToShadow2 * world;
        }
        else
        {
            bool _168 = inside.w > 0.0;
            bool _180;
            if (_168)
            {
                _180 = ((inside.x + inside.y) + inside.z) == 0.0;
            }
            else
            {
                _180 = _168;
            }
            if (_180)
            {
                c = _95.zeruz_WorldToShadow3 * world;
            }
        }
    }
    highp vec3 coord = c.xyz / vec3(c.w);
    highp float s = 1.0;
    if (coord.z < 1.0)
    {
        highp vec3 param = coord + _95._ShadowOffsets0.xyz;
        highp vec3 param_1 = coord + _95._ShadowOffsets1.xyz;
        highp vec3 param_2 = coord + _95._ShadowOffsets2.xyz;
        highp vec3 param_3 = coord + _95._ShadowOffsets3.xyz;
        s = 0.25 * (((CollectTap(param) + CollectTap(param_1)) + CollectTap(param_2)) + CollectTap(param_3));
    }
    highp float shadow = mix(_95._LightShadowData.x, 1.0, s);
    highp float fade = clamp((depth * _95._LightShadowData.z) + _95._LightShadowData.w, 0.0, 1.0);
    SV_Target0 = vec4(clamp(shadow + fade, 0.0, 1.0));
}
)";

constexpr int kTargetWidth = 1334, kTargetHeight = 750;
constexpr float kFar = 1000.0f, kNear = 0.3f, kFovY = 60.0f * 3.14159265f / 180.0f;
// The split is a fraction of the way from the near plane to the shadow distance: 0.3 + 39.7 / 3
// puts the border between the cascades at about depth 13.5.
constexpr float kShadowDistance = 40.0f, kCascadeSplit = 1.0f / 3.0f;
const Vec3 kEye{0.0f, 1.0f, -10.0f};
const Vec3 kLamp{3.0f, 2.0f, -1.5f};
constexpr float kLampRange = 5.0f;

// Position and scale place a unit mesh centred on its origin. With cube false the object is a flat
// quad in the xy plane, and its z scale has no visible effect.
struct Object
{
    Vec3 position, scale, color;
    float alpha;
    bool cube;
};
// The title scene: floor, three boxes (the falling one at rest), backdrop,
// and the half-transparent green quad drawn last.
const Object kObjects[] = {
    {{0.0f, -0.5f, 0.0f}, {10.0f, 1.0f, 10.0f}, {0.7f, 0.7f, 0.7f}, 1.0f, true},
    {{0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f}, 1.0f, true},
    {{-3.5f, 0.5f, -1.0f}, {1.0f, 1.0f, 1.0f}, {0.8f, 0.3f, 0.3f}, 1.0f, true},
    {{3.0f, 0.75f, 1.0f}, {1.5f, 1.5f, 1.5f}, {0.3f, 0.5f, 0.8f}, 1.0f, true},
    {{0.0f, 2.0f, 4.0f}, {4.0f, 4.0f, 1.0f}, {0.6f, 0.6f, 0.6f}, 1.0f, false},
    {{-1.5f, 2.0f, 2.0f}, {2.0f, 2.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, false},
};
// The entries before this index are opaque and go through the depth, shadow, cube and lit passes;
// the one at this index is blended last. A new opaque object must go before the quad, with this
// count raised to match.
constexpr int kOpaqueCount = 5;

// Measures from the lamp to the nearest point of the object's box. The floor gives (0, 2, 0), and
// 4 < 25 keeps it. The backdrop gives (1, 0, 5.5), and 31.25 leaves it out of both the cube faces
// and the additive pass.
bool InLampRange(const Object& o)
{
    const Vec3 h = o.scale * 0.5f, d = kLamp - o.position;
    // Along an axis where the lamp lies within the box's extent the difference is negative and
    // clamps to 0. A quad counts as having no thickness, whatever its z scale.
    const float cx = std::fmax(std::fabs(d.x) - h.x, 0.0f), cy = std::fmax(std::fabs(d.y) - h.y, 0.0f), cz = std::fmax(std::fabs(d.z) - (o.cube ? h.z : 0.0f), 0.0f);
    return cx * cx + cy * cy + cz * cz < kLampRange * kLampRange;
}

// What one camera owns: its offset in the shared target and its own depth texture, shadow map,
// mask and lamp cube. MakeCameraTargets fills it once, and DrawCamera redraws the textures on each
// call.
struct CameraTargets
{
    int x, width, height, mapWidth, mapHeight, cubeSize;
    float background[3];
    GLuint depthTexture, depthFbo, shadowMap, shadowFbo, mask, maskFbo, cube, cubeDepth, cubeFbo[6];
    // shadowClip and worldToShadow hold the same light transform. The first ends in clip space for
    // drawing a cascade, the second in map coordinates for sampling it.
    Mat4 view, projection, shadowClip[2], worldToShadow[2];
    float splitNear[2], splitFar[2];
};

struct Peer
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint depthProgram = 0, distanceProgram = 0, baseProgram = 0, lampProgram = 0, collectProgram = 0;
    // buffers holds a vertex and an index buffer for the cube in 0 and 1, and for the quad in 2
    // and 3.
    GLuint cubeVao = 0, quadVao = 0, screenVao = 0, screenBuffer = 0, buffers[4] = {};
    GLuint target = 0, targetColor = 0, targetDepth = 0, ubo[2] = {};
    CameraTargets cameras[2] = {};
    Vec3 sun{};
    bool ready = false;
};

// Writes two buffer names, so the caller must pass room for both. Vertices are six floats each,
// position then normal, which gives the stride of 24 bytes and the normal's offset of 12.
GLuint MakeVao(const std::vector<float>& vertices, const std::vector<uint16_t>& indices, GLuint* buffers)
{
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state. Unbinding the array here, with
    // that buffer still bound, keeps later index buffer bindings from changing this mesh.
    glBindVertexArray(0);
    return vao;
}

void MakeMeshes(Peer& p)
{
    std::vector<float> v;
    std::vector<uint16_t> idx;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            // Each face gets four vertices of its own, since a corner shared by three faces could
            // not carry three flat normals. The cube has 24 vertices and 36 indices.
            const uint16_t base = uint16_t(v.size() / 6);
            for (int c = 0; c < 4; ++c)
            {
                float pos[3], n[3] = {0, 0, 0};
                // The low two bits of c pick the corner: c = 2 is a = -0.5, b = 0.5, placed on the
                // two axes that follow the face's own.
                const float a = (c & 1) ? 0.5f : -0.5f, b = (c & 2) ? 0.5f : -0.5f;
                pos[axis] = 0.5f * float(sign);
                pos[(axis + 1) % 3] = a;
                pos[(axis + 2) % 3] = b;
                n[axis] = float(sign);
                v.insert(v.end(), {pos[0], pos[1], pos[2], n[0], n[1], n[2]});
            }
            // Both signs use the same index order, so of two opposite faces one is wound the other
            // way round as seen from outside. That does no harm while face culling stays at its GL
            // default of off; enabling it would drop one face of each pair.
            idx.insert(idx.end(), {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 1), uint16_t(base + 3), uint16_t(base + 2)});
        }
    p.cubeVao = MakeVao(v, idx, p.buffers);
    const std::vector<float> quad = {-0.5f, -0.5f, 0, 0, 0, -1, 0.5f, -0.5f, 0, 0, 0, -1, -0.5f, 0.5f, 0, 0, 0, -1, 0.5f, 0.5f, 0, 0, 0, -1};
    p.quadVao = MakeVao(quad, {0, 1, 2, 1, 3, 2}, p.buffers + 2);
    // Only names are made here. DrawCamera uploads the vertices and sets the attributes at each
    // use, because the rays depend on the camera's aspect.
    glGenVertexArrays(1, &p.screenVao);
    glGenBuffers(1, &p.screenBuffer);
}

// Storage is allocated but not filled, so a pass must clear or draw the texture before it is read.
// Cube maps need w equal to h.
GLuint MakeTexture(GLenum target, GLenum internal, GLenum format, GLenum type, int w, int h)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(target, t);
    if (target == GL_TEXTURE_CUBE_MAP)
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GLint(internal), w, h, 0, format, type, nullptr);
    else
        glTexImage2D(target, 0, GLint(internal), w, h, 0, format, type, nullptr);
    // Nearest filtering is required. GLES 3 treats a depth texture read without comparison as
    // incomplete under linear filtering, and blending neighbouring texels of the lamp cube would
    // mix packed bytes that no longer decode to a distance.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
}

// Leaves the new framebuffer bound; MakeCameraTargets relies on that when it adds the depth buffer
// to each cube face.
GLuint MakeFbo(GLenum attachment, GLenum textarget, GLuint texture)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, textarget, texture, 0);
    return fbo;
}

// Reads p.sun to place the cascades, so the sun's direction must be set before this is called.
void MakeCameraTargets(Peer& p, CameraTargets& c, int x, int width, int mapWidth, int cubeSize, Vec3 background)
{
    c.background[0] = background.x;
    c.background[1] = background.y;
    c.background[2] = background.z;
    c.x = x;
    c.width = width;
    c.height = kTargetHeight;
    c.mapWidth = mapWidth;
    // Half the width, so that each cascade gets a square: a 2048 x 1024 map holds two of 1024 x
    // 1024.
    c.mapHeight = mapWidth / 2;
    c.cubeSize = cubeSize;
    c.depthTexture = MakeTexture(GL_TEXTURE_2D, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, width, c.height);
    c.depthFbo = MakeFbo(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.depthTexture);
    c.shadowMap = MakeTexture(GL_TEXTURE_2D, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, c.mapWidth, c.mapHeight);
    c.shadowFbo = MakeFbo(GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.shadowMap);
    c.mask = MakeTexture(GL_TEXTURE_2D, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, c.height);
    c.maskFbo = MakeFbo(GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.mask);
    c.cube = MakeTexture(GL_TEXTURE_CUBE_MAP, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, cubeSize, cubeSize);
    glGenRenderbuffers(1, &c.cubeDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, c.cubeDepth);
    // One depth buffer serves all six faces, which works because each face is cleared and finished
    // before the next one starts.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, cubeSize, cubeSize);
    for (int f = 0; f < 6; ++f)
    {
        c.cubeFbo[f] = MakeFbo(GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f), c.cube);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.cubeDepth);
    }
    c.view = LookAlong(kEye, {0, 0, 1}, {0, 1, 0});
    c.projection = Perspective(kFovY, float(width) / float(c.height), kNear, kFar);
    // Two cascades: each slice of the view inside a sphere, the sun's
    // orthographic view around it, packed side by side in the map.
    const Mat4 cameraToWorld = Inverse(c.view);
    const float splits[3] = {kNear, kNear + (kShadowDistance - kNear) * kCascadeSplit, kShadowDistance};
    const float tanY = std::tan(kFovY * 0.5f), tanX = tanY * float(width) / float(c.height);
    for (int k = 0; k < 2; ++k)
    {
        c.splitNear[k] = splits[k];
        c.splitFar[k] = splits[k + 1];
        Vec3 center{0, 0, 0};
        Vec3 corners[8];
        for (int i = 0; i < 8; ++i)
        {
            // Corners 0 to 3 lie on the slice's near plane and 4 to 7 on its far plane; the low
            // two bits choose left or right and bottom or top. The half extents grow with depth,
            // hence the factor d below.
            const float d = splits[k + (i >> 2)];
            const Vec3 local{((i & 1) ? 1.0f : -1.0f) * tanX * d, ((i & 2) ? 1.0f : -1.0f) * tanY * d, d};
            const Mat4& m = cameraToWorld;
            corners[i] = {m.At(0, 0) * local.x + m.At(0, 1) * local.y + m.At(0, 2) * local.z + m.At(0, 3),
                          m.At(1, 0) * local.x + m.At(1, 1) * local.y + m.At(1, 2) * local.z + m.At(1, 3),
                          m.At(2, 0) * local.x + m.At(2, 1) * local.y + m.At(2, 2) * local.z + m.At(2, 3)};
            center = center + corners[i] * 0.125f;
        }
        // The distance from the centre to the farthest corner, so the sphere holds the whole slice
        // and the light's square view covers it from side to side.
        float radius = 0.0f;
        for (const Vec3& corner : corners)
            radius = std::fmax(radius, std::sqrt(Dot(corner - center, corner - center)));
        // Backing off by radius + 20 puts the sphere at depths 20 to 2 * radius + 20 of a range
        // ending at 2 * radius + 40. Casters up to 20 units before the sphere, towards the sun,
        // still land in the map.
        const Mat4 lightView = LookAlong(center - p.sun * (radius + 20.0f), p.sun, {0, 1, 0});
        const Mat4 lightProjection = Ortho(radius, 0.0f, 2.0f * radius + 40.0f);
        // Clip space to the cascade's half of the map, depth to [0, 1].
        Mat4 toMap = Mat4::Identity();
        // For cascade 1, clip x of -1 becomes -0.25 + 0.75 = 0.5 and x of 1 becomes 1.0, the right
        // half; cascade 0 covers 0 to 0.5.
        toMap.At(0, 0) = 0.25f;
        toMap.At(0, 3) = 0.25f + 0.5f * float(k);
        toMap.At(1, 1) = 0.5f;
        toMap.At(1, 3) = 0.5f;
        toMap.At(2, 2) = 0.5f;
        toMap.At(2, 3) = 0.5f;
        c.shadowClip[k] = lightProjection * lightView;
        c.worldToShadow[k] = toMap * c.shadowClip[k];
    }
}

// The given program must already be in use, since glUniform calls write to the current program.
// Draws objects first up to but not including last. Uniforms a program lacks have location -1,
// which GL ignores, so the depth program can take the colour call too.
void DrawObjects(const Peer& p, GLuint program, const Mat4& viewProjection, int first, int last, bool lampOnly)
{
    for (int i = first; i < last; ++i)
    {
        const Object& o = kObjects[i];
        if (lampOnly && !InLampRange(o))
            continue;
        glBindVertexArray(o.cube ? p.cubeVao : p.quadVao);
        const Mat4 world = TranslateScale(o.position, o.scale);
        const Mat4 clip = viewProjection * world;
        glUniformMatrix4fv(glGetUniformLocation(program, "toClip"), 1, GL_FALSE, clip.m);
        glUniformMatrix4fv(glGetUniformLocation(program, "toWorld"), 1, GL_FALSE, world.m);
        glUniform4f(glGetUniformLocation(program, "color"), o.color.x, o.color.y, o.color.z, o.alpha);
        glDrawElements(GL_TRIANGLES, o.cube ? 36 : 6, GL_UNSIGNED_SHORT, nullptr);
    }
}

// The collection's uniform blocks for one camera, as the engine fills them.
void FillCollectionBlocks(Peer& p, const CameraTargets& c)
{
    const float material[12] = {c.projection.At(2, 2), c.projection.At(2, 3), kFar, 0.0f, 0, 0, 1, 0, 0, 0, 0, 1};
    glBindBuffer(GL_UNIFORM_BUFFER, p.ubo[0]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(material), material, GL_DYNAMIC_DRAW);
    // Laid out as std140 has it: five matrices fill floats 0 to 79, then come the near splits, the
    // far splits, the shadow data and four offsets, 108 floats in all. The matrices of the two
    // unused cascades stay zero.
    float block[108] = {};
    const Mat4 cameraToWorld = Inverse(c.view);
    std::memcpy(block, cameraToWorld.m, 64);
    std::memcpy(block + 16, c.worldToShadow[0].m, 64);
    std::memcpy(block + 32, c.worldToShadow[1].m, 64);
    float* v = block + 80;
    // The last two slices have equal near and far values, so only a depth of exactly 40.4 or
    // 40.804 would fall into one. This leaves the four-way shader choosing between two cascades.
    const float splitsNear[4] = {c.splitNear[0], c.splitNear[1], kShadowDistance * 1.01f, kShadowDistance * 1.0201f};
    const float splitsFar[4] = {c.splitFar[0], c.splitFar[1], kShadowDistance * 1.01f, kShadowDistance * 1.0201f};
    std::memcpy(v, splitsNear, 16);
    std::memcpy(v + 4, splitsFar, 16);
    // Strength 1, fading over the last fifth of the shadow distance.
    const float fadeScale = 5.0f / kShadowDistance;
    // The shader adds depth * 0.125 - 4, clamped to 0 to 1, to the shadow term: nothing at depth
    // 32, half at 36, fully lit from 40 on. The leading 0 makes a fully blocked pixel black before
    // the fade.
    const float data[4] = {0.0f, 0.0f, fadeScale, -4.0f};
    std::memcpy(v + 8, data, 16);
    // Half a texel each way, so with nearest filtering the four taps land in a 2 x 2 block of
    // texels and their average moves in steps of a quarter.
    const float hx = 0.5f / float(c.mapWidth), hy = 0.5f / float(c.mapHeight);
    const float offsets[16] = {-hx, -hy, 0, 0, hx, -hy, 0, 0, -hx, hy, 0, 0, hx, hy, 0, 0};
    std::memcpy(v + 12, offsets, 64);
    glBindBuffer(GL_UNIFORM_BUFFER, p.ubo[1]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(block), block, GL_DYNAMIC_DRAW);
}

// The order of the passes carries the data: the collection reads the depth texture and the shadow
// map, the base pass reads the mask it makes, and the lamp pass reads the cube. The function sets
// the GL state it needs, so it can run for one camera straight after another.
void DrawCamera(Peer& p, CameraTargets& c)
{
    const Mat4 viewProjection = c.projection * c.view;
    // Depth pre-pass into the camera depth texture.
    glBindFramebuffer(GL_FRAMEBUFFER, c.depthFbo);
    glViewport(0, 0, c.width, c.height);
    // Clears obey the scissor, the depth mask and the colour mask, so these are set before the
    // first clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(p.depthProgram);
    DrawObjects(p, p.depthProgram, viewProjection, 0, kOpaqueCount, false);
    // The sun's cascades, each in its half of the map, one texel kept clear.
    glBindFramebuffer(GL_FRAMEBUFFER, c.shadowFbo);
    glViewport(0, 0, c.mapWidth, c.mapHeight);
    // Cleared with the scissor still off, so the border texels the cascades may not draw on get
    // the far depth.
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < 2; ++k)
    {
        const int half = c.mapWidth / 2;
        glViewport(k * half, 0, half, c.mapHeight);
        // For cascade 1 of a 2048 map this allows texels 1025 to 2046. The untouched border keeps
        // depth 1, so a tap that strays onto it, or is clamped to it from outside the map, counts
        // as lit and not as the neighbour's geometry.
        glScissor(k * half + 1, 1, half - 2, c.mapHeight - 2);
        DrawObjects(p, p.depthProgram, c.shadowClip[k], 0, kOpaqueCount, false);
    }
    glDisable(GL_SCISSOR_TEST);
    // Must come back on before the mask is cleared and drawn, or neither would write anything.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Screen-space collection into the mask.
    glBindFramebuffer(GL_FRAMEBUFFER, c.maskFbo);
    glViewport(0, 0, c.width, c.height);
    glClearColor(1, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glUseProgram(p.collectProgram);
    FillCollectionBlocks(p, c);
    // Binding points 0 and 1 and texture units 0 and 1 match what MakePeer stored in the
    // collection program.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, p.ubo[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, p.ubo[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.shadowMap);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, c.depthTexture);
    const float tanY = std::tan(kFovY * 0.5f), tanX = tanY * float(c.width) / float(c.height);
    // Each vertex pairs a screen corner with the matching point on the far plane in camera space;
    // the top edge is at y = tan(30 degrees) * 1000, about 577.
    const float quad[24] = {0, 0, 0, -tanX * kFar, -tanY * kFar, kFar, 1, 0, 0, tanX * kFar, -tanY * kFar, kFar,
                            0, 1, 0, -tanX * kFar, tanY * kFar, kFar,  1, 1, 0, tanX * kFar, tanY * kFar, kFar};
    glBindVertexArray(p.screenVao);
    glBindBuffer(GL_ARRAY_BUFFER, p.screenBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The lamp's distance cube, one face at a time.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(p.distanceProgram);
    glUniform4f(glGetUniformLocation(p.distanceProgram, "lamp"), kLamp.x, kLamp.y, kLamp.z, 1.0f / kLampRange);
    static const Vec3 kFaces[6][2] = {{{1, 0, 0}, {0, -1, 0}}, {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                      {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}}, {{0, 0, -1}, {0, -1, 0}}};
    // A 90 degree square view per face, so six faces cover all directions. A point in a far corner
    // is up to 5 * 1.73 from the lamp; the shader caps its stored value at 0.999, and attenuation
    // is already 0 out there.
    const Mat4 faceProjection = Perspective(3.14159265f * 0.5f, 1.0f, 0.05f, kLampRange);
    for (int f = 0; f < 6; ++f)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, c.cubeFbo[f]);
        glViewport(0, 0, c.cubeSize, c.cubeSize);
        // All ones decodes to slightly more than 1, farther than anything in range, so directions
        // where nothing was drawn count as lit.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawObjects(p, p.distanceProgram, faceProjection * LookAlong(kLamp, kFaces[f][0], kFaces[f][1]), 0, kOpaqueCount, true);
    }
    // Lit passes into the camera's part of the target.
    glBindFramebuffer(GL_FRAMEBUFFER, p.target);
    glViewport(c.x, 0, c.width, c.height);
    // The viewport does not limit glClear, so without this scissor the second camera's clear would
    // wipe the first camera's picture on the left.
    glScissor(c.x, 0, c.width, c.height);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(c.background[0], c.background[1], c.background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(p.baseProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.mask);
    glUniform1i(glGetUniformLocation(p.baseProgram, "mask"), 0);
    glUniform4f(glGetUniformLocation(p.baseProgram, "sun"), p.sun.x, p.sun.y, p.sun.z, 0.0f);
    glUniform4f(glGetUniformLocation(p.baseProgram, "sunColor"), 1.0f, 0.95f, 0.85f, 1.0f);
    // The last component is the fog distance: 30 units from the eye leaves 270 / 300 = 0.9 of the
    // lit colour, and from 300 on only fog remains.
    glUniform4f(glGetUniformLocation(p.baseProgram, "eye"), kEye.x, kEye.y, kEye.z, 300.0f);
    // Turns target pixels into mask coordinates. For the second camera, a pixel centre at x =
    // 1000.5 becomes (1000.5 - 667) / 667 = 0.5.
    glUniform4f(glGetUniformLocation(p.baseProgram, "viewportPixels"), float(c.x), 0.0f, float(c.width), float(c.height));
    DrawObjects(p, p.baseProgram, viewProjection, 0, kOpaqueCount, false);
    glEnable(GL_BLEND);
    // Adds the lamp's light to the base colour. The depth test is still GL_LEQUAL, which lets the
    // same surfaces pass a second time at equal depth; GL_LESS would reject them.
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glUseProgram(p.lampProgram);
    // The cube goes on unit 1 because the transparent quad still needs the mask on unit 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, c.cube);
    glUniform1i(glGetUniformLocation(p.lampProgram, "cube"), 1);
    glUniform4f(glGetUniformLocation(p.lampProgram, "lamp"), kLamp.x, kLamp.y, kLamp.z, 1.0f / kLampRange);
    glUniform4f(glGetUniformLocation(p.lampProgram, "lampColor"), 1.5f, 0.9f, 0.3f, 1.0f);
    DrawObjects(p, p.lampProgram, viewProjection, 0, kOpaqueCount, true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The base program kept its sun, eye and viewport values, so only the per-object uniforms are
    // sent again. The quad was not in the depth pre-pass, so the mask it reads belongs to the
    // opaque surface behind it.
    glUseProgram(p.baseProgram);
    DrawObjects(p, p.baseProgram, viewProjection, kOpaqueCount, kOpaqueCount + 1, false);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// On success the context is current on the calling thread. On failure p may be partly filled, and
// the caller passes it to DestroyPeer either way.
bool MakePeer(Peer& p)
{
    // The surfaceless platform has no window, which is why the frame is drawn into a framebuffer
    // object and the context is made current without surfaces.
    p.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (p.display == EGL_NO_DISPLAY || !eglInitialize(p.display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    p.context = eglCreateContext(p.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (p.context == EGL_NO_CONTEXT || !eglMakeCurrent(p.display, EGL_NO_SURFACE, EGL_NO_SURFACE, p.context))
        return false;
    p.depthProgram = Link(kObjectVertex, kDepthFragment);
    p.distanceProgram = Link(kObjectVertex, kDistanceFragment);
    p.baseProgram = Link(kObjectVertex, kBaseFragment);
    p.lampProgram = Link(kObjectVertex, kLampFragment);
    p.collectProgram = Link(kCollectVertex, kCollectFragment);
    if (!p.depthProgram || !p.distanceProgram || !p.baseProgram || !p.lampProgram || !p.collectProgram)
        return false;
    // Block bindings and sampler units are stored in the program, so setting them once here lasts
    // for all frames.
    glUniformBlockBinding(p.collectProgram, glGetUniformBlockIndex(p.collectProgram, "ZeruzPerMaterial"), 0);
    glUniformBlockBinding(p.collectProgram, glGetUniformBlockIndex(p.collectProgram, "ZeruzScreenSpaceShadows"), 1);
    glUseProgram(p.collectProgram);
    glUniform1i(glGetUniformLocation(p.collectProgram, "_ShadowMapTexture"), 0);
    glUniform1i(glGetUniformLocation(p.collectProgram, "_CameraDepthTexture"), 1);
    glGenBuffers(2, p.ubo);
    // The sun's direction: the light's rotation applied to +z.
    const float qx = 0.4082179f, qy = -0.2345697f, qz = 0.1093817f, qw = 0.8754261f;
    // This is the third column of the quaternion's rotation matrix, about (-0.32, -0.77, 0.56). It
    // points the way the light travels, downwards, so the base shader negates it for the lambert
    // term.
    p.sun = Normalize({2.0f * (qx * qz + qw * qy), 2.0f * (qy * qz - qw * qx), 1.0f - 2.0f * (qx * qx + qy * qy)});
    MakeMeshes(p);
    glGenFramebuffers(1, &p.target);
    glBindFramebuffer(GL_FRAMEBUFFER, p.target);
    glGenRenderbuffers(1, &p.targetColor);
    glBindRenderbuffer(GL_RENDERBUFFER, p.targetColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kTargetWidth, kTargetHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, p.targetColor);
    glGenRenderbuffers(1, &p.targetDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, p.targetDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTargetWidth, kTargetHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, p.targetDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    // The right half begins at 667; taking the rest of the width as its size would cover the last
    // column even if the target's width were odd.
    const int half = kTargetWidth / 2;
    MakeCameraTargets(p, p.cameras[0], 0, kTargetWidth, 2048, 512, {0.2f, 0.4f, 0.6f});
    MakeCameraTargets(p, p.cameras[1], half, kTargetWidth - half, 1024, 256, {0.8f, 0.2f, 0.2f});
    // GL keeps an error flag until it is read, so this one call catches an error from the whole
    // setup.
    return glGetError() == GL_NO_ERROR;
}

// Copes with a partly built peer. The GL objects are not deleted one by one; they go with the
// context, which is first released because destroying a current context is put off until it no
// longer is.
void DestroyPeer(Peer& p)
{
    if (p.display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(p.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (p.context != EGL_NO_CONTEXT)
        eglDestroyContext(p.display, p.context);
    eglTerminate(p.display);
}
} // namespace

// Must be called with at least one frame, since the elapsed time is divided by the count. If setup
// fails, the result is returned as it was constructed.
RawGlesShadowedResult RunRawGlesShadowedFrames(int frames)
{
    RawGlesShadowedResult result;
    Peer p;
    if (!MakePeer(p))
    {
        DestroyPeer(p);
        return result;
    }
    // Warm-up: the driver compiles its shader variants on first use.
    for (int i = 0; i < 3; ++i)
    {
        DrawCamera(p, p.cameras[0]);
        DrawCamera(p, p.cameras[1]);
    }
    // Waits for the warm-up frames, so their remaining GPU work is not counted in the timed ones.
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
    {
        // The full-width camera has to come first, because its clear and draws cover the half that
        // the second camera then replaces.
        DrawCamera(p, p.cameras[0]);
        DrawCamera(p, p.cameras[1]);
        // A frame ends when its pixels are done, as a presented one does.
        glFinish();
    }
    const auto end = std::chrono::steady_clock::now();
    result.secondsPerFrame = std::chrono::duration<double>(end - start).count() / frames;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, p.target);
    for (int i = 0; i < 3; ++i)
    {
        // Rows count from the bottom, so y = 740 is near the top of the 750 rows. The first two
        // points, at x = 333, lie in the first camera's visible half, the third, at x = 1000, in
        // the second camera's.
        static const int kPixels[3][2] = {{667 / 2, 300}, {667 / 2, 740}, {667 + 667 / 2, 740}};
        glReadPixels(kPixels[i][0], kPixels[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, result.pixels[i]);
    }
    // Read before the peer is destroyed, as glGetError needs a current context. It covers the
    // frames and the pixel reads.
    result.ok = glGetError() == GL_NO_ERROR;
    DestroyPeer(p);
    return result;
}
