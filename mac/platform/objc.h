// The few Objective-C runtime notions that the macOS classes are written
// against: BOOL, the integer types, selectors as names, NSObject with
// "responds to selector", ranges and NSNotFound.
//
// Objects that the macOS code holds by reference are std::shared_ptr; a
// reference that is not retained is a std::weak_ptr; nil is nullptr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using BOOL = bool;
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;

using NSInteger = long;
using NSUInteger = unsigned long;
using unichar = char16_t;

inline constexpr NSInteger NSNotFound = static_cast<NSInteger>(~0UL >> 1);

// A selector is its name as the Objective-C source writes it, keywords and
// colons included ("QVKeslParseDeviceInfoWith:").
using SEL = std::string_view;

struct NSRange {
    NSUInteger location = static_cast<NSUInteger>(NSNotFound);
    NSUInteger length = 0;
    bool found() const { return location != static_cast<NSUInteger>(NSNotFound); }
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return NSRange{location, length}; }

class NSString;

// Root of the reference objects. A class that answers optional methods (a
// delegate protocol) says which ones in respondsToSelector.
class NSObject {
public:
    virtual ~NSObject() = default;
    virtual BOOL respondsToSelector(SEL) const { return NO; }
    // "<ClassName: 0x...>", like the root object's description.
    virtual NSString description() const;
    virtual const char *className() const { return "NSObject"; }
};
