/*
 * Builds a borderless demo window with one of each kit control and shows named scenes of the alert
 * sheet and the blocking overlay over its page. make() creates the Gallery and then calls build(),
 * which passes the Gallery as a shared pointer to the window, the controls, the sheet and the
 * overlay as their action target or delegate. showScene takes down whatever sheet or overlay is
 * up, puts the focus back in the name field and shows the named scene over the page area;
 * nextScene steps through sceneNames and starts again at the front. The action methods and the
 * delegate callbacks report what happened in the status label.
 */
#include "mac/uikit/gallery/Gallery.h"

#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSScreen.h"
#include "mac/uikit/QVIpcTools.h"
#include "mac/uikit/ZovTools.h"
#include "mac/uikit/ZovView.h"

namespace {

// The window is the page plus the band; the band's y of kPageHeight puts it at the top, AppKit's
// origin being the bottom-left. Example: the window is 728 by 463 and the band runs from y 403 to
// 463.
constexpr CGFloat kWidth = 728, kPageHeight = 403, kBand = 60;

// A label with the system font, bold on request; size 13 unless given.
NSTextFieldRef Label(const char *text, NSRect frame, CGFloat size = 13, bool bold = false)
{
    auto label = NSTextField::labelWithString(text);
    label->setFrame(frame);
    label->setFont(bold ? NSFont::boldSystemFontOfSize(size) : NSFont::systemFontOfSize(size));
    return label;
}

} // namespace

// The order is the cycle nextScene follows; showScene refuses any name not here.
const std::vector<std::string> &Gallery::sceneNames()
{
    static const std::vector<std::string> names{
        "controls",          "alert",           "alert-reset", "alert-reset-description", "alert-description",
        "alert-unlisted",    "overlay",         "overlay-without-spinner",
    };
    return names;
}

// build runs after make_shared because it takes shared_from_this, which needs the Gallery already
// owned by a shared pointer.
std::shared_ptr<Gallery> Gallery::make()
{
    auto gallery = std::make_shared<Gallery>();
    gallery->build();
    return gallery;
}

