// QVIpcMerivaneConnectingViewController (page 7) shares its header with the
// Wi-Fi setting page: both are the status pages that nothing shows.
#pragma once

#include "mac/flow/QVIpcWifiSettingViewController.h"
