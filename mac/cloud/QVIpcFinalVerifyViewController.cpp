/*
 * Fills the shared final page with this page's message names and two links, the portal and the
 * camera reset, each laid over its words in a tip sentence. The one-time hook colours the reset
 * tip, wires both links to this page and styles both sentences. The overlay hides both links.
 * Finish and the portal link open the portal, and the reset link sends its own message to the hub.
 */
#include "mac/cloud/QVIpcFinalVerifyViewController.h"

#include "mac/uikit/ZovTools.h"

namespace {
const QVIpcFinalMessages kMessages{"Merivane", "QVIpcFinalVerifyViewMsg_Block", "QVIpcFinalVerifyViewMsg_UnBlock",
                                   "QVIpcFinalVerifyViewMsg_PrevToConn"};
} // namespace

QVIpcFinalVerifyViewController::QVIpcFinalVerifyViewController(const NSString &nibName,
                                                               const std::shared_ptr<NSBundle> &bundle)
    : QVIpcFinalViewController(nibName, bundle, kMessages)
{
}

std::shared_ptr<QVIpcFinalVerifyViewController>
QVIpcFinalVerifyViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcFinalVerifyViewController>("Final Verify", bundle);
}

void QVIpcFinalVerifyViewController::finalOneTimeInit()
{
    // The colour is set before the reset sentence is styled, because the words around the link
    // take the sentence's own colour.
    ZovTools::setTextFieldTextColor(_labelResetTip.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    auto page = self<QVIpcFinalVerifyViewController>();
    if (auto reset = _linkResetCamera.lock()) reset->setActionWithObject("actionLinkToReset:", page);
    if (auto portal = _linkMerivaneURL.lock()) portal->setActionWithObject("actionOpenMerivane:", page);
    QVIpcFinalLinkInSentence(_labelMerivaneTip.lock(), _linkMerivaneURL.lock());
    QVIpcFinalLinkInSentence(_labelResetTip.lock(), _linkResetCamera.lock());
}

void QVIpcFinalVerifyViewController::setLinksHiddenUnderOverlay(BOOL hidden)
{
    if (auto reset = _linkResetCamera.lock()) reset->setHidden(hidden);
    if (auto portal = _linkMerivaneURL.lock()) portal->setHidden(hidden);
}

void QVIpcFinalVerifyViewController::actionOpenMerivane(const std::shared_ptr<NSObject> &) { QVIpcFinalOpenPortal(); }

void QVIpcFinalVerifyViewController::actionLinkToReset(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcFinalVerifyViewMsg_Reset");
}
