/*
 * Provides an editable text field with a drop-down list of items. Items come from items_ or, when
 * usesDataSource_ is set, from the data source. Clicking the arrow strip, or pressing Down while
 * editing, opens a borderless ListWindow below the field, whose ListView draws up to visibleItems_
 * rows starting at top_. While the list is open, a local event monitor sends key-downs through
 * listKey and closes the list on presses outside it, and notification observers close or move it
 * with the box's window. dismissPopUp removes the monitor, the observers and the window. Choosing
 * an item goes through selectAndNotify, which sets the text and tells the delegate.
 */
#include "mac/platform/appkit/NSComboBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSWindow.h"
#include "platform/loop/loop.h"

namespace {
// The width of the arrow strip at the right edge. buttonRect uses it for hit-testing, and textRect
// subtracts it from the text area.
constexpr CGFloat kButtonWidth = 18;

// The list's window never takes the keyboard: keys stay with the box.
class ListWindow : public NSWindow {
public:
    // The list window is borderless and never becomes key or main, so focus and typing stay in the
    // box's own window.
    ListWindow(NSRect content) : NSWindow(content, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO) {}
    BOOL canBecomeKeyWindow() const override { return NO; }
    BOOL canBecomeMainWindow() const override { return NO; }
};
} // namespace

// The rows of the open list, top down.
class NSComboBox::ListView : public NSView {
public:
    // The reference back to the box is weak because the box's popup_ owns the window that holds
    // this view; a strong reference would form a cycle.
    ListView(NSRect frame, const std::shared_ptr<NSComboBox> &box) : NSView(frame), box_(box) {}
    BOOL isFlipped() const override { return YES; }

    // y is measured from the top because the view is flipped, and the first point is the border.
    // For example, with itemHeight 18, top_ 3 and p.y 40, row = floor(39 / 18) = 2, so index 5,
    // provided it is within the item count and the visible rows. Otherwise the result is -1.
    NSInteger rowAt(NSPoint p) const {
        auto box = box_.lock();
        if (!box || p.y < 1) return -1;
        NSInteger row = static_cast<NSInteger>(std::floor((p.y - 1) / box->itemHeight()));
        NSInteger index = box->firstVisibleItem() + row;
        return index >= 0 && index < box->numberOfItems() && row < box->numberOfVisibleItems() ? index : -1;
    }

    // Rows start at y 1 and are inset by one point on each side, matching rowAt. Only rows that
    // exist and fit in numberOfVisibleItems are drawn.
    void drawRect(NSRect) override {
        auto box = box_.lock();
        NSRect b = bounds();
        NSColor::whiteColor()->setFill();
        NSRectFill(b);
        NSColor::colorWithCalibratedWhiteAlpha(0.6, 1)->setFill();
        NSFrameRect(b);
        if (!box) return;
        NSAttributes attrs;
        attrs[NSFontAttributeName] = box->font();
        NSInteger count = box->numberOfItems();
        for (NSInteger row = 0; row < box->numberOfVisibleItems(); ++row) {
            NSInteger index = box->firstVisibleItem() + row;
            if (index >= count) break;
            NSRect r = NSMakeRect(1, 1 + row * box->itemHeight(), NSWidth(b) - 2, box->itemHeight());
            // The lit row is the keyboard highlight, which can differ from the committed
            // selection.
            bool lit = index == box->highlightedItem();
            if (lit) {
                NSColor::selectedTextBackgroundColor()->setFill();
                NSRectFill(r);
            }
            attrs[NSForegroundColorAttributeName] = NSColor::controlTextColor();
            NSString text = box->itemObjectValueAtIndex(index);
            drawAtPointWithAttributes(text.isNil() ? NSString("") : text, NSMakePoint(NSMinX(r) + 4, NSMinY(r) + 2), attrs);
        }
    }

    void mouseDown(const NSEventRef &event) override {
        auto box = box_.lock();
        if (!box || !event) return;
        NSInteger index = rowAt(convertPointFromView(event->locationInWindow(), nullptr));
        if (index >= 0) box->listClickedItem(index);
    }

    // Only the sign of deltaY is used. Wheel up scrolls one row toward the top and wheel down one
    // row toward the end, and the clamp in scrollItemAtIndexToTop stops it at either end.
    void scrollWheel(const NSEventRef &event) override {
        auto box = box_.lock();
        if (!box || !event) return;
        box->scrollListBy(event->deltaY() > 0 ? -1 : event->deltaY() < 0 ? 1 : 0);
    }

private:
    std::weak_ptr<NSComboBox> box_;
};

