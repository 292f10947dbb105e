// The three final pages alone, headless: the variants' texts and links, the
// Finish matrix, the desktop copy, the name editor, the remove-cable overlay,
// and the live picture from a stream server on loopback.
#include <atomic>
#include <fstream>

#include "mac/cloud/QVIpcRemoveCableViewController.h"
#include "mac/cloud/tests/final/final_stage.h"
#include "mac/platform/NSNotification.h"
#include "mac/uikit/ZovTools.h"
#include "tests/camera/stream_jpeg.h"
#include "tests/camera/stream_server.h"

namespace {

using namespace finalstage;
using corvex::gfx::Color;

// Looks a key up through ZovTools::localize, so the tests compare page texts with the localized
// string the page would show, not with the raw key.
NSString Key(const char *key) { return ZovTools::localize(key); }

// Tells whether the character at index `at` carries an underline attribute; only the attribute's
// presence counts, not its style value.
BOOL Underlined(const NSAttributedStringRef &text, NSUInteger at)
{
    // A null text or an index at or past the end gives NO, so callers may probe the last index or
    // an empty sentence without a range check.
    if (!text || at >= text->length()) return NO;
    NSRange range;
    // The effective range is filled in but not used; only the attributes at `at` matter here.
    const auto attributes = text->attributesAtIndexEffectiveRange(at, &range);
    auto it = attributes.find(NSUnderlineStyleAttributeName);
    return it != attributes.end();
}

// ---- variants --------------------------------------------------------------------------

struct VariantRow {
    Variant variant;
    const char *title, *text, *button; // keys; nullptr: not this page's
    bool shortcutShown;
    bool supportShown;
    bool portalLink;
};

TEST(FinalPages, VariantTextsAndLinks)
{
    const VariantRow rows[] = {
        {Variant::Verify, nullptr, nullptr, nullptr, true, false, true},
        {Variant::Merivane, nullptr, nullptr, nullptr, true, false, true},
        {Variant::NoInternet, "No Internet_Title", "No Internet_Text", "No Internet_Button", true, true, false},
        {Variant::NoCloud, "Do Not Want Merivane_Title", "Do Not Want Merivane_Text", "Do Not Want Merivane_Button",
         false, false, false},
    };
    for (const VariantRow &row : rows) {
        SCOPED_TRACE(Name(row.variant));
        Stage stage;
        auto page = stage.Show(row.variant);
        ASSERT_TRUE(page->isViewLoaded());
        // The shortcut box is hidden exactly when the row says it is not shown, and checked
        // exactly when it is shown; for NoCloud that means hidden and unchecked.
        EXPECT_TRUE(page->checkboxShortcut()->isHidden() == !row.shortcutShown);
        EXPECT_EQ(page->checkboxShortcut()->isChecked(), row.shortcutShown);
        EXPECT_TRUE(page->labelWifiTip()->isHidden());
        EXPECT_TRUE(page->labelCameraName()->stringValue().isEqualToString("Hall"));
        EXPECT_TRUE(page->inputCameraName()->isHidden());
        // Only rows with a title take this branch, and the static cast relies on each of them
        // being shown by the without-internet page class.
        if (row.title) {
            EXPECT_TRUE(page->labelTitle()->stringValue().isEqualToString(Key(row.title)));
            auto p13 = std::static_pointer_cast<QVIpcFinalWithoutInternetViewController>(page);
            EXPECT_TRUE(p13->labelText()->stringValue().isEqualToString(Key(row.text)));
            EXPECT_TRUE(page->buttonFinish()->title().isEqualToString(Key(row.button)));
            EXPECT_EQ(!p13->labelTechnicalSupport()->isHidden(), row.supportShown);
            EXPECT_EQ(!p13->linkTechnicalSupport01()->isHidden(), row.supportShown);
            EXPECT_EQ(!p13->labelShortcut()->isHidden(), row.supportShown);
            const NSString sentence = p13->labelTechnicalSupport()->stringValue();
            // The position is found in UTF-16 units of the sentence, the same units the attributed
            // string is indexed in, so it can be fed to Underlined directly.
            const auto at = sentence.characters().find(Key("Technical support_Link").characters());
            ASSERT_NE(at, std::u16string_view::npos);
            EXPECT_TRUE(Underlined(p13->labelTechnicalSupport()->attributedStringValue(), at));
            // The support link opens the support address.
            p13->linkTechnicalSupport01()->performAction();
            // back() is the last address the opener was asked to open, which is the one this link
            // press produced.
            EXPECT_EQ(stage.opener.Opened().back(), Key("VELMORA Technical Support website").UTF8String());
        }
        // The portal rows are told apart by a dynamic cast: only the Verify page has the reset
        // link; otherwise the page is taken as the Merivane page, which also shows the account's
        // email.
        if (row.portalLink) {
            std::shared_ptr<NSTextField> tip;
            std::shared_ptr<QVLinkLabel> link;
            if (auto p11 = std::dynamic_pointer_cast<QVIpcFinalVerifyViewController>(page)) {
                tip = p11->labelMerivaneTip();
                link = p11->linkMerivaneURL();
                // The reset link has no text of its own; pressing it only sends the Reset message
                // to the hub.
                EXPECT_TRUE(p11->linkResetCamera()->stringValue().isEqualToString(""));
                p11->linkResetCamera()->performAction();
                EXPECT_TRUE(stage.hub->Got("QVIpcFinalVerifyViewMsg_Reset"));
            } else {
                auto p12 = std::static_pointer_cast<QVIpcFinalMerivaneViewController>(page);
                tip = p12->labelMerivaneTip();
                link = p12->linkMerivaneURL();
                EXPECT_TRUE(p12->labelEmail()->stringValue().isEqualToString("ann@example.com"));
            }
            // The portal link's own text is empty; the clickable words live inside the tip
            // sentence, which is checked next.
            EXPECT_TRUE(link->stringValue().isEqualToString(""));
            const auto at = tip->stringValue().characters().find(u"VELMORA Merivane website");
            ASSERT_NE(at, std::u16string_view::npos);
            EXPECT_TRUE(Underlined(tip->attributedStringValue(), at));
            // The last character of the tip is checked as not underlined, so the underline covers
            // only the link words and not the whole sentence.
            EXPECT_FALSE(Underlined(tip->attributedStringValue(), tip->stringValue().length() - 1));
            link->performAction();
            // Exactly one address opened: on the Verify page the reset press before it opened
            // nothing, only the portal link did.
            EXPECT_EQ(stage.opener.Opened(), std::vector<std::string>{Key("VELMORA Merivane website").UTF8String()});
        }
        stage.Drop(page);
    }
}

TEST(FinalPages, LinkSentenceWithoutItsWordsStaysPlain)
{
    // A sentence that lacks the link words comes back with the same text and no character
    // underlined.
    auto text = QVIpcFinalLinkSentence("Nothing to see here.", "portal");
    EXPECT_TRUE(text->string().isEqualToString("Nothing to see here."));
    for (NSUInteger i = 0; i < text->length(); ++i) EXPECT_FALSE(Underlined(text, i));
}

TEST(FinalPages, CameraWebAddressTable)
{
    struct Row {
        const char *ip;
        std::uint64_t port;
        const char *address; // nullptr: none
    } rows[] = {
        {"198.18.0.10", 80, "http://198.18.0.10"},
        {"198.18.0.10", 8080, "http://198.18.0.10:8080"},
        {"10.9.0.5", 65535, "http://10.9.0.5:65535"},
        {"Unknown", 80, nullptr},
        {"0.0.0.0", 80, nullptr},
        {"127.0.0.1", 80, nullptr},
        {"224.0.0.1", 80, nullptr},
        {"255.255.255.255", 80, nullptr},
        {"198.18.0.10", 0, nullptr},
        {"198.18.0.10", 70000, nullptr},
        {"198.18.0", 80, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.ip + std::string(":") + std::to_string(row.port));
        // A nil NSString, not an empty one, is what each rejected row expects.
        const NSString got = QVIpcCameraWebAddress(row.ip, row.port);
        if (row.address)
            EXPECT_EQ(got.UTF8String(), row.address);
        else
            EXPECT_TRUE(got.isNil());
    }
}

// For ports 80 and 8080 the link opens exactly the text it shows; an address that does not parse
// gives an empty link text, and pressing it opens nothing.
TEST(FinalPages, WebLinkOpensExactlyTheTextShownAndNothingForAnUnknownAddress)
{
    // The ull suffix gives each literal the 64-bit type of setDeviceWebPort's argument.
    for (const std::uint64_t port : {80ull, 8080ull}) {
        Stage stage;
        stage.hub->record->setDeviceWebPort(port);
        auto page = std::static_pointer_cast<QVIpcFinalWithoutInternetViewController>(stage.Show(Variant::NoInternet));
        const std::string shown = page->linkToWeb()->stringValue().UTF8String();
        EXPECT_EQ(shown, port == 80 ? "http://198.18.0.10" : "http://198.18.0.10:8080");
        page->linkToWeb()->performAction();
        EXPECT_EQ(stage.opener.Opened(), std::vector<std::string>{shown});
        stage.Drop(page);
    }
    Stage stage;
    stage.hub->record->setDeviceIp("not an address");
    auto page = std::static_pointer_cast<QVIpcFinalWithoutInternetViewController>(stage.Show(Variant::NoInternet));
    EXPECT_TRUE(page->linkToWeb()->stringValue().isEqualToString(""));
    page->actionOpenWeb(nullptr);
    EXPECT_TRUE(stage.opener.Opened().empty());
    stage.Drop(page);
}

// ---- Finish and the desktop copy ------------------------------------------------------------

fs::path Copy(const Stage &stage) { return stage.desktop() / (Key("Shortcut Name").UTF8String() + ".app"); }

// All four variants, each with the shortcut box left checked and unchecked: eight runs, each on a
// fresh stage.
TEST(FinalPages, FinishMatrix)
{
    UseHeadlessWizard(); // the bundle's texts
    const std::string portal = Key("VELMORA Merivane website").UTF8String();
    ASSERT_EQ(portal.rfind("http://", 0), 0u) << portal;
    for (Variant v : {Variant::Verify, Variant::Merivane, Variant::NoInternet, Variant::NoCloud}) {
        for (bool checked : {true, false}) {
            SCOPED_TRACE(std::string(Name(v)) + (checked ? " checked" : " unchecked"));
            Stage stage;
            auto page = stage.Show(v);
            if (!checked) page->checkboxShortcut()->setChecked(NO);
            page->actionFinish(nullptr);
            // The no-cloud layout unchecks and hides the box: never a copy.
            const bool copied = checked && v != Variant::NoCloud;
            EXPECT_EQ(fs::exists(Copy(stage) / "Contents" / "MacOS" / "Merivane"), copied);
            const bool portalPage = v == Variant::Verify || v == Variant::Merivane;
            // Only the Verify and Merivane pages open the portal on Finish; the two other pages
            // open nothing.
            EXPECT_EQ(stage.opener.Opened(), portalPage ? std::vector<std::string>{portal} : std::vector<std::string>{});
            // Whatever the variant, Finish ends with the Finish message as the hub's last message,
            // and the preview is no longer running.
            EXPECT_EQ(stage.hub->messages.back(), "Finish");
            EXPECT_FALSE(page->isPreviewRunning());
            stage.Drop(page);
        }
    }
}

// Names are sorted so that comparing two listings does not depend on the directory's iteration
// order.
std::vector<std::string> Listing(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Six desktop setups before the copy; only the empty desktop with a real source and a plain name
// succeeds, and every failing setup leaves the desktop listing as it was.
TEST(FinalPages, DesktopCopyNeverReplacesAndLeavesNothingWhenItFails)
{
    enum class Before { Empty, File, Folder, DanglingLink, MissingSource, BadName };
    const std::string name = "VELMORA Merivane";
    for (Before before : {Before::Empty, Before::File, Before::Folder, Before::DanglingLink, Before::MissingSource,
                          Before::BadName}) {
        SCOPED_TRACE(static_cast<int>(before));
        Stage stage;
        const fs::path target = stage.desktop() / (name + ".app");
        const fs::path aim = stage.dir / "elsewhere";
        switch (before) {
        case Before::File: std::ofstream(target) << "mine"; break;
        case Before::Folder: fs::create_directories(target / "inside"); break;
        // A symbolic link to a path that does not exist; fs::exists would follow it and report
        // nothing there, so the later check uses is_symlink.
        case Before::DanglingLink: fs::create_symlink(aim, target); break;
        default: break;
        }
        // The listing before the copy, compared at the end for every failing case.
        const auto listed = Listing(stage.desktop());
        // MissingSource points at an app in the stage folder that is never created; the other
        // cases copy the launcher out of the built bundle.
        const std::string source = before == Before::MissingSource ? (stage.dir / "none.app").string()
                                                                   : std::string(CORVEXMAC_BUNDLE) + "/Contents/Resources/Merivane.app";
        const BOOL ok = QVIpcCopyLauncherToFolder(NSString::stringWithUTF8(source),
                                                  NSString::stringWithUTF8(stage.desktop().string()),
                                                  before == Before::BadName ? NSString("../escape") : NSString(name.c_str()));
        EXPECT_EQ(ok, before == Before::Empty);
        switch (before) {
        case Before::Empty:
            EXPECT_TRUE(fs::is_regular_file(target / "Contents" / "MacOS" / "Merivane"));
            EXPECT_EQ(Listing(stage.desktop()), std::vector<std::string>{name + ".app"});
            break;
        case Before::File: {
            std::ifstream in(target);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text, "mine");
            break;
        }
        case Before::Folder: EXPECT_EQ(Listing(target), std::vector<std::string>{"inside"}); break;
        case Before::DanglingLink:
            EXPECT_TRUE(fs::is_symlink(target));
            // The link still points where it did and its target still does not exist, so the copy
            // did not write through the link.
            EXPECT_EQ(fs::read_symlink(target), aim);
            EXPECT_FALSE(fs::exists(aim));
            break;
        default: break;
        }
        if (before != Before::Empty) {
            EXPECT_EQ(Listing(stage.desktop()), listed);
        }
        EXPECT_FALSE(fs::exists(stage.dir / "escape.app"));
    }
}

// ---- the name editor ----------------------------------------------------------------------------

void Type(const std::shared_ptr<QVIpcFinalViewController> &page, const char *text)
{
    // Sets the text and then sends the change notification a keystroke would, so the page's filter
    // runs on the whole new value.
    page->inputCameraName()->setStringValue(NSString::stringWithUTF8(text));
    page->controlTextDidChange(nullptr);
}

// The editor opens with the label's name, filters each change, and Escape or an unchanged or empty
// OK closes it without a rename.
TEST(FinalPages, NameEditorFiltersEveryKeystrokeAndCancels)
{
    Stage stage;
    auto page = stage.Show(Variant::Verify);
    // Escape while the name is shown does nothing.
    page->performEscape(nullptr);
    EXPECT_FALSE(page->isEditingName());

    page->actionStartEditCameraName(nullptr);
    ASSERT_TRUE(page->isEditingName());
    EXPECT_TRUE(page->labelCameraName()->isHidden());
    EXPECT_FALSE(page->buttonEditCameraNameCancel()->isHidden());
    EXPECT_TRUE(page->inputCameraName()->stringValue().isEqualToString("Hall"));

    // This local struct hides the file's Key function inside this test, so Key here means a typed
    // and kept pair.
    struct Key {
        const char *typed, *kept;
    } keys[] = {
        {"Hall 2", "Hall 2"},
        {"Hall  2", "Hall 2"},                              // a second blank in a row
        {" Hall 2", "Hall 2"},                              // a leading blank
        {"Hall 2\xc3\xa9", "Hall 2"},                       // a letter outside a-z
        {"Hall 2\r", "Hall 2"},                             // a line break
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwxyz1234"},
        {"abcdefghijklmnopqrstuvwxyz12345", "abcdefghijklmnopqrstuvwxyz1234"}, // the 31st character
        {"Ann's cam_1.a-b@c", "Ann's cam_1.a-b@c"},
    };
    // Each typed value replaces the whole field and the filter's result is read back: for example
    // 31 characters (26 letters and 12345) keep only the first 30.
    for (const Key &k : keys) {
        SCOPED_TRACE(k.typed);
        Type(page, k.typed);
        EXPECT_EQ(page->inputCameraName()->stringValue().UTF8String(), k.kept);
    }
    // Escape while editing: the label's name is back.
    page->performEscape(nullptr);
    EXPECT_FALSE(page->isEditingName());
    EXPECT_TRUE(page->labelCameraName()->stringValue().isEqualToString("Hall"));
    EXPECT_FALSE(page->labelCameraName()->isHidden());

    // OK with the name unchanged, and with an empty editor: closed, no rename,
    // no block.
    for (const char *text : {"Hall", ""}) {
        page->actionStartEditCameraName(nullptr);
        Type(page, text);
        page->actionStartEditCameraName(nullptr); // the OK press
        EXPECT_FALSE(page->isEditingName());
        EXPECT_FALSE(page->isRenaming());
    }
    // No Block message was sent, so no rename reached the hub at any point above.
    EXPECT_FALSE(stage.hub->Got("QVIpcFinalVerifyViewMsg_Block"));

    // A camera name the rule does not take is edited from, never sent.
    stage.hub->record->setDeviceName("abcdefghijklmnopqrstuvwxyz12345");
    page->removeViewFromSuperview();
    page->addViewToSuperview(stage.window->contentView());
    page->actionStartEditCameraName(nullptr);
    // The 31-character name is set directly, without the change notification, so the filter never
    // runs; OK then leaves the editor open and starts no rename.
    page->inputCameraName()->setStringValue("abcdefghijklmnopqrstuvwxyz12346");
    page->actionStartEditCameraName(nullptr);
    EXPECT_TRUE(page->isEditingName());
    EXPECT_FALSE(page->isRenaming());
    stage.Drop(page);
}

// On the without-internet page the editor's next responder is the page's view, so keys the field
// does not handle reach the page.
TEST(FinalPages, NoInternetPageEditorHandsKeysOnToThePage)
{
    Stage stage;
    auto page = stage.Show(Variant::NoInternet);
    page->actionStartEditCameraName(nullptr);
    ASSERT_TRUE(page->isEditingName());
    EXPECT_EQ(page->inputCameraName()->nextResponder(), std::static_pointer_cast<NSResponder>(page->view()));
    page->performEscape(nullptr);
    EXPECT_FALSE(page->isEditingName());
    stage.Drop(page);
}

// A name and an email too long for their labels are cut and end in three dots; the size check
// keeps substr in range and ensures something precedes the dots.
TEST(FinalPages, LongNamesAreCutToTheLabel)
{
    Stage stage;
    stage.hub->record->setDeviceName("A camera with a very long name that goes on and on");
    stage.hub->email = "a.very.long.account.name.that.does.not.fit@example.com";
    auto page = std::static_pointer_cast<QVIpcFinalMerivaneViewController>(stage.Show(Variant::Merivane));
    for (const auto &label : {page->labelCameraName(), page->labelEmail()}) {
        const std::string shown = label->stringValue().UTF8String();
        ASSERT_GE(shown.size(), 4u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    }
    stage.Drop(page);
}

// ---- the remove-cable overlay ------------------------------------------------------------------

TEST(FinalPages, RemoveCableOverlayCoversTheLinksUntilNextOrPrev)
{
    // Each variant's own Prev message name, used as the hub records it.
    struct Row {
        Variant variant;
        const char *prev;
    } rows[] = {{Variant::Verify, "QVIpcFinalVerifyViewMsg_PrevToConn"},
                {Variant::Merivane, "QVIpcFinalMerivaneViewMsg_PreToConn"},
                {Variant::NoInternet, "QVIpcFinalWithoutInternetViewMsg_PrevToConn"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(Name(row.variant));
        Stage stage;
        // sizeof counts the terminating NUL, so the data handed over is four bytes.
        const char yes[] = "YES";
        // Marking the record with this extra info is what makes the page raise the remove-cable
        // overlay when it is shown.
        stage.hub->record->addExtInfo(QVKeslDeviceExtInfo::initWithInfoNameCInfoNameCInfoNameLenCInfoDataCInfoDataLen(
            kQVExtInfoShouldRemoveCable, nullptr, 0, yes, sizeof yes));
        auto page = stage.Show(row.variant);
        ASSERT_TRUE(page->isRemoveCableShown());
        auto overlay = page->removeCableViewController();
        // The overlay works on the hub's own record and logs in with the web account kelpo.
        EXPECT_EQ(overlay->deviceInfo(), stage.hub->record);
        EXPECT_TRUE(overlay->webAccount().isEqualToString("kelpo"));
        std::vector<std::shared_ptr<QVLinkLabel>> covered;
        // The overlay covers the reset and portal links on page 11 and the portal link on page 12;
        // page 13's web link stays visible under it.
        if (auto p11 = std::dynamic_pointer_cast<QVIpcFinalVerifyViewController>(page))
            covered = {p11->linkResetCamera(), p11->linkMerivaneURL()};
        if (auto p12 = std::dynamic_pointer_cast<QVIpcFinalMerivaneViewController>(page)) covered = {p12->linkMerivaneURL()};
        for (const auto &link : covered) EXPECT_TRUE(link->isHidden());
        if (auto p13 = std::dynamic_pointer_cast<QVIpcFinalWithoutInternetViewController>(page)) {
            EXPECT_FALSE(p13->linkToWeb()->isHidden());
        }

        // Next closes the overlay and brings the covered links back without asking for the
        // connection page.
        overlay->actionNext(nullptr);
        EXPECT_FALSE(page->isRemoveCableShown());
        for (const auto &link : covered) EXPECT_FALSE(link->isHidden());
        EXPECT_FALSE(stage.hub->Got(row.prev));

        // The mark stays on the record: the next show raises it again; Prev
        // asks for the connection page.
        page->removeViewFromSuperview();
        page->addViewToSuperview(stage.window->contentView());
        ASSERT_TRUE(page->isRemoveCableShown());
        overlay->actionPrev(nullptr);
        EXPECT_FALSE(page->isRemoveCableShown());
        for (const auto &link : covered) EXPECT_FALSE(link->isHidden());
        // Prev both closes the overlay and sends the variant's Prev message exactly once.
        EXPECT_EQ(stage.hub->Count(row.prev), 1u);

        // The overlay's own camera check would report these.
        page->addViewToSuperview(stage.window->contentView());
        // The overlay's camera-lost report closes the overlay and reaches the hub as DevLost; a
        // message the page does not know adds nothing, so the last message stays DevLost.
        page->informToSuperviewWithMessageFromSender("QVIpcRemoveCableViewMsg_CamLost", overlay);
        EXPECT_FALSE(page->isRemoveCableShown());
        EXPECT_EQ(stage.hub->messages.back(), "QVIpcViewGeneralMsg_DevLost");
        page->informToSuperviewWithMessageFromSender("Something else", overlay);
        EXPECT_EQ(stage.hub->messages.back(), "QVIpcViewGeneralMsg_DevLost");
        stage.Drop(page);
    }
}

// ---- the live picture ----------------------------------------------------------------------------

TEST(FinalPages, PreviewPictureOnlyWhenItDecodesWholeWithinTheCap)
{
    // Five inputs: a whole picture, one 8 pixels wider than the cap, its first half, 2000 filler
    // bytes that begin with the JPEG start-of-image marker, and no bytes at all; only the whole
    // one decodes.
    corvex::simcam::TestPicture picture;
    const auto good = corvex::simcam::MakeTestJpeg(picture, 1);
    ASSERT_FALSE(good.empty());
    picture.width = kQVPreviewMaxSide + 8;
    picture.height = 16;
    const auto wide = corvex::simcam::MakeTestJpeg(picture, 1);
    ASSERT_FALSE(wide.empty());
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    std::vector<std::uint8_t> noise(2000, 0x5a);
    noise[0] = 0xff, noise[1] = 0xd8;
    struct Row {
        const char *what;
        std::vector<std::uint8_t> bytes;
        bool shown;
    } rows[] = {{"whole", good, true}, {"cut", cut, false}, {"too wide", wide, false}, {"noise", noise, false},
                {"empty", {}, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const NSImageRef image = QVIpcPreviewImageFromJpeg(NSData(row.bytes));
        EXPECT_EQ(image != nullptr, row.shown);
    }
    EXPECT_EQ(QVIpcPreviewImageFromJpeg(NSData()), nullptr);
    // A size to fit: the picture as the view draws it (proportionally).
    struct Fit {
        int width, height, fitWidth, fitHeight, wantWidth, wantHeight;
    } fits[] = {{640, 480, 320, 240, 320, 240}, {1280, 720, 320, 240, 320, 180}, {320, 240, 320, 240, 320, 240},
                {320, 240, 640, 480, 640, 480}, {640, 480, 0, 0, 640, 480}};
    for (const Fit &f : fits) {
        corvex::simcam::TestPicture p;
        p.width = f.width;
        p.height = f.height;
        const NSImageRef image = QVIpcPreviewImageFromJpeg(NSData(corvex::simcam::MakeTestJpeg(p, 2)), f.fitWidth, f.fitHeight);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels().Width(), f.wantWidth);
        EXPECT_EQ(image->pixels().Height(), f.wantHeight);
    }
}

// A stream server on loopback in the page's place of the camera.
struct LoopbackCamera {
    std::unique_ptr<corvex::simcam::StreamServer> server;
    // Atomic because the test's spins read the count while the server's callback increments it.
    std::atomic<int> requests{0};
    explicit LoopbackCamera(corvex::simcam::StreamScenario scenario, const char *address = "127.0.0.1",
                            std::uint16_t port = 0)
    {
        corvex::simcam::StreamConfig config;
        config.address = address;
        config.port = port;
        config.user = "kelpo";
        config.password = "kelpo";
        config.scenario = std::move(scenario);
        server = std::make_unique<corvex::simcam::StreamServer>(
            config, [this](const std::string &event, const std::vector<std::pair<std::string, std::string>> &fields) {
                if (event != "stream-request") return;
                for (const auto &[k, v] : fields)
                    if (k == "auth" && v == "ok") ++requests;
            });
        std::string error;
        EXPECT_TRUE(server->Start(&error)) << error;
        // The stream port is set on the page class, not on one page, so it holds for every page
        // shown while this server lives.
        QVIpcFinalViewController::setStreamPort(server->Port());
    }
    ~LoopbackCamera()
    {
        server->Stop();
        QVIpcFinalViewController::setStreamPort(0);
    }
};

// The pixel at fractions of the view's width and height, the height counted
// from the view's top.
Color PixelOf(const std::shared_ptr<NSWindow> &window, const NSViewRef &view, double fx, double fromTop)
{
    window->display();
    const NSRect b = view->bounds();
    const double fy = view->isFlipped() ? fromTop : 1 - fromTop;
    int px = 0, py = 0;
    // A null target view converts the point to the window's own coordinates, which pixelForPoint
    // takes.
    window->pixelForPoint(view->convertPointToView(NSMakePoint(b.size.width * fx, b.size.height * fy), nullptr), px, py);
    return window->surface().ColorAt(px, py);
}

// Each channel may differ by up to 39 from the expected value, enough to absorb scaling and JPEG
// blur.
bool Near(Color c, int r, int g, int b)
{
    return std::abs(c.r - r) < 40 && std::abs(c.g - g) < 40 && std::abs(c.b - b) < 40;
}

// At 25 pictures a second the page must show three frames; the test picture is red above and blue
// below, sampled at 15 and 85 percent of the height.
TEST(FinalPages, PreviewShowsTheStreamsPicturesAndComesBackAfterALeave)
{
    corvex::simcam::StreamScenario scenario;
    scenario.fps = 25;
    Stage stage;
    LoopbackCamera camera(scenario);
    stage.hub->record->setDeviceIp("127.0.0.1");
    auto page = stage.Show(Variant::Verify);
    ASSERT_TRUE(Spin([&] { return page->framesShown() >= 3; }));
    auto view = page->imageVideoFrame();
    // The picture's top half red, bottom half blue.
    const Color top = PixelOf(stage.window, view, 0.5, 0.15), bottom = PixelOf(stage.window, view, 0.5, 0.85);
    EXPECT_TRUE(Near(top, 200, 30, 30)) << int(top.r) << "," << int(top.g) << "," << int(top.b);
    EXPECT_TRUE(Near(bottom, 30, 30, 200)) << int(bottom.r) << "," << int(bottom.g) << "," << int(bottom.b);

    // Leaving stops the thread; a new show starts a new one that shows its
    // own pictures, and no picture of the old one.
    page->removeViewFromSuperview();
    EXPECT_FALSE(page->isPreviewRunning());
    const int before = camera.requests;
    page->addViewToSuperview(stage.window->contentView());
    const std::uint64_t shown = page->framesShown();
    ASSERT_TRUE(Spin([&] { return page->framesShown() >= shown + 3 && camera.requests > before; }));
    stage.Drop(page);
}

// The page follows a change of the record's address while it is shown, with no new show.
TEST(FinalPages, PreviewFollowsTheRecordToANewAddress)
{
    corvex::simcam::StreamScenario scenario;
    scenario.fps = 25;
    Stage stage;
    LoopbackCamera first(scenario);
    // The same port on another loopback address: where a rename's search
    // found the camera.
    LoopbackCamera moved(scenario, "127.0.0.2", first.server->Port());
    stage.hub->record->setDeviceIp("127.0.0.1");
    auto page = stage.Show(Variant::NoInternet);
    ASSERT_TRUE(Spin([&] { return page->framesShown() >= 2; }));
    // Until the record moves, the second server has had no authenticated request.
    EXPECT_EQ(moved.requests, 0);
    stage.hub->record->setDeviceIp("127.0.0.2");
    const std::uint64_t shown = page->framesShown();
    ASSERT_TRUE(Spin([&] { return moved.requests >= 1 && page->framesShown() >= shown + 2; }));
    stage.Drop(page);
}

// Each connection sends two pictures and half of a third before closing; three requests mean at
// least two reconnects, and the half picture never replaces the last whole one, so the top stays
// red.
TEST(FinalPages, BrokenStreamKeepsTheLastGoodPictureAndReconnects)
{
    corvex::simcam::StreamScenario scenario;
    scenario.fps = 25;
    scenario.closeMidBody = 2; // two pictures, half a third, then the connection closes
    Stage stage;
    LoopbackCamera camera(scenario);
    stage.hub->record->setDeviceIp("127.0.0.1");
    auto page = stage.Show(Variant::Merivane);
    ASSERT_TRUE(Spin([&] { return camera.requests >= 3 && page->framesShown() >= 4; }));
    ASSERT_NE(page->imageVideoFrame()->image(), nullptr);
    EXPECT_TRUE(Near(PixelOf(stage.window, page->imageVideoFrame(), 0.5, 0.15), 200, 30, 30));
    stage.Drop(page);
}

// Pictures that do not decode are never drawn: after three requests the page has shown no frame
// and its view has no image.
TEST(FinalPages, GarbagePicturesAreNeverShown)
{
    corvex::simcam::StreamScenario scenario;
    scenario.fps = 25;
    scenario.picture = "garbage";
    Stage stage;
    LoopbackCamera camera(scenario);
    stage.hub->record->setDeviceIp("127.0.0.1");
    auto page = stage.Show(Variant::NoInternet);
    // Each garbage picture drops the connection: the page keeps asking.
    ASSERT_TRUE(Spin([&] { return camera.requests >= 3; }));
    EXPECT_EQ(page->framesShown(), 0u);
    EXPECT_EQ(page->imageVideoFrame()->image(), nullptr);
    stage.Drop(page);
}

} // namespace
