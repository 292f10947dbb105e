// The constraint solver: a table of layouts, the alert sheet's bands, and a
// frame change inside a pass that starts no new pass.
#include <gtest/gtest.h>

#include "mac/platform/appkit/NSLayoutConstraint.h"
#include "mac/platform/appkit/NSView.h"

namespace {

using A = NSLayoutAttribute;
// Short names for the layout attributes, so that each constraint of a case fits in one brace
// group.
constexpr A L = NSLayoutAttributeLeft, R = NSLayoutAttributeRight, T = NSLayoutAttributeTop,
            B = NSLayoutAttributeBottom, W = NSLayoutAttributeWidth, H = NSLayoutAttributeHeight,
            CX = NSLayoutAttributeCenterX, CY = NSLayoutAttributeCenterY, LD = NSLayoutAttributeLeading,
            TR = NSLayoutAttributeTrailing, NA = NSLayoutAttributeNotAnAttribute;

// One constraint of a case: item 0 is the superview, 1 the view laid out,
// 2 a sibling placed by its frame; -1 no second item.
struct C {
    // Index into the test's items array, so 0, 1 and 2 pick the superview, the view and the
    // sibling.
    int first;
    A a1;
    // -1 leaves the constraint with no second item, and a2 is then NA, which makes the constant a
    // plain size.
    int second;
    A a2;
    // Read as first.a1 = second.a2 * multiplier + constant. In "multiplier", for example, the
    // width is 400 * 0.5 = 200 and the height is 300 * 0.25 + 5 = 80.
    double multiplier, constant;
};

struct Case {
    const char *name;
    // Picks the superview's y axis. With it set, the top is measured from y = 0, so in the flipped
    // case T + 20 gives y 20 and B - 30 gives 270, a height of 250.
    bool flipped;
    std::vector<C> constraints;
    NSRect expected;  // the view's frame afterwards
};

// A superview whose isFlipped answer is chosen per case rather than by subclass.
class Flippable : public NSView {
public:
    Flippable(NSRect frame, bool flipped) : NSView(frame), flipped_(flipped) {}
    BOOL isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

// The superview is 400 x 300; the view starts at (1, 2, 30, 40); the sibling
// stands at (10, 20, 100, 50).
const Case kCases[] = {
    {"edges", false, {{1, L, 0, L, 1, 10}, {1, R, 0, R, 1, -10}, {1, T, 0, T, 1, -20}, {1, H, -1, NA, 1, 50}},
     NSMakeRect(10, 230, 380, 50)},
    {"leading trailing bottom", false, {{1, LD, 0, LD, 1, 5}, {1, TR, 0, TR, 1, -5}, {1, B, 0, B, 1, 7}},
     NSMakeRect(5, 7, 390, 40)},
    {"centres and size", false, {{1, CX, 0, CX, 1, 0}, {1, CY, 0, CY, 1, 0}, {1, W, -1, NA, 1, 100}, {1, H, -1, NA, 1, 60}},
     NSMakeRect(150, 120, 100, 60)},
    // Centred in 400 x 300, a 101 x 61 view would start at (149.5, 119.5):
    // each edge goes to the nearest whole pixel, the size stays.
    {"half points land on whole pixels", false,
     {{1, CX, 0, CX, 1, 0}, {1, CY, 0, CY, 1, 0}, {1, W, -1, NA, 1, 101}, {1, H, -1, NA, 1, 61}},
     NSMakeRect(150, 120, 101, 61)},
    {"multiplier", false, {{1, W, 0, W, 0.5, 0}, {1, H, 0, H, 0.25, 5}, {1, L, 0, L, 1, 0}, {1, B, 0, B, 1, 0}},
     NSMakeRect(0, 0, 200, 80)},
    {"beside a sibling", false, {{1, L, 2, R, 1, 8}, {1, CY, 2, CY, 1, 0}}, NSMakeRect(118, 25, 30, 40)},
    {"reversed order", false, {{0, R, 1, R, 1, 20}, {0, T, 1, T, 1, 10}}, NSMakeRect(350, 250, 30, 40)},
    {"a later contradiction is ignored", false, {{1, L, 0, L, 1, 10}, {1, W, -1, NA, 1, 100}, {1, R, 0, R, 1, -10}},
     NSMakeRect(10, 2, 100, 40)},
    {"top in a flipped superview", true, {{1, T, 0, T, 1, 20}, {1, B, 0, B, 1, -30}, {1, L, 0, L, 1, 0}},
     NSMakeRect(0, 20, 30, 250)},
    {"inequalities are not solved", false, {{1, L, 0, L, 1, 10}}, NSMakeRect(10, 2, 30, 40)},
    {"nothing placed keeps the frame", false, {}, NSMakeRect(1, 2, 30, 40)},
};

class Solver : public ::testing::TestWithParam<Case> {};

TEST_P(Solver, PlacesTheView) {
    const Case &c = GetParam();
    // Every case gets fresh views, so nothing a case did to a frame carries over into the next
    // case.
    auto super = std::make_shared<Flippable>(NSMakeRect(0, 0, 400, 300), c.flipped);
    auto view = std::make_shared<NSView>(NSMakeRect(1, 2, 30, 40));
    auto sibling = std::make_shared<NSView>(NSMakeRect(10, 20, 100, 50));
    super->addSubview(view);
    super->addSubview(sibling);
    // Only the view is switched to constraints. The sibling keeps its frame, which is checked
    // after the pass.
    view->setTranslatesAutoresizingMaskIntoConstraints(NO);
    std::shared_ptr<NSObject> items[] = {super, view, sibling};
    // Each row becomes an equality, and a negative second index passes nullptr.
    for (const auto &k : c.constraints)
        super->addConstraint(NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
            items[k.first], k.a1, NSLayoutRelationEqual, k.second < 0 ? nullptr : items[k.second], k.a2, k.multiplier,
            k.constant));
    // C carries no relation, so the one inequality is added here by name. The expected width of 30
    // rather than 300 shows that a greater-or-equal constraint moves nothing.
    if (std::string(c.name) == "inequalities are not solved")
        super->addConstraint(NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
            view, W, NSLayoutRelationGreaterThanOrEqual, nullptr, NA, 1, 300));
    super->layoutSubtreeIfNeeded();
    // On failure, the message shows the frame that was actually reached.
    EXPECT_EQ(view->frame(), c.expected) << c.name << ": " << NSStringFromRect(view->frame()).UTF8String();
    EXPECT_EQ(sibling->frame(), NSMakeRect(10, 20, 100, 50)) << c.name;
}

