// COM streams over global memory blocks (what the picture loaders read).
#pragma once

#include "windows/platform/windef.h"

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// The part of IStream that the layer's readers use. Reference counted.
class IStream {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT Read(void *buffer, ULONG bytes, ULONG *read) = 0;
    virtual HRESULT Write(const void *buffer, ULONG bytes, ULONG *written) = 0;
    virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t *position) = 0;
    virtual HRESULT Size(std::uint64_t *size) = 0;

protected:
    virtual ~IStream() = default;
};
using LPSTREAM = IStream *;

// A stream over the block; deleteOnRelease frees the block with the stream.
// A null block makes a new, growing one.
HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM *stream);
