// The nib loader: objects by class name, attributes, view trees, outlets,
// actions, awakeFromNib; every fault a load error with its line; the view
// controller loads its nib once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "mac/platform/NSBundle.h"
#include "mac/platform/appkit/NSButton.h"
#include "mac/platform/appkit/NSFont.h"
#include "mac/platform/appkit/NSLayoutConstraint.h"
#include "mac/platform/appkit/NSNib.h"
#include "mac/platform/appkit/NSScrollView.h"
#include "mac/platform/appkit/NSTextField.h"
#include "mac/platform/appkit/NSViewController.h"
#include "mac/platform/appkit/tests/appkit_test_support.h"

namespace {

// A class of "the system", registered with an attribute of its own.
class BadgeView : public NSView {
public:
    // Returns the name the nib's class attribute uses to find this class, matching its
    // CORVEX_NIB_CLASS registration below.
    const char *className() const override { return "BadgeView"; }
    void setCornerRadius(double r) { radius = r; }
    // Counted so the load test can check that the loader calls awakeFromNib exactly once on each
    // view it builds.
    void awakeFromNib() override { ++awakened; }
    double radius = 0;
    int awakened = 0;
};
// Registers BadgeView as a child of NSView with one extra attribute; a nib's cornerRadius="8"
// reaches setCornerRadius, and NSView's own attributes such as hidden and tag still apply to it.
CORVEX_NIB_CLASS(BadgeView, NSView) { c.attribute("cornerRadius", &BadgeView::setCornerRadius); }
// A registration with a base nobody registered.
class Orphan : public NSView {};
// The base named here has no registration, so any nib that uses Orphan fails with the
// "unregistered base" error listed in the table below.
CORVEX_NIB_CLASS(Orphan, NSVeiw) {}

// Also a text-editing delegate, so the nib can connect the secure field's delegate outlet to the
// owner (destination="owner").
class Owner : public NSResponder, public NSControlTextEditingDelegate {
public:
    const char *className() const override { return "Owner"; }
    // Sender-taking action; the test checks that the button passes itself in as the sender.
    void go(const std::shared_ptr<NSObject> &sender) {
        ++clicks;
        lastSender = sender;
    }
    void stop() { ++stops; }
    void awakeFromNib() override { ++awakened; }

    NSViewRef view;
    std::shared_ptr<NSTextField> title;
    // Held weakly: the view tree keeps the button alive, so the test must lock it, and the lock
    // only succeeds while owner->view holds the tree.
    std::weak_ptr<NSButton> button;
    std::shared_ptr<BadgeView> badge;
    int clicks = 0, stops = 0, awakened = 0;
    std::shared_ptr<NSObject> lastSender;

    // The table the loader and the name-based calls read: outlets by key (the key "labelTitle"
    // sets the member title), actions with and without a sender, and a responds-only entry that
    // answers respondsToSelector but cannot be performed.
    CORVEX_OBJC(Owner, NSResponder, CORVEX_OUTLET("view", view), CORVEX_OUTLET("labelTitle", title),
                CORVEX_OUTLET("buttonGo", button), CORVEX_OUTLET("badge", badge), CORVEX_ACTION("actionGo:", go),
                CORVEX_ACTION("actionStop", stop), CORVEX_RESPONDS("controlTextDidChange:"))
};

// Exercises most attribute kinds at once; its two top-level elements (root and extra) become the
// two top-level objects, in document order.
const char *kGood = R"(<?xml version="1.0" encoding="UTF-8"?>
<nib owner="Owner">
  <view id="root" class="NSView" frame="0 0 300 200">
    <view id="title" class="NSTextField" frame="10 160 200 24" stringValue="Héllo" font="boldSystem 15"
          textColor="#2196D6" alignment="center" identifier="Title"/>
    <view id="go" class="NSButton" frame="200 10 90 30" title="Go" keyEquivalent="\r"/>
    <view id="field" class="NSSecureTextField" frame="10 100 200 24" editable="YES" bezeled="YES"/>
    <view id="badge" class="BadgeView" frame="20 20 40 40" cornerRadius="8" hidden="YES" alphaValue="0.5" tag="7"/>
    <view id="scroll" class="NSScrollView" frame="220 60 70 90" hasVerticalScroller="YES">
      <view id="rows" class="NSView" frame="0 0 55 300" flipped="YES"/>
    </view>
  </view>
  <object id="extra" class="NSObject"/>
  <outlet key="view" destination="root"/>
  <outlet key="labelTitle" destination="title"/>
  <outlet key="buttonGo" destination="go"/>
  <outlet key="badge" destination="badge"/>
  <outlet source="field" key="delegate" destination="owner"/>
  <action source="go" selector="actionGo:"/>
</nib>
)";