// The box's accessibility element: its expanded state is the list.
class NSComboBox::Element : public NSAccessibilityElement {
public:
    explicit Element(const std::shared_ptr<NSComboBox> &box) : box_(box) {}
    const char *className() const override { return "NSComboBoxAccessibilityElement"; }
    NSString accessibilityRole() const override { return NSString("AXComboBox"); }
    // Only the expanded state can be set from accessibility; the value and role are read-only.
    BOOL accessibilityIsAttributeSettable(const NSString &attribute) const override {
        return attribute == NSAccessibilityExpandedAttribute;
    }
    NSAccessibilityValue accessibilityAttributeValue(const NSString &attribute) const override {
        auto box = box_.lock();
        if (!box) return {};
        if (attribute == NSAccessibilityExpandedAttribute) return NSAccessibilityValue(box->isPopUpOpen());
        if (attribute == NSAccessibilityValueAttribute) return NSAccessibilityValue(box->stringValue());
        if (attribute == NSAccessibilityRoleAttribute) return NSAccessibilityValue(accessibilityRole());
        return {};
    }
    // Values that are not BOOL, and other attributes, are ignored. YES opens the list and NO
    // closes it.
    void accessibilitySetValueForAttribute(const NSAccessibilityValue &value, const NSString &attribute) override {
        auto box = box_.lock();
        const BOOL *open = std::get_if<BOOL>(&value);
        if (!box || !open || attribute != NSAccessibilityExpandedAttribute) return;
        if (*open)
            box->popUp();
        else
            box->dismissPopUp();
    }

private:
    std::weak_ptr<NSComboBox> box_;
};

// A combo box is replaced by its Element. Other accessibility elements pass through unless
// ignored, and anything else gives null.
std::shared_ptr<NSObject> NSAccessibilityUnignoredDescendant(const std::shared_ptr<NSObject> &element) {
    if (auto box = std::dynamic_pointer_cast<NSComboBox>(element)) return box->accessibilityElement();
    if (auto e = std::dynamic_pointer_cast<NSAccessibilityElement>(element); e && !e->accessibilityIsIgnored()) return e;
    return nullptr;
}

NSComboBox::NSComboBox(NSRect frame) : NSTextField(frame) {
    setEditable(YES);
    setBezeled(YES);
    setDrawsBackground(YES);
}

// Cleanup happens directly here rather than through dismissPopUp, because dismissPopUp calls
// shared_from_this and notifies the delegate, and shared_from_this cannot be used once destruction
// has begun.
NSComboBox::~NSComboBox() {
    if (monitor_) NSEvent::removeMonitor(monitor_);
    for (auto &o : observers_) NSNotificationCenter::defaultCenter()->removeObserver(o);
    if (popup_) popup_->orderOut(nullptr);
}

// Created on first use and cached. It needs the box to be owned by a shared_ptr.
std::shared_ptr<NSAccessibilityElement> NSComboBox::accessibilityElement() {
    if (!element_) element_ = std::make_shared<Element>(std::static_pointer_cast<NSComboBox>(shared_from_this()));
    return element_;
}

// A nil value is stored as an empty string, and an open list is redrawn so it shows the new row.
void NSComboBox::addItemWithObjectValue(const NSString &value) {
    items_.push_back(value.isNil() ? NSString("") : value);
    if (popup_) popup_->contentView()->setNeedsDisplay(YES);
}

void NSComboBox::addItemsWithObjectValues(const std::vector<NSString> &values) {
    for (const auto &v : values) addItemWithObjectValue(v);
}

void NSComboBox::removeAllItems() {
    items_.clear();
    selected_ = highlighted_ = -1;
    top_ = 0;
}

// Out-of-range indexes are ignored. A selection after the removed row moves down by one; for
// example, selected 4 with row 2 removed becomes 3.
void NSComboBox::removeItemAtIndex(NSInteger index) {
    if (index < 0 || index >= static_cast<NSInteger>(items_.size())) return;
    items_.erase(items_.begin() + index);
    if (selected_ == index) selected_ = -1;
    if (selected_ > index) --selected_;
}

