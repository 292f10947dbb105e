// NSTextField: a label or an editable field; NSSecureTextField: a field
// that shows bullets; NSText / NSTextView: the field editor.
//
// Editing: an editable (or selectable) field takes the keyboard when clicked
// or made first responder; while it is first responder its window's field
// editor (one NSTextView per window, fieldEditorForObject) holds the text,
// the caret and the selection, and currentEditor() answers it. The field
// itself stays the window's first responder throughout, so a saved responder
// chain that is given back later makes the field first responder again and
// editing goes on where it was. The field editor is not a view and never
// enters the responder chain.
//
// Keys while editing: typed text (whole characters, from the display's text
// events) replaces the selection; Backspace and Delete delete backwards and
// forwards (a character or the selection), Left and Right move by a
// character (with Shift they extend the selection), Up/Home and Down/End go
// to the start and the end. Command-C, -X, -V and -A copy, cut, paste and
// select all; so do Control-C, -X, -V and -A (a Linux desktop often keeps
// the logo key for itself; the field gives Control-letters no other
// meaning). Return and Enter end a
// step of editing: controlTextDidEndEditing to the delegate, then the action
// when there is one (the key is used then; otherwise it goes on up the
// responder chain). Tab and Shift-Tab move to the next or previous field of
// the window (top to bottom, left to right). Escape, a Tab with no other
// field, and other keys with Command or Control go on up the responder
// chain. Before each command the delegate may take it
// (control:textView:doCommandBySelector: answering YES). Every change of
// the text sends controlTextDidChange: to the delegate (the first one of a
// session controlTextDidBeginEditing: before it); losing the keyboard ends
// the session with controlTextDidEndEditing:.
//
// Typed and pasted text go in by one rule: control characters and line
// breaks are left out (the field holds one line), the rest replaces the
// selection. Pages filter the text itself in controlTextDidChange:, so
// their rules hold for pasted text as for typed.
//
// The clipboard is NSPasteboard's general pasteboard (plain text). Copy and
// cut take the selection; with nothing selected they do nothing.
//
// A secure field draws one bullet per character and never hands its text
// to anything but its owner: its description, the layer's logs and the
// clipboard never show it (copy and cut do nothing there; paste works).
#pragma once

#include <memory>
#include <string>

#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSControl.h"

class NSText;
using NSTextRef = std::shared_ptr<NSText>;
class NSTextView;
using NSTextViewRef = std::shared_ptr<NSTextView>;
class NSTextField;
using NSTextFieldRef = std::shared_ptr<NSTextField>;
class NSSecureTextField;
using NSSecureTextFieldRef = std::shared_ptr<NSSecureTextField>;

inline const NSString NSControlTextDidBeginEditingNotification = "NSControlTextDidBeginEditingNotification";
inline const NSString NSControlTextDidChangeNotification = "NSControlTextDidChangeNotification";
inline const NSString NSControlTextDidEndEditingNotification = "NSControlTextDidEndEditingNotification";
inline const NSString NSTextViewDidChangeSelectionNotification = "NSTextViewDidChangeSelectionNotification";

// The field's delegate. An object adopts it beside its NSObject base and
// names the methods it implements in respondsToSelector:
// "controlTextDidBeginEditing:", "controlTextDidChange:",
// "controlTextDidEndEditing:", "control:textShouldBeginEditing:",
// "control:textShouldEndEditing:", "control:textView:doCommandBySelector:".
class NSControlTextEditingDelegate {
public:
    virtual ~NSControlTextEditingDelegate() = default;
    // The notification's object is the field; a page may call these itself
    // with nil.
    virtual void controlTextDidBeginEditing(const NSNotificationRef &) {}
    virtual void controlTextDidChange(const NSNotificationRef &) {}
    virtual void controlTextDidEndEditing(const NSNotificationRef &) {}
    virtual BOOL controlTextShouldBeginEditing(const NSControlRef &, const NSTextRef &) { return YES; }
    virtual BOOL controlTextShouldEndEditing(const NSControlRef &, const NSTextRef &) { return YES; }
    // YES: the delegate did the command ("insertNewline:", "cancelOperation:",
    // "deleteBackward:", "moveLeft:"...) and the editor does nothing more.
    virtual BOOL controlTextViewDoCommandBySelector(const NSControlRef &, const NSTextViewRef &, SEL) { return NO; }
};
using NSTextFieldDelegate = NSControlTextEditingDelegate;

// The field editor's delegate: the field being edited. A field subclass
// overrides these to watch or steer the selection.
class NSTextViewDelegate {
public:
    virtual ~NSTextViewDelegate() = default;
    // textView:willChangeSelectionFromCharacterRange:toCharacterRange: the
    // range to select instead of the proposed one.
    virtual NSRange textViewWillChangeSelectionFromCharacterRangeToCharacterRange(const NSTextViewRef &, NSRange,
                                                                                   NSRange proposed) {
        return proposed;
    }
    virtual void textViewDidChangeSelection(const NSNotificationRef &) {}
};

