// Buttons, the spinner, the scroll view, the combo box and its list, headless.
#include <gtest/gtest.h>

#include "mac/platform/NSNotification.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSComboBox.h"
#include "mac/platform/appkit/NSImageView.h"
#include "mac/platform/appkit/NSProgressIndicator.h"
#include "mac/platform/appkit/NSScrollView.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"

using namespace appkit_test;
namespace key = corvex::display::key;

namespace {

struct Counter : NSObject {
    int hits = 0;
    std::shared_ptr<NSObject> sender;
    void hit(const std::shared_ptr<NSObject> &s) {
        ++hits;
        sender = s;
    }
    CORVEX_OBJC(Counter, NSObject, CORVEX_ACTION("hit:", hit))
};

struct Stage {
    NSWindowRef window;
    // A titled window can be the key window.
    explicit Stage(NSWindowStyleMask style = NSWindowStyleMaskBorderless)
        : window(MakeWindow(NSMakeRect(100, 300, 400, 300), style)) {
        window->makeKeyAndOrderFront(nullptr);
        Drain();
    }
    ~Stage() { window->close(); }
    void add(const NSViewRef &v) {
        window->contentView()->addSubview(v);
        Drain();
    }
    void click(NSPoint down, NSPoint up) {
        Mouse(window, display::EventType::MouseDown, down);
        Mouse(window, display::EventType::MouseMove, up);
        Mouse(window, display::EventType::MouseUp, up);
        Drain();
    }
};

TEST(Button, OneActionPerClickInsideNoneOutside) {
    Stage s;
    auto counter = std::make_shared<Counter>();
    auto button = std::make_shared<NSButton>(NSMakeRect(50, 50, 100, 30));
    button->setTarget(counter);
    button->setAction("hit:");
    s.add(button);

    struct Case {
        NSPoint down, up;
        int hits;
    } cases[] = {
        {{60, 60}, {60, 60}, 1},    // inside
        {{60, 60}, {140, 75}, 1},   // dragged, released inside
        {{60, 60}, {200, 60}, 0},   // released outside
        {{60, 60}, {150, 60}, 0},   // the right edge is outside
        {{50, 60}, {50, 60}, 1},    // the left edge is inside
    };
    for (const auto &c : cases) {
        counter->hits = 0;
        s.click(c.down, c.up);
        EXPECT_EQ(counter->hits, c.hits) << c.down.x << "," << c.up.x;
        EXPECT_FALSE(button->isHighlighted());
    }
    counter->hits = 0;
    button->performClick(nullptr);
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(counter->sender, button);
    button->setEnabled(NO);
    button->performClick(nullptr);
    s.click({60, 60}, {60, 60});
    EXPECT_EQ(counter->hits, 1);
}

TEST(Button, CheckBoxFlipsBeforeItsActionAndRadioStaysOn) {
    struct StateReader : NSObject {
        std::vector<NSControlStateValue> seen;
        void read(const std::shared_ptr<NSObject> &s) { seen.push_back(std::dynamic_pointer_cast<NSButton>(s)->state()); }
        CORVEX_OBJC(StateReader, NSObject, CORVEX_ACTION("read:", read))
    };
    auto reader = std::make_shared<StateReader>();
    auto box = std::make_shared<NSButton>(NSMakeRect(0, 0, 100, 20));
    box->setButtonType(NSButtonTypeSwitch);
    box->setTarget(reader);
    box->setAction("read:");
    box->performClick(nullptr);
    box->performClick(nullptr);
    auto radio = std::make_shared<NSButton>(NSMakeRect(0, 0, 100, 20));
    radio->setButtonType(NSButtonTypeRadio);
    radio->setTarget(reader);
    radio->setAction("read:");
    radio->performClick(nullptr);
    radio->performClick(nullptr);
    EXPECT_EQ(reader->seen, (std::vector<NSControlStateValue>{NSOnState, NSOffState, NSOnState, NSOnState}));
}

TEST(Button, ActionWithoutTargetTravelsTheResponderChain) {
    struct Catcher : NSView {
        int hits = 0;
        void hit(const std::shared_ptr<NSObject> &) { ++hits; }
        BOOL acceptsFirstResponder() override { return YES; }
        CORVEX_OBJC(Catcher, NSView, CORVEX_ACTION("hit:", hit))
    };
    Stage s;
    auto catcher = std::make_shared<Catcher>();
    catcher->setFrame(NSMakeRect(0, 0, 400, 300));
    s.add(catcher);
    auto button = std::make_shared<NSButton>(NSMakeRect(10, 10, 50, 20));
    button->setAction("hit:");
    catcher->addSubview(button);
    s.window->makeFirstResponder(catcher);
    button->performClick(nullptr);
    EXPECT_EQ(catcher->hits, 1);
}

TEST(ImageView, PlacesTheImageByScalingAndAlignment) {
    // A 40 x 20 picture in a 100 x 50 view (flipped: top is the smaller y).
    struct Case {
        NSImageScaling scaling;
        NSImageAlignment alignment;
        NSRect expected;
    } cases[] = {
        {NSImageScaleNone, NSImageAlignCenter, NSMakeRect(30, 15, 40, 20)},
        {NSImageScaleProportionallyDown, NSImageAlignCenter, NSMakeRect(30, 15, 40, 20)},
        {NSImageScaleProportionallyUpOrDown, NSImageAlignCenter, NSMakeRect(0, 0, 100, 50)},
        {NSImageScaleAxesIndependently, NSImageAlignTopLeft, NSMakeRect(0, 0, 100, 50)},
        {NSImageScaleNone, NSImageAlignTopLeft, NSMakeRect(0, 0, 40, 20)},
        {NSImageScaleNone, NSImageAlignBottomRight, NSMakeRect(60, 30, 40, 20)},
        {NSImageScaleNone, NSImageAlignRight, NSMakeRect(60, 15, 40, 20)},
    };
    auto view = std::make_shared<NSImageView>(NSMakeRect(0, 0, 100, 50));
    EXPECT_EQ(view->imageRect(), NSZeroRect);
    view->setImage(std::make_shared<NSImage>(corvex::gfx::Surface(40, 20)));
    for (const auto &c : cases) {
        view->setImageScaling(c.scaling);
        view->setImageAlignment(c.alignment);
        EXPECT_EQ(view->imageRect(), c.expected) << c.scaling << " " << c.alignment;
    }
    // Too large: shrunk to fit, proportions kept.
    view->setImage(std::make_shared<NSImage>(corvex::gfx::Surface(200, 50)));
    view->setImageScaling(NSImageScaleProportionallyDown);
    view->setImageAlignment(NSImageAlignCenter);
    EXPECT_EQ(view->imageRect(), NSMakeRect(0, 12.5, 100, 25));
}

// A spinner turns one step every 1/12 s.
constexpr auto kSpinnerStep = std::chrono::duration_cast<corvex::loop::Clock::duration>(std::chrono::seconds(1)) / 12;

std::vector<corvex::gfx::Color> Pixels(const NSWindowRef &w, NSRect r) {
    std::vector<corvex::gfx::Color> out;
    int x0, y0;
    w->pixelForPoint(NSMakePoint(NSMinX(r), NSMaxY(r)), x0, y0);
    NSApp->presentWindows();
    corvex::gfx::Surface s = Headless().Snapshot(static_cast<display::WindowId>(w->windowNumber()));
    if (!s.Valid()) return out;
    for (int y = y0; y < y0 + NSHeight(r); ++y)
        for (int x = x0; x < x0 + NSWidth(r); ++x) out.push_back(s.ColorAt(x, y));
    return out;
}

TEST(ProgressIndicator, SpinsOnTheRunLoopAndHidesWhenStopped) {
    Stage s;
    auto spinner = std::make_shared<NSProgressIndicator>(NSMakeRect(100, 100, 32, 32));
    spinner->setStyle(NSProgressIndicatorStyleSpinning);
    spinner->setDisplayedWhenStopped(NO);
    s.add(spinner);
    auto blank = Pixels(s.window, spinner->frame());
    for (const auto &c : blank) ASSERT_EQ(c, (corvex::gfx::Color{255, 255, 255, 255}));

    spinner->startAnimation(nullptr);
    Drain();
    auto first = Pixels(s.window, spinner->frame());
    EXPECT_NE(first, blank);
    // The timer turns it: wait for other pixels.
    EXPECT_TRUE(RunUntil([&] { return Pixels(s.window, spinner->frame()) != first; }));
    spinner->stopAnimation(nullptr);
    Drain();
    EXPECT_EQ(Pixels(s.window, spinner->frame()), blank);
    int step = spinner->step();
    // Stopped: no more steps, even with the loop turning. A timer added now
    // and due two steps on fires after any step the spinner had still due.
    auto fenced = std::make_shared<bool>(false);
    corvex::loop::Loop::Current().AddTimer(2 * kSpinnerStep, [fenced] { *fenced = true; });
    EXPECT_TRUE(RunUntil([&] { return *fenced; }));
    EXPECT_EQ(spinner->step(), step);

    // Displayed when stopped: drawn, still.
    spinner->setDisplayedWhenStopped(YES);
    Drain();
    EXPECT_NE(Pixels(s.window, spinner->frame()), blank);
}

TEST(ProgressIndicator, ALostSpinnerStopsItsTimer) {
    auto &loop = corvex::loop::Loop::Current();
    std::size_t timers = loop.TimerCount();
    auto spinner = std::make_shared<NSProgressIndicator>(NSMakeRect(0, 0, 20, 20));
    spinner->setStyle(NSProgressIndicatorStyleSpinning);
    spinner->startAnimation(nullptr);
    EXPECT_EQ(loop.TimerCount(), timers + 1);
    std::weak_ptr<NSProgressIndicator> weak = spinner;
    spinner.reset();
    EXPECT_TRUE(weak.expired());
    // Its timer has left the loop: nothing of it can fire.
    EXPECT_EQ(loop.TimerCount(), timers);
}

TEST(ScrollView, WheelScrollsWithinTheDocument) {
    Stage s;
    auto scroll = std::make_shared<NSScrollView>(NSMakeRect(50, 50, 200, 100));
    scroll->setHasVerticalScroller(YES);
    class Doc : public NSView {
    public:
        using NSView::NSView;
        BOOL isFlipped() const override { return YES; }
    };
    auto doc = std::make_shared<Doc>(NSMakeRect(0, 0, 185, 400));
    scroll->setDocumentView(doc);
    s.add(scroll);
    EXPECT_EQ(scroll->contentSize(), NSMakeSize(185, 100));
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 0);