TEST(Nib, BuildsTheTreeConnectsOutletsAndActionsAndAwakes) {
    auto owner = std::make_shared<Owner>();
    NSNib nib(kGood, "Good");
    std::vector<std::shared_ptr<NSObject>> top;
    ASSERT_TRUE(nib.instantiateWithOwnerTopLevelObjects(owner, &top)) << nib.lastError();
    // Only the root view and the extra object count; subviews and outlets add nothing to the list.
    ASSERT_EQ(top.size(), 2u);
    ASSERT_TRUE(owner->view);
    EXPECT_EQ(top[0], owner->view);
    EXPECT_EQ(owner->view->frame(), NSMakeRect(0, 0, 300, 200));
    // Five direct children in document order: title, go, field, badge, scroll. The indexes 2 and 4
    // used below depend on this order.
    ASSERT_EQ(owner->view->subviews().size(), 5u);

    ASSERT_TRUE(owner->title);
    EXPECT_EQ(owner->title->stringValue(), NSString("Héllo"));
    EXPECT_EQ(owner->title->identifier(), NSString("Title"));
    EXPECT_EQ(owner->title->alignment(), NSTextAlignmentCenter);
    EXPECT_EQ(owner->title->font()->pointSize(), 15);
    // The hex text #2196D6 parses to these channel bytes, with alpha 255 because the text gives no
    // alpha.
    EXPECT_EQ(owner->title->textColor()->gfxColor(), (corvex::gfx::Color{0x21, 0x96, 0xD6, 255}));
    EXPECT_EQ(owner->title->superview(), owner->view);

    auto badge = owner->badge;
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->radius, 8);
    EXPECT_TRUE(badge->isHidden());
    EXPECT_EQ(badge->alphaValue(), 0.5);
    EXPECT_EQ(badge->tag(), 7);
    // Each object's awakeFromNib runs once, both for the owner and for the views the nib builds.
    EXPECT_EQ(badge->awakened, 1);
    EXPECT_EQ(owner->awakened, 1);

    auto field = std::dynamic_pointer_cast<NSSecureTextField>(owner->view->subviews()[2]);
    ASSERT_TRUE(field);
    // The outlet with source="field" is set on the field rather than on the owner, and
    // destination="owner" resolves to the owner passed to the load.
    EXPECT_EQ(field->delegate(), owner);
    EXPECT_TRUE(field->isEditable());

    auto scroll = std::dynamic_pointer_cast<NSScrollView>(owner->view->subviews()[4]);
    ASSERT_TRUE(scroll);
    // The nested rows view becomes the scroll view's document view, not an ordinary subview.
    ASSERT_TRUE(scroll->documentView());
    EXPECT_TRUE(scroll->documentView()->isFlipped());
    EXPECT_EQ(scroll->documentView()->frame().size, NSMakeSize(55, 300));

    auto button = owner->button.lock();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(), NSString("Go"));
    EXPECT_EQ(button->keyEquivalent(), NSString("\r"));
    EXPECT_EQ(button->target(), owner);
    EXPECT_EQ(button->action(), SEL("actionGo:"));
    // Clicking sends actionGo: to the target connected by the action element, which bumps the
    // count and records the sender.
    button->performClick(nullptr);
    EXPECT_EQ(owner->clicks, 1);
    EXPECT_EQ(owner->lastSender, button);

    // The probe owner takes the owner's side of any nib.
    EXPECT_TRUE(nib.instantiateWithOwnerTopLevelObjects(std::make_shared<NSNibProbeOwner>(), nullptr)) << nib.lastError();

    // A second load makes new objects.
    auto owner2 = std::make_shared<Owner>();
    // One NSNib can be loaded many times; each load builds its own tree, so owner2's view differs
    // from owner's.
    ASSERT_TRUE(nib.instantiateWithOwnerTopLevelObjects(owner2, nullptr));
    EXPECT_NE(owner2->view, owner->view);
}

