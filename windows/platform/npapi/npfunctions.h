// The browser host's functions that a plug-in calls (NPN_*), reached through
// a table of function pointers that the host hands over. This program is
// never loaded by a browser, so nothing in it installs a table: without one
// every NPN_* call does nothing and answers null, false or 0. A host of our
// own (the scripting tests) installs its table with
// corvex::npapi::InstallHostFunctions.
#pragma once

#include <cstdint>

#include "windows/platform/npapi/npapi.h"
#include "windows/platform/npapi/npruntime.h"

struct NPNetscapeFuncs {
    std::uint16_t size;    // sizeof(NPNetscapeFuncs)
    std::uint16_t version;
    void *(*memalloc)(std::uint32_t size);
    void (*memfree)(void *ptr);
    NPIdentifier (*getstringidentifier)(const NPUTF8 *name);
    bool (*identifierisstring)(NPIdentifier identifier);
    NPUTF8 *(*utf8fromidentifier)(NPIdentifier identifier); // the caller frees the text with memfree
    std::int32_t (*intfromidentifier)(NPIdentifier identifier);
    NPObject *(*createobject)(NPP npp, NPClass *aClass);
    NPObject *(*retainobject)(NPObject *obj);
    void (*releaseobject)(NPObject *obj);
    bool (*invoke)(NPP npp, NPObject *obj, NPIdentifier method, const NPVariant *args, std::uint32_t argCount,
                   NPVariant *result);
    bool (*invokeDefault)(NPP npp, NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result);
    void (*releasevariantvalue)(NPVariant *variant);
};

inline constexpr std::uint16_t NP_VERSION_MINOR = 19;

void *NPN_MemAlloc(std::uint32_t size);
void NPN_MemFree(void *ptr);
NPIdentifier NPN_GetStringIdentifier(const NPUTF8 *name);
bool NPN_IdentifierIsString(NPIdentifier identifier);
NPUTF8 *NPN_UTF8FromIdentifier(NPIdentifier identifier);
std::int32_t NPN_IntFromIdentifier(NPIdentifier identifier);
// Makes an object of the class: the class's allocate hook (or a bare
// NPObject), with its class set and one reference.
NPObject *NPN_CreateObject(NPP npp, NPClass *aClass);
NPObject *NPN_RetainObject(NPObject *obj);
// Drops one reference; at 0 the class's deallocate hook frees the object.
void NPN_ReleaseObject(NPObject *obj);
bool NPN_Invoke(NPP npp, NPObject *obj, NPIdentifier method, const NPVariant *args, std::uint32_t argCount,
                NPVariant *result);
bool NPN_InvokeDefault(NPP npp, NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result);
// Frees what a variant holds (a string's bytes, an object's reference) and
// leaves it void.
void NPN_ReleaseVariantValue(NPVariant *variant);

namespace corvex::npapi {
// Installs the host's table (null: none). The table must outlive its use.
void InstallHostFunctions(const NPNetscapeFuncs *funcs);
} // namespace corvex::npapi
