#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Tint;
};
#if defined(SKY_FACE_0)
layout(binding = 0) uniform sampler2D _FacePosZ;
#define SKY_FACE_TEXTURE _FacePosZ
#endif
#if defined(SKY_FACE_1)
layout(binding = 0) uniform sampler2D _FaceNegZ;
#define SKY_FACE_TEXTURE _FaceNegZ
#endif
#if defined(SKY_FACE_2)
layout(binding = 0) uniform sampler2D _FacePosX;
#define SKY_FACE_TEXTURE _FacePosX
#endif
#if defined(SKY_FACE_3)
layout(binding = 0) uniform sampler2D _FaceNegX;
#define SKY_FACE_TEXTURE _FaceNegX
#endif
#if defined(SKY_FACE_4)
layout(binding = 0) uniform sampler2D _FacePosY;
#define SKY_FACE_TEXTURE _FacePosY
#endif
#if defined(SKY_FACE_5)
layout(binding = 0) uniform sampler2D _FaceNegY;
#define SKY_FACE_TEXTURE _FaceNegY
#endif
void main()
{
    SV_Target0 = vec4(texture(SKY_FACE_TEXTURE, vs_TEXCOORD0).rgb * _Tint.rgb, 1.0);
}
