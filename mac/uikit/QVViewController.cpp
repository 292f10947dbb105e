/*
 * Implements the page controllers. QVViewController adds and removes its nib view, runs localize
 * and oneTimeInit on the first add only, and forwards text messages to a weak delegate.
 * QVIpcViewController also makes itself its ZovView's delegate and first responder on each add,
 * sorts key-downs into hooks, and turns block, unblock and alert requests into delegate messages
 * sent on the main thread.
 */
#include "mac/uikit/QVViewController.h"

#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/ZovUIKitNibClasses.h"

// The default bodies do nothing, so a delegate need only override the messages it uses.
void QVViewControllerDelegate::informToSuperviewWithMessageFromSender(const NSString &, const std::shared_ptr<NSObject> &) {}
void QVViewControllerDelegate::informToSuperviewWithMessageWithObjectFromSender(const NSString &,
                                                                               const std::shared_ptr<NSObject> &,
                                                                               const std::shared_ptr<NSObject> &)
{
}

QVViewController::QVViewController(const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : NSViewController(nibName, bundle)
{
    // The nibs name the kit's classes.
    ZovUIKitRegisterNibClasses();
}

QVViewControllerRef QVViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &)
{
    return nullptr;
}

void QVViewController::addViewToSuperview(const NSViewRef &superview)
{
    NSViewRef v = view();
    if (!v || !superview) return;
    superview->addSubview(v);
    // The flag is set only after localize and oneTimeInit run. Adding the view again after a
    // removal re-attaches it without repeating them.
    if (!_QVViewController_isAddedSubViewBefore) {
        localize(shared_from_this());
        oneTimeInit();
        _QVViewController_isAddedSubViewBefore = YES;
    }
}

void QVViewController::removeViewFromSuperview()
{
    // Returns before calling view() when nothing was loaded, so removing a page that was never
    // shown does nothing.
    if (!isViewLoaded()) return;
    NSViewRef v = view();
    if (v && v->superview()) v->removeFromSuperview();
}

void QVViewController::smartLocalize(const std::shared_ptr<NSObject> &)
{
    NSViewRef v = view();
    if (!v) return;
    for (const NSViewRef &subview : v->subviews()) {
        // Only direct subviews are changed; text inside nested views stays as it is. The current
        // string is used as the key, so a second call looks up text that is already translated.
        if (auto button = std::dynamic_pointer_cast<NSButton>(subview))
            button->setTitle(zov::Localized(button->title()));
        else if (auto field = std::dynamic_pointer_cast<NSTextField>(subview))
            field->setStringValue(zov::Localized(field->stringValue()));
    }
}

void QVViewController::sendMessageToDelegate(const NSString &message)
{
    auto delegate = delegate_.lock();
    // Both checks are needed: respondsToSelector tests the Objective-C style name, and the
    // dynamic_cast reaches the C++ method. If either fails, the message is dropped silently.
    if (!delegate || !delegate->respondsToSelector("informToSuperviewWithMessage:fromSender:")) return;
    if (auto *d = dynamic_cast<QVViewControllerDelegate *>(delegate.get()))
        d->informToSuperviewWithMessageFromSender(message, shared_from_this());
}

void QVViewController::sendMessageToDelegateWithObject(const NSString &message, const std::shared_ptr<NSObject> &object)
{
    auto delegate = delegate_.lock();
    if (!delegate || !delegate->respondsToSelector("informToSuperviewWithMessage:withObject:fromSender:")) return;
    if (auto *d = dynamic_cast<QVViewControllerDelegate *>(delegate.get()))
        d->informToSuperviewWithMessageWithObjectFromSender(message, object, shared_from_this());
}

void QVViewController::setViewFrame(NSRect frame)
{
    if (NSViewRef v = view()) v->setFrame(frame);
}

ZovViewRef QVIpcViewController::zovView()
{
    return std::dynamic_pointer_cast<ZovView>(view());
}

void QVIpcViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVViewController::addViewToSuperview(superview);
    ZovViewRef root = zovView();
    // The focus steps run only when the root is a ZovView inside a parent. A nib without a ZovView
    // root is still added, but gets no key handling.
    if (!root || !root->superview()) return;
    root->setDelegate(shared_from_this());
    root->setAcceptsFirstResonder(YES);
    if (NSWindowRef window = root->window()) window->makeFirstResponder(root);
}

BOOL QVIpcViewController::handleKeyDownAtViewEvent(const ZovViewRef &, const NSEventRef &event)
{
    // Repeats are tested before the characters, so holding Return goes to handleRepeateKeyDown
    // rather than handleReturnKeyDown.
    if (event->isARepeat()) return handleRepeateKeyDown(event);
    const NSString characters = event->characters();
    if (characters.length() == 0) return handleOtherKeyDown(event);
    const unichar c = characters.characterAtIndex(0);
    if (ZovTools::keyIsReturnKey(c)) return handleReturnKeyDown(event);
    if (ZovTools::keyIsEscapeKey(c)) return handleEscapeKeyDown(event);
    return handleOtherKeyDown(event);
}

void QVIpcViewController::blockView(const std::shared_ptr<NSObject> &object)
{
    if (!zov::IsMainThread()) {
        auto me = self<QVIpcViewController>();
        // The lambda holds a shared pointer, which keeps the controller alive until the main queue
        // runs it. The call then re-enters on the main thread.
        zov::DispatchMain([me, object] { me->blockView(object); });
        return;
    }
    sendMessageToDelegateWithObject("QVIpcViewMessage_Block", object);
}

void QVIpcViewController::unblockView()
{
    if (!zov::IsMainThread()) {
        auto me = self<QVIpcViewController>();
        zov::DispatchMain([me] { me->unblockView(); });
        return;
    }
    sendMessageToDelegateWithObject("QVIpcViewMessage_UnBlock", nullptr);
}

namespace {

// The three texts as one object for the message.
class TextTriple : public NSObject {
public:
    TextTriple(NSString a, NSString b, NSString c) : texts{std::move(a), std::move(b), std::move(c)} {}
    const char *className() const override { return "NSArray"; }
    NSArray<NSString> texts;
};

} // namespace

void QVIpcViewController::showAlertWithTitleMessageButton(const NSString &title, const NSString &message,
                                                          const NSString &button)
{
    if (!zov::IsMainThread()) {
        auto me = self<QVIpcViewController>();
        zov::DispatchMain([me, title, message, button] { me->showAlertWithTitleMessageButton(title, message, button); });
        return;
    }
    // Checked on the main thread after the hop: if any of the three texts is nil, the alert is
    // dropped and no message is sent.
    if (title.isNil() || message.isNil() || button.isNil()) return;
    sendMessageToDelegateWithObject("QVIpcViewMessage_Alert", std::make_shared<TextTriple>(title, message, button));
}