void Gallery::build()
{
    auto me = std::static_pointer_cast<Gallery>(shared_from_this());
    window_ = std::make_shared<QVWindow>(NSMakeRect(0, 0, kWidth, kPageHeight + kBand), NSWindowStyleMaskBorderless,
                                         NSBackingStoreBuffered, NO);
    window_->setTitle("Corvex UI kit gallery");
    window_->setBackgroundColor(NSColor::whiteColor());
    // The drag height matches the band, so only the band moves the window.
    window_->setDragableHeight(static_cast<std::uint64_t>(kBand));
    window_->setKeyEventDelegate(me);
    auto content = std::make_shared<NSView>(NSMakeRect(0, 0, kWidth, kPageHeight + kBand));
    window_->setContentView(content);

    // The top band: the window is dragged by it; it names the scene and
    // leads to the next one.
    auto band = std::make_shared<ZovView>(NSMakeRect(0, kPageHeight, kWidth, kBand));
    band->setBackgroundColor(ZovTools::colorWithRedGreenBlue(33, 165, 221));
    band->setDrawsBackground(YES);
    content->addSubview(band);
    auto title = Label("Corvex UI kit", NSMakeRect(20, 18, 220, 26), 18, true);
    title->setTextColor(NSColor::whiteColor());
    band->addSubview(title);
    sceneLabel_ = Label("", NSMakeRect(250, 22, 260, 20));
    sceneLabel_->setTextColor(NSColor::whiteColor());
    band->addSubview(sceneLabel_);
    sceneLink_ = std::make_shared<QVLinkLabel>(NSMakeRect(560, 22, 150, 20));
    sceneLink_->setStringValue("Next scene");
    sceneLink_->setTextColor(NSColor::whiteColor());
    band->addSubview(sceneLink_);
    // The nib-time setup is run by hand once the label is in the band, as these views are built in
    // code; the action is set after it.
    sceneLink_->awakeFromNib();
    sceneLink_->setActionWithObject("nextScene:", me);

    // The page area: the sheet and the overlay cover it, the band stays.
    auto pageArea = std::make_shared<NSView>(NSMakeRect(0, 0, kWidth, kPageHeight));
    content->addSubview(pageArea);
    // The page's superview is pageArea, which showScene hands to the sheet and the overlay, so
    // they cover the page and leave the band free.
    page = std::make_shared<NSView>(NSMakeRect(0, 0, kWidth, kPageHeight));
    pageArea->addSubview(page);

    page->addSubview(Label("One of each control", NSMakeRect(40, 355, 400, 26), 18, true));

    nextButton = std::make_shared<QVImagedButton>(NSMakeRect(40, 290, 100, 32));
    page->addSubview(nextButton);
    nextButton->awakeFromNib();
    // Four image names per button; the third reuses the second image.
    nextButton->setImageNameMouseInMouseOutDisabledClicked("next_in", "next_out", "next_out", "next_press");
    nextButton->setActionWithObject("actionButton:", me);
    // Both buttons share actionButton:, which tells them apart by the sender.
    backButton = std::make_shared<QVIpcTrackedImagedButton>(NSMakeRect(160, 290, 100, 32));
    page->addSubview(backButton);
    backButton->awakeFromNib();
    backButton->setImageNameMouseInMouseOutDisabledClicked("back_in", "back_out", "back_out", "back_press");
    backButton->setActionWithObject("actionButton:", me);
    status_ = Label("Nothing pressed yet", NSMakeRect(290, 296, 400, 20));
    page->addSubview(status_);

    wired = std::make_shared<QVImagedCheckbox>(NSMakeRect(40, 250, 16, 16));
    wireless = std::make_shared<QVImagedCheckbox>(NSMakeRect(180, 250, 16, 16));
    // Both boxes share actionRadio:; the wired one starts checked.
    for (const auto &box : {wired, wireless}) {
        page->addSubview(box);
        box->setImageNameEnChkEnNchkDisChkDisNchk("Radio Checked", "Radio Unchecked", "Radio Checked",
                                                  "Radio Unchecked");
        box->setChecked(box == wired);
        box->setActionHolder("actionRadio:", me);
    }
    page->addSubview(Label("Keep the cable", NSMakeRect(62, 248, 110, 20)));
    page->addSubview(Label("Use Wi-Fi", NSMakeRect(202, 248, 110, 20)));

    link = std::make_shared<QVLinkLabel>(NSMakeRect(40, 205, 240, 20));
    link->setStringValue("Open the support page");
    link->setTextColor(ZovTools::colorWithRedGreenBlue(33, 150, 214));
    page->addSubview(link);
    link->awakeFromNib();
    link->setActionWithObject("actionLink:", me);

    page->addSubview(Label("Camera name", NSMakeRect(40, 168, 200, 18)));
    nameField = std::make_shared<QVIpcTextField>(NSMakeRect(40, 140, 240, 24));
    nameField->setEditable(YES);
    nameField->setBezeled(YES);
    nameField->setDrawsBackground(YES);
    nameField->setBackgroundColor(NSColor::whiteColor());
    nameField->setStringValue("Living room");
    page->addSubview(nameField);
    page->addSubview(Label("Password", NSMakeRect(300, 168, 200, 18)));
    passwordField = std::make_shared<QVIpcSecureTextField>(NSMakeRect(300, 140, 200, 24));
    passwordField->setEditable(YES);
    passwordField->setBezeled(YES);
    passwordField->setDrawsBackground(YES);
    passwordField->setBackgroundColor(NSColor::whiteColor());
    passwordField->setStringValue("sample");
    page->addSubview(passwordField);

    cross = std::make_shared<QVAnimatedImageView>(NSMakeRect(540, 200, 64, 64));
    tick = std::make_shared<QVAnimatedImageView>(NSMakeRect(620, 200, 64, 64));
    page->addSubview(cross);
    page->addSubview(tick);
    cross->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("X_", "png", 11, 1, 60);
    tick->setImageNameStartedExtensionCountCountStartedDelayTimeMSec("duigou_", "png", 8, 1, 80);
    cross->setDelayTimeIndex(600, 10);
    tick->setDelayTimeIndex(600, 7);

    // A scroll view with its own scroller over a list of camera names.
    scrollView = std::make_shared<QVIpcScrollView>(NSMakeRect(540, 110, 150, 76));
    // The custom scroller is set before the flag that shows it.
    scrollView->setVerticalScroller(std::make_shared<QVIpcScroller>(NSMakeRect(0, 0, 15, 76)));
    scrollView->setHasVerticalScroller(YES);
    scrollView->setBorderType(NSLineBorder);
    // Eight rows of 18 make 144 points, more than the scroll view's 76, so the list scrolls. A
    // row's y is (7 - i) * 18, so Camera 1 sits at 126, at the top, and Camera 8 at 0.
    auto list = std::make_shared<NSView>(NSMakeRect(0, 0, 133, 8 * 18));
    for (int i = 0; i < 8; ++i)
        list->addSubview(Label(("Camera " + std::to_string(i + 1)).c_str(), NSMakeRect(6, (7 - i) * 18, 120, 18)));
    scrollView->setDocumentView(list);
    page->addSubview(scrollView);

    panel = std::make_shared<ZovRoundedCornerView>(NSMakeRect(40, 30, 300, 80));
    panel->setCornerRadius(12);
    page->addSubview(panel);
    auto inPanel = Label("A rounded panel, 75 % black", NSMakeRect(20, 30, 260, 20));
    inPanel->setTextColor(NSColor::whiteColor());
    panel->addSubview(inPanel);
    auto tinted = std::make_shared<ZovView>(NSMakeRect(380, 30, 300, 80));
    tinted->setBackgroundColor(NSColor::colorWithCalibratedRedGreenBlueAlpha(205 / 255.0, 202 / 255.0, 202 / 255.0, 1));
    tinted->setDrawsBackground(YES);
    page->addSubview(tinted);
    tinted->addSubview(Label("A ZovView with its background", NSMakeRect(20, 30, 270, 20)));

    // The page's labels in the wizard's text colour (the link keeps its own
    // blue: it is set again after).
    QVIpcTools::setAllTextOfViewInDefaultTextColor(page);
    // The colour is set before initAttributeString, and the action is set again after it.
    ZovTools::setTextFieldTextColor(link, ZovTools::colorWithRedGreenBlue(33, 150, 214));
    link->initAttributeString();
    link->setActionWithObject("actionLink:", me);

    // With no sheet or overlay the delegates are not set; the clearing steps at the top of
    // showScene check for null as well.
    sheet = QVIpcAlertViewController::initWithDefaultNibWithBundle(nullptr);
    if (sheet) sheet->setDelegate(me);
    overlay = QVIpcBlockingViewController::initWithDefaultNibWithBundle(nullptr);
    if (overlay) overlay->setDelegate(me);
}

