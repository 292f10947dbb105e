// The NPN_* entry points: each goes through the installed host table.
#include "windows/platform/npapi/npfunctions.h"

#include <atomic>

namespace {

// The release store in InstallHostFunctions pairs with the acquire load in Host, so a table filled
// before installing is seen whole by any thread; the table is not copied and stays the caller's.
std::atomic<const NPNetscapeFuncs *> g_host{nullptr};

const NPNetscapeFuncs *Host() { return g_host.load(std::memory_order_acquire); }

} // namespace

void corvex::npapi::InstallHostFunctions(const NPNetscapeFuncs *funcs)
{
    g_host.store(funcs, std::memory_order_release);
}

void *NPN_MemAlloc(std::uint32_t size)
{
    const NPNetscapeFuncs *h = Host();
    // Null without a table or without its memalloc entry.
    return h && h->memalloc ? h->memalloc(size) : nullptr;
}

void NPN_MemFree(void *ptr)
{
    const NPNetscapeFuncs *h = Host();
    // A null pointer is never passed to the host.
    if (h && h->memfree && ptr)
        h->memfree(ptr);
}

NPIdentifier NPN_GetStringIdentifier(const NPUTF8 *name)
{
    const NPNetscapeFuncs *h = Host();
    // A null name gives a null identifier without asking the host.
    return h && h->getstringidentifier && name ? h->getstringidentifier(name) : nullptr;
}

bool NPN_IdentifierIsString(NPIdentifier identifier)
{
    const NPNetscapeFuncs *h = Host();
    return h && h->identifierisstring && h->identifierisstring(identifier);
}

NPUTF8 *NPN_UTF8FromIdentifier(NPIdentifier identifier)
{
    const NPNetscapeFuncs *h = Host();
    return h && h->utf8fromidentifier ? h->utf8fromidentifier(identifier) : nullptr;
}

std::int32_t NPN_IntFromIdentifier(NPIdentifier identifier)
{
    const NPNetscapeFuncs *h = Host();
    return h && h->intfromidentifier ? h->intfromidentifier(identifier) : 0;
}

NPObject *NPN_CreateObject(NPP npp, NPClass *aClass)
{
    const NPNetscapeFuncs *h = Host();
    return h && h->createobject && aClass ? h->createobject(npp, aClass) : nullptr;
}

NPObject *NPN_RetainObject(NPObject *obj)
{
    const NPNetscapeFuncs *h = Host();
    // Without a host the object comes back unchanged and its count is untouched.
    return h && h->retainobject && obj ? h->retainobject(obj) : obj;
}

void NPN_ReleaseObject(NPObject *obj)
{
    const NPNetscapeFuncs *h = Host();
    if (h && h->releaseobject && obj)
        h->releaseobject(obj);
}

bool NPN_Invoke(NPP npp, NPObject *obj, NPIdentifier method, const NPVariant *args, std::uint32_t argCount,
                NPVariant *result)
{
    const NPNetscapeFuncs *h = Host();
    // Also false for a null object, in which case result is left untouched.
    return h && h->invoke && obj && h->invoke(npp, obj, method, args, argCount, result);
}

bool NPN_InvokeDefault(NPP npp, NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result)
{
    const NPNetscapeFuncs *h = Host();
    return h && h->invokeDefault && obj && h->invokeDefault(npp, obj, args, argCount, result);
}

void NPN_ReleaseVariantValue(NPVariant *variant)
{
    const NPNetscapeFuncs *h = Host();
    // A null variant is ignored.
    if (!variant)
        return;
    if (h && h->releasevariantvalue)
        h->releasevariantvalue(variant);
    // Reset to void even without a host to free it, so the old value is never seen again.
    VOID_TO_NPVARIANT(*variant);
}
