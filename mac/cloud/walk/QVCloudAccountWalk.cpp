// The walk through the cloud account page.
#include "mac/cloud/walk/QVCloudAccountWalk.h"

#include <filesystem>

#include "mac/cloud/QVIpcCloudLoginViewController.h"
#include "mac/flow/QVAppDelegate.h"
#include "mac/platform/appkit/NSApplication.h"
#include "mac/platform/dispatch.h"
#include "platform/display/display.h"

namespace corvex::macwalk {

namespace {

using namespace std::chrono_literals;
using Page = QVIpcCloudLoginViewController;

// Each call looks the page up again through Walker::Current rather than keeping it, so the lambdas
// below see whatever the walker finds at the moment they run.
std::shared_ptr<Page> CloudPage()
{
    return Walker::Current<Page>();
}

// Holds the walker and the caller's outcome by reference, so both must outlive the steps. Every
// step returns false after reporting why, which lets WalkCloudAccount stop at the first failed
// step with a plain return.
class CloudSteps {
public:
    CloudSteps(Walker &walker, CloudOutcome &outcome) : walker_(walker), outcome_(outcome) {}

    // Always returns false, so a failing check can be written as "ok || Fail(...)" and hand its
    // false straight back.
    bool Fail(const std::string &why) const
    {
        if (walker_.report) walker_.report("error: " + why);
        return false;
    }
    void Note(const std::string &line) const
    {
        if (walker_.report) walker_.report(line);
    }

    // A view of the page on screen, found on the main thread.
    template <class V>
    bool ClickOn(std::shared_ptr<V> (Page::*part)() const, const std::string &what)
    {
        // The lambda is handed to the walker rather than run here. Each time it runs it reaches
        // the view through the member-function pointer, and it gives null when the page is
        // missing.
        return walker_.Click([part] {
            auto page = CloudPage();
            return page ? NSViewRef((page.get()->*part)()) : nullptr;
        }, what);
    }

    // Clicks into the field and types the text over what it holds, as text
    // input of the display.
    bool Enter(std::shared_ptr<NSTextField> (Page::*field)() const, const std::string &text, const std::string &what)
    {
        // Typing is only tried once the click into the field succeeded.
        if (!ClickOn(field, what)) return false;
        Note("  type into " + what);
        // A false from TypeOver becomes a reported failure through Fail. The field is looked up
        // again inside the lambda for the same reason as in ClickOn.
        return walker_.TypeOver([field] {
                   auto page = CloudPage();
                   return page ? (page.get()->*field)() : nullptr;
               }, text) ||
               Fail(what + " did not take the text");
    }

    // Opens one document by its link, waits for the modal window with its
    // document, notes its title and closes it with the close request.
    bool ReadDocument(std::shared_ptr<QVLinkLabel> (Page::*link)() const, const std::string &what)
    {
        if (!ClickOn(link, what)) return false;
        std::string title;
        // Polls for up to 30 seconds. Each poll reads the window on the main thread through Sync
        // and counts it as shown only when it is visible and its main view has a document; the
        // title is taken in the same pass.
        const bool open = Walker::WaitUntil([&] {
            bool shown = false;
            Walker::Sync([&] {
                auto page = CloudPage();
                auto terms = page ? page->termsWindowController() : nullptr;
                auto w = terms ? terms->window() : nullptr;
                shown = w && w->isVisible() && terms->mainView() && terms->mainView()->hasDocument();
                if (shown) title = w->title().UTF8String();
            });
            return shown;
        }, 30s);
        if (!open) return Fail("the terms window did not open from " + what);
        Note("  terms window: " + title);
        // Titles are joined with "|": after documents titled A and B it reads "A|B", with no
        // leading separator.
        outcome_.termsTitles += (outcome_.termsTitles.empty() ? "" : "|") + title;
        if (walker_.onShown) walker_.onShown("terms");
        Walker::Sync([] {
            auto page = CloudPage();
            if (auto w = page ? page->termsWindowController()->window() : nullptr) w->performClose(nullptr);
        });
        // Success is judged by the application having no modal window left, not by the terms
        // window object itself.
        return Walker::WaitUntil([] { return !NSApplication::sharedApplication()->modalWindow(); }, 30s) ||
               Fail("the terms window did not close");
    }

