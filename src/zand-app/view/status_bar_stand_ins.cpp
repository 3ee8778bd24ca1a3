// What the status bar asks of subsystems still to come: nothing is left
// (the open item menu is read from its opener, view/status_bar.cpp).
