/*
 * Stores a view and a projection for each of two eyes and keeps the matrices computed from them in
 * step. SetEyeMatrix is the entry point: it replaces one input and has Derive recompute the rest,
 * so the getters only copy. SaveMatrices and RestoreMatrices move both eyes to and from a single
 * backup. An eye number other than 1 selects eye 0.
 */
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

#include "Runtime/Logging/LogAssert.h"

#include <initializer_list>

SinglePassStereoSupport::SinglePassStereoSupport()
{
    for (EyeMatrices* set : {m_Eyes, m_SavedEyes})
    {
        for (int i = 0; i < 2; ++i)
        {
            EyeMatrices& e = set[i];
            for (Matrix4x4f* m : {&e.view, &e.projection, &e.viewProjection, &e.inverseProjection, &e.inverseView,
                                  &e.previousViewProjection, &e.inverseViewProjection})
                m->SetIdentity();
            for (float& f : e.eyeVector)
                f = 0.0f;
        }
    }
}

void SinglePassStereoSupport::Init(ISinglePassStereoImpl* impl, GfxDevice* device)
{
    m_Impl = impl;
    m_Device = device;
}

void SinglePassStereoSupport::Derive(EyeMatrices& e)
{
    // Copied before the product below overwrites it.
    e.previousViewProjection = e.viewProjection;
    e.viewProjection = e.projection;
    e.viewProjection *= e.view;
    // A matrix that cannot be inverted yields identity, so readers do not get a half-written
    // inverse.
    if (!Matrix4x4f::Invert3DAffine(e.view, e.inverseView))
        e.inverseView.SetIdentity();
    if (!InvertMatrix4x4Full(e.projection, e.inverseProjection))
        e.inverseProjection.SetIdentity();
    if (!InvertMatrix4x4Full(e.viewProjection, e.inverseViewProjection))
        e.inverseViewProjection.SetIdentity();
}

void SinglePassStereoSupport::SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    EyeMatrices& e = m_Eyes[EyeIndex(eye)];
    if (kind == kStereoMatrixProj)
        e.projection = matrix;
    else if (kind == kStereoMatrixView)
        e.view = matrix;
    else
        return;
    // Reached only for the two input kinds; any other kind returns above with the eye unchanged.
    Derive(e);
}

// Multiplies afresh instead of reading the stored viewProjection.
Matrix4x4f SinglePassStereoSupport::GetViewProjection(int eye) const
{
    const EyeMatrices& e = m_Eyes[EyeIndex(eye)];
    Matrix4x4f result = e.projection;
    result *= e.view;
    return result;
}

void SinglePassStereoSupport::GetEyeMatrixOfType(int eye, int kind, Matrix4x4f* out) const
{
    const EyeMatrices& e = m_Eyes[EyeIndex(eye)];
    const Matrix4x4f* source = nullptr;
    switch (kind)
    {
        case kStereoMatrixProj: source = &e.projection; break;
        case kStereoMatrixView: source = &e.view; break;
        case kStereoMatrixViewProj: source = &e.viewProjection; break;
        case kStereoMatrixInvProj: source = &e.inverseProjection; break;
        case kStereoMatrixInvView: source = &e.inverseView; break;
        case kStereoMatrixPrevViewProj: source = &e.previousViewProjection; break;
        case kStereoMatrixInvViewProj: source = &e.inverseViewProjection; break;
        default: break;
    }
    if (source == nullptr)
    {
        ErrorString("Trying to get an unsupported stereo matrix.");
        return;
    }
    // A null out is accepted, but an unknown kind is still logged first.
    if (out != nullptr)
        *out = *source;
}

void SinglePassStereoSupport::SetEyeVector(int eye, const float* value)
{
    if (value == nullptr)
        return;
    float* v = m_Eyes[EyeIndex(eye)].eyeVector;
    for (int i = 0; i < 4; ++i)
        v[i] = value[i];
}

void SinglePassStereoSupport::SaveMatrices()
{
    m_SavedEyes[0] = m_Eyes[0];
    m_SavedEyes[1] = m_Eyes[1];
    // There is one backup, not a stack: a second save before a restore replaces the first.
    m_Saved = true;
}

void SinglePassStereoSupport::RestoreMatrices()
{
    // Each save can be restored once; a further call changes nothing until the next save.
    if (!m_Saved)
        return;
    m_Eyes[0] = m_SavedEyes[0];
    m_Eyes[1] = m_SavedEyes[1];
    m_Saved = false;
}
