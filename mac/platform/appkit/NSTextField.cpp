/*
 * Implements an editable one-line text field that edits through a shared editor, one per window,
 * kept in a static map. When the field becomes first responder, loadEditor fills the editor with
 * the field's string and points the editor's client_ back at the field. keyDown maps keys to
 * selector names, and runCommand offers each one to the delegate before calling the editor's
 * editing and movement methods. The editor reports text and selection changes back through
 * textDidChangeFromEditor and selectionDidChangeInEditor, which update the control's value and
 * redraw. An editing session begins with the first change and ends at Return, on resigning, or
 * when the field leaves its window, with delegate notifications at both ends. Text is measured
 * through displayString and displayIndex, which NSSecureTextField overrides to draw bullets.
 */
#include "mac/platform/appkit/NSTextField.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "mac/platform/appkit/NSBezierPath.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/platform/appkit/NSGraphicsContext.h"
#include "mac/platform/appkit/NSPasteboard.h"
#include "mac/platform/appkit/NSWindow.h"

namespace {

// These are the UTF-16 surrogate halves: high units come first in a pair, low units second.
bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
// Combining marks of the BMP: they belong to the character before them.
bool IsCombining(char16_t u) {
    // The zero-width joiner and the variation selectors are included as well, so the caret never
    // stops between a character and what modifies it.
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F) || u == 0x200D || (u >= 0xFE00 && u <= 0xFE0F);
}

// Entries are keyed by window address and hold a weak pointer to tell a live window from a reused
// address.
NSTextViewRef &EditorSlot(NSWindow &window) {
    struct Entry {
        std::weak_ptr<NSObject> window;
        NSTextViewRef editor;
    };
    static std::map<NSWindow *, Entry> editors;
    // Forget the editors of windows that are gone (an address may be reused).
    for (auto it = editors.begin(); it != editors.end();)
        it = it->second.window.expired() ? editors.erase(it) : std::next(it);
    Entry &e = editors[&window];
    // A new entry, or one left by a window that is gone, takes this window and drops any old
    // editor.
    if (e.window.expired()) {
        e.window = window.weak_from_this();
        e.editor.reset();
    }
    return e.editor;
}

// What the one-line field keeps of typed or pasted text: no control
// characters (C0, DEL, C1) and no line or paragraph separators.
bool Kept(char16_t u) { return u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && u != 0x2028 && u != 0x2029; }

// textRect applies kInset on every side when the field is bordered or bezeled, and kPadding only
// horizontally.
const CGFloat kInset = 2;   // border and bezel
const CGFloat kPadding = 2;  // between the border and the text

} // namespace

// ---- NSText -----------------------------------------------------------------

NSString NSText::description() const {
    auto field = client();
    // The editor of a secure field describes itself without its text.
    if (field && dynamic_cast<NSSecureTextField *>(field.get())) return NSString("<NSText: secure>");
    return NSObject::description();
}

void NSText::setString(const NSString &string) {
    // Loading a string puts the caret after it, with nothing selected.
    text_ = std::u16string(string.characters());
    selection_ = NSMakeRange(text_.size(), 0);
    anchor_ = text_.size();
}

NSUInteger NSText::clampIndex(NSUInteger index) const {
    // The index is capped at the length, then moved back off a pair's low half and off combining
    // marks. In "e" followed by U+0301, index 1 becomes 0, so an index always starts a whole
    // character.
    index = std::min<NSUInteger>(index, text_.size());
    while (index > 0 && index < text_.size() && (IsLow(text_[index]) && IsHigh(text_[index - 1])))
        --index;
    while (index > 0 && index < text_.size() && IsCombining(text_[index])) --index;
    return index;
}

NSUInteger NSText::previousBoundary(NSUInteger index) const {
    // For "a😀" (a, D83D, DE00), stepping back from 3 lands on the low half at 2, which follows a
    // high half, so the result is 1.
    if (index == 0) return 0;
    --index;
    if (index > 0 && IsLow(text_[index]) && IsHigh(text_[index - 1])) --index;
    while (index > 0 && IsCombining(text_[index])) --index;
    return index;
}

NSUInteger NSText::nextBoundary(NSUInteger index) const {
    // This mirrors previousBoundary. In "a😀", moving from 1 lands on the low half at 2 and goes on
    // to 3; combining marks after it are skipped too.
    if (index >= text_.size()) return text_.size();
    ++index;
    if (index < text_.size() && IsLow(text_[index]) && IsHigh(text_[index - 1])) ++index;
    while (index < text_.size() && IsCombining(text_[index])) ++index;
    return index;
}