    auto wheel = [&](int notches) {
        display::Event e;
        e.type = display::EventType::MouseWheel;
        e.window = static_cast<display::WindowId>(s.window->windowNumber());
        s.window->pixelForPoint(NSMakePoint(100, 100), e.x, e.y);
        e.wheel = notches;
        Headless().Inject(e);
        Drain();
        return scroll->documentVisibleRect().origin.y;
    };
    EXPECT_EQ(wheel(-3), 30);   // towards the user: further down the document
    EXPECT_EQ(wheel(2), 10);
    EXPECT_EQ(wheel(5), 0);     // not above the top
    EXPECT_EQ(wheel(-100), 300);  // not past the end
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->doubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->knobProportion(), 0.25);

    scroll->scrollToPoint(NSMakePoint(0, 120));
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 120);
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->doubleValue(), 0.4);
    // The document's own views show through the clip view where scrolled.
    EXPECT_EQ(doc->visibleRect(), NSMakeRect(0, 120, 185, 100));
}

TEST(ScrollView, UnflippedDocumentScrolledToItsTopAndAnAutohidingScroller) {
    // Rows of 32 points in an unflipped document: the top two in view.
    Stage s;
    auto scroll = std::make_shared<NSScrollView>(NSMakeRect(20, 20, 300, 64));
    scroll->setHasVerticalScroller(YES);
    scroll->setAutohidesScrollers(YES);
    auto doc = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 64));
    scroll->setDocumentView(doc);
    s.add(scroll);
    EXPECT_TRUE(scroll->verticalScroller()->isHidden());
    EXPECT_EQ(scroll->contentSize().width, 300);

    doc->setFrameSize(NSMakeSize(300, 128));
    scroll->contentView()->scrollToPoint(NSMakePoint(0, 128 - 64));
    scroll->reflectScrolledClipView(scroll->contentView());
    EXPECT_FALSE(scroll->verticalScroller()->isHidden());
    EXPECT_EQ(scroll->contentSize().width, 300 - NSScroller::scrollerWidth());
    EXPECT_EQ(scroll->documentVisibleRect(), NSMakeRect(0, 64, 285, 64));
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->doubleValue(), 0.0);
    // The wheel goes down to the bottom rows.
    display::Event e;
    e.type = display::EventType::MouseWheel;
    e.window = static_cast<display::WindowId>(s.window->windowNumber());
    s.window->pixelForPoint(NSMakePoint(60, 50), e.x, e.y);
    e.wheel = -10;
    Headless().Inject(e);
    Drain();
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 0);
    EXPECT_DOUBLE_EQ(scroll->verticalScroller()->doubleValue(), 1.0);
}