// gtest takes only letters, digits and '_' in parameter names, so "half points land on whole
// pixels" becomes half_points_land_on_whole_pixels.
INSTANTIATE_TEST_SUITE_P(Table, Solver, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case> &p) {
    std::string n = p.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(SolverSheet, BandsAroundACentrePanelCoverTheRoot) {
    // The sheet's layout: four bands 13 points under the panel's edges.
    auto root = std::make_shared<NSView>(NSMakeRect(0, 0, 728, 403));
    // The centre panel is never switched to constraints, so it stays at its frame and every band
    // is measured from its edges: top 301, bottom 101, left 164, right 564.
    auto centre = std::make_shared<NSView>(NSMakeRect(164, 101, 400, 200));
    auto up = std::make_shared<NSView>(), down = std::make_shared<NSView>(), left = std::make_shared<NSView>(),
         right = std::make_shared<NSView>();
    for (auto &v : {up, down, left, right}) {
        root->addSubview(v);
        v->setTranslatesAutoresizingMaskIntoConstraints(NO);
    }
    root->addSubview(centre);
    // Adds first.aa = second.ba + k with a multiplier of 1.
    auto eq = [&](const NSViewRef &a, A aa, const NSViewRef &b, A ba, double k) {
        root->addConstraint(NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
            a, aa, NSLayoutRelationEqual, b, ba, 1, k));
    };
    // Each band reaches 13 points into the panel. Up runs from 301 - 13 = 288 to 403, a height of
    // 115, and down runs from 0 to 101 + 13 = 114.
    eq(up, L, root, L, 0), eq(up, R, root, R, 0), eq(up, T, root, T, 0), eq(up, B, centre, T, -13);
    eq(left, L, root, L, 0), eq(left, R, centre, L, 13), eq(left, T, centre, T, -13), eq(left, B, centre, B, 13);
    // The right band starts at 564 - 13 = 551 and ends at 728, a width of 177. The side bands span
    // 114 to 288, a height of 174.
    eq(right, L, centre, R, -13), eq(right, R, root, R, 0), eq(right, T, centre, T, -13), eq(right, B, centre, B, 13);
    eq(down, L, root, L, 0), eq(down, R, root, R, 0), eq(down, T, centre, B, 13), eq(down, B, root, B, 0);
    root->layoutSubtreeIfNeeded();
    EXPECT_EQ(up->frame(), NSMakeRect(0, 288, 728, 115));
    EXPECT_EQ(down->frame(), NSMakeRect(0, 0, 728, 114));
    EXPECT_EQ(left->frame(), NSMakeRect(0, 114, 177, 174));
    EXPECT_EQ(right->frame(), NSMakeRect(551, 114, 177, 174));
    // The root grows: the bands follow on the next pass.
    root->setFrameSize(NSMakeSize(800, 403));
    // Marks the root so that the next layoutSubtreeIfNeeded runs a pass at the new size. The right
    // band then runs from 551 to 800, a width of 249.
    root->setNeedsLayout(YES);
    root->layoutSubtreeIfNeeded();
    EXPECT_EQ(up->frame().size.width, 800);
    EXPECT_EQ(right->frame().size.width, 249);
}

