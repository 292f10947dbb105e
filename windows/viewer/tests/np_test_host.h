// A small browser host for the tests: it fills the host function table
// (identifiers, objects with reference counts, memory, invoking), makes the
// plug-in instance record, and drives a script object through its class
// record as a page's script would. Callback objects record their calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "windows/platform/npapi/npfunctions.h"
#include "windows/platform/npapi/pluginbase.h"

namespace corvex::test {

// A value a script passes or gets, in a form a test can compare.
struct ScriptValue {
    enum Kind { Void, Null, Bool, Int, Double, String, Object } kind = Void;
    bool b = false;
    std::int32_t i = 0;
    double d = 0;
    std::string s;
    NPObject *o = nullptr;
    bool operator==(const ScriptValue &) const = default;
};
ScriptValue V();
ScriptValue V(bool b);
ScriptValue V(int i);
ScriptValue V(double d);
ScriptValue V(const char *s);
ScriptValue V(const std::string &s);
ScriptValue V(NPObject *o);
std::string Describe(const ScriptValue &v);
inline void PrintTo(const ScriptValue &v, std::ostream *os) { *os << Describe(v); }

class NpTestHost {
public:
    NpTestHost();  // installs the table
    ~NpTestHost(); // takes it away
    NpTestHost(const NpTestHost &) = delete;
    NpTestHost &operator=(const NpTestHost &) = delete;

    // Asks the plug-in instance for its script object (GetValue), as a page
    // does; the host keeps one reference, dropped by the destructor or Drop().
    NPObject *ScriptObject(nsPluginInstanceBase *plugin);
    void Drop();
    NPP Instance() { return &m_npp; }

    // Calls through the object's class record. ok: the hook's answer.
    struct Answer {
        bool ok = false;
        ScriptValue value;
    };
    Answer Call(const char *method, const std::vector<ScriptValue> &args = {});
    bool Set(const char *property, const ScriptValue &value);
    Answer Get(const char *property);
    bool HasMethod(const char *name);
    bool HasProperty(const char *name);

    // A callback object (one reference, the test's) that records each call
    // of its default method; Calls() reads them (thread-safe).
    NPObject *NewCallback();
    static std::vector<std::vector<ScriptValue>> Calls(NPObject *callback);

    // Objects made through the host and still alive; host memory blocks not freed.
    static int LiveObjects();
    static int LiveBlocks();

private:
    static void Variant(const ScriptValue &in, NPVariant &out);
    static ScriptValue Value(const NPVariant &in);

    NPP_t m_npp{};
    NPObject *m_pObject = nullptr;
    NPNetscapeFuncs m_funcs{};
};

} // namespace corvex::test
