#pragma once

// What the host demo does, on a desktop (host_demo_main.cpp, against a file
// of canned answers) and in the demo host page (host_demo_main_web.cpp,
// against the page's bridge): every operation of the facade once, each
// caller printing what it receives (secrets masked), and at the end the
// subscriptions that can end, ended, and a count of what still waits.

namespace hostext {

// Calls every operation once.
void CallEverything();
// Once the answers are in: ends what can end and prints the count.
void EndAndReport();

}  // namespace hostext
