/*
 * A transform is a heap struct holding its encoding and input. Create checks the encoding,
 * SetAttribute stores the input, Execute Base64-encodes it with OpenSSL's EVP_EncodeBlock, and
 * CFRelease deletes it.
 */
#include "mac/platform/Security.h"

#include <openssl/evp.h>

struct __SecTransform {
    SecEncodingType encoding;
    NSData input;
};

SecTransformRef SecEncodeTransformCreate(SecEncodingType encoding, CFErrorRef *error)
{
    if (encoding != kSecBase64Encoding) {
        if (error) *error = "unknown encoding";
        return nullptr;
    }
    return new __SecTransform{encoding, NSData()};
}

BOOL SecTransformSetAttribute(SecTransformRef transform, const char *key, const NSData &value, CFErrorRef *error)
{
    if (!transform || !key || std::string(key) != kSecTransformInputAttributeName || value.isNil()) {
        if (error) *error = "invalid attribute";
        return NO;
    }
    transform->input = value;
    return YES;
}

NSData SecTransformExecute(SecTransformRef transform, CFErrorRef *error)
{
    if (!transform || transform->input.isNil()) {
        if (error) *error = "no input";
        return NSData();
    }
    const NSData &in = transform->input;
    // Four bytes per started group of three, plus one for the terminator EVP_EncodeBlock writes: 5
    // input bytes give 9, of which 8 are kept.
    std::vector<std::uint8_t> out(4 * ((in.length() + 2) / 3) + 1);
    // Empty input skips OpenSSL and yields empty data.
    int n = in.length() ? EVP_EncodeBlock(out.data(), in.bytes(), static_cast<int>(in.length())) : 0;
    if (n < 0) {
        if (error) *error = "encoding failed";
        return NSData();
    }
    out.resize(static_cast<std::size_t>(n));
    return NSData(std::move(out));
}

void CFRelease(SecTransformRef transform)
{
    delete transform;
}
