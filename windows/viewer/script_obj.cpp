// The viewer's scriptable object: name tables, argument rules and the class
// record's hooks.
#include "windows/viewer/script_obj.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "windows/platform/npapi/npfunctions.h"
#include "windows/platform/stringapiset.h"
#include "windows/viewer/camera_plugin.h"

const char *const CQVScriptObj::kMethods[] = {
    "PlayVideo",     "PlayAudio",           "StopVideo",           "StopAudio",
    "Record",        "StopRecord",          "Snapshot",            "ShowOSD",
    "ShowTime",      "SetAudioVolume",      "SetVideoZoom",        "SetCloudAccountInfo",
    "SetCloudConnectInfo", "MotionDetection", "SetMotionDetectionEditMode", "SetMotionDetectionRegionOn",
    "GetMotionDetectionRegionOn", "SetFullScreen", "SearchLocalCameras", "DeviceControl",
    nullptr,
};

const char *const CQVScriptObj::kProperties[] = {
    "ip",     "port",   "username", "password", "devname",    "cloud",      "cldusr",
    "cldtoken", "cldmac", "cldip",  "clddns",   "cldtime",    "resolution", "ostype",
    "version", "recordcb", "snapshotcb", "devctrlcb", "updatecb", nullptr,
};

namespace {

// The enumerators must stay in the order of kMethods, because Find returns a position in that
// table and Invoke switches on it as one of these values. For example, "Snapshot" is at index 6,
// which is M_Snapshot.
enum Method {
    M_PlayVideo, M_PlayAudio, M_StopVideo, M_StopAudio, M_Record, M_StopRecord, M_Snapshot, M_ShowOSD,
    M_ShowTime, M_SetAudioVolume, M_SetVideoZoom, M_SetCloudAccountInfo, M_SetCloudConnectInfo,
    M_MotionDetection, M_SetMotionDetectionEditMode, M_SetMotionDetectionRegionOn, M_GetMotionDetectionRegionOn,
    M_SetFullScreen, M_SearchLocalCameras, M_DeviceControl,
};

// The enumerators must stay in the order of kProperties, since GetProperty and SetProperty switch
// on the index Find returns. For example, "cldtime" is at index 11, which is P_cldtime.
enum Property {
    P_ip, P_port, P_username, P_password, P_devname, P_cloud, P_cldusr, P_cldtoken, P_cldmac, P_cldip, P_clddns,
    P_cldtime, P_resolution, P_ostype, P_version, P_recordcb, P_snapshotcb, P_devctrlcb, P_updatecb,
};

// The longest user name and password a script may set.
constexpr std::size_t kCredentialChars = 64;

// The table index of a name, looked up through the host on every call; -1
// for none (also without a host, whose identifiers are all null).
int Find(NPIdentifier name, const char *const *table)
{
    // A null identifier never matches, so the table is not walked for it.
    if (!name)
        return -1;
    // The table ends at its nullptr entry. Each name is turned into an identifier and compared by
    // pointer, so the first match wins.
    for (int i = 0; table[i]; ++i)
        if (NPN_GetStringIdentifier(table[i]) == name)
            return i;
    return -1;
}

// A double becomes an integer truncated toward zero; one that no 32-bit
// integer holds is not a number here (the conversion would be undefined).
bool DoubleToInt(double d, int &out)
{
    // Both bounds are exclusive. -2147483648.9 passes and truncates to -2147483648, while
    // -2147483649.0 fails. 2147483647.9 passes as 2147483647, while 2147483648.0 fails. NaN and
    // the infinities fail isfinite first.
    if (!std::isfinite(d) || d <= -2147483649.0 || d >= 2147483648.0)
        return false;
    out = static_cast<int>(d);
    return true;
}

// A number is an int32 variant taken as is, or a double that DoubleToInt accepts. Any other
// variant type fails, so a numeric string is not a number here.
bool ToNumber(const NPVariant &v, int &out)
{
    if (NPVARIANT_IS_INT32(v)) {
        out = NPVARIANT_TO_INT32(v);
        return true;
    }
    return NPVARIANT_IS_DOUBLE(v) && DoubleToInt(NPVARIANT_TO_DOUBLE(v), out);
}

// A flag accepts a boolean as 1 or 0 and otherwise falls back to a number. That number is kept as
// truncated, so 2.7 gives 2 rather than 1.
bool ToFlag(const NPVariant &v, int &out)
{
    if (NPVARIANT_IS_BOOLEAN(v)) {
        out = NPVARIANT_TO_BOOLEAN(v) ? 1 : 0;
        return true;
    }
    return ToNumber(v, out);
}

// Only a string variant is text. A string whose character pointer is null gives an empty text, not
// a failure.
bool ToText(const NPVariant &v, std::wstring &out)
{
    if (!NPVARIANT_IS_STRING(v))
        return false;
    const NPString &s = NPVARIANT_TO_STRING(v);
    out = s.UTF8Characters ? AnsiToWide(std::string_view(s.UTF8Characters, s.UTF8Length), CP_UTF8) : std::wstring();
    // A NUL inside the text ends it, as it would in the viewer's fields.
    out.resize(std::wcslen(out.c_str()));
    return true;
}

// A port written as text: decimal digits, the empty text being 0.
bool TextToPort(const std::wstring &text, int &out)
{
    // The empty text is accepted as port 0 instead of being rejected.
    if (text.empty()) {
        out = 0;
        return true;
    }
    long long value = 0;
    // One leading sign is skipped. A text that is only "-" or "+" then has no digits and fails.
    std::size_t i = text[0] == L'-' || text[0] == L'+' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        // Digits accumulate in a 64-bit value so that overflow can be caught before narrowing.
        // "2147483648" fails on its last digit, and so does "-2147483648". No port range is
        // checked beyond the int limit.
        value = value * 10 + (text[i] - L'0');
        if (value > 2147483647LL)
            return false;
    }
    // The sign is applied only after all digits are read, so "-80" gives -80.
    out = static_cast<int>(text[0] == L'-' ? -value : value);
    return true;
}