// Returns null unless the data source exists, responds to the selector and is an
// NSComboBoxDataSource. Callers then treat the box as having no items or a nil value.
NSComboBoxDataSource *NSComboBox::source(SEL selector) const {
    auto s = dataSource();
    if (!s || !s->respondsToSelector(selector)) return nullptr;
    return dynamic_cast<NSComboBoxDataSource *>(s.get());
}

// In data-source mode a negative count becomes 0. The const_pointer_cast is there because this
// method is const and the data source takes a non-const pointer to the box.
NSInteger NSComboBox::numberOfItems() const {
    if (!usesDataSource_) return static_cast<NSInteger>(items_.size());
    auto *s = source("numberOfItemsInComboBox:");
    if (!s) return 0;
    auto self = std::static_pointer_cast<NSComboBox>(std::const_pointer_cast<NSObject>(shared_from_this()));
    return std::max<NSInteger>(0, s->numberOfItemsInComboBox(self));
}

// Out-of-range indexes give a nil NSString, which the drawing and selection code turn into an
// empty string.
NSString NSComboBox::itemObjectValueAtIndex(NSInteger index) const {
    if (index < 0 || index >= numberOfItems()) return NSString();
    if (!usesDataSource_) return items_[index];
    auto *s = source("comboBox:objectValueForItemAtIndex:");
    if (!s) return NSString();
    auto self = std::static_pointer_cast<NSComboBox>(std::const_pointer_cast<NSObject>(shared_from_this()));
    return s->comboBoxObjectValueForItemAtIndex(self, index);
}

// After the source changes, a selection or highlight past the new end is dropped and top_ is
// clamped. For example, with n 10, visibleItems_ 5 and top_ 8, top_ becomes 5.
void NSComboBox::reloadData() {
    NSInteger n = numberOfItems();
    if (selected_ >= n) selected_ = -1;
    if (highlighted_ >= n) highlighted_ = -1;
    top_ = std::max<NSInteger>(0, std::min(top_, n - visibleItems_));
    if (popup_) popup_->contentView()->setNeedsDisplay(YES);
    setNeedsDisplay(YES);
}

// The delegate is called only if it responds to the selector and is an NSComboBoxDelegate. The
// notification's object is the box.
void NSComboBox::notify(SEL selector, const NSString &name) {
    auto d = delegate();
    if (!d || !d->respondsToSelector(selector)) return;
    auto *cd = dynamic_cast<NSComboBoxDelegate *>(d.get());
    if (!cd) return;
    auto note = NSNotification::notificationWithNameObject(name, shared_from_this());
    if (selector == "comboBoxSelectionDidChange:")
        cd->comboBoxSelectionDidChange(note);
    else if (selector == "comboBoxSelectionIsChanging:")
        cd->comboBoxSelectionIsChanging(note);
    else if (selector == "comboBoxWillPopUp:")
        cd->comboBoxWillPopUp(note);
    else if (selector == "comboBoxWillDismiss:")
        cd->comboBoxWillDismiss(note);
}

// keep holds the box while the delegate runs. An out-of-range index clears the selection but
// leaves the text as it is, and a change is still notified. An in-range index also moves the
// highlight and copies the item into the field.
void NSComboBox::selectAndNotify(NSInteger index) {
    auto keep = shared_from_this();
    NSInteger n = numberOfItems();
    if (index < 0 || index >= n) {
        selected_ = -1;
    } else {
        selected_ = index;
        highlighted_ = index;
        NSString text = itemObjectValueAtIndex(index);
        setStringValue(text.isNil() ? NSString("") : text);
    }
    notify("comboBoxSelectionDidChange:", NSComboBoxSelectionDidChangeNotification);
}

void NSComboBox::selectItemAtIndex(NSInteger index) { selectAndNotify(index); }

// Nothing happens unless index is the current selection.
void NSComboBox::deselectItemAtIndex(NSInteger index) {
    if (index != selected_ || selected_ < 0) return;
    selected_ = -1;
    notify("comboBoxSelectionDidChange:", NSComboBoxSelectionDidChangeNotification);
}

// top_ is clamped to 0..n − visibleItems_, with 0 as the lower bound. For example, 3 items with 5
// visible rows always gives top_ 0.
void NSComboBox::scrollItemAtIndexToTop(NSInteger index) {
    NSInteger n = numberOfItems();
    top_ = std::max<NSInteger>(0, std::min(index, n - visibleItems_));
    if (popup_) popup_->contentView()->setNeedsDisplay(YES);
}

