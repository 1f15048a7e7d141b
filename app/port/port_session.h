#pragma once
// One operation on an open port: the port is opened for it and closed on every
// path, the rule of every sensor operation of every front end.

#include <functional>

class TModbus;

// Opens the link's port (a failure to open is raised, operation never runs),
// runs operation and closes the port, also when operation raises. A failure
// of the close is raised even after a failure of operation, which it then
// replaces, as a failing cleanup block does: the user sees the state the
// port was left in; both failures are in the log already.
void WithOpenPort(TModbus& link, const std::function<void()>& operation);
