/*
 * Checks the ZovTools calls that reach the kit: text measured and shortened in a real font,
 * colours, text field attributes and selection, window centring on the screen's visible frame,
 * saving and restoring a responder chain, and the thread, error, bundle, workspace and
 * interface-information helpers, plus QVIpcTools' recolouring of a page's labels. The harness
 * supplies the headless display, windows and screens; each test builds its own views.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSWorkspace.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTextCut.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/tests/uikit_harness.h"
#include "platform/shell/shell.h"

namespace {

using namespace uikit_test;

TEST(ZovToolsText, CutShortWithTheRealFont)
{
    UseHeadlessDisplay();
    const NSString font("DejaVu Sans");
    auto width = [&](const NSString &s) { return ZovTools::stringSizeWithFontNameSize(s, font, 13).width; };
    const NSString text("Camera e\xCC\x81" "cole \xF0\x9F\x98\x80 in the hall of the second floor");
    const double whole = width(text);
    ASSERT_GT(whole, 100);
    // A limit one point wider than the text returns it unchanged, without "...".
    EXPECT_TRUE(ZovTools::stringCutShortWithWidthInFontNameSize(text, whole + 1, font, 13).isEqualToString(text));
    const std::vector<NSUInteger> bounds = zov::ComposedCharacterBoundaries(text);
    // Each limit, the whole width included, must give a prefix ending at a character boundary plus
    // "...", within the limit, such that the next boundary's prefix plus "..." would overflow; at
    // exactly the whole width the text is still shortened.
    for (double limit : {30.0, 60.0, 95.0, 140.0, whole}) {
        const NSString cut = ZovTools::stringCutShortWithWidthInFontNameSize(text, limit, font, 13);
        ASSERT_GE(cut.length(), 3u);
        EXPECT_TRUE(cut.substringFromIndex(cut.length() - 3).isEqualToString("...")) << limit;
        EXPECT_LE(width(cut), limit);
        const NSUInteger kept = cut.length() - 3;
        ASSERT_NE(std::find(bounds.begin(), bounds.end(), kept), bounds.end()) << "split at " << kept;
        // One more character would not fit.
        auto next = std::upper_bound(bounds.begin(), bounds.end(), kept);
        // The assertion stops the test before a missing next boundary could be dereferenced.
        ASSERT_NE(next, bounds.end());
        EXPECT_GT(width(text.substringToIndex(*next).stringByAppendingString("...")), limit);
    }
    // "..." alone wider than the limit; an empty text that fits.
    EXPECT_TRUE(ZovTools::stringCutShortWithWidthInFontNameSize(text, 2, font, 13).isEqualToString("..."));
    EXPECT_TRUE(ZovTools::stringCutShortWithWidthInFontNameSize("", 50, font, 13).isEqualToString(""));
    EXPECT_TRUE(ZovTools::stringCutShortWithWidthInFontNameSize("", 2, font, 13).isEqualToString("..."));
    // A font that is not there measures with the default attributes.
    EXPECT_GT(ZovTools::stringSizeWithFontNameSize("abc", "No Such Font 123", 13).width, 0);
}

TEST(ZovToolsText, ColoursAndTextFields)
{
    // Each channel is divided by 255, so 255 gives 1 and 38 gives 38/255; alpha comes out as 1.
    auto white = ZovTools::colorWithRedGreenBlue(255, 255, 255);
    EXPECT_EQ(white->redComponent(), 1.0);
    EXPECT_EQ(white->alphaComponent(), 1.0);
    auto grey = ZovTools::colorWithRedGreenBlue(38, 38, 38);
    EXPECT_DOUBLE_EQ(grey->greenComponent(), 38 / 255.0);

    auto window = MakeWindow(NSMakeRect(0, 0, 300, 100));
    auto field = NSTextField::textFieldWithString("hello world");
    field->setFrame(NSMakeRect(10, 10, 200, 24));
    auto font = NSFont::boldSystemFontOfSize(17);
    field->setFont(font);
    window->contentView()->addSubview(field);
    // The colour is checked on the field's attributed string at index 5, together with the bold
    // 17-point font and the text, which the change must leave in place.
    ZovTools::setTextFieldTextColor(field, ZovTools::colorWithRedGreenBlue(33, 165, 221));
    NSAttributes attributes = field->attributedStringValue()->attributesAtIndexEffectiveRange(5, nullptr);
    ASSERT_TRUE(std::holds_alternative<NSColorRef>(attributes[NSForegroundColorAttributeName]));
    EXPECT_EQ(std::get<NSColorRef>(attributes[NSForegroundColorAttributeName])->gfxColor(),
              (corvex::gfx::Color{33, 165, 221, 255}));
    ASSERT_TRUE(std::holds_alternative<NSFontRef>(attributes[NSFontAttributeName]));
    EXPECT_EQ(std::get<NSFontRef>(attributes[NSFontAttributeName])->pointSize(), 17);
    EXPECT_TRUE(field->stringValue().isEqualToString("hello world"));

    // The selection goes to the field editor; a range past the end is cut.
    ASSERT_TRUE(window->makeFirstResponder(field));
    // "hello world" is 11 units long: a range of 100 from 8 shrinks to 3, and a start of 50 moves
    // to 11 with length 0, the caret at the end.
    ZovTools::setTextFieldSelection(field, NSMakeRange(6, 3));
    auto editor = NSWindowFieldEditorForObject(*window, NO, field);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->selectedRange().location, 6u);
    EXPECT_EQ(editor->selectedRange().length, 3u);
    ZovTools::setTextFieldSelection(field, NSMakeRange(8, 100));
    EXPECT_EQ(editor->selectedRange().location, 8u);
    EXPECT_EQ(editor->selectedRange().length, 3u);
    ZovTools::setTextFieldSelection(field, NSMakeRange(50, 2));
    EXPECT_EQ(editor->selectedRange().location, 11u);
    EXPECT_EQ(editor->selectedRange().length, 0u);

    // Attributed strings are judged by their text.
    EXPECT_TRUE(ZovTools::stringIsEmpty(std::make_shared<NSAttributedString>(NSString("\nx"))));
    EXPECT_FALSE(ZovTools::stringIsEmpty(std::make_shared<NSAttributedString>(NSString(" "))));
    EXPECT_TRUE(ZovTools::stringIsEmpty(std::make_shared<NSObject>()));
}

TEST(QVIpcTools, DirectTextFieldsOnly)
{
    // One label sits directly on the page and another inside a box, so the check can tell a direct
    // subview from a nested one.
    auto page = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
    auto label = NSTextField::labelWithString("label");
    auto box = std::make_shared<NSView>(NSMakeRect(0, 0, 100, 100));
    auto nested = NSTextField::labelWithString("nested");
    box->addSubview(nested);
    page->addSubview(label);
    page->addSubview(box);
    auto before = nested->attributedStringValue()->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, 0, nullptr);
    // Only the direct label takes the grey 38, 38, 38; the nested label's colour attribute keeps
    // its kind and, if it is a colour, is not that grey.
    QVIpcTools::setAllTextOfViewInDefaultTextColor(page);
    auto colour = label->attributedStringValue()->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, 0, nullptr);
    ASSERT_TRUE(std::holds_alternative<NSColorRef>(colour));
    EXPECT_EQ(std::get<NSColorRef>(colour)->gfxColor(), (corvex::gfx::Color{38, 38, 38, 255}));
    auto after = nested->attributedStringValue()->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, 0, nullptr);
    EXPECT_EQ(before.index(), after.index());
    if (std::holds_alternative<NSColorRef>(after)) {
        EXPECT_NE(std::get<NSColorRef>(after)->gfxColor(), (corvex::gfx::Color{38, 38, 38, 255}));
    }
}

TEST(ZovToolsWindow, CentredOnItsScreensVisibleFrame)
{
    struct Case {
        NSRect visible;
        NSSize window;
        NSPoint origin;
    } cases[] = {
        {NSMakeRect(0, 50, 1000, 700), {400, 300}, {300, 250}},
        // A Dock at the left: its width is not added, the window is centred
        // on a span that starts at the screen's left edge.
        {NSMakeRect(80, 0, 920, 780), {400, 300}, {260, 240}},
        // Wider and taller than the visible frame: half the overhang out.
        {NSMakeRect(0, 50, 1000, 700), {1200, 900}, {-100, -50}},
        // A visible frame that starts far right: still no horizontal origin.
        {NSMakeRect(1000, 0, 800, 600), {400, 300}, {200, 150}},
    };
    for (const auto &c : cases) {
        // The screen starts where the visible frame does and reaches its right edge, 800 high; the
        // window is made at 5, 5 so an unmoved origin would show.
        SetScreen(NSMakeRect(c.visible.origin.x, 0, c.visible.size.width + c.visible.origin.x, 800), c.visible);
        auto window = MakeWindow(NSMakeRect(5, 5, c.window.width, c.window.height));
        // Only the visible size and its y origin count: the first case gives x = (1000 - 400) / 2
        // = 300 and y = 50 + (700 - 300) / 2 = 250.
        ZovTools::windowSetCenteredInVisableScreen(window);
        EXPECT_EQ(window->frame().origin, c.origin);
        EXPECT_EQ(window->frame().size, c.window);
    }
    // Clears the screens so later tests do not see this one.
    NSScreen::setScreens({});
}

TEST(ZovToolsWindow, ResponderTrainSavedAndRestored)
{
    auto window = MakeWindow(NSMakeRect(0, 0, 300, 200));
    auto outer = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200));
    auto field = NSTextField::textFieldWithString("x");
    field->setFrame(NSMakeRect(10, 10, 100, 24));
    window->contentView()->addSubview(outer);
    outer->addSubview(field);
    ASSERT_TRUE(window->makeFirstResponder(field));
    // The train lists the chain from the first responder outwards: the field, its parent view, and
    // the window last.
    auto train = ZovTools::firstResponderTrainForWindow(window);
    ASSERT_GE(train.size(), 3u);
    EXPECT_EQ(train[0], std::static_pointer_cast<NSResponder>(field));
    EXPECT_EQ(train[1], std::static_pointer_cast<NSResponder>(outer));
    EXPECT_EQ(train.back(), std::static_pointer_cast<NSResponder>(window));

    // The chain is changed, the focus moves away; restoring re-links the
    // saved order and gives the field the focus again.
    auto stranger = std::make_shared<NSView>();
    // Breaking the field's link and clearing the focus makes restoring both re-link the chain and
    // refocus.
    field->setNextResponder(stranger);
    window->makeFirstResponder(nullptr);
    ZovTools::windowSetFirstResponderTrain(window, train);
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(field));
    EXPECT_EQ(field->nextResponder(), std::static_pointer_cast<NSResponder>(outer));

    // One element: only the focus moves to it, no link changes.
    auto other = NSTextField::textFieldWithString("y");
    other->setFrame(NSMakeRect(10, 50, 100, 24));
    window->contentView()->addSubview(other);
    const NSResponderRef otherNext = other->nextResponder();
    // A one-element train only gives the focus; other's next responder and the field's link stay
    // as they were.
    ZovTools::windowSetFirstResponderTrain(window, {other});
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(other));
    EXPECT_EQ(other->nextResponder(), otherNext);
    EXPECT_EQ(field->nextResponder(), std::static_pointer_cast<NSResponder>(outer));
    // Nothing, or no window: nothing.
    ZovTools::windowSetFirstResponderTrain(window, {});
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(other));
    EXPECT_TRUE(ZovTools::firstResponderTrainForWindow(nullptr).empty());
}

TEST(ZovToolsApp, ThreadsTextsAndTheWorkspace)
{
    // The test body runs on the main thread; a fresh worker thread must report false.
    EXPECT_TRUE(ZovTools::isInMainThread());
    bool inWorker = true;
    std::thread([&] { inWorker = ZovTools::isInMainThread(); }).join();
    EXPECT_FALSE(inWorker);

    NSLogCapture log;
    EXPECT_EQ(ZovTools::alloc(), nullptr);
    EXPECT_TRUE(log.contains("*** WARNING: +[ZovTools alloc] should NEVER be called!"));

    // strError reads the current errno, so it is set just before the call.
    errno = ENOENT;
    EXPECT_EQ(ZovTools::strError().UTF8String(), std::strerror(ENOENT));
    EXPECT_FALSE(ZovTools::homeDirectory().isNil());

    // With the bundle path set, the app's directory is that path; localize falls back to its key
    // for an unknown entry.
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    EXPECT_EQ(ZovTools::pwdWithAppName().UTF8String(), std::string(CORVEXMAC_BUNDLE));
    EXPECT_EQ(ZovTools::localize("Registed_Button_Retry").UTF8String(), "Retry");
    EXPECT_EQ(ZovTools::localize("No such key here").UTF8String(), "No such key here");

    corvex::shell::Recorder recorder;
    // The workspace opener is swapped for a recorder and restored afterwards; of the three calls
    // only the valid web address reaches it, so a non-address text and a nil string open nothing.
    const auto saved = NSWorkspace::openerConfig();
    NSWorkspace::setOpenerConfig(recorder.Config());
    ZovTools::openWebSite("http://198.18.0.2:8080");
    ZovTools::openWebSite("not an address");
    ZovTools::openWebSite(NSString());
    NSWorkspace::setOpenerConfig(saved);
    EXPECT_EQ(recorder.Opened(), std::vector<std::string>{"http://198.18.0.2:8080"});
}

TEST(ZovToolsNetwork, InformationByIndex)
{
    ZovTools::IPInformation info{
        {NSString("Addresses"), NSArray<NSString>{"192.168.1.10", "10.0.0.5", "10.1.1.1"}},
        {NSString("SubnetMasks"), NSArray<NSString>{"255.255.255.0", "255.0.0.0x"}},
    };
    // The count follows the address array, 3 against two masks; a mask that is not an IPv4 text or
    // an index past either array gives nil, and an address entry that is not an array gives 0.
    EXPECT_EQ(ZovTools::ipCountInIPInformation(info), 3u);
    EXPECT_EQ(ZovTools::ipAddressInInformationAtIndex(info, 1).UTF8String(), "10.0.0.5");
    EXPECT_TRUE(ZovTools::ipAddressInInformationAtIndex(info, 3).isNil());
    EXPECT_EQ(ZovTools::subnetMaskAddressInInformationAtIndex(info, 0).UTF8String(), "255.255.255.0");
    EXPECT_TRUE(ZovTools::subnetMaskAddressInInformationAtIndex(info, 1).isNil());  // not an IPv4 text
    EXPECT_TRUE(ZovTools::subnetMaskAddressInInformationAtIndex(info, 2).isNil());  // past the masks
    ZovTools::IPInformation oddTypes{{NSString("Addresses"), NSString("192.168.1.10")}};
    EXPECT_EQ(ZovTools::ipCountInIPInformation(oddTypes), 0u);
    EXPECT_EQ(ZovTools::ipCountInIPInformation({}), 0u);
}

} // namespace