TEST(ScrollView, TheScrollersKnobAndTrackScroll) {
    Stage s;
    auto scroll = std::make_shared<NSScrollView>(NSMakeRect(50, 50, 200, 100));
    scroll->setHasVerticalScroller(YES);
    auto doc = std::make_shared<NSView>(NSMakeRect(0, 0, 185, 400));
    scroll->setDocumentView(doc);
    s.add(scroll);
    auto scroller = scroll->verticalScroller();
    ASSERT_TRUE(scroller);
    // The scroller's points in the window (the scroller is flipped).
    auto at = [&](CGFloat y) { return scroller->convertPointToView(NSMakePoint(7, y), nullptr); };
    NSRect knob = scroller->knobRect();
    EXPECT_EQ(NSMinY(knob), 2);  // at the top
    // Drag the knob all the way down.
    Mouse(s.window, display::EventType::MouseDown, at(NSMidY(knob)));
    Mouse(s.window, display::EventType::MouseMove, at(NSMidY(knob) + 200));
    Mouse(s.window, display::EventType::MouseUp, at(NSMidY(knob) + 200));
    Drain();
    EXPECT_DOUBLE_EQ(scroller->doubleValue(), 1.0);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 0);  // the bottom of an unflipped document
    // A press on the track above the knob goes up a page.
    Mouse(s.window, display::EventType::MouseDown, at(4));
    Mouse(s.window, display::EventType::MouseUp, at(4));
    Drain();
    EXPECT_NEAR(scroll->documentVisibleRect().origin.y, 100, 1e-9);  // one visible height
}

