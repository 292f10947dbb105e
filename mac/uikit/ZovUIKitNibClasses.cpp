#include "mac/uikit/ZovUIKitNibClasses.h"

#include "mac/platform/appkit/NSNib.h"
#include "mac/uikit/QVAnimatedImageView.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVIpcTextField.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/ZovRoundedCornerView.h"
#include "mac/uikit/ZovView.h"

// A ZovView from a nib is reset in awakeFromNib: its owner sets its fill
// and first-responder flag, so the nib sets none.
CORVEX_NIB_CLASS(ZovView, NSView) {}
CORVEX_NIB_CLASS(QVImagedButton, NSImageView) {}
CORVEX_NIB_CLASS(QVIpcTrackedImagedButton, QVImagedButton) {}
CORVEX_NIB_CLASS(QVImagedCheckbox, NSImageView) {}
CORVEX_NIB_CLASS(QVAnimatedImageView, NSImageView) {}
CORVEX_NIB_CLASS(QVLinkLabel, NSTextField) {}
CORVEX_NIB_CLASS(ZovRoundedCornerView, NSView)
{
    c.attribute("cornerRadius", &ZovRoundedCornerView::setCornerRadius);
}
CORVEX_NIB_CLASS(QVIpcTextField, NSTextField) {}
CORVEX_NIB_CLASS(QVIpcSecureTextField, NSSecureTextField) {}
CORVEX_NIB_CLASS(QVIpcScrollView, NSScrollView) {}
CORVEX_NIB_CLASS(QVIpcScroller, NSScroller) {}

void ZovUIKitRegisterNibClasses()
{
    // The registrations above run when this file is linked in; calling this
    // is what links it.
}
