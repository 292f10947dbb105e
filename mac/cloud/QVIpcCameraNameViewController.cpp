// Page 9: the camera name (never shown).
#include "mac/cloud/QVIpcCameraNameViewController.h"

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSWindow.h"

QVIpcCameraNameViewController::QVIpcCameraNameViewController(const NSString &nibName,
                                                             const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle)
{
}

std::shared_ptr<QVIpcCameraNameViewController>
QVIpcCameraNameViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    // The nib is named "Camera Name"; the bundle is handed on unchanged.
    return std::make_shared<QVIpcCameraNameViewController>("Camera Name", bundle);
}

// Lengths are NSString lengths. The empty name is accepted so that the field can be cleared, and
// controlTextDidChange then disables Next. For example, "Cam 1" passes, " Cam" and "\tCam" fail on
// their first character, and a 17-character name fails on its length.
BOOL QVIpcCameraNameViewController::isAcceptableName(const NSString &name)
{
    if (name.length() == 0) return YES;
    const unichar first = name.characterAtIndex(0);
    return first != u' ' && first != u'\t' && name.length() <= 16;
}

void QVIpcCameraNameViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVViewController::addViewToSuperview(superview);
    if (!view()) return;
    // The page as an NSObject, given to both buttons as the target of their actions.
    auto holder = std::static_pointer_cast<NSObject>(shared_from_this());
    // The buttons are wired and the waiting popup is made only on the first show; later shows skip
    // this block.
    if (!_isAddSubviewBefore) {
        _isAddSubviewBefore = YES;
        if (auto next = _buttonNext.lock()) {
            next->setActionWithObject("actionNextClicked:", holder);
            next->setImageNameMouseInMouseOutDisabledClicked("next_in", "next_out", "next_press", "next_press");
        }
        if (auto prev = _buttonPrev.lock()) {
            prev->setActionWithObject("actionPrevClicked:", holder);
            prev->setImageNameMouseInMouseOutDisabledClicked("back_in", "back_out", "back_out", "back_press");
        }
        _waitViewController = QVIpcWaitingPopupViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    }
    sendMessageToDelegate("IP");
    sendMessageToDelegate("Merivane");
    // Each show starts from the default name "IPCamera" as the last accepted name.
    _lastCameraName = "IPCamera";
    if (auto field = _inputCameraName.lock())
        if (auto window = field->window()) window->makeFirstResponder(field);
    _shouldBlockEnterUp = NO;
}

void QVIpcCameraNameViewController::removeViewFromSuperview()
{
    // The waiting popup is taken off only while its view is in a superview.
    if (_waitViewController) {
        auto v = _waitViewController->view();
        if (v && v->superview()) _waitViewController->removeViewFromSuperview();
    }
    QVViewController::removeViewFromSuperview();
}

void QVIpcCameraNameViewController::setMerivaneConf(const std::shared_ptr<QVMerivaneConfig> &config)
{
    _merivaneConf = config;
    if (!config) return;
    // A config without a name takes the page's last accepted name. A config with a name overwrites
    // the page's name and the field's text.
    if (config->cameraName().length() == 0) {
        config->setCameraName(_lastCameraName);
    } else {
        _lastCameraName = config->cameraName();
        if (auto field = _inputCameraName.lock()) field->setStringValue(_lastCameraName);
    }
}

void QVIpcCameraNameViewController::controlTextDidChange(const NSNotificationRef &)
{
    auto field = _inputCameraName.lock();
    if (!field) return;
    const NSString typed = field->stringValue();
    // A refused text puts the last accepted name back into the field, so the field never keeps a
    // name the rule refuses. For example, typing a 17th character leaves both the field and the
    // config at the 16-character name.
    if (isAcceptableName(typed))
        _lastCameraName = typed;
    else
        field->setStringValue(_lastCameraName);
    // Next follows the last accepted name, not the typed text, so a cleared field disables it.
    if (auto next = _buttonNext.lock()) next->setEnabled(_lastCameraName.length() > 0);
    if (_merivaneConf) _merivaneConf->setCameraName(_lastCameraName);
}

void QVIpcCameraNameViewController::actionNextClicked(const std::shared_ptr<NSObject> &)
{
    _shouldBlockEnterUp = NO;
    // The field's text goes into the config only when the config still has no name; otherwise the
    // config keeps the name that controlTextDidChange gave it.
    if (_merivaneConf && _merivaneConf->cameraName().length() == 0)
        if (auto field = _inputCameraName.lock()) _merivaneConf->setCameraName(field->stringValue());
    sendMessageToDelegate("Next");
}

void QVIpcCameraNameViewController::actionPrevClicked(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

void QVIpcCameraNameViewController::enterPressed()
{
    // While the flag is set, one Enter is swallowed and the flag is cleared; otherwise Enter acts
    // as a click on Next. Showing the page and clicking Next both clear the flag.
    if (_shouldBlockEnterUp) {
        _shouldBlockEnterUp = NO;
        return;
    }
    if (auto next = _buttonNext.lock()) next->simulateClick();
}