    // Waits until the cloud page is gone or an alert is up, and notes where
    // the walk is.
    bool Outcome(std::chrono::milliseconds limit)
    {
        // The walk is over once the wizard leaves the cloud login index or shows an alert. An
        // alert keeps the index unchanged, so both are tested.
        if (!Walker::WaitUntil([] {
                auto d = Walker::Delegate();
                return d && (d->currentViewIndex() != QVWizardPageCloudLogin || d->isAlertShown());
            }, limit))
            return Fail("the cloud account page did not end");
        outcome_.page = Walker::Page();
        outcome_.alertTitle = Walker::AlertTitle();
        // An alert counts as a failure: it is handed to MetAlert with the page it appeared on, and
        // false is returned without the page note.
        if (!outcome_.alertTitle.empty()) {
            walker_.MetAlert(outcome_.alertTitle, outcome_.page);
            return false;
        }
        Note("page " + std::to_string(outcome_.page));
        // Only a page index at or beyond QVWizardPageFinalVerify counts as success; any lower
        // index returns false even though no alert came up.
        return outcome_.page >= QVWizardPageFinalVerify;
    }

private:
    Walker &walker_;
    CloudOutcome &outcome_;
};

} // namespace

bool WalkCloudAccount(Walker &walker, const CloudPlan &plan, CloudOutcome &outcome)
{
    CloudSteps s(walker, outcome);
    // The walk must start on the cloud account page; nothing is clicked otherwise.
    if (Walker::Page() != QVWizardPageCloudLogin) return s.Fail("not on the cloud account page");
    if (walker.onShown) walker.onShown("page-8");
    // Each branch clicks its radio choice before typing into that choice's fields. Only the
    // new-account branch ticks the terms box.
    switch (plan.choice) {
    case CloudPlan::Choice::Existing:
        s.Note("cloud account: an existing one");
        if (!s.ClickOn(&Page::radioWithAccount, "the existing-account choice")) return false;
        if (!s.Enter(&Page::inputOldName, plan.loginName, "the login name")) return false;
        if (!s.Enter(&Page::inputOldPassword, plan.password, "the password")) return false;
        break;
    case CloudPlan::Choice::New:
        s.Note("cloud account: a new one");
        if (!s.ClickOn(&Page::radioNoAccount, "the new-account choice")) return false;
        if (!s.Enter(&Page::inputNewEmail, plan.email, "the e-mail address")) return false;
        if (!s.Enter(&Page::inputNewName, plan.userName, "the user name")) return false;
        if (!s.Enter(&Page::inputNewPassword, plan.password, "the password")) return false;
        if (!s.Enter(&Page::inputNewPasswordConfirm, plan.password, "the confirmation")) return false;
        // The documents are read only when the plan asks. The || stops at the first failure, so
        // the privacy document is not opened after the terms document failed.
        if (plan.readTerms && (!s.ReadDocument(&Page::linkAgreeTerms, "the terms of use link") ||
                               !s.ReadDocument(&Page::linkPrivacyPolicy, "the privacy policy link")))
            return false;
        if (!s.ClickOn(&Page::radioAgreeTerms, "the terms box")) return false;
        break;
    case CloudPlan::Choice::None:
        s.Note("cloud account: none");
        if (!s.ClickOn(&Page::radioDoNotWantAccount, "the no-cloud choice")) return false;
        break;
    }
    // Next must report itself ready once the fields are filled. This is checked on the main thread
    // before the screenshot and the hold.
    bool ready = false;
    Walker::Sync([&] {
        auto page = CloudPage();
        ready = page && page->isNextReady();
    });
    if (!ready) return s.Fail("Next is not ready");
    if (walker.onShown) walker.onShown("page-8-filled");
    // A set hold file pauses the walk for up to 60 seconds until that file exists, so something
    // outside can act before Next is pressed.
    if (!plan.holdFile.empty()) {
        s.Note("  waiting for " + plan.holdFile);
        if (!Walker::WaitUntil([&] { return std::filesystem::exists(plan.holdFile); }, 60s))
            return s.Fail("nobody let the walk go on");
    }
    if (!s.ClickOn(&Page::buttonNext, "Next")) return false;
    // The wait for the page's end uses the plan's limit, 120 seconds by default.
    return s.Outcome(plan.limit);
}

} // namespace corvex::macwalk
