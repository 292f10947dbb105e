// The login page's error label as the page shows it (nib "Login", its
// text from the bundle's strings): the whole text fits the label, and the
// label the page.
#include <gtest/gtest.h>

#include "mac/flow/tests/flow_harness.h"
#include "mac/platform/appkit/NSAttributedString.h"
#include "mac/uikit/ZovTools.h"

using namespace flow_test;

TEST(LoginPage, TheWrongPasswordTextFitsItsLabelInsideThePage) {
    Wizard w;  // the headless display and the bundle
    auto page = QVIpcLoginViewController::initWithDefaultNibWithBundle(NSBundle::mainBundle());
    ASSERT_TRUE(page);
    NSViewRef root = page->view();
    ASSERT_TRUE(root);
    auto host = std::make_shared<NSView>(root->frame());
    page->addViewToSuperview(host);  // the page's own set-up gives the label its text
    auto label = page->labelInvalidPassword();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->stringValue(), ZovTools::localize("Login_InvalidPassword"));
    EXPECT_EQ(label->stringValue(), NSString("Wrong user name or password"));
    // One line, laid out in the label's font, within the rectangle the label
    // draws its text in.
    const CGFloat width = label->attributedStringValue()->size().width;
    const NSRect text = label->textRect();
    EXPECT_GT(width, 0);
    EXPECT_LE(width, NSWidth(text)) << "the text is " << width << " wide, its label draws " << NSWidth(text);
    EXPECT_LE(label->attributedStringValue()->size().height, NSHeight(text));
    // The label lies inside the page, right of the password field it explains.
    const NSRect frame = label->frame();
    EXPECT_GE(NSMinX(frame), 0);
    EXPECT_LE(NSMaxX(frame), NSWidth(root->bounds()));
    EXPECT_GE(NSMinX(frame), NSMaxX(page->inputPassword()->frame()));
    page->removeViewFromSuperview();
}
