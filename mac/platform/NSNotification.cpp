/*
 * Keeps the observers of one notification center in a vector under a mutex and runs the matching
 * ones for each posted notification. Adding wraps the block, the name and a weak reference to the
 * object in an Observer, which is also the token handed back for removal. Posting first collects
 * the matches under the lock, then runs each block outside it, so a block may add, remove or post
 * without deadlock.
 */
#include "mac/platform/NSNotification.h"

struct NSNotificationCenter::Observer : NSObject {
    NSString name;
    std::weak_ptr<NSObject> object;
    bool anyObject = true;
    Block block;
    bool removed = false;  // under the center's lock
    const char *className() const override { return "NSNotificationObserver"; }
};

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    // Never destroyed: observers may go away after the function-local statics.
    static auto *center = new std::shared_ptr<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
    return *center;
}

std::shared_ptr<NSObject> NSNotificationCenter::addObserverForNameObjectQueueUsingBlock(
    const NSString &name, const std::shared_ptr<NSObject> &object, const std::shared_ptr<NSObject> &, Block block) {
    if (!block) return nullptr;
    auto o = std::make_shared<Observer>();
    o->name = name;
    o->object = object;
    // anyObject is fixed here rather than read from the weak pointer later, because an expired
    // weak pointer and a nil object would look alike.
    o->anyObject = object == nullptr;
    o->block = std::move(block);
    std::lock_guard hold(lock_);
    observers_.push_back(o);
    return o;
}

void NSNotificationCenter::removeObserver(const std::shared_ptr<NSObject> &observer) {
    if (!observer) return;
    std::lock_guard hold(lock_);
    for (auto it = observers_.begin(); it != observers_.end(); ++it)
        if (*it == observer) {
            (*it)->removed = true;
            observers_.erase(it);
            return;
        }
}

void NSNotificationCenter::postNotification(const NSNotificationRef &notification) {
    if (!notification) return;
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard hold(lock_);
        for (auto &o : observers_) {
            if (!o->name.isNil() && !(o->name == notification->name())) continue;
            if (!o->anyObject) {
                auto object = o->object.lock();  // an observed object that is gone matches nothing
                if (!object || object != notification->object()) continue;
            }
            matching.push_back(o);
        }
    }
    for (auto &o : matching) {
        {
            std::lock_guard hold(lock_);
            // An observer removed by an earlier block in this same post is skipped; the flag is
            // read under the same lock that removeObserver sets it under.
            if (o->removed) continue;
        }
        o->block(notification);
    }
}

void NSNotificationCenter::postNotificationNameObject(const NSString &name, const std::shared_ptr<NSObject> &object) {
    postNotification(NSNotification::notificationWithNameObject(name, object));
}
