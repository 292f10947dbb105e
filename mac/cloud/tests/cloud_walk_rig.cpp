// The real program, headless, walked through the cloud account page against
// the simulated camera (corvexmac-walk --setup wired --cloud ...): what the
// camera gets and where the wizard goes. Each case in a private network of
// its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mac/cloud/tests/cloud_rig.h"
#include "tests/camera/simcam_fixture.h"
#include "tests/netns/walk_program.h"

namespace {

using corvex::simcam::LogEntry;
using corvex::simcam::SimCamera;
using namespace std::chrono_literals;
using cloudrig::CloudTexts;

// A camera on its cable, reaching the internet, not bound, with a name
// beyond ASCII.
using cloudrig::kName;

std::string Camera(const std::string &more = "")
{
    return std::string("camera a\naddress 198.18.0.10\nname ") + kName + "\nmac 02-C0-00-00-00-0A\n" + more;
}

// One run of the walk from the cable set-up on: its exit status and what it
// printed.
class WalkProgram : public walkprogram::Program {
public:
    explicit WalkProgram(std::vector<std::string> args)
        : Program(WithSetup(std::move(args)), ::testing::TempDir() + "cloud-walk-" + std::to_string(getpid()) + ".txt")
    {
    }

private:
    static std::vector<std::string> WithSetup(std::vector<std::string> args)
    {
        args.insert(args.begin(), {CORVEXMAC_WALK, "--search-limit", "60", "--setup", "wired"});
        return args;
    }
};

TEST(CloudWalkRig, NewAccountSendsRegisterAndBindWhole)
{
    SimCamera cam(Camera());
    WalkProgram walk({"--cloud", "new", "--cloud-email", "bob@mail.example", "--cloud-user", "bob_1",
                      "--cloud-password", "s3cret!", "--read-terms"});
    EXPECT_EQ(walk.End(), 0) << walk.Output();
    EXPECT_TRUE(walk.Says("  terms window: Terms of Use")) << walk.Output();
    EXPECT_TRUE(walk.Says("  terms window: Privacy Policy")) << walk.Output();
    EXPECT_TRUE(walk.Says("page 12")) << walk.Output();
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam)); // all the program sent is in the log
    const auto texts = CloudTexts(cam);
    ASSERT_EQ(texts.size(), 2u) << walk.Output();
    EXPECT_EQ(texts[0], "REGISTER\nUSERNAME:bob_1\nACCOUNT:bob@mail.example\nPASSWORD:s3cret!\n\n");
    EXPECT_EQ(texts[1], std::string("BIND\nUSERNAME:bob@mail.example\nPASSWORD:s3cret!\nDEVICENAME:") + kName + "\n");
}

TEST(CloudWalkRig, ExistingAccountThroughEachAnswer)
{
    const struct {
        const char *reply;
        const char *ends;
        int status;
    } cases[] = {
        {"", "page 12", 0},
        {"reply cloud_bind text=1006\n", "page 11", 0},
        {"reply cloud_bind text=1002\n", "alert Merivane account not existed_Title over page 8", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ends);
        SimCamera cam(Camera(c.reply));
        WalkProgram walk({"--cloud", "existing", "--cloud-login", "bob", "--cloud-password", "s3cret!"});
        EXPECT_EQ(walk.End(), c.status) << walk.Output();
        EXPECT_TRUE(walk.Says(c.ends)) << walk.Output();
        ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
        EXPECT_EQ(CloudTexts(cam), (std::vector<std::string>{std::string("BIND\nUSERNAME:bob\nPASSWORD:s3cret!\nDEVICENAME:") +
                                                             kName + "\n"}));
    }
}

TEST(CloudWalkRig, SignUpRefusedWith1008SendsNoBind)
{
    SimCamera cam(Camera("reply cloud_register text=1008\n"));
    WalkProgram walk({"--cloud", "new", "--cloud-email", "bob@mail.example", "--cloud-user", "bob_1",
                      "--cloud-password", "s3cret!"});
    EXPECT_EQ(walk.End(), 1) << walk.Output();
    EXPECT_TRUE(walk.Says("alert Merivane username existed_Title over page 8")) << walk.Output();
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
    const auto texts = CloudTexts(cam);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("REGISTER\n", 0), 0u);
}

TEST(CloudWalkRig, SilentCameraGetsOneSendThenTheServerError)
{
    SimCamera cam(Camera("reply cloud silence\n"));
    WalkProgram walk({"--cloud", "existing", "--cloud-login", "bob", "--cloud-password", "s3cret!"});
    EXPECT_EQ(walk.End(), 1) << walk.Output();
    EXPECT_TRUE(walk.Says("alert Merivane server error_Title over page 8")) << walk.Output();
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
    EXPECT_EQ(CloudTexts(cam).size(), 1u);
}

// While Next is held the camera is unplugged: from then on it hears the
// wizard but answers nothing, so the search for it finds nothing. Once the
// walk has ended, a fence shows that of everything the wizard sent it, no
// cloud request was among it.
TEST(CloudWalkRig, UnpluggedCameraGetsNoCloudRequest)
{
    for (const char *choice : {"existing", "none"}) {
        SCOPED_TRACE(choice);
        const std::string hold = ::testing::TempDir() + "cloud-hold-" + std::to_string(getpid());
        std::filesystem::remove(hold);
        std::optional<SimCamera> plugged(std::in_place, Camera());
        WalkProgram walk({"--cloud", choice, "--cloud-login", "bob", "--cloud-password", "s3cret!", "--cloud-hold",
                          hold});
        ASSERT_TRUE(walk.WaitFor("  waiting for " + hold)) << walk.Output();
        plugged.reset();
        SimCamera unplugged(Camera("reply search silence\n"));
        std::ofstream(hold) << "go\n";
        EXPECT_EQ(walk.End(), 1) << walk.Output();
        EXPECT_TRUE(walk.Says("alert Camera Connection Lost_Title over page 8")) << walk.Output();
        std::filesystem::remove(hold);
        const std::vector<LogEntry> heard = unplugged.Fence();
        std::size_t searches = 0;
        for (const LogEntry &e : heard) {
            if (e.dir != "in") continue;
            searches += e.kind == "search";
            EXPECT_NE(e.kind, "cloud") << e.Text();
        }
        EXPECT_GT(searches, 0u); // the camera heard the wizard look for it
    }
}

TEST(CloudWalkRig, NoCloudGoesToTheFinalPageWithoutCloud)
{
    SimCamera cam(Camera());
    WalkProgram walk({"--cloud", "none"});
    EXPECT_EQ(walk.End(), 0) << walk.Output();
    EXPECT_TRUE(walk.Says("page 13")) << walk.Output();
    ASSERT_NO_FATAL_FAILURE(cloudrig::Fence(cam));
    EXPECT_TRUE(CloudTexts(cam).empty());
}

} // namespace
