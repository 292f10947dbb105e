// The kit's classes that nibs name. Calling ZovUIKitRegisterNibClasses()
// once (the page controllers do) keeps their registrations in a program that
// links the kit as an ordinary static library.
#pragma once

void ZovUIKitRegisterNibClasses();
