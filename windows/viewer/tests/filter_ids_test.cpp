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

// Formats a GUID in the braced registry form with uppercase hex. That is 38 characters plus the
// terminator, which fits text[40]. The first two bytes of Data4 make the fourth group and the
// other six make the fifth.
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
    // Starts as E_FAIL, so a constructor that never writes hr fails the check.
    HRESULT hr = E_FAIL;
    Ref<F> filter(new F(&hr));
    EXPECT_EQ(hr, S_OK);
    GUID id{};
    EXPECT_EQ(filter->GetClassID(&id), S_OK);
    return id;
}

TEST(OwnFilters, ClassIdentifiers)
{
    // The table expects both frame receivers to report the same identifier.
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
        // Comparing text rather than GUID values shows the identifier that does not match in
        // readable form when the check fails.
        EXPECT_EQ(GuidText(f.reported()), f.id);
    }
}

} // namespace
