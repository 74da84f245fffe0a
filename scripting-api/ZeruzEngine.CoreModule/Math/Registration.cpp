// Files the math value types in the core module's image.
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/ApiStringFormat.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/CustomYieldInstruction.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

// One line for each type, written with its full namespace because these lines stand at global
// scope. A type's header has to be included above; the vector types arrive through Rect.h, which
// includes Vectors.h. In the types whose declarations can be followed from Rect.h and
// SmallRecords.h, the registration goes with a ZERUZ_STRUCT or ZERUZ_CLASS block inside the type
// that lists its fields, so a new type of this kind needs both that block and a line here.
ZERUZ_REGISTER(ZeruzEngineInternal::MathfInternal)
ZERUZ_REGISTER(ZeruzEngine::Mathf)
ZERUZ_REGISTER(ZeruzEngine::ApiStringFormat)
ZERUZ_REGISTER(ZeruzEngine::Vector2)
ZERUZ_REGISTER(ZeruzEngine::Vector3)
ZERUZ_REGISTER(ZeruzEngine::Vector4)
ZERUZ_REGISTER(ZeruzEngine::Quaternion)
ZERUZ_REGISTER(ZeruzEngine::Color)
ZERUZ_REGISTER(ZeruzEngine::Color32)
ZERUZ_REGISTER(ZeruzEngine::Rect)
ZERUZ_REGISTER(ZeruzEngine::RectOffset)
ZERUZ_REGISTER(ZeruzEngine::RangeInt)
ZERUZ_REGISTER(ZeruzEngine::Bounds)
ZERUZ_REGISTER(ZeruzEngine::Plane)
ZERUZ_REGISTER(ZeruzEngine::Ray)
ZERUZ_REGISTER(ZeruzEngine::Matrix4x4)
ZERUZ_REGISTER(ZeruzEngine::LayerMask)
ZERUZ_REGISTER(ZeruzEngine::Random)
ZERUZ_REGISTER(ZeruzEngine::Hash128)
ZERUZ_REGISTER(ZeruzEngine::PropertyName)
ZERUZ_REGISTER(ZeruzEngine::PropertyNameUtils)
ZERUZ_REGISTER(ZeruzEngine::SortingLayer)
ZERUZ_REGISTER(ZeruzEngine::CombineInstance)
ZERUZ_REGISTER(ZeruzEngine::Keyframe)
ZERUZ_REGISTER(ZeruzEngine::AnimationCurve)
ZERUZ_REGISTER(ZeruzEngine::Gradient)
ZERUZ_REGISTER(ZeruzEngine::CustomYieldInstruction)
ZERUZ_REGISTER(ZeruzEngine::WaitForSecondsRealtime)
