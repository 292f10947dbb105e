// The walk's way through the cloud account page, as a user goes: pick one of
// the three choices, type the account's texts (and tick the terms box for a
// new account), optionally read both documents in the terms window first,
// press Next, and wait for the page the hub shows or an alert.
#pragma once

#include <chrono>
#include <string>

#include "mac/flow/walk/QVFlowWalk.h"

namespace corvex::macwalk {

struct CloudPlan {
    enum class Choice { Existing, New, None };
    Choice choice = Choice::None;
    std::string loginName;  // existing account
    std::string email;      // new account
    std::string userName;   // new account
    std::string password;   // either account
    bool readTerms = false; // open and close both documents before Next
    // When set, Next waits until this file exists (a test unplugs the
    // camera meanwhile).
    std::string holdFile;
    std::chrono::seconds limit{120};
};

struct CloudOutcome {
    int page = -1;           // the page on screen at the end
    std::string alertTitle;  // the alert's title key, when one stopped the walk
    std::string termsTitles; // the window titles the terms window showed, "|"-separated
};

// From the cloud account page (after WalkLoginAndConnection). True when the
// walk reached a final page.
bool WalkCloudAccount(Walker &walker, const CloudPlan &plan, CloudOutcome &outcome);

} // namespace corvex::macwalk