class WifiList : public NSObject, public NSComboBoxDataSource, public NSComboBoxDelegate {
public:
    std::vector<NSString> names{"Home", "Cafe", "Lab"};
    std::vector<std::string> log;
    BOOL respondsToSelector(SEL s) const override {
        return s == "numberOfItemsInComboBox:" || s == "comboBox:objectValueForItemAtIndex:" ||
               s == "comboBoxSelectionDidChange:" || s == "comboBoxWillPopUp:" || s == "comboBoxWillDismiss:";
    }
    NSInteger numberOfItemsInComboBox(const NSComboBoxRef &) override { return static_cast<NSInteger>(names.size()); }
    NSString comboBoxObjectValueForItemAtIndex(const NSComboBoxRef &, NSInteger i) override {
        return i >= 0 && i < static_cast<NSInteger>(names.size()) ? names[i] : NSString("");
    }
    void comboBoxSelectionDidChange(const NSNotificationRef &n) override {
        auto box = std::dynamic_pointer_cast<NSComboBox>(n->object());
        log.push_back("selected " + std::to_string(box->indexOfSelectedItem()) + " " + box->stringValue().UTF8String());
    }
    void comboBoxWillPopUp(const NSNotificationRef &) override { log.push_back("popup"); }
    void comboBoxWillDismiss(const NSNotificationRef &) override { log.push_back("dismiss"); }
};

// A combo box on the stage that lists the networks.
NSComboBoxRef WifiBox(Stage &s, const std::shared_ptr<WifiList> &list) {
    auto box = std::make_shared<NSComboBox>(NSMakeRect(50, 200, 200, 24));
    box->setUsesDataSource(YES);
    box->setDataSource(list);
    box->setDelegate(list);
    s.add(box);
    return box;
}

TEST(ComboBox, OpenSelectAndCloseThroughTheAccessibilityElement) {
    Stage s;
    auto list = std::make_shared<WifiList>();
    auto box = WifiBox(s, list);
    box->reloadData();
    EXPECT_EQ(box->numberOfItems(), 3);
    EXPECT_EQ(box->itemObjectValueAtIndex(5), NSString());

    auto element = std::dynamic_pointer_cast<NSAccessibilityElement>(NSAccessibilityUnignoredDescendant(box));
    ASSERT_TRUE(element);
    EXPECT_EQ(NSAccessibilityUnignoredDescendant(box), element);  // one and the same element
    EXPECT_TRUE(element->accessibilityIsAttributeSettable(NSAccessibilityExpandedAttribute));
    element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
    Drain();
    ASSERT_TRUE(box->isPopUpOpen());
    EXPECT_EQ(std::get<BOOL>(element->accessibilityAttributeValue(NSAccessibilityExpandedAttribute)), YES);
    auto popup = box->popUpWindow();
    ASSERT_TRUE(popup);
    // The list lies under the box.
    EXPECT_LE(NSMaxY(popup->frame()), NSMinY(s.window->convertRectToScreen(box->frame())) + 0.5);

    // A click on the second row selects "Cafe" and closes the list.
    NSPoint row2 = NSMakePoint(20, NSHeight(popup->frame()) - 1 - box->itemHeight() * 1.5);
    Mouse(popup, display::EventType::MouseDown, row2);
    Mouse(popup, display::EventType::MouseUp, row2);
    Drain();
    EXPECT_FALSE(box->isPopUpOpen());
    EXPECT_EQ(box->indexOfSelectedItem(), 1);
    EXPECT_EQ(box->stringValue(), NSString("Cafe"));
    EXPECT_EQ(list->log, (std::vector<std::string>{"popup", "dismiss", "selected 1 Cafe"}));

    // Opened again and closed with NO: nothing selected.
    list->log.clear();
    element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
    element->accessibilitySetValueForAttribute(NSAccessibilityValue(NO), NSAccessibilityExpandedAttribute);
    Drain();
    EXPECT_FALSE(box->isPopUpOpen());
    EXPECT_EQ(list->log, (std::vector<std::string>{"popup", "dismiss"}));
    // A value of the wrong kind changes nothing.
    element->accessibilitySetValueForAttribute(NSAccessibilityValue(NSString("YES")), NSAccessibilityExpandedAttribute);
    EXPECT_FALSE(box->isPopUpOpen());
}

