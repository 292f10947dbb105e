/*
 * Tests the alert sheet and the blocking overlay over a page that holds a focused text field and a
 * button with Return as its key. Both behaviour and painted pixels are checked. Show hands the
 * sheet a title, a message and a button key. The title key chooses one of the layouts, and each
 * layout but Plain puts one help view into the sheet's centre panel. Return, Retry or Close ends
 * the sheet with a single RemoveAlert message to the recording hub and gives the focus back to the
 * field; removing the view directly sends nothing. The overlay and the waiting popup swallow
 * clicks and keys while a spinner turns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mac/platform/NSBundle.h"
#include "mac/platform/NSLog.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSProgressIndicator.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/QVIpcAlertViewController.h"
#include "mac/uikit/QVIpcBlockingViewController.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;
using corvex::gfx::Color;
using Layout = QVIpcAlertViewController::Layout;

// The hub's side: records the messages of the sheet and the overlay.
class Hub : public NSObject, public QVViewControllerDelegate {
public:
    // Only the plain message selector is answered, so messages sent with an object are not
    // recorded.
    BOOL respondsToSelector(SEL sel) const override { return sel == SEL("informToSuperviewWithMessage:fromSender:"); }
    void informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &) override
    {
        messages.push_back(message.UTF8String());
    }
    std::vector<std::string> messages;
};

// Compares only red, green and blue, each within slack (2 by default), so alpha and small rounding
// in blending do not count.
bool Near(Color a, Color b, int slack = 2)
{
    return std::abs(a.r - b.r) <= slack && std::abs(a.g - b.g) <= slack && std::abs(a.b - b.b) <= slack;
}

// A page with a focused text field and a button, under the sheet and the
// overlay, in a window whose content view is the page area.
class SheetTest : public ::testing::Test {
protected:
    // The page fills the 728 x 403 content view on white, so dimmed areas can be checked against
    // grey blended over white.
    void SetUp() override
    {
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        window = MakeWindow(NSMakeRect(0, 0, 728, 403));
        window->setBackgroundColor(NSColor::whiteColor());
        page = std::make_shared<NSView>(NSMakeRect(0, 0, 728, 403));
        window->contentView()->addSubview(page);
        field = NSTextField::textFieldWithString("abc");
        field->setFrame(NSMakeRect(40, 340, 200, 24));
        page->addSubview(field);
        pageButton = std::make_shared<NSButton>(NSMakeRect(600, 20, 100, 32));
        pageButton->setTitle("Next");
        // Return is the button's key equivalent, so any Return that reached the page would click
        // it and raise pageActions' count.
        pageButton->setKeyEquivalent("\r");
        pageButton->setTarget(pageActions);
        pageButton->setAction("clicked:");
        page->addSubview(pageButton);
        ASSERT_TRUE(window->makeFirstResponder(field));
        // The caret is put after the third character, at the end of "abc", so typed keys append.
        ZovTools::setTextFieldSelection(field, NSMakeRange(3, 0));

        // Both controllers load their default nibs from the bundle set above and report to the
        // same hub.
        sheet = QVIpcAlertViewController::initWithDefaultNibWithBundle(nullptr);
        ASSERT_TRUE(sheet && sheet->view()) << "the nib Alert";
        sheet->setDelegate(hub);
        overlay = QVIpcBlockingViewController::initWithDefaultNibWithBundle(nullptr);
        overlay->setDelegate(hub);
    }
    void TearDown() override { NSScreen::setScreens({}); }

    void Show(const char *title, const char *message = "Some_Text", const char *button = "OK")
    {
        sheet->showAlertAtViewTitleMessageButton(window->contentView(), title, message, button);
        // Layout runs at once, so frames are final before any click or pixel check.
        window->contentView()->layoutSubtreeIfNeeded();
    }
    void Type(const NSString &characters) { window->sendEvent(Key(NSEventTypeKeyDown, window, characters)); }
    void Click(NSPoint p)
    {
        window->sendEvent(Mouse(NSEventTypeLeftMouseDown, window, p));
        window->sendEvent(Mouse(NSEventTypeLeftMouseUp, window, p));
    }
    // The middle of a view in window coordinates.
    NSPoint Middle(const NSViewRef &v) { return v->convertPointToView(NSMakePoint(NSMidX(v->bounds()), NSMidY(v->bounds())), nullptr); }
    Color PixelAt(NSPoint p)
    {
        int px, py;
        // The window point becomes a pixel of the surface, whose colour is then read.
        window->pixelForPoint(p, px, py);
        return window->surface().ColorAt(px, py);
    }
    // How many help views the centre panel holds.
    int HelpViewsShown()
    {
        int n = 0;
        for (const QVIpcViewControllerRef &help :
             {std::static_pointer_cast<QVIpcViewController>(sheet->resetAlertViewController()),
              std::static_pointer_cast<QVIpcViewController>(sheet->resetDescriptionViewController()),
              std::static_pointer_cast<QVIpcViewController>(sheet->cameraUnlistedViewController())})
            n += help->isViewLoaded() && help->view()->superview() == sheet->centerView();
        return n;
    }

    NSWindowRef window;
    NSViewRef page;
    NSTextFieldRef field;
    std::shared_ptr<NSButton> pageButton;
    // Counts the page button's actions, so a count above zero means a click or Return got past the
    // sheet or overlay.
    std::shared_ptr<ActionCounter> pageActions = std::make_shared<ActionCounter>();
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
    QVIpcAlertViewControllerRef sheet;
    QVIpcBlockingViewControllerRef overlay;
};

TEST_F(SheetTest, PlainAlertLooksAndReturnsOnce)
{
    Show("No Camera Found_Title", "No Camera Found_Text", "No Camera Found_Button");
    ASSERT_TRUE(sheet->isShown());
    // The sheet's view fills the content view it was shown on.
    EXPECT_EQ(sheet->view()->frame(), window->contentView()->bounds());
    window->display();
    // The bands: 0.6 of (205, 202, 202) over the white page.
    for (const ZovViewRef &band : sheet->bands()) {
        ASSERT_FALSE(NSIsEmptyRect(band->frame()));
        // 0.6 × 205 + 0.4 × 255 = 225 and 0.6 × 202 + 0.4 × 255 ≈ 223, so the middle of each band
        // must read (225, 223, 223) within 2.
        EXPECT_TRUE(Near(PixelAt(Middle(band)), Color{225, 223, 223})) << NSStringFromRect(band->frame()).UTF8String();
    }
    // Bands and panel cover the page area without overlapping one another.
    double area = 0;
    for (const ZovViewRef &band : sheet->bands()) area += band->frame().size.width * band->frame().size.height;
    const NSRect c = sheet->centerView()->frame();
    // The panel's 13-point rim on each side lies under the bands, so only its inner size, 26 less
    // each way, is added. The sum must equal the page, 728 × 403, exactly.
    area += (c.size.width - 26) * (c.size.height - 26);
    EXPECT_DOUBLE_EQ(area, 728.0 * 403.0);
    // The title in (33, 165, 221): some pixel of it has that colour.
    auto title = sheet->labelTitle.lock();
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->isHidden());
    bool found = false;
    const NSRect t = title->convertRectToView(title->bounds(), nullptr);
    // Scans the title's rect in window coordinates one point at a time, starting one point in,
    // until a pixel within 6 of the title colour turns up.
    for (double y = NSMinY(t) + 1; y < NSMaxY(t) && !found; y += 1)
        for (double x = NSMinX(t) + 1; x < NSMaxX(t) && !found; x += 1) found = Near(PixelAt(NSMakePoint(x, y)), Color{33, 165, 221}, 6);
    EXPECT_TRUE(found);

    // Clicks on the bands, drags and moves do nothing; the page sees none.
    for (const ZovViewRef &band : sheet->bands()) Click(Middle(band));
    Click(Middle(pageButton));
    // The page button's Return equivalent never fired, and the hub got no message.
    EXPECT_EQ(pageActions->count, 0);
    EXPECT_TRUE(hub->messages.empty());

    // Return: exactly one "RemoveAlert" with the keys given.
    Type(Char(13));
    // The message carries no arguments; title, button and message are read back from the sheet
    // afterwards.
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    EXPECT_FALSE(sheet->isShown());
    EXPECT_EQ(sheet->title().UTF8String(), "No Camera Found_Title");
    EXPECT_EQ(sheet->button().UTF8String(), "No Camera Found_Button");
    EXPECT_EQ(sheet->message().UTF8String(), "No Camera Found_Text");
    EXPECT_EQ(pageActions->count, 0);
    // The focus is back in the field, and typing goes on where it was.
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(field));
    Type("d");
    // The result is "abcd" because the caret set in SetUp is still at the end.
    EXPECT_EQ(field->stringValue().UTF8String(), "abcd");
}

// Where the bands meet, along the card's top and bottom edges across the
// whole width beside the card, the page is dimmed as evenly as anywhere:
// also when the panel, centred, would start on half a point (an odd margin
// across, down, or both).
TEST_F(SheetTest, BandsMeetWithoutASeam)
{
    const Color dimmed{225, 223, 223};  // 0.6 of (205, 202, 202) over the white page
    // Three page sizes are tried; the last two differ by one point across, so the centred panel
    // shifts by half a point between them.
    for (const NSSize size : {NSMakeSize(728, 403), NSMakeSize(640, 460), NSMakeSize(641, 460)}) {
        const std::string name = NSStringFromSize(size).UTF8String();
        auto plain = MakeWindow(NSMakeRect(0, 0, size.width, size.height));
        plain->setBackgroundColor(NSColor::whiteColor());
        sheet->showAlertAtViewTitleMessageButton(plain->contentView(), "Some_Title", "Some_Text", "OK");
        plain->contentView()->layoutSubtreeIfNeeded();
        plain->display();
        // The white card: the panel less the 13 points the bands reach under it.
        const NSRect card = sheet->centerView()->convertRectToView(NSInsetRect(sheet->centerView()->bounds(), 13, 13), nullptr);
        const corvex::gfx::Surface &pixels = plain->surface();
        // Surface rows count down from the top, so a card edge at window y becomes row Height - y,
        // rounded outward. For example, a card top at 300.5 in a 403-high surface gives row
        // floor(102.5) = 102.
        const int top = static_cast<int>(std::floor(pixels.Height() - NSMaxY(card)));
        const int bottom = static_cast<int>(std::ceil(pixels.Height() - NSMinY(card)));
        const int left = static_cast<int>(std::floor(NSMinX(card)));
        const int right = static_cast<int>(std::ceil(NSMaxX(card)));
        int off = 0;
        std::string first;
        // For each edge, the four rows edge - 2 to edge + 1 that straddle the seam are checked
        // across the full width outside the card.
        for (const int edge : {top, bottom})
            for (int y = edge - 2; y <= edge + 1; ++y)
                for (int x = 0; x < pixels.Width(); ++x) {
                    if (x >= left - 1 && x <= right) continue;  // the card and its edge columns
                    const Color c = pixels.ColorAt(x, y);
                    if (Near(c, dimmed)) continue;
                    // Every pixel that is off is counted, but only the first is described in the
                    // failure message.
                    if (off++ == 0)
                        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(c.r) +
                                "," + std::to_string(c.g) + "," + std::to_string(c.b);
                }
        EXPECT_EQ(off, 0) << name << ": card rows " << top << ".." << bottom << "; " << first;
        // The sheet is removed between sizes so that the next show starts with no superview.
        sheet->removeViewFromSuperview();
    }
}

TEST_F(SheetTest, TheCardHidesThePageAlsoWhenThePageRedraws)
{
    auto red = std::make_shared<ZovView>(NSMakeRect(300, 150, 100, 100));
    red->setBackgroundColor(NSColor::redColor());
    red->setDrawsBackground(YES);
    page->addSubview(red);
    // The white card lies over the red square at 300..400 by 150..250, so (310, 160) reads white.
    Show("Some_Title");
    window->display();
    EXPECT_EQ(PixelAt(NSMakePoint(310, 160)), (Color{255, 255, 255, 255}));
    // Only the red view is marked dirty. displayIfNeeded redraws it and must still paint the card
    // over it.
    red->setNeedsDisplay(YES);
    window->displayIfNeeded();
    EXPECT_EQ(PixelAt(NSMakePoint(310, 160)), (Color{255, 255, 255, 255}));
    sheet->removeViewFromSuperview();
    window->display();
    // With the sheet gone, the same point shows the red view again.
    EXPECT_EQ(PixelAt(NSMakePoint(310, 160)), (Color{255, 0, 0, 255}));
}

TEST_F(SheetTest, FiveLayouts)
{
    // ownTexts says whether the sheet's own OK button and title line show, which only the Plain
    // layout does. titleReads is the title the sheet reports; for the description key it is
    // Registed_Title.
    struct Case {
        const char *titleKey;
        Layout layout;
        bool ownTexts;
        const char *titleReads;
    } cases[] = {
        {"Some Alert_Title", Layout::Plain, true, "Some Alert_Title"},
        {"Registed_Title", Layout::ResetStep1, false, "Registed_Title"},
        {"Registed_Description", Layout::ResetDescriptionWithoutRetry, false, "Registed_Title"},
        {"Cannot Find Your Camera_Title", Layout::CameraUnlisted, false, "Cannot Find Your Camera_Title"},
    };
    for (const auto &c : cases) {
        for (const auto &previous : cases) {
            // Every layout after every other: one help view at most.
            Show(previous.titleKey);
            // The previous sheet is removed directly, as a hub replacing it would do, before the
            // next show.
            sheet->removeViewFromSuperview();
            Show(c.titleKey);
            EXPECT_EQ(sheet->layout(), c.layout) << previous.titleKey << " -> " << c.titleKey;
            EXPECT_EQ(HelpViewsShown(), c.layout == Layout::Plain ? 0 : 1);
            EXPECT_EQ(!sheet->buttonOK.lock()->isHidden(), c.ownTexts);
            EXPECT_EQ(!sheet->lineTitle.lock()->isHidden(), c.ownTexts);
            EXPECT_EQ(sheet->title().UTF8String(), c.titleReads);
            sheet->removeViewFromSuperview();
        }
    }
    EXPECT_TRUE(hub->messages.empty());  // replacing sends nothing
    // The fifth: step 1's link leads to the description with Retry.
    Show("Registed_Title");
    // The step-1 help's link action switches the sheet to the description with Retry, still with
    // one help view.
    sheet->resetAlertViewController()->actionLinkToImage(nullptr);
    EXPECT_EQ(sheet->layout(), Layout::ResetDescriptionWithRetry);
    EXPECT_EQ(HelpViewsShown(), 1);
    EXPECT_TRUE(hub->messages.empty());
    // A title set again while shown takes the other help views away too.
    sheet->setTitle("Registed_Title");
    // Setting the step-1 title again returns the sheet to step 1.
    EXPECT_EQ(sheet->layout(), Layout::ResetStep1);
    sheet->setTitle("Registed_Title");
    // A second set of the same title still leaves exactly one help view.
    EXPECT_EQ(HelpViewsShown(), 1);
}

TEST_F(SheetTest, ResetLinkThenRetry)
{
    Show("Registed_Title", "Registed_Text", "OK");
    window->display();
    auto step = sheet->resetAlertViewController();
    auto link = step->labelLinkToStep02.lock();
    ASSERT_TRUE(link);
    // The link label carries no text of its own; the click goes to the middle of its area.
    EXPECT_EQ(link->stringValue().UTF8String(), "");
    // A click on the link area: the description with Retry, nothing to the hub.
    Click(Middle(link));
    EXPECT_EQ(sheet->layout(), Layout::ResetDescriptionWithRetry);
    EXPECT_TRUE(hub->messages.empty());
    auto description = sheet->resetDescriptionViewController();
    ASSERT_FALSE(description->buttonRetry.lock()->isHidden());
    window->display();
    Click(Middle(description->buttonRetry.lock()));
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    EXPECT_EQ(sheet->title().UTF8String(), "Registed_Title");
    // Retry ends the sheet with the Retry button key as the reported button, and the title stays
    // the step-1 key.
    EXPECT_EQ(sheet->button().UTF8String(), "Registed_Button_Retry");
    EXPECT_FALSE(sheet->isShown());
    // Ending the sheet takes the help view out of the centre panel.
    EXPECT_EQ(HelpViewsShown(), 0);
}

TEST_F(SheetTest, ResetStepOneReturnAndDescriptionWithoutRetry)
{
    Show("Registed_Title");
    Type(Char(3));  // keypad Enter: step 1's own Return
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    // Return on step 1 reports the Close button key, not the "OK" that Show passed by default.
    EXPECT_EQ(sheet->button().UTF8String(), "Registed_Button_Close");

    hub->messages.clear();
    Show("Registed_Description", "Registed_Description", "Given_Button");
    // The description key is shown under the step-1 title key, while the given button key is kept.
    EXPECT_EQ(sheet->title().UTF8String(), "Registed_Title");
    EXPECT_EQ(sheet->button().UTF8String(), "Given_Button");
    auto description = sheet->resetDescriptionViewController();
    EXPECT_TRUE(description->buttonRetry.lock()->isHidden());
    // Return on the description does nothing (the OK button is hidden).
    Type(Char(13));
    EXPECT_TRUE(hub->messages.empty());
    EXPECT_TRUE(sheet->isShown());
    // Switching the variant on screen shows Retry at once.
    description->setUIType_WithRetryButton();
    // Setting the Retry variant while the sheet is on screen shows Retry at once.
    EXPECT_FALSE(description->buttonRetry.lock()->isHidden());
    description->setUIType_WithoutRetryButton();
    EXPECT_TRUE(description->buttonRetry.lock()->isHidden());
    window->display();
    // Close ends the sheet and reports the Close key in place of the given one.
    Click(Middle(description->buttonClose.lock()));
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    EXPECT_EQ(sheet->button().UTF8String(), "Registed_Button_Close");
}

// The colour, underline and font of every character of a help text: the
// highlighted words (location, length, underlined) in (33, 165, 221), every
// other character in the field's own colour and font.
struct Mark {
    NSUInteger location, length;
    const char *words;
    bool underlined;
};
// First compares the whole text, then checks that each mark's range holds its words, and only then
// checks the attributes character by character.
void ExpectStyled(const NSTextFieldRef &label, const char *text, const std::vector<Mark> &marks, Color rest,
                  const std::string &name)
{
    ASSERT_TRUE(label) << name;
    NSAttributedStringRef value = label->attributedStringValue();
    ASSERT_EQ(value->string().UTF8String(), std::string(text)) << name;
    for (const Mark &m : marks)
        EXPECT_EQ(value->string().substringFromIndex(m.location).substringToIndex(m.length).UTF8String(),
                  std::string(m.words)) << name;
    for (NSUInteger i = 0; i < value->length(); ++i) {
        const Mark *mark = nullptr;
        for (const Mark &m : marks)
            if (i >= m.location && i < m.location + m.length) mark = &m;
        NSAttributeValue c = value->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, i, nullptr);
        ASSERT_TRUE(std::holds_alternative<NSColorRef>(c)) << name << " at " << i;
        const Color expected = mark ? Color{33, 165, 221, 255} : rest;
        EXPECT_EQ(std::get<NSColorRef>(c)->gfxColor(), expected) << name << " at " << i;
        NSAttributeValue u = value->attributeAtIndexEffectiveRange(NSUnderlineStyleAttributeName, i, nullptr);
        // Only an integer underline value of 1 counts; a missing attribute or any other value
        // reads as not underlined.
        EXPECT_EQ(std::holds_alternative<NSInteger>(u) && std::get<NSInteger>(u) == 1, mark && mark->underlined)
            << name << " at " << i;
        NSAttributeValue f = value->attributeAtIndexEffectiveRange(NSFontAttributeName, i, nullptr);
        ASSERT_TRUE(std::holds_alternative<NSFontRef>(f)) << name << " at " << i;
        // Every character, highlighted or not, must use a 14-point font.
        EXPECT_EQ(std::get<NSFontRef>(f)->pointSize(), 14.0) << name << " at " << i;
    }
}

TEST_F(SheetTest, HelpTextsHighlightOnlyTheirWords)
{
    // The expected colour of every character outside a mark in these help texts.
    const Color grey{38, 38, 38, 255};
    Show("Registed_Title");
    // The first line, "This camera is bound to another cloud account.", is 46 characters and is
    // followed by a newline. The link words therefore start at 47 and run 27 characters.
    ExpectStyled(sheet->resetAlertViewController()->labelTextStep01.lock(),
                 "This camera is bound to another cloud account.\nSee how to reset the camera\n"
                 "To set it up for your account, reset it first. To leave it as it is, press Close.",
                 {{47, 27, "See how to reset the camera", true}, {150, 5, "Close", false}}, grey, "step 1");

    Show("Registed_Description", "Registed_Description", "OK");
    auto description = sheet->resetDescriptionViewController();
    const char *without = "This camera is bound to another cloud account. To bind it to yours, press and hold the "
                          "camera's Reset button for about 10 seconds, then run the setup again.";
    ExpectStyled(description->labelText.lock(), without, {{96, 12, "Reset button", false}}, grey, "without Retry");
    // Switching the variant while the sheet is shown replaces both the text and its highlighted
    // words.
    description->setUIType_WithRetryButton();
    ExpectStyled(description->labelText.lock(),
                 "Press and hold the camera's Reset button for about 10 seconds, until its light starts to blink. "
                 "Wait one minute for the camera to restart, then press Retry to look for it again.",
                 {{28, 12, "Reset button", false}, {150, 5, "Retry", false}}, grey, "with Retry");
    // The words around the highlight follow the field's colour, whatever it is.
    ZovTools::setTextFieldTextColor(description->labelText.lock(), NSColor::redColor());
    description->setUIType_WithoutRetryButton();
    // After the field turns red and the variant is set again, the characters outside the highlight
    // come out red while "Reset button" keeps the highlight colour.
    ExpectStyled(description->labelText.lock(), without, {{96, 12, "Reset button", false}}, Color{255, 0, 0, 255},
                 "a red field");
}

TEST_F(SheetTest, CameraUnlistedKeepsItsSizeAndIgnoresKeys)
{
    Show("Cannot Find Your Camera_Title");
    auto unlisted = sheet->cameraUnlistedViewController();
    // The help view sits at the origin at 468 x 247, and it keeps that frame even after setFrame
    // asks for another.
    EXPECT_EQ(unlisted->view()->frame(), NSMakeRect(0, 0, 468, 247));
    unlisted->view()->setFrame(NSMakeRect(10, 10, 500, 300));
    EXPECT_EQ(unlisted->view()->frame(), NSMakeRect(0, 0, 468, 247));
    Type(Char(13));
    Type(Char(27));
    Type("q");
    EXPECT_TRUE(hub->messages.empty());
    EXPECT_TRUE(sheet->isShown());
    // Return, Escape and "q" are all ignored: no message goes out, the sheet stays and the field
    // still reads "abc".
    EXPECT_EQ(field->stringValue().UTF8String(), "abc");
    window->display();
    // Only its Retry button ends the sheet, and it reports the unlisted button key.
    Click(Middle(unlisted->buttonRetry.lock()));
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    EXPECT_EQ(sheet->title().UTF8String(), "Cannot Find Your Camera_Title");
    EXPECT_EQ(sheet->button().UTF8String(), "Cannot Find Your Camera_Button");
    EXPECT_EQ(HelpViewsShown(), 0);
}

TEST_F(SheetTest, ReplacedSheetGivesTheFocusBackOnce)
{
    Show("First_Title");
    sheet->removeViewFromSuperview();  // the hub replaces it: no message
    Show("Second_Title");
    EXPECT_TRUE(hub->messages.empty());
    // Calling the return action directly ends the second sheet and sends one message.
    sheet->actionReturn(nullptr);
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    // Although the sheet was shown twice, the focus goes back to the field that held it before the
    // first show.
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(field));
    Type("!");
    EXPECT_EQ(field->stringValue().UTF8String(), "abc!");
}

TEST_F(SheetTest, OverlaySwallowsClicksAndKeysAndSpins)
{
    overlay->blockView(window->contentView());
    ASSERT_TRUE(overlay->isShown());
    EXPECT_EQ(overlay->view()->frame(), window->contentView()->bounds());
    auto spinner = overlay->spinner.lock();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isHidden());
    // The clicks on the button and the field, and the three keys, all stop at the overlay: no
    // action runs and no text is typed.
    Click(Middle(pageButton));
    Click(Middle(field));
    Type(Char(13));
    Type(Char(27));
    Type("x");
    EXPECT_EQ(pageActions->count, 0);
    EXPECT_EQ(field->stringValue().UTF8String(), "abc");
    // The grey layer over the white page.
    window->display();
    // (5, 5) is a corner far from the spinner, and it reads the dimmed colour (225, 223, 223).
    EXPECT_TRUE(Near(PixelAt(NSMakePoint(5, 5)), Color{225, 223, 223}));
    // The spinner turns: its pixels change between two snapshots.
    auto snapshot = [&] {
        // Each snapshot redraws the window and copies the raw pixels under the spinner's rect, so
        // two snapshots that differ show the spinner moving.
        window->display();
        std::vector<std::uint32_t> pixels;
        const NSRect r = spinner->convertRectToView(spinner->bounds(), nullptr);
        for (double y = NSMinY(r) + 1; y < NSMaxY(r); y += 1)
            for (double x = NSMinX(r); x < NSMaxX(r); x += 1) {
                int px, py;
                window->pixelForPoint(NSMakePoint(x, y), px, py);
                pixels.push_back(window->surface().Pixel(px, py));
            }
        return pixels;
    };
    const auto first = snapshot();
    // Spin keeps the loop running until a later snapshot differs from the first.
    EXPECT_TRUE(Spin([&] { return snapshot() != first; }));

    // Unblocked: the page is back.
    overlay->unblock();
    // Once unblocked, the button under the overlay takes clicks again.
    EXPECT_FALSE(overlay->isShown());
    Click(Middle(pageButton));
    EXPECT_EQ(pageActions->count, 1);
    overlay->unblock();  // not shown: nothing

    // Without the spinner, then with it again.
    overlay->blockViewWithoutSpin(window->contentView());
    // The same spinner view is hidden, not removed, so it comes back with the next blockView.
    EXPECT_TRUE(spinner->isHidden());
    overlay->unblock();
    overlay->blockView(window->contentView());
    EXPECT_FALSE(spinner->isHidden());
    overlay->unblock();
}

TEST_F(SheetTest, WaitingPopupSpinsAndSwallowsPresses)
{
    // The popup is added to the page view itself, not to the content view.
    auto popup = QVIpcWaitingPopupViewController::initWithDefaultNibWithBundle(nullptr);
    popup->addViewToSuperview(page);
    auto spinner = popup->spinner.lock();
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    // Its waiting view keeps presses from the page beneath.
    NSLogCapture log;
    // A point 10 in from the popup view's lower left corner, in window coordinates, for the press
    // below.
    const NSPoint p = popup->view()->convertPointToView(NSMakePoint(10, 10), nullptr);
    window->sendEvent(Mouse(NSEventTypeLeftMouseDown, window, p));
    window->sendEvent(Mouse(NSEventTypeLeftMouseUp, window, p));
    // The waiting view writes "block mouse" to the log when it takes the press.
    EXPECT_TRUE(log.contains("block mouse"));
    // The popup's first subview is drawn at 0.7 opacity.
    EXPECT_EQ(popup->view()->subviews().front()->alphaValue(), 0.7);
    popup->removeViewFromSuperview();
    // Once removed, the popup's view has no superview left.
    EXPECT_FALSE(popup->view()->superview());
}

TEST_F(SheetTest, AlertOverTheOverlay)
{
    overlay->blockView(window->contentView());
    Show("Over_Title");
    // Return goes to the alert on top, which ends with one message while the overlay stays up.
    Type(Char(13));
    EXPECT_EQ(hub->messages, std::vector<std::string>{"RemoveAlert"});
    EXPECT_TRUE(overlay->isShown());
    overlay->unblock();
}

} // namespace
