// NSNib: builds the objects of a nib file (our own XML, see
// mac/resources/README.md), sets their attributes, connects outlets and
// actions, and sends awakeFromNib.
//
// Classes are made by name through the nib class registry: AppKit's classes
// are registered here, the system registers its own with CORVEX_NIB_CLASS
// (below). Outlets go through NSObject::setValueForKey and actions through
// NSControl's target and action (mac/platform/objc_table.h says how a class
// lists them). Anything the nib asks that cannot be done -- a class nobody
// registered, an attribute a class does not have, a value of the wrong form,
// an outlet the object does not have or of another class, an action its
// target does not answer -- fails the whole load with a message that names
// the nib and the line; nothing is half connected then.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/appkit/NSNibDocument.h"
#include "mac/platform/objc.h"

class NSView;
class NSBundle;
class NSColor;
class NSFont;
class NSImage;

namespace corvex::nib {

// Turning an attribute's text into a value of the setter's type. Supported:
// BOOL, double, NSInteger, NSUInteger, NSString, NSRect, NSPoint, NSSize,
// std::shared_ptr<NSColor>, std::shared_ptr<NSFont>, std::shared_ptr<NSImage>.
// Returns false for a text of the wrong form.
template <class V>
bool ValueFromText(const std::string &text, V &out);
template <> bool ValueFromText<BOOL>(const std::string &, BOOL &);
template <> bool ValueFromText<double>(const std::string &, double &);
template <> bool ValueFromText<NSInteger>(const std::string &, NSInteger &);
template <> bool ValueFromText<NSUInteger>(const std::string &, NSUInteger &);
template <> bool ValueFromText<NSString>(const std::string &, NSString &);
template <> bool ValueFromText<NSRect>(const std::string &, NSRect &);
template <> bool ValueFromText<NSPoint>(const std::string &, NSPoint &);
template <> bool ValueFromText<NSSize>(const std::string &, NSSize &);
template <> bool ValueFromText<std::shared_ptr<NSColor>>(const std::string &, std::shared_ptr<NSColor> &);
template <> bool ValueFromText<std::shared_ptr<NSFont>>(const std::string &, std::shared_ptr<NSFont> &);
template <> bool ValueFromText<std::shared_ptr<NSImage>>(const std::string &, std::shared_ptr<NSImage> &);

// What the registry knows of one class.
struct ClassInfo {
    std::string name;
    std::string base;  // the registered class it derives from; empty for a root
    std::function<std::shared_ptr<NSObject>()> make;
    // Attribute setters: false when the value has the wrong form.
    std::map<std::string, std::function<bool(NSObject &, const std::string &)>, std::less<>> attributes;
    // How a <view> child joins its parent (default: addSubview).
    std::function<void(NSObject &parent, const std::shared_ptr<NSView> &child)> addChild;
};

class Registry {
public:
    static Registry &shared();
    // A class registered twice keeps its first registration.
    void add(ClassInfo info);
    const ClassInfo *find(std::string_view name) const;
    // The class, then its bases in turn, until one has the attribute.
    const std::function<bool(NSObject &, const std::string &)> *attribute(std::string_view className,
                                                                          std::string_view key) const;
    const std::function<void(NSObject &, const std::shared_ptr<NSView> &)> *childAdder(std::string_view className) const;

private:
    Registry();
    std::map<std::string, ClassInfo, std::less<>> classes_;
};

// Registration of a class T under its name, derived from the registered
// class Base:
//   corvex::nib::Class<ZovRoundedCornerView>("ZovRoundedCornerView", "NSView")
//       .attribute("cornerRadius", &ZovRoundedCornerView::setCornerRadius);
// The class is made with std::make_shared<T>() unless made() gives a maker.
// Registration happens when the object goes out of scope.
template <class T>
class Class {
public:
    Class(const char *name, const char *base) {
        info_.name = name;
        info_.base = base ? base : "";
        if constexpr (std::is_default_constructible_v<T>)
            info_.make = [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); };
    }
    ~Class() { Registry::shared().add(std::move(info_)); }
    Class(const Class &) = delete;
    Class &operator=(const Class &) = delete;