// For example, with top_ 0 and visibleItems_ 5, index 7 sets top_ to 3, so rows 3 through 7 are
// visible.
void NSComboBox::scrollItemAtIndexToVisible(NSInteger index) {
    if (index < top_)
        scrollItemAtIndexToTop(index);
    else if (index >= top_ + visibleItems_)
        scrollItemAtIndexToTop(index - visibleItems_ + 1);
}

void NSComboBox::scrollListBy(NSInteger rows) { scrollItemAtIndexToTop(top_ + rows); }

BOOL NSComboBox::isPopUpOpen() const { return popup_ != nullptr; }

std::shared_ptr<NSWindow> NSComboBox::popUpWindow() const { return popup_; }

// The delegate is told before anything is built, because its callback may open the list itself or
// take the box out of its window; the checks after it cover both cases. The highlight starts on
// the selection, and listKeyed_ is reset so Return knows the list has not yet been used from the
// keyboard.
void NSComboBox::popUp() {
    if (popup_) return;
    NSWindowRef w = window();
    if (!w) return;
    auto keep = shared_from_this();
    notify("comboBoxWillPopUp:", NSComboBoxWillPopUpNotification);
    if (popup_ || !window()) return;  // the delegate opened it, or took the box away
    w = window();
    NSRect content = listFrame();
    const CGFloat height = NSHeight(content);
    highlighted_ = selected_;
    listKeyed_ = NO;
    if (selected_ >= 0) scrollItemAtIndexToVisible(selected_);
    // The window's height is fixed here from the current item count; the move observer keeps that
    // height rather than recomputing it.
    auto list = std::make_shared<ListWindow>(content);
    list->setLevel(NSPopUpMenuWindowLevel);  // a pop-up window of the display
    list->setContentView(std::make_shared<ListView>(NSMakeRect(0, 0, NSWidth(content), height),
                                                    std::static_pointer_cast<NSComboBox>(keep)));
    popup_ = list;
    std::weak_ptr<NSComboBox> weak = std::static_pointer_cast<NSComboBox>(keep);
    // The handler captures a weak pointer so the monitor does not keep the box alive. Once the box
    // is gone, events pass through untouched.
    monitor_ = NSEvent::addLocalMonitorForEventsMatchingMaskHandler(
        NSEventMaskFromType(NSEventTypeLeftMouseDown) | NSEventMaskFromType(NSEventTypeRightMouseDown) |
            NSEventMaskFromType(NSEventTypeOtherMouseDown) | NSEventMaskFromType(NSEventTypeKeyDown),
        [weak](const NSEventRef &event) -> NSEventRef {
            auto box = weak.lock();
            return box ? box->watchWhileOpen(event) : event;
        });
    // The list goes with its window's key state and the application's
    // activity, and follows the window where it moves.
    auto center = NSNotificationCenter::defaultCenter();
    // One dismissal block serves both the resign-key observer and the resign-active observer.
    auto dismiss = [weak](const NSNotificationRef &) {
        if (auto box = weak.lock()) box->dismissPopUp();
    };
    observers_.push_back(center->addObserverForNameObjectQueueUsingBlock(NSWindowDidResignKeyNotification, w, nullptr, dismiss));
    observers_.push_back(center->addObserverForNameObjectQueueUsingBlock(NSApplicationDidResignActiveNotification, nullptr,
                                                                         nullptr, dismiss));
    observers_.push_back(center->addObserverForNameObjectQueueUsingBlock(
        NSWindowDidMoveNotification, w, nullptr, [weak](const NSNotificationRef &) {
            auto box = weak.lock();
            if (!box || !box->popup_ || !box->window()) return;
            // Its top under the box; its height is the one it opened with.
            const NSRect under = box->listFrame();
            // NSMaxY of listFrame is the box's bottom edge on screen. Subtracting the list's own
            // height keeps its top against that edge.
            box->popup_->setFrameOrigin(NSMakePoint(NSMinX(under), NSMaxY(under) - NSHeight(box->popup_->frame())));
        }));
    list->orderFront(nullptr);
    setNeedsDisplay(YES);
}

