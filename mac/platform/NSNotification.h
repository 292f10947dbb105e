// NSNotification: a named message about an object, as delegates receive it
// (controlTextDidChange:, windowWillClose:...). Delegate methods that the
// system may also call with nil take a NSNotificationRef.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSNotification;
using NSNotificationRef = std::shared_ptr<NSNotification>;

class NSNotification : public NSObject {
public:
    NSNotification(NSString name, const std::shared_ptr<NSObject> &object) : name_(std::move(name)), object_(object) {}
    // notificationWithName:object:
    static NSNotificationRef notificationWithNameObject(const NSString &name, const std::shared_ptr<NSObject> &object) {
        return std::make_shared<NSNotification>(name, object);
    }
    const char *className() const override { return "NSNotification"; }

    NSString name() const { return name_; }
    // The object the notification is about (retained, as Foundation does).
    std::shared_ptr<NSObject> object() const { return object_; }

private:
    NSString name_;
    std::shared_ptr<NSObject> object_;
};
