// Media types.
#include <new>

#include "windows/platform/dshow/streams.h"

// Frees the format block when either the length or the pointer is set, then leaves both empty so a
// second call frees nothing again.
void FreeMediaType(AM_MEDIA_TYPE &mt)
{
    if (mt.cbFormat != 0 || mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.cbFormat = 0;
    mt.pbFormat = nullptr;
    SafeRelease(mt.pUnk);
}

void DeleteMediaType(AM_MEDIA_TYPE *pmt)
{
    if (!pmt)
        return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

// Copies every field, then gives the target its own format block and its own reference on pUnk, so
// source and target can be freed independently.
HRESULT CopyMediaType(AM_MEDIA_TYPE *pmtTarget, const AM_MEDIA_TYPE *pmtSource)
{
    if (!pmtTarget || !pmtSource)
        return E_POINTER;
    *pmtTarget = *pmtSource;
    // Until this line the target's pbFormat is the source's pointer; a length without a pointer,
    // or a pointer without a length, becomes an empty format.
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE *>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        pmtTarget->pbFormat = nullptr;
        pmtTarget->cbFormat = 0;
    }
    // The target now holds pUnk as well, so it takes a reference that FreeMediaType later
    // releases.
    if (pmtTarget->pUnk)
        pmtTarget->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *pSrc)
{
    auto *pmt = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt)
        return nullptr;
    // A null pSrc fails here with E_POINTER, so the caller gets null and the block is freed.
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID *type)
{
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE &mt)
{
    InitMediaType();
    Set(mt);
}

// The fields are put into the empty state before Set, because Set frees whatever the fields hold
// first.
CMediaType::CMediaType(const CMediaType &mt) : AM_MEDIA_TYPE()
{
    InitMediaType();
    Set(mt);
}

CMediaType &CMediaType::operator=(const CMediaType &mt)
{
    if (this != &mt)
        Set(mt);
    return *this;
}

CMediaType &CMediaType::operator=(const AM_MEDIA_TYPE &mt)
{
    if (this != &mt)
        Set(mt);
    return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::InitMediaType()
{
    majortype = GUID_NULL;
    subtype = GUID_NULL;
    bFixedSizeSamples = TRUE;
    bTemporalCompression = FALSE;
    lSampleSize = 1;
    formattype = GUID_NULL;
    pUnk = nullptr;
    cbFormat = 0;
    pbFormat = nullptr;
}

HRESULT CMediaType::Set(const CMediaType &rt) { return Set(static_cast<const AM_MEDIA_TYPE &>(rt)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE &rt)
{
    // Without this check, FreeMediaType would free the very format being copied.
    if (&rt == this)
        return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    // A failed copy leaves the type in the empty default state rather than half-filled.
    if (FAILED(hr))
        InitMediaType();
    return hr;
}

bool CMediaType::operator==(const CMediaType &rt) const
{
    // Sample size, compression and pUnk are ignored; with cbFormat 0 no bytes are compared, so
    // null pointers are never read.
    return majortype == rt.majortype && subtype == rt.subtype && formattype == rt.formattype &&
           cbFormat == rt.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG sz)
{
    // A size of 0 means variable-size samples; lSampleSize keeps its old value.
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

BOOL CMediaType::SetFormat(const BYTE *pFormat, ULONG length)
{
    if (!AllocFormatBuffer(length))
        return FALSE;
    if (length)
        std::memcpy(pbFormat, pFormat, length);
    return TRUE;
}

void CMediaType::ResetFormatBuffer()
{
    if (pbFormat)
        CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

BYTE *CMediaType::AllocFormatBuffer(ULONG length)
{
    if (length == 0)
        return nullptr;
    // A buffer of the same length is reused, e.g. 88 to 88 just zeroes it. Otherwise the new block
    // is allocated before the old one is freed, so a failed allocation keeps the old format.
    if (cbFormat == length) {
        std::memset(pbFormat, 0, length);
        return pbFormat;
    }
    auto *p = static_cast<BYTE *>(CoTaskMemAlloc(length));
    if (!p)
        return nullptr;
    std::memset(p, 0, length);
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

BYTE *CMediaType::ReallocFormatBuffer(ULONG length)
{
    // Never shrinks. Growing from 40 to 64 keeps bytes 0-39 and zeroes bytes 40-63.
    if (length <= cbFormat)
        return pbFormat;
    auto *p = static_cast<BYTE *>(CoTaskMemAlloc(length));
    if (!p)
        return nullptr;
    std::memset(p, 0, length);
    if (cbFormat)
        std::memcpy(p, pbFormat, cbFormat);
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

// p is the pattern: its GUID_NULL fields match anything. Format bytes are compared only when p
// names a format type.
BOOL CMediaType::MatchesPartial(const CMediaType *p) const
{
    if (p->majortype != GUID_NULL && majortype != p->majortype)
        return FALSE;
    if (p->subtype != GUID_NULL && subtype != p->subtype)
        return FALSE;
    if (p->formattype != GUID_NULL) {
        if (formattype != p->formattype || cbFormat != p->cbFormat)
            return FALSE;
        if (cbFormat && std::memcmp(pbFormat, p->pbFormat, cbFormat) != 0)
            return FALSE;
    }
    return TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const
{
    // Only the major type and format type count; a GUID_NULL subtype alone does not make the type
    // partial.
    return (majortype == GUID_NULL || formattype == GUID_NULL) ? TRUE : FALSE;
}
