// NSNotification: a named message about an object, as delegates receive it
// (controlTextDidChange:, windowWillClose:...). Delegate methods that the
// system may also call with nil take a NSNotificationRef.
//
// NSNotificationCenter: the process's one center (defaultCenter). Observers
// are blocks (addObserverForName:object:queue:usingBlock:), run on the
// posting thread in the order they were added; a nil name or object matches
// every notification. The object is not retained; the center keeps the
// block until removeObserver: is given the token it handed out. An observer
// removed while a notification is being posted gets no more of it.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

class NSNotificationCenter : public NSObject {
public:
    using Block = std::function<void(const NSNotificationRef &)>;
    static std::shared_ptr<NSNotificationCenter> defaultCenter();
    const char *className() const override { return "NSNotificationCenter"; }

    // The queue must be nil: the layer has no operation queues, blocks run
    // on the posting thread. Answers the token for removeObserver (nil for
    // an empty block).
    std::shared_ptr<NSObject> addObserverForNameObjectQueueUsingBlock(const NSString &name,
                                                                      const std::shared_ptr<NSObject> &object,
                                                                      const std::shared_ptr<NSObject> &queue,
                                                                      Block block);
    void removeObserver(const std::shared_ptr<NSObject> &observer);
    void postNotification(const NSNotificationRef &notification);
    void postNotificationNameObject(const NSString &name, const std::shared_ptr<NSObject> &object);

private:
    struct Observer;
    std::mutex lock_;
    std::vector<std::shared_ptr<Observer>> observers_;
};