// NSText: the text, the selection and the editing commands.
class NSText : public NSObject {
public:
    const char *className() const override { return "NSText"; }

    // The text ("" when empty, never nil).
    NSString string() const { return NSString(text_); }
    // Replaces the whole text; the caret goes to its end. Not a user edit:
    // no delegate is told.
    void setString(const NSString &string);
    // Ranges count UTF-16 units. A range past the end is cut to the text; a
    // bound inside a surrogate pair moves to the pair's start.
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    void selectAll(const std::shared_ptr<NSObject> &sender);

    // The clipboard. Copy puts the selected text on the general pasteboard;
    // cut does that and deletes it (a user edit); paste replaces the
    // selection with the pasteboard's text as typing would (a user edit;
    // nothing when the pasteboard holds no text). Copy and cut do nothing
    // with nothing selected, for a secure field, and without a field being
    // edited; cut and paste do nothing when not editable.
    void copy(const std::shared_ptr<NSObject> &sender);
    void cut(const std::shared_ptr<NSObject> &sender);
    void paste(const std::shared_ptr<NSObject> &sender);

    // User edits (each tells the field, which tells its delegate).
    void insertText(const NSString &text);
    void deleteBackward(const std::shared_ptr<NSObject> &sender);
    void deleteForward(const std::shared_ptr<NSObject> &sender);
    void moveLeft(const std::shared_ptr<NSObject> &sender);
    void moveRight(const std::shared_ptr<NSObject> &sender);
    void moveLeftAndModifySelection(const std::shared_ptr<NSObject> &sender);
    void moveRightAndModifySelection(const std::shared_ptr<NSObject> &sender);
    void moveToBeginningOfLine(const std::shared_ptr<NSObject> &sender);
    void moveToEndOfLine(const std::shared_ptr<NSObject> &sender);
    void moveToBeginningOfLineAndModifySelection(const std::shared_ptr<NSObject> &sender);
    void moveToEndOfLineAndModifySelection(const std::shared_ptr<NSObject> &sender);

    BOOL isEditable() const { return editable_; }
    void setEditable(BOOL yes) { editable_ = yes; }
    BOOL isFieldEditor() const { return YES; }
    // The secure field's text stays out of every description.
    NSString description() const override;

    // The field being edited (not retained); nil when the editor is free.
    NSTextFieldRef client() const { return client_.lock(); }

protected:
    friend class NSTextField;
    // The caret at the selection's end of movement (the anchor is the other end).
    void select(NSUInteger anchor, NSUInteger caret, BOOL user);
    void replaceSelection(const std::u16string &with);
    NSUInteger previousBoundary(NSUInteger index) const;
    NSUInteger nextBoundary(NSUInteger index) const;
    NSUInteger clampIndex(NSUInteger index) const;
    // Whether the selection may leave the field (not a secure field's, not
    // the text of a field no longer edited).
    bool selectionMayLeave() const;

    std::u16string text_;
    NSRange selection_{0, 0};
    NSUInteger anchor_ = 0;
    BOOL editable_ = YES;
    std::weak_ptr<NSTextField> client_;
};

class NSTextView : public NSText {
public:
    const char *className() const override { return "NSTextView"; }
};

// fieldEditor:forObject: of a window: its one field editor, made when asked
// with create YES (nil otherwise when there is none yet). The editor lives
// as long as the window.
NSTextViewRef NSWindowFieldEditorForObject(NSWindow &window, BOOL create, const std::shared_ptr<NSObject> &object);

enum NSTextFieldBezelStyle : NSUInteger { NSTextFieldSquareBezel = 0, NSTextFieldRoundedBezel = 1 };

class NSTextField : public NSControl, public NSTextViewDelegate {
public:
    NSTextField() : NSTextField(NSZeroRect) {}
    explicit NSTextField(NSRect frame);
    ~NSTextField() override;
    const char *className() const override { return "NSTextField"; }

    // labelWithString: a label: not editable, not selectable, no border, no
    // background. textFieldWithString: an editable, bezeled field.
    static NSTextFieldRef labelWithString(const NSString &string);
    static NSTextFieldRef textFieldWithString(const NSString &string);

