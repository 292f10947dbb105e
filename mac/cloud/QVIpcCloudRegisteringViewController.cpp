// Page 10: cloud registering (never shown).
#include "mac/cloud/QVIpcCloudRegisteringViewController.h"

#include <cstdint>
#include <limits>

#include "mac/cloud/QVIpcCloudAccountSteps.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/uikit/ZovMain.h"

// Only the base needs the nib name and bundle; the outlets and the per-show state are set later by
// addViewToSuperview.
QVIpcCloudRegisteringViewController::QVIpcCloudRegisteringViewController(const NSString &nibName,
                                                                         const std::shared_ptr<NSBundle> &bundle)
    : QVViewController(nibName, bundle)
{
}

std::shared_ptr<QVIpcCloudRegisteringViewController>
QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    // Built with make_shared, which is needed because addViewToSuperview and the worker call
    // shared_from_this, and that only works for an object owned by a shared_ptr.
    return std::make_shared<QVIpcCloudRegisteringViewController>("Cloud Registering", bundle);
}

// Each of the three setters locks _lock because the worker copies _config, _kesl and _targetIP
// under the same lock. A value set after the worker has taken its copy does not reach that run.
void QVIpcCloudRegisteringViewController::setConfig(const std::shared_ptr<QVMerivaneConfig> &config)
{
    std::lock_guard<std::mutex> hold(_lock);
    _config = config;
}

void QVIpcCloudRegisteringViewController::setKesl(const std::shared_ptr<QVKesl> &kesl)
{
    std::lock_guard<std::mutex> hold(_lock);
    _kesl = kesl;
}

void QVIpcCloudRegisteringViewController::setTargetIP(const NSString &ip)
{
    std::lock_guard<std::mutex> hold(_lock);
    _targetIP = ip;
}

namespace {

// The spinner turns until the page hides it.
constexpr std::uint64_t kSpinForever = std::numeric_limits<std::uint64_t>::max();

} // namespace

// The name is kept even when the background outlet is gone, so backgroundName() always reports the
// last state asked for.
void QVIpcCloudRegisteringViewController::_showBackground(const char *name, const NSImageRef &picture)
{
    _backgroundName = name;
    if (auto bg = _background.lock()) bg->setImage(picture);
}

void QVIpcCloudRegisteringViewController::_stopSpinner()
{
    if (auto spin = _imageCircle.lock()) spin->stopAnimate();
}

// Every show resets the page to its registering state and starts a new worker. The guarded block
// runs once per page, on the first show, and loads the four backgrounds that _showBackground and
// _showFailure use later.
void QVIpcCloudRegisteringViewController::addViewToSuperview(const NSViewRef &superview)
{
    QVViewController::addViewToSuperview(superview);
    // Without a view nothing is set up and no worker starts.
    if (!view()) return;
    if (!_isAddSubviewBefore) {
        _isAddSubviewBefore = YES;
        if (auto failed = _imageFailed.lock()) {
            failed->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 11, 1, 60);
            failed->setDelayTimeIndex(30, 0);
            failed->setDelayTimeIndex(30, 10);
        }
        if (auto retry = _buttonRetry.lock()) {
            // Retry's action goes to this page's actionRetryClick, which only sends "Prev" to the
            // delegate.
            retry->setActionWithObject("actionRetryClick:", std::static_pointer_cast<NSObject>(shared_from_this()));
            retry->setImageNameMouseInMouseOutDisabledClicked("retry_on", "retry_n", "retry_n", "retry_p");
        }
        if (auto spin = _imageCircle.lock())
            spin->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("Registering Spin_", "png", 12, 1, 80);
        _pictureRegistering = NSImage::imageNamed("Registering");
        _pictureBindedAlready = NSImage::imageNamed("Registration failed_2");
        _pictureAccountError = NSImage::imageNamed("Registration failed_1");
        _pictureMerivaneError = NSImage::imageNamed("Internet connection failed");
    }
    // A show after a failure brings the spinner back and hides the failure animation and Retry,
    // which undoes what _showFailure did.
    if (auto spin = _imageCircle.lock()) {
        spin->setHidden(NO);
        // A stop followed by a new run plays the new run.
        spin->stopAnimate();
        // kSpinForever as the count keeps the spinner turning until _showFailure or _stopSpinner
        // stops it.
        spin->runAnimateForTimes(kSpinForever);
    }
    if (auto failed = _imageFailed.lock()) {
        failed->stopAnimate();
        failed->setHidden(YES);
    }
    if (auto retry = _buttonRetry.lock()) retry->setHidden(YES);
    _showBackground("Registering", _pictureRegistering);
    // The three requests go out before the worker starts. The worker reads whatever setConfig,
    // setTargetIP and setKesl have stored by the time it takes its copies.
    sendMessageToDelegate("Merivane");
    sendMessageToDelegate("IP");
    sendMessageToDelegate("KESL");
    auto page = std::static_pointer_cast<QVIpcCloudRegisteringViewController>(shared_from_this());
    // The block holds a shared pointer, so the page lives at least until the worker returns. Each
    // show starts a new thread and stores it in _thread.
    _thread = NSThread::initWithBlock([page] { page->threadSendMerivaneConfig(); });
    _thread->start();
}