TEST(Nib, ConstraintsJoinTheirView) {
    auto owner = std::make_shared<Owner>();
    NSNib nib(R"(<nib>
  <view id="root" class="NSView" frame="0 0 400 300">
    <view id="panel" class="NSView" frame="0 0 10 10" translatesAutoresizingMaskIntoConstraints="NO"/>
  </view>
  <outlet key="view" destination="root"/>
  <constraint in="root" first="panel" firstAttribute="centerX" second="root" secondAttribute="centerX" identifier="cx"/>
  <constraint in="root" first="panel" firstAttribute="centerY" second="root" secondAttribute="centerY" constant="-10"/>
  <constraint in="root" first="panel" firstAttribute="width" constant="120"/>
  <constraint in="root" first="panel" firstAttribute="height" second="root" secondAttribute="height" multiplier="0.5"/>
</nib>)",
              "Layout");
    // No owner attribute here, yet the outlet to Owner's "view" still connects.
    ASSERT_TRUE(nib.instantiateWithOwnerTopLevelObjects(owner, nullptr)) << nib.lastError();
    ASSERT_EQ(owner->view->constraints().size(), 4u);
    EXPECT_EQ(owner->view->constraints()[0]->identifier(), NSString("cx"));
    owner->view->layoutSubtreeIfNeeded();
    // Worked: root is 400x300. The width is the constant 120, and the height is 0.5 × 300 = 150.
    // Centring on x gives (400 − 120) / 2 = 140. Centring on y gives (300 − 150) / 2 = 75, and the
    // constant −10 makes it 65.
    EXPECT_EQ(owner->view->subviews()[0]->frame(), NSMakeRect(140, 65, 120, 150));
}

TEST(NibValues, ColoursNumbersAndFonts) {
    using corvex::nib::RGBA;
    // One row per input: whether ParseColor accepts it, and if so the expected channels in 0..1.
    struct ColourCase {
        const char *text;
        bool ok;
        RGBA rgba;
    } colours[] = {
        {"#FF8000", true, {1, 128 / 255.0, 0, 1}},
        {"#FF800040", true, {1, 128 / 255.0, 0, 64 / 255.0}},
        {"205 202 202 0.6", true, {205 / 255.0, 202 / 255.0, 202 / 255.0, 0.6}},
        {"33 165 221", true, {33 / 255.0, 165 / 255.0, 221 / 255.0, 1}},
        {"clear", true, {0, 0, 0, 0}},
        {"#FF80", false, {}},
        {"#GG0000", false, {}},
        {"256 0 0", false, {}},
        {"1 2 3 4", false, {}},
        {"1 2", false, {}},
        {"purple", false, {}},
        {"", false, {}},
    };
    // Hex and decimal channels are divided by 255: "#FF8000" gives g = 128/255. "#FF80" (4 digits)
    // and "256 0 0" are rejected. So is "1 2 3 4", whose fourth value is 4, while 0.6 as a fourth
    // value is accepted as alpha.
    for (const auto &c : colours) {
        RGBA out;
        EXPECT_EQ(corvex::nib::ParseColor(c.text, out), c.ok) << c.text;
        // A rejected input leaves out undefined by this test, so its channels are not compared.
        if (!c.ok) continue;
        EXPECT_DOUBLE_EQ(out.r, c.rgba.r) << c.text;
        EXPECT_DOUBLE_EQ(out.g, c.rgba.g) << c.text;
        EXPECT_DOUBLE_EQ(out.b, c.rgba.b) << c.text;
        EXPECT_DOUBLE_EQ(out.a, c.rgba.a) << c.text;
    }
    double v[4];
    // Commas, tabs and surrounding spaces all separate values; exactly the requested count must be
    // present, and extra values, non-numbers, nan and an overflowing 1e999 all fail.
    EXPECT_TRUE(corvex::nib::ParseNumbers(" 1, 2.5 -3\t4 ", 4, v));
    EXPECT_EQ(v[3], 4);
    EXPECT_FALSE(corvex::nib::ParseNumbers("1 2 3 4 5", 4, v));
    EXPECT_FALSE(corvex::nib::ParseNumbers("1 2 x 4", 4, v));
    EXPECT_FALSE(corvex::nib::ParseNumbers("1 2 nan 4", 4, v));
    EXPECT_FALSE(corvex::nib::ParseNumbers("1 2 1e999 4", 4, v));

    NSFontRef font;
    EXPECT_TRUE(corvex::nib::ValueFromText<NSFontRef>("boldSystem 15", font));
    EXPECT_EQ(font->pointSize(), 15);
    // An unknown family still succeeds at the given size, falling back to the system font; a
    // missing or negative size fails instead.
    EXPECT_TRUE(corvex::nib::ValueFromText<NSFontRef>("No Such Font Anywhere 11", font));
    EXPECT_EQ(font->pointSize(), 11);  // the system font stands in
    EXPECT_FALSE(corvex::nib::ValueFromText<NSFontRef>("system", font));
    EXPECT_FALSE(corvex::nib::ValueFromText<NSFontRef>("system -2", font));
    NSInteger n = 0;
    // Integers reject a fractional text rather than truncating it.
    EXPECT_FALSE(corvex::nib::ValueFromText<NSInteger>("1.5", n));
    EXPECT_TRUE(corvex::nib::ValueFromText<NSInteger>("-7", n));
    EXPECT_EQ(n, -7);
}

