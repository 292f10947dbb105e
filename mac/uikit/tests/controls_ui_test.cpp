#include <gtest/gtest.h>

#include <thread>

#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/platform/appkit/NSColor.h"
#include "mac/platform/appkit/NSCursor.h"
#include "mac/uikit/QVImagedButton.h"
#include "mac/uikit/QVImagedCheckbox.h"
#include "mac/uikit/QVLinkLabel.h"
#include "mac/uikit/ZovRoundedCornerView.h"
#include "mac/uikit/tests/uikit_harness.h"

namespace {

using namespace uikit_test;
using corvex::gfx::Color;

// A control of type C in a window, with a holder that counts its actions;
// presses and releases in the control's own coordinates.
template <class C>
class ControlTest : public ::testing::Test {
protected:
    void Place(NSRect content, NSRect frame)
    {
        window = MakeWindow(content);
        control = std::make_shared<C>(frame);
        window->contentView()->addSubview(control);
        holder = std::make_shared<ActionCounter>();
    }
    NSPoint At(double x, double y) { return control->convertPointToView(NSMakePoint(x, y), nullptr); }
    void Down(double x, double y) { control->mouseDown(Mouse(NSEventTypeLeftMouseDown, window, At(x, y))); }
    void Up(double x, double y) { control->mouseUp(Mouse(NSEventTypeLeftMouseUp, window, At(x, y))); }

    NSWindowRef window;
    std::shared_ptr<C> control;
    std::shared_ptr<ActionCounter> holder;
};

class ButtonTest : public ControlTest<QVImagedButton> {
protected:
    void SetUp() override
    {
        Place(NSMakeRect(0, 0, 300, 200), NSMakeRect(100, 50, 80, 30));
        button = control;
        button->awakeFromNib();
        button->setMouseInImage(in);
        button->setMouseOutImage(out);
        button->setDisabledImage(disabled);
        button->setClickedImage(pressed);
        button->setActionWithObject("clicked:", holder);
    }

