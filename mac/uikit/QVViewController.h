// The page base classes.
//
// QVViewController: a controller whose view comes from its class's nib; an
// unretained delegate that receives short text messages; adding the view to
// a parent and taking it away; a one-time set-up the first time the view is
// shown.
// QVIpcViewController: its root view is a ZovView; the controller becomes
// that view's delegate and the window's first responder whenever it is
// shown, and sorts key-downs into repeated, Return, Escape and other keys.
#pragma once

#include <memory>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSViewController.h"
#include "mac/uikit/ZovView.h"

class NSBundle;
class QVViewController;
using QVViewControllerRef = std::shared_ptr<QVViewController>;

// The delegate's protocol (both optional; "informToSuperviewWithMessage:
// fromSender:" and "informToSuperviewWithMessage:withObject:fromSender:").
class QVViewControllerDelegate {
public:
    virtual ~QVViewControllerDelegate() = default;
    virtual void informToSuperviewWithMessageFromSender(const NSString &message,
                                                        const std::shared_ptr<NSObject> &sender);
    virtual void informToSuperviewWithMessageWithObjectFromSender(const NSString &message,
                                                                  const std::shared_ptr<NSObject> &object,
                                                                  const std::shared_ptr<NSObject> &sender);
};

class QVViewController : public NSViewController {
public:
    // initWithNibName:bundle:
    QVViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle);
    const char *className() const override { return "QVViewController"; }

    // initWithDefaultNibWithBundle: the base class has no nib of its own:
    // nil. Each concrete class gives its own with its nib name.
    static QVViewControllerRef initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle);

    // Adds the view as the parent's topmost subview; the first time, also
    // localize and oneTimeInit. A nib that yields no view: nothing.
    virtual void addViewToSuperview(const NSViewRef &superview);
    virtual void removeViewFromSuperview();
    virtual void oneTimeInit() {}
    virtual void localize(const std::shared_ptr<NSObject> &) {}
    virtual void layoutViewWithNotificationSender(const std::shared_ptr<NSObject> &, const std::shared_ptr<NSObject> &) {}
    // smartLocalize: buttons' titles and text fields' values of the direct
    // subviews, read as keys of the strings table.
    void smartLocalize(const std::shared_ptr<NSObject> &object);

    // On the calling thread; dropped when the delegate is gone or does not
    // answer the method.
    void sendMessageToDelegate(const NSString &message);
    void sendMessageToDelegateWithObject(const NSString &message, const std::shared_ptr<NSObject> &object);

    void setViewFrame(NSRect frame);

    NSString identifier() const { return identifier_; }
    void setIdentifier(const NSString &identifier) { identifier_ = identifier; }
    // Not retained.
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject> &delegate) { delegate_ = delegate; }
    BOOL isAddedSubViewBefore() const { return _QVViewController_isAddedSubViewBefore; }

    // For the classes built on this one: the controller as a shared_ptr.
    template <class T>
    std::shared_ptr<T> self()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    std::weak_ptr<NSObject> delegate_;
    NSString identifier_;
    BOOL _QVViewController_isAddedSubViewBefore = NO;
};

class QVIpcViewController;
using QVIpcViewControllerRef = std::shared_ptr<QVIpcViewController>;

class QVIpcViewController : public QVViewController, public ZovViewDelegate {
public:
    QVIpcViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
        : QVViewController(nibName, bundle) {}
    const char *className() const override { return "QVIpcViewController"; }

    // The root view as the ZovView it must be (nil when the nib gave none).
    ZovViewRef zovView();

    // The base, then on every show: the controller becomes the root view's
    // delegate, the view accepts first responder and becomes it.
    void addViewToSuperview(const NSViewRef &superview) override;

    // Sorts the key: repeat, Return (3, 10, 13), Escape (27), other; an
    // event without characters is another key. The hook's answer says
    // whether the key was used.
    BOOL handleKeyDownAtViewEvent(const ZovViewRef &view, const NSEventRef &event) override;
    virtual BOOL handleReturnKeyDown(const NSEventRef &) { return NO; }
    virtual BOOL handleEscapeKeyDown(const NSEventRef &) { return NO; }
    virtual BOOL handleOtherKeyDown(const NSEventRef &) { return NO; }
    virtual BOOL handleRepeateKeyDown(const NSEventRef &) { return NO; }

    // Each moves itself to the main queue when called elsewhere, then sends
    // "QVIpcViewMessage_Block" / "_UnBlock" / "_Alert" with its object.
    virtual void blockView(const std::shared_ptr<NSObject> &object);
    void unblockView();
    void showAlertWithTitleMessageButton(const NSString &title, const NSString &message, const NSString &button);

    CORVEX_OBJC(QVIpcViewController, QVViewController, CORVEX_RESPONDS("handleKeyDownAtView:event:"))
};