void NSText::select(NSUInteger anchor, NSUInteger caret, BOOL user) {
    anchor = clampIndex(anchor);
    caret = clampIndex(caret);
    NSRange old = selection_;
    // The anchor and caret may come in either order; the range spans between them.
    NSRange proposed = NSMakeRange(std::min(anchor, caret), anchor > caret ? anchor - caret : caret - anchor);
    auto field = client();
    // Only user-driven changes pass through the field's hook, which may answer with another range.
    if (field && user) {
        auto self = std::static_pointer_cast<NSTextView>(shared_from_this());
        NSRange wanted = field->textViewWillChangeSelectionFromCharacterRangeToCharacterRange(self, old, proposed);
        // What the field answers is kept within the text too.
        NSUInteger loc = clampIndex(wanted.location);
        // The field's answer is kept within the text: the length is capped at the text size and
        // the end at the text length before clamping.
        NSUInteger end = clampIndex(std::min<NSUInteger>(wanted.location + std::min<NSUInteger>(wanted.length, text_.size()),
                                                         text_.size()));
        if (end < loc) end = loc;
        // When the field substitutes a range, its start becomes the anchor and its end the caret.
        if (loc != proposed.location || end - loc != proposed.length) {
            anchor = loc;
            caret = end;
            proposed = NSMakeRange(loc, end - loc);
        }
    }
    selection_ = proposed;
    anchor_ = anchor;
    // The field is told even when the range did not change.
    if (field) field->selectionDidChangeInEditor(old);
}

void NSText::setSelectedRange(NSRange range) {
    NSUInteger loc = std::min<NSUInteger>(range.location, text_.size());
    // The location is capped at the length, and the length at what remains after it.
    NSUInteger len = std::min<NSUInteger>(range.length, text_.size() - loc);
    select(loc, loc + len, YES);
}

void NSText::selectAll(const std::shared_ptr<NSObject> &) { select(0, text_.size(), YES); }

void NSText::replaceSelection(const std::u16string &with) {
    NSRange r = selection_;
    text_.replace(r.location, r.length, with);
    // After any replacement, the caret sits just past the inserted text with nothing selected.
    NSUInteger caret = r.location + with.size();
    selection_ = NSMakeRange(caret, 0);
    anchor_ = caret;
    if (auto field = client()) field->textDidChangeFromEditor();
}

void NSText::insertText(const NSString &text) {
    if (!editable_) return;
    std::u16string clean;
    for (char16_t u : text.characters())
        if (Kept(u)) clean += u;
    // When everything is filtered out, the selection is left in place instead of being deleted.
    if (clean.empty()) return;
    replaceSelection(clean);
}

bool NSText::selectionMayLeave() const {
    auto field = client();
    // Text may leave the editor only when it serves a field that is not secure; an editor without
    // a client cannot copy.
    return field && !dynamic_cast<NSSecureTextField *>(field.get());
}

void NSText::copy(const std::shared_ptr<NSObject> &) {
    if (selection_.length == 0 || !selectionMayLeave()) return;
    const NSString part(text_.substr(selection_.location, selection_.length));
    NSPasteboardRef board = NSPasteboard::generalPasteboard();
    board->clearContents();
    // The whole general pasteboard is cleared and given just the plain string.
    board->setStringForType(part, NSPasteboardTypeString);
}

void NSText::cut(const std::shared_ptr<NSObject> &sender) {
    if (!editable_ || selection_.length == 0 || !selectionMayLeave()) return;
    // Cut is copy followed by deleting the selection, which notifies the field.
    copy(sender);
    replaceSelection(u"");
}

void NSText::paste(const std::shared_ptr<NSObject> &) {
    if (!editable_) return;
    const NSString text = NSPasteboard::generalPasteboard()->stringForType(NSPasteboardTypeString);
    // Pasted text goes through insertText, so the same filter and editable check apply.
    if (!text.isNil()) insertText(text);
}

void NSText::deleteBackward(const std::shared_ptr<NSObject> &) {
    if (!editable_) return;
    if (selection_.length == 0) {
        NSUInteger start = previousBoundary(selection_.location);
        // With the caret at the start, there is nothing to delete.
        if (start == selection_.location) return;
        // An empty selection is widened to the whole character before the caret, so a surrogate
        // pair or a base with its marks goes at once.
        selection_ = NSMakeRange(start, selection_.location - start);
    }
    replaceSelection(u"");
}

void NSText::deleteForward(const std::shared_ptr<NSObject> &) {
    if (!editable_) return;
    if (selection_.length == 0) {
        NSUInteger end = nextBoundary(selection_.location);
        if (end == selection_.location) return;
        selection_ = NSMakeRange(selection_.location, end - selection_.location);
    }
    replaceSelection(u"");
}

void NSText::moveLeft(const std::shared_ptr<NSObject> &) {
    // With text selected, moving left only collapses to the selection's start.
    NSUInteger to = selection_.length ? selection_.location : previousBoundary(selection_.location);
    select(to, to, YES);
}

void NSText::moveRight(const std::shared_ptr<NSObject> &) {
    NSUInteger end = selection_.location + selection_.length;
    // With text selected, moving right collapses to the selection's end.
    NSUInteger to = selection_.length ? end : nextBoundary(end);
    select(to, to, YES);
}

