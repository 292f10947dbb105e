// The wizard run (wizard_run.h) with what the camera list page's tests add:
// the page, its rows and the message box shown over it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "platform/gfx/image.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/platform/afxwin.h"
#include "windows/wizard/app.h"
#include "windows/wizard/tests/wizard_run.h"
#include "windows/wizard/main_frame.h"
#include "windows/wizard/msg_dlg.h"
#include "windows/wizard/network_page.h"
#include "windows/wizard/wizard_state.h"

namespace camera_list_test {

using namespace std::chrono_literals;

class WizardDriver : public corvex::testing::WizardRun {
public:
    WizardDriver() {
        ready_ = WaitUntil([] { return g_pMainFrame && g_pCameraListPage && ::IsWindowVisible(g_pMainFrame->m_hWnd); });
    }
    bool Ready() const { return ready_; }
    // The camera list page (the page shown now is CurrentPage()).
    CNetwork &Page() const { return *static_cast<CNetwork *>(g_pCameraListPage); }

    // Shows the camera list page with an activation code, as the frame's page switch does.
    void ShowList(int code) { SwitchTo(CNetwork::IDD, code); }
    // The button layout of the message box shown now; -1 when none shows.
    // BoxTypeHere on the UI thread (in WaitUntil's predicates), BoxType elsewhere.
    static int BoxTypeHere() {
        CMsgDlg *box = g_pActiveMsgBox;
        return box && ::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd) ? box->GetType() : -1;
    }
    // The message picture of the box shown now; 0 when none shows.
    static UINT BoxPictureHere() {
        CMsgDlg *box = g_pActiveMsgBox;
        return box && ::IsWindow(box->m_hWnd) && ::IsWindowVisible(box->m_hWnd) ? box->GetPictureId() : 0;
    }
    int BoxType() {
        int type = -1;
        OnUi([&] { type = BoxTypeHere(); });
        return type;
    }
    // Once the wizard runs: the connection page receives the internet check.
    void UseConnectPage() {
        OnUi([&] {
            if (!g_pConnectPage) g_pConnectPage = g_pMainFrame->PageById(271);
        });
    }

    // Gives the page the cameras of a search, as the search worker does.
    void Found(const std::vector<std::string> &texts) {
        OnUi([&] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                Page().SendMessage(WM_KESL_DEVICE_FOUND, i + 1, reinterpret_cast<LPARAM>(texts[i].c_str()));
        });
    }
    // The indexes of the rows on view, top first.
    std::vector<int> VisibleRows() {
        std::vector<std::pair<int, int>> shown;  // top, index
        OnUi([&] {
            for (int i = 0; i < CNetwork::kMaxRows; ++i) {
                CRemDev &row = Page().Row(i);
                if (::IsWindowVisible(row.m_hWnd)) {
                    CRect r;
                    row.GetWindowRect(&r);
                    shown.emplace_back(r.top, i);
                }
            }
        });
        std::sort(shown.begin(), shown.end());
        std::vector<int> out;
        for (auto &s : shown) out.push_back(s.second);
        return out;
    }

private:
    bool ready_ = false;
};

} // namespace camera_list_test
