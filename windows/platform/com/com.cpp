// COM start-up, the table of the layer's own classes, task memory.
#include "windows/platform/com/objbase.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "windows/platform/dshow/system_filters.h"

namespace {

// Per-thread count of open initializations; it is shared by the start-up calls and
// ThreadInitCount.
thread_local int t_initCount = 0;

using Maker = HRESULT (*)(REFIID, void **);
struct ClassEntry {
    const CLSID *clsid;
    Maker make;
};

// The system objects the layer provides. A class that is not here is "not
// registered".
const ClassEntry kClasses[] = {
    {&CLSID_FilterGraph, corvex::dshow::CreateFilterGraph},
    {&CLSID_SampleGrabber, corvex::dshow::CreateSampleGrabber},
    {&CLSID_Colour, corvex::dshow::CreateColourConverter},
    {&CLSID_VideoRenderer, corvex::dshow::CreateVideoRenderer},
    {&CLSID_AviDest, corvex::dshow::CreateAviMux},
    {&CLSID_FileWriter, corvex::dshow::CreateFileWriter},
    {&CLSID_DSoundRender, corvex::dshow::CreateAudioRenderer},
};

} // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Both arguments are ignored. The post-increment makes only the call that finds 0 return S_OK.
HRESULT CoInitializeEx(LPVOID, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize()
{
    // An unbalanced call leaves the count at 0 instead of going negative.
    if (t_initCount > 0)
        --t_initCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    // Linear scan; the first matching class id's maker fills ppv and its HRESULT is returned.
    for (const ClassEntry &c : kClasses)
        if (*c.clsid == clsid)
            return c.make(riid, ppv);
    return REGDB_E_CLASSNOTREG;
}

// A zero size asks for one byte, so malloc is not asked for a zero-size block.
LPVOID CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID p) { std::free(p); }

namespace corvex::com {

int ThreadInitCount() { return t_initCount; }

} // namespace corvex::com
