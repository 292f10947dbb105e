// The class identifier each of the viewer's own filters reports, against
// the identifier written out as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "windows/viewer/filter_jpg_decoder.h"
#include "windows/viewer/filter_jpg_encoder.h"
#include "windows/viewer/filter_net_receiver.h"
#include "windows/viewer/filter_overlay.h"
#include "windows/viewer/motion_detection.h"
#include "windows/viewer/tests/graph_test_support.h"

using namespace testsupport;

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" as a GUID; false for any other text.
bool ParseGuid(const std::string &text, GUID *guid)
{
    unsigned long data1 = 0;
    unsigned data2 = 0, data3 = 0, b[8] = {};
    int end = 0;
    if (text.size() != 38 ||
        std::sscanf(text.c_str(), "{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &data1, &data2, &data3, &b[0], &b[1],
                    &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &end) != 11 ||
        end != 38)
        return false;
    guid->Data1 = static_cast<DWORD>(data1);
    guid->Data2 = static_cast<WORD>(data2);
    guid->Data3 = static_cast<WORD>(data3);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = static_cast<BYTE>(b[i]);
    return true;
}

std::string GuidText(const GUID &g)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// The identifier that a filter made as the graph holders make it reports.
template <class F> GUID ReportedId()
{
    HRESULT hr = E_FAIL;
    Ref<F> filter(new F(&hr));
    EXPECT_EQ(hr, S_OK);
    GUID id{};
    EXPECT_EQ(filter->GetClassID(&id), S_OK);
    return id;
}

TEST(OwnFilters, ClassIdentifiers)
{
    const struct {
        const char *filter;
        const char *id;
        std::function<GUID()> reported;
    } filters[] = {
        {"frame receiver", "{B1323C0B-811C-45F8-8CBB-4558E43E2ECA}", ReportedId<CFilterNetReceiver>},
        {"recording frame receiver", "{B1323C0B-811C-45F8-8CBB-4558E43E2ECA}", ReportedId<CFilterBufReceiver>},
        {"JPEG encoder", "{4A98C1DE-A8F8-41EE-85E8-7A80EEB0C7C0}", ReportedId<CFilterJPGEncoder>},
        {"JPEG decoder", "{9FFE6C6F-520B-4E5A-AFA4-502558EBA2C6}", ReportedId<CFilterJPGDecoder>},
        {"text overlay", "{A2A2C624-2B95-4FAE-80BC-D10839FC14F1}", ReportedId<CFilterOverlay>},
        {"motion region", "{95621347-4EFF-4E7C-8D6D-0FF0EF96A249}", ReportedId<CMotionDetection>},
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.filter);
        GUID expected{};
        ASSERT_TRUE(ParseGuid(f.id, &expected)) << f.id;
        ASSERT_EQ(GuidText(expected), f.id); // the parse reads every digit
        EXPECT_EQ(GuidText(f.reported()), f.id);
    }
}

} // namespace
