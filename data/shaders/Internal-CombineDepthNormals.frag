#version 450
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2D _CameraNormalsTexture;
layout(std140, binding = 3) uniform ZeruzCombineCamera
{
    mat4 zeruz_WorldToCamera;
    vec4 _CombineDepthParams;
};
void main()
{
    // The target is the camera's size: its pixel is the buffers' pixel.
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_CameraDepthTexture, 0));
    float window = texture(_CameraDepthTexture, uv).r;
    if (window >= 1.0)
        discard;
    float ndc = window * 2.0 - 1.0;
    float distance = _CombineDepthParams.w > 0.5 ? (_CombineDepthParams.y - ndc) / _CombineDepthParams.x
                                                 : _CombineDepthParams.y / (ndc + _CombineDepthParams.x);
    // The camera's frame looks down +z; the view the depth-normals shader
    // encodes looks down -z.
    vec3 world = texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0;
    vec3 n = (zeruz_WorldToCamera * vec4(world, 0.0)).xyz;
    n = normalize(vec3(n.xy, -n.z));
    vec2 normal = n.xy / max(n.z + 1.0, 1e-4) / 1.7777 * 0.5 + 0.5;
    vec2 depth = fract(vec2(1.0, 255.0) * clamp(distance / _CombineDepthParams.z, 0.0, 0.999));
    depth.x -= depth.y / 255.0;
    SV_Target0 = vec4(normal, depth);
}
