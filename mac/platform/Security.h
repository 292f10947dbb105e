// The Security library's encode transform, as far as the Base64 encoding
// goes: create, set the input, execute, release.
//
// A transform is a reference; CFRelease drops it. A failure leaves a
// CFErrorRef-like text in *error when error is given.
#pragma once

#include <memory>
#include <string>

#include "mac/platform/NSData.h"
#include "mac/platform/NSString.h"

struct __SecTransform;
using SecTransformRef = __SecTransform *;
using CFErrorRef = std::string; // the failure's text

enum SecEncodingType { kSecBase64Encoding = 1 };
inline constexpr const char kSecTransformInputAttributeName[] = "INPUT";

// nullptr for an encoding this layer does not know.
SecTransformRef SecEncodeTransformCreate(SecEncodingType encoding, CFErrorRef *error);
// Sets a named attribute; only the input attribute is known. Nil data fails.
BOOL SecTransformSetAttribute(SecTransformRef transform, const char *key, const NSData &value, CFErrorRef *error);
// The encoded input (standard alphabet, '=' padding, no line breaks); nil
// data when no input was set.
NSData SecTransformExecute(SecTransformRef transform, CFErrorRef *error);
void CFRelease(SecTransformRef transform);
