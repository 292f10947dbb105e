/*
 * Drives the last wizard page for a camera that has no internet or whose user declined the cloud
 * account, on top of QVIpcFinalViewController with this page's message set. The base page calls
 * the overridden hooks: the one-time init wires the web and support links, each show applies the
 * no-internet layout, and after the shortcut check box the camera's web address is rebuilt from
 * the device record. Both layouts go through _applyLayout, which turns a key stem into the
 * localized title, text and button and hides the cloud-only parts when the cloud was declined. A
 * finished rename restores the record's name and address.
 */
#include "mac/cloud/QVIpcFinalWithoutInternetViewController.h"

#include <string>

#include "mac/platform/NSURL.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/ZovTools.h"

namespace {
// The message names the base page sends to its delegate; _renameEnded uses the unblock one
// directly.
const QVIpcFinalMessages kMessages{"QVIpcFinalWithoutInternetViewMsg_DevInfo",
                                   "QVIpcFinalWithoutInternetViewMsg_Block",
                                   "QVIpcFinalWithoutInternetViewMsg_UnBlock",
                                   "QVIpcFinalWithoutInternetViewMsg_PrevToConn"};
} // namespace

QVIpcFinalWithoutInternetViewController::QVIpcFinalWithoutInternetViewController(
    const NSString &nibName, const std::shared_ptr<NSBundle> &bundle)
    : QVIpcFinalViewController(nibName, bundle, kMessages)
{
}

std::shared_ptr<QVIpcFinalWithoutInternetViewController>
QVIpcFinalWithoutInternetViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcFinalWithoutInternetViewController>("Final No Internet", bundle);
}

void QVIpcFinalWithoutInternetViewController::finalOneTimeInit()
{
    // The page itself is the target of every link action set below.
    auto page = self<QVIpcFinalWithoutInternetViewController>();
    if (auto web = _linkToWeb.lock()) {
        ZovTools::setTextFieldTextColor(web, ZovTools::colorWithRedGreenBlue(33, 165, 221));
        web->setActionWithObject("actionOpenWeb:", page);
    }
    // Both support links get the same action, and their own text is emptied so only the sentence
    // in the label beneath them is read.
    for (const auto &support : {_linkTechnicalSupport01.lock(), _linkTechnicalSupport02.lock()}) {
        if (!support) continue;
        support->setActionWithObject("actionOpenTechnicalSupport:", page);
        support->setStringValue("");
    }
    if (auto label = _labelTechnicalSupport.lock()) {
        // Builds the support sentence from a plain text part and a link part, both localized.
        auto text = QVIpcFinalLinkSentence(ZovTools::localize("Technical support_Text"),
                                           ZovTools::localize("Technical support_Link"));
        label->setAttributedStringValue(text);
    }
}

void QVIpcFinalWithoutInternetViewController::_showWebAddress()
{
    const QVKeslDeviceInfoRef info = deviceRecord();
    // With no device record the address is nil, so actionOpenWeb then does nothing.
    _webAddress = info ? QVIpcCameraWebAddress(info->deviceIp(), info->deviceWebPort()) : NSString();
    // A nil address shows as an empty link, so an address from an earlier record never stays on
    // screen.
    if (auto web = _linkToWeb.lock()) web->setStringValue(_webAddress.isNil() ? NSString("") : _webAddress);
}

void QVIpcFinalWithoutInternetViewController::finalShowAfterName()
{
    // Every show starts from the no-internet layout, so a declined-cloud layout from an earlier
    // show does not carry over.
    setUIAsInternetFailed();
    ZovTools::setTextFieldTextColor(labelTitle(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
}

// The stem forms the localization keys: "No Internet" gives "No Internet_Title", "No
// Internet_Text" and "No Internet_Button".
void QVIpcFinalWithoutInternetViewController::_applyLayout(const char *stem, BOOL cloudDeclined)
{
    const std::string key = stem;
    if (auto title = labelTitle()) {
        title->setStringValue(ZovTools::localize(NSString::stringWithUTF8(key + "_Title")));
        ZovTools::setTextFieldTextColor(title, ZovTools::colorWithRedGreenBlue(33, 165, 221));
    }
    if (auto text = _labelText.lock()) {
        text->setStringValue(ZovTools::localize(NSString::stringWithUTF8(key + "_Text")));
        ZovTools::setTextFieldTextColor(text, ZovTools::colorWithRedGreenBlue(38, 38, 38));
    }
    if (auto finish = buttonFinish()) finish->setTitle(ZovTools::localize(NSString::stringWithUTF8(key + "_Button")));
    if (auto box = checkboxShortcut()) {
        // The box is unchecked before it is hidden, so a hidden box never reports a checked state;
        // when shown again it is left as it was.
        if (cloudDeclined) box->setChecked(NO);
        box->setHidden(cloudDeclined);
    }
    for (const auto &view : std::initializer_list<NSViewRef>{_labelShortcut.lock(), _labelTechnicalSupport.lock(),
                                                             _linkTechnicalSupport01.lock(),
                                                             _linkTechnicalSupport02.lock()})
        if (view) view->setHidden(cloudDeclined);
}

void QVIpcFinalWithoutInternetViewController::setUIAsInternetFailed() { _applyLayout("No Internet", NO); }

void QVIpcFinalWithoutInternetViewController::setUIAsDoNotWantMerivane() { _applyLayout("Do Not Want Merivane", YES); }

void QVIpcFinalWithoutInternetViewController::actionOpenWeb(const std::shared_ptr<NSObject> &)
{
    // Only the address made from a valid record, never a leftover text.
    if (_webAddress.isNil()) return;
    NSWorkspace::sharedWorkspace()->openURL(NSURL::URLWithString(_webAddress));
}

void QVIpcFinalWithoutInternetViewController::actionOpenTechnicalSupport(const std::shared_ptr<NSObject> &)
{
    // The support site's address is itself the localized value of that key.
    ZovTools::openWebSite(ZovTools::localize("VELMORA Technical Support website"));
}

void QVIpcFinalWithoutInternetViewController::_renameEnded(BOOL ok)
{
    // The editor is closed and the hub unblocked before anything else, so the steps below run with
    // the page editable again.
    actionCancelEditCameraName(nullptr);
    sendMessageToDelegate(kMessages.unblock);
    const QVKeslDeviceInfoRef info = deviceRecord();
    // The record's name is shown whatever was typed, so a rename that failed falls back to the
    // stored name.
    const NSString name = info ? info->deviceName() : NSString("");
    if (auto input = inputCameraName()) input->setStringValue(name);
    // The name check will revert later invalid input to this name.
    cameraNameCheck()->setLastLegalString(name);
    _setLabelCameraName(name);
    _showWebAddress();
    // A lost device is reported last, after the page already shows the record's data.
    if (!ok) sendMessageToDelegate("QVIpcViewGeneralMsg_DevLost");
}

void QVIpcFinalWithoutInternetViewController::finalEditStarted()
{
    if (auto input = inputCameraName()) input->setNextResponder(view());
}
