// The gallery driven like a user would: events injected into the headless
// display, pixels read back.
#include <gtest/gtest.h>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/uikit/gallery/Gallery.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;
using corvex::display::EventType;
namespace key = corvex::display::key;

// Each test starts from a new gallery whose window is key and shows the controls scene. The scene
// is settled, so the first injected event meets windows that are already painted.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
        UseHeadlessDisplay();
        gallery = Gallery::make();
        // The scene tests read the sheet's and overlay's shown state directly, so both must exist.
        ASSERT_TRUE(gallery->sheet && gallery->overlay);
        window = gallery->window();
        window->makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(gallery->showScene("controls"));
        Settle();
    }
    // Both animations are stopped before the window is closed.
    void TearDown() override
    {
        gallery->cross->stopAnimate();
        gallery->tick->stopAnimate();
        window->close();
    }
    // The display's fence: every event injected before it has been handled
    // and the windows painted and presented after it (the limit only ends a
    // hang).
    void Settle() { ASSERT_TRUE(corvex::loop::Loop::Settle(std::chrono::seconds(30))); }
    // Converts the centre of v's bounds to window coordinates. A null target view means the
    // window, and that is the space Inject takes points in.
    NSPoint Middle(const NSViewRef &v)
    {
        return v->convertPointToView(NSMakePoint(NSMidX(v->bounds()), NSMidY(v->bounds())), nullptr);
    }
    // A move comes first, so the control sees the hover before the press. Down and up then go to
    // the same point, and Settle lets the action run before the caller checks.
    void Click(const NSViewRef &v)
    {
        const NSPoint p = Middle(v);
        Inject(window, EventType::MouseMove, p);
        Inject(window, EventType::MouseDown, p);
        Inject(window, EventType::MouseUp, p);
        Settle();
    }
    // The typed characters travel only in the optional Text event, so a press with empty text
    // changes no field.
    void Press(int k, std::string text = {})
    {
        Inject(window, EventType::KeyDown, {}, k);
        if (!text.empty()) Inject(window, EventType::Text, {}, 0, text);
        Inject(window, EventType::KeyUp, {}, k);
        Settle();
    }

    std::shared_ptr<Gallery> gallery;
    std::shared_ptr<QVWindow> window;
};

TEST_F(GalleryTest, ControlsAnswerTheMouse)
{
    // Hover: the in picture; a click: the action, once.
    Inject(window, EventType::MouseMove, Middle(gallery->nextButton));
    // The hover must be painted before the button's image is compared with its mouse-in image.
    Settle();
    EXPECT_EQ(gallery->nextButton->image(), gallery->nextButton->mouseInImage());
    Click(gallery->nextButton);
    // The count in the status goes up by one per click across buttons: Next makes it 1, then Back
    // makes it 2.
    EXPECT_EQ(gallery->status(), "Next pressed (1)");
    Click(gallery->backButton);
    EXPECT_EQ(gallery->status(), "Back pressed (2)");
    // The radio pair: one checked at a time.
    Click(gallery->wireless);
    EXPECT_TRUE(gallery->wireless->isChecked());
    EXPECT_FALSE(gallery->wired->isChecked());
    EXPECT_EQ(gallery->status(), "Use Wi-Fi");
    // The link: underlined under the mouse, clicked.
    Inject(window, EventType::MouseMove, Middle(gallery->link));
    Settle();
    // Once the mouse is over the link, the underline attribute at index 0 must be the integer 1.
    auto u = gallery->link->attributedStringValue()->attributeAtIndexEffectiveRange(NSUnderlineStyleAttributeName, 0, nullptr);
    EXPECT_TRUE(std::holds_alternative<NSInteger>(u) && std::get<NSInteger>(u) == 1);
    Click(gallery->link);
    EXPECT_EQ(gallery->status(), "Link clicked");
    // The animations run.
    EXPECT_TRUE(gallery->cross->isAnimating());
    // Spin waits until the cross has moved past its first frame.
    EXPECT_TRUE(Spin([&] { return gallery->cross->currentFrame() > 0; }));
}

TEST_F(GalleryTest, TheFocusedFieldTakesTypingAndTheSheetTakesItAway)
{
    // The name field holds the focus from the start, and its text is "Living room". Key 'A' with
    // the text "!" appends to it.
    EXPECT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(gallery->nameField));
    Press('A', "!");
    EXPECT_EQ(gallery->nameField->stringValue().UTF8String(), "Living room!");

    ASSERT_TRUE(gallery->showScene("alert"));
    Settle();
    Press('B', "x");  // the sheet takes every key
    // Escape leaves the sheet up; only the later Return closes it.
    Press(key::kEscape);
    EXPECT_EQ(gallery->nameField->stringValue().UTF8String(), "Living room!");
    // The click lands on a band that covers the page, so the status keeps its first text.
    Click(gallery->nextButton);  // under a band: nothing
    EXPECT_EQ(gallery->status(), "Nothing pressed yet");
    Press(key::kReturn);
    EXPECT_FALSE(gallery->sheet->isShown());
    // The status reports the title key and the button key the closed sheet had.
    EXPECT_EQ(gallery->status(), "Alert returned: No Camera Found_Title / No Camera Found_Button");
    // Typing goes on in the field.
    Press('C', "?");
    // The focus comes back to the field after the sheet, so typing appends where it stopped.
    EXPECT_EQ(gallery->nameField->stringValue().UTF8String(), "Living room!?");
}

// Each scene is shown in turn from the one before. The test checks whether the sheet and the
// overlay are up, which layout each alert scene chooses, and whether the overlay's spinner is
// hidden.
TEST_F(GalleryTest, EveryScene)
{
    using Layout = QVIpcAlertViewController::Layout;
    struct Case {
        const char *scene;
        bool sheet, overlay;
        Layout layout;
    } cases[] = {
        {"controls", false, false, Layout::Plain},
        {"alert", true, false, Layout::Plain},
        {"alert-reset", true, false, Layout::ResetStep1},
        {"alert-reset-description", true, false, Layout::ResetDescriptionWithRetry},
        {"alert-description", true, false, Layout::ResetDescriptionWithoutRetry},
        {"alert-unlisted", true, false, Layout::CameraUnlisted},
        {"overlay", false, true, Layout::Plain},
        {"overlay-without-spinner", false, true, Layout::Plain},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(gallery->showScene(c.scene));
        Settle();
        EXPECT_EQ(gallery->sheet->isShown(), c.sheet) << c.scene;
        EXPECT_EQ(gallery->overlay->isShown(), c.overlay) << c.scene;
        if (c.sheet) {
            EXPECT_EQ(gallery->sheet->layout(), c.layout) << c.scene;
        }
        if (c.overlay) {
            // Of the two overlay scenes, only "overlay" shows the spinner.
            EXPECT_EQ(gallery->overlay->spinner.lock()->isHidden(), std::string(c.scene) != "overlay");
        }
    }
    // Under the overlay nothing reaches the page; the band's link goes on.
    ASSERT_TRUE(gallery->showScene("overlay"));
    Settle();
    // Neither the click on Back nor Return under the overlay changes the status.
    Click(gallery->backButton);
    Press(key::kReturn);
    EXPECT_EQ(gallery->status(), "Nothing pressed yet");
    // An unknown scene name is refused with false.
    EXPECT_FALSE(gallery->showScene("no such scene"));
}

} // namespace