// A text handed out to the host: allocated with its allocator.
bool TextResult(const char *text, NPVariant *result)
{
    // The copy includes the terminating NUL, but the variant's length excludes it. "VGA" allocates
    // 4 bytes and reports length 3.
    const std::size_t length = std::strlen(text);
    // The buffer comes from the host's allocator, so the host can free it with the variant. If
    // allocation fails, the property read fails.
    auto *copy = static_cast<NPUTF8 *>(NPN_MemAlloc(static_cast<std::uint32_t>(length + 1)));
    if (!copy)
        return false;
    std::memcpy(copy, text, length + 1);
    STRINGN_TO_NPVARIANT(copy, static_cast<std::uint32_t>(length), *result);
    return true;
}

// The static_cast from NPObject is valid only because every object the hooks receive is one that
// HookAllocate created as a CScriptObjBase subclass.
CScriptObjBase *Self(NPObject *obj) { return static_cast<CScriptObjBase *>(obj); }

} // namespace

// ---------------------------------------------------------------------------
// Class record hooks

NPObject *CScriptObjBase::HookAllocate(NPP npp, NPClass *)
{
    // Every object of this class record is a CQVScriptObj. The nothrow form returns null instead
    // of throwing if memory runs out.
    return new (std::nothrow) CQVScriptObj(npp);
}

void CScriptObjBase::HookDeallocate(NPObject *obj) { delete Self(obj); }
void CScriptObjBase::HookInvalidate(NPObject *obj) { Self(obj)->Invalidate(); }
bool CScriptObjBase::HookHasMethod(NPObject *obj, NPIdentifier name) { return Self(obj)->HasMethod(name); }

bool CScriptObjBase::HookInvoke(NPObject *obj, NPIdentifier name, const NPVariant *args, std::uint32_t argCount,
                                NPVariant *result)
{
    return Self(obj)->Invoke(name, args, argCount, result);
}

bool CScriptObjBase::HookInvokeDefault(NPObject *obj, const NPVariant *args, std::uint32_t argCount,
                                       NPVariant *result)
{
    return Self(obj)->InvokeDefault(args, argCount, result);
}

bool CScriptObjBase::HookHasProperty(NPObject *obj, NPIdentifier name) { return Self(obj)->HasProperty(name); }

bool CScriptObjBase::HookGetProperty(NPObject *obj, NPIdentifier name, NPVariant *result)
{
    return Self(obj)->GetProperty(name, result);
}

bool CScriptObjBase::HookSetProperty(NPObject *obj, NPIdentifier name, const NPVariant *value)
{
    return Self(obj)->SetProperty(name, value);
}

bool CScriptObjBase::HookRemoveProperty(NPObject *obj, NPIdentifier name) { return Self(obj)->RemoveProperty(name); }

bool CScriptObjBase::HookEnumerate(NPObject *obj, NPIdentifier **value, std::uint32_t *count)
{
    return Self(obj)->Enumerate(value, count);
}

