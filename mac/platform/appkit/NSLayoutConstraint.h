// NSLayoutConstraint: item1.attribute1 = multiplier * item2.attribute2 +
// constant, between a view and its superview or a sibling (or with no second
// item, for a width or height of its own).
//
// The solver is small: it settles the equalities of the kit's layouts (edges,
// centres, width and height) by propagation. A view held by constraints gets
// its frame from them; for each axis it needs two facts (two edges, or an
// edge or centre and a size); a size it is not told keeps the frame's, an
// axis with no fact keeps the frame's origin. Constraints are taken in
// order; a later one that contradicts what an earlier one settled is
// ignored. Inequalities are kept but not solved. Views whose
// translatesAutoresizingMaskIntoConstraints is YES take part with their
// current frame as fixed facts (the superview's own frame always is).
//
// A view holds the constraints added to it (NSView::addConstraint); a
// constraint is active while a view holds it. Layout runs when a view that
// holds constraints is laid out (NSView::layoutSubtreeIfNeeded, and the
// window before it draws); the frames set during a pass start no new pass.
#pragma once

#include <memory>
#include <vector>

#include "mac/platform/NSString.h"
#include "mac/platform/appkit/NSGeometry.h"
#include "mac/platform/objc.h"

class NSView;
class NSLayoutConstraint;
using NSLayoutConstraintRef = std::shared_ptr<NSLayoutConstraint>;

enum NSLayoutAttribute : NSInteger {
    NSLayoutAttributeLeft = 1,
    NSLayoutAttributeRight = 2,
    NSLayoutAttributeTop = 3,
    NSLayoutAttributeBottom = 4,
    NSLayoutAttributeLeading = 5,
    NSLayoutAttributeTrailing = 6,
    NSLayoutAttributeWidth = 7,
    NSLayoutAttributeHeight = 8,
    NSLayoutAttributeCenterX = 9,
    NSLayoutAttributeCenterY = 10,
    NSLayoutAttributeNotAnAttribute = 0,
};

enum NSLayoutRelation : NSInteger {
    NSLayoutRelationLessThanOrEqual = -1,
    NSLayoutRelationEqual = 0,
    NSLayoutRelationGreaterThanOrEqual = 1,
};

using NSLayoutPriority = float;
inline constexpr NSLayoutPriority NSLayoutPriorityRequired = 1000;

class NSLayoutConstraint : public NSObject {
public:
    NSLayoutConstraint(const std::shared_ptr<NSObject> &item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
                       const std::shared_ptr<NSObject> &item2, NSLayoutAttribute attribute2, CGFloat multiplier,
                       CGFloat constant);
    const char *className() const override { return "NSLayoutConstraint"; }

    // constraintWithItem:attribute:relatedBy:toItem:attribute:multiplier:constant:
    static NSLayoutConstraintRef constraintWithItemAttributeRelatedByToItemAttributeMultiplierConstant(
        const std::shared_ptr<NSObject> &item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
        const std::shared_ptr<NSObject> &item2, NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant);

    // activateConstraints: / deactivateConstraints: add each constraint to
    // the closest common ancestor of its items (the item itself for one
    // without a second item) or take it off the view that holds it.
    static void activateConstraints(const std::vector<NSLayoutConstraintRef> &constraints);
    static void deactivateConstraints(const std::vector<NSLayoutConstraintRef> &constraints);
    BOOL isActive() const { return !holder_.expired(); }
    void setActive(BOOL active);

    // The items are not retained (as in AppKit the views own their
    // constraints, not the other way round).
    std::shared_ptr<NSObject> firstItem() const { return first_.lock(); }
    std::shared_ptr<NSObject> secondItem() const { return second_.lock(); }
    NSLayoutAttribute firstAttribute() const { return attribute1_; }
    NSLayoutAttribute secondAttribute() const { return attribute2_; }
    NSLayoutRelation relation() const { return relation_; }
    CGFloat multiplier() const { return multiplier_; }
    CGFloat constant() const { return constant_; }
    // A new constant lays the holding view out again.
    void setConstant(CGFloat constant);
    NSLayoutPriority priority() const { return priority_; }
    void setPriority(NSLayoutPriority priority) { priority_ = priority; }
    NSString identifier() const { return identifier_; }
    void setIdentifier(const NSString &identifier) { identifier_ = identifier; }

    // The view that holds it (set by NSView::addConstraint).
    std::shared_ptr<NSView> holder() const;
    void setHolder(const std::shared_ptr<NSView> &view);

    // Installs the solver as NSView's layout engine (done once, by the first
    // constraint made; tests may call it).
    static void installSolver();
    // Lays out the subtree that the view's constraints concern: the solver
    // pass that NSView::layout runs.
    static void solveFor(NSView &view);

private:
    std::weak_ptr<NSObject> first_;
    std::weak_ptr<NSObject> second_;
    NSLayoutAttribute attribute1_;
    NSLayoutAttribute attribute2_;
    NSLayoutRelation relation_;
    CGFloat multiplier_;
    CGFloat constant_;
    NSLayoutPriority priority_ = NSLayoutPriorityRequired;
    NSString identifier_;
    std::weak_ptr<NSView> holder_;
};
