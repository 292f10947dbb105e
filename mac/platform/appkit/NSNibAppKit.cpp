// AppKit's classes as nibs name them, with their attributes
// (mac/resources/README.md lists them).
#include <cstring>

#include "mac/platform/NSLog.h"
#include <utility>

#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/platform/appkit/NSProgressIndicator.h"
#include "mac/platform/appkit/NSScrollView.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSViewController.h"

namespace corvex::nib {

// ParseColor fills the four channels; text it rejects fails the attribute, and so does a null
// colour from NSColor.
template <>
bool ValueFromText<std::shared_ptr<NSColor>>(const std::string &text, std::shared_ptr<NSColor> &out) {
    RGBA c;
    if (!ParseColor(text, c)) return false;
    out = NSColor::colorWithCalibratedRedGreenBlueAlpha(c.r, c.g, c.b, c.a);
    return out != nullptr;
}

// A font text is a name, then its last space, then a size: "system 13" gives the system font,
// "boldSystem 12" the bold system font, and any other name is looked up by name.
template <>
bool ValueFromText<std::shared_ptr<NSFont>>(const std::string &text, std::shared_ptr<NSFont> &out) {
    // Splitting at the last space keeps spaces inside the name: "Helvetica Neue 12" gives the name
    // "Helvetica Neue" and the size 12.
    std::size_t space = text.find_last_of(' ');
    // A text with no space, or with a space at index 0 (an empty name), fails.
    if (space == std::string::npos || space == 0) return false;
    double size = 0;
    // The size must lie in (0, 1000]: "system 0" and "system 2000" both fail before any font is
    // made.
    if (!ParseNumber(std::string_view(text).substr(space + 1), size) || size <= 0 || size > 1000) return false;
    std::string name = text.substr(0, space);
    if (name == "system")
        out = NSFont::systemFontOfSize(size);
    else if (name == "boldSystem")
        out = NSFont::boldSystemFontOfSize(size);
    else {
        out = NSFont::fontWithNameSize(NSString::stringWithUTF8(name), size);
        // A font name the system does not know falls back to the system font at the same size, so
        // the nib still loads.
        if (!out) out = NSFont::systemFontOfSize(size);
    }
    return out != nullptr;
}

template <>
bool ValueFromText<std::shared_ptr<NSImage>>(const std::string &text, std::shared_ptr<NSImage> &out) {
    // Only an empty name fails. Any other name succeeds even when no image is found.
    if (text.empty()) return false;
    out = NSImage::imageNamed(NSString::stringWithUTF8(text));
    // A picture the bundle does not have leaves the view without one; the
    // nib stays loadable (pictures may be added after the nib).
    if (!out) NSLog("nib: no picture named \"%s\"", text.c_str());
    // True even when out is null, so the setter receives a null image.
    return true;
}

namespace {

// A name from a table.
template <class E, std::size_t N>
bool Named(const std::pair<const char *, E> (&table)[N], const std::string &text, E &out) {
    // A linear, case-sensitive exact match; the first matching entry wins. On a miss, out is left
    // untouched and the caller fails the attribute.
    for (const auto &[name, value] : table)
        if (text == name) {
            out = value;
            return true;
        }
    return false;
}

// Builds a handler for Class::attribute from a word table and a setter that takes the enum. The
// table is captured by reference; the tables below live at namespace scope for the whole program.
template <class T, class E, std::size_t N>
std::function<bool(T &, const std::string &)> Enum(const std::pair<const char *, E> (&table)[N], void (T::*setter)(E)) {
    return [&table, setter](T &object, const std::string &text) {
        // The value is used only after Named has found the word.
        E value{};
        if (!Named(table, text, value)) return false;
        (object.*setter)(value);
        return true;
    };
}

// Each enum attribute has its own table, so a word such as "left" can mean different constants for
// alignment, image position and image alignment.
const std::pair<const char *, NSTextAlignment> kAlignments[] = {
    {"left", NSTextAlignmentLeft},           {"right", NSTextAlignmentRight},
    {"center", NSTextAlignmentCenter},       {"justified", NSTextAlignmentJustified},
    {"natural", NSTextAlignmentNatural},
};
const std::pair<const char *, NSLineBreakMode> kLineBreaks[] = {
    {"wordWrap", NSLineBreakByWordWrapping},   {"charWrap", NSLineBreakByCharWrapping},
    {"clip", NSLineBreakByClipping},           {"truncHead", NSLineBreakByTruncatingHead},
    {"truncTail", NSLineBreakByTruncatingTail}, {"truncMiddle", NSLineBreakByTruncatingMiddle},
};
const std::pair<const char *, NSCellImagePosition> kImagePositions[] = {
    {"noImage", NSNoImage}, {"imageOnly", NSImageOnly}, {"left", NSImageLeft},         {"right", NSImageRight},
    {"below", NSImageBelow}, {"above", NSImageAbove},   {"overlaps", NSImageOverlaps},
};
const std::pair<const char *, NSBezelStyle> kBezelStyles[] = {
    {"rounded", NSBezelStyleRounded},
    {"regularSquare", NSBezelStyleRegularSquare},
    {"shadowlessSquare", NSBezelStyleShadowlessSquare},
    {"texturedSquare", NSBezelStyleTexturedSquare},
    {"inline", NSBezelStyleInline},
};
const std::pair<const char *, NSButtonType> kButtonTypes[] = {
    {"momentaryPushIn", NSButtonTypeMomentaryPushIn}, {"momentaryLight", NSButtonTypeMomentaryLight},
    {"momentaryChange", NSButtonTypeMomentaryChange}, {"pushOnPushOff", NSButtonTypePushOnPushOff},
    {"toggle", NSButtonTypeToggle},                   {"onOff", NSButtonTypeOnOff},
    {"switch", NSButtonTypeSwitch},                   {"radio", NSButtonTypeRadio},
};
const std::pair<const char *, NSControlStateValue> kStates[] = {
    {"on", NSControlStateValueOn}, {"off", NSControlStateValueOff}, {"mixed", NSControlStateValueMixed},
};
const std::pair<const char *, NSImageScaling> kScalings[] = {
    {"proportionallyDown", NSImageScaleProportionallyDown},
    {"axesIndependently", NSImageScaleAxesIndependently},
    {"none", NSImageScaleNone},
    {"proportionallyUpOrDown", NSImageScaleProportionallyUpOrDown},
};
const std::pair<const char *, NSImageAlignment> kImageAlignments[] = {
    {"center", NSImageAlignCenter},         {"top", NSImageAlignTop},
    {"topLeft", NSImageAlignTopLeft},       {"topRight", NSImageAlignTopRight},
    {"left", NSImageAlignLeft},             {"bottom", NSImageAlignBottom},
    {"bottomLeft", NSImageAlignBottomLeft}, {"bottomRight", NSImageAlignBottomRight},
    {"right", NSImageAlignRight},
};
const std::pair<const char *, NSProgressIndicatorStyle> kProgressStyles[] = {
    {"spinning", NSProgressIndicatorStyleSpinning},
    {"bar", NSProgressIndicatorStyleBar},
};
const std::pair<const char *, NSBorderType> kBorders[] = {
    {"none", NSNoBorder}, {"line", NSLineBorder}, {"bezel", NSBezelBorder}, {"groove", NSGrooveBorder},
};

// Accepts either a number or space-separated words: "width height" gives NSViewWidthSizable |
// NSViewHeightSizable.
bool AutoresizingMask(NSView &view, const std::string &text) {
    NSUInteger number = 0;
    // The number form is tried first, so a text that ValueFromText<NSUInteger> accepts is never
    // read as words.
    if (ValueFromText<NSUInteger>(text, number)) {
        view.setAutoresizingMask(number);
        return true;
    }
    static const std::pair<const char *, NSAutoresizingMaskOptions> kWords[] = {
        {"minX", NSViewMinXMargin}, {"width", NSViewWidthSizable},   {"maxX", NSViewMaxXMargin},
        {"minY", NSViewMinYMargin}, {"height", NSViewHeightSizable}, {"maxY", NSViewMaxYMargin},
    };
    // Built separately and set only at the end, so an unknown word leaves the view's mask
    // unchanged.
    NSAutoresizingMaskOptions mask = 0;
    std::size_t i = 0;
    // If the number form was rejected, an empty or all-space text runs no word and sets the mask
    // to 0.
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        // j equals i only after trailing spaces at the end of the text; that empty word is
        // skipped.
        if (j > i) {
            NSAutoresizingMaskOptions bit = 0;
            // One unknown word, such as "top", fails the whole attribute.
            if (!Named(kWords, text.substr(i, j - i), bit)) return false;
            mask |= bit;
        }
        i = j;
    }
    view.setAutoresizingMask(mask);
    return true;
}

// A plain view of a nib, which the nib may flip (a document view that
// lists rows top down).
class NibView : public NSView {
public:
    // The flag answers isFlipped, so the "flipped" attribute takes effect only on views made as
    // NibView.
    BOOL isFlipped() const override { return flipped_; }
    void setFlipped(BOOL yes) { flipped_ = yes; }

private:
    // NO by default, so a nib view that does not say otherwise is not flipped.
    BOOL flipped_ = NO;
};

} // namespace

