/*
 * Builds object graphs from parsed nib text through a registry that maps class names to factories,
 * attribute setters and optional child adders; AppKit's classes are registered on the first
 * lookup. Loading finds the .nib file in a folder or bundle and keeps its text. Instantiation then
 * parses it, makes every object and applies its attributes, attaches view children, adds layout
 * constraints, and wires outlets and actions. Last, it sends awakeFromNib to each made object and
 * then to the owner. A failure at any step stops there, reports a file:line message through NSLog
 * and the shared error sink, and sets any outlets already connected back to nil.
 */
#include "mac/platform/appkit/NSNib.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSControl.h"
#include "mac/platform/appkit/NSLayoutConstraint.h"
#include "mac/platform/appkit/NSView.h"

namespace corvex::nib {

// AppKit's own classes (NSNibAppKit.cpp).
void RegisterAppKitClasses();

namespace {
std::once_flag g_appKitOnce;
// call_once registers AppKit's classes exactly once, even when several threads look up classes at
// the same time. find calls it, so the registry is never read before those classes are in.
void EnsureAppKit() { std::call_once(g_appKitOnce, [] { RegisterAppKitClasses(); }); }
} // namespace

Registry::Registry() = default;

Registry &Registry::shared() {
    static Registry registry;
    return registry;
}

void Registry::add(ClassInfo info) {
    std::string name = info.name;
    // emplace leaves an existing entry in place, so a later class under the same name is ignored
    // and the first registration wins.
    classes_.emplace(std::move(name), std::move(info));
}

const ClassInfo *Registry::find(std::string_view name) const {
    EnsureAppKit();
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

const std::function<bool(NSObject &, const std::string &)> *Registry::attribute(std::string_view className,
                                                                                std::string_view key) const {
    // A chain longer than the number of classes would be a loop.
    std::size_t steps = 0;
    // Walks from the named class up through its base names, and the nearest class that defines the
    // key wins, so a subclass can override a base's setter. An unregistered base ends the walk as
    // if the chain stopped there.
    for (const ClassInfo *c = find(className); c && steps <= classes_.size(); c = find(c->base), ++steps) {
        auto it = c->attributes.find(key);
        if (it != c->attributes.end()) return &it->second;
    }
    return nullptr;
}

const std::function<void(NSObject &, const std::shared_ptr<NSView> &)> *
Registry::childAdder(std::string_view className) const {
    std::size_t steps = 0;
    // Uses the same walk as attribute: the nearest class with an addChild handler supplies it.
    // With none, the result is null and the caller falls back to addSubview.
    for (const ClassInfo *c = find(className); c && steps <= classes_.size(); c = find(c->base), ++steps)
        if (c->addChild) return &c->addChild;
    return nullptr;
}

template <>
bool ValueFromText<BOOL>(const std::string &text, BOOL &out) {
    return ParseBool(text, out);
}
template <>
bool ValueFromText<double>(const std::string &text, double &out) {
    return ParseNumber(text, out);
}
template <>
bool ValueFromText<NSInteger>(const std::string &text, NSInteger &out) {
    double v = 0;
    // Accepts only whole numbers within 9e15 of zero, where a double still holds every integer
    // exactly. For example, "3" passes, while "3.5" and "1e16" fail.
    if (!ParseNumber(text, v) || v != std::floor(v) || std::fabs(v) > 9e15) return false;
    out = static_cast<NSInteger>(v);
    return true;
}
template <>
bool ValueFromText<NSUInteger>(const std::string &text, NSUInteger &out) {
    NSInteger v = 0;
    // Reuses the signed parse, so the same integer bound holds and negatives are refused.
    if (!ValueFromText<NSInteger>(text, v) || v < 0) return false;
    out = static_cast<NSUInteger>(v);
    return true;
}
template <>
bool ValueFromText<NSString>(const std::string &text, NSString &out) {
    out = NSString::stringWithUTF8(text);
    // Fails only when the UTF-8 conversion yields nil.
    return !out.isNil();
}
template <>
bool ValueFromText<NSRect>(const std::string &text, NSRect &out) {
    double v[4];
    // A rect takes four numbers, x y width height. A negative width or height is refused, while
    // the origin may be any value.
    if (!ParseNumbers(text, 4, v) || v[2] < 0 || v[3] < 0) return false;
    out = NSMakeRect(v[0], v[1], v[2], v[3]);
    return true;
}
template <>
bool ValueFromText<NSPoint>(const std::string &text, NSPoint &out) {
    double v[2];
    if (!ParseNumbers(text, 2, v)) return false;
    out = NSMakePoint(v[0], v[1]);
    return true;
}
template <>
bool ValueFromText<NSSize>(const std::string &text, NSSize &out) {
    double v[2];
    if (!ParseNumbers(text, 2, v) || v[0] < 0 || v[1] < 0) return false;
    out = NSMakeSize(v[0], v[1]);
    return true;
}

} // namespace corvex::nib

namespace {

std::mutex g_sinkLock;
// setErrorSink swaps the sink under the lock. Instantiation copies it under the lock and calls the
// copy outside it, so a sink may itself call setErrorSink without deadlocking.
NSNib::ErrorSink g_sink;

std::string Where(const corvex::nib::Document &doc, int line) { return doc.name + ":" + std::to_string(line) + ": "; }

// Matches names case-sensitively; any other name sets ok to false and returns
// NSLayoutAttributeNotAnAttribute.
NSLayoutAttribute AttributeByName(const std::string &name, bool &ok) {
    static const std::pair<const char *, NSLayoutAttribute> kNames[] = {
        {"left", NSLayoutAttributeLeft},       {"right", NSLayoutAttributeRight},
        {"top", NSLayoutAttributeTop},         {"bottom", NSLayoutAttributeBottom},
        {"leading", NSLayoutAttributeLeading}, {"trailing", NSLayoutAttributeTrailing},
        {"width", NSLayoutAttributeWidth},     {"height", NSLayoutAttributeHeight},
        {"centerX", NSLayoutAttributeCenterX}, {"centerY", NSLayoutAttributeCenterY},
    };
    for (const auto &[n, a] : kNames)
        if (name == n) {
            ok = true;
            return a;
        }
    ok = false;
    return NSLayoutAttributeNotAnAttribute;
}

} // namespace

NSNib::NSNib(std::string contents, NSString nibName) : contents_(std::move(contents)), name_(std::move(nibName)) {}

namespace {

// Why a nib that is not there is not valid: what was looked for, and where.
std::string NoSuchNib(const NSString &nibName, const std::string &where) {
    // A nil name contributes nothing, so the message then begins directly with ".nib".
    return (nibName.isNil() ? std::string() : std::string(nibName.UTF8String())) + ".nib: no such nib in " + where;
}

} // namespace

std::shared_ptr<NSNib> NSNib::nibWithNibNamedInFolder(const NSString &nibName, const std::string &folder) {
    std::string name = nibName.isNil() ? std::string() : nibName.UTF8String();
    // A stream that fails to open leaves the contents empty; readability is decided below.
    std::ifstream in(folder + "/" + name + ".nib", std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    auto nib = std::make_shared<NSNib>(ss.str(), nibName);
    // An empty name, or one holding a slash, marks the nib unreadable, so a name cannot reach
    // outside the folder. The reason is stored now and reported when instantiation is attempted.
    nib->readable_ = !name.empty() && name.find('/') == std::string::npos && static_cast<bool>(in);
    if (!nib->readable_) nib->error_ = NoSuchNib(nibName, folder);
    return nib;
}

std::shared_ptr<NSNib> NSNib::nibWithNibNamedBundle(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle) {
    auto b = bundle ? bundle : NSBundle::mainBundle();
    // A nil bundle, or a nil or empty name, leaves the path nil without asking the bundle.
    NSString path = (b && !nibName.isNil() && nibName.length()) ? b->pathForResourceOfType(nibName, "nib") : NSString();
    if (path.isNil()) {
        auto nib = std::make_shared<NSNib>(std::string(), nibName);
        nib->readable_ = NO;
        nib->error_ = NoSuchNib(nibName, b ? std::string(b->resourcePath().UTF8String()) : std::string("no bundle"));
        return nib;
    }
    std::string file = path.UTF8String();
    std::size_t slash = file.find_last_of('/');
    // Goes back through nibWithNibNamedInFolder with the found file's directory, so the same name
    // checks apply. A path without a slash uses the current directory.
    return nibWithNibNamedInFolder(nibName, slash == std::string::npos ? std::string(".") : file.substr(0, slash));
}

BOOL NSBundleLoadNibNamedOwnerTopLevelObjects(const std::shared_ptr<NSBundle> &bundle, const NSString &nibName,
                                              const std::shared_ptr<NSObject> &owner,
                                              std::vector<std::shared_ptr<NSObject>> *topLevelObjects) {
    // Builds a fresh NSNib on each call, so the file is read and parsed every time.
    return NSNib::nibWithNibNamedBundle(nibName, bundle)->instantiateWithOwnerTopLevelObjects(owner, topLevelObjects);
}

void NSNib::setErrorSink(ErrorSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}

BOOL NSNib::instantiateWithOwnerTopLevelObjects(const std::shared_ptr<NSObject> &owner,
                                                std::vector<std::shared_ptr<NSObject>> *topLevelObjects) {
    using namespace corvex::nib;
    std::string nibName = (name_.isNil() ? std::string("(unnamed)") : std::string(name_.UTF8String())) + ".nib";
    const std::string unread = error_;  // an invalid nib's reason, given when it was made
    // Clearing here means a successful instantiation leaves no stale message, while an unreadable
    // nib still reports the reason recorded when it was loaded.
    error_.clear();
    std::vector<std::pair<NSObject *, std::string>> outletsSet;  // undone on failure
    // Sets each recorded outlet back to nil, records the message, logs it and passes it to the
    // sink. It returns NO so each step can end with return fail(...).
    auto fail = [&](std::string message) {
        for (auto &[object, key] : outletsSet) object->setValueForKey(nullptr, key);
        error_ = std::move(message);
        NSLog("nib: %s", error_.c_str());
        ErrorSink sink;
        {
            std::lock_guard<std::mutex> lock(g_sinkLock);
            sink = g_sink;
        }
        if (sink) sink(error_);
        return NO;
    };
    if (!readable_) return fail(unread);

    Document doc;
    std::string error;
    if (!Parse(contents_, nibName, doc, error)) return fail(error);

    Registry &registry = Registry::shared();
    // made is indexed like doc.objects; later steps rely on this to resolve ids and parent
    // indices.
    std::vector<std::shared_ptr<NSObject>> made(doc.objects.size());
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        const ObjectNode &node = doc.objects[i];
        const ClassInfo *info = registry.find(node.className);
        if (!info)
            return fail(Where(doc, node.line) + "no class is registered under the name \"" + node.className + "\"");
        // A base that nobody registered would hide its attributes.
        std::size_t steps = 0;
        // Checks every base in the chain, up to 64 hops, before the object is made, and stops at a
        // class with an empty base.
        for (const ClassInfo *c = info; c && !c->base.empty() && steps < 64; ++steps) {
            const ClassInfo *base = registry.find(c->base);
            if (!base)
                return fail(Where(doc, node.line) + "the class \"" + c->name + "\" names the base \"" + c->base +
                            "\", which is not registered");
            c = base;
        }
        if (!info->make) return fail(Where(doc, node.line) + "the class \"" + node.className + "\" cannot be made by a nib");
        made[i] = info->make();
        if (!made[i]) return fail(Where(doc, node.line) + "the class \"" + node.className + "\" made no object");
        // A node written as a view must yield an NSView, because the child-attaching pass below
        // casts it to one.
        if (node.isView && !std::dynamic_pointer_cast<NSView>(made[i]))
            return fail(Where(doc, node.line) + "\"" + node.className + "\" is not a view; use <object>");
        // Attributes are applied in document order on the freshly made object, before any child is
        // attached. The first unknown key or rejected value aborts the whole load.
        for (const Attribute &a : node.attributes) {
            const auto *setter = registry.attribute(node.className, a.key);
            if (!setter)
                return fail(Where(doc, a.line) + "the class \"" + node.className + "\" has no attribute \"" + a.key + "\"");
            if (!(*setter)(*made[i], a.value))
                return fail(Where(doc, a.line) + "\"" + a.value + "\" is not a value for the attribute \"" + a.key +
                            "\" of " + node.className);
        }
    }
    // The view trees, each child after its parent's attributes.
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        const ObjectNode &node = doc.objects[i];
        // Nodes with a negative parent are top-level and are attached to nothing.
        if (node.parent < 0) continue;
        auto child = std::static_pointer_cast<NSView>(std::dynamic_pointer_cast<NSView>(made[i]));
        // A registered child adder on the parent's class takes precedence; without one, the child
        // becomes a plain subview.
        if (const auto *adder = registry.childAdder(doc.objects[node.parent].className))
            (*adder)(*made[node.parent], child);
        else
            std::dynamic_pointer_cast<NSView>(made[node.parent])->addSubview(child);
    }
    auto object = [&](const std::string &id) -> std::shared_ptr<NSObject> {
        // The reserved owner id resolves to the owner passed in, which may be nil; an unknown id
        // resolves to nil.
        if (id == kOwnerId) return owner;
        int i = doc.find(id);
        return i < 0 ? nullptr : made[i];
    };
    auto describe = [&](const std::string &id) {
        if (id == kOwnerId) return std::string("the owner (") + (owner ? owner->className() : "nil") + ")";
        return "\"" + id + "\" (" + doc.objects[doc.find(id)].className + ")";
    };
    for (const ConstraintNode &c : doc.constraints) {
        bool ok1 = false, ok2 = true;
        NSLayoutAttribute a1 = AttributeByName(c.firstAttribute, ok1);
        NSLayoutAttribute a2 = NSLayoutAttributeNotAnAttribute;
        if (!c.second.empty()) a2 = AttributeByName(c.secondAttribute, ok2);
        // Reports whichever name failed; the second name is looked up only when the constraint has
        // a second item.
        if (!ok1 || !ok2)
            return fail(Where(doc, c.line) + "unknown layout attribute \"" + (ok1 ? c.secondAttribute : c.firstAttribute) + "\"");
        NSLayoutRelation relation = NSLayoutRelationEqual;
        // Only the exact texts "equal", "lessThanOrEqual" and "greaterThanOrEqual" are accepted;
        // any other text fails the load.
        if (c.relation == "lessThanOrEqual")
            relation = NSLayoutRelationLessThanOrEqual;
        else if (c.relation == "greaterThanOrEqual")
            relation = NSLayoutRelationGreaterThanOrEqual;
        else if (c.relation != "equal")
            return fail(Where(doc, c.line) + "unknown relation \"" + c.relation + "\"");
        auto constraint = NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
            object(c.first), a1, relation, c.second.empty() ? nullptr : object(c.second), a2, c.multiplier, c.constant);
        if (!c.identifier.empty()) constraint->setIdentifier(NSString::stringWithUTF8(c.identifier));
        // The constraint is added straight to the view named by its "in" id, not placed by
        // setActive's common-ancestor search.
        std::dynamic_pointer_cast<NSView>(object(c.in))->addConstraint(constraint);
    }
    for (const Connection &c : doc.connections) {
        auto source = object(c.source);
        auto destination = object(c.destination);
        // A source that resolves to nil is reported with the message about a missing owner.
        if (!source) return fail(Where(doc, c.line) + "the nib was given no owner");
        if (c.kind == Connection::Kind::Outlet) {
            if (!source->setValueForKey(destination, c.name))
                return fail(Where(doc, c.line) + describe(c.source) + " has no outlet \"" + c.name + "\" that takes " +
                            (destination ? describe(c.destination) : std::string("nil")));
            // Only outlets are recorded for rollback; a later failure sets each of them back to
            // nil.
            outletsSet.emplace_back(source.get(), c.name);
        } else {
            auto control = std::dynamic_pointer_cast<NSControl>(source);
            if (!control) return fail(Where(doc, c.line) + describe(c.source) + " is not a control and sends no action");
            // The destination must answer the selector now, at load time, rather than when the
            // control first sends the action.
            if (!destination || !destination->respondsToSelector(c.name))
                return fail(Where(doc, c.line) + describe(c.destination) + " does not answer the action \"" + c.name + "\"");
            control->setTarget(destination);
            control->setAction(c.name);
        }
    }
    // awakeFromNib runs only after all objects, constraints and connections exist. It goes in
    // document order, with the owner last.
    for (const auto &m : made)
        if (auto responder = std::dynamic_pointer_cast<NSResponder>(m)) responder->awakeFromNib();
    if (auto responder = std::dynamic_pointer_cast<NSResponder>(owner)) responder->awakeFromNib();
    if (topLevelObjects) {
        // The caller's vector is replaced rather than appended to, and only on success;
        // doc.topLevel holds indices into made.
        topLevelObjects->clear();
        for (int i : doc.topLevel) topLevelObjects->push_back(made[i]);
    }
    return YES;
}