namespace {
// The moving end of a selection: the end away from the anchor.
NSUInteger CaretOf(NSRange r, NSUInteger anchor) { return anchor == r.location ? r.location + r.length : r.location; }
} // namespace

void NSText::moveLeftAndModifySelection(const std::shared_ptr<NSObject> &) {
    // The anchor stays put and the caret moves one character. With the anchor at 2 and a selection
    // of 2..5, the caret goes from 5 to 4, giving 2..4.
    select(anchor_, previousBoundary(CaretOf(selection_, anchor_)), YES);
}

void NSText::moveRightAndModifySelection(const std::shared_ptr<NSObject> &) {
    select(anchor_, nextBoundary(CaretOf(selection_, anchor_)), YES);
}

// The text is a single line, so its beginning and end are the text's own.
void NSText::moveToBeginningOfLine(const std::shared_ptr<NSObject> &) { select(0, 0, YES); }
void NSText::moveToEndOfLine(const std::shared_ptr<NSObject> &) { select(text_.size(), text_.size(), YES); }
void NSText::moveToBeginningOfLineAndModifySelection(const std::shared_ptr<NSObject> &) { select(anchor_, 0, YES); }
void NSText::moveToEndOfLineAndModifySelection(const std::shared_ptr<NSObject> &) {
    select(anchor_, text_.size(), YES);
}

// The third argument is not used; the editor depends only on the window.
NSTextViewRef NSWindowFieldEditorForObject(NSWindow &window, BOOL create, const std::shared_ptr<NSObject> &) {
    NSTextViewRef &slot = EditorSlot(window);
    // An editor is made on the first request that passes create.
    if (!slot && create) slot = std::make_shared<NSTextView>();
    return slot;
}

// ---- NSTextField ------------------------------------------------------------

NSTextField::NSTextField(NSRect frame) : NSControl(frame) {
    // The default colours are set at construction.
    textColor_ = NSColor::controlTextColor();
    backgroundColor_ = NSColor::textBackgroundColor();
}

NSTextField::~NSTextField() = default;

NSTextFieldRef NSTextField::labelWithString(const NSString &string) {
    auto field = std::make_shared<NSTextField>(NSZeroRect);
    // The label takes the default flags except for its text colour; the text field factory turns
    // on editing, bezel and background.
    field->setStringValue(string);
    field->setTextColor(NSColor::labelColor());
    return field;
}

NSTextFieldRef NSTextField::textFieldWithString(const NSString &string) {
    auto field = std::make_shared<NSTextField>(NSZeroRect);
    field->setStringValue(string);
    field->setEditable(YES);
    field->setBezeled(YES);
    field->setDrawsBackground(YES);
    return field;
}

void NSTextField::setEditable(BOOL yes) {
    editable_ = yes;
    // The editor is editable only while the field is both editable and enabled.
    if (editor_) editor_->setEditable(yes && isEnabled());
    setNeedsDisplay(YES);
}

void NSTextField::setBordered(BOOL yes) {
    bordered_ = yes;
    setNeedsDisplay(YES);
}

void NSTextField::setBezeled(BOOL yes) {
    bezeled_ = yes;
    setNeedsDisplay(YES);
}

void NSTextField::setDrawsBackground(BOOL yes) {
    drawsBackground_ = yes;
    setNeedsDisplay(YES);
}

void NSTextField::setBackgroundColor(const NSColorRef &color) {
    backgroundColor_ = color;
    setNeedsDisplay(YES);
}

void NSTextField::setTextColor(const NSColorRef &color) {
    // A nil colour falls back to controlTextColor.
    textColor_ = color ? color : NSColor::controlTextColor();
    setNeedsDisplay(YES);
}

void NSTextField::setPlaceholderString(const NSString &placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay(YES);
}

void NSTextField::setUsesSingleLineMode(BOOL yes) {
    singleLine_ = yes;
    setNeedsDisplay(YES);
}

void NSTextField::setWraps(BOOL yes) {
    wraps_ = yes;
    setNeedsDisplay(YES);
}

NSColorRef NSTextField::drawingTextColor() const {
    return isEnabled() ? textColor_ : NSColor::disabledControlTextColor();
}

// The editor is exposed only during editing, though editor_ is kept until endEditing.
NSTextRef NSTextField::currentEditor() const { return editing_ ? editor_ : nullptr; }

NSString NSTextField::stringValue() const { return NSControl::stringValue(); }

void NSTextField::setStringValue(const NSString &value) {
    NSControl::setStringValue(value);
    // A value set while editing reloads the editor (caret at the end) and scrolls back to the
    // start.
    if (editing_ && editor_) {
        editor_->setString(NSControl::stringValue());
        scrollX_ = 0;
    }
}