bool CScriptObjBase::HookConstruct(NPObject *obj, const NPVariant *args, std::uint32_t argCount, NPVariant *result)
{
    return Self(obj)->Construct(args, argCount, result);
}

// ---------------------------------------------------------------------------
// CQVScriptObj

CQVScriptObj::~CQVScriptObj()
{
    // Each callback slot is cleared through SetCallback, which drops the reference that
    // SetProperty took on the script function.
    SetCallback(m_pRecordCb, nullptr);
    SetCallback(m_pSnapshotCb, nullptr);
    SetCallback(m_pDevCtrlCb, nullptr);
    SetCallback(m_pUpdateCb, nullptr);
}

CCameraPlugin *CQVScriptObj::Plugin() const
{
    // Without an instance, or once its private data is cleared, the object reaches no viewer.
    // Every Invoke, GetProperty and SetProperty then fails.
    if (!m_pNPInstance || !m_pNPInstance->pdata)
        return nullptr;
    // pdata holds an nsPluginInstanceBase pointer, so the cast goes through that base before down
    // to CCameraPlugin.
    return static_cast<CCameraPlugin *>(static_cast<nsPluginInstanceBase *>(m_pNPInstance->pdata));
}

void CQVScriptObj::SetCallback(NPObject *&slot, NPObject *obj)
{
    // The new object is retained before the old one is released. Setting a slot to the object it
    // already holds therefore never lets that object's count reach zero in between.
    if (obj)
        NPN_RetainObject(obj);
    NPObject *old = slot;
    slot = obj;
    if (old)
        NPN_ReleaseObject(old);
}

bool CQVScriptObj::HasMethod(NPIdentifier name) { return Find(name, kMethods) >= 0; }
bool CQVScriptObj::HasProperty(NPIdentifier name) { return Find(name, kProperties) >= 0; }

bool CQVScriptObj::Invoke(NPIdentifier name, const NPVariant *args, std::uint32_t argCount, NPVariant *result)
{
    const int method = Find(name, kMethods);
    CCameraPlugin *p = Plugin();
    // A non-zero argument count with a null argument array is rejected, so the args[i] reads below
    // always have storage.
    if (method < 0 || !p || !result || (argCount && !args))
        return false;
    // The result starts as void. Cases that return true without calling answer leave script with
    // undefined.
    VOID_TO_NPVARIANT(*result);
    auto answer = [result](int value) {
        BOOLEAN_TO_NPVARIANT(value != 0, *result);
        return true;
    };
    // a through e and t1 through t3 are scratch values reused by whichever case runs.
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    std::wstring t1, t2, t3;
    switch (method) {
    case M_PlayVideo: return answer(p->PlayVideo(0));
    case M_PlayAudio: return answer(p->PlayAudio(0));
    case M_StopVideo: return answer(p->StopVideo());
    case M_StopAudio: return answer(p->StopAudio());
    case M_Record: return answer(p->Record());
    case M_StopRecord: return answer(p->StopRecord());
    case M_Snapshot: return answer(p->Snapshot());
    case M_ShowOSD:
        if (argCount != 6 || !ToFlag(args[0], a) || !ToNumber(args[1], b) || !ToNumber(args[2], c) ||
            !ToNumber(args[3], d) || !ToNumber(args[4], e) || !ToText(args[5], t1))
            return false;
        p->ShowOSD(a, b, c, d, e, t1.c_str());
        return answer(1);
    case M_ShowTime:
        if (argCount != 5 || !ToFlag(args[0], a) || !ToNumber(args[1], b) || !ToNumber(args[2], c) ||
            !ToNumber(args[3], d) || !ToNumber(args[4], e))
            return false;
        p->ShowTime(a, b, c, d, e);
        return answer(1);
    case M_SetAudioVolume:
        if (argCount != 1 || !ToNumber(args[0], a))
            return false;
        // A volume outside 0 to 100 is ignored, but the call still succeeds with an undefined
        // result.
        if (a >= 0 && a <= 100)
            p->SetVolume(a);
        return true;
    case M_SetVideoZoom:
        if (argCount != 1)
            return false;
        // A zoom that is not a number is ignored without failing the call.
        if (ToNumber(args[0], a))
            p->SetVideoZoom(a);
        return true;
    case M_SetCloudAccountInfo:
        if (argCount != 2 || !ToText(args[0], t1) || !ToText(args[1], t2))
            return false;
        // Both setters run even if the first fails. The answer is true only when both report
        // success.
        a = p->SetCloudUser(t1.c_str());
        b = p->SetCloudToken(t2.c_str());
        return answer(a && b);
    case M_SetCloudConnectInfo: {
        if (argCount != 4 || !ToText(args[0], t1) || !ToText(args[1], t2) || !ToText(args[2], t3) ||
            !ToNumber(args[3], a))
            return false;
        // The && chain stops at the first setter that fails. If the MAC is refused, the IP, DNS
        // and time are left unset.
        const bool all = p->SetCloudMac(t1.c_str()) && p->SetCloudIp(t2.c_str()) && p->SetCloudDns(t3.c_str()) &&
                         p->SetCloudTime(a);
        return answer(all);
    }
    case M_MotionDetection:
        if (argCount != 2 || !ToFlag(args[0], a) || !ToNumber(args[1], b))
            return false;
        p->SetMotionDetection(a, b);
        // The answer is false whatever SetMotionDetection did.
        return answer(0);
    case M_SetMotionDetectionEditMode:
        if (argCount != 1 || !ToFlag(args[0], a))
            return false;
        return answer(p->SetMotionDetectionEditMode(a));
    case M_SetMotionDetectionRegionOn:
        if (argCount != 2)
            return false;
        // Unlike the other methods, wrong argument types here still succeed, with an undefined
        // result. Only a wrong count fails.
        if (!ToNumber(args[0], a) || !ToFlag(args[1], b))
            return true;
        return answer(p->SetMotionDetectionRegionOn(a, b));
    case M_GetMotionDetectionRegionOn:
        if (argCount != 1)
            return false;
        // This method answers an integer instead of a boolean, and undefined when the argument is
        // not a number.
        if (ToNumber(args[0], a))
            INT32_TO_NPVARIANT(p->GetMotionDetectionRegionOn(a), *result);
        return true;
    // Any arguments passed are ignored.
    case M_SetFullScreen: p->SetFullScreen(1); return true;
    case M_DeviceControl:
        if (argCount != 1 || !ToText(args[0], t1))
            return false;
        return answer(p->DeviceControl(t1.c_str()));
    case M_SearchLocalCameras:
    default: return false;
    }
}