// Answers false and changes nothing for an unknown name. The scene "controls" shows only the page.
bool Gallery::showScene(const std::string &name)
{
    const auto &names = sceneNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return false;
    // Only what is shown is taken down, so a scene change leaves at most one sheet or overlay up.
    if (sheet && sheet->isShown()) sheet->removeViewFromSuperview();
    if (overlay && overlay->isShown()) overlay->unblock();
    scene_ = name;
    sceneLabel_->setStringValue(NSString::stringWithUTF8("Scene: " + name));
    // The page's field has the focus under every scene.
    window_->makeFirstResponder(nameField);
    // A range of (length, 0) puts the caret after the last character: "Living room" gives (11, 0).
    ZovTools::setTextFieldSelection(nameField, NSMakeRange(nameField->stringValue().length(), 0));
    // Started only when idle, so showing a scene again does not restart an animation that is
    // running.
    if (!cross->isAnimating()) cross->runAnimateForTimes(1000000);
    if (!tick->isAnimating()) tick->runAnimateForTimes(1000000);

    const NSViewRef area = page->superview();
    if (name == "alert") {
        sheet->showAlertAtViewTitleMessageButton(area, "No Camera Found_Title", "No Camera Found_Text",
                                                 "No Camera Found_Button");
    } else if (name == "alert-reset") {
        sheet->showAlertAtViewTitleMessageButton(area, "Registed_Title", "Registed_Text", "OK");
    } else if (name == "alert-reset-description") {
        sheet->showAlertAtViewTitleMessageButton(area, "Registed_Title", "Registed_Text", "OK");
        // As the step's link does.
        sheet->resetAlertViewController()->actionLinkToImage(nullptr);
    } else if (name == "alert-description") {
        sheet->showAlertAtViewTitleMessageButton(area, "Registed_Description", "Registed_Description", "OK");
    } else if (name == "alert-unlisted") {
        sheet->showAlertAtViewTitleMessageButton(area, "Cannot Find Your Camera_Title", "Cannot Find Your Camera_Text",
                                                 "Cannot Find Your Camera_Button");
    } else if (name == "overlay") {
        overlay->blockView(area);
    } else if (name == "overlay-without-spinner") {
        overlay->blockViewWithoutSpin(area);
    }
    // The whole content view is redrawn, band and page alike.
    window_->contentView()->setNeedsDisplay(YES);
    return true;
}