void QVIpcCloudRegisteringViewController::threadSendMerivaneConfig()
{
    NSThread::sleepForTimeInterval(0.01);
    std::shared_ptr<QVMerivaneConfig> config;
    std::shared_ptr<QVKesl> kesl;
    NSString ip;
    {
        std::lock_guard<std::mutex> hold(_lock);
        config = _config;
        kesl = _kesl;
        ip = _targetIP;
    }
    // The status stays kNoAnswer when config or kesl is missing, and then goes through
    // OutcomeOfRegistering like any other status.
    std::int32_t status = qvcloud::kNoAnswer;
    if (config && kesl) {
        // bindType 0 signs in to an existing account. Any other value runs RunNewAccount, which
        // also takes the username and the email.
        if (config->bindType() == 0) {
            status = qvcloud::RunExistingAccount(*kesl, ip, config->loginName(), config->password(),
                                                 config->cameraName());
        } else {
            // For a new account the email becomes the login name, so the stored config holds the
            // email as its login name whatever the outcome.
            config->setLoginName(config->Email());
            status = qvcloud::RunNewAccount(*kesl, ip, config->username(), config->Email(), config->password(),
                                            config->cameraName());
        }
    }
    // The bind type is read again here so the success message matches it: 0 leads to
    // "NextMerivane", and anything else (or no config) leads to "NextVerify".
    const BOOL existing = config && config->bindType() == 0;
    auto page = std::static_pointer_cast<QVIpcCloudRegisteringViewController>(shared_from_this());
    switch (qvcloud::OutcomeOfRegistering(status)) {
    case qvcloud::RegisteringOutcome::Success:
        // Success goes through sendMessageInMainThread, which calls straight through when already
        // on the main thread. Each failure always queues its setter on the main thread, because
        // the setter changes views.
        page->sendMessageInMainThread(existing ? "NextMerivane" : "NextVerify");
        break;
    case qvcloud::RegisteringOutcome::AccountError:
        zov::DispatchMain([page] { page->setAccountError(); });
        break;
    case qvcloud::RegisteringOutcome::BindedAlready:
        zov::DispatchMain([page] { page->setBindedAlready(); });
        break;
    case qvcloud::RegisteringOutcome::ServerError:
        zov::DispatchMain([page] { page->setMerivaneError(); });
        break;
    }
}

// This path is shared by the three failure setters. The spinner is hidden and stopped, the failure
// animation is shown and played once, Retry is shown, and then the failure's background and name
// are set.
void QVIpcCloudRegisteringViewController::_showFailure(const char *name, const NSImageRef &picture)
{
    if (auto spin = _imageCircle.lock()) {
        spin->setHidden(YES);
        // Nobody sees a hidden spinner turn.
        spin->stopAnimate();
    }
    if (auto failed = _imageFailed.lock()) {
        failed->setHidden(NO);
        failed->runAnimateForTimes(1);
    }
    if (auto retry = _buttonRetry.lock()) retry->setHidden(NO);
    _showBackground(name, picture);
}

void QVIpcCloudRegisteringViewController::setBindedAlready()
{
    _showFailure("Registration failed_2", _pictureBindedAlready);
}
void QVIpcCloudRegisteringViewController::setAccountError()
{
    _showFailure("Registration failed_1", _pictureAccountError);
}
void QVIpcCloudRegisteringViewController::setMerivaneError()
{
    _showFailure("Internet connection failed", _pictureMerivaneError);
}

void QVIpcCloudRegisteringViewController::removeViewFromSuperview()
{
    // The spinner is stopped before the base takes the view away.
    _stopSpinner();
    QVViewController::removeViewFromSuperview();
}

// On the main thread the delegate is called at once. From any other thread the call is queued on
// the main thread, with a shared pointer that keeps the page alive until the call runs.
void QVIpcCloudRegisteringViewController::sendMessageInMainThread(const NSString &message)
{
    if (zov::IsMainThread()) {
        sendMessageToDelegate(message);
        return;
    }
    auto page = std::static_pointer_cast<QVIpcCloudRegisteringViewController>(shared_from_this());
    zov::DispatchMain([page, message] { page->sendMessageToDelegate(message); });
}

// Retry only sends "Prev"; where that leads is decided by the delegate, not by this page.
void QVIpcCloudRegisteringViewController::actionRetryClick(const std::shared_ptr<NSObject> &) { sendMessageToDelegate("Prev"); }

void QVIpcCloudRegisteringViewController::enterPressed()
{
    auto retry = _buttonRetry.lock();
    // Enter clicks Retry only while Retry is visible, which after a show means only after a
    // failure; otherwise Enter does nothing here.
    if (retry && !retry->isHidden()) retry->simulateClick();
}