TEST(ComboBox, KeysMoveInTheOpenListAndTypingDeselects) {
    Stage s;
    auto list = std::make_shared<WifiList>();
    auto box = WifiBox(s, list);
    box->selectItemAtIndex(0);
    EXPECT_EQ(box->stringValue(), NSString("Home"));
    s.window->makeFirstResponder(box);
    auto press = [&](int k) {
        Key(s.window, display::EventType::KeyDown, k);
        Key(s.window, display::EventType::KeyUp, k);
        Drain();
    };
    press(key::kDown);  // opens
    ASSERT_TRUE(box->isPopUpOpen());
    press(key::kDown);
    press(key::kDown);
    press(key::kDown);  // stays on the last
    EXPECT_EQ(box->highlightedItem(), 2);
    press(key::kReturn);
    EXPECT_FALSE(box->isPopUpOpen());
    EXPECT_EQ(box->indexOfSelectedItem(), 2);
    EXPECT_EQ(box->stringValue(), NSString("Lab"));
    // Escape closes without choosing.
    box->popUp();
    press(key::kUp);
    press(key::kEscape);
    EXPECT_FALSE(box->isPopUpOpen());
    EXPECT_EQ(box->indexOfSelectedItem(), 2);
    // Typed text is no item.
    Text(s.window, "x");
    Drain();
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    // Selecting outside the list deselects and keeps the text.
    box->selectItemAtIndex(7);
    EXPECT_EQ(box->indexOfSelectedItem(), -1);
    EXPECT_EQ(box->stringValue(), NSString("Labx"));
    // The list goes when the box loses the keyboard or its window.
    box->popUp();
    s.window->makeFirstResponder(nullptr);
    EXPECT_FALSE(box->isPopUpOpen());
    box->popUp();
    box->removeFromSuperview();
    EXPECT_FALSE(box->isPopUpOpen());
}

