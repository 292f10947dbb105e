// NSComboBox: a text field with a drop-down list of items.
//
// The items come from the data source (usesDataSource YES:
// numberOfItemsInComboBox: and comboBox:objectValueForItemAtIndex:) or from
// the box's own list. The arrow at the right opens and closes the list, a
// window of its own under the field (placed from the box's window's frame,
// and moved with that window while open). While the list is open it
// watches the application's events (a local event monitor), whichever view
// has the keyboard: Down and Up move its highlight (the delegate gets
// comboBoxSelectionIsChanging:), Return or Enter selects the highlighted
// item as a click on it does (the list closes, the field takes the item's
// text, then the delegate gets comboBoxSelectionDidChange:); Escape or a
// click elsewhere closes it without selecting. Those keys and that click go
// no further, as on the Mac, so the key window and its first responder stay
// as they were; a click on the arrow closes it as the arrow does. The list
// also closes without selecting when its box's window stops being the key
// window or the application stops being active (the default center's
// notifications). selectItemAtIndex: selects the same way from code. Typing
// makes the selection -1.
//
// Accessibility: the box's one unignored descendant is an element whose
// settable attribute NSAccessibilityExpandedAttribute opens (YES) and
// closes (NO) the list.
#pragma once

#include <vector>

#include "mac/platform/appkit/NSAccessibility.h"
#include "mac/platform/appkit/NSTextField.h"

class NSComboBox;
using NSComboBoxRef = std::shared_ptr<NSComboBox>;
class NSWindow;

inline const NSString NSComboBoxSelectionDidChangeNotification = "NSComboBoxSelectionDidChangeNotification";
inline const NSString NSComboBoxSelectionIsChangingNotification = "NSComboBoxSelectionIsChangingNotification";
inline const NSString NSComboBoxWillPopUpNotification = "NSComboBoxWillPopUpNotification";
inline const NSString NSComboBoxWillDismissNotification = "NSComboBoxWillDismissNotification";

// Adopted beside NSObject; respondsToSelector names "numberOfItemsInComboBox:"
// and "comboBox:objectValueForItemAtIndex:".
class NSComboBoxDataSource {
public:
    virtual ~NSComboBoxDataSource() = default;
    virtual NSInteger numberOfItemsInComboBox(const NSComboBoxRef &) { return 0; }
    virtual NSString comboBoxObjectValueForItemAtIndex(const NSComboBoxRef &, NSInteger) { return NSString(); }
};

// The box's own delegate calls, apart from the text field's
// (NSControlTextEditingDelegate, which a page adopts beside this one):
// "comboBoxSelectionDidChange:", "comboBoxSelectionIsChanging:",
// "comboBoxWillPopUp:", "comboBoxWillDismiss:".
class NSComboBoxDelegate {
public:
    virtual ~NSComboBoxDelegate() = default;
    virtual void comboBoxSelectionDidChange(const NSNotificationRef &) {}
    virtual void comboBoxSelectionIsChanging(const NSNotificationRef &) {}
    virtual void comboBoxWillPopUp(const NSNotificationRef &) {}
    virtual void comboBoxWillDismiss(const NSNotificationRef &) {}
};

class NSComboBox : public NSTextField {
public:
    NSComboBox() : NSComboBox(NSZeroRect) {}
    explicit NSComboBox(NSRect frame);
    ~NSComboBox() override;
    const char *className() const override { return "NSComboBox"; }

