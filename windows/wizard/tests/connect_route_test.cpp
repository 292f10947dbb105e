/*
 * Checks RouteInternetAnswer against a table. An answer of 2 with the camera unbound gives page
 * 263 with code 1. Bound, it gives 385 when wireless or 281 when wired, with code 2. Answers 0, 1
 * and 7 give 385 or 281 with code 3. No reply gives page 0 with code 0. The unplug flag follows
 * the mode, except on no reply.
 */
#include <gtest/gtest.h>

#include "common/kesl_wire.h"
#include "windows/wizard/connect_dlg.h"

TEST(ConnectRoute, InternetAnswerLeadsByBindingAndMode) {
    struct Case {
        int result;
        bool bound, wireless;
        UINT page;
        LPARAM code;
        bool unplug;
    } cases[] = {
        {2, true, true, 385, 2, true},      {2, true, false, 281, 2, false},
        {2, false, true, 263, 1, true},     {2, false, false, 263, 1, false},
        {KESL_NO_REPLY, false, true, 0, 0, false}, {KESL_NO_REPLY, true, false, 0, 0, false},
        {0, false, true, 385, 3, true},     {0, true, false, 281, 3, false},
        {7, true, true, 385, 3, true},      {1, false, false, 281, 3, false},
    };
    for (const Case &c : cases) {
        // Start values that no case expects, so both outputs must be written, even when the page
        // is 0.
        LPARAM code = -1;
        bool unplug = true;
        EXPECT_EQ(CConnectDlg::RouteInternetAnswer(c.result, c.bound, c.wireless, &code, &unplug), c.page)
            << c.result << c.bound << c.wireless;
        EXPECT_EQ(code, c.code) << c.result << c.bound << c.wireless;
        EXPECT_EQ(unplug, c.unplug) << c.result << c.bound << c.wireless;
    }
}