void NSTextField::setAttributedStringValue(const NSAttributedStringRef &value) {
    NSControl::setAttributedStringValue(value);
    if (editing_ && editor_) editor_->setString(NSControl::stringValue());
}

void NSTextField::setEnabled(BOOL enabled) {
    NSControl::setEnabled(enabled);
    if (editor_) editor_->setEditable(editable_ && enabled);
}

// Disabled fields, and fields neither editable nor selectable, refuse the keyboard.
BOOL NSTextField::acceptsFirstResponder() { return isEnabled() && (editable_ || selectable_); }

void NSTextField::loadEditor() {
    NSWindowRef w = window();
    if (!w) return;
    editor_ = NSWindowFieldEditorForObject(*w, YES, shared_from_this());
    // The editor leaves a field it still served (a field that went away
    // without resigning).
    editor_->client_ = std::static_pointer_cast<NSTextField>(shared_from_this());
    editor_->setEditable(editable_ && isEnabled());
    editor_->setString(NSControl::stringValue());
    // Every field that gains the keyboard starts with its whole text selected and the anchor at 0.
    editor_->selection_ = NSMakeRange(0, editor_->text_.size());
    editor_->anchor_ = 0;
    editing_ = YES;
    // Loading the editor does not begin a session; beginEditing does that at the first change.
    sessionBegun_ = NO;
    scrollX_ = 0;
}

BOOL NSTextField::becomeFirstResponder() {
    if (!acceptsFirstResponder()) return NO;
    loadEditor();
    setNeedsDisplay(YES);
    return YES;
}

BOOL NSTextField::resignFirstResponder() {
    // The delegate may refuse only after a session has begun; a field that was merely focused
    // always resigns.
    if (editing_ && sessionBegun_) {
        auto self = std::static_pointer_cast<NSControl>(shared_from_this());
        if (auto *d = delegateFor("control:textShouldEndEditing:"); d && !d->controlTextShouldEndEditing(self, editor_))
            return NO;
    }
    endEditing(YES);
    return YES;
}

void NSTextField::endEditing(BOOL notify) {
    if (!editing_) return;
    // keep holds the field alive through the delegate callback below.
    auto keep = shared_from_this();
    BOOL begun = sessionBegun_;
    editing_ = NO;
    sessionBegun_ = NO;
    // The client is cleared only if the editor still serves this field, since another field of the
    // window may have claimed it.
    if (editor_ && editor_->client_.lock().get() == this) editor_->client_.reset();
    editor_.reset();
    scrollX_ = 0;
    setNeedsDisplay(YES);
    // The end notification is sent only for a session that actually began.
    if (notify && begun)
        if (auto *d = delegateFor("controlTextDidEndEditing:"))
            d->controlTextDidEndEditing(
                NSNotification::notificationWithNameObject(NSControlTextDidEndEditingNotification, keep));
}

NSControlTextEditingDelegate *NSTextField::delegateFor(SEL selector) const {
    auto d = delegate();
    // The delegate must both answer respondsToSelector and be an NSControlTextEditingDelegate, or
    // null is returned.
    if (!d || !d->respondsToSelector(selector)) return nullptr;
    return dynamic_cast<NSControlTextEditingDelegate *>(d.get());
}

BOOL NSTextField::beginEditing() {
    if (!editing_ || !editor_ || !editor_->isEditable()) return NO;
    // Once begun, a session is not offered to the delegate again.
    if (sessionBegun_) return YES;
    auto self = std::static_pointer_cast<NSControl>(shared_from_this());
    // A delegate veto means no session, and callers skip the change.
    if (auto *d = delegateFor("control:textShouldBeginEditing:"); d && !d->controlTextShouldBeginEditing(self, editor_))
        return NO;
    sessionBegun_ = YES;
    if (auto *d = delegateFor("controlTextDidBeginEditing:"))
        d->controlTextDidBeginEditing(
            NSNotification::notificationWithNameObject(NSControlTextDidBeginEditingNotification, shared_from_this()));
    return YES;
}

void NSTextField::textDidChangeFromEditor() {
    if (!editor_) return;
    auto keep = shared_from_this();
    NSString text = editor_->string();
    // An attributed value keeps its attributes: a mutable copy takes the new string.
    if (attributed_) {
        auto copy = attributed_->mutableCopy();
        copy->setString(text);
        NSControl::setAttributedStringValue(copy);
    } else {
        NSControl::setStringValue(text);
    }
    setNeedsDisplay(YES);
    if (auto *d = delegateFor("controlTextDidChange:"))
        d->controlTextDidChange(NSNotification::notificationWithNameObject(NSControlTextDidChangeNotification, keep));
}

void NSTextField::selectionDidChangeInEditor(NSRange) {
    setNeedsDisplay(YES);
    // The field's own textViewDidChangeSelection hears of the change, with the editor as the
    // notification's object.
    if (editor_)
        textViewDidChangeSelection(NSNotification::notificationWithNameObject(NSTextViewDidChangeSelectionNotification, editor_));
}