    BOOL usesDataSource() const { return usesDataSource_; }
    void setUsesDataSource(BOOL yes) { usesDataSource_ = yes; }
    // Not retained.
    std::shared_ptr<NSObject> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<NSObject> &source) { dataSource_ = source; }

    // The box's own items (usesDataSource NO).
    void addItemWithObjectValue(const NSString &value);
    void addItemsWithObjectValues(const std::vector<NSString> &values);
    void removeAllItems();
    void removeItemAtIndex(NSInteger index);
    std::vector<NSString> objectValues() const { return items_; }

    NSInteger numberOfItems() const;
    // The item's text; nil for an index outside the list.
    NSString itemObjectValueAtIndex(NSInteger index) const;
    // Asks the data source again (and redraws an open list).
    void reloadData();
    NSInteger indexOfSelectedItem() const { return selected_; }
    // Selects an item (its text into the field, then the delegate is told);
    // an index outside the list deselects (-1) and changes no text.
    void selectItemAtIndex(NSInteger index);
    void deselectItemAtIndex(NSInteger index);
    NSString objectValueOfSelectedItem() const { return itemObjectValueAtIndex(selected_); }
    void scrollItemAtIndexToTop(NSInteger index);
    void scrollItemAtIndexToVisible(NSInteger index);
    NSInteger numberOfVisibleItems() const { return visibleItems_; }
    void setNumberOfVisibleItems(NSInteger count) { visibleItems_ = count > 0 ? count : 1; }
    CGFloat itemHeight() const { return itemHeight_; }
    void setItemHeight(CGFloat height) { itemHeight_ = height > 1 ? height : 1; }
    BOOL hasVerticalScroller() const { return hasScroller_; }
    void setHasVerticalScroller(BOOL yes) { hasScroller_ = yes; }
    BOOL completes() const { return completes_; }
    void setCompletes(BOOL yes) { completes_ = yes; }
    BOOL isButtonBordered() const { return YES; }

    // The list.
    BOOL isPopUpOpen() const;
    void popUp();
    void dismissPopUp();
    // The list's window while open (tests click its rows), else nil.
    std::shared_ptr<NSWindow> popUpWindow() const;
    // The first item the open list shows, and the one under the keys.
    NSInteger firstVisibleItem() const { return top_; }
    NSInteger highlightedItem() const { return highlighted_; }
    // The arrow's rectangle in the box's coordinates.
    NSRect buttonRect() const;

    // The element that NSAccessibilityUnignoredDescendant answers.
    std::shared_ptr<NSAccessibilityElement> accessibilityElement();

    void mouseDown(const NSEventRef &event) override;
    void keyDown(const NSEventRef &event) override;
    BOOL resignFirstResponder() override;
    void drawRect(NSRect dirtyRect) override;
    void textDidChangeFromEditor() override;
    NSRect textRect() const override;
    void viewDidMoveToWindow() override;
    BOOL setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) override;

    // The list view's calls.
    void listClickedItem(NSInteger index);
    void setHighlightedItem(NSInteger index);
    void scrollListBy(NSInteger rows);

private:
    class ListView;
    class Element;
    void notify(SEL selector, const NSString &name);
    NSComboBoxDataSource *source(SEL selector) const;
    void selectAndNotify(NSInteger index);
    // The open list's rectangle on the screen: under the box.
    NSRect listFrame() const;
    // A key for the open list (Down, Up, Return, Enter, Escape): YES when
    // the list took it.
    BOOL listKey(const NSEvent &event);
    BOOL hasKeyboard() const;  // the box or its field editor is the first responder
    // The open list's look at an event of the application: nil when it
    // closed the list on it (Escape, a press outside the list and the arrow).
    NSEventRef watchWhileOpen(const NSEventRef &event);
    BOOL usesDataSource_ = NO;
    std::weak_ptr<NSObject> dataSource_;
    std::vector<NSString> items_;
    NSInteger selected_ = -1;
    NSInteger highlighted_ = -1;
    BOOL listKeyed_ = NO;  // Down or Up moved the open list's highlight
    NSInteger top_ = 0;
    NSInteger visibleItems_ = 5;
    CGFloat itemHeight_ = 19;
    BOOL hasScroller_ = YES;
    BOOL completes_ = NO;
    std::shared_ptr<NSWindow> popup_;
    std::shared_ptr<NSObject> monitor_;  // while the list is open
    std::vector<std::shared_ptr<NSObject>> observers_;  // the default center's, while the list is open
    std::shared_ptr<NSAccessibilityElement> element_;
};
