// The connection page's password area in the running wizard, headless and
// without a camera: the scan's answer is handed to the page as the scan
// worker hands it (WM_KESL_REQUEST_DONE over g_wifiScanReply), then the user
// moves through the Wi-Fi list with the arrow keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/kesl_wire.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/wizard/connect_dlg.h"
#include "windows/wizard/resource_utils.h"
#include "windows/wizard/tests/wizard_run.h"

using namespace corvex;
using corvex::testing::WizardRun;

namespace {

// The page in wireless mode, as the wireless choice leaves it, with the
// scan's answer in the list (item 0 preselected, the list open); no worker
// runs.
void WirelessWithList(WizardRun &w, CConnectDlg *page, const std::string &reply) {
    w.Sync([&] {
        page->m_btnWired.m_bChecked = 0;
        page->m_btnWireless.m_bChecked = 1;
        page->m_pPagePicture = GetImage(312, L"PNG");
        page->m_btnRescan.ShowWindow(SW_SHOW);
        page->m_editNetwork.ShowWindow(SW_SHOW);
        page->m_btnDropDown.ShowWindow(SW_SHOW);
        page->m_btnDropDown.m_bChecked = 1;
        page->Invalidate(FALSE);
        std::memset(g_wifiScanReply, 0, sizeof g_wifiScanReply);
        const auto n = static_cast<std::uint32_t>(reply.size());
        g_wifiScanReply[4] = static_cast<BYTE>(n >> 24);
        g_wifiScanReply[5] = static_cast<BYTE>(n >> 16);
        g_wifiScanReply[6] = static_cast<BYTE>(n >> 8);
        g_wifiScanReply[7] = static_cast<BYTE>(n);
        std::memcpy(g_wifiScanReply + KESL_HEADER_SIZE, reply.data(), reply.size());
        page->SendMessage(WM_KESL_REQUEST_DONE, 0, 0);
    });
}

} // namespace

// Moving through the list with the arrow keys picks each network in turn;
// the password caption and field (with its frame) go for an open network,
// and where they were the page shows what it is without them: the wired
// picture 313, the same page without the wireless captions (in that band
// the two pictures differ only by the password caption).
TEST(ConnectPasswordArea, AnOpenNetworkErasesTheCaptionAndFieldToThePagePicture) {
    WizardRun w;
    w.SwitchTo(271);
    ASSERT_TRUE(w.WaitUntil([] { return g_pMainFrame->CurrentPage() == 271; }));
    CConnectDlg *page = nullptr;
    w.Sync([&] { page = &g_pMainFrame->m_pageConnect; });
    WirelessWithList(w, page, "Home\nWPA2-PSK\rCafe\nNone\rLab\nWPA2-PSK\r");
    w.Sync([&] {
        ASSERT_EQ(page->m_listWifi.GetCount(), 3);
        EXPECT_EQ(page->m_listWifi.GetSecurityFlag(0), 1);
        EXPECT_EQ(page->m_listWifi.GetSecurityFlag(1), 0);
        EXPECT_TRUE(::IsWindowVisible(page->m_listWifi.m_hWnd));
        page->m_listWifi.SetFocus();
    });
    const gfx::Surface wired = corvex::testing::ResourcePicture(313), wireless = corvex::testing::ResourcePicture(312);
    ASSERT_TRUE(wired.Valid());
    ASSERT_TRUE(wireless.Valid());
    // The band of the password caption and of the field's frame (183,232,
    // 136x26), in page coordinates.
    const gfx::Rect band{53, 232, 320 - 53, 260 - 232};
    // The caption is in picture 312, and only there.
    bool differs = false;
    for (int y = band.y; y < band.Bottom(); ++y)
        for (int x = band.x; x < band.Right(); ++x)
            differs = differs || wired.Pixel(x, y) != wireless.Pixel(x, y);
    ASSERT_TRUE(differs);

    POINT origin{0, 0};
    w.Sync([&] { ::MapWindowPoints(page->m_hWnd, w.Frame(), &origin, 1); });
    auto shot = [&] {
        w.Settle();
        return w.Snapshot(w.Frame());
    };
    // The secured network first: caption, frame and field show.
    w.Key(display::key::kDown);  // Cafe, open: the pick closes the list, and the focus leaves it
    w.Sync([&] { page->m_listWifi.SetFocus(); });
    w.Key(display::key::kDown);  // Lab, secured
    ASSERT_TRUE(w.WaitUntil([&] { return page->m_listWifi.GetCurSel() == 2 && ::IsWindowVisible(page->m_editPassword.m_hWnd); }));
    // The password field takes the keyboard and gives it back to the list
    // (its focus frame comes and goes), as a user does before trying another
    // network.
    w.Sync([&] { page->m_editPassword.SetFocus(); });
    w.Settle();
    w.Sync([&] { page->m_listWifi.SetFocus(); });
    gfx::Surface secured = shot();
    ASSERT_TRUE(secured.Valid());
    WizardRun::SaveShot(secured, "connect-secured-network.png");
    // The caption shows as the picture has it; the field's white frame shows
    // whole around the field (186,239 124x15): above it and right of it.
    for (int y = band.y; y < band.Bottom(); ++y)
        for (int x = band.x; x < 180; ++x)
            ASSERT_EQ(secured.Pixel(origin.x + x, origin.y + y) & 0xffffffu, wireless.Pixel(x, y) & 0xffffffu) << x << "," << y;
    for (POINT p : {POINT{250, 235}, POINT{315, 245}, POINT{190, 256}})
        EXPECT_EQ(secured.ColorAt(origin.x + p.x, origin.y + p.y), (gfx::Color{255, 255, 255, 255})) << p.x << "," << p.y;

    w.Key(display::key::kUp);  // Cafe, open
    ASSERT_TRUE(w.WaitUntil([&] { return page->m_listWifi.GetCurSel() == 1 && !::IsWindowVisible(page->m_editPassword.m_hWnd); }));
    gfx::Surface open = shot();
    ASSERT_TRUE(open.Valid());
    WizardRun::SaveShot(open, "connect-open-network.png");
    int wrong = 0;
    std::string first;
    for (int y = band.y; y < band.Bottom(); ++y)
        for (int x = band.x; x < band.Right(); ++x) {
            std::uint32_t got = open.Pixel(origin.x + x, origin.y + y) & 0xffffffu;
            std::uint32_t want = wired.Pixel(x, y) & 0xffffffu;
            if (got == want) continue;
            if (!wrong++)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " instead of " +
                        std::to_string(want);
        }
    EXPECT_EQ(wrong, 0) << "pixels left over from the caption or the field, first at " << first;
}
