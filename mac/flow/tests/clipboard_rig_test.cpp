// Passwords pasted from the clipboard into the login and Wi-Fi pages, by
// keys given to the display as a user's, reach the camera byte for byte; a
// secure field copies and cuts nothing. Each case in a private network of
// its own, against the simulated camera.
#include <gtest/gtest.h>

#include "mac/flow/tests/page_ui.h"
#include "platform/display/headless.h"

namespace {

using namespace pageui;
using namespace std::chrono_literals;
namespace display = corvex::display;

// A camera password and a Wi-Fi password with spaces and a letter beyond
// ASCII (UTF-8 on the wire), as a password manager hands them over.
const std::string kCameraPassword = "s3cr \xC3\xA9t pw!";
const std::string kWifiPassword = "pa ss w\xC3\xB6rd";

std::string Clipboard() { return display::Display::Get().ClipboardText(); }
void SetClipboard(const std::string &text) { display::Display::Get().SetClipboardText(text); }

// The stage's window as the user's: shown and key, input through the
// display, each step settled on the display's fence.
struct Keyboard {
    std::shared_ptr<NSWindow> window;

    explicit Keyboard(const std::shared_ptr<NSWindow> &w) : window(w) { window->makeKeyAndOrderFront(nullptr); }
    void Give(display::Event e)
    {
        e.window = static_cast<display::WindowId>(window->windowNumber());
        dynamic_cast<display::HeadlessDisplay &>(display::Display::Get()).Inject(e);
    }
    void Click(const std::shared_ptr<NSView> &view)
    {
        const NSRect b = view->bounds();
        const NSPoint p = view->convertPointToView(NSMakePoint(NSMidX(b), NSMidY(b)), nullptr);
        for (auto type : {display::EventType::MouseDown, display::EventType::MouseUp}) {
            display::Event e;
            e.type = type;
            window->pixelForPoint(p, e.x, e.y);
            e.button = display::MouseButton::Left;
            e.modifiers = type == display::EventType::MouseDown ? unsigned{display::kLeftButton} : 0u;
            Give(e);
        }
        Settle();
    }
    void Chord(int key, unsigned modifiers)
    {
        for (auto type : {display::EventType::KeyDown, display::EventType::KeyUp}) {
            display::Event e;
            e.type = type;
            e.key = key;
            e.modifiers = modifiers;
            Give(e);
        }
        Settle();
    }
    static void Settle() { ASSERT_TRUE(corvex::loop::Loop::Settle(30s)); }

    // A click into the field, then the text pasted by V with the modifier.
    // Call it through ASSERT_NO_FATAL_FAILURE.
    void PasteInto(const std::shared_ptr<NSTextField> &field, const std::string &text, unsigned modifiers)
    {
        Click(field);
        ASSERT_EQ(window->firstResponder(), std::static_pointer_cast<NSResponder>(field));
        SetClipboard(text);
        Chord('V', modifiers);
    }
    // With kHeld on the clipboard: select all, copy and (when asked) cut with
    // the modifier; answers what the clipboard holds then.
    std::string CopyOut(unsigned modifiers, bool cut)
    {
        SetClipboard(kHeld);
        Chord('A', modifiers);
        Chord('C', modifiers);
        if (cut) Chord('X', modifiers);
        return Clipboard();
    }
    static constexpr char kHeld[] = "held before";
};

// The texts of the camera's requests of one kind, as it received them.
std::vector<std::string> Texts(const SimCamera &cam, const std::string &kind)
{
    std::vector<std::string> texts;
    for (const LogEntry &e : cam.Log())
        if (e.dir == "in" && e.kind == kind) texts.push_back(e.Text());
    return texts;
}

TEST(ClipboardRig, PastedCameraPasswordReachesTheCameraAndTheFieldCopiesNothing)
{
    SimCamera cam(Camera("password s3cr \\xC3\\xA9t pw!\n"));
    Stage s;
    auto page = QVIpcLoginViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    s.Search(1);
    s.Show(page);
    auto cell = page->deviceCells().at(0);
    cell->setCheck(YES);
    page->actionACheckboxClicked(cell);
    ASSERT_TRUE(Spin([&] { return !page->isWorking(); }, 60s)); // the probe: up to eleven exchanges
    // The factory credential was refused: the password field is shown, empty.
    auto field = page->inputPassword();
    ASSERT_FALSE(field->isHidden());
    ASSERT_TRUE(field->stringValue().isEqualToString(""));

    Keyboard keys(s.window);
    ASSERT_NO_FATAL_FAILURE(keys.PasteInto(field, kCameraPassword, display::kMeta));
    EXPECT_EQ(field->stringValue().UTF8String(), kCameraPassword);
    EXPECT_TRUE(page->buttonNext()->isEnabled());

    // Copy and cut by both routes: the clipboard keeps what it held and the
    // field its text.
    for (unsigned mod : {display::kMeta, display::kCtrl}) EXPECT_EQ(keys.CopyOut(mod, true), Keyboard::kHeld) << mod;
    EXPECT_EQ(field->stringValue().UTF8String(), kCameraPassword);

    page->actionButtonNextClick(nullptr);
    ASSERT_TRUE(Spin([&] { return s.hub->Got("Next") || s.hub->Got("Failed"); }, 60s));
    EXPECT_TRUE(s.hub->Got("Next"));
    // The factory pair first, then the pasted password as the camera got it.
    const auto logins = Texts(cam, "login");
    ASSERT_GE(logins.size(), 2u);
    EXPECT_EQ(logins.front(), "kelpo\rkelpo");
    EXPECT_EQ(logins.back(), "kelpo\r" + kCameraPassword);
}

TEST(ClipboardRig, PastedWifiPasswordReachesTheCamera)
{
    SimCamera cam(Camera("wifi_list Home\\nWPA2-PSK\\rCafe\\nNone\nwifi_password Home \"pa ss w\\xC3\\xB6rd\"\n"));
    Stage s;
    auto page = QVIpcConnectionConfigViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    s.Search(1);
    s.hub->record = s.hub->list->front();
    s.hub->ip = s.hub->record->deviceIp();
    s.Show(page);
    ASSERT_TRUE(Spin([&] { return page->deviceInfo() != nullptr; }));
    auto radio = page->radioWireless();
    radio->setChecked(YES);
    page->actionSelectWireless(radio);
    ASSERT_TRUE(Spin([&] { return !page->isWorking(); }, 60s));
    ASSERT_TRUE(page->inputWifiName()->stringValue().isEqualToString("Home"));
    auto field = page->inputPassword();
    ASSERT_FALSE(field->isHidden());

    Keyboard keys(s.window);
    ASSERT_NO_FATAL_FAILURE(keys.PasteInto(field, kWifiPassword, display::kCtrl));
    EXPECT_EQ(field->stringValue().UTF8String(), kWifiPassword);
    EXPECT_TRUE(page->buttonNext()->isEnabled());
    EXPECT_EQ(keys.CopyOut(display::kCtrl, false), Keyboard::kHeld);

    page->actionNextClicked(nullptr);
    const auto set = cam.WaitForLog([](const LogEntry &e) { return e.dir == "in" && e.kind == "wifi_set"; });
    ASSERT_TRUE(set);
    EXPECT_EQ(set->Text(), "Home\r" + kWifiPassword);
    // The camera took it: the page goes on to the cloud.
    EXPECT_TRUE(Spin([&] { return s.hub->Got("QVIpcConnectionConfigViewMessage_ToMerivane"); }, 60s));
}

} // namespace
