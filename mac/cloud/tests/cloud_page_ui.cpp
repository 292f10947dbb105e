// The cloud account page, the terms window and the pages never shown,
// headless, without a camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "mac/cloud/QVIpcCameraNameViewController.h"
#include "mac/cloud/QVIpcCloudRegisteringViewController.h"
#include "mac/cloud/QVMerivaneConfig.h"
#include "mac/cloud/tests/cloud_page_harness.h"
#include "mac/platform/appkit/NSEvent.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/uikit/ZovMain.h"
#include "mac/uikit/ZovTools.h"
#include "platform/gfx/image.h"

using namespace cloudpage;

namespace {

TEST(CloudPage, EveryShowOpensOnAnEmptyExistingAccount)
{
    Stage s;
    s.Show();
    auto &p = *s.page;
    EXPECT_EQ(s.hub->messages, (std::vector<std::string>{"IP", "KESL", "QVIpcCloudLoginViewReq_DevInfo"}));
    EXPECT_TRUE(p.radioWithAccount()->isChecked());
    EXPECT_FALSE(p.radioNoAccount()->isChecked());
    EXPECT_FALSE(p.radioDoNotWantAccount()->isChecked());
    EXPECT_FALSE(p.isNextReady());
    EXPECT_TRUE(p.buttonNext()->isEnabled());
    EXPECT_FALSE(p.inputOldName()->isHidden());
    EXPECT_TRUE(p.inputNewEmail()->isHidden());
    EXPECT_TRUE(p.radioAgreeTerms()->isHidden());
    EXPECT_EQ(p.inputOldName()->placeholderString().UTF8String(), std::string("E-mail/Username"));
    // All three password fields mask what is typed.
    for (auto f : {p.inputOldPassword(), p.inputNewPassword(), p.inputNewPasswordConfirm()})
        EXPECT_TRUE(std::dynamic_pointer_cast<NSSecureTextField>(f));

    s.Type(p.inputOldName(), "bob");
    s.Type(p.inputOldPassword(), "secret1");
    EXPECT_TRUE(p.isNextReady());
    p.removeViewFromSuperview();
    s.Show();
    EXPECT_TRUE(p.radioWithAccount()->isChecked());
    EXPECT_EQ(Text(p.inputOldName()), "");
    EXPECT_EQ(p.loginName().UTF8String(), std::string(""));
    EXPECT_FALSE(p.isNextReady());
    EXPECT_EQ(p.layoutYForErrorTip()->constant(), 23);
}

TEST(CloudPage, ChoicesEmptyTheInputsExceptTheOneAlreadyOn)
{
    Stage s;
    s.Show();
    auto &p = *s.page;
    s.Type(p.inputOldName(), "bob");
    // The radio already on: it stays on and the text stays.
    s.Click(p.radioWithAccount());
    EXPECT_TRUE(p.radioWithAccount()->isChecked());
    EXPECT_EQ(Text(p.inputOldName()), "bob");

    s.Click(p.radioNoAccount());
    EXPECT_FALSE(p.radioWithAccount()->isChecked());
    EXPECT_TRUE(p.inputOldName()->isHidden());
    EXPECT_FALSE(p.inputNewEmail()->isHidden());
    EXPECT_FALSE(p.radioAgreeTerms()->isHidden());
    EXPECT_FALSE(p.radioAgreeTerms()->isChecked());
    EXPECT_FALSE(p.isNextReady());
    EXPECT_EQ(p.layoutYForErrorTip()->constant(), 23);
    s.Type(p.inputNewEmail(), "bob@mail.example");

    // The tip sits above the buttons; under the existing account's shorter
    // form it is higher.
    p.view()->layoutSubtreeIfNeeded();
    const CGFloat newTipY = p.labelInputErrorTip()->frame().origin.y;
    EXPECT_GE(newTipY, p.buttonNext()->frame().origin.y + p.buttonNext()->frame().size.height);
    s.Click(p.radioWithAccount());
    EXPECT_EQ(Text(p.inputOldName()), "");
    EXPECT_EQ(p.layoutYForErrorTip()->constant(), 51);
    p.view()->layoutSubtreeIfNeeded();
    EXPECT_EQ(p.labelInputErrorTip()->frame().origin.y, newTipY + 28);
    EXPECT_GE(p.labelInputErrorTip()->frame().origin.y, p.buttonNext()->frame().origin.y + p.buttonNext()->frame().size.height);
    s.Click(p.radioNoAccount());
    EXPECT_EQ(Text(p.inputNewEmail()), "");
    EXPECT_EQ(p.email().UTF8String(), std::string(""));

    // Going on without the cloud: Next ready at once, the inputs hidden.
    s.Click(p.radioDoNotWantAccount());
    EXPECT_TRUE(p.isNextReady());
    EXPECT_TRUE(p.inputNewEmail()->isHidden());
    EXPECT_TRUE(p.radioAgreeTerms()->isHidden());
}

TEST(CloudPage, TypingFollowsTheRulesAndTheTipShowsOnNext)
{
    Stage s;
    s.Show();
    auto &p = *s.page;
    s.Click(p.radioNoAccount());
    s.Type(p.inputNewEmail(), "bob@mail.example");
    s.Type(p.inputNewEmail(), "bob@mail.example@");  // a second "@" is taken back
    EXPECT_EQ(Text(p.inputNewEmail()), "bob@mail.example");
    s.Type(p.inputNewName(), "bob");
    s.Type(p.inputNewPassword(), "secret1");
    s.Type(p.inputNewPasswordConfirm(), "secret1");
    EXPECT_FALSE(p.isNextReady());
    EXPECT_EQ(p.firstInputTipKey().UTF8String(), std::string("MerivaneInputError_TermsNotChecked"));
    // The tip changes only when Next is clicked.
    EXPECT_EQ(Text(p.labelInputErrorTip()), "");
    p.actionNextClicked(p.buttonNext());
    EXPECT_EQ(Text(p.labelInputErrorTip()), ZovTools::localize("MerivaneInputError_TermsNotChecked").UTF8String());
    EXPECT_FALSE(s.hub->Got("QVIpcCloudLoginViewMsg_Block"));
    s.Click(p.radioAgreeTerms());
    EXPECT_TRUE(p.isNextReady());
    s.Click(p.radioAgreeTerms());
    EXPECT_FALSE(p.isNextReady());

    // The existing account never shows a tip.
    s.Click(p.radioWithAccount());
    s.Type(p.inputOldName(), "bob");
    s.Type(p.inputOldPassword(), "abcde");
    p.actionNextClicked(p.buttonNext());
    EXPECT_EQ(Text(p.labelInputErrorTip()), "");
    EXPECT_EQ(p.firstInputTipKey().UTF8String(), std::string("MerivaneInputError_PasswordTooShort"));
    // Return does nothing while Next is not ready.
    p.actionEnterFromInput(p.inputOldPassword());
    EXPECT_FALSE(s.hub->Got("QVIpcCloudLoginViewMsg_Block"));
}

TEST(CloudPage, OfferedTipAndFocusHelpersFollowTheFirstKey)
{
    Stage s;
    s.Show();
    auto &p = *s.page;
    s.Click(p.radioNoAccount());
    s.Type(p.inputNewEmail(), "ab");
    p.actionNextClicked(p.buttonNext());
    ASSERT_EQ(p.firstInputTipKey().UTF8String(), std::string("MerivaneInputError_EmailFormatError"));
    p._focusInputToCorrespondingInput_MainThread();
    EXPECT_TRUE(p.inputNewEmail()->isEditable());
    EXPECT_FALSE(p.inputNewName()->isEditable());
    EXPECT_FALSE(p.inputNewPasswordConfirm()->isEditable());
    // The tip stays for its own input and goes for another one.
    p._hideErrorTipsExceptInput_MainThread(p.inputNewEmail());
    EXPECT_NE(Text(p.labelInputErrorTip()), "");
    p._hideErrorTipsForInput_MainThread(p.inputNewName());
    EXPECT_NE(Text(p.labelInputErrorTip()), "");
    p._hideErrorTipsForInput_MainThread(p.inputNewEmail());
    EXPECT_EQ(Text(p.labelInputErrorTip()), "");
    // The user name's key next: the e-mail editable again, the passwords not.
    s.Type(p.inputNewEmail(), "ab@c.de");
    p._focusInputToCorrespondingInput_MainThread();
    EXPECT_TRUE(p.inputNewEmail()->isEditable());
    EXPECT_FALSE(p.inputNewPassword()->isEditable());
    // Any other key: all four editable.
    s.Type(p.inputNewName(), "bob");
    s.Type(p.inputNewPassword(), "secret1");
    s.Type(p.inputNewPasswordConfirm(), "secret1");
    p._focusInputToCorrespondingInput_MainThread();
    for (auto f : {p.inputNewEmail(), p.inputNewName(), p.inputNewPassword(), p.inputNewPasswordConfirm()})
        EXPECT_TRUE(f->isEditable());
}

TEST(CloudPage, NextStartsOneThreadAtATime)
{
    Stage s;
    s.Show();
    auto &p = *s.page;
    // No client: the thread finds no camera and the camera is lost.
    s.Click(p.radioDoNotWantAccount());
    p.actionEnterFromInput(nullptr);
    p.actionNextClicked(p.buttonNext());
    p.actionEnterFromInput(nullptr);
    EXPECT_EQ(s.hub->Count("QVIpcCloudLoginViewMsg_Block"), 1u);
    ASSERT_TRUE(Spin([&] { return s.hub->Got("QVIpcViewGeneralMsg_DevLost") && !p.isWorking(); }));
    EXPECT_FALSE(s.hub->Got("Next"));
    // A Next after the outcome starts the next thread.
    p.actionNextClicked(p.buttonNext());
    EXPECT_EQ(s.hub->Count("QVIpcCloudLoginViewMsg_Block"), 2u);
    ASSERT_TRUE(Spin([&] { return s.hub->Count("QVIpcViewGeneralMsg_DevLost") == 2 && !p.isWorking(); }));
}

// ---------------------------------------------------------------- terms window

struct TermsShown {
    std::string title;
    std::size_t headingPixels = 0, textPixels = 0;
    bool blockedWhileOpen = false;
    bool scrolled = false, backAtTop = false;
};

bool Near(corvex::gfx::Color c, int r, int g, int b)
{
    return std::abs(c.r - r) <= 2 && std::abs(c.g - g) <= 2 && std::abs(c.b - b) <= 2;
}

// Opens a document by its link, reads the window while it runs modally (from
// the main queue, which the modal run turns), then closes it with its close
// button's request.
TermsShown OpenAndClose(Stage &s, bool privacy)
{
    TermsShown shown;
    auto terms = s.page->termsWindowController();
    std::function<void()> look = [&] {
        auto w = terms->window();
        if (!w || !w->isVisible() || NSApplication::sharedApplication()->modalWindow() != w ||
            !terms->mainView()->hasDocument()) {
            zov::DispatchMain(look);
            return;
        }
        w->display();
        const auto &surface = w->surface();
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = 0; x < surface.Width(); ++x) {
                const auto c = surface.ColorAt(x, y);
                shown.headingPixels += Near(c, 33, 165, 221);
                shown.textPixels += Near(c, 113, 113, 113);
            }
        shown.title = w->title().UTF8String();
        // Scrolled down, then key again (back from another application): the
        // document starts at its top once more.
        NSEvent::Desc wheel;
        wheel.type = NSEventTypeScrollWheel;
        wheel.scrollingDeltaY = -120;
        terms->mainView()->scrollWheel(NSEvent::make(wheel));
        shown.scrolled = terms->mainView()->scrollOffset() > 0;
        terms->windowDidBecomeKey(NSNotification(NSWindowDidBecomeKeyNotification, w));
        shown.backAtTop = terms->mainView()->scrollOffset() == 0 && terms->mainView()->hasDocument();
        // CORVEX_SHOTS=DIR keeps a picture of each document for a look.
        if (const char *dir = std::getenv("CORVEX_SHOTS")) {
            const auto png = corvex::gfx::EncodePng(surface);
            std::ofstream(std::string(dir) + "/terms-" + shown.title + ".png", std::ios::binary)
                .write(reinterpret_cast<const char *>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        shown.blockedWhileOpen = s.hub->messages.back() == "QVIpcCloudLoginViewMsg_BlockNoSpin";
        w->performClose(nullptr);
    };
    const std::size_t unblocks = s.hub->Count("QVIpcCloudLoginViewMsg_UnBlock");
    // Two clicks on the link: the second, while the window is open, does nothing.
    for (int click = 0; click < 2; ++click) {
        if (privacy)
            s.page->actionOpenPrivacy(s.page->linkPrivacyPolicy());
        else
            s.page->actionOpenTerm(s.page->linkAgreeTerms());
    }
    zov::DispatchMain(look);
    EXPECT_TRUE(Spin([&] { return s.hub->Count("QVIpcCloudLoginViewMsg_UnBlock") == unblocks + 1; }));
    return shown;
}

TEST(TermsWindow, EachDocumentWithItsTitleAndColoursThenThePageAgain)
{
    Stage s;
    s.Show();
    s.Click(s.page->radioNoAccount());
    for (bool privacy : {false, true, false}) {
        SCOPED_TRACE(privacy ? "privacy policy" : "terms of use");
        TermsShown shown = OpenAndClose(s, privacy);
        EXPECT_EQ(shown.title, ZovTools::localize(privacy ? "Privacy Policy_Title" : "Terms of Use_Title").UTF8String());
        EXPECT_TRUE(shown.blockedWhileOpen);
        EXPECT_TRUE(shown.scrolled);
        EXPECT_TRUE(shown.backAtTop);
        EXPECT_GT(shown.headingPixels, 20u);
        EXPECT_GT(shown.textPixels, 20u);
        // Closed: no modal run, the window away, its page emptied; the
        // wizard's page is as it was, its inputs still there.
        auto terms = s.page->termsWindowController();
        EXPECT_FALSE(NSApplication::sharedApplication()->modalWindow());
        EXPECT_FALSE(terms->window()->isVisible());
        EXPECT_FALSE(terms->mainView()->hasDocument());
        EXPECT_TRUE(s.page->radioNoAccount()->isChecked());
        EXPECT_FALSE(s.page->inputNewEmail()->isHidden());
    }
    EXPECT_EQ(s.hub->Count("QVIpcCloudLoginViewMsg_BlockNoSpin"), 3u);
}

TEST(TermsWindow, TheDocumentsAreWellFormedAndTheSentenceColoursTheirNames)
{
    Stage s;
    s.Show();
    auto web = std::make_shared<WebView>(NSMakeRect(0, 0, 400, 300));
    for (const char *body : {cTermsOfUseHtml, cPrivacyPolicyHtml}) {
        web->mainFrame()->loadHTMLStringBaseURL(NSString(cHeaderHtml).stringByAppendingString(body), nullptr);
        EXPECT_TRUE(web->hasDocument());
    }
    // The agreement sentence: the document names in the accent colour.
    auto sentence = s.page->labelAgreeTerms();
    auto styled = sentence->attributedStringValue();
    ASSERT_TRUE(styled);
    const NSRange terms = styled->string().rangeOfString("Terms of Use");
    ASSERT_NE(terms.location, NSNotFound);
    auto colour = std::get<NSColorRef>(styled->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName,
                                                                            terms.location, nullptr));
    EXPECT_EQ(colour->gfxColor(), (corvex::gfx::Color{33, 165, 221, 255}));
    EXPECT_EQ(Text(s.page->linkAgreeTerms()), "");
}

// ---------------------------------------------------------------- pages never shown

TEST(CloudPagesNeverShown, CameraNameRuleAndRecord)
{
    for (const auto &[name, ok] : std::vector<std::pair<const char *, bool>>{
             {"", true}, {"Porch", true}, {" Porch", false}, {"\tPorch", false},
             {"0123456789abcdef", true}, {"0123456789abcdefg", false}})
        EXPECT_EQ(QVIpcCameraNameViewController::isAcceptableName(name), ok ? YES : NO) << name;

    auto config = QVMerivaneConfig::configWithTypeLoginNameUsernameEmailPasswordCameraName(
        1, "bob", "bobby", "bob@mail.example", "s3cret-Pass", "Porch");
    const std::string d = config->description().UTF8String();
    EXPECT_NE(d.find("bob@mail.example"), std::string::npos);
    EXPECT_NE(d.find("Porch"), std::string::npos);
    EXPECT_NE(d.find("New"), std::string::npos);
    EXPECT_EQ(d.find("s3cret-Pass"), std::string::npos);
}

TEST(CloudPagesNeverShown, RegisteringWithoutARecordFailsAsAServerError)
{
    Stage s;
    auto page = QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    page->setDelegate(s.hub);
    page->addViewToSuperview(s.window->contentView());
    EXPECT_EQ(s.hub->messages, (std::vector<std::string>{"Merivane", "IP", "KESL"}));
    ASSERT_TRUE(Spin([&] { return page->backgroundName().isEqualToString("Internet connection failed"); }));
}

// Every show puts up the turning spinner over the "Registering" background;
// the four backgrounds come from the first show and stay the page's own.
TEST(CloudPagesNeverShown, RegisteringSpinnerAndTheBackgroundsOfTheFirstShow)
{
    Stage s;
    auto page = QVIpcCloudRegisteringViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    page->setDelegate(s.hub);
    page->addViewToSuperview(s.window->contentView());
    // The worker's result comes through the main queue, which has not run
    // yet.
    auto spin = page->imageCircle();
    ASSERT_TRUE(spin);
    EXPECT_FALSE(spin->isHidden());
    EXPECT_TRUE(spin->isAnimating());
    EXPECT_EQ(spin->imageCount(), 12u);
    EXPECT_TRUE(page->buttonRetry()->isHidden());
    const char *names[] = {"Registering", "Registration failed_1", "Registration failed_2",
                           "Internet connection failed"};
    std::vector<NSImageRef> loaded;
    for (const char *name : names) {
        loaded.push_back(NSImage::imageNamed(name));
        ASSERT_TRUE(loaded.back()) << name;
    }
    EXPECT_EQ(page->background()->image(), loaded[0]);

    // Pictures read from the bundle from now on are other objects: the page
    // shows the ones it loaded.
    NSImage::clearNamedCache();
    page->setAccountError();
    EXPECT_EQ(page->background()->image(), loaded[1]);
    EXPECT_TRUE(spin->isHidden());
    EXPECT_FALSE(page->buttonRetry()->isHidden());
    page->setBindedAlready();
    EXPECT_EQ(page->background()->image(), loaded[2]);
    page->setMerivaneError();
    EXPECT_EQ(page->background()->image(), loaded[3]);
    ASSERT_TRUE(Spin([&] { return !spin->isAnimating(); }));

    // The next show turns it again; leaving the screen stops it.
    page->removeViewFromSuperview();
    page->addViewToSuperview(s.window->contentView());
    EXPECT_FALSE(spin->isHidden());
    EXPECT_TRUE(spin->isAnimating());
    EXPECT_EQ(page->background()->image(), loaded[0]);
    page->removeViewFromSuperview();
    ASSERT_TRUE(Spin([&] { return !spin->isAnimating(); }));
}

} // namespace
