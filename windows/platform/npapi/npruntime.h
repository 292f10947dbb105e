// Scripting runtime types of the browser plug-in interface: script objects
// with their class record of hooks, variants and identifiers. Types and the
// variant helpers only; the host's functions (identifiers, object creation,
// reference counts, memory) are declared where a host is provided.
#pragma once

#include <cstdint>

using NPUTF8 = char;

struct NPString {
    const NPUTF8 *UTF8Characters;
    std::uint32_t UTF8Length; // bytes, without a terminating NUL
};

// A host's interned name of a method or property.
using NPIdentifier = void *;

enum NPVariantType {
    NPVariantType_Void,
    NPVariantType_Null,
    NPVariantType_Bool,
    NPVariantType_Int32,
    NPVariantType_Double,
    NPVariantType_String,
    NPVariantType_Object,
};

struct NPObject;

struct NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        std::int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject *objectValue;
    } value;
};

struct NPClass;

// The head of every script object; the host keeps the class and the count.
struct NPObject {
    NPClass *_class;
    std::uint32_t referenceCount;
};

struct NPP_t;
using NPP = NPP_t *;

using NPAllocateFunctionPtr = NPObject *(*)(NPP npp, NPClass *aClass);
using NPDeallocateFunctionPtr = void (*)(NPObject *npobj);
using NPInvalidateFunctionPtr = void (*)(NPObject *npobj);
using NPHasMethodFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name);
using NPInvokeFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name, const NPVariant *args, std::uint32_t argCount,
                                     NPVariant *result);
using NPInvokeDefaultFunctionPtr = bool (*)(NPObject *npobj, const NPVariant *args, std::uint32_t argCount,
                                            NPVariant *result);
using NPHasPropertyFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name);
using NPGetPropertyFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name, NPVariant *result);
using NPSetPropertyFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name, const NPVariant *value);
using NPRemovePropertyFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier name);
using NPEnumerationFunctionPtr = bool (*)(NPObject *npobj, NPIdentifier **value, std::uint32_t *count);
using NPConstructFunctionPtr = bool (*)(NPObject *npobj, const NPVariant *args, std::uint32_t argCount,
                                        NPVariant *result);

// The class record of script objects: a structure version and twelve hooks,
// in this order.
struct NPClass {
    std::uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
    NPEnumerationFunctionPtr enumerate;
    NPConstructFunctionPtr construct;
};

inline constexpr std::uint32_t NP_CLASS_STRUCT_VERSION = 3;
inline constexpr std::uint32_t NP_CLASS_STRUCT_VERSION_ENUM = 2;
inline constexpr std::uint32_t NP_CLASS_STRUCT_VERSION_CTOR = 3;

// Variant tests and accessors.
inline bool NPVARIANT_IS_VOID(const NPVariant &v) { return v.type == NPVariantType_Void; }
inline bool NPVARIANT_IS_NULL(const NPVariant &v) { return v.type == NPVariantType_Null; }
inline bool NPVARIANT_IS_BOOLEAN(const NPVariant &v) { return v.type == NPVariantType_Bool; }
inline bool NPVARIANT_IS_INT32(const NPVariant &v) { return v.type == NPVariantType_Int32; }
inline bool NPVARIANT_IS_DOUBLE(const NPVariant &v) { return v.type == NPVariantType_Double; }
inline bool NPVARIANT_IS_STRING(const NPVariant &v) { return v.type == NPVariantType_String; }
inline bool NPVARIANT_IS_OBJECT(const NPVariant &v) { return v.type == NPVariantType_Object; }

inline bool NPVARIANT_TO_BOOLEAN(const NPVariant &v) { return v.value.boolValue; }
inline std::int32_t NPVARIANT_TO_INT32(const NPVariant &v) { return v.value.intValue; }
inline double NPVARIANT_TO_DOUBLE(const NPVariant &v) { return v.value.doubleValue; }
inline const NPString &NPVARIANT_TO_STRING(const NPVariant &v) { return v.value.stringValue; }
inline NPObject *NPVARIANT_TO_OBJECT(const NPVariant &v) { return v.value.objectValue; }

// Variant setters; a string variant points at bytes it does not own.
inline void VOID_TO_NPVARIANT(NPVariant &v)
{
    v.type = NPVariantType_Void;
    v.value.objectValue = nullptr;
}
inline void NULL_TO_NPVARIANT(NPVariant &v)
{
    v.type = NPVariantType_Null;
    v.value.objectValue = nullptr;
}
inline void BOOLEAN_TO_NPVARIANT(bool b, NPVariant &v)
{
    v.type = NPVariantType_Bool;
    v.value.boolValue = b;
}
inline void INT32_TO_NPVARIANT(std::int32_t i, NPVariant &v)
{
    v.type = NPVariantType_Int32;
    v.value.intValue = i;
}
inline void DOUBLE_TO_NPVARIANT(double d, NPVariant &v)
{
    v.type = NPVariantType_Double;
    v.value.doubleValue = d;
}
inline void STRINGN_TO_NPVARIANT(const NPUTF8 *chars, std::uint32_t length, NPVariant &v)
{
    v.type = NPVariantType_String;
    v.value.stringValue = NPString{chars, length};
}
inline void OBJECT_TO_NPVARIANT(NPObject *o, NPVariant &v)
{
    v.type = NPVariantType_Object;
    v.value.objectValue = o;
}
