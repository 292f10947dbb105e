// ZovTools: the kit's utility class. Class methods only; the class is never
// instantiated.
//
// Families: application, window and thread (ZovToolsApp.cpp); strings,
// IPv4 and text display (ZovToolsString.cpp, ZovToolsText.cpp); data, Base64
// and hex dump (ZovTools.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "mac/platform/NSData.h"
#include "mac/platform/NSDictionary.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/NSString.h"
#include "mac/platform/Security.h"
#include "mac/platform/objc.h"

class NSColor;
class NSTextField;
class NSWindow;
class NSResponder;

class ZovTools final {
public:
    ZovTools() = delete;

    // YES for a nil text, an empty one, and one whose first character is LF
    // or CR; NO for any other text.
    static BOOL stringIsEmpty(const NSString &string);
    // An attributed string is judged by its plain text; any other object
    // (and nil) is not a text: YES.
    static BOOL stringIsEmpty(const std::shared_ptr<NSObject> &object);
    static BOOL stringIsValid(const NSString &string) { return !stringIsEmpty(string); }
    static BOOL stringIsValid(const std::shared_ptr<NSObject> &object) { return !stringIsEmpty(object); }

    // YES for a dotted IPv4 text in canonical decimal form: four fields, each
    // the "%ld" text of its value, 0 to 255. Any other object: NO.
    static BOOL stringIsValidIPv4(const NSString &string);
    static BOOL stringIsValidIPv4(const std::shared_ptr<NSObject> &) { return NO; }
    // a*2^24 + b*2^16 + c*2^8 + d of the first four fields' low 8 bits; 0 for
    // fewer than four fields.
    static std::uint64_t integerFromIPString(const NSString &string);
    // isIPv4:andIPv4:atTheSameSubnetMask: (A AND M) == (B AND M); the texts
    // are not checked first.
    static BOOL isIPv4AndIPv4AtTheSameSubnetMask(const NSString &ip1, const NSString &ip2, const NSString &mask);

    // Key characters: 3 (Enter), 10 and 13 are Return; 27 is Escape.
    static BOOL keyIsReturnKey(unichar c) { return c == 3 || c == 10 || c == 13; }
    static BOOL keyIsEscapeKey(unichar c) { return c == 27; }

    // timeDifferenceBetween:andTime: the first time minus the second, in
    // seconds (both seconds since 1970).
    static double timeDifferenceBetweenAndTime(double time1, double time2);

    // string:isContainsSubString: YES when both texts are given and the part
    // occurs in the text (exact, case-sensitive).
    static BOOL stringIsContainsSubString(const NSString &string, const NSString &subString);

    // The text's bytes in the default C-string encoding, no NUL; nil for a
    // nil text or one the encoding cannot represent.
    static NSData dataWithString(const NSString &string);

    // base64EncodeWith: the standard Base64 text of the data, read as ASCII;
    // nil when the transform cannot be made or fails.
    static NSString base64EncodeWith(const NSData &data);
    // base64Helper:transformer: runs the transform over the data and releases
    // it, whether it ran or not.
    static NSData base64HelperTransformer(const NSData &data, SecTransformRef transform);

    // ---- text display (AppKit; corvex_uikit) ------------------------------
    // string:sizeWithFontName:size: the size of the text in that font; a
    // font the system does not have measures with the default attributes.
    static NSSize stringSizeWithFontNameSize(const NSString &string, const NSString &fontName, CGFloat size);
    // string:cutShortWithWidth:inFontName:size: the text when narrower than
    // the width, else its longest prefix (never splitting a character) that
    // fits with "..." behind it; "..." when even that does not fit.
    static NSString stringCutShortWithWidthInFontNameSize(const NSString &string, CGFloat width,
                                                          const NSString &fontName, CGFloat size);
    // colorWithRed:green:blue: calibrated RGB of 0-255 components, opaque.
    static std::shared_ptr<NSColor> colorWithRedGreenBlue(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // setTextField:textColor: the colour over the whole attributed value,
    // and as the field's text colour, which a text set later keeps.
    static void setTextFieldTextColor(const std::shared_ptr<NSTextField> &textField,
                                      const std::shared_ptr<NSColor> &color);
    // setTextField:selection: selects the range (cut at the text's end) in
    // the field's field editor.
    static void setTextFieldSelection(const std::shared_ptr<NSTextField> &textField, NSRange range);

    // ---- application, window and thread (corvex_uikit) --------------------
    // +alloc: refused ("*** WARNING: %s should NEVER be called!"), nil.
    static std::shared_ptr<ZovTools> alloc();
    // localize: the main bundle's text for the key ("" by default).
    static NSString localize(const NSString &key);
    static NSString pwdWithAppName();
    static NSString homeDirectory();
    // strError: strerror of the calling thread's errno.
    static NSString strError();
    static BOOL isInMainThread();
    static void windowSetCenteredInVisableScreen(const std::shared_ptr<NSWindow> &window);
    // The window's first responder, then each next responder in turn.
    static std::vector<std::shared_ptr<NSResponder>> firstResponderTrainForWindow(const std::shared_ptr<NSWindow> &window);
    // window:setFirstResponderTrain: re-links the chain and makes its first
    // element first responder; an empty chain changes nothing.
    static void windowSetFirstResponderTrain(const std::shared_ptr<NSWindow> &window,
                                             const std::vector<std::shared_ptr<NSResponder>> &train);
    static void openWebSite(const NSString &url);

    // ---- the primary interface (corvex_uikit) ------------------------------
    // Interface information: the primary interface's IPv4 settings, as the
    // system configuration store keeps them (CFDictionary: texts and arrays
    // of texts by key: "Addresses", "SubnetMasks", "BroadcastAddresses").
    using IPInformation = NSDictionary<NSString, std::variant<NSString, NSArray<NSString>>>;
    static IPInformation localIPInformation();
    static NSUInteger ipCountInIPInformation(const IPInformation &information);
    static NSString ipAddressInInformationAtIndex(const IPInformation &information, NSUInteger index);
    static NSString subnetMaskAddressInInformationAtIndex(const IPInformation &information, NSUInteger index);

    // descriptionReadableForBytes:length: a hex dump, a header line and one
    // line per 16 bytes (offset, hex, characters).
    static NSString descriptionReadableForBytesLength(const void *bytes, NSInteger length);
};