TEST(Nib, ObjcTableAnswersByName) {
    auto owner = std::make_shared<Owner>();
    // respondsToSelector is answered from the CORVEX_OBJC table, so only its listed names answer
    // yes.
    EXPECT_TRUE(owner->respondsToSelector("actionGo:"));
    EXPECT_TRUE(owner->respondsToSelector("controlTextDidChange:"));
    EXPECT_FALSE(owner->respondsToSelector("actionNope:"));
    EXPECT_TRUE(owner->performSelectorWithObject("actionStop", nullptr));
    EXPECT_EQ(owner->stops, 1);
    // A responds-only entry is no action.
    EXPECT_FALSE(owner->performSelectorWithObject("controlTextDidChange:", nullptr));
    // An outlet refuses an object of another class and keeps its value.
    auto label = std::make_shared<NSTextField>();
    // setValueForKey takes the outlet key ("labelTitle"), not the member name, and checks the
    // object's class against the outlet's type.
    EXPECT_TRUE(owner->setValueForKey(label, "labelTitle"));
    EXPECT_FALSE(owner->setValueForKey(std::make_shared<NSButton>(), "labelTitle"));
    EXPECT_EQ(owner->title, label);
    EXPECT_FALSE(owner->setValueForKey(label, "noSuchOutlet"));
}

// One row of the error table: a name for the generated test, the nib text, and a piece that must
// appear in lastError.
struct BadNib {
    const char *name;
    const char *xml;
    const char *message;  // a part of the error
};

// Each nib is wrong in one way; the line number is that of the fault.
const BadNib kBadNibs[] = {
    {"unknown class", "<nib>\n<view id=\"r\" class=\"NoSuchView\"/>\n</nib>", "Bad.nib:2: no class is registered under the name \"NoSuchView\""},
    {"unregistered base", "<nib>\n<view class=\"Orphan\" frame=\"0 0 1 1\"/>\n</nib>",
     "Bad.nib:2: the class \"Orphan\" names the base \"NSVeiw\", which is not registered"},
    {"unknown attribute", "<nib>\n<view class=\"NSView\" frame=\"0 0 1 1\"\n colour=\"red\"/>\n</nib>", "has no attribute \"colour\""},
    {"bad frame", "<nib>\n<view class=\"NSView\" frame=\"0 0 10\"/>\n</nib>", "\"0 0 10\" is not a value for the attribute \"frame\""},
    {"negative size", "<nib><view class=\"NSView\" frame=\"0 0 -5 10\"/></nib>", "is not a value for the attribute \"frame\""},
    {"bad bool", "<nib><view class=\"NSView\" hidden=\"maybe\"/></nib>", "\"maybe\" is not a value for the attribute \"hidden\""},
    {"bad colour", "<nib><view class=\"NSTextField\" textColor=\"#12345\"/></nib>", "attribute \"textColor\""},
    {"bad enum", "<nib><view class=\"NSButton\" buttonType=\"lever\"/></nib>", "attribute \"buttonType\""},
    {"subclass attribute on base", "<nib><view class=\"NSView\" title=\"x\"/></nib>", "the class \"NSView\" has no attribute \"title\""},
    {"object as view", "<nib><view class=\"NSObject\"/></nib>", "is not a view; use <object>"},
    {"missing id", "<nib>\n<view id=\"r\" class=\"NSView\"/>\n<outlet key=\"view\" destination=\"nobody\"/>\n</nib>", "Bad.nib:3: no object has the id \"nobody\""},
    {"missing outlet", "<nib>\n<view id=\"r\" class=\"NSView\"/>\n<outlet key=\"view\" destination=\"r\"/>\n<outlet key=\"labelMissing\" destination=\"r\"/>\n</nib>",
     "Bad.nib:4: the owner (Owner) has no outlet \"labelMissing\""},
    {"outlet of another class", "<nib>\n<view id=\"r\" class=\"NSView\"/>\n<outlet key=\"labelTitle\" destination=\"r\"/>\n</nib>",
     "has no outlet \"labelTitle\" that takes \"r\" (NSView)"},
    {"action not answered", "<nib>\n<view id=\"b\" class=\"NSButton\"/>\n<action source=\"b\" selector=\"actionNope:\"/>\n</nib>",
     "does not answer the action \"actionNope:\""},
    {"action from a non-control", "<nib><view id=\"v\" class=\"NSView\"/><action source=\"v\" selector=\"actionGo:\"/></nib>", "is not a control"},
    {"duplicate id", "<nib><view id=\"a\" class=\"NSView\"/><view id=\"a\" class=\"NSView\"/></nib>", "the id \"a\" is used twice"},
    {"owner id taken", "<nib><view id=\"owner\" class=\"NSView\"/></nib>", "reserved"},
    {"object inside a view", "<nib><view class=\"NSView\"><object class=\"NSObject\"/></view></nib>", "cannot stand inside <view>"},
    {"unknown element", "<nib><window class=\"NSWindow\"/></nib>", "unknown element <window>"},
    {"wrong root", "<xib/>", "the root element must be <nib>"},
    {"no class", "<nib><view id=\"a\"/></nib>", "needs the attribute \"class\""},
    {"malformed", "<nib><view class=\"NSView\"></nib>", "Bad.nib:1:"},
    {"entity declaration", "<?xml version=\"1.0\"?><!DOCTYPE nib [<!ENTITY x \"boom\">]><nib/>", "no document type declaration"},
    {"unknown constraint attribute",
     "<nib><view id=\"a\" class=\"NSView\"/><constraint in=\"a\" first=\"a\" firstAttribute=\"depth\" constant=\"1\"/></nib>",
     "unknown layout attribute \"depth\""},
};

