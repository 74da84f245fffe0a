/*
 * Applies one text field at a time to an animation clip: settings, curves, object references,
 * humanoid muscles or events. Keys are parsed into a local curve or event first and added to the
 * clip only once all of them are valid, so a rejected field adds nothing. References to objects go
 * through the caller's finder and are stored as instance IDs. Fields that change settings, curves
 * or events end in a rebuild of the runtime clip, while a new name returns before it.
 */
#include "tools/databuilder/ClipAssets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"

namespace
{
// Accepts exactly count numbers separated by commas and nothing after them. For a count of 3,
// "1,2,3" passes, "1,2" fails on the missing comma and "1,2,3,4" fails on the text left over. On
// failure out may already hold the leading numbers.
bool ClipAssetParseFloats(const std::string& text, float* out, int count)
{
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(p, &end);
        // strtof leaves end at the start when it finds no number, which also catches empty text
        // and a trailing comma.
        if (end == p)
            return false;
        p = end;
        if (i + 1 < count)
        {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    return *p == '\0';
}

// "T:A,B,..." keys with linear slopes between neighbours.
template<class T, int N>
bool ClipAssetParseKeys(const std::vector<std::string>& values, size_t first, AnimationCurveTpl<T>& curve, std::string& error)
{
    // Reads keys from values[first] to the end, so the caller passes the index after the path,
    // class and other leading words. The curve is assigned only after every key has parsed.
    std::vector<KeyframeTpl<T>> keys;
    for (size_t i = first; i < values.size(); ++i)
    {
        const size_t colon = values[i].find(':');
        float time = 0.0f;
        float v[4] = {0, 0, 0, 0};
        if (colon == std::string::npos || !ClipAssetParseFloats(values[i].substr(0, colon), &time, 1) ||
            !ClipAssetParseFloats(values[i].substr(colon + 1), v, N))
            return error = "key " + values[i] + ": expected TIME:VALUE", false;
        // Written as a negated greater-than so that equal times and NaN are refused as well.
        // Strictly increasing times also keep the slope division below from dividing by zero.
        if (!keys.empty() && !(time > keys.back().time))
            return error = "key " + values[i] + ": times must increase", false;
        KeyframeTpl<T> key;
        key.time = time;
        // Copies N floats over the value, which relies on T holding its N components as
        // consecutive floats from its start.
        std::memcpy(static_cast<void*>(&key.value), v, sizeof(float) * N);
        keys.push_back(key);
    }
    if (keys.empty())
        return error = "a curve needs at least one key", false;
    // Each pair of neighbours shares one slope per component, which makes the segment a straight
    // line: keys 0:0 and 2:4 give 4 / 2 = 2 as the out slope of the first and the in slope of the
    // second. The first in slope and the last out slope keep the key's defaults, and so do both
    // slopes of a single key.
    for (size_t i = 0; i + 1 < keys.size(); ++i)
    {
        float a[4], b[4], s[4];
        std::memcpy(a, &keys[i].value, sizeof(float) * N);
        std::memcpy(b, &keys[i + 1].value, sizeof(float) * N);
        for (int c = 0; c < N; ++c)
            s[c] = (b[c] - a[c]) / (keys[i + 1].time - keys[i].time);
        std::memcpy(static_cast<void*>(&keys[i].outSlope), s, sizeof(float) * N);
        std::memcpy(static_cast<void*>(&keys[i + 1].inSlope), s, sizeof(float) * N);
    }
    curve.Assign(keys.data(), keys.size());
    return true;
}

core::string ClipAssetPath(const std::string& text)
{
    return text == "-" ? core::string() : core::string(text.c_str());
}

// "script=REF" at values[at], when present, names the curve's script
// asset; at moves past it.  False (with the error) for a reference to
// nothing.
bool ClipAssetScript(const std::vector<std::string>& values, size_t& at, const ClipAssetObjectFinder& find, int32_t& script, std::string& error)
{
    // A missing "script=" is not an error: script is 0, at stays where it was and the caller reads
    // keys from there.
    script = 0;
    if (at >= values.size() || values[at].rfind("script=", 0) != 0)
        return true;
    // By name: the clip fields need nothing of the scripting layer itself.
    const RuntimeTypeRecord* scriptType = FindTypeByName("MonoScript");
    // The finder may be an empty std::function, which would throw if called, so it is tested
    // first. A missing finder, an unregistered type and an unknown reference all end in the same
    // error below.
    Object* o = find && scriptType != nullptr ? find(values[at].substr(7), scriptType) : nullptr;
    if (o == nullptr || !o->IsDerivedFromType(scriptType))
        return error = "curve script " + values[at].substr(7) + ": no script asset", false;
    script = o->GetInstanceID();
    ++at;
    return true;
}

// Takes exactly one value, "0" or "1"; words such as "true" are refused and out is left alone.
bool ClipAssetFlag(const std::vector<std::string>& values, bool& out)
{
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1"))
        return false;
    out = values[0] == "1";
    return true;
}
}  // namespace

bool ApplyAnimationClipField(AnimationClip& clip, const std::string& key, const std::vector<std::string>& values, std::string& error,
    const ClipAssetObjectFinder& find)
{
    // Scratch for the conditions of the chain below, which parse while they test. A malformed
    // setting therefore fails its condition, drops to the last else and returns false without a
    // message.
    bool flag = false;
    float f[2];
    if (key == "name" && !values.empty())
    {
        std::string name = values[0];
        for (size_t i = 1; i < values.size(); ++i)
            name += " " + values[i];
        clip.SetName(name.c_str());
        return true;
    }
    if (key == "samplerate" && values.size() == 1 && ClipAssetParseFloats(values[0], f, 1) && f[0] > 0.0f)
        clip.SetSampleRate(f[0]);
    else if (key == "legacy" && ClipAssetFlag(values, flag))
        clip.SetLegacy(flag);
    else if (key == "loop" && ClipAssetFlag(values, flag))
        clip.GetSettings().loopTime = flag;
    else if (key == "compressed" && ClipAssetFlag(values, flag))
        clip.SetCompressed(flag);
    else if (key == "wrapmode" && values.size() == 1 && (values[0] == "0" || values[0] == "1" || values[0] == "2" || values[0] == "4" || values[0] == "8"))
        clip.SetWrapMode(std::stoi(values[0]));
    else if (key == "range" && values.size() == 2 && ClipAssetParseFloats(values[0], &f[0], 1) && ClipAssetParseFloats(values[1], &f[1], 1))
    {
        clip.GetSettings().startTime = f[0];
        clip.GetSettings().stopTime = f[1];
    }
    else if (key == "float" && values.size() >= 4)
    {
        // The class must already be known by name, because the curve is bound to its type record.
        const RuntimeTypeRecord* type = FindTypeByName(values[1].c_str());
        if (type == nullptr)
            return error = "float curve: unknown class " + values[1], false;
        // Keys start after PATH, CLASS and ATTRIBUTE, at index 3, or at 4 when ClipAssetScript has
        // consumed a "script=" word.
        size_t at = 3;
        int32_t script = 0;
        if (!ClipAssetScript(values, at, find, script, error))
            return false;
        AnimationCurve curve;
        if (!ClipAssetParseKeys<float, 1>(values, at, curve, error))
            return false;
        clip.AddFloatCurve(curve, ClipAssetPath(values[0]), type, values[2].c_str(), script);
    }
    else if (key == "pptr" && values.size() >= 4)
    {
        PPtrCurve curve;
        curve.path = ClipAssetPath(values[0]);
        curve.classID = FindTypeByName(values[1].c_str());
        if (curve.classID == nullptr)
            return error = "object curve: unknown class " + values[1], false;
        curve.attribute = values[2].c_str();
        size_t at = 3;
        if (!ClipAssetScript(values, at, find, curve.script.m_InstanceID, error))
            return false;
        for (; at < values.size(); ++at)
        {
            const size_t colon = values[at].find(':');
            PPtrKeyframe key;
            if (colon == std::string::npos || !ClipAssetParseFloats(values[at].substr(0, colon), &key.time, 1))
                return error = "key " + values[at] + ": expected TIME:REFERENCE", false;
            // The same rule as for number curves: times strictly increase, and repeated times or
            // NaN are refused.
            if (!curve.curve.empty() && !(key.time > curve.curve.back().time))
                return error = "key " + values[at] + ": times must increase", false;
            const std::string reference = values[at].substr(colon + 1);
            // "0" skips the lookup and leaves the key's value as constructed, which is how a curve
            // switches to no object.
            if (reference != "0")
            {
                Object* o = find ? find(reference, TypeOf<GameObject>()) : nullptr;
                if (o == nullptr)
                    return error = "key " + values[at] + ": no object " + reference, false;
                key.value.m_InstanceID = o->GetInstanceID();
            }
            curve.curve.push_back(key);
        }
        // Reached with no keys when the only word after the attribute was "script=REF".
        if (curve.curve.empty())
            return error = "a curve needs at least one key", false;
        clip.AddPPtrCurve(curve);
    }
    else if (key == "muscle" && values.size() >= 2)
    {
        // A humanoid curve by its slot in the animator's curve table (42 + n
        // is body muscle n), named as the clip build looks it up.
        char* end = nullptr;
        // The whole word must be a number: end has to move past the start and reach the
        // terminator, so "12x" and "" are refused.
        const long slot = std::strtol(values[0].c_str(), &end, 10);
        if (end == values[0].c_str() || *end != '\0' || slot < 0 || slot >= HumanTrait::kMuscleIndexCount)
            return error = "muscle curve: slot " + values[0] + " is not one of 0.." + std::to_string(HumanTrait::kMuscleIndexCount - 1), false;
        // The name table is shared and filled on first use; the size test skips the build once all
        // slots are there. It has to come before the lookup by slot below.
        if (GetMuscleBindingTable().names.size() != size_t(HumanTrait::kMuscleIndexCount))
            BuildMuscleBindingTable();
        AnimationCurve curve;
        if (!ClipAssetParseKeys<float, 1>(values, 1, curve, error))
            return false;
        // The empty path binds the curve to the root, and the slot's name from the table serves as
        // the attribute.
        clip.AddFloatCurve(curve, core::string(), GetOrCreateUnregisteredTypeRecord(kClipBuildAnimatorTypeID),
            GetMuscleBindingTable().names[size_t(slot)]);
    }
    else if ((key == "position" || key == "scale" || key == "euler") && values.size() >= 2)
    {
        // Three field kinds share one parser and differ only in the list of the clip that receives
        // the curve.
        AnimationCurveVec3 curve;
        if (!ClipAssetParseKeys<Vector3f, 3>(values, 1, curve, error))
            return false;
        if (key == "position")
            clip.AddPositionCurve(curve, ClipAssetPath(values[0]));
        else if (key == "scale")
            clip.AddScaleCurve(curve, ClipAssetPath(values[0]));
        else
            clip.AddEulerCurve(curve, ClipAssetPath(values[0]));
    }
    else if (key == "rotation" && values.size() >= 2)
    {
        // The four components get slopes independently, like any other numbers; nothing here
        // normalises the quaternions or picks the shorter way round.
        AnimationCurveQuat curve;
        if (!ClipAssetParseKeys<Quaternionf, 4>(values, 1, curve, error))
            return false;
        clip.AddRotationCurve(curve, ClipAssetPath(values[0]));
    }
    else if (key == "event" && values.size() >= 2 && ClipAssetParseFloats(values[0], f, 1))
    {
        AnimationEvent e;
        e.time = f[0];
        e.functionName = values[1].c_str();
        // Arguments may come in any order, and a repeated one overwrites the earlier value. A
        // "float=" whose number does not parse matches no later prefix either, so it ends in the
        // error of the last else.
        for (size_t i = 2; i < values.size(); ++i)
        {
            const std::string& v = values[i];
            if (v.rfind("string=", 0) == 0)
                e.data = v.substr(7).c_str();
            else if (v.rfind("float=", 0) == 0 && ClipAssetParseFloats(v.substr(6), &e.floatParameter, 1))
                continue;
            else if (v.rfind("int=", 0) == 0)
                e.intParameter = std::atoi(v.c_str() + 4);
            else if (v.rfind("options=", 0) == 0)
                e.messageOptions = std::atoi(v.c_str() + 8);
            else if (v.rfind("object=", 0) == 0)
            {
                Object* o = find ? find(v.substr(7), TypeOf<GameObject>()) : nullptr;
                if (o == nullptr)
                    return error = "event argument " + v + ": no such object", false;
                e.objectReferenceParameter.m_InstanceID = o->GetInstanceID();
            }
            else
                return error = "event argument " + v + ": expected string=, float=, int=, object= or options=", false;
        }
        // Added only after all arguments were accepted, so an event with a bad one never reaches
        // the clip.
        clip.AddEvent(e);
    }
    else
        return false;
    // Reached only from branches that succeeded; the failing ones have returned already.
    clip.BuildRuntimeClip();
    return true;
}