    std::shared_ptr<QVImagedButton> button;
    NSImageRef in = Solid({0, 0, 255, 255}), out = Solid({0, 255, 0, 255}), disabled = Solid({128, 128, 128, 255}),
               pressed = Solid({255, 0, 0, 255});
};

TEST_F(ButtonTest, PressAndReleaseTable)
{
    EXPECT_EQ(button->buttonTrackingArea()->options(), 0x81u);
    struct Case {
        bool pressInside;
        NSPoint release;
        int actions;
        bool showsIn;
    } cases[] = {
        {true, {40, 15}, 1, true},     // inside and inside
        {true, {80, 30}, 1, true},     // the right and top edges count as inside
        {true, {0, 0}, 1, true},       // so do the left and bottom ones
        {true, {80.5, 15}, 0, false},  // released outside
        {true, {40, -1}, 0, false},
        {false, {40, 15}, 0, true},    // pressed elsewhere, released inside
    };
    for (const auto &c : cases) {
        holder->count = 0;
        if (c.pressInside) {
            Down(10, 10);
            EXPECT_EQ(button->image(), pressed);
        }
        Up(c.release.x, c.release.y);
        EXPECT_EQ(holder->count, c.actions) << c.release.x << "," << c.release.y;
        EXPECT_EQ(button->image(), c.showsIn ? in : out);
        EXPECT_FALSE(button->isMouseDownHere());
    }
    EXPECT_EQ(holder->lastSender, std::static_pointer_cast<NSObject>(button));
}

TEST_F(ButtonTest, HoverAndDisabled)
{
    button->mouseEntered(Mouse(NSEventTypeMouseEntered, window, At(5, 5)));
    EXPECT_EQ(button->image(), in);
    button->mouseExited(Mouse(NSEventTypeMouseExited, window, At(-5, 5)));
    EXPECT_EQ(button->image(), out);

    button->setEnabled(NO);
    EXPECT_FALSE(button->preEnable());
    window->display();
    EXPECT_EQ(button->image(), disabled);
    button->mouseEntered(Mouse(NSEventTypeMouseEntered, window, At(5, 5)));
    Down(10, 10);
    Up(10, 10);
    button->simulateClick();
    EXPECT_EQ(button->image(), disabled);
    EXPECT_EQ(holder->count, 0);
    EXPECT_FALSE(button->isSimulatingClick());

    // Enabled again: the out picture at the next draw.
    button->setEnabled(YES);
    window->display();
    EXPECT_EQ(button->image(), out);
    EXPECT_TRUE(button->preEnable());
    // The drawn pixels are the picture's.
    int px, py;
    window->pixelForPoint(button->convertPointToView(NSMakePoint(40, 15), nullptr), px, py);
    EXPECT_EQ(window->surface().ColorAt(px, py), (Color{0, 255, 0, 255}));
}

TEST_F(ButtonTest, FirstDrawShowsTheOutPicture)
{
    auto fresh = std::make_shared<QVImagedButton>(NSMakeRect(10, 10, 20, 10));
    window->contentView()->addSubview(fresh);
    fresh->awakeFromNib();
    fresh->setMouseOutImage(out);
    EXPECT_FALSE(fresh->image());  // setting pictures puts none up
    window->display();
    EXPECT_EQ(fresh->image(), out);
}

TEST_F(ButtonTest, SimulatedClicks)
{
    // Two within 0.05 s: one action, after the pressed picture.
    button->simulateClick();
    button->simulateClick();
    EXPECT_EQ(button->image(), pressed);
    EXPECT_TRUE(button->isSimulatingClick());
    // A real release inside while it is pending fires nothing more.
    Down(10, 10);
    Up(10, 10);
    EXPECT_EQ(holder->count, 0);
    ASSERT_TRUE(Spin([&] { return holder->count > 0; }));
    EXPECT_TRUE(Spin([&] { return !button->isSimulatingClick(); }));
    EXPECT_EQ(holder->count, 1);
    EXPECT_EQ(button->image(), out);

    // From a worker thread: the action runs on the main thread.
    holder->count = 0;
    std::thread worker([b = button] { b->simulateClick(); });
    worker.join();
    ASSERT_TRUE(Spin([&] { return holder->count == 1; }));
    EXPECT_EQ(holder->thread, std::this_thread::get_id());

    // Taken out of the window while pending: no action.
    holder->count = 0;
    button->simulateClick();
    button->removeFromSuperview();
    EXPECT_TRUE(Spin([&] { return !button->isSimulatingClick(); }));
    EXPECT_EQ(holder->count, 0);

    // Hidden: no simulated click at all.
    button->setHidden(YES);
    button->simulateClick();
    EXPECT_FALSE(button->isSimulatingClick());
    button->setHidden(NO);

    // Disabled while pending: no action either.
    window->contentView()->addSubview(button);
    button->simulateClick();
    button->setEnabled(NO);
    EXPECT_TRUE(Spin([&] { return !button->isSimulatingClick(); }));
    EXPECT_EQ(holder->count, 0);
}

TEST_F(ButtonTest, HolderIsNotRetained)
{
    std::weak_ptr<ActionCounter> weak = holder;
    holder.reset();
    EXPECT_TRUE(weak.expired());
    Down(10, 10);
    Up(10, 10);  // a holder that is gone gets nothing, and nothing breaks
    auto tracked = std::make_shared<QVIpcTrackedImagedButton>(NSMakeRect(0, 0, 30, 30));
    tracked->resetCursorRects();
    ASSERT_EQ(tracked->cursorRects().size(), 1u);
    EXPECT_EQ(tracked->cursorRects()[0].cursor->shape(), corvex::display::Cursor::Hand);
}

class CheckboxTest : public ControlTest<QVImagedCheckbox> {
protected:
    void SetUp() override
    {
        Place(NSMakeRect(0, 0, 200, 200), NSMakeRect(20, 20, 16, 16));
        box = control;
        box->setImageEnChkEnNchkDisChkDisNchk(enChk, enNchk, disChk, disNchk);
        box->setActionHolder("clicked:", holder);
    }
    void Click(double downX, double downY, double upX, double upY)
    {
        Down(downX, downY);
        Up(upX, upY);
    }
    std::shared_ptr<QVImagedCheckbox> box;
    NSImageRef enChk = Solid({1, 0, 0, 255}), enNchk = Solid({2, 0, 0, 255}), disChk = Solid({3, 0, 0, 255}),
               disNchk = Solid({4, 0, 0, 255});
};

TEST_F(CheckboxTest, ClicksFlipAndNotify)
{
    EXPECT_FALSE(box->image());  // pictures set, none up until the state is set
    EXPECT_EQ(box->clickRect(), NSMakeRect(0, 0, 16, 16));
    struct Case {
        NSPoint down, up;
        bool flips;
    } cases[] = {
        {{8, 8}, {8, 8}, true},
        {{8, 8}, {16, 16}, true},    // the far edge counts as inside
        {{8, 8}, {16.5, 8}, false},  // released outside
        {{-2, 8}, {8, 8}, false},    // pressed outside
    };
    for (const auto &c : cases) {
        const BOOL before = box->isChecked();
        const int actions = holder->count;
        Click(c.down.x, c.down.y, c.up.x, c.up.y);
        EXPECT_EQ(box->isChecked() != before, c.flips);
        EXPECT_EQ(holder->count - actions, c.flips ? 1 : 0);
        EXPECT_EQ(box->image(), box->isChecked() ? enChk : enNchk);
    }
    // The click rectangle keeps its size after a resize.
    box->setFrame(NSMakeRect(20, 20, 40, 40));
    const bool before = box->isChecked();
    Click(30, 30, 30, 30);
    EXPECT_EQ(box->isChecked(), before);

    box->setEnabled(NO);
    EXPECT_EQ(box->image(), box->isChecked() ? disChk : disNchk);
    Click(8, 8, 8, 8);
    EXPECT_EQ(box->isChecked(), before);
}

TEST_F(CheckboxTest, HolderRules)
{
    // A holder that does not answer the selector: the earlier pair stays.
    auto other = std::make_shared<NSObject>();
    box->setActionHolder("clicked:", other);
    EXPECT_EQ(box->actionHolder(), std::static_pointer_cast<NSObject>(holder));
    // Not owned.
    std::weak_ptr<ActionCounter> weak = holder;
    holder.reset();
    EXPECT_TRUE(weak.expired());
    Click(8, 8, 8, 8);
    EXPECT_TRUE(box->isChecked());
}

class LinkLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeWindow(NSMakeRect(0, 0, 300, 100));
        label = std::make_shared<QVLinkLabel>(NSMakeRect(10, 10, 200, 20));
        label->setStringValue("Terms of use");
        label->setTextColor(NSColor::colorWithCalibratedRedGreenBlueAlpha(0, 0, 1, 1));
        window->contentView()->addSubview(label);
        label->awakeFromNib();
        holder = std::make_shared<ActionCounter>();
        label->setActionWithObject("clicked:", holder);
    }
    bool Underlined()
    {
        auto value = label->attributedStringValue();
        NSAttributeValue u = value->attributeAtIndexEffectiveRange(NSUnderlineStyleAttributeName, 0, nullptr);
        return std::holds_alternative<NSInteger>(u) && std::get<NSInteger>(u) == 1;
    }
    NSColorRef Colour()
    {
        NSAttributeValue c =
            label->attributedStringValue()->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, 0, nullptr);
        return std::holds_alternative<NSColorRef>(c) ? std::get<NSColorRef>(c) : nullptr;
    }
    void Enter() { label->mouseEntered(Mouse(NSEventTypeMouseEntered, window, NSMakePoint(20, 20))); }
    void Exit() { label->mouseExited(Mouse(NSEventTypeMouseExited, window, NSMakePoint(250, 20))); }

    NSWindowRef window;
    std::shared_ptr<QVLinkLabel> label;
    std::shared_ptr<ActionCounter> holder;
};

