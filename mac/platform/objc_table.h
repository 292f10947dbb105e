// The table through which a class answers methods called by name: its
// actions (performSelectorWithObject), the outlets a nib sets
// (setValueForKey), and the optional protocol methods it implements
// (respondsToSelector).
//
//   class QVIpcLoginViewController : public QVViewController, public NSControlTextEditingDelegate {
//   public:
//       void actionNext(const std::shared_ptr<NSObject> &sender);
//       void controlTextDidChange(const NSNotification &note) override;
//       std::shared_ptr<NSTextField> _labelTitle;       // retained outlet
//       std::weak_ptr<NSButton> _buttonNext;            // outlet not retained
//
//       CORVEX_OBJC(QVIpcLoginViewController, QVViewController,
//           CORVEX_OUTLET("labelTitle", _labelTitle),
//           CORVEX_OUTLET("buttonNext", _buttonNext),
//           CORVEX_ACTION("actionNext:", actionNext),
//           CORVEX_RESPONDS("controlTextDidChange:"))
//   };
//
// Each entry is looked up first in the class's own table, then in its base
// class's (the base's CORVEX_OBJC table or hand-written overrides). An outlet
// member is a std::shared_ptr<T> or std::weak_ptr<T>; a value that is not a
// T (dynamic_cast) is refused and the member keeps its value; nil clears it.
// An action member takes the sender (const std::shared_ptr<NSObject> &) or
// nothing.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "mac/platform/objc.h"

namespace corvex::objc {

template <class T>
BOOL AssignOutlet(std::shared_ptr<T> &member, const std::shared_ptr<NSObject> &value) {
    if (!value) {
        member.reset();
        return YES;
    }
    auto typed = std::dynamic_pointer_cast<T>(value);
    if (!typed) return NO;
    member = std::move(typed);
    return YES;
}

template <class T>
BOOL AssignOutlet(std::weak_ptr<T> &member, const std::shared_ptr<NSObject> &value) {
    if (!value) {
        member.reset();
        return YES;
    }
    auto typed = std::dynamic_pointer_cast<T>(value);
    if (!typed) return NO;
    member = typed;
    return YES;
}

template <class C, class F>
void InvokeAction(C &object, F method, const std::shared_ptr<NSObject> &sender) {
    if constexpr (std::is_invocable_v<F, C &, const std::shared_ptr<NSObject> &>)
        (object.*method)(sender);
    else
        (object.*method)();
}

enum class EntryKind { Outlet, Action, Responds };

template <class C>
struct Entry {
    EntryKind kind;
    std::string_view name;  // the outlet's key or the selector
    BOOL (*outlet)(C &, const std::shared_ptr<NSObject> &) = nullptr;
    void (*action)(C &, const std::shared_ptr<NSObject> &) = nullptr;
};

template <class C, std::size_t N>
const Entry<C> *Find(const Entry<C> (&table)[N], EntryKind kind, std::string_view name) {
    for (const auto &e : table)
        if (e.name == name && (e.kind == kind || (kind == EntryKind::Responds && e.kind == EntryKind::Action)))
            return &e;
    return nullptr;
}

} // namespace corvex::objc

#define CORVEX_OUTLET(key, member)                                                                      \
    ::corvex::objc::Entry<CorvexObjcSelf> {                                                             \
        ::corvex::objc::EntryKind::Outlet, key,                                                         \
            [](CorvexObjcSelf &o, const std::shared_ptr<NSObject> &v) -> BOOL {                          \
                return ::corvex::objc::AssignOutlet(o.member, v);                                       \
            },                                                                                          \
            nullptr                                                                                     \
    }
#define CORVEX_ACTION(selector, method)                                                                 \
    ::corvex::objc::Entry<CorvexObjcSelf> {                                                             \
        ::corvex::objc::EntryKind::Action, selector, nullptr,                                           \
            [](CorvexObjcSelf &o, const std::shared_ptr<NSObject> &s) {                                 \
                ::corvex::objc::InvokeAction(o, &CorvexObjcSelf::method, s);                            \
            }                                                                                           \
    }
#define CORVEX_RESPONDS(selector) \
    ::corvex::objc::Entry<CorvexObjcSelf> { ::corvex::objc::EntryKind::Responds, selector, nullptr, nullptr }

// Inside the class body; Base is the direct base class that NSObject comes
// through. Defines respondsToSelector, performSelectorWithObject and
// setValueForKey, and leaves the class body in public access.
#define CORVEX_OBJC(Class, Base, ...)                                                                   \
    using CorvexObjcSelf = Class;                                                                       \
    static const auto &CorvexObjcTable() {                                                              \
        static const ::corvex::objc::Entry<Class> table[] = {__VA_ARGS__};                              \
        return table;                                                                                   \
    }                                                                                                   \
                                                                                                        \
public:                                                                                                 \
    BOOL respondsToSelector(SEL sel) const override {                                                   \
        return ::corvex::objc::Find(CorvexObjcTable(), ::corvex::objc::EntryKind::Responds, sel) ||    \
               Base::respondsToSelector(sel);                                                           \
    }                                                                                                   \
    BOOL performSelectorWithObject(SEL sel, const std::shared_ptr<NSObject> &object) override {         \
        if (auto e = ::corvex::objc::Find(CorvexObjcTable(), ::corvex::objc::EntryKind::Action, sel)) { \
            e->action(*this, object);                                                                   \
            return YES;                                                                                 \
        }                                                                                               \
        return Base::performSelectorWithObject(sel, object);                                            \
    }                                                                                                   \
    BOOL setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) override {        \
        if (auto e = ::corvex::objc::Find(CorvexObjcTable(), ::corvex::objc::EntryKind::Outlet, key))   \
            return e->outlet(*this, value);                                                             \
        return Base::setValueForKey(value, key);                                                        \
    }
