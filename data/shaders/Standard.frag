#version 450
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 1) in vec3 vs_NORMAL0;
layout(location = 0) out vec4 SV_Target0;
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    vec4 _MainTex_ST;
};
layout(std140, binding = 3) uniform ZeruzLighting
{
    vec4 zeruz_LightPosition0;
    vec4 zeruz_LightColor0;
};
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    vec4 albedo = texture(_MainTex, vs_TEXCOORD0) * _Color;
    // A directional light's position holds its direction towards the light.
    float lambert = max(dot(normalize(vs_NORMAL0), normalize(zeruz_LightPosition0.xyz + vec3(0.0, 0.0, 1e-5))), 0.0);
    vec3 lit = albedo.rgb * (zeruz_LightColor0.rgb * lambert + vec3(0.2));
    SV_Target0 = vec4(lit, albedo.a);
}
