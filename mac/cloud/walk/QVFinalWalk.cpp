/*
 * Drives a final page of the wizard from the walk. It waits for the final page controller and
 * clears the remove-cable overlay when it is up. It then waits for at least three preview frames
 * and samples their colours, optionally renames the camera, clears the shortcut box when the plan
 * says so and presses Finish. FinalSteps carries the walker and the outcome by reference, and
 * every failing step reports an "error:" line and returns false so WalkFinal can stop with a plain
 * return. Page state is read on the main thread through Walker::Sync or inside lambdas handed to
 * the walker.
 */
#include "mac/cloud/walk/QVFinalWalk.h"

#include <cstdio>

#include "mac/cloud/QVIpcFinalViewController.h"
#include "mac/cloud/QVIpcRemoveCableViewController.h"
#include "mac/flow/QVAppDelegate.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/appkit/NSWindow.h"
#include "mac/platform/dispatch.h"
#include "platform/display/display.h"

namespace corvex::macwalk {

namespace {

using namespace std::chrono_literals;

std::shared_ptr<QVIpcFinalViewController> Page()
{
    return Walker::Current<QVIpcFinalViewController>();
}

// The colour at a fraction of the picture view's width and of its height
// counted from its top, as "r,g,b" (main thread).
std::string PreviewColour(double fromTop)
{
    // Without a picture view in a window the result is the string "none", not a colour.
    auto page = Page();
    auto view = page ? page->imageVideoFrame() : nullptr;
    auto window = view ? view->window() : nullptr;
    if (!window) return "none";
    // The window is drawn first so the surface read below holds the current picture.
    window->display();
    const NSRect b = view->bounds();
    // A flipped view counts y from its top and an unflipped one from its bottom. On a
    // 200-point-high unflipped view, fromTop 0.15 gives fy 0.85 and the point y = 170.
    const double fy = view->isFlipped() ? fromTop : 1 - fromTop;
    int px = 0, py = 0;
    // The sample point is the horizontal middle of the view, converted to window coordinates and
    // then to a pixel of the window's surface.
    window->pixelForPoint(view->convertPointToView(NSMakePoint(b.size.width / 2, b.size.height * fy), nullptr), px, py);
    const gfx::Color c = window->surface().ColorAt(px, py);
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d", c.r, c.g, c.b);
    return text;
}

struct FinalSteps {
    Walker &walker;
    FinalOutcome &outcome;

    void Say(const std::string &line) const
    {
        if (walker.report) walker.report(line);
    }
    bool Stop(const std::string &why) const
    {
        Say("error: " + why);
        return false;
    }
    void Shot(const std::string &what) const
    {
        // The empty Sync round-trip lets the main thread run what was queued before it, so the
        // screenshot callback sees the page after the preceding step.
        Walker::Sync([] {});
        if (walker.onShown) walker.onShown(what);
    }
    // Types the text into the name editor, over what it holds, as keyboard
    // text.
    bool TypeName(const std::string &text) const
    {
        Say("  type the name " + text);
        return walker.TypeOver([] {
            auto page = Page();
            return page ? page->inputCameraName() : nullptr;
        }, text) || Stop("the name editor did not take the name");
    }
};

} // namespace

bool WalkFinal(Walker &walker, const FinalPlan &plan, FinalOutcome &outcome)
{
    FinalSteps s{walker, outcome};
    // Up to 30 seconds are allowed for a final page to become current.
    if (!Walker::WaitUntil([] { return Page() != nullptr; }, 30s)) return s.Stop("no final page");
    outcome.page = Walker::Page();
    s.Say("final page " + std::to_string(outcome.page));

    // The remove-cable overlay first, when the camera moved to Wi-Fi.
    Walker::Sync([&] { outcome.removeCable = Page()->isRemoveCableShown(); });
    if (outcome.removeCable) {
        s.Say("remove-cable overlay");
        s.Shot("remove-cable");
        if (!walker.Click([] { return NSViewRef(Page()->removeCableViewController()->buttonNext()); }, "Next"))
            return false;
        if (!Walker::WaitUntil([] { return !Page()->isRemoveCableShown(); }, 30s))
            return s.Stop("the overlay stayed");
    }

    // The live picture.
    outcome.preview = Walker::WaitUntil([] { return Page() && Page()->framesShown() >= 3; }, plan.limit);
    if (outcome.preview) {
        std::string top, bottom;
        Walker::Sync([&] {
            // Colours are sampled at 15 and 85 percent of the height from the top, both in one
            // main-thread pass.
            top = PreviewColour(0.15);
            bottom = PreviewColour(0.85);
        });
        s.Say("preview top " + top + " bottom " + bottom);
    } else {
        s.Say("preview none");
    }
    s.Shot("final-" + std::to_string(outcome.page));

    // An empty rename skips the whole rename. The same edit button both opens the editor and,
    // pressed again, confirms it as OK.
    if (!plan.rename.empty()) {
        if (!walker.Click([] { return NSViewRef(Page()->buttonEditCameraName()); }, "edit name")) return false;
        if (!Walker::WaitUntil([] { return Page()->isEditingName(); }, 30s)) return s.Stop("no name editor");
        if (!s.TypeName(plan.rename)) return false;
        s.Shot("rename");
        if (!walker.Click([] { return NSViewRef(Page()->buttonEditCameraName()); }, "OK")) return false;
        // The rename has ended once the editor is closed, the page is no longer renaming and the
        // hub shows no blocking view.
        if (!Walker::WaitUntil([] {
                auto d = Walker::Delegate();
                auto page = Page();
                return page && !page->isEditingName() && !page->isRenaming() && !d->isBlockShown();
            }, plan.limit))
            return s.Stop("the rename did not end");
        Walker::Sync([&] { outcome.nameShown = Page()->labelCameraName()->stringValue().UTF8String(); });
        outcome.alertTitle = Walker::AlertTitle();
        s.Say("name shown " + outcome.nameShown);
        // An alert after the rename goes to MetAlert and makes the walk return false before the
        // shortcut box and Finish.
        if (!outcome.alertTitle.empty()) {
            walker.MetAlert(outcome.alertTitle, outcome.page);
            return false;
        }
    }

    // checked is true when the box is both ticked and visible. The box is clicked only when the
    // plan wants it off and it is on; a plan that wants it on leaves an unticked box as it is.
    BOOL checked = YES;
    Walker::Sync([&] { checked = Page()->checkboxShortcut()->isChecked() && !Page()->checkboxShortcut()->isHidden(); });
    if (checked != (plan.shortcut ? YES : NO) && !plan.shortcut) {
        if (!walker.Click([] { return NSViewRef(Page()->checkboxShortcut()); }, "shortcut box")) return false;
        if (!Walker::WaitUntil([] { return !Page()->checkboxShortcut()->isChecked(); }, 30s))
            return s.Stop("the shortcut box stayed checked");
    }
    // The report says on only when the plan wanted the box and it was found ticked and visible;
    // otherwise it says off.
    s.Say(std::string("shortcut ") + (plan.shortcut && checked ? "on" : "off"));
    // Finish ends the program: its window closes and the application quits.
    if (plan.beforeFinish) plan.beforeFinish();
    return walker.Click([] { return NSViewRef(Page()->buttonFinish()); }, "Finish");
}

} // namespace corvex::macwalk
