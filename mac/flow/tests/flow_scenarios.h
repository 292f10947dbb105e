// Scenarios of the simulated camera that the wizard's rig tests share.
#pragma once

namespace flow_test {

// Three cameras on the first link; the second is bound to a cloud account.
inline constexpr const char *kThreeCameras = R"(
camera hall
address 198.18.0.10
name Hall
mac 02:11:22:33:44:55
camera porch
address 198.18.0.11
name Porch
mac 02:11:22:33:44:66
cloud yes
camera garden
address 198.18.0.12
name Garden
mac 02:11:22:33:44:77
)";

// A camera that hears every search and never answers.
inline constexpr const char *kSilentCamera = R"(
camera quiet
address 198.18.0.10
reply search silence
)";

} // namespace flow_test
