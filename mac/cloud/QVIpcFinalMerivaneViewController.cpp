/*
 * Fills the shared final page with this page's message names and adds the portal link, laid over
 * its words in the tip sentence. The one-time hook wires the link to this page and styles the
 * sentence. Each show writes the stored email into its label, cut to the label's width. Both the
 * link and Finish open the portal.
 */
#include "mac/cloud/QVIpcFinalMerivaneViewController.h"

#include "mac/uikit/ZovTools.h"

namespace {
const QVIpcFinalMessages kMessages{"Merivane", "QVIpcFinalMerivaneViewMsg_Block", "QVIpcFinalMerivaneViewMsg_UnBlock",
                                   "QVIpcFinalMerivaneViewMsg_PreToConn"};
} // namespace

QVIpcFinalMerivaneViewController::QVIpcFinalMerivaneViewController(const NSString &nibName,
                                                                   const std::shared_ptr<NSBundle> &bundle)
    : QVIpcFinalViewController(nibName, bundle, kMessages)
{
}

std::shared_ptr<QVIpcFinalMerivaneViewController>
QVIpcFinalMerivaneViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcFinalMerivaneViewController>("Final Merivane", bundle);
}

void QVIpcFinalMerivaneViewController::finalOneTimeInit()
{
    if (auto portal = _linkMerivaneURL.lock())
        portal->setActionWithObject("actionOpenMerivane:", self<QVIpcFinalMerivaneViewController>());
    // Styles the link's words inside the tip and empties the link's own text. It reads both texts
    // as the nib set them, so it belongs in the one-time hook.
    QVIpcFinalLinkInSentence(_labelMerivaneTip.lock(), _linkMerivaneURL.lock());
}

void QVIpcFinalMerivaneViewController::finalShowAfterCheckbox()
{
    auto label = _labelEmail.lock();
    if (!label) return;
    label->setStringValue(ZovTools::stringCutShortWithWidthInFontNameSize(_email.isNil() ? NSString("") : _email,
                                                                          label->frame().size.width, "Helvetica", 14));
}

void QVIpcFinalMerivaneViewController::setLinksHiddenUnderOverlay(BOOL hidden)
{
    if (auto portal = _linkMerivaneURL.lock()) portal->setHidden(hidden);
}

void QVIpcFinalMerivaneViewController::actionOpenMerivane(const std::shared_ptr<NSObject> &) { QVIpcFinalOpenPortal(); }

void QVIpcFinalMerivaneViewController::actionLinkToReset(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcFinalMerivaneViewMsg_Reset");
}
