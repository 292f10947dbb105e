// What the main nib stands for at the program's start: its objects (the
// application delegate and the main window's views) are made, the main
// window is put around them, and the delegate is handed to the application.
#pragma once

#include <memory>

#include "mac/platform/objc.h"

// The main window's content size (points).
inline constexpr double kQVMainWindowWidth = 640;
inline constexpr double kQVMainWindowHeight = 460;

// Loads "MainMenu" from the main bundle, makes the main QVWindow with the
// nib's content view, connects the delegate's window outlet and the window's
// delegate, and shows the window. Answers the delegate (nil, logged, when
// the nib cannot be loaded). The nib's objects live as long as the process.
std::shared_ptr<NSObject> QVAppLoadMainNib();

// The program: hands the layers their configuration from the settings, then
// NSApplicationMain with the main nib. The process ends through
// the application's termination when its last window closes.
int QVAppMain(int argc, const char **argv);
