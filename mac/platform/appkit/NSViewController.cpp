/*
 * Loads the view lazily from the controller's nib the first time view() or loadViewIfNeeded finds
 * it nil, with the controller as owner, and keeps the nib's top-level objects alive in topLevel_.
 */
#include "mac/platform/appkit/NSViewController.h"

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSNib.h"

NSViewController::NSViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : nibName_(nibName), nibBundle_(bundle ? bundle : NSBundle::mainBundle()) {}

NSViewController::~NSViewController() = default;

NSViewRef NSViewController::view() {
    if (!view_) loadView();
    return view_;
}

void NSViewController::setView(const NSViewRef &view) { view_ = view; }

void NSViewController::loadViewIfNeeded() {
    if (!view_) loadView();
}

void NSViewController::loadView() {
    if (nibName_.isNil() || nibName_.length() == 0) return;
    auto nib = NSNib::nibWithNibNamedBundle(nibName_, nibBundle_);
    std::vector<std::shared_ptr<NSObject>> objects;
    if (!nib->instantiateWithOwnerTopLevelObjects(shared_from_this(), &objects)) {
        view_.reset();
        return;
    }
    topLevel_ = std::move(objects);
    // viewDidLoad runs only when the nib set view_; otherwise each later view() call loads the nib
    // again.
    if (view_) viewDidLoad();
}
