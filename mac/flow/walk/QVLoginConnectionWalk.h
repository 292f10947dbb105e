// The walk's way through the login page and the connection page, as a user
// goes: pick the camera (the one the plan names, else the first), type the
// camera's password when it refuses the factory credential, press Next; on
// the connection page keep the cable or choose Wi-Fi, pick or type the
// network, type its password, press Next; then wait for the page the hub
// shows (the cloud account page or a final page) or an alert.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "mac/flow/walk/QVFlowWalk.h"

namespace corvex::macwalk {

struct SetupPlan {
    // The camera to pick by its name in the list; empty: the first.
    std::string camera;
    // Typed when the camera refuses the factory credential (empty user name:
    // the factory one stays in its field).
    std::string userName;
    std::string password;
    // The connection page's choice.
    bool wireless = false;
    std::string network;       // empty: the network the scan put first
    std::string wifiPassword;  // typed when the network needs one
    std::chrono::seconds limit{120};
    // Where the walk hands over to its caller, who goes on by hand: after
    // the camera's probe on the login page, or after the Wi-Fi scan on the
    // connection page (its list open).
    enum class Stop { End, LoginProbed, WifiScanned } stopAt = Stop::End;
};

struct SetupOutcome {
    int page = -1;                      // the page on screen at the end
    std::string alertTitle;             // the alert's title key, when one stopped the walk
    bool typedLogin = false;            // the camera refused the factory credential
    std::vector<std::string> networks;  // the scanned networks
};

// From the login page with its camera list (after Walker::Walk). True when
// the walk reached the cloud account page or a final page, or the plan's
// stop.
bool WalkLoginAndConnection(Walker &walker, const SetupPlan &plan, SetupOutcome &outcome);

} // namespace corvex::macwalk