    BOOL isEditable() const { return editable_; }
    void setEditable(BOOL yes);
    BOOL isSelectable() const { return selectable_ || editable_; }
    void setSelectable(BOOL yes) { selectable_ = yes; }
    BOOL isBordered() const { return bordered_; }
    void setBordered(BOOL yes);
    BOOL isBezeled() const { return bezeled_; }
    void setBezeled(BOOL yes);
    NSTextFieldBezelStyle bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(NSTextFieldBezelStyle style) { bezelStyle_ = style; }
    BOOL drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(BOOL yes);
    NSColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const NSColorRef &color);
    NSColorRef textColor() const { return textColor_; }
    void setTextColor(const NSColorRef &color);
    NSString placeholderString() const { return placeholder_; }
    void setPlaceholderString(const NSString &placeholder);
    // Several lines, wrapped at words (labels); one line otherwise.
    BOOL usesSingleLineMode() const { return singleLine_; }
    void setUsesSingleLineMode(BOOL yes);
    NSInteger maximumNumberOfLines() const { return maximumLines_; }
    void setMaximumNumberOfLines(NSInteger lines) { maximumLines_ = lines; }
    // wraps: the text breaks at words over several lines.
    BOOL wraps() const { return wraps_; }
    void setWraps(BOOL yes);

    // Not retained.
    std::shared_ptr<NSObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSObject> &delegate) { delegate_ = delegate; }

    // The field editor while this field is being edited, else nil.
    NSTextRef currentEditor() const;
    // selectText: makes the field first responder and selects all its text.
    void selectText(const std::shared_ptr<NSObject> &sender);
    // The edit commands (what Command-C, -X, -V and -A send): while the field
    // is edited, its field editor's, the delegate asked first as for every
    // command; nothing otherwise.
    void copy(const std::shared_ptr<NSObject> &sender);
    void cut(const std::shared_ptr<NSObject> &sender);
    void paste(const std::shared_ptr<NSObject> &sender);
    void selectAll(const std::shared_ptr<NSObject> &sender);

    NSString stringValue() const override;
    void setStringValue(const NSString &value) override;
    void setAttributedStringValue(const NSAttributedStringRef &value) override;
    void setEnabled(BOOL enabled) override;

    // Responder.
    BOOL acceptsFirstResponder() override;
    BOOL becomeFirstResponder() override;
    BOOL resignFirstResponder() override;
    void mouseDown(const NSEventRef &event) override;
    void mouseDragged(const NSEventRef &event) override;
    void mouseUp(const NSEventRef &event) override;
    void keyDown(const NSEventRef &event) override;
    void drawRect(NSRect dirtyRect) override;
    void resetCursorRects() override;
    void viewDidMoveToWindow() override;

    BOOL setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) override;

    // The text as drawn (bullets for a secure field), and where an index of
    // the text falls in it.
    virtual NSString displayString(const NSString &text) const { return text; }
    virtual NSUInteger displayIndex(const NSString &, NSUInteger index) const { return index; }

    // The field editor's calls (NSText tells its client).
    virtual void textDidChangeFromEditor();
    void selectionDidChangeInEditor(NSRange oldRange);
    // Where the text is laid out: the bounds less the border and padding.
    virtual NSRect textRect() const;
    // The index (UTF-16 units) of the character boundary nearest to a point
    // in the view's coordinates.
    NSUInteger characterIndexForPoint(NSPoint point) const;
    // The x of the caret before the index, in the view's coordinates.
    CGFloat caretXForIndex(NSUInteger index) const;

protected:
    NSColorRef drawingTextColor() const override;
    void endEditing(BOOL notify);
    BOOL beginEditing();
    // The delegate as an object that names the method, or nil.
    NSControlTextEditingDelegate *delegateFor(SEL selector) const;
    BOOL runCommand(SEL selector);
    // The edit command of a key pressed with Command or Control alone
    // ("copy:", "cut:", "paste:", "selectAll:" for C, X, V, A); empty for
    // every other key.
    static SEL editCommandOf(const NSEvent &event);
    // insertTab: / insertBacktab: the next or previous field of the window
    // becomes first responder; NO when there is none.
    BOOL selectNeighbourField(BOOL forward);

private:
    void loadEditor();
    BOOL editable_ = NO;
    BOOL selectable_ = NO;
    BOOL bordered_ = NO;
    BOOL bezeled_ = NO;
    NSTextFieldBezelStyle bezelStyle_ = NSTextFieldSquareBezel;
    BOOL drawsBackground_ = NO;
    NSColorRef backgroundColor_;
    NSColorRef textColor_;
    NSString placeholder_;
    BOOL singleLine_ = NO;
    BOOL wraps_ = NO;
    NSInteger maximumLines_ = 0;
    std::weak_ptr<NSObject> delegate_;
    BOOL editing_ = NO;        // first responder with the field editor attached
    BOOL sessionBegun_ = NO;   // controlTextDidBeginEditing: sent in this session
    BOOL dragging_ = NO;
    NSTextViewRef editor_;     // the window's field editor while editing
    CGFloat scrollX_ = 0;      // how far a long line is scrolled to show the caret
};

class NSSecureTextField : public NSTextField {
public:
    NSSecureTextField() : NSSecureTextField(NSZeroRect) {}
    explicit NSSecureTextField(NSRect frame) : NSTextField(frame) {}
    const char *className() const override { return "NSSecureTextField"; }
    // Bullets, one per character.
    NSString displayString(const NSString &text) const override;
    NSUInteger displayIndex(const NSString &text, NSUInteger index) const override;
    // Never shows the text.
    NSString description() const override;
    // The character shown in place of each one.
    static constexpr char16_t kBullet = u'\u2022';
};