// The frame is in screen coordinates with y growing upward, so the list sits below the box's
// bottom edge. Rows are the item count clamped to 1..visibleItems_, plus 2 points of border. For
// example, 3 items at itemHeight_ 18 give a height of 56. An empty list still gets one row.
NSRect NSComboBox::listFrame() const {
    NSWindowRef w = window();
    NSRect onScreen = w ? w->convertRectToScreen(convertRectToView(bounds(), nullptr)) : NSZeroRect;
    NSInteger rows = std::max<NSInteger>(1, std::min(numberOfItems(), visibleItems_));
    CGFloat height = rows * itemHeight_ + 2;
    return NSMakeRect(NSMinX(onScreen), NSMinY(onScreen) - height, NSWidth(onScreen), height);
}

// Returns YES when the key was used by the list, and the caller then drops the event.
BOOL NSComboBox::listKey(const NSEvent &event) {
    // The edit keys are the field's (Control-C is character 3, which the
    // list would take for Enter).
    if (!popup_ || !editCommandOf(event).empty()) return NO;
    NSString chars = event.characters();
    // Only single-character events are examined; others map to 0 and fall through to NO.
    switch (chars.length() == 1 ? chars.characterAtIndex(0) : 0) {
    case NSDownArrowFunctionKey:
        // setHighlightedItem clamps the index, so Down from -1 goes to row 0 and Down on the last
        // row stays there. Up from -1 or 0 gives 0.
        setHighlightedItem(highlighted_ + 1);
        listKeyed_ = YES;
        return YES;
    case NSUpArrowFunctionKey:
        setHighlightedItem(highlighted_ <= 0 ? 0 : highlighted_ - 1);
        listKeyed_ = YES;
        return YES;
    case NSCarriageReturnCharacter:
    case NSEnterCharacter:
        // Another view has the keyboard and the list was not worked by
        // keys: the Return is that view's (a password typed while the list
        // stood open is not thrown away by choosing the network again).
        if (!listKeyed_ && !hasKeyboard()) {
            dismissPopUp();
            return NO;
        }
        // Return chooses the highlighted row if it is valid, and otherwise just closes the list.
        if (highlighted_ >= 0 && highlighted_ < numberOfItems())
            listClickedItem(highlighted_);
        else
            dismissPopUp();
        return YES;
    case NSEscapeCharacter: dismissPopUp(); return YES;  // the selection stays
    default: return NO;
    }
}

// The box counts as having the keyboard while its field editor is active or while the box itself
// is first responder.
BOOL NSComboBox::hasKeyboard() const {
    NSWindowRef w = window();
    return currentEditor() || (w && w->firstResponder().get() == this);
}

// Returning nullptr swallows the event, and returning the event lets it continue to its view.
NSEventRef NSComboBox::watchWhileOpen(const NSEventRef &event) {
    if (!popup_ || !event) return event;
    if (event->type() == NSEventTypeKeyDown) return listKey(*event) ? nullptr : event;
    // A press in the list is the list's; one on the arrow is the box's,
    // which closes the list itself.
    NSWindowRef at = event->window();
    // Presses in the list window go on to ListView, which chooses the row.
    if (at && at == popup_) return event;
    if (at && at == window()) {
        NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
        // A left press on the arrow passes through so that mouseDown closes the list. Any other
        // press, including one elsewhere in the box's own window, closes the list and is
        // swallowed.
        if (event->type() == NSEventTypeLeftMouseDown && mouseInRect(p, buttonRect())) return event;
    }
    dismissPopUp();
    return nullptr;
}

// The delegate is told first, and its callback may already have closed the list, hence the second
// check. popup_ is emptied before the monitor and observers are removed, so any nested call sees
// the list as closed.
void NSComboBox::dismissPopUp() {
    if (!popup_) return;
    auto keep = shared_from_this();
    notify("comboBoxWillDismiss:", NSComboBoxWillDismissNotification);
    if (!popup_) return;
    std::shared_ptr<NSWindow> old = std::move(popup_);
    popup_.reset();
    if (monitor_) NSEvent::removeMonitor(std::exchange(monitor_, nullptr));
    for (auto &o : std::exchange(observers_, {})) NSNotificationCenter::defaultCenter()->removeObserver(o);
    old->orderOut(nullptr);
    // The list may be closing from inside its own window's event: let it go
    // once that event is over.
    corvex::loop::Loop::Current().Post([old] { old->close(); });
    setNeedsDisplay(YES);
}

// The list closes before the selection changes, so the delegate's selection callback sees the list
// as closed.
void NSComboBox::listClickedItem(NSInteger index) {
    auto keep = shared_from_this();
    dismissPopUp();
    selectAndNotify(index);
}

