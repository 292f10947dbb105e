// The view of a controller when its nib has been loaded, without loading it.
#pragma once

#include <memory>

#include "mac/platform/appkit/NSViewController.h"

inline NSViewRef QVLoadedView(NSViewController &controller) {
    return controller.isViewLoaded() ? controller.view() : nullptr;
}
inline NSViewRef QVLoadedView(const std::shared_ptr<NSViewController> &controller) {
    return controller ? QVLoadedView(*controller) : nullptr;
}
