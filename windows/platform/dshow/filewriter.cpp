// The file writer: the end of a recording graph. It takes the file name
// through IFileSinkFilter, creates (or empties) the file when the graph
// leaves the stopped state, and writes what its upstream multiplexer hands
// it at the positions given. The file is closed when the multiplexer
// commits it, when another file is named, or with the filter.
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "windows/platform/dshow/streams.h"
#include "windows/platform/dshow/system_filters.h"
#include "windows/platform/stringapiset.h"

using corvex::dshow::IFileSinkStream;
using corvex::dshow::IID_IFileSinkStream;

namespace {

class CFileWriter;

// Accepts any MEDIATYPE_Stream connection; the upstream filter writes through IFileSinkStream on
// this pin rather than through samples, and Active and Commit open and close the filter's file
// around those writes.
class CFileWriterPin final : public CBaseInputPin, public IFileSinkStream {
public:
    CFileWriterPin(CFileWriter *filter, CCritSec *lock, HRESULT *phr);
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IFileSinkStream)
            return GetInterface(static_cast<IFileSinkStream *>(this), ppv);
        return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        // Any stream subtype is accepted; a null type is rejected like a wrong one.
        return pmt && pmt->majortype == MEDIATYPE_Stream ? S_OK : E_FAIL;
    }
    // Samples carry no position: everything comes through WriteAt.
    HRESULT Receive(IMediaSample *) override { return E_NOTIMPL; }
    // Opens through the filter's Open, which empties an existing file of the same name.
    HRESULT Active() override;
    HRESULT WriteAt(std::uint64_t position, const BYTE *data, ULONG length) override;
    HRESULT Commit() override;

private:
    // Not reference-counted: the filter deletes this pin in its own destructor, so the pin never
    // outlives it.
    CFileWriter *m_writer;
};

class CFileWriter final : public CBaseFilter, public IFileSinkFilter {
public:
    CFileWriter() : CBaseFilter(L"File Writer", nullptr, &m_filterLock, CLSID_FileWriter)
    {
        HRESULT hr = S_OK;
        // The pin shares the filter's lock, so pin and filter state changes are serialised
        // together.
        m_pin = new CFileWriterPin(this, &m_filterLock, &hr);
    }
    ~CFileWriter() override
    {
        // The file is closed before the pin goes, so buffered data still reaches the disk when the
        // filter is released without a Commit.
        Close();
        delete m_pin;
    }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IFileSinkFilter)
            return GetInterface(static_cast<IFileSinkFilter *>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    int GetPinCount() override { return 1; }
    CBasePin *GetPin(int n) override { return n == 0 ? m_pin : nullptr; }

    HRESULT SetFileName(LPCWSTR pszFileName, const AM_MEDIA_TYPE *) override
    {
        // An empty name is refused like a null one, so m_name is empty only while no name has been
        // set.
        if (!pszFileName || !*pszFileName)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        // The name can change only while stopped; the file opened under the old name is closed
        // first.
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        Close();
        m_name = pszFileName;
        return S_OK;
    }

    HRESULT GetCurFile(LPWSTR *ppszFileName, AM_MEDIA_TYPE *pmt) override
    {
        if (!ppszFileName)
            return E_POINTER;
        CAutoLock lock(&m_filterLock);
        *ppszFileName = nullptr;
        if (pmt)
            std::memset(pmt, 0, sizeof *pmt);
        if (m_name.empty())
            return E_FAIL;
        // The size includes the terminator: a five-character name takes (5 + 1) * 2 = 12 bytes.
        // The caller frees the copy with CoTaskMemFree.
        const std::size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
        auto *copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, m_name.c_str(), bytes);
        *ppszFileName = copy;
        return S_OK;
    }

    // A fresh file for each run from the stopped state.
    HRESULT Open()
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        if (m_file) {
            std::fclose(m_file);
            m_file = nullptr;
        }
        if (m_name.empty())
            return E_FAIL;
        // The wide name is converted to UTF-8 for fopen; "w+b" creates the file or truncates an
        // existing one.
        m_file = std::fopen(WideToAnsi(m_name.c_str(), CP_UTF8).c_str(), "w+b");
        // A write failure is remembered per file, so a new run starts with a clean record.
        m_failed = false;
        return m_file ? S_OK : E_FAIL;
    }

    HRESULT WriteAt(std::uint64_t position, const BYTE *data, ULONG length)
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        if (!m_file)
            return E_UNEXPECTED;
        // fseek takes a long, so a position above its maximum fails the write instead of wrapping
        // round.
        if (position > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
            std::fseek(m_file, static_cast<long>(position), SEEK_SET) != 0 ||
            (length && std::fwrite(data, 1, length, m_file) != length)) {
            // m_failed stays set until the next Open, so Close reports STG_E_MEDIUMFULL even if
            // later writes succeed.
            m_failed = true;
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT Close()
    {
        std::lock_guard<std::mutex> lock(m_fileMutex);
        if (!m_file)
            return S_FALSE;
        // fclose flushes buffered data, so a disk error can first show here; a failure from any
        // earlier WriteAt on this file also makes the result an error.
        const bool ok = std::fclose(m_file) == 0 && !m_failed;
        m_file = nullptr;
        return ok ? S_OK : STG_E_MEDIUMFULL;
    }

private:
    CCritSec m_filterLock;
    CFileWriterPin *m_pin;
    std::wstring m_name;
    // Guards m_file and m_failed; Open, WriteAt and Close each take it.
    std::mutex m_fileMutex;
    std::FILE *m_file = nullptr;
    bool m_failed = false;
};

CFileWriterPin::CFileWriterPin(CFileWriter *filter, CCritSec *lock, HRESULT *phr)
    : CBaseInputPin(L"File Writer input", filter, lock, phr, L"in"), m_writer(filter)
{
}

// Runs as the graph leaves the stopped state.
HRESULT CFileWriterPin::Active() { return m_writer->Open(); }

HRESULT CFileWriterPin::WriteAt(std::uint64_t position, const BYTE *data, ULONG length)
{
    // Null data is an error only when bytes are to be written.
    if (!data && length)
        return E_POINTER;
    return m_writer->WriteAt(position, data, length);
}

// Commit ends the file: later WriteAt calls return E_UNEXPECTED until the next Active reopens it.
HRESULT CFileWriterPin::Commit() { return m_writer->Close(); }

} // namespace

namespace corvex::dshow {

HRESULT CreateFileWriter(REFIID riid, void **ppv) { return HandOut(new (std::nothrow) CFileWriter, riid, ppv); }

} // namespace corvex::dshow
