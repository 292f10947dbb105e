// NasKESL without a network: texts, addresses, Winsock start, and the request
// worker's floor and busy mark with requests that never leave (an address
// that is not a camera's is never sent to).
#include <gtest/gtest.h>

#include "windows/kesl/kesl_state.h"
#include "windows/kesl/nas_kesl.h"
#include "windows/platform/handleapi.h"
#include "windows/platform/synchapi.h"
#include "windows/kesl/tests/test_page.h"
#include "windows/platform/testing.h"

namespace {

using kesl_test::TestPage;

struct ShapeCase {
    const char *what;
    BYTE type, subType;
    const wchar_t *text;
    bool fits;
};

TEST(KeslTexts, EachKindKeepsItsLines)
{
    const ShapeCase cases[] = {
        {"login", 3, 0x11, L"kelpo\rsecret", true},
        {"login with CR in the password", 3, 0x11, L"kelpo\rsec\rret", false},
        {"login with LF", 3, 0x11, L"kelpo\rsec\nret", false},
        {"login without CR", 3, 0x11, L"kelposecret", false},
        {"Wi-Fi set", 3, 0x14, L"Home\rpass word", true},
        {"Wi-Fi check with a second CR", 3, 0x1c, L"Ho\rme\rpass", false},
        {"rename", 1, 0x00, L"dev_name Garden", true},
        {"rename with LF", 1, 0x00, L"dev_name Gar\nden", false},
        {"register", 3, 0x15, L"REGISTER\nUSERNAME:u\nACCOUNT:a@b.c\nPASSWORD:p\n", true},
        {"register with an added line", 3, 0x15, L"REGISTER\nUSERNAME:u\nACCOUNT:a\nX:1\nPASSWORD:p\n", false},
        {"bind", 3, 0x15, L"BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Cam\n", true},
        {"bind with a CR", 3, 0x15, L"BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:C\ram\n", false},
        {"other cloud text", 3, 0x15, L"STATUS", true},
        {"internet", 3, 0x1b, L"", true},
    };
    for (const auto &c : cases) EXPECT_EQ(KeslTextFitsRequest(c.type, c.subType, CString(c.text)), c.fits) << c.what;
    // A NUL inside the text.
    EXPECT_FALSE(KeslTextFitsRequest(3, 0x1b, CString(L"a\0b", 3)));
}

TEST(KeslTexts, FormsRefuseValuesWithLineBreaks)
{
    EXPECT_EQ(*KeslLoginText(L"kelpo", L"pw"), L"kelpo\rpw");
    EXPECT_EQ(*KeslWifiText(L"Home", L"p w"), L"Home\rp w");
    EXPECT_EQ(*KeslRenameText(L"Garden"), L"dev_name Garden");
    EXPECT_EQ(*KeslRegisterText(L"u", L"a@b.c", L"p"), L"REGISTER\nUSERNAME:u\nACCOUNT:a@b.c\nPASSWORD:p\n");
    EXPECT_EQ(*KeslBindText(L"u", L"p", L"Cam"), L"BIND\nUSERNAME:u\nPASSWORD:p\nDEVICENAME:Cam\n");
    EXPECT_FALSE(KeslLoginText(L"kelpo", L"a\rb"));
    EXPECT_FALSE(KeslWifiText(L"Ho\nme", L"p"));
    EXPECT_FALSE(KeslRenameText(L"Cam\r"));
    EXPECT_FALSE(KeslRegisterText(L"u", L"a\nPASSWORD:x", L"p"));
    // A camera name comes from an unauthenticated search reply.
    EXPECT_FALSE(KeslBindText(L"u", L"p", L"Cam\nUSERNAME:evil"));
    EXPECT_FALSE(KeslBindText(L"u", CString(L"p\0q", 3), L"Cam"));
}

TEST(KeslAddress, OnlyUnicastTextsAreCameraAddresses)
{
    const wchar_t *refused[] = {L"",        L"abc",         L"1.2.3",         L"255.255.255.255", L"224.0.0.1",
                                L"239.1.2.3", L"240.0.0.1", L"0.0.0.0",       L"0.1.2.3",         L" 1.2.3.4",
                                L"1.2.3.4 ", L"01.2.3.4",   L"1.2.3.4.5",     L"1.2.3.256",       L"1.2.3.4:80",
                                L"1111.2.3.4", L"\x0661.2.3.4"};
    for (const wchar_t *text : refused) EXPECT_FALSE(KeslCameraAddress(text)) << CString(text).GetString();
    auto ok = KeslCameraAddress(L"192.0.2.10");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->s_addr, inet_addr("192.0.2.10"));
}