void NSTextField::selectText(const std::shared_ptr<NSObject> &) {
    NSWindowRef w = window();
    if (!w) return;
    // Becoming first responder loads the editor; selectAll then selects its text.
    if (!editing_) w->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
    if (editor_) editor_->selectAll(nullptr);
}

void NSTextField::copy(const std::shared_ptr<NSObject> &) {
    // Going through runCommand gives the delegate the first chance at the command.
    if (editing_) runCommand("copy:");
}

void NSTextField::cut(const std::shared_ptr<NSObject> &) {
    if (editing_) runCommand("cut:");
}

void NSTextField::paste(const std::shared_ptr<NSObject> &) {
    if (editing_) runCommand("paste:");
}

void NSTextField::selectAll(const std::shared_ptr<NSObject> &) {
    if (editing_) runCommand("selectAll:");
}

BOOL NSTextField::runCommand(SEL selector) {
    auto keep = shared_from_this();
    // The delegate answering YES means the command is handled, and the editor is left alone.
    if (auto *d = delegateFor("control:textView:doCommandBySelector:")) {
        if (d->controlTextViewDoCommandBySelector(std::static_pointer_cast<NSControl>(keep), editor_, selector))
            return YES;
    }
    if (!editor_) return NO;
    NSTextViewRef ed = editor_;
    if (selector == "deleteBackward:" || selector == "deleteForward:") {
        // An edit the delegate refuses is still reported as handled, so the key goes no further.
        if (!beginEditing()) return YES;
        if (selector == "deleteBackward:")
            ed->deleteBackward(nullptr);
        else
            ed->deleteForward(nullptr);
    } else if (selector == "moveLeft:") {
        ed->moveLeft(nullptr);
    } else if (selector == "moveRight:") {
        ed->moveRight(nullptr);
    } else if (selector == "moveLeftAndModifySelection:") {
        ed->moveLeftAndModifySelection(nullptr);
    } else if (selector == "moveRightAndModifySelection:") {
        ed->moveRightAndModifySelection(nullptr);
    } else if (selector == "moveToBeginningOfLine:") {
        ed->moveToBeginningOfLine(nullptr);
    } else if (selector == "moveToEndOfLine:") {
        ed->moveToEndOfLine(nullptr);
    } else if (selector == "moveToBeginningOfLineAndModifySelection:") {
        ed->moveToBeginningOfLineAndModifySelection(nullptr);
    } else if (selector == "moveToEndOfLineAndModifySelection:") {
        ed->moveToEndOfLineAndModifySelection(nullptr);
    } else if (selector == "selectAll:") {
        ed->selectAll(nullptr);
    } else if (selector == "copy:") {
        ed->copy(nullptr);
    } else if (selector == "cut:") {
        // Nothing to cut (or a secure field): no editing session begins.
        if (ed->selectedRange().length == 0 || !ed->selectionMayLeave() || !beginEditing()) return YES;
        ed->cut(nullptr);
    } else if (selector == "paste:") {
        if (!beginEditing()) return YES;
        ed->paste(nullptr);
    } else if (selector == "insertTab:" || selector == "insertBacktab:") {
        // Tab reports whether focus moved; NO lets the key travel on.
        return selectNeighbourField(selector == "insertTab:");
    } else {
        // Unknown selectors answer NO, so keyDown passes the key up the chain.
        return NO;
    }
    return YES;
}

BOOL NSTextField::selectNeighbourField(BOOL forward) {
    // The key view loop: the window's fields that take the keyboard, top to
    // bottom, then left to right.
    NSWindowRef w = window();
    if (!w || !w->contentView()) return NO;
    struct Place {
        NSTextFieldRef field;
        NSRect rect;
    };
    std::vector<Place> fields;
    // Hidden views are skipped along with their subviews; each field's rectangle is taken in
    // window coordinates.
    std::function<void(const NSViewRef &)> walk = [&](const NSViewRef &v) {
        if (!v || v->isHidden()) return;
        if (auto f = std::dynamic_pointer_cast<NSTextField>(v); f && f->acceptsFirstResponder())
            fields.push_back({f, f->convertRectToView(f->bounds(), nullptr)});
        for (const auto &sub : v->subviews()) walk(sub);
    };
    walk(w->contentView());
    // Window y grows upwards, so fields with a higher top edge come first. A top at 300 sorts
    // before one at 250, and equal tops sort left to right.
    std::stable_sort(fields.begin(), fields.end(), [](const Place &a, const Place &b) {
        if (NSMaxY(a.rect) != NSMaxY(b.rect)) return NSMaxY(a.rect) > NSMaxY(b.rect);
        return NSMinX(a.rect) < NSMinX(b.rect);
    });
    // With fewer than two fields, the key is left to others.
    if (fields.size() < 2) return NO;
    std::size_t at = 0;
    while (at < fields.size() && fields[at].field.get() != this) ++at;
    if (at == fields.size()) return NO;
    // The order wraps around. With three fields and this one first, going backward gives (0 + 3 −
    // 1) % 3 = 2, the last.
    std::size_t next = forward ? (at + 1) % fields.size() : (at + fields.size() - 1) % fields.size();
    return w->makeFirstResponder(fields[next].field);
}

