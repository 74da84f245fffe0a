#include "Runtime/Graphics/ImagePixels.h"

#include <cmath>

DecodeValues GetTextureDecodeValues(int encoding, bool linear)
{
    switch (encoding)
    {
        case 2: case 5: case 9:
            return linear ? DecodeValues{{34.493244f, 2.2f, 0.0f, 1.0f}} : DecodeValues{{5.0f, 1.0f, 0.0f, 1.0f}};
        case 1: case 7:
            return linear ? DecodeValues{{4.5947938f, 1.0f, 0.0f, 0.0f}} : DecodeValues{{2.0f, 1.0f, 0.0f, 0.0f}};
        case 4:
            return DecodeValues{{2.0f, 1.0f, -1.0f, 0.0f}};
        default:
            return DecodeValues{{1.0f, 1.0f, 0.0f, 0.0f}};
    }
}

static float GammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

DecodeValues GetTextureDecodeValuesForIntensity(int encoding, bool linear, int intensityColorSpace, float v)
{
    const float h = intensityColorSpace == 1 ? GammaToLinear(v) : v;
    switch (encoding)
    {
        case 0:
            return DecodeValues{{h, 1.0f, 0.0f, 0.0f}};
        case 1: case 7:
            return DecodeValues{{linear ? GammaToLinear(2.0f * v) : 2.0f * v, 1.0f, 0.0f, 0.0f}};
        case 2: case 5: case 9:
            return linear ? DecodeValues{{GammaToLinear(v) * 34.493244f, 2.2f, 0.0f, 1.0f}} : DecodeValues{{5.0f * h, 1.0f, 0.0f, 1.0f}};
        case 4:
            return DecodeValues{{2.0f, 1.0f, -1.0f, 0.0f}};
        default:
            return DecodeValues{{1.0f, 1.0f, 0.0f, 0.0f}};
    }
}
