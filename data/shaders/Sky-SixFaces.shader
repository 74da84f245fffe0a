# A sky of six textures, one pass per cube face in the order the sky
# drawing uses (+z, -z, +x, -x, +y, -y), each tinted.  Drawn at infinity
# behind everything: no depth writes, only where nothing nearer stands.
Shader "Sky/Six Faces"
Property _Tint "Tint Color" Color 1 1 1 1
Property _FacePosZ "Face +z" Texture 2D grey
Property _FaceNegZ "Face -z" Texture 2D grey
Property _FacePosX "Face +x" Texture 2D grey
Property _FaceNegX "Face -x" Texture 2D grey
Property _FacePosY "Face +y" Texture 2D grey
Property _FaceNegY "Face -y" Texture 2D grey
SubShader
  Tag Queue Background
  Tag RenderType Background
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_0
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_1
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_2
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_3
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_4
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
  Pass
    Tag LIGHTMODE ALWAYS
    State zTest 4
    State zWrite 0
    State culling 0
    Keywords SKY_FACE_5
    Vertex Sky-SixFaces.vert
    Fragment Sky-SixFaces.frag
Fallback ""