// The list closes on Escape and on a press anywhere but the list and the
// arrow, as a combo box's list does on the Mac: the selection stays, the
// key and the press go no further (the view under the press gets none of
// the click), and the box's window stays the key window with the keyboard
// where it was: with the box when it opened the list, with another field
// when the list was opened for it (the Wi-Fi page opens it through the
// accessibility element while the password field has the keyboard).
TEST(ComboBox, EscapeOrAPressOutsideClosesTheListAndKeepsTheKeyboard) {
    Stage s(NSWindowStyleMaskTitled);
    ASSERT_EQ(NSApp->keyWindow(), s.window);
    auto list = std::make_shared<WifiList>();
    auto box = WifiBox(s, list);
    std::vector<std::string> log;
    auto under = std::make_shared<LogView>(NSMakeRect(20, 20, 150, 100), "under", log);
    under->accepts = YES;
    s.add(under);
    auto other = std::make_shared<NSTextField>(NSMakeRect(50, 150, 200, 24));
    other->setEditable(YES);
    s.add(other);
    box->selectItemAtIndex(1);
    const NSPoint arrow = NSMakePoint(NSMaxX(box->frame()) - 9, NSMidY(box->frame()));
    auto press = [&](int k) {
        Key(s.window, display::EventType::KeyDown, k);
        Key(s.window, display::EventType::KeyUp, k);
        Drain();
    };
    auto openByArrow = [&] {
        s.click(arrow, arrow);
        ASSERT_TRUE(box->isPopUpOpen());
        ASSERT_EQ(s.window->firstResponder(), box);
        ASSERT_EQ(NSApp->keyWindow(), s.window);
    };
    auto unchanged = [&](const NSResponderRef &keyboard) {
        EXPECT_FALSE(box->isPopUpOpen());
        EXPECT_FALSE(box->popUpWindow());
        EXPECT_EQ(box->indexOfSelectedItem(), 1);
        EXPECT_EQ(box->stringValue(), NSString("Cafe"));
        EXPECT_EQ(NSApp->keyWindow(), s.window);
        EXPECT_TRUE(s.window->isKeyWindow());
        EXPECT_EQ(s.window->firstResponder(), keyboard);
    };

    // Escape, after moving in the list: closed, nothing chosen.
    openByArrow();
    list->log.clear();
    press(key::kDown);
    EXPECT_EQ(box->highlightedItem(), 2);
    press(key::kEscape);
    unchanged(box);
    EXPECT_EQ(list->log, (std::vector<std::string>{"dismiss"}));

    // A press on a view outside: closed, and the view sees nothing of that click.
    openByArrow();
    s.click(NSMakePoint(60, 60), NSMakePoint(60, 60));
    unchanged(box);
    EXPECT_TRUE(log.empty()) << log.front();
    // The next click is its own again.
    s.click(NSMakePoint(60, 60), NSMakePoint(60, 60));
    EXPECT_EQ(log, (std::vector<std::string>{"under:mouseDown", "under:mouseDragged", "under:mouseUp"}));
    EXPECT_EQ(s.window->firstResponder(), under);
    log.clear();

    // A press on another field, and one in another window that could take the keyboard.
    s.window->makeFirstResponder(box);
    openByArrow();
    s.click(NSMakePoint(60, 160), NSMakePoint(60, 160));
    unchanged(box);
    NSWindowRef second = MakeWindow(NSMakeRect(600, 300, 200, 200), NSWindowStyleMaskTitled);
    s.window->makeKeyWindow();
    Drain();
    openByArrow();
    Mouse(second, display::EventType::MouseDown, NSMakePoint(100, 100));
    Mouse(second, display::EventType::MouseUp, NSMakePoint(100, 100));
    Drain();
    unchanged(box);
    second->close();
    Drain();

    // A press on the arrow closes it as before, and the box keeps the keyboard.
    openByArrow();
    s.click(arrow, arrow);
    unchanged(box);

    // Opened for the box while another field has the keyboard: Escape and a
    // press outside close it and leave the keyboard with that field.
    auto element = std::dynamic_pointer_cast<NSAccessibilityElement>(NSAccessibilityUnignoredDescendant(box));
    ASSERT_TRUE(element);
    s.window->makeFirstResponder(other);
    const NSResponderRef typing = s.window->firstResponder();
    for (bool byKey : {true, false}) {
        element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
        Drain();
        ASSERT_TRUE(box->isPopUpOpen());
        if (byKey)
            press(key::kEscape);
        else
            s.click(NSMakePoint(60, 60), NSMakePoint(60, 60));
        unchanged(typing);
    }
    EXPECT_TRUE(log.empty()) << log.front();
    // The field still takes what is typed.
    Text(s.window, "k");
    Drain();
    EXPECT_EQ(other->stringValue(), NSString("k"));
}

// Where the display put the list against where it has the box's window:
// right under the box, as wide as the box.
::testing::AssertionResult ListUnderTheBox(const NSComboBoxRef &box) {
    auto list = box->popUpWindow();
    if (!list) return ::testing::AssertionFailure() << "the list is closed";
    int left = 0, bottom = 0;
    box->window()->pixelForPoint(box->convertPointToView(NSMakePoint(0, NSMaxY(box->bounds())), nullptr), left, bottom);
    const gfx::Rect window = OnScreen(box->window());
    const gfx::Rect want{window.x + left, window.y + bottom, static_cast<int>(NSWidth(box->bounds())),
                         static_cast<int>(NSHeight(list->frame()))};
    const gfx::Rect got = OnScreen(list);
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the list is at " << got.x << "," << got.y << " " << got.width << "x"
                                         << got.height << ", the box's bottom left at " << want.x << "," << want.y;
}

// A window manager that decorates the window moves its content; the person
// drags it: the list opens under the box where the window is now, and an
// open list goes along when the window moves.
TEST(ComboBox, TheListOpensUnderTheBoxWhereverTheWindowIsAndFollowsIt) {
    Stage s(NSWindowStyleMaskTitled);
    auto list = std::make_shared<WifiList>();
    auto box = WifiBox(s, list);
    ASSERT_EQ(OnScreen(s.window), (gfx::Rect{100, 200, 400, 300}));
    box->popUp();
    EXPECT_TRUE(ListUnderTheBox(box)) << "where the window was made";
    box->dismissPopUp();
    const gfx::Point places[] = {{101, 222}, {640, 30}, {-30, 500}};
    for (const gfx::Point &at : places) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        Moved(s.window, at.x, at.y);
        Drain();
        box->popUp();
        Drain();
        EXPECT_TRUE(ListUnderTheBox(box)) << "opened after the move";
        Moved(s.window, at.x + 7, at.y + 5);
        Drain();
        EXPECT_TRUE(ListUnderTheBox(box)) << "moved while open";
        EXPECT_TRUE(box->isPopUpOpen());
        box->dismissPopUp();
        Drain();
    }
}

