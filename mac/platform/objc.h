// The few Objective-C runtime notions that the macOS classes are written
// against: BOOL, the integer types, selectors as names, NSObject with
// "responds to selector", ranges and NSNotFound.
//
// Objects that the macOS code holds by reference are std::shared_ptr; a
// reference that is not retained is a std::weak_ptr; nil is nullptr. Every
// NSObject can hand out a reference to itself (shared_from_this), as `self`
// can be retained; objects that do so are made with std::make_shared.
//
// Protocols of the user interface (delegates, data sources) are plain
// interface classes, not NSObject subclasses, so that a controller can adopt
// several of them beside its one NSObject base. Such a delegate is kept as a
// std::weak_ptr<NSObject>; the caller asks respondsToSelector, then calls the
// method through a dynamic_cast to the protocol.
//
// Methods called by name (actions of controls, outlets set by a nib):
// performSelectorWithObject and setValueForKey. A class lists its actions and
// outlets with the CORVEX_OBJC table of mac/platform/objc_table.h, which also
// answers respondsToSelector for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    virtual ~NSObject() = default;
    virtual BOOL respondsToSelector(SEL) const { return NO; }
    // performSelector:withObject: for a selector of one object argument (an
    // action: the argument is the sender). NO, and nothing runs, when the
    // class has no such method.
    virtual BOOL performSelectorWithObject(SEL, const std::shared_ptr<NSObject> &) { return NO; }
    // setValue:forKey: as a nib uses it: sets the outlet of that name. NO when
    // the class has no such outlet or the value is not of the outlet's class
    // (nothing changes then).
    virtual BOOL setValueForKey(const std::shared_ptr<NSObject> &, std::string_view) { return NO; }
    // "<ClassName: 0x...>", like the root object's description.
    virtual NSString description() const;
    virtual const char *className() const { return "NSObject"; }
};