TEST(SolverSheet, HelpViewFillsThePanelWhileItsConstraintsAreThere) {
    auto panel = std::make_shared<NSView>(NSMakeRect(0, 0, 468, 247));
    auto help = std::make_shared<NSView>(NSMakeRect(0, 0, 10, 10));
    help->setTranslatesAutoresizingMaskIntoConstraints(NO);
    panel->addSubview(help);
    std::vector<NSLayoutConstraintRef> four;
    // Centre and size equal to the panel's own, so the help view lands at the panel's bounds, (0,
    // 0, 468, 247).
    for (A a : {CX, CY, W, H})
        four.push_back(NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
            help, a, NSLayoutRelationEqual, panel, a, 1, 0));
    panel->addConstraints(four);
    panel->layoutSubtreeIfNeeded();
    EXPECT_EQ(help->frame(), NSMakeRect(0, 0, 468, 247));
    panel->removeConstraints(four);
    EXPECT_TRUE(panel->constraints().empty());
    // Activation puts all four back on the panel, the view they relate, and sets isActive.
    // Deactivation removes them again.
    NSLayoutConstraint::activateConstraints(four);
    EXPECT_EQ(panel->constraints().size(), 4u);
    EXPECT_TRUE(four[0]->isActive());
    NSLayoutConstraint::deactivateConstraints(four);
    EXPECT_TRUE(panel->constraints().empty());
    EXPECT_FALSE(four[0]->isActive());
}

// A pass sets Needy's width to 0.5 * 200 = 100, and that set asks the root for layout again. The
// pass must absorb that request rather than start another one.
TEST(SolverPass, AFrameSetInsideAPassStartsNoNewPass) {
    // A view that, whenever its frame is set, asks its superview for layout
    // again, and counts how often its frame is set.
    class Needy : public NSView {
    public:
        void setFrameSize(NSSize size) override {
            NSView::setFrameSize(size);
            ++sets;
            // Reached during the pass itself, because the solver sets the frame from inside
            // Counting's layout.
            if (auto s = superview()) s->setNeedsLayout(YES);
        }
        int sets = 0;
    };
    class Counting : public NSView {
    public:
        using NSView::NSView;
        // Counts every pass the root runs.
        void layout() override {
            ++passes;
            NSView::layout();
        }
        int passes = 0;
    };
    auto root = std::make_shared<Counting>(NSMakeRect(0, 0, 200, 100));
    auto needy = std::make_shared<Needy>();
    needy->setTranslatesAutoresizingMaskIntoConstraints(NO);
    root->addSubview(needy);
    root->addConstraint(NSLayoutConstraint::constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
        needy, W, NSLayoutRelationEqual, root, W, 0.5, 0));
    root->layoutSubtreeIfNeeded();
    EXPECT_EQ(needy->frame().size.width, 100);
    EXPECT_EQ(root->passes, 1);
    EXPECT_FALSE(root->needsLayout());
    // A second call must find nothing to do: one pass and one frame set, so the request made
    // inside the first pass was cleared.
    root->layoutSubtreeIfNeeded();
    EXPECT_EQ(root->passes, 1);
    EXPECT_EQ(needy->sets, 1);
}

} // namespace
