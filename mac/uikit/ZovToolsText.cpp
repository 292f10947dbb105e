// ZovTools: measuring and shortening texts, colours, text-field styling.
#include <algorithm>

#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/uikit/ZovTextCut.h"
#include "mac/uikit/ZovTools.h"

namespace zov {
extern NSString (*gPlainTextOfObject)(const NSObject &);
namespace {
// stringIsEmpty judges an attributed string by its plain text.
const bool kPlainTextHook = [] {
    gPlainTextOfObject = [](const NSObject &object) {
        auto *attributed = dynamic_cast<const NSAttributedString *>(&object);
        return attributed ? attributed->string() : NSString();
    };
    return true;
}();
} // namespace
} // namespace zov

NSSize ZovTools::stringSizeWithFontNameSize(const NSString &string, const NSString &fontName, CGFloat size)
{
    NSAttributes attributes;
    // A font the system does not have leaves the attributes empty: the
    // default text attributes measure then.
    if (NSFontRef font = NSFont::fontWithNameSize(fontName, size)) attributes[NSFontAttributeName] = font;
    return sizeWithAttributes(string, attributes);
}

NSString ZovTools::stringCutShortWithWidthInFontNameSize(const NSString &string, CGFloat width,
                                                        const NSString &fontName, CGFloat size)
{
    return zov::CutShort(string, width, [&](const NSString &text) {
        return stringSizeWithFontNameSize(text, fontName, size).width;
    });
}

std::shared_ptr<NSColor> ZovTools::colorWithRedGreenBlue(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return NSColor::colorWithCalibratedRedGreenBlueAlpha(red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

void ZovTools::setTextFieldTextColor(const std::shared_ptr<NSTextField> &textField, const NSColorRef &color)
{
    if (!textField) return;
    NSAttributedStringRef value = textField->attributedStringValue();
    NSMutableAttributedStringRef copy =
        value ? value->mutableCopy() : std::make_shared<NSMutableAttributedString>(NSString(""));
    copy->addAttributeValueRange(NSForegroundColorAttributeName, color, NSMakeRange(0, copy->string().length()));
    textField->setAttributedStringValue(std::make_shared<NSAttributedString>(*copy));
    // The field's own colour too, so that a text set later keeps it.
    textField->setTextColor(color);
}

void ZovTools::setTextFieldSelection(const std::shared_ptr<NSTextField> &textField, NSRange range)
{
    if (!textField) return;
    NSWindowRef window = textField->window();
    if (!window) return;
    NSTextViewRef editor = NSWindowFieldEditorForObject(*window, YES, textField);
    if (!editor) return;
    // A range beyond the text is cut at its end.
    const NSUInteger length = editor->string().length();
    NSRange clamped = range;
    if (!clamped.found() || clamped.location > length) clamped.location = length;
    clamped.length = std::min<NSUInteger>(clamped.length, length - clamped.location);
    editor->setSelectedRange(clamped);
}
