/*
 * Registers the video clip asset class and lists its fields for serialization. One templated
 * Transfer serves each transfer function it is instantiated with, so reading and writing visit the
 * fields in the same order. The type record filled in at registration ties the class to its base
 * and its factory.
 */
#include "Modules/Video/Public/VideoClip.h"

#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord VideoClip::s_TypeRecord;

// The label also goes to the path string, so its memory is accounted with the object; the other
// fields start from their in-class defaults.
VideoClip::VideoClip(MemLabelId label) : NamedObject(label), m_OriginalPath(label) {}

template<class TransferFunction>
void VideoClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OriginalPath, "m_OriginalPath", kHideInEditorMask);
    transfer.Transfer(m_ProxyWidth, "m_ProxyWidth", kHideInEditorMask);
    transfer.Transfer(m_ProxyHeight, "m_ProxyHeight", kHideInEditorMask);
    transfer.Transfer(Width, "Width", kHideInEditorMask);
    transfer.Transfer(Height, "Height", kHideInEditorMask);
    transfer.Transfer(m_PixelAspecRatioNum, "m_PixelAspecRatioNum", kHideInEditorMask);
    transfer.Transfer(m_PixelAspecRatioDen, "m_PixelAspecRatioDen", kHideInEditorMask);
    transfer.Transfer(m_FrameRate, "m_FrameRate", kHideInEditorMask);
    transfer.Transfer(m_FrameCount, "m_FrameCount", kHideInEditorMask);
    transfer.Transfer(m_Format, "m_Format", kHideInEditorMask);
    // The length of this list is the track count that GetAudioTrackCount returns, cut to 16 bits.
    transfer.Transfer(m_AudioChannelCount, "m_AudioChannelCount", kHideInEditorMask | kAlignBytesFlag);
    transfer.Transfer(m_AudioSampleRate, "m_AudioSampleRate", kHideInEditorMask | kAlignBytesFlag);
    transfer.Transfer(m_AudioLanguage, "m_AudioLanguage", kHideInEditorMask | kAlignBytesFlag);
    transfer.Transfer(m_ExternalResources, "m_ExternalResources");
    transfer.Transfer(m_HasSplitAlpha, "m_HasSplitAlpha");
}
ZERUZ_IMPLEMENT_TRANSFER(VideoClip)

void RegisterVideoClipClass()
{
    static uint32_t s_RegisteredIn = 0;
    // The static value outlives the call, which lets a repeated registration be turned away here.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&VideoClip::s_TypeRecord, {"VideoClip", "ZeruzEngine.Video", 329, TypeOf<NamedObject>(), false, true}, &ProduceObjectOfClass<VideoClip>,
        sizeof(VideoClip), "Video");
}