SEL NSTextField::editCommandOf(const NSEvent &event) {
    // Only these four modifiers count; other flags in the mask are ignored.
    const NSEventModifierFlags held = event.modifierFlags() & (NSEventModifierFlagShift | NSEventModifierFlagControl |
                                                               NSEventModifierFlagOption | NSEventModifierFlagCommand);
    // Exactly Command or exactly Control is needed, so Command-Shift-C is not an edit key.
    if (held != NSEventModifierFlagCommand && held != NSEventModifierFlagControl) return {};
    const NSString key = event.charactersIgnoringModifiers();
    // The key must be a single UTF-16 unit.
    if (key.length() != 1) return {};
    switch (key.characterAtIndex(0)) {
    case u'c': case u'C': return "copy:";
    case u'x': case u'X': return "cut:";
    case u'v': case u'V': return "paste:";
    case u'a': case u'A': return "selectAll:";
    default: return {};
    }
}

void NSTextField::keyDown(const NSEventRef &event) {
    if (!editing_ || !editor_ || !event) {
        NSControl::keyDown(event);
        return;
    }
    auto keep = shared_from_this();
    NSString chars = event->characters();
    NSEventModifierFlags flags = event->modifierFlags();
    bool shift = flags & NSEventModifierFlagShift;
    // Only the first unit decides the key; an empty string gives 0.
    unichar c = chars.length() ? chars.characterAtIndex(0) : 0;
    if (flags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) {
        // The edit keys are used here even when they change nothing (a
        // secure field's copy): Control-C must not travel on as character 3.
        if (const SEL edit = editCommandOf(*event); !edit.empty()) {
            runCommand(edit);
            return;
        }
        NSControl::keyDown(event);
        return;
    }
    SEL command;
    switch (c) {
    case NSCarriageReturnCharacter:
    case NSEnterCharacter:
    case NSNewlineCharacter:
        // insertNewline: reaches only the delegate, since runCommand has no case for it.
        if (runCommand("insertNewline:")) return;
        {
            // A step of editing ends; the field keeps the keyboard with its
            // text selected, and the action goes out.
            BOOL begun = sessionBegun_;
            sessionBegun_ = NO;
            if (begun)
                if (auto *d = delegateFor("controlTextDidEndEditing:"))
                    d->controlTextDidEndEditing(
                        NSNotification::notificationWithNameObject(NSControlTextDidEndEditingNotification, keep));
            if (editor_) editor_->selectAll(nullptr);
            // The action goes out only if one is set and the field is enabled; otherwise the key
            // goes up the chain.
            if (!action().empty() && isEnabled()) {
                sendActionTo(action(), target());
                return;
            }
        }
        NSControl::keyDown(event);
        return;
    case NSEscapeCharacter: command = "cancelOperation:"; break;
    case NSTabCharacter: command = shift ? "insertBacktab:" : "insertTab:"; break;
    // Character 0x19 is handled like Shift-Tab.
    case 0x19: command = "insertBacktab:"; break;
    case NSDeleteCharacter:
    case NSBackspaceCharacter: command = "deleteBackward:"; break;
    case NSDeleteFunctionKey: command = "deleteForward:"; break;
    case NSLeftArrowFunctionKey: command = shift ? "moveLeftAndModifySelection:" : "moveLeft:"; break;
    case NSRightArrowFunctionKey: command = shift ? "moveRightAndModifySelection:" : "moveRight:"; break;
    case NSUpArrowFunctionKey:
    case NSHomeFunctionKey:
        command = shift ? "moveToBeginningOfLineAndModifySelection:" : "moveToBeginningOfLine:";
        break;
    case NSDownArrowFunctionKey:
    case NSEndFunctionKey:
        command = shift ? "moveToEndOfLineAndModifySelection:" : "moveToEndOfLine:";
        break;
    default:
        // Control characters and the function-key range F700–F8FF that no case above handles go up
        // the chain.
        if (c == 0 || c < 0x20 || (c >= 0xF700 && c <= 0xF8FF)) {
            NSControl::keyDown(event);
            return;
        }
        // Typing begins the session first; a read-only field or a vetoed session swallows the key.
        if (!editor_->isEditable() || !beginEditing()) return;
        editor_->insertText(chars);
        return;
    }
    if (runCommand(command)) return;
    // Commands the editor has no use for go up the chain with the key.
    NSControl::keyDown(event);
}

