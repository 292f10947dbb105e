// Finding a GDI+ image encoder by MIME type, and the JPEG quality parameter
// the viewer saves with.
#pragma once

#include <cwchar>
#include <memory>
#include <new>

#include "windows/platform/gdiplus.h"

namespace viewer_image {

// The first installed encoder whose MIME type is exactly the one asked for.
inline bool FindEncoder(const WCHAR *mimeType, CLSID *clsid)
{
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    if (!block)
        return false;
    auto *codecs = reinterpret_cast<Gdiplus::ImageCodecInfo *>(block.get());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// One encoder parameter: the quality as a single long value.
struct QualityParameter {
    explicit QualityParameter(ULONG q) : quality(q)
    {
        params.Count = 1;
        params.Parameter[0].Guid = Gdiplus::EncoderQuality;
        params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
        params.Parameter[0].NumberOfValues = 1;
        params.Parameter[0].Value = &quality;
    }
    QualityParameter(const QualityParameter &) = delete;
    QualityParameter &operator=(const QualityParameter &) = delete;

    ULONG quality;
    Gdiplus::EncoderParameters params{};
};

} // namespace viewer_image
