# The video decode passes: planar YCbCr from the software decoder, platform
# frames (flipped, with or without split alpha) and the composite of a frame
# onto a camera or a render texture, by pass name.
Shader "Hidden/VideoDecode"
Property _MainTex "Frame" Texture 2D white
Property _SecondTex "Second plane" Texture 2D white
Property _ThirdTex "Third plane" Texture 2D white
Property _AlphaParam "Alpha" Float 1
Property _RightEyeUVOffset "Right eye offset" Vector 0 0 0 0
SubShader
  Pass
    Name YCbCr_TO_RGB1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_YCbCr_TO_RGB1.frag
  Pass
    Name YCbCrA_TO_RGBAFull
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_YCbCrA_TO_RGBAFull.frag
  Pass
    Name YCbCrA_TO_RGBA
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_YCbCrA_TO_RGBA.frag
  Pass
    Name Flip_RGBA_To_RGBA
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_Flip_RGBA_To_RGBA.frag
  Pass
    Name Flip_RGBASplit_To_RGBA
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_Flip_RGBASplit_To_RGBA.frag
  Pass
    Name Flip_SemiPlanarYCbCr_To_RGB1
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_Flip_SemiPlanarYCbCr_To_RGB1.frag
  Pass
    Name Flip_SemiPlanarYCbCrA_To_RGBA
    State zTest 8
    State zWrite 0
    State culling 0
    Vertex VideoDecode.vert
    Fragment VideoDecode_Flip_SemiPlanarYCbCrA_To_RGBA.frag
  Pass
    Name Composite_RGBA_TO_RGBA
    State zTest 4
    State zWrite 0
    State culling 0
    State srcBlend 5
    State destBlend 10
    Vertex VideoDecode.vert
    Fragment VideoDecode_Composite_RGBA_TO_RGBA.frag
Fallback ""