bool CQVScriptObj::GetProperty(NPIdentifier name, NPVariant *result)
{
    const int property = Find(name, kProperties);
    CCameraPlugin *p = Plugin();
    if (property < 0 || !p || !result)
        return false;
    switch (property) {
    case P_resolution: {
        const char *text = "";
        // Without a video socket, or at any size other than the two listed, resolution reads as
        // the empty text. A 640 by 480 stream gives "VGA" and 320 by 240 gives "QVGA".
        if (const CQVCamSock *sock = p->m_pVideoSock) {
            if (sock->GetWidth() == 640 && sock->GetHeight() == 480)
                text = "VGA";
            else if (sock->GetWidth() == 320 && sock->GetHeight() == 240)
                text = "QVGA";
        }
        return TextResult(text, result);
    }
    case P_ostype: return TextResult("ff_x86", result);
    case P_version: {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d", 2, 4, 65);
        return TextResult(text, result);
    }
    // Every name except resolution, ostype and version falls here, so reading a setting fails even
    // though HasProperty reports it.
    default: return false; // the settings are write-only
    }
}

bool CQVScriptObj::SetProperty(NPIdentifier name, const NPVariant *value)
{
    const int property = Find(name, kProperties);
    CCameraPlugin *p = Plugin();
    if (property < 0 || !p || !value)
        return false;
    const NPVariant &v = *value;
    std::wstring text;
    int number = 0;
    switch (property) {
    case P_ip:
        if (!ToText(v, text))
            return false;
        p->SetCameraAddress(text.c_str());
        return true;
    case P_port:
        // A port may be a number or decimal text. 8080 and "8080" both set 8080, while "80a"
        // fails.
        if (!ToNumber(v, number) && !(ToText(v, text) && TextToPort(text, number)))
            return false;
        p->SetPort(number);
        return true;
    case P_username:
    case P_password:
        if (!ToText(v, text))
            return false;
        // Text longer than 64 characters is dropped without error: the assignment still reports
        // success.
        if (text.size() <= kCredentialChars)
            property == P_username ? p->SetUserName(text.c_str()) : p->SetPassword(text.c_str());
        return true;
    case P_devname:
        if (!ToText(v, text))
            return false;
        p->SetDeviceName(text.c_str());
        return true;
    case P_cloud:
        // Unlike the flags of methods, this property accepts only a real boolean; 1 or 0 fails.
        if (!NPVARIANT_IS_BOOLEAN(v))
            return false;
        p->SetCloudFlag(NPVARIANT_TO_BOOLEAN(v) ? 1 : 0);
        return true;
    case P_cldusr:
    case P_cldtoken:
    case P_cldmac:
    case P_cldip:
    case P_clddns:
        if (!ToText(v, text))
            return false;
        switch (property) {
        case P_cldusr: p->SetCloudUser(text.c_str()); break;
        case P_cldtoken: p->SetCloudToken(text.c_str()); break;
        case P_cldmac: p->SetCloudMac(text.c_str()); break;
        case P_cldip: p->SetCloudIp(text.c_str()); break;
        default: p->SetCloudDns(text.c_str()); break;
        }
        return true;
    case P_cldtime:
        if (!ToNumber(v, number))
            return false;
        p->SetCloudTime(number);
        return true;
    case P_recordcb:
    case P_snapshotcb:
    case P_devctrlcb:
    case P_updatecb: {
        // A null object fails, so a callback slot cannot be cleared through a property.
        if (!NPVARIANT_IS_OBJECT(v) || !NPVARIANT_TO_OBJECT(v))
            return false;
        NPObject *&slot = property == P_recordcb     ? m_pRecordCb
                          : property == P_snapshotcb ? m_pSnapshotCb
                          : property == P_devctrlcb  ? m_pDevCtrlCb
                                                     : m_pUpdateCb;
        SetCallback(slot, NPVARIANT_TO_OBJECT(v));
        // Every assignment to updatecb starts the update thread again, including reassigning the
        // same function.
        if (property == P_updatecb)
            p->StartUpdateThread();
        return true;
    }
    default: return false; // read-only
    }
}

