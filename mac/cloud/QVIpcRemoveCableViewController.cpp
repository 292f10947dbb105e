#include "mac/cloud/QVIpcRemoveCableViewController.h"

#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTools.h"

QVIpcRemoveCableViewController::QVIpcRemoveCableViewController(const NSString &nibName,
                                                               const std::shared_ptr<NSBundle> &bundle)
    : QVIpcViewController(nibName, bundle)
{
}

std::shared_ptr<QVIpcRemoveCableViewController>
QVIpcRemoveCableViewController::initWithDefaultNibWithBundle(const std::shared_ptr<NSBundle> &bundle)
{
    return std::make_shared<QVIpcRemoveCableViewController>("Remove Cable", bundle);
}

void QVIpcRemoveCableViewController::oneTimeInit()
{
    QVIpcTools::setAllTextOfViewInDefaultTextColor(view());
    ZovTools::setTextFieldTextColor(_labelTitle.lock(), ZovTools::colorWithRedGreenBlue(33, 165, 221));
    if (auto cover = _coverView.lock()) {
        cover->setBackgroundColor(NSColor::whiteColor());
        cover->setDrawsBackground(YES);
        cover->setNeedsDisplay(YES);
    }
}

void QVIpcRemoveCableViewController::removeViewFromSuperview()
{
    if (_hdlThreadCheckCameraConnection) {
        _hdlThreadCheckCameraConnection->cancel();
        _hdlThreadCheckCameraConnection = nullptr;
    }
    QVIpcViewController::removeViewFromSuperview();
}

void QVIpcRemoveCableViewController::actionNext(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Next");
}

void QVIpcRemoveCableViewController::actionPrev(const std::shared_ptr<NSObject> &)
{
    sendMessageToDelegate("QVIpcRemoveCableViewMsg_Prev");
}
