// rand_s of the C run-time: a number from the system's cryptographic random
// source (getrandom here). 0 on success, else an errno value.
#pragma once

using errno_t = int;

errno_t rand_s(unsigned int *randomValue);