// ---------------------------------------------------------------------------
// The viewer's side: class record, the object, callbacks

NPClass *CCameraPlugin::MakeScriptClass()
{
    // The value-initialised record starts with every hook null. The caller owns the record, and a
    // null return means it could not be allocated.
    NPClass *record = new (std::nothrow) NPClass{};
    if (!record)
        return nullptr;
    record->structVersion = NP_CLASS_STRUCT_VERSION;
    record->allocate = CScriptObjBase::HookAllocate;
    record->deallocate = CScriptObjBase::HookDeallocate;
    record->invalidate = CScriptObjBase::HookInvalidate;
    record->hasMethod = CScriptObjBase::HookHasMethod;
    record->invoke = CScriptObjBase::HookInvoke;
    record->invokeDefault = CScriptObjBase::HookInvokeDefault;
    record->hasProperty = CScriptObjBase::HookHasProperty;
    record->getProperty = CScriptObjBase::HookGetProperty;
    record->setProperty = CScriptObjBase::HookSetProperty;
    record->removeProperty = CScriptObjBase::HookRemoveProperty;
    record->enumerate = CScriptObjBase::HookEnumerate;
    record->construct = CScriptObjBase::HookConstruct;
    return record;
}

NPObject *CCameraPlugin::GetScriptableObject()
{
    // The object is created once and cached. The cached pointer keeps the reference that creation
    // returned.
    if (!m_pScriptObj) {
        NPObject *made = NPN_CreateObject(m_pNPInstance, m_pScriptClass);
        if (!made)
            return nullptr;
        m_pScriptObj = static_cast<CQVScriptObj *>(static_cast<CScriptObjBase *>(made));
    }
    // Each call hands out one more reference, which the caller must release.
    NPN_RetainObject(m_pScriptObj);
    return m_pScriptObj;
}

void CCameraPlugin::ReleaseScriptableObject()
{
    NPObject *obj = m_pScriptObj;
    m_pScriptObj = nullptr;
    if (!obj)
        return;
    // Every reference goes, the host's included: the object must not outlive
    // the viewer it reaches through the instance.
    for (std::uint32_t n = obj->referenceCount; n > 0; --n)
        NPN_ReleaseObject(obj);
}

// which selects the slot through a getter such as &CQVScriptObj::RecordCallback, so one function
// serves all four callbacks.
bool InvokeScriptCallback(CQVScriptObj *obj, NPObject *(CQVScriptObj::*which)() const, const NPVariant *args,
                          std::uint32_t argCount)
{
    NPObject *callback = obj ? (obj->*which)() : nullptr;
    if (!callback)
        return false;
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    if (!NPN_InvokeDefault(obj->Instance(), callback, args, argCount, &result))
        return false;
    // The host fills the result only on success, so it is released only on that path.
    NPN_ReleaseVariantValue(&result);
    return true;
}
