// The plain subclasses that the nibs name: text field, secure text field,
// scroll view and scroller.
#pragma once

#include "mac/platform/appkit/NSScrollView.h"
#include "mac/platform/appkit/NSTextField.h"

// Text field subclass whose only change is that its selection hook passes the proposed range
// through.
class QVIpcTextField : public NSTextField {
public:
    using NSTextField::NSTextField;
    const char *className() const override { return "QVIpcTextField"; }
    // The proposed selection, unchanged.
    NSRange textViewWillChangeSelectionFromCharacterRangeToCharacterRange(const NSTextViewRef &, NSRange,
                                                                           NSRange proposed) override
    {
        // The current range is ignored: a move from {0,0} to {2,3} yields {2,3}.
        return proposed;
    }
};

class QVIpcSecureTextField : public NSSecureTextField {
public:
    using NSSecureTextField::NSSecureTextField;
    const char *className() const override { return "QVIpcSecureTextField"; }
    // The empty body means a selection change in the secure field does nothing here.
    void textViewDidChangeSelection(const NSNotificationRef &) override {}
};

class QVIpcScrollView : public NSScrollView {
public:
    using NSScrollView::NSScrollView;
    const char *className() const override { return "QVIpcScrollView"; }
};

// As with QVIpcScrollView, only the reported class name differs from the base.
class QVIpcScroller : public NSScroller {
public:
    using NSScroller::NSScroller;
    const char *className() const override { return "QVIpcScroller"; }
};