// Each Class temporary registers in its destructor at the end of its statement. Base names must
// match registered names so that Registry::attribute can walk from a class up to NSView's and
// NSControl's attributes.
void RegisterAppKitClasses() {
    // A null base becomes an empty base, which ends the walk up the bases.
    Class<NSObject>("NSObject", nullptr);
    {
        // A named object inside a block, so that made() can still be called after the attributes.
        // Registration happens at the closing brace.
        Class<NSView> c("NSView", "NSObject");
        c.attribute("frame", &NSView::setFrame)
            .attribute("hidden", &NSView::setHidden)
            .attribute("alphaValue", &NSView::setAlphaValue)
            .attribute("identifier", &NSView::setIdentifier)
            .attribute("tag", &NSView::setTag)
            .attribute("autoresizingMask", std::function<bool(NSView &, const std::string &)>(AutoresizingMask))
            .attribute("translatesAutoresizingMaskIntoConstraints", &NSView::setTranslatesAutoresizingMaskIntoConstraints)
            .attribute("flipped", [](NSView &view, const std::string &text) {
                // Subclasses such as NSTextField also find "flipped" through the base chain, but
                // the cast fails for them, so the attribute fails the load.
                auto *plain = dynamic_cast<NibView *>(&view);
                BOOL on = NO;
                if (!plain || !ParseBool(text, on)) return false;
                plain->setFlipped(on);
                return true;
            });
        // A plain <view> of class NSView is made as a NibView. The cast to NSView matches the
        // maker type that Class<NSView>::made expects.
        c.made([] { return std::static_pointer_cast<NSView>(std::make_shared<NibView>()); });
    }
    // These attributes reach every registered class whose base chain leads to NSControl.
    Class<NSControl>("NSControl", "NSView")
        .attribute("enabled", &NSControl::setEnabled)
        .attribute("stringValue", &NSControl::setStringValue)
        .attribute("font", &NSControl::setFont)
        .attribute("alignment", Enum(kAlignments, &NSControl::setAlignment))
        .attribute("lineBreakMode", Enum(kLineBreaks, &NSControl::setLineBreakMode))
        .attribute("continuous", &NSControl::setContinuous);
    Class<NSTextField>("NSTextField", "NSControl")
        .attribute("editable", &NSTextField::setEditable)
        .attribute("selectable", &NSTextField::setSelectable)
        .attribute("bordered", &NSTextField::setBordered)
        .attribute("bezeled", &NSTextField::setBezeled)
        .attribute("drawsBackground", &NSTextField::setDrawsBackground)
        .attribute("backgroundColor", &NSTextField::setBackgroundColor)
        .attribute("textColor", &NSTextField::setTextColor)
        .attribute("placeholderString", &NSTextField::setPlaceholderString)
        .attribute("wraps", &NSTextField::setWraps)
        .attribute("usesSingleLineMode", &NSTextField::setUsesSingleLineMode)
        .attribute("underline", [](NSTextField &field, const std::string &text) {
            // Copies the field's current attributed text and sets the single or no underline style
            // over 0..length. It then stores the copy back on the field.
            BOOL on = NO;
            if (!ParseBool(text, on)) return false;
            auto value = field.attributedStringValue()->mutableCopy();
            value->addAttributeValueRange(NSUnderlineStyleAttributeName,
                                          NSAttributeValue(static_cast<NSInteger>(on ? NSUnderlineStyleSingle : NSUnderlineStyleNone)),
                                          NSMakeRange(0, value->length()));
            field.setAttributedStringValue(value);
            return true;
        });
    // Registers no attributes of its own; all of them come from NSTextField and its bases.
    Class<NSSecureTextField>("NSSecureTextField", "NSTextField");
    // "items" is the only attribute here that is not a plain setter; it reads a '|'-separated
    // list.
    Class<NSComboBox>("NSComboBox", "NSTextField")
        .attribute("usesDataSource", &NSComboBox::setUsesDataSource)
        .attribute("numberOfVisibleItems", &NSComboBox::setNumberOfVisibleItems)
        .attribute("itemHeight", &NSComboBox::setItemHeight)
        .attribute("completes", &NSComboBox::setCompletes)
        .attribute("hasVerticalScroller", &NSComboBox::setHasVerticalScroller)
        .attribute("items", [](NSComboBox &box, const std::string &text) {
            // Existing items are removed first, so the list replaces them rather than adding to
            // them.
            box.removeAllItems();
            std::size_t i = 0;
            // Using <= also adds the piece after the last '|'. "a|b" adds "a" and "b", "a|" adds
            // "a" and "", and an empty text adds a single empty item.
            while (i <= text.size()) {
                std::size_t j = text.find('|', i);
                if (j == std::string::npos) j = text.size();
                box.addItemWithObjectValue(NSString::stringWithUTF8(text.substr(i, j - i)));
                i = j + 1;
            }
            return true;
        });
    // "textColor" on a button goes through setContentTintColor.
    Class<NSButton>("NSButton", "NSControl")
        .attribute("title", &NSButton::setTitle)
        .attribute("image", &NSButton::setImage)
        .attribute("alternateImage", &NSButton::setAlternateImage)
        .attribute("imagePosition", Enum(kImagePositions, &NSButton::setImagePosition))
        .attribute("bordered", &NSButton::setBordered)
        .attribute("bezelStyle", Enum(kBezelStyles, &NSButton::setBezelStyle))
        .attribute("buttonType", Enum(kButtonTypes, &NSButton::setButtonType))
        .attribute("state", Enum(kStates, &NSButton::setState))
        .attribute("textColor", &NSButton::setContentTintColor)
        .attribute("keyEquivalent", [](NSButton &button, const std::string &text) {
            // Only the spellings \r and \e are translated, to Return and Escape. Any other text is
            // taken as the key as written.
            std::string key = text;
            if (key == "\\r") key = "\r";
            if (key == "\\e") key = "\x1b";
            button.setKeyEquivalent(NSString::stringWithUTF8(key));
            return true;
        });
    // A missing picture for "image" leaves the view with a null image, as ValueFromText<NSImage>
    // allows.
    Class<NSImageView>("NSImageView", "NSControl")
        .attribute("image", &NSImageView::setImage)
        .attribute("imageScaling", Enum(kScalings, &NSImageView::setImageScaling))
        .attribute("imageAlignment", Enum(kImageAlignments, &NSImageView::setImageAlignment))
        .attribute("animates", &NSImageView::setAnimates);
    Class<NSProgressIndicator>("NSProgressIndicator", "NSView")
        .attribute("style", Enum(kProgressStyles, &NSProgressIndicator::setStyle))
        .attribute("displayedWhenStopped", &NSProgressIndicator::setDisplayedWhenStopped)
        .attribute("indeterminate", &NSProgressIndicator::setIndeterminate)
        .attribute("minValue", &NSProgressIndicator::setMinValue)
        .attribute("maxValue", &NSProgressIndicator::setMaxValue)
        .attribute("doubleValue", &NSProgressIndicator::setDoubleValue)
        .attribute("color", &NSProgressIndicator::setColor)
        .attribute("animating", [](NSProgressIndicator &p, const std::string &text) {
            // The animation starts or stops immediately, while the nib is loading. "animating" has
            // no setter, so this is how it is handled.
            BOOL on = NO;
            if (!ParseBool(text, on)) return false;
            if (on)
                p.startAnimation(nullptr);
            else
                p.stopAnimation(nullptr);
            return true;
        });
    Class<NSClipView>("NSClipView", "NSView")
        .attribute("drawsBackground", &NSClipView::setDrawsBackground)
        .attribute("backgroundColor", &NSClipView::setBackgroundColor);
    // NSScroller registers no attributes. It is registered so that a nib can make one as a scroll
    // view child.
    Class<NSScroller>("NSScroller", "NSControl");
    Class<NSScrollView>("NSScrollView", "NSView")
        .attribute("hasVerticalScroller", &NSScrollView::setHasVerticalScroller)
        .attribute("hasHorizontalScroller", &NSScrollView::setHasHorizontalScroller)
        .attribute("autohidesScrollers", &NSScrollView::setAutohidesScrollers)
        .attribute("borderType", Enum(kBorders, &NSScrollView::setBorderType))
        .attribute("drawsBackground", &NSScrollView::setDrawsBackground)
        .attribute("backgroundColor", &NSScrollView::setBackgroundColor)
        .attribute("verticalLineScroll", &NSScrollView::setVerticalLineScroll)
        .children([](NSScrollView &scroll, const std::shared_ptr<NSView> &child) {
            // The checks run in order: a clip view becomes the content view, a scroller becomes
            // the vertical scroller (never the horizontal one), and any other view becomes the
            // document view.
            if (auto clip = std::dynamic_pointer_cast<NSClipView>(child))
                scroll.setContentView(clip);
            else if (auto scroller = std::dynamic_pointer_cast<NSScroller>(child))
                scroll.setVerticalScroller(scroller);
            else
                scroll.setDocumentView(child);
        });
    // A nib can make an NSViewController, but cannot set any attribute on it.
    Class<NSViewController>("NSViewController", "NSObject");
}

} // namespace corvex::nib