// A titled window (it can be key) with the networks' box and another field.
class ComboBoxList : public ::testing::Test {
protected:
    void SetUp() override {
        other->setEditable(YES);
        s.add(other);
    }
    Stage s{NSWindowStyleMaskTitled};
    std::shared_ptr<WifiList> list = std::make_shared<WifiList>();
    NSComboBoxRef box = WifiBox(s, list);
    std::shared_ptr<NSTextField> other = std::make_shared<NSTextField>(NSMakeRect(50, 150, 200, 24));
    std::shared_ptr<NSAccessibilityElement> element =
        std::dynamic_pointer_cast<NSAccessibilityElement>(NSAccessibilityUnignoredDescendant(box));
};

// On the Mac a combo box's list closes, choosing nothing, when its window
// stops being the key window or the program is left (a click on another
// program, the desktop): the display's focus leaving the program's
// windows. The focus passing away and back within the same events (a
// window shown for a moment) is not leaving.
TEST_F(ComboBoxList, TheListClosesWhenItsWindowStopsBeingKeyOrTheProgramIsLeft) {
    box->selectItemAtIndex(1);
    NSWindowRef second = MakeWindow(NSMakeRect(600, 300, 200, 200), NSWindowStyleMaskTitled);
    auto focus = [](const NSWindowRef &w, display::EventType type) {
        display::Event e;
        e.type = type;
        e.window = static_cast<display::WindowId>(w->windowNumber());
        Headless().Inject(e);
    };
    int resigned = 0;
    auto center = NSNotificationCenter::defaultCenter();
    auto observer = center->addObserverForNameObjectQueueUsingBlock(
        NSApplicationDidResignActiveNotification, nullptr, nullptr, [&](const NSNotificationRef &) { ++resigned; });
    struct Case {
        const char *what;
        std::function<void()> act;
        bool closes;
        bool leaves;  // the application is no longer active
    };
    const Case cases[] = {
        {"another window of the program becomes key", [&] { second->makeKeyWindow(); }, true, false},
        {"another window is made key, then the focus leaves this one",
         [&] {
             second->makeKeyWindow();
             focus(s.window, display::EventType::FocusOut);
         },
         true, false},
        {"the focus leaves the program", [&] { focus(s.window, display::EventType::FocusOut); }, true, true},
        {"the focus goes to another window of the program",
         [&] {
             focus(s.window, display::EventType::FocusOut);
             focus(second, display::EventType::FocusIn);
         },
         true, false},
        {"the focus goes away and comes back at once",
         [&] {
             focus(s.window, display::EventType::FocusOut);
             focus(s.window, display::EventType::FocusIn);
         },
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s.window->makeKeyAndOrderFront(nullptr);
        s.window->makeFirstResponder(other);
        const NSResponderRef typing = s.window->firstResponder();
        Drain();
        ASSERT_TRUE(s.window->isKeyWindow());
        element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
        Drain();
        ASSERT_TRUE(box->isPopUpOpen());
        list->log.clear();
        resigned = 0;
        c.act();
        Drain();
        EXPECT_EQ(box->isPopUpOpen(), !c.closes);
        EXPECT_EQ(list->log, c.closes ? std::vector<std::string>{"dismiss"} : std::vector<std::string>{});
        EXPECT_EQ(box->indexOfSelectedItem(), 1);
        EXPECT_EQ(box->stringValue(), NSString("Cafe"));
        EXPECT_EQ(NSApp->isActive(), !c.leaves);
        EXPECT_EQ(resigned, c.leaves ? 1 : 0);
        if (c.leaves) {
            EXPECT_FALSE(NSApp->keyWindow());
        }
        // Back in the window, the keyboard is where it was.
        focus(s.window, display::EventType::FocusIn);
        Drain();
        EXPECT_TRUE(NSApp->isActive());
        EXPECT_TRUE(s.window->isKeyWindow());
        EXPECT_EQ(s.window->firstResponder(), typing);
        box->dismissPopUp();
        Drain();
    }
    center->removeObserver(observer);
    second->close();
    Drain();
}

// Down and Up move the open list's highlight and Return (or Enter) chooses
// the highlighted network, telling the delegate as a click on it does,
// whichever view has the keyboard: the box (the list opened by its arrow)
// or another field (the list opened for the box, as the Wi-Fi page does
// after its scan). None of these keys reaches that view; Escape chooses
// nothing. Return alone in a list nobody worked by keys is the typing
// field's.
TEST_F(ComboBoxList, DownUpAndReturnInTheOpenListChooseAsAClickDoes) {
    auto press = [&](int k) {
        Key(s.window, display::EventType::KeyDown, k);
        Key(s.window, display::EventType::KeyUp, k);
        Drain();
    };
    // What a click on each entry tells the delegate.
    std::vector<std::vector<std::string>> clicked;
    for (NSInteger i = 0; i < 3; ++i) {
        box->selectItemAtIndex(0);
        box->popUp();
        Drain();
        list->log.clear();
        auto rows = box->popUpWindow();
        NSPoint row = NSMakePoint(20, NSHeight(rows->frame()) - 1 - box->itemHeight() * (i + 0.5));
        Mouse(rows, display::EventType::MouseDown, row);
        Mouse(rows, display::EventType::MouseUp, row);
        Drain();
        clicked.push_back(list->log);
    }
    ASSERT_EQ(clicked[1], (std::vector<std::string>{"dismiss", "selected 1 Cafe"}));

    struct Case {
        const char *what;
        std::vector<int> keys;
        NSInteger highlight;  // before the last key
        NSInteger chosen;     // -1: nothing chosen, the selection stays
    };
    const Case cases[] = {
        {"Down, Return", {key::kDown, key::kReturn}, 1, 1},
        {"Down past the end, Return", {key::kDown, key::kDown, key::kDown, key::kReturn}, 2, 2},
        {"Down, Down, Up, keypad Enter", {key::kDown, key::kDown, key::kUp, key::kKeypadEnter}, 1, 1},
        {"Up at the top, Return", {key::kUp, key::kReturn}, 0, 0},
        {"Down, Escape", {key::kDown, key::kEscape}, 1, -1},
    };
    for (bool boxTyping : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (boxTyping ? ", the box has the keyboard" : ", a field has the keyboard"));
            box->selectItemAtIndex(0);
            other->setStringValue("");
            s.window->makeFirstResponder(boxTyping ? NSResponderRef(box) : NSResponderRef(other));
            const NSResponderRef typing = s.window->firstResponder();
            element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
            Drain();
            ASSERT_TRUE(box->isPopUpOpen());
            EXPECT_EQ(box->highlightedItem(), 0);
            list->log.clear();
            for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) press(c.keys[i]);
            EXPECT_EQ(box->highlightedItem(), c.highlight);
            EXPECT_TRUE(box->isPopUpOpen());
            press(c.keys.back());
            EXPECT_FALSE(box->isPopUpOpen());
            if (c.chosen >= 0) {
                EXPECT_EQ(list->log, clicked[c.chosen]);
                EXPECT_EQ(box->stringValue(), list->names[c.chosen]);
            } else {
                EXPECT_EQ(list->log, (std::vector<std::string>{"dismiss"}));
                EXPECT_EQ(box->stringValue(), NSString("Home"));
            }
            EXPECT_EQ(box->indexOfSelectedItem(), c.chosen >= 0 ? c.chosen : 0);
            EXPECT_EQ(s.window->firstResponder(), typing);
            EXPECT_EQ(other->stringValue(), NSString(""));
        }
    }

    // Return alone while a field has the keyboard: the list was not worked
    // by keys, so the Return is the field's; the list closes choosing
    // nothing and what the field holds stays. With the box typing, Return
    // alone chooses the highlighted entry as a click does.
    for (bool boxTyping : {true, false}) {
        SCOPED_TRACE(boxTyping ? "Return alone, the box has the keyboard" : "Return alone, a field has the keyboard");
        box->selectItemAtIndex(0);
        other->setStringValue("typed");
        s.window->makeFirstResponder(boxTyping ? NSResponderRef(box) : NSResponderRef(other));
        element->accessibilitySetValueForAttribute(NSAccessibilityValue(YES), NSAccessibilityExpandedAttribute);
        Drain();
        ASSERT_TRUE(box->isPopUpOpen());
        list->log.clear();
        press(key::kReturn);
        EXPECT_FALSE(box->isPopUpOpen());
        EXPECT_EQ(list->log, boxTyping ? clicked[0] : std::vector<std::string>{"dismiss"});
        EXPECT_EQ(other->stringValue(), NSString("typed"));
    }
}

} // namespace
