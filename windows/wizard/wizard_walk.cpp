/*
 * Drives the running wizard from another thread, as a user would. WizardInput turns clicks, keys
 * and typed text into display events for the inject callback, and reads the wizard's globals only
 * inside Sync, which runs code on the frame's window thread. Most inputs are followed by Settle,
 * so the next read sees them handled. Walker strings these into the walk: welcome, hardware and
 * camera list, then a loop over the connection, cloud, unplug and completion pages, chosen by the
 * current page id. Each step returns false through Fail at its first problem, and Shown reports
 * every page and calls onPage.
 */
#include "windows/wizard/wizard_walk.h"

#include <thread>

#include "windows/platform/stringapiset.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/wizard_state.h"

namespace corvex::walk {

using namespace std::chrono_literals;

// Splits UTF-8 text into one string per character, so each goes as its own Text event. The lead
// byte gives the length: bytes 0xC3 0xA9 stay together as one string, while 0xC3 followed by 'a'
// fails the continuation check, so 0xC3 is given alone and then 'a'.
std::vector<std::string> TextCharacters(const std::string &text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes from 0x80 to 0xBF, and 0xF8 and above, start no valid sequence and count as
        // one byte.
        std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut short or broken goes byte by byte, as it stands.
        std::size_t k = 1;
        while (k < n && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
        if (k != n) n = 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

namespace {

// Names page ids for the walk's report lines; any other id reads as "?".
const char *PageName(UINT page) {
    switch (page) {
    case 262: return "welcome";
    case 261: return "hardware";
    case 162: return "camera list";
    case 271: return "connection";
    case 263: return "cloud account";
    case 385: return "unplug";
    case 281: return "completion";
    default: return "?";
    }
}

// Text from the wizard goes to UTF-8 for comparison with the plan's strings and for the report.
std::string Narrow(const CString &s) { return WideToAnsi(s.str(), CP_UTF8); }

std::string Rgb(const gfx::Color &c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A message box counts as shown only while one is registered and its window is visible.
bool BoxShown() { return g_pActiveMsgBox && ::IsWindowVisible(g_pActiveMsgBox->m_hWnd); }

// The window that takes keys now: the message box shown, else the frame.
HWND InputWindowHere() {
    if (BoxShown()) return g_pActiveMsgBox->m_hWnd;
    return g_pMainFrame ? g_pMainFrame->m_hWnd : nullptr;
}

} // namespace

// Once the wizard has ended there is no frame, whatever frame_ returns.
HWND WizardInput::Frame() const { return done_ ? nullptr : frame_(); }

void WizardInput::Sync(const std::function<void()> &fn) {
    // Without a frame fn is skipped and callers keep their initial values: Page then returns 0 and
    // State keeps "no frame".
    if (HWND f = Frame()) corvex::win::RunOnWindowThread(f, fn);
}

bool WizardInput::WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds limit) {
    // Polls pred on the window thread every 10 ms. It gives false when the limit passes or the
    // wizard ends, and also when there is no frame, since the test then never runs.
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && !done_) {
        bool ok = false;
        Sync([&] { ok = pred(); });
        if (ok) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

UINT WizardInput::Page() {
    UINT page = 0;
    Sync([&] {
        if (g_pMainFrame) page = g_pMainFrame->CurrentPage();
    });
    return page;
}

std::string WizardInput::State() {
    // Checked first, because Sync runs nothing once the wizard has ended.
    if (done_) return "the wizard has ended";
    std::string out = "no frame";
    Sync([&] {
        if (!g_pMainFrame) return;
        // All the parts are read in the same window-thread turn, so the line describes one moment.
        const UINT page = g_pMainFrame->CurrentPage();
        out = "page " + std::to_string(page) + " (" + PageName(page) + ")";
        out += g_hKeslWorker.load() ? ", a worker runs" : ", no worker";
        if (g_bFrameDimmed) out += ", the frame dimmed";
        out += BoxShown() ? ", message box " + std::to_string(g_pActiveMsgBox->GetPictureId()) + " up" : ", no message box";
    });
    return out;
}

void WizardInput::Click(HWND hwnd, POINT at, bool settle) {
    // The window's place and its top-level window's in one turn: a move
    // taken between two reads would put the click beside the window.
    RECT r{}, top{};
    display::WindowId window = 0;
    Sync([&] {
        ::GetWindowRect(hwnd, &r);
        HWND root = ::GetAncestor(hwnd, GA_ROOT);
        ::GetWindowRect(root, &top);
        window = corvex::win::DisplayWindowOf(root);
    });
    // A negative coordinate in at means the middle on that axis, otherwise an offset from the
    // window's top-left corner: with r from (100,200) to (300,260), at (12,12) gives screen point
    // (112,212) and (-1,-1) gives (200,230).
    POINT p{at.x < 0 ? (r.left + r.right) / 2 : r.left + at.x, at.y < 0 ? (r.top + r.bottom) / 2 : r.top + at.y};
    ClickAt(window, top, p, settle);
}

// Here x and y are in hwnd's client coordinates; Mouse maps them, and each of the three events
// settles on its own.
void WizardInput::Click(HWND hwnd, int x, int y) {
    Mouse(hwnd, display::EventType::MouseMove, x, y);
    Mouse(hwnd, display::EventType::MouseDown, x, y, display::kLeftButton);
    Mouse(hwnd, display::EventType::MouseUp, x, y);
}

void WizardInput::ClickScreen(HWND root, POINT screen, bool settle) {
    RECT top{};
    display::WindowId window = 0;
    Sync([&] {
        ::GetWindowRect(root, &top);
        window = corvex::win::DisplayWindowOf(root);
    });
    ClickAt(window, top, screen, settle);
}

// Each event carries the screen point and the point relative to the top-level window: top.left 50
// and screen x 200 give x 150.
void WizardInput::ClickAt(display::WindowId window, RECT top, POINT screen, bool settle) {
    display::Event e;
    e.window = window;
    e.screenX = screen.x;
    e.screenY = screen.y;
    e.x = e.screenX - top.left;
    e.y = e.screenY - top.top;
    e.button = display::MouseButton::Left;
    for (auto type : {display::EventType::MouseMove, display::EventType::MouseDown, display::EventType::MouseUp}) {
        e.type = type;
        // Only the press carries the left-button modifier; the move before it and the release
        // after it carry none.
        e.modifiers = type == display::EventType::MouseDown ? static_cast<unsigned>(display::kLeftButton) : 0u;
        inject_(e);
        // Each event is handled before the next is given: a drag starts from
        // a handled move while the button is down.
        if (settle) Settle();
    }
}

void WizardInput::Mouse(HWND hwnd, display::EventType type, int x, int y, unsigned mods, int wheel) {
    display::Event e;
    Sync([&] {
        HWND top = ::GetAncestor(hwnd, GA_ROOT);
        POINT p{x, y};
        ::MapWindowPoints(hwnd, top, &p, 1);
        e.window = corvex::win::DisplayWindowOf(top);
        e.x = p.x;
        e.y = p.y;
    });
    e.type = type;
    e.button = display::MouseButton::Left;
    e.modifiers = mods;
    e.wheel = wheel;
    inject_(e);
    Settle();
}

// Sends one event by screen position alone, with window 0, and does not settle afterwards.
void WizardInput::MouseAt(display::EventType type, POINT screen, unsigned mods) {
    display::Event e;
    e.type = type;
    e.window = 0;
    e.screenX = screen.x;
    e.screenY = screen.y;
    e.button = display::MouseButton::Left;
    e.modifiers = mods;
    inject_(e);
}

void WizardInput::Key(int key, unsigned mods) {
    display::Event e;
    // Keys go to what takes input now, read once for both events: an open message box, else the
    // frame.
    Sync([&] { e.window = corvex::win::DisplayWindowOf(InputWindowHere()); });
    e.key = key;
    e.modifiers = mods;
    for (auto type : {display::EventType::KeyDown, display::EventType::KeyUp}) {
        e.type = type;
        inject_(e);
    }
    // One Settle covers both the down and the up.
    Settle();
}

void WizardInput::Type(const std::string &text) {
    display::Event e;
    Sync([&] { e.window = corvex::win::DisplayWindowOf(InputWindowHere()); });
    e.type = display::EventType::Text;
    // A multi-byte character is never split across two events.
    for (std::string &character : TextCharacters(text)) {
        e.text = std::move(character);
        inject_(e);
    }
    Settle();
}

// Waits at most 30 s in slices of 200 ms, so an ended wizard is noticed between slices. Returns
// true once input is handled or the wizard has ended, false only when the 30 s run out.
bool WizardInput::Settle() {
    auto end = std::chrono::steady_clock::now() + 30s;
    while (!done_ && std::chrono::steady_clock::now() < end)
        if (corvex::win::SettleInput(std::min(end, std::chrono::steady_clock::now() + 200ms))) return true;
    return done_;
}

// Always returns false, so steps end with return Fail(...); the reason stays in error_.
bool Walker::Fail(const std::string &why) {
    error_ = why;
    Say("walk stopped: " + why);
    return false;
}

// Settles before reporting so an onPage screenshot catches the finished page; code -1 means the
// page has no variant.
void Walker::Shown(UINT page, int code) {
    Settle();  // painted and presented
    std::string line = "page " + std::to_string(page) + " (" + PageName(page) + ")";
    if (code >= 0) line += ", variant " + std::to_string(code);
    Say(line);
    if (onPage) onPage(page, code);
}

// Idle means the frame is not dimmed, no worker handle is set and no message box shows.
bool Walker::Idle(std::chrono::milliseconds limit) {
    return WaitUntil([] { return !g_bFrameDimmed && !g_hKeslWorker.load() && !BoxShown(); }, limit);
}

bool Walker::NextPage(UINT from, std::chrono::milliseconds limit) {
    bool box = false;
    // The wait also stops on a message box, since a box keeps the page from changing; the box then
    // makes the step fail.
    bool moved = WaitUntil(
        [&] {
            box = BoxShown();
            return box || g_pMainFrame->CurrentPage() != from;
        },
        limit);
    if (box) {
        UINT picture = 0;
        Sync([&] {
            // Only the connection and cloud pages keep their last message picture; for any other
            // page the number stays 0.
            if (from == 271) picture = g_pMainFrame->m_pageConnect.m_nLastMessage;
            if (from == 263) picture = g_pMainFrame->m_pageCloud.m_nLastMessagePicture;
        });
        return Fail("a message box (picture " + std::to_string(picture) + ") on the " + PageName(from) + " page");
    }
    if (!moved) return Fail(std::string("the ") + PageName(from) + " page did not lead on");
    return true;
}

// The limits below only end a hang: 30 s for a step, 60 s where the
// program has just started or the camera's round trips add up, longer where
// the wizard's own waits for the camera (the search, joining a Wi-Fi) run
// first. What a limit cut short is named in the walk's last line.
bool Walker::Walk(const Plan &plan) {
    // Waits for the page id and the welcome page's window being visible together; 60 s covers the
    // program's start.
    if (!WaitUntil([] { return g_pMainFrame->CurrentPage() == 262 && ::IsWindowVisible(g_pMainFrame->m_pageWelcome.m_hWnd); },
                   60s))
        return Fail("the welcome page did not show");
    Shown(262, -1);
    HWND button = nullptr;
    Sync([&] { button = g_pMainFrame->m_pageWelcome.m_btnStart.m_hWnd; });
    Click(button);
    if (!NextPage(262, 30s)) return false;

    Shown(261, -1);
    Sync([&] { button = g_pMainFrame->m_pageHardware.m_btnNext.m_hWnd; });
    Say("  searching for cameras");
    Click(button);
    // 90 s, because the hardware page's Next starts the camera search before the list page comes.
    if (!NextPage(261, 90s)) return false;
    if (!CameraList(plan)) return false;

    // After the camera list the order of pages varies, so each turn dispatches on the current page
    // id until completion ends the walk; any id not handled here fails it.
    for (;;) {
        UINT page = Page();
        if (page == 271) {
            if (!Connection(plan)) return false;
        } else if (page == 263) {
            if (!CloudAccount(plan)) return false;
        } else if (page == 385) {
            int code = -1;
            Sync([&] {
                // The unplug page's code is its variant, passed to Shown for the report and the
                // screenshot name.
                code = g_pMainFrame->m_pageUnplug.m_nCode;
                button = g_pMainFrame->m_pageUnplug.m_btnNext.m_hWnd;
            });
            Shown(385, code);
            Say("  the cable is out; Next");
            Click(button);
            if (!NextPage(385, 30s)) return false;
        } else if (page == 281) {
            return Completion(plan);
        } else {
            return Fail("an unexpected page " + std::to_string(page));
        }
    }
}

bool Walker::CameraList(const Plan &plan) {
    // Waits for the list page with at least one row and the frame not dimmed.
    if (!WaitUntil([] { return g_pMainFrame->CurrentPage() == 162 && g_pMainFrame->m_pageCameraList.GetRowCount() > 0 && !g_bFrameDimmed; },
                   30s))
        return Fail("no camera listed");
    CNetwork &list = g_pMainFrame->m_pageCameraList;
    CString name, address;
    int rows = 0, row = 0;
    Sync([&] {
        rows = list.GetRowCount();
        // Takes the row whose name equals the plan's camera name; with no name or no match row 0
        // stays, and if names repeat the last match wins.
        for (int i = 0; i < rows; ++i)
            if (!plan.cameraName.empty() && Narrow(list.Row(i).GetName()) == plan.cameraName) row = i;
        name = list.Row(row).GetName();
        address = list.Row(row).GetShownAddress();
    });
    Shown(162, -1);
    Say("  " + std::to_string(rows) + " camera(s); ticking \"" + Narrow(name) + "\" at " + Narrow(address));
    HWND box = nullptr;
    Sync([&] { box = list.Row(row).m_chkSelect.m_hWnd; });
    Click(box, {12, 12});  // the box's picture; the row's labels lie over the rest
    bool asked = false;
    int boxType = -1;
    // Waits for one of three things: a message box, the password field asked for, or a login with
    // Next enabled; asked and boxType then tell which came.
    auto waitLogin = [&] {
        bool ok = WaitUntil(
            [&] {
                asked = list.IsPasswordArea() && ::IsWindowVisible(list.m_editPassword.m_hWnd) && !g_bFrameDimmed;
                return BoxShown() || asked || (list.IsLoggedIn() && !g_bFrameDimmed && list.m_btnNext.IsWindowEnabled());
            },
            60s);
        Sync([&] { boxType = BoxShown() ? g_pActiveMsgBox->GetType() : -1; });
        return ok;
    };
    if (!waitLogin()) return Fail("the camera did not answer the login");
    if (boxType == MSGBOX_CLOSE_LINK) {
        // The camera is bound to an account already: Close goes on with it.
        Say("  the camera is bound to a cloud account already; Close");
        Key(display::key::kReturn);
        // After Close the login is waited for again, and boxType is read anew.
        if (!WaitUntil([] { return !BoxShown(); }, 30s) || !waitLogin()) return Fail("the camera did not answer the login");
    }
    // A box still up here makes NextPage fail at once, naming the list page.
    if (boxType >= 0) return NextPage(162, 30s);
    HWND next = nullptr;
    Sync([&] { next = list.m_btnNext.m_hWnd; });
    // No password asked means the default password worked.
    if (!asked) {
        Say("  logged in with the default password");
        Click(next);
        return NextPage(162, 60s);
    }
    Say("  the camera refused its default password; typing the camera's password");
    HWND field = nullptr;
    Sync([&] { field = list.m_editPassword.m_hWnd; });
    Click(field);
    Type(plan.cameraPassword);
    Click(next);
    // The page leads on once the camera takes the password (for a camera on
    // Wi-Fi after the internet check); a refusal shows the wrong-password line.
    bool refused = false;
    // The wait's result is not used: refused, a box and a page change are told apart after it, and
    // NextPage fails if none came.
    WaitUntil(
        [&] {
            refused = ::IsWindowVisible(list.m_lblWrongPassword.m_hWnd) && !g_bFrameDimmed;
            return refused || BoxShown() || g_pMainFrame->CurrentPage() != 162;
        },
        60s);
    if (refused) return Fail("the camera refused the typed password");
    if (!NextPage(162, 30s)) return false;
    bool taken = false;
    // The typed password must have reached g_strCameraPassword; a page change alone does not show
    // it.
    Sync([&] { taken = Narrow(g_strCameraPassword) == plan.cameraPassword; });
    if (!taken) return Fail("the wizard went on without the typed password");
    Say("  the camera took the typed password");
    return true;
}

bool Walker::Connection(const Plan &plan) {
    CConnectDlg &page = g_pMainFrame->m_pageConnect;
    Shown(271, -1);
    HWND wnd = nullptr;
    // Without a Wi-Fi network in the plan the camera stays on its cable and only Next is pressed.
    if (plan.wifiNetwork.empty()) {
        Say("  keeping the cable");
    } else {
        Sync([&] { wnd = page.m_btnWireless.m_hWnd; });
        Click(wnd);
        Say("  wireless: the camera scans");
        // The scan must have filled the list and the wizard must be idle before items are read.
        if (!WaitUntil([&] { return page.m_listWifi.GetCount() > 0 && !g_bFrameDimmed; }, 60s) || !Idle(30s))
            return Fail("no Wi-Fi list");
        int index = -1, count = 0;
        Sync([&] {
            count = page.m_listWifi.GetCount();
            // Takes the first item equal to the network name.
            for (int i = 0; i < count && index < 0; ++i) {
                CString item;
                page.m_listWifi.GetText(i, item);
                if (Narrow(item) == plan.wifiNetwork) index = i;
            }
        });
        if (index < 0) return Fail("network " + plan.wifiNetwork + " not in the camera's list");
        Say("  " + std::to_string(count) + " network(s); picking " + plan.wifiNetwork);
        // The list shows open after the scan; an item is picked by its row.
        RECT item{};
        Sync([&] {
            page.m_listWifi.GetItemRect(index, &item);
            ::MapWindowPoints(page.m_listWifi.m_hWnd, nullptr, reinterpret_cast<POINT *>(&item), 2);
        });
        // Clicks 30 pixels in from the item's left edge at its vertical middle, through the
        // frame's display window.
        ClickScreen(g_pMainFrame->m_hWnd, POINT{item.left + 30, (item.top + item.bottom) / 2});
        // A pick closes the list, so a list still visible means the click did not pick.
        if (!WaitUntil([&] { return !::IsWindowVisible(page.m_listWifi.m_hWnd); }, 30s)) return Fail("the Wi-Fi list stayed open");
        bool secured = false;
        Sync([&] {
            secured = ::IsWindowVisible(page.m_editPassword.m_hWnd) != 0;
            wnd = page.m_editPassword.m_hWnd;
        });
        // The password field shows only for a secured network; an open one gets no password typed.
        if (secured) {
            Click(wnd);
            Type(plan.wifiPassword);
        }
        Say("  sending the network to the camera; it joins the Wi-Fi");
    }
    Sync([&] { wnd = page.m_btnNext.m_hWnd; });
    Click(wnd);
    // 180 s: after Next the camera joins the network and the wizard waits for it.
    return NextPage(271, 180s);
}

bool Walker::CloudAccount(const Plan &plan) {
    CLogInDlg &page = g_pMainFrame->m_pageCloud;
    Shown(263, -1);
    HWND wnd = nullptr;
    auto typeInto = [&](CEdit &edit, const std::string &text) {
        HWND h = nullptr;
        Sync([&] { h = edit.m_hWnd; });
        Click(h);
        Type(text);
    };
    // None presses the no-cloud button; SignIn only fills account and password; SignUp switches
    // the page to sign-up, fills four fields with the password twice and accepts. Each then
    // presses Next.
    switch (plan.cloud) {
    case Plan::Cloud::None:
        Say("  going on without a cloud account");
        Sync([&] { wnd = page.m_btnNoCloud.m_hWnd; });
        Click(wnd);
        break;
    case Plan::Cloud::SignIn:
        Say("  signing in as " + plan.account);
        typeInto(page.m_editAccount, plan.account);
        typeInto(page.m_editPassword, plan.accountPassword);
        break;
    case Plan::Cloud::SignUp:
        Say("  signing up as " + plan.account);
        Sync([&] { wnd = page.m_btnSignUp.m_hWnd; });
        Click(wnd);
        // The fields are typed only once the page is in sign-up mode.
        if (!WaitUntil([&] { return page.GetMode() == CLogInDlg::ModeSignUp; }, 30s)) return Fail("sign-up not chosen");
        typeInto(page.m_editAccount, plan.account);
        typeInto(page.m_editPassword, plan.accountPassword);
        typeInto(page.m_editUserName, plan.userName);
        typeInto(page.m_editConfirm, plan.accountPassword);
        Sync([&] { wnd = page.m_btnAccept.m_hWnd; });
        Click(wnd);
        break;
    }
    Sync([&] { wnd = page.m_btnNext.m_hWnd; });
    Click(wnd);
    return NextPage(263, 90s);
}

bool Walker::Completion(const Plan &plan) {
    CFinish &page = g_pMainFrame->m_pageFinish;
    int code = -1;
    CString name;
    Sync([&] {
        code = page.m_nCode;
        name = page.m_strName;
    });
    Shown(281, code);
    Say("  camera \"" + Narrow(name) + "\"");
    // The live picture: the preview's colours a quarter from its top and from
    // its bottom, as the frame presents them, once both show a picture (the
    // viewer's status screen is black).
    gfx::Color top, bottom;
    // The test runs on the window thread through WaitUntil and reads the picture the frame
    // presents.
    const bool live = WaitUntil(
        [&] {
            RECT preview{}, frame{};
            ::GetWindowRect(page.m_preview.m_hWnd, &preview);
            ::GetWindowRect(g_pMainFrame->m_hWnd, &frame);
            const gfx::Surface picture = corvex::win::PictureOf(g_pMainFrame->m_hWnd);
            // Points move from screen into frame-picture coordinates: preview top 200, bottom 600
            // and frame top 100 give quarter 100, yTop 200 and yBottom 400.
            const int x = (preview.left + preview.right) / 2 - frame.left;
            const int quarter = (preview.bottom - preview.top) / 4;
            const int yTop = preview.top + quarter - frame.top, yBottom = preview.bottom - quarter - frame.top;
            if (!picture.Valid() || x < 0 || x >= picture.Width() || yTop < 0 || yBottom >= picture.Height())
                return false;
            top = picture.ColorAt(x, yTop);
            bottom = picture.ColorAt(x, yBottom);
            // Dark means every channel below 40; two equal colours also fail, so a flat fill does
            // not count as a live picture.
            auto dark = [](const gfx::Color &c) { return c.r < 40 && c.g < 40 && c.b < 40; };
            return !dark(top) && !dark(bottom) && !(top == bottom);
        },
        60s);  // the viewer's connection to the camera, then its frames
    // A missing live picture is reported but does not stop the walk.
    Say(live ? "  live picture: top " + Rgb(top) + ", bottom " + Rgb(bottom) : "  no live picture");
    HWND wnd = nullptr;
    if (!plan.newName.empty()) {
        Say("  renaming the camera to \"" + plan.newName + "\"");
        Sync([&] { wnd = page.m_btnEditName.m_hWnd; });
        Click(wnd);
        if (!WaitUntil([&] { return ::IsWindowVisible(page.m_editName.m_hWnd) != 0; }, 30s)) return Fail("no name field");
        Type(plan.newName);  // the whole name is selected: typing replaces it
        Sync([&] { wnd = page.m_btnConfirm.m_hWnd; });
        Click(wnd);
        // The rename has ended when the frame is not dimmed and no worker runs; a box up then
        // means the camera did not answer.
        if (!WaitUntil([] { return !g_bFrameDimmed && !g_hKeslWorker.load(); }, 60s)) return Fail("the rename did not end");
        bool box = false;
        Sync([&] {
            box = BoxShown();
            name = page.m_strName;
        });
        if (box) {
            Say("  the camera did not answer the rename");
            // Return closes the box so the walk goes on.
            Key(display::key::kReturn);
        }
        Say("  the page shows \"" + Narrow(name) + "\"");
        // A second onPage lets a screenshot show the page after the rename.
        if (onPage) onPage(281, code);
    }
    // Unless the plan keeps the shortcut, a ticked and visible shortcut box is clicked to untick
    // it.
    if (!plan.keepShortcut) {
        bool shown = false;
        Sync([&] {
            shown = page.m_chkShortcut.m_bChecked && ::IsWindowVisible(page.m_chkShortcut.m_hWnd);
            wnd = page.m_chkShortcut.m_hWnd;
        });
        if (shown) Click(wnd);
    }
    // Without finish the walk ends here with the wizard still open.
    if (!plan.finish) return true;
    Say("  Finish");
    Sync([&] { wnd = page.m_btnFinish.m_hWnd; });
    Click(wnd, {-1, -1}, false);  // the wizard ends: nothing more runs on its thread
    auto end = std::chrono::steady_clock::now() + 60s;  // Finish starts the opener before the frame closes
    while (!DoneFlag() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    if (!DoneFlag()) return Fail("the wizard did not end");
    Say("the wizard ended");
    return true;
}

} // namespace corvex::walk