// With no items, nothing changes and no notification is sent. Otherwise the index is clamped into
// range, and only the IsChanging notification goes out, not DidChange.
void NSComboBox::setHighlightedItem(NSInteger index) {
    NSInteger n = numberOfItems();
    if (n == 0) return;
    highlighted_ = std::clamp<NSInteger>(index, 0, n - 1);
    scrollItemAtIndexToVisible(highlighted_);
    if (popup_) popup_->contentView()->setNeedsDisplay(YES);
    notify("comboBoxSelectionIsChanging:", NSComboBoxSelectionIsChangingNotification);
}

// The arrow strip is the full-height strip at the right edge of the bounds.
NSRect NSComboBox::buttonRect() const {
    NSRect b = bounds();
    return NSMakeRect(NSMaxX(b) - kButtonWidth, NSMinY(b), kButtonWidth, NSHeight(b));
}

// Narrowing the text area keeps text from running under the arrow strip; the width never goes
// below zero.
NSRect NSComboBox::textRect() const {
    NSRect r = NSTextField::textRect();
    r.size.width = std::max<CGFloat>(0, NSWidth(r) - kButtonWidth);
    return r;
}

// Presses that are disabled or outside the arrow strip go to text editing. A press on the arrow
// makes the box first responder unless it is already editing, and then opens or closes the list.
void NSComboBox::mouseDown(const NSEventRef &event) {
    if (!event || !isEnabled()) {
        NSTextField::mouseDown(event);
        return;
    }
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    if (!mouseInRect(p, buttonRect())) {
        NSTextField::mouseDown(event);
        return;
    }
    auto keep = shared_from_this();
    if (NSWindowRef w = window(); w && !currentEditor()) w->makeFirstResponder(std::static_pointer_cast<NSResponder>(keep));
    if (popup_)
        dismissPopUp();
    else
        popUp();
}

// listKey runs first. Down opens the list only while the field is being edited and the key is not
// bound to an edit command; every other key goes to the text field.
void NSComboBox::keyDown(const NSEventRef &event) {
    if (event && listKey(*event)) return;  // the list's own keys, when it is open
    NSString chars = event ? event->characters() : NSString();
    if (!popup_ && event && editCommandOf(*event).empty() && chars.length() &&
        chars.characterAtIndex(0) == NSDownArrowFunctionKey && currentEditor()) {
        popUp();
        return;
    }
    NSTextField::keyDown(event);
}

// The list is closed only when the text field agrees to give up first responder.
BOOL NSComboBox::resignFirstResponder() {
    if (!NSTextField::resignFirstResponder()) return NO;
    dismissPopUp();
    return YES;
}

// Typing clears the selection, because the text may no longer match any item.
void NSComboBox::textDidChangeFromEditor() {
    selected_ = -1;
    NSTextField::textDidChangeFromEditor();
}

// Leaving the window closes the list, because listFrame and the observers depend on the window.
void NSComboBox::viewDidMoveToWindow() {
    if (!window()) dismissPopUp();
    NSTextField::viewDidMoveToWindow();
}

void NSComboBox::drawRect(NSRect dirtyRect) {
    NSTextField::drawRect(dirtyRect);
    NSRect r = buttonRect();
    // The arrow strip is shaded darker while the list is open.
    NSColor::colorWithCalibratedWhiteAlpha(popup_ ? 0.8 : 0.93, 1)->setFill();
    NSRectFill(NSInsetRect(r, 1, 1));
    NSColor::colorWithCalibratedWhiteAlpha(0.62, 1)->setFill();
    NSFrameRect(r);
    // The arrow, pointing down (the view is flipped).
    auto arrow = NSBezierPath::bezierPath();
    CGFloat cx = NSMidX(r), cy = NSMidY(r);
    arrow->moveToPoint(NSMakePoint(cx - 4, cy - 2));
    arrow->lineToPoint(NSMakePoint(cx + 4, cy - 2));
    arrow->lineToPoint(NSMakePoint(cx, cy + 3));
    arrow->closePath();
    (isEnabled() ? NSColor::controlTextColor() : NSColor::disabledControlTextColor())->setFill();
    arrow->fill();
}

// The "dataSource" key is handled here, and every other key goes to the text field.
BOOL NSComboBox::setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) {
    if (key == "dataSource") {
        setDataSource(value);
        return YES;
    }
    return NSTextField::setValueForKey(value, key);
}
