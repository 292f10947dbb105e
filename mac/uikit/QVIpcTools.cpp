/*
 * Recolours only the text fields that sit directly in a view. The default variant passes dark grey
 * (38, 38, 38) through the same loop.
 */
#include "mac/uikit/QVIpcTools.h"

#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/ZovTools.h"

void QVIpcTools::setAllTextOfViewInFontColor(const NSViewRef &view, const NSColorRef &color)
{
    // A null view is ignored.
    if (!view) return;
    for (const NSViewRef &subview : view->subviews())
        if (auto field = std::dynamic_pointer_cast<NSTextField>(subview)) ZovTools::setTextFieldTextColor(field, color);
}

void QVIpcTools::setAllTextOfViewInDefaultTextColor(const NSViewRef &view)
{
    setAllTextOfViewInFontColor(view, ZovTools::colorWithRedGreenBlue(38, 38, 38));
}