// Value-parameterised over kBadNibs, so each broken nib runs as its own test.
class NibErrors : public ::testing::TestWithParam<BadNib> {};

TEST_P(NibErrors, FailAsAWholeWithTheLine) {
    const BadNib &bad = GetParam();
    auto owner = std::make_shared<Owner>();
    std::vector<std::string> sunk;
    // The sink is static; it is reset to nullptr right after the load so it cannot outlive the
    // captured local vector or reach other tests.
    NSNib::setErrorSink([&](const std::string &m) { sunk.push_back(m); });
    // The name "Bad" becomes the "Bad.nib:" prefix of every message, followed by the line of the
    // fault.
    NSNib nib(bad.xml, "Bad");
    // Seeded with one object, so the size check below proves that a failed load appends none of
    // its objects.
    std::vector<std::shared_ptr<NSObject>> top{std::make_shared<NSObject>()};
    EXPECT_FALSE(nib.instantiateWithOwnerTopLevelObjects(owner, &top));
    NSNib::setErrorSink(nullptr);
    EXPECT_NE(nib.lastError().find(bad.message), std::string::npos) << bad.name << ": " << nib.lastError();
    // Each failure reports through the sink exactly once, with the same text stored in lastError.
    ASSERT_EQ(sunk.size(), 1u);
    EXPECT_EQ(sunk[0], nib.lastError());
    // Nothing of the nib stays with the owner.
    EXPECT_FALSE(owner->view) << bad.name;
    EXPECT_FALSE(owner->title) << bad.name;
    EXPECT_EQ(top.size(), 1u) << bad.name;
}

