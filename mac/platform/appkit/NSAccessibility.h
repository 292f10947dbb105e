// The accessibility calls the system makes: the unignored descendant of an
// element, and one settable attribute, the expanded state of a combo box's
// list. An element is an NSAccessibilityElement; a view that has none
// answers nil.
#pragma once

#include <memory>
#include <variant>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

inline const NSString NSAccessibilityExpandedAttribute = "AXExpanded";
inline const NSString NSAccessibilityRoleAttribute = "AXRole";
inline const NSString NSAccessibilityValueAttribute = "AXValue";

// An attribute's value (AppKit's are objects: NSNumber, NSString).
using NSAccessibilityValue = std::variant<std::monostate, BOOL, NSInteger, NSString>;

class NSAccessibilityElement : public NSObject {
public:
    const char *className() const override { return "NSAccessibilityElement"; }
    virtual BOOL accessibilityIsIgnored() const { return NO; }
    virtual NSString accessibilityRole() const { return NSString(""); }
    virtual BOOL accessibilityIsAttributeSettable(const NSString &) const { return NO; }
    // accessibilityAttributeValue: (monostate for none).
    virtual NSAccessibilityValue accessibilityAttributeValue(const NSString &) const { return {}; }
    // accessibilitySetValue:forAttribute: a value that is not settable, or of
    // the wrong kind, changes nothing.
    virtual void accessibilitySetValueForAttribute(const NSAccessibilityValue &, const NSString &) {}
};

// NSAccessibilityUnignoredDescendant: the element itself when it is an
// element that is not ignored; for a view that stands for one element (a
// combo box), that element; nil otherwise.
std::shared_ptr<NSObject> NSAccessibilityUnignoredDescendant(const std::shared_ptr<NSObject> &element);