TEST(KeslSockets, InitSocketsWantsVersion22)
{
    EXPECT_EQ(NasKESL::InitSockets(), 1);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR); // balanced

    corvex::winsock::SetHighestVersion(MAKEWORD(2, 1));
    EXPECT_EQ(NasKESL::InitSockets(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "Winsock must be shut down again";
    corvex::winsock::SetHighestVersion(MAKEWORD(2, 2));
}

class RequestWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_strCameraIp = L"255.255.255.255"; // never sent to: each try fails at once
        g_strCameraPassword = L"";
        g_keslRequest = {};
        g_keslRequest.pPage = &page;
        g_keslRequest.nType = 3;
        g_keslRequest.nSubType = 0x11;
        g_keslRequest.strPayload = L"kelpo\rkelpo";
    }
    HANDLE Start()
    {
        HANDLE thread = nullptr;
        KeslStartWorker(&NasKESL::RequestThread, nullptr, true, &thread);
        if (thread) workers.push_back(thread);
        return thread;
    }
    void TearDown() override
    {
        for (HANDLE thread : workers) {
            EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
            CloseHandle(thread);
        }
        corvex::win::testing::SetTickOffset(0);
        g_dwLoginTick = 0;
        g_hKeslWorker = nullptr;
    }
    TestPage page;
    std::vector<HANDLE> workers;
};

TEST_F(RequestWorker, ReportsNoSoonerThan300msAfterTheTick)
{
    // The login's tick came 200 ms before the worker starts: it makes up the
    // 100 ms left. Once plainly, once across the wrap of the tick counter
    // (the counter just past it, the tick before it).
    for (bool wrap : {false, true}) {
        corvex::win::testing::SetTickOffset(0);
        if (wrap) corvex::win::testing::SetTickOffset(50u - GetTickCount());
        page.received.clear();
        const DWORD ticked = GetTickCount() - 200u;
        g_dwLoginTick = ticked;
        HANDLE thread = Start();
        ASSERT_TRUE(thread);
        const auto *done = page.WaitFor(WM_KESL_REQUEST_DONE);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->wParam, KESL_NO_REPLY);
        // No sooner than 300 ms after the tick (a lower bound: load only
        // adds to it) ...
        EXPECT_GE(static_cast<DWORD>(done->tick - ticked), 300u) << "wrap " << wrap;
        // ... and no later than the floor needs: one pause of at most the
        // 100 ms left (less where the worker came late), as the worker asked
        // it of Sleep, which load does not change. A wait the wrap made
        // endless would never end at all.
        ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
        const corvex::win::testing::AskedWaits asked = corvex::win::testing::AskedBy(thread);
        EXPECT_LE(asked.sleeps, 1u) << "wrap " << wrap;
        EXPECT_LE(asked.sleptMs, 100u) << "wrap " << wrap;
        ASSERT_TRUE(TestPage::PumpUntil([] { return g_hKeslWorker.load() == nullptr; }, std::chrono::seconds(30)));
        EXPECT_EQ(g_dwLoginTick.load(), 0u);
    }

    // Without a new tick the next result comes at once: the worker pauses
    // for no floor (told by what it asked of Sleep, which load does not
    // change, where its time would be).
    page.received.clear();
    HANDLE thread = Start();
    ASSERT_TRUE(thread);
    ASSERT_TRUE(page.WaitFor(WM_KESL_REQUEST_DONE));
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(corvex::win::testing::AskedBy(thread).sleeps, 0u);
}

TEST_F(RequestWorker, ClearsTheBusyMarkOnlyWhileItIsItsOwn)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(page.WaitFor(WM_KESL_REQUEST_DONE));
    ASSERT_TRUE(TestPage::PumpUntil([] { return g_hKeslWorker.load() == nullptr; }, std::chrono::seconds(30)));

    // A worker whose mark was replaced (a later worker) leaves the new mark.
    g_dwLoginTick = GetTickCount(); // holds the worker for 300 ms
    page.received.clear();
    HANDLE first = Start();
    ASSERT_TRUE(first);
    HANDLE other = reinterpret_cast<HANDLE>(0x7777);
    g_hKeslWorker = other;
    ASSERT_TRUE(page.WaitFor(WM_KESL_REQUEST_DONE));
    EXPECT_EQ(WaitForSingleObject(first, 30000), WAIT_OBJECT_0);
    EXPECT_EQ(g_hKeslWorker.load(), other);
}

} // namespace
