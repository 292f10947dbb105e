// NSViewController: a controller whose view comes from a nib of a bundle,
// loaded the first time the view is asked for (loadView), with the
// controller as the nib's owner: the nib connects the owner's "view" outlet.
// A nib that fails to load, or gives no view, leaves the view nil (and is
// tried again at the next ask); the nib's message goes to the log.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSResponder.h"
#include "mac/platform/appkit/NSView.h"
#include "mac/platform/objc_table.h"

class NSBundle;
class NSViewController;
using NSViewControllerRef = std::shared_ptr<NSViewController>;

class NSViewController : public NSResponder {
public:
    // initWithNibName:bundle: (a nil bundle is the main bundle). A nil nib
    // name loads no nib: a subclass sets its view in loadView.
    NSViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    NSViewController() : NSViewController(NSString(), nullptr) {}
    ~NSViewController() override;
    const char *className() const override { return "NSViewController"; }

    NSString nibName() const { return nibName_; }
    std::shared_ptr<NSBundle> nibBundle() const { return nibBundle_; }

    // The view, loaded on the first call.
    NSViewRef view();
    void setView(const NSViewRef &view);
    BOOL isViewLoaded() const { return view_ != nullptr; }
    // Loads the nib (the view outlet), then viewDidLoad when there is a view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void loadViewIfNeeded();

    std::shared_ptr<NSObject> representedObject() const { return representedObject_; }
    virtual void setRepresentedObject(const std::shared_ptr<NSObject> &object) { representedObject_ = object; }
    NSString title() const { return title_; }
    void setTitle(const NSString &title) { title_ = title; }

    CORVEX_OBJC(NSViewController, NSResponder, CORVEX_OUTLET("view", view_))

private:
    NSString nibName_;
    std::shared_ptr<NSBundle> nibBundle_;
    NSViewRef view_;
    std::shared_ptr<NSObject> representedObject_;
    NSString title_;
    std::vector<std::shared_ptr<NSObject>> topLevel_;
};