NSRect NSTextField::textRect() const {
    NSRect b = bounds();
    CGFloat inset = (bordered_ || bezeled_) ? kInset : 0;
    CGFloat pad = (editable_ || bordered_ || bezeled_) ? kPadding : 0;
    // A bezeled field's text is inset 4 points horizontally and 2 vertically; a plain label's text
    // is not inset at all.
    return NSInsetRect(b, inset + pad, inset);
}

namespace {
CGFloat WidthOf(const NSAttributedStringRef &text, NSUInteger length) {
    if (!text || length == 0) return 0;
    return text->attributedSubstringFromRange(NSMakeRange(0, std::min<NSUInteger>(length, text->length())))->size().width;
}
} // namespace

CGFloat NSTextField::caretXForIndex(NSUInteger index) const {
    NSAttributedStringRef value = attributedStringValue();
    NSString text = value->string();
    // The display string takes the first character's attributes, or textAttributes when the value
    // is empty.
    auto shown = std::make_shared<NSAttributedString>(displayString(text), value->length()
                                                                               ? value->attributesAtIndexEffectiveRange(0, nullptr)
                                                                               : textAttributes());
    // The index passes through displayIndex, so a secure field's bullets measure consistently with
    // its text.
    CGFloat x = WidthOf(shown, displayIndex(text, std::min<NSUInteger>(index, text.length())));
    NSRect r = textRect();
    CGFloat lineWidth = shown->size().width;
    // Alignment shifts the text only when the line fits; a longer line starts at the left and
    // relies on scrollX_.
    if (lineWidth < NSWidth(r)) {
        if (alignment() == NSTextAlignmentCenter) x += (NSWidth(r) - lineWidth) / 2;
        if (alignment() == NSTextAlignmentRight) x += NSWidth(r) - lineWidth;
    }
    return NSMinX(r) + x - scrollX_;
}