void Gallery::nextScene(const std::shared_ptr<NSObject> &)
{
    const auto &names = sceneNames();
    auto it = std::find(names.begin(), names.end(), scene_);
    // After the last name, or from a scene_ not in the list, as before the first scene, this goes
    // to the first name: "overlay-without-spinner" is followed by "controls".
    showScene(it == names.end() || it + 1 == names.end() ? names.front() : *(it + 1));
}

void Gallery::setStatus(const std::string &text)
{
    status_->setStringValue(NSString::stringWithUTF8(text));
}

void Gallery::actionButton(const std::shared_ptr<NSObject> &sender)
{
    // One count for both buttons: Next then Back reads "Back pressed (2)".
    ++clicks_;
    setStatus(std::string(sender == backButton ? "Back" : "Next") + " pressed (" + std::to_string(clicks_) + ")");
}

void Gallery::actionRadio(const std::shared_ptr<NSObject> &sender)
{
    // One of the two is checked: the one clicked.
    wired->setChecked(sender == wired);
    wireless->setChecked(sender == wireless);
    // Any sender other than the wired box is reported as Wi-Fi.
    setStatus(sender == wired ? "Keep the cable" : "Use Wi-Fi");
}

void Gallery::actionLink(const std::shared_ptr<NSObject> &)
{
    setStatus("Link clicked");
}

void Gallery::informToSuperviewWithMessageFromSender(const NSString &message, const std::shared_ptr<NSObject> &)
{
    // Only the "RemoveAlert" message is reported, with the title and button the sheet holds when
    // it comes.
    if (message.isEqualToString("RemoveAlert") && sheet)
        setStatus("Alert returned: " + sheet->title().UTF8String() + " / " + sheet->button().UTF8String());
}

void Gallery::eventOccurredSender(const NSEventRef &event, const std::shared_ptr<NSObject> &)
{
    // Escape takes the overlay away (the sheet and the overlay keep every
    // key themselves; this sees only what reached the window).
    if (event->type() != NSEventTypeKeyDown || event->isARepeat()) return;
    const NSString characters = event->characters();
    // An event with no characters is ignored before the first one is read.
    if (characters.length() == 0) return;
    if (ZovTools::keyIsEscapeKey(characters.characterAtIndex(0))) setStatus("Escape reached the window");
}