TEST_F(LinkLabelTest, UnderlineOnHover)
{
    EXPECT_FALSE(Underlined());
    ASSERT_TRUE(Colour());
    EXPECT_EQ(Colour()->blueComponent(), 1.0);
    Enter();
    EXPECT_TRUE(Underlined());
    // A new text keeps the colour and the underline on show.
    label->setStringValue("Privacy policy");
    EXPECT_EQ(label->stringValue().UTF8String(), "Privacy policy");
    EXPECT_TRUE(Underlined());
    EXPECT_EQ(Colour()->blueComponent(), 1.0);
    Exit();
    EXPECT_FALSE(Underlined());

    label->setShouldShowUnderlineInNormal(YES);
    EXPECT_TRUE(Underlined());
    Enter();
    Exit();
    EXPECT_TRUE(Underlined());
    // Disabled: loses it when the mouse leaves, gets none on hover.
    label->setEnabled(NO);
    Exit();
    EXPECT_FALSE(Underlined());
    Enter();
    EXPECT_FALSE(Underlined());
}

TEST_F(LinkLabelTest, ClicksAndEmptyText)
{
    auto at = [&](double x, double y) { return label->convertPointToView(NSMakePoint(x, y), nullptr); };
    label->mouseDown(Mouse(NSEventTypeLeftMouseDown, window, at(5, 5)));
    label->mouseUp(Mouse(NSEventTypeLeftMouseUp, window, at(200, 20)));  // the corner: inside
    EXPECT_EQ(holder->count, 1);
    label->mouseDown(Mouse(NSEventTypeLeftMouseDown, window, at(5, 5)));
    label->mouseUp(Mouse(NSEventTypeLeftMouseUp, window, at(201, 5)));  // outside
    EXPECT_EQ(holder->count, 1);
    label->setEnabled(NO);
    label->mouseDown(Mouse(NSEventTypeLeftMouseDown, window, at(5, 5)));
    label->mouseUp(Mouse(NSEventTypeLeftMouseUp, window, at(5, 5)));
    EXPECT_EQ(holder->count, 1);

    // Emptied, then given a text: still the field's colour.
    label->setStringValue("");
    label->setStringValue("Support");
    ASSERT_TRUE(Colour());
    EXPECT_EQ(Colour()->blueComponent(), 1.0);
    // The holder is not owned.
    std::weak_ptr<ActionCounter> weak = holder;
    holder.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(LinkLabelInCode, MadeWithAFrameItIsSetUpLikeANibsLabel)
{
    auto window = MakeWindow(NSMakeRect(0, 0, 400, 100));
    auto label = std::make_shared<QVLinkLabel>(NSMakeRect(10, 10, 200, 20));
    ASSERT_TRUE(label->keptString());
    EXPECT_TRUE(label->shouldShowUnderline());
    EXPECT_FALSE(label->isMouseIn());
    // The mouse is tracked over the bounds the label had when it was made.
    label->setFrame(NSMakeRect(10, 10, 300, 20));
    window->contentView()->addSubview(label);
    ASSERT_EQ(label->trackingAreas().size(), 1u);
    const NSTrackingAreaRef area = label->trackingAreas()[0];
    EXPECT_EQ(area->rect(), NSMakeRect(0, 0, 200, 20));
    EXPECT_EQ(area->options(), 0x81u);
    EXPECT_EQ(area->owner(), std::static_pointer_cast<NSResponder>(label));
    // Moving it elsewhere adds no second area.
    label->removeFromSuperview();
    window->contentView()->addSubview(label);
    EXPECT_EQ(label->trackingAreas().size(), 1u);

    // A text set in code keeps the field's colour; the mouse over the first
    // 200 points underlines it, beyond them or away it is plain again.
    label->setTextColor(NSColor::colorWithCalibratedRedGreenBlueAlpha(0, 0, 1, 1));
    label->setStringValue("Support");
    auto underlined = [&] {
        NSAttributeValue u =
            label->attributedStringValue()->attributeAtIndexEffectiveRange(NSUnderlineStyleAttributeName, 0, nullptr);
        return std::holds_alternative<NSInteger>(u) && std::get<NSInteger>(u) == 1;
    };
    NSAttributeValue c =
        label->attributedStringValue()->attributeAtIndexEffectiveRange(NSForegroundColorAttributeName, 0, nullptr);
    ASSERT_TRUE(std::holds_alternative<NSColorRef>(c));
    EXPECT_EQ(std::get<NSColorRef>(c)->gfxColor(), (Color{0, 0, 255, 255}));
    EXPECT_FALSE(underlined());
    window->sendEvent(Mouse(NSEventTypeMouseMoved, window, NSMakePoint(100, 20)));
    EXPECT_TRUE(label->isMouseIn());
    EXPECT_TRUE(underlined());
    window->sendEvent(Mouse(NSEventTypeMouseMoved, window, NSMakePoint(250, 20)));
    EXPECT_FALSE(label->isMouseIn());
    EXPECT_FALSE(underlined());
    EXPECT_EQ(label->stringValue().UTF8String(), "Support");
}

TEST(RoundedCornerView, FillsTheBoundsShapeClippedToTheDirtyPart)
{
    auto window = MakeWindow(NSMakeRect(0, 0, 100, 100));
    window->setBackgroundColor(NSColor::whiteColor());
    auto panel = std::make_shared<ZovRoundedCornerView>(NSMakeRect(0, 0, 100, 100));
    window->contentView()->addSubview(panel);
    window->display();
    // Radius 0: a plain rectangle of 75 % black over white: 64.
    EXPECT_EQ(window->surface().ColorAt(0, 0), (Color{64, 64, 64, 255}));
    EXPECT_EQ(window->surface().ColorAt(50, 50), (Color{64, 64, 64, 255}));

    panel->setCornerRadius(20);
    window->display();
    EXPECT_EQ(window->surface().ColorAt(1, 1), (Color{255, 255, 255, 255}));  // outside the corner
    // Redrawing only the middle puts no corners there.
    panel->setNeedsDisplayInRect(NSMakeRect(40, 40, 20, 20));
    window->displayIfNeeded();
    EXPECT_EQ(window->surface().ColorAt(41, 41), (Color{64, 64, 64, 255}));
    EXPECT_EQ(window->surface().ColorAt(50, 50), (Color{64, 64, 64, 255}));
}

} // namespace