NSUInteger NSTextField::characterIndexForPoint(NSPoint point) const {
    NSString text = stringValue();
    std::u16string_view units = text.characters();
    NSUInteger best = 0;
    CGFloat bestDistance = 1e300;
    NSUInteger i = 0;
    // Every character boundary, the end included, is tried, and the caret x nearest the point
    // wins. On a tie the earlier index is kept, since the comparison is strict.
    while (true) {
        CGFloat d = std::fabs(caretXForIndex(i) - point.x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        if (i >= units.size()) break;
        ++i;
        while (i < units.size() && ((IsLow(units[i]) && IsHigh(units[i - 1])) || IsCombining(units[i]))) ++i;
    }
    return best;
}

void NSTextField::mouseDown(const NSEventRef &event) {
    if (!isEnabled() || !(editable_ || selectable_) || !event) {
        NSControl::mouseDown(event);
        return;
    }
    auto keep = shared_from_this();
    NSWindowRef w = window();
    // Clicking an unfocused field first takes the keyboard; the click position then places the
    // selection.
    if (!editing_ && w) w->makeFirstResponder(std::static_pointer_cast<NSResponder>(keep));
    if (!editing_ || !editor_) return;
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    NSUInteger index = characterIndexForPoint(p);
    // A double click selects everything; Shift extends from the anchor; a plain click sets the
    // caret.
    if (event->clickCount() >= 2)
        editor_->selectAll(nullptr);
    else if (event->modifierFlags() & NSEventModifierFlagShift)
        editor_->select(editor_->anchor_, index, YES);
    else
        editor_->select(index, index, YES);
    // dragging_ lets mouseDragged extend the selection from the anchor and mouseUp end it.
    dragging_ = YES;
}

void NSTextField::mouseDragged(const NSEventRef &event) {
    if (!dragging_ || !editing_ || !editor_ || !event) {
        NSControl::mouseDragged(event);
        return;
    }
    NSPoint p = convertPointFromView(event->locationInWindow(), nullptr);
    editor_->select(editor_->anchor_, characterIndexForPoint(p), YES);
}

void NSTextField::mouseUp(const NSEventRef &event) {
    // Mouse-ups not paired with a press on this field go to NSControl.
    if (!dragging_) {
        NSControl::mouseUp(event);
        return;
    }
    dragging_ = NO;
}

void NSTextField::resetCursorRects() {
    // The I-beam is shown only where the field can take a click.
    if (isEnabled() && (editable_ || selectable_)) addCursorRectCursor(bounds(), NSCursor::IBeamCursor());
}

void NSTextField::viewDidMoveToWindow() {
    // A field taken out of its window stops editing (its editor belongs to
    // the old window).
    if (editing_ && !window()) endEditing(YES);
    NSControl::viewDidMoveToWindow();
}

void NSTextField::drawRect(NSRect) {
    NSRect b = bounds();
    if (drawsBackground_ && backgroundColor_) {
        backgroundColor_->setFill();
        NSRectFill(b);
    }
    if (bezeled_) {
        NSColor::colorWithCalibratedWhiteAlpha(0.62, 1)->setFill();
        NSFrameRect(b);
    } else if (bordered_) {
        NSColor::blackColor()->setFill();
        NSFrameRect(b);
    }
    NSRect r = textRect();
    NSGraphicsContext::saveGraphicsState();
    NSRectClip(r);

    NSAttributedStringRef value = attributedStringValue();
    NSString text = value->string();
    NSAttributes attrs = value->length() ? value->attributesAtIndexEffectiveRange(0, nullptr) : textAttributes();
    // A disabled field's text is drawn grey.
    if (!isEnabled()) attrs[NSForegroundColorAttributeName] = NSColor::disabledControlTextColor();

    // The placeholder, in grey, appears only while the text is empty.
    if (text.length() == 0 && !placeholder_.isNil() && placeholder_.length()) {
        NSAttributes ph = textAttributes();
        ph[NSForegroundColorAttributeName] = NSColor::colorWithCalibratedWhiteAlpha(0.55, 1);
        drawAtPointWithAttributes(placeholder_, r.origin, ph);
    }
    NSRange sel = editing_ && editor_ ? editor_->selectedRange() : NSMakeRange(0, 0);
    if (editing_) {
        // Keep the caret in view on a long line.
        scrollX_ = 0;
        CGFloat caret = caretXForIndex(sel.location + sel.length);
        if (caret > NSMaxX(r) - 1) scrollX_ = caret - (NSMaxX(r) - 1);
    }
    if (editing_ && sel.length) {
        CGFloat x1 = caretXForIndex(sel.location), x2 = caretXForIndex(sel.location + sel.length);
        NSColor::selectedTextBackgroundColor()->setFill();
        CGFloat lineHeight = NSFont::systemFontOfSize(NSFont::systemFontSize())->defaultLineHeight();
        if (auto *font = std::get_if<NSFontRef>(&attrs[NSFontAttributeName]); font && *font)
            lineHeight = (*font)->defaultLineHeight();
        // The highlight is one line high, capped at the text rectangle.
        NSRectFill(NSMakeRect(x1, NSMinY(r), x2 - x1, std::min(lineHeight, NSHeight(r))));
    }
    NSString shown = displayString(text);
    if (shown.length()) {
        // A field that is editing, editable or not wrapping draws one line at caretXForIndex(0),
        // which takes alignment and scrolling into account; other fields wrap inside the
        // rectangle.
        bool single = editing_ || editable_ || !wraps_;
        if (!single && !attributed_) {
            drawInRectWithAttributes(shown, r, attrs);
        } else if (!single && attributed_ && shown.isEqualToString(text)) {
            value->drawInRect(r);
        } else {
            NSPoint at = NSMakePoint(caretXForIndex(0), NSMinY(r));
            // A disabled attributed value is drawn through attrs to get the grey colour.
            if (attributed_ && shown.isEqualToString(text) && isEnabled())
                value->drawAtPoint(at);
            else
                drawAtPointWithAttributes(shown, at, attrs);
        }
    }
    if (editing_ && sel.length == 0) {
        // The caret is a 1-point bar at a whole-point x, as tall as the font's line, capped at the
        // text rectangle.
        CGFloat x = std::floor(caretXForIndex(sel.location));
        CGFloat lineHeight = NSFont::systemFontOfSize(NSFont::systemFontSize())->defaultLineHeight();
        if (auto *font = std::get_if<NSFontRef>(&attrs[NSFontAttributeName]); font && *font)
            lineHeight = (*font)->defaultLineHeight();
        if (textColor_) textColor_->setFill();
        NSRectFill(NSMakeRect(x, NSMinY(r), 1, std::min(lineHeight, NSHeight(r))));
    }
    NSGraphicsContext::restoreGraphicsState();
}

BOOL NSTextField::setValueForKey(const std::shared_ptr<NSObject> &value, std::string_view key) {
    // The "delegate" key is routed to setDelegate; other keys go to NSControl.
    if (key == "delegate") {
        setDelegate(value);
        return YES;
    }
    return NSControl::setValueForKey(value, key);
}

// ---- NSSecureTextField ------------------------------------------------------

NSString NSSecureTextField::displayString(const NSString &text) const {
    std::u16string_view units = text.characters();
    // One bullet per displayed unit: for "a😀", displayIndex counts 2, so two bullets are drawn.
    return NSString(std::u16string(displayIndex(text, units.size()), kBullet));
}

NSUInteger NSSecureTextField::displayIndex(const NSString &text, NSUInteger index) const {
    std::u16string_view units = text.characters();
    NSUInteger count = 0;
    for (NSUInteger i = 0; i < units.size() && i < index; ++i)
        if (!IsLow(units[i]) || i == 0 || !IsHigh(units[i - 1])) ++count;
    return count;
}

NSString NSSecureTextField::description() const { return NSString("<NSSecureTextField>"); }
