// The camera row: name cut to fit, MAC shown without separators, the bound
// picture, the click hand-over; and the static pages' first-show styling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mac/flow/QVIpcDeviceCellViewController.h"
#include "mac/flow/tests/flow_harness.h"
#include "mac/platform/appkit/NSImage.h"
#include "mac/uikit/ZovTextCut.h"

using namespace flow_test;

namespace {

std::shared_ptr<QVIpcDeviceCellViewController> ShownRow(Wizard &w) {
    auto row = QVIpcDeviceCellViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    row->addViewToSuperview(w.delegate->subview());
    return row;
}

// A holder that takes the row's clicks.
class Holder : public NSObject {
public:
    void rowClicked(const std::shared_ptr<NSObject> &sender) { rows.push_back(sender); }
    std::vector<std::shared_ptr<NSObject>> rows;
    CORVEX_OBJC(Holder, NSObject, CORVEX_ACTION("rowClicked:", rowClicked))
};

} // namespace

TEST(CameraRow, NamesFitIn88PointsWithoutSplittingACharacter) {
    Wizard w;
    auto row = ShownRow(w);
    const double limit = QVIpcDeviceCellViewController::kNameWidth;
    const std::u16string names[] = {u"Hall", u"Porch camera by the garden door",
                                    // Camera pictures: surrogate pairs.
                                    u"\U0001F4F7\U0001F4F7\U0001F4F7\U0001F4F7\U0001F4F7\U0001F4F7\U0001F4F7\U0001F4F7",
                                    // Letters with combining accents.
                                    u"Came\u0301ra e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"};
    for (const std::u16string &text : names) {
        NSString name(text);
        SCOPED_TRACE(name.UTF8String());
        row->setDeviceName(name);
        EXPECT_EQ(row->deviceName(), name);
        NSString shown = row->textDevName()->stringValue();
        double width = QVIpcDeviceCellViewController::textWidthWithString(name);
        if (width <= limit) {
            EXPECT_EQ(shown, name);
            continue;
        }
        ASSERT_GE(shown.length(), 3u);
        EXPECT_TRUE(shown.substringFromIndex(shown.length() - 3).isEqualToString("..."));
        NSString prefix = shown.substringToIndex(shown.length() - 3);
        EXPECT_TRUE(name.hasPrefix(prefix));
        EXPECT_LE(QVIpcDeviceCellViewController::textWidthWithString(shown), limit);
        // The cut lies on a character boundary.
        auto bounds = zov::ComposedCharacterBoundaries(name);
        EXPECT_NE(std::find(bounds.begin(), bounds.end(), prefix.length()), bounds.end());
        // One more character would not fit.
        auto next = std::upper_bound(bounds.begin(), bounds.end(), prefix.length());
        if (next != bounds.end()) {
            EXPECT_GT(QVIpcDeviceCellViewController::textWidthWithString(
                          name.substringToIndex(*next).stringByAppendingString("...")),
                      limit);
        }
    }
}

TEST(CameraRow, TheWidthLimitIsInclusive) {
    // A name as wide as the limit is shown whole: grow a name one character
    // at a time and check the rule at each width.
    std::u16string units;
    for (int i = 0; i < 40; ++i) {
        units.push_back(static_cast<char16_t>(i % 2 ? u'i' : u'l'));
        NSString name(units);
        double width = QVIpcDeviceCellViewController::textWidthWithString(name);
        NSString shown = QVIpcDeviceCellViewController::shownName(name);
        EXPECT_EQ(shown == name, width <= QVIpcDeviceCellViewController::kNameWidth) << width;
    }
}

TEST(CameraRow, MacShownAsTwelveUpperCaseDigits) {
    struct Case {
        const char *set, *shown;
    };
    const Case cases[] = {{"02:c0:aa:bb:cc:0d", "02C0AABBCC0D"},
                          {"02-c0-aa-bb-cc-0d", "02C0AABBCC0D"},
                          {"02C0AABBCC0D", "02C0AABBCC0D"},
                          {"Unknown", "UNKNOWN"}};
    Wizard w;
    auto row = ShownRow(w);
    for (const Case &c : cases) {
        row->setDeviceMAC(c.set);
        EXPECT_EQ(row->textDevMAC()->stringValue().UTF8String(), c.shown);
        EXPECT_EQ(row->deviceMAC().UTF8String(), c.set);
    }
    row->setDeviceIP("198.18.0.10");
    EXPECT_EQ(row->textDevIP()->stringValue().UTF8String(), "198.18.0.10");
}

TEST(CameraRow, BoundPictureBackgroundsAndClicks) {
    Wizard w;
    auto row = ShownRow(w);
    row->setMerivaneBinded(YES);
    EXPECT_EQ(row->imageMerivaneBindStatus()->image(), NSImage::imageNamed("Camera Registed"));
    row->setMerivaneBinded(NO);
    EXPECT_FALSE(row->isMerivaneBinded());
    EXPECT_EQ(row->imageMerivaneBindStatus()->image(), NSImage::imageNamed("Camera Free"));
    row->setOdd();
    EXPECT_EQ(row->background()->image(), NSImage::imageNamed("Table Item Odd"));
    row->setEven();
    EXPECT_EQ(row->background()->image(), NSImage::imageNamed("Table Item Even"));

    // Without a holder a click goes nowhere; with one the holder gets the row.
    row->actionCheckBoxClicked();
    auto holder = std::make_shared<Holder>();
    row->setCheckBoxActionWithObject("rowClicked:", holder);
    row->actionCheckBoxClicked();
    ASSERT_EQ(holder->rows.size(), 1u);
    EXPECT_EQ(holder->rows[0], std::static_pointer_cast<NSObject>(row));
    // The row does not keep its holder alive.
    std::weak_ptr<Holder> gone = holder;
    holder.reset();
    EXPECT_TRUE(gone.expired());
    row->actionCheckBoxClicked();
}

TEST(StaticPages, StyledOnTheFirstShowOnly) {
    NSBundle::setMainBundlePath(CORVEXMAC_BUNDLE);
    Wizard w;
    auto welcome = QVIpcWelcomeViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    welcome->setDelegate(w.delegate);
    welcome->addViewToSuperview(w.delegate->subview());
    EXPECT_TRUE(welcome->isSubviewAddedBefore());
    auto title = welcome->labelTitle();
    ASSERT_TRUE(title);
    // A colour set since is kept by the next show.
    auto red = ZovTools::colorWithRedGreenBlue(255, 0, 0);
    ZovTools::setTextFieldTextColor(title, red);
    welcome->removeViewFromSuperview();
    welcome->addViewToSuperview(w.delegate->subview());
    EXPECT_EQ(title->textColor(), red);
}
