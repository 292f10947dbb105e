/*
 * Implements the browser-side NPAPI functions that a plugin calls, installs them for the life of
 * an NpTestHost, and drives the plugin's scriptable object by turning ScriptValue into NPVariant
 * and back. An identifier is an interned string, and its address is the NPIdentifier. Two counters
 * track live objects and MemAlloc blocks, so tests can check that every object and string was
 * released. NewCallback makes function objects that record the arguments of each default call, and
 * Calls reads them back. Call, Set, Get, HasMethod and HasProperty need an object from
 * ScriptObject first.
 */
#include "windows/viewer/tests/np_test_host.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "windows/platform/npapi/pluginbase.h"

namespace corvex::test {

namespace {

// The map is allocated once and never freed, so identifiers stay valid to the end of the process.
// Each name owns its string through a unique_ptr, so that string's address does not move as the
// map grows. g_idLock guards the map.
std::mutex g_idLock;
std::map<std::string, std::unique_ptr<std::string>> &Identifiers()
{
    static auto *ids = new std::map<std::string, std::unique_ptr<std::string>>;
    return *ids;
}
// g_objects is objects created minus objects released; g_blocks is MemAlloc blocks minus MemFree
// calls.
std::atomic<int> g_objects{0};
std::atomic<int> g_blocks{0};

void *MemAlloc(std::uint32_t size)
{
    // A request of 0 bytes gets 1, so the result is still a non-null block that is counted.
    void *p = std::malloc(size ? size : 1);
    if (p)
        ++g_blocks;
    return p;
}

void MemFree(void *p)
{
    // A null pointer is neither counted nor freed.
    if (!p)
        return;
    --g_blocks;
    std::free(p);
}

NPIdentifier GetStringIdentifier(const NPUTF8 *name)
{
    std::lock_guard lock(g_idLock);
    // operator[] inserts an empty slot for a new name. Because the same name always returns the
    // same pointer, identifiers compare by address.
    auto &slot = Identifiers()[name];
    if (!slot)
        slot = std::make_unique<std::string>(name);
    return slot.get();
}

// Every identifier here is a string, so IntFromIdentifier always answers 0.
bool IdentifierIsString(NPIdentifier) { return true; }

NPUTF8 *UTF8FromIdentifier(NPIdentifier id)
{
    const auto *name = static_cast<const std::string *>(id);
    if (!name)
        return nullptr;
    // The copy comes from MemAlloc and is counted, so the caller must give it back through
    // memfree.
    auto *copy = static_cast<NPUTF8 *>(MemAlloc(static_cast<std::uint32_t>(name->size() + 1)));
    if (copy)
        std::memcpy(copy, name->c_str(), name->size() + 1);
    return copy;
}

std::int32_t IntFromIdentifier(NPIdentifier) { return 0; }

NPObject *CreateObject(NPP npp, NPClass *cls)
{
    // Without an allocate hook the object is zeroed with calloc. In both cases the class and a
    // count of 1 are then set here.
    NPObject *o = cls->allocate ? cls->allocate(npp, cls) : static_cast<NPObject *>(std::calloc(1, sizeof(NPObject)));
    if (!o)
        return nullptr;
    o->_class = cls;
    o->referenceCount = 1;
    ++g_objects;
    return o;
}

NPObject *RetainObject(NPObject *o)
{
    ++o->referenceCount;
    return o;
}

void ReleaseObject(NPObject *o)
{
    // When the count reaches zero the object counter drops first. Then an object from the class's
    // allocate goes to its deallocate, and a calloc one goes to free.
    if (--o->referenceCount != 0)
        return;
    --g_objects;
    if (o->_class->deallocate)
        o->_class->deallocate(o);
    else
        std::free(o);
}

bool Invoke(NPP, NPObject *o, NPIdentifier method, const NPVariant *args, std::uint32_t n, NPVariant *result)
{
    // A class without the hook gives false instead of a call through null. InvokeDefault below
    // works the same way.
    return o->_class->invoke && o->_class->invoke(o, method, args, n, result);
}

bool InvokeDefault(NPP, NPObject *o, const NPVariant *args, std::uint32_t n, NPVariant *result)
{
    return o->_class->invokeDefault && o->_class->invokeDefault(o, args, n, result);
}

void ReleaseVariantValue(NPVariant *v)
{
    // Only string and object variants own anything. A string is freed through MemFree, so its
    // characters must come from MemAlloc. Every other type is left alone.
    if (v->type == NPVariantType_String)
        MemFree(const_cast<NPUTF8 *>(v->value.stringValue.UTF8Characters));
    else if (v->type == NPVariantType_Object && v->value.objectValue)
        ReleaseObject(v->value.objectValue);
}

// A page's function object: records the calls of its default method.
struct RecordingObject : NPObject {
    // Guards calls between RecordCall, which appends, and Calls, which copies.
    std::mutex lock;
    std::vector<std::vector<ScriptValue>> calls;
};

// new and delete construct and destroy the mutex and the vector; CreateObject then sets _class and
// the count.
NPObject *AllocateRecording(NPP, NPClass *) { return new RecordingObject; }
void DeallocateRecording(NPObject *o) { delete static_cast<RecordingObject *>(o); }
ScriptValue ValueOf(const NPVariant &in);
// String arguments are copied into the record, while object arguments are kept as bare pointers
// and gain no reference.
bool RecordCall(NPObject *o, const NPVariant *args, std::uint32_t n, NPVariant *result)
{
    auto *r = static_cast<RecordingObject *>(o);
    std::vector<ScriptValue> call;
    for (std::uint32_t i = 0; i < n; ++i)
        call.push_back(ValueOf(args[i]));
    {
        std::lock_guard lock(r->lock);
        r->calls.push_back(std::move(call));
    }
    // Answers with a text, so that the caller must release the result.
    auto *text = static_cast<NPUTF8 *>(MemAlloc(3));
    std::memcpy(text, "ok", 3);
    STRINGN_TO_NPVARIANT(text, 2, *result);
    return true;
}

// Only allocate, deallocate and the invokeDefault slot are filled in, so Invoke on a callback
// returns false.
NPClass g_recordingClass = {NP_CLASS_STRUCT_VERSION, AllocateRecording, DeallocateRecording, nullptr, nullptr,
                            nullptr, RecordCall, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

ScriptValue ValueOf(const NPVariant &in)
{
    ScriptValue v;
    switch (in.type) {
    case NPVariantType_Void: v.kind = ScriptValue::Void; break;
    case NPVariantType_Null: v.kind = ScriptValue::Null; break;
    case NPVariantType_Bool: v = V(in.value.boolValue); break;
    case NPVariantType_Int32: v = V(static_cast<int>(in.value.intValue)); break;
    case NPVariantType_Double: v = V(in.value.doubleValue); break;
    case NPVariantType_String:
        // The length is taken from UTF8Length, since a variant's characters need not end in a
        // terminator.
        v = V(std::string(in.value.stringValue.UTF8Characters, in.value.stringValue.UTF8Length));
        break;
    case NPVariantType_Object: v = V(in.value.objectValue); break;
    }
    return v;
}

} // namespace

// Each overload sets the kind and fills only the matching member.
ScriptValue V() { return {}; }
ScriptValue V(bool b)
{
    ScriptValue v;
    v.kind = ScriptValue::Bool;
    v.b = b;
    return v;
}
ScriptValue V(int i)
{
    ScriptValue v;
    v.kind = ScriptValue::Int;
    v.i = i;
    return v;
}
ScriptValue V(double d)
{
    ScriptValue v;
    v.kind = ScriptValue::Double;
    v.d = d;
    return v;
}
ScriptValue V(const char *s) { return V(std::string(s)); }
ScriptValue V(const std::string &s)
{
    ScriptValue v;
    v.kind = ScriptValue::String;
    v.s = s;
    return v;
}
ScriptValue V(NPObject *o)
{
    ScriptValue v;
    v.kind = ScriptValue::Object;
    v.o = o;
    return v;
}

// Gives a short text for test messages, with strings in quotes.
std::string Describe(const ScriptValue &v)
{
    switch (v.kind) {
    case ScriptValue::Void: return "void";
    case ScriptValue::Null: return "null";
    case ScriptValue::Bool: return v.b ? "true" : "false";
    case ScriptValue::Int: return "int " + std::to_string(v.i);
    case ScriptValue::Double: return "double " + std::to_string(v.d);
    case ScriptValue::String: return "\"" + v.s + "\"";
    case ScriptValue::Object: return "object";
    }
    return "?";
}

// The table's size and version are set, then each hook; only then is the table installed for the
// plugin code to use.
NpTestHost::NpTestHost()
{
    m_funcs.size = sizeof m_funcs;
    m_funcs.version = NP_VERSION_MINOR;
    m_funcs.memalloc = MemAlloc;
    m_funcs.memfree = MemFree;
    m_funcs.getstringidentifier = GetStringIdentifier;
    m_funcs.identifierisstring = IdentifierIsString;
    m_funcs.utf8fromidentifier = UTF8FromIdentifier;
    m_funcs.intfromidentifier = IntFromIdentifier;
    m_funcs.createobject = CreateObject;
    m_funcs.retainobject = RetainObject;
    m_funcs.releaseobject = ReleaseObject;
    m_funcs.invoke = Invoke;
    m_funcs.invokeDefault = InvokeDefault;
    m_funcs.releasevariantvalue = ReleaseVariantValue;
    corvex::npapi::InstallHostFunctions(&m_funcs);
}

// The held scriptable object is released before the table is uninstalled.
NpTestHost::~NpTestHost()
{
    Drop();
    corvex::npapi::InstallHostFunctions(nullptr);
}

// Any earlier object is released first, and the instance's pdata is pointed at the plugin. If
// GetValue fails, null is returned and m_pObject stays null. On success the host owns the
// reference, and Drop or the destructor releases it.
NPObject *NpTestHost::ScriptObject(nsPluginInstanceBase *plugin)
{
    Drop();
    m_npp.pdata = plugin;
    NPObject *obj = nullptr;
    if (plugin->GetValue(NPPVpluginScriptableNPObject, &obj) != NPERR_NO_ERROR)
        return nullptr;
    m_pObject = obj;
    return obj;
}

void NpTestHost::Drop()
{
    if (m_pObject)
        ReleaseObject(m_pObject);
    m_pObject = nullptr;
}

// A string variant points into in.s without copying, so out is valid only while in lives and must
// never go to ReleaseVariantValue. An object gains no reference.
void NpTestHost::Variant(const ScriptValue &in, NPVariant &out)
{
    switch (in.kind) {
    case ScriptValue::Void: VOID_TO_NPVARIANT(out); break;
    case ScriptValue::Null: NULL_TO_NPVARIANT(out); break;
    case ScriptValue::Bool: BOOLEAN_TO_NPVARIANT(in.b, out); break;
    case ScriptValue::Int: INT32_TO_NPVARIANT(in.i, out); break;
    case ScriptValue::Double: DOUBLE_TO_NPVARIANT(in.d, out); break;
    case ScriptValue::String:
        STRINGN_TO_NPVARIANT(in.s.data(), static_cast<std::uint32_t>(in.s.size()), out);
        break;
    case ScriptValue::Object: OBJECT_TO_NPVARIANT(in.o, out); break;
    }
}

ScriptValue NpTestHost::Value(const NPVariant &in) { return ValueOf(in); }

NpTestHost::Answer NpTestHost::Call(const char *method, const std::vector<ScriptValue> &args)
{
    // The argument variants borrow from args and are not released after the call.
    std::vector<NPVariant> in(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        Variant(args[i], in[i]);
    NPVariant out;
    VOID_TO_NPVARIANT(out);
    Answer a;
    a.ok = m_pObject->_class->invoke(m_pObject, GetStringIdentifier(method), in.data(),
                                     static_cast<std::uint32_t>(in.size()), &out);
    if (a.ok) {
        // The answer is turned into a ScriptValue, which copies any string, before it is released,
        // so a string answer gives its block back to the counter.
        a.value = Value(out);
        ReleaseVariantValue(&out);
    }
    return a;
}

bool NpTestHost::Set(const char *property, const ScriptValue &value)
{
    NPVariant in;
    Variant(value, in);
    // The variant borrows from value and is not released afterwards.
    return m_pObject->_class->setProperty(m_pObject, GetStringIdentifier(property), &in);
}

NpTestHost::Answer NpTestHost::Get(const char *property)
{
    NPVariant out;
    VOID_TO_NPVARIANT(out);
    Answer a;
    a.ok = m_pObject->_class->getProperty(m_pObject, GetStringIdentifier(property), &out);
    if (a.ok) {
        a.value = Value(out);
        ReleaseVariantValue(&out);
    }
    return a;
}

bool NpTestHost::HasMethod(const char *name)
{
    return m_pObject->_class->hasMethod(m_pObject, GetStringIdentifier(name));
}

bool NpTestHost::HasProperty(const char *name)
{
    return m_pObject->_class->hasProperty(m_pObject, GetStringIdentifier(name));
}

// A new callback starts with a count of 1, owned by the test.
NPObject *NpTestHost::NewCallback() { return CreateObject(&m_npp, &g_recordingClass); }

std::vector<std::vector<ScriptValue>> NpTestHost::Calls(NPObject *callback)
{
    // Returns a copy taken under the object's lock, so calls recorded later do not change it.
    auto *r = static_cast<RecordingObject *>(callback);
    std::lock_guard lock(r->lock);
    return r->calls;
}

// Both counters are global, so every host and every plugin in the process adds to them.
int NpTestHost::LiveObjects() { return g_objects.load(); }
int NpTestHost::LiveBlocks() { return g_blocks.load(); }

} // namespace corvex::test