    Class &made(std::function<std::shared_ptr<T>()> maker) {
        info_.make = [maker = std::move(maker)] { return std::static_pointer_cast<NSObject>(maker()); };
        return *this;
    }
    // A setter member function of one argument: the text is read as that
    // argument's type.
    template <class C, class A>
    Class &attribute(const char *key, void (C::*setter)(A)) {
        using V = std::remove_cvref_t<A>;
        info_.attributes[key] = [setter](NSObject &object, const std::string &text) {
            V value{};
            if (!ValueFromText<V>(text, value)) return false;
            (static_cast<T &>(object).*setter)(value);
            return true;
        };
        return *this;
    }
    // Any handler: false when the text is not acceptable.
    Class &attribute(const char *key, std::function<bool(T &, const std::string &)> handler) {
        info_.attributes[key] = [handler = std::move(handler)](NSObject &object, const std::string &text) {
            return handler(static_cast<T &>(object), text);
        };
        return *this;
    }
    Class &children(std::function<void(T &, const std::shared_ptr<NSView> &)> adder) {
        info_.addChild = [adder = std::move(adder)](NSObject &parent, const std::shared_ptr<NSView> &child) {
            adder(static_cast<T &>(parent), child);
        };
        return *this;
    }

private:
    ClassInfo info_;
};

} // namespace corvex::nib

// In a .cpp of the class, at namespace scope:
//   CORVEX_NIB_CLASS(QVIpcTextField, NSTextField);
//   CORVEX_NIB_CLASS(ZovRoundedCornerView, NSView) { c.attribute("cornerRadius", ...); }
// The block form gets the registration as `c`. A static library drops an
// object file nothing refers to: link a library whose classes only nibs name
// whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,lib>), or keep the registration in a
// file that the program uses anyway.
#define CORVEX_NIB_CLASS(Class_, Base_)                                                                        \
    static void CorvexNibRegister_##Class_(::corvex::nib::Class<Class_> &c);                                   \
    static const bool corvexNibRegistered_##Class_ = [] {                                                      \
        ::corvex::nib::Class<Class_> c(#Class_, #Base_);                                                       \
        CorvexNibRegister_##Class_(c);                                                                         \
        return true;                                                                                           \
    }();                                                                                                       \
    static void CorvexNibRegister_##Class_([[maybe_unused]] ::corvex::nib::Class<Class_> &c)

class NSNib : public NSObject {
public:
    // The nib's text and its name (for messages: "Alert").
    NSNib(std::string contents, NSString nibName);
    // The nib file <folder>/<name>.nib; invalid (see valid()) when it
    // cannot be read, with lastError() naming the nib and the folder.
    static std::shared_ptr<NSNib> nibWithNibNamedInFolder(const NSString &nibName, const std::string &folder);
    // initWithNibNamed:bundle: the bundle's Resources/<name>.nib (a nil
    // bundle is the main bundle); invalid when there is none, with
    // lastError() naming the nib and the folder searched.
    static std::shared_ptr<NSNib> nibWithNibNamedBundle(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);

    const char *className() const override { return "NSNib"; }
    BOOL valid() const { return readable_; }

    // instantiateWithOwner:topLevelObjects: builds a new set of the nib's
    // objects. NO, with lastError() telling why, when anything fails; the
    // owner is left without any of the nib's outlets then.
    BOOL instantiateWithOwnerTopLevelObjects(const std::shared_ptr<NSObject> &owner,
                                             std::vector<std::shared_ptr<NSObject>> *topLevelObjects);
    // Why the nib is not valid, or why the last instantiation failed; empty
    // otherwise.
    const std::string &lastError() const { return error_; }

    // Every nib load that failed writes its message here too (tests read it).
    using ErrorSink = std::function<void(const std::string &)>;
    static void setErrorSink(ErrorSink sink);

private:
    std::string contents_;
    NSString name_;
    BOOL readable_ = YES;
    std::string error_;
};

// An owner that takes every outlet and answers every action: loading a nib
// with it checks everything but the real owner's outlets and actions (a test
// that every nib of the bundle loads, with the system's classes linked in).
class NSNibProbeOwner : public NSObject {
public:
    const char *className() const override { return "NSNibProbeOwner"; }
    BOOL respondsToSelector(SEL) const override { return YES; }
    BOOL performSelectorWithObject(SEL, const std::shared_ptr<NSObject> &) override { return YES; }
    BOOL setValueForKey(const std::shared_ptr<NSObject> &, std::string_view) override { return YES; }
};

// NSBundle (NSNibLoading) loadNibNamed:owner:topLevelObjects: the bundle's
// nib instantiated with the owner; NO (the message in the log) when the nib
// is not there or does not load.
BOOL NSBundleLoadNibNamedOwnerTopLevelObjects(const std::shared_ptr<NSBundle> &bundle, const NSString &nibName,
                                              const std::shared_ptr<NSObject> &owner,
                                              std::vector<std::shared_ptr<NSObject>> *topLevelObjects);
