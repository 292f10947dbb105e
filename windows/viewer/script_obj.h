// The viewer's scriptable object: an NPObject whose class record of hooks
// lets a browser page's script call the viewer's methods ("PlayVideo",
// "Record", ...) and set or read its properties ("ip", "port", ...). The object
// reaches its CCameraPlugin through the host instance's private data (pdata).
//
// Values in and out are variants. A flag is a boolean, an integer or a double;
// a number an integer or a double (truncated toward zero; one outside the
// 32-bit range or not finite counts as the wrong type); a text a UTF-8 string
// of at most 255 characters (cloud MAC 17, cloud IP 15, user name and
// password 64). A method or property answers false for an unknown name, a
// wrong argument count or a wrong type; a text that is too long leaves the
// setting unchanged.
#pragma once

#include <cstdint>

#include "windows/platform/npapi/npapi.h"
#include "windows/platform/npapi/npruntime.h"

class CCameraPlugin;

class CScriptObjBase : public NPObject {
public:
    explicit CScriptObjBase(NPP npp) : m_pNPInstance(npp) {}
    virtual ~CScriptObjBase() = default;
    CScriptObjBase(const CScriptObjBase &) = delete;
    CScriptObjBase &operator=(const CScriptObjBase &) = delete;

    virtual void Invalidate() {}
    virtual bool HasMethod(NPIdentifier) { return false; }
    virtual bool Invoke(NPIdentifier, const NPVariant *, std::uint32_t, NPVariant *) { return false; }
    virtual bool InvokeDefault(const NPVariant *, std::uint32_t, NPVariant *) { return false; }
    virtual bool HasProperty(NPIdentifier) { return false; }
    virtual bool GetProperty(NPIdentifier, NPVariant *) { return false; }
    virtual bool SetProperty(NPIdentifier, const NPVariant *) { return false; }
    virtual bool RemoveProperty(NPIdentifier) { return false; }
    virtual bool Enumerate(NPIdentifier **, std::uint32_t *) { return false; }
    virtual bool Construct(const NPVariant *, std::uint32_t, NPVariant *) { return false; }

    // The hooks of the class record: each takes the host's object pointer
    // back to the scripting object and calls the operation of the same name.
    static NPObject *HookAllocate(NPP npp, NPClass *aClass);
    static void HookDeallocate(NPObject *obj);
    static void HookInvalidate(NPObject *obj);
    static bool HookHasMethod(NPObject *obj, NPIdentifier name);
    static bool HookInvoke(NPObject *obj, NPIdentifier name, const NPVariant *args, std::uint32_t argCount,
                           NPVariant *result);
    static bool HookInvokeDefault(NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result);
    static bool HookHasProperty(NPObject *obj, NPIdentifier name);
    static bool HookGetProperty(NPObject *obj, NPIdentifier name, NPVariant *result);
    static bool HookSetProperty(NPObject *obj, NPIdentifier name, const NPVariant *value);
    static bool HookRemoveProperty(NPObject *obj, NPIdentifier name);
    static bool HookEnumerate(NPObject *obj, NPIdentifier **value, std::uint32_t *count);
    static bool HookConstruct(NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result);

protected:
    NPP m_pNPInstance;
};

class CQVScriptObj : public CScriptObjBase {
public:
    explicit CQVScriptObj(NPP npp) : CScriptObjBase(npp) {}
    ~CQVScriptObj() override;

    bool HasMethod(NPIdentifier name) override;
    bool Invoke(NPIdentifier name, const NPVariant *args, std::uint32_t argCount, NPVariant *result) override;
    bool HasProperty(NPIdentifier name) override;
    bool GetProperty(NPIdentifier name, NPVariant *result) override;
    bool SetProperty(NPIdentifier name, const NPVariant *value) override;

    // The callbacks the viewer's result handlers call; null when not set.
    NPObject *RecordCallback() const { return m_pRecordCb; }
    NPObject *SnapshotCallback() const { return m_pSnapshotCb; }
    NPObject *DevCtrlCallback() const { return m_pDevCtrlCb; }
    NPObject *UpdateCallback() const { return m_pUpdateCb; }
    NPP Instance() const { return m_pNPInstance; }

    // The names the object answers to, in table order.
    static const char *const kMethods[];
    static const char *const kProperties[];

private:
    CCameraPlugin *Plugin() const;
    static void SetCallback(NPObject *&slot, NPObject *obj);

    NPObject *m_pRecordCb = nullptr;
    NPObject *m_pSnapshotCb = nullptr;
    NPObject *m_pDevCtrlCb = nullptr;
    NPObject *m_pUpdateCb = nullptr;
};

// Calls one of the object's callbacks through the host (its default method)
// with the given arguments; false when it is not set or the call failed.
bool InvokeScriptCallback(CQVScriptObj *obj, NPObject *(CQVScriptObj::*which)() const, const NPVariant *args,
                          std::uint32_t argCount);