INSTANTIATE_TEST_SUITE_P(Table, NibErrors, ::testing::ValuesIn(kBadNibs),
                         [](const ::testing::TestParamInfo<BadNib> &param) {
                             // Test names may hold only letters, digits and underscores, so
                             // "unknown class" becomes "unknown_class".
                             std::string n = param.param.name;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// A bundle folder of the test's own.
class BundleDir {
public:
    BundleDir() {
        // Named after the process id, so test processes running at once do not share a folder.
        path = std::filesystem::temp_directory_path() / ("nibtest-" + std::to_string(::getpid()));
        // Nibs are written to and looked up under Contents/Resources, the folder named in the
        // missing-nib messages.
        std::filesystem::create_directories(path / "Contents/Resources");
    }
    // Removes the whole tree, including every nib written, when the test ends.
    ~BundleDir() { std::filesystem::remove_all(path); }
    void write(const std::string &name, const std::string &text) {
        // The temporary stream flushes and closes at the end of the statement, so the file is
        // complete before any load.
        std::ofstream(path / "Contents/Resources" / name) << text;
    }
    std::shared_ptr<NSBundle> bundle() const { return NSBundle::bundleWithPath(NSString::stringWithUTF8(path.string())); }
    std::filesystem::path path;
};

class Page : public NSViewController {
public:
    Page(const NSString &nib, const std::shared_ptr<NSBundle> &bundle) : NSViewController(nib, bundle) {}
    // Counts successful loads, so the test can check that viewDidLoad runs once and never after a
    // failed load.
    void viewDidLoad() override { ++loads; }
    int loads = 0;
};

TEST(NibViewController, LoadsItsViewOnceAndRetriesAfterAFailure) {
    BundleDir dir;
    dir.write("Page One.nib",
              "<nib><view id=\"r\" class=\"NSView\" frame=\"0 0 50 40\"/><outlet key=\"view\" destination=\"r\"/></nib>");
    dir.write("Broken.nib", "<nib><view id=\"r\" class=\"Nope\"/></nib>");
    auto bundle = dir.bundle();
    ASSERT_TRUE(bundle);

    auto page = std::make_shared<Page>("Page One", bundle);
    EXPECT_FALSE(page->isViewLoaded());
    // view() loads the nib on first call; the second call returns the same view without loading
    // again.
    NSViewRef first = page->view();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().size, NSMakeSize(50, 40));
    EXPECT_EQ(page->view(), first);
    EXPECT_EQ(page->loads, 1);
    EXPECT_EQ(page->nibName(), NSString("Page One"));
    EXPECT_EQ(page->nibBundle(), bundle);

    auto broken = std::make_shared<Page>("Broken", bundle);
    // A nib naming an unknown class yields no view, and asking again retries the load but still
    // fails, so loads stays 0.
    EXPECT_FALSE(broken->view());
    EXPECT_FALSE(broken->view());
    EXPECT_EQ(broken->loads, 0);

    // The name with a parent-folder prefix does not lead to a nib this controller can load, so
    // view() stays null.
    auto missing = std::make_shared<Page>("../Page One", bundle);
    EXPECT_FALSE(missing->view());

    // The bundle form of the loader.
    auto owner = std::make_shared<Owner>();
    // The bundle form returns whether the load worked and sets the owner's outlets the same way.
    EXPECT_TRUE(NSBundleLoadNibNamedOwnerTopLevelObjects(bundle, "Page One", owner, nullptr));
    EXPECT_TRUE(owner->view);
    EXPECT_FALSE(NSBundleLoadNibNamedOwnerTopLevelObjects(bundle, "Absent", owner, nullptr));
}

// A nib that is not there names itself and the folder searched, before any
// load and as the load's error.
TEST(Nib, MissingNibNamesItselfAndTheFolderSearched) {
    BundleDir dir;
    // The expected messages name this exact folder, so it is built the same way the bundle
    // resolves its resources.
    const std::string resources = (dir.path / "Contents/Resources").string();
    const struct {
        const char *what;
        std::shared_ptr<NSNib> nib;
        std::string message;
    } cases[] = {
        {"in a folder", NSNib::nibWithNibNamedInFolder("MainMenu", resources),
         "MainMenu.nib: no such nib in " + resources},
        {"in a bundle", NSNib::nibWithNibNamedBundle("MainMenu", dir.bundle()), "MainMenu.nib: no such nib in " + resources},
        {"in a folder that is not there", NSNib::nibWithNibNamedInFolder("Alert", "/nonexistent/Resources"),
         "Alert.nib: no such nib in /nonexistent/Resources"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.nib);
        // The lookup fails when the nib is made, so valid() is false and lastError is set before
        // any load.
        EXPECT_FALSE(c.nib->valid());
        EXPECT_EQ(c.nib->lastError(), c.message);
        std::vector<std::string> sunk;
        NSNib::setErrorSink([&](const std::string &m) { sunk.push_back(m); });
        // Loading an invalid nib fails, keeps the same message, and sends it to the sink exactly
        // once.
        EXPECT_FALSE(c.nib->instantiateWithOwnerTopLevelObjects(std::make_shared<Owner>(), nullptr));
        NSNib::setErrorSink(nullptr);
        EXPECT_EQ(c.nib->lastError(), c.message);
        EXPECT_EQ(sunk, std::vector<std::string>{c.message});
    }
}

} // namespace
