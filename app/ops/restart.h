#pragma once
// The restart command as every tool sends it: a sensor that restarts may cut
// its reply short or never send it, and that is no failure.

class TModbus;
class Exception;

// Whether a failure of the restart command is what a restarting sensor leaves
// behind: no reply, or a reply cut short or garbled. A sensor's exception
// reply (it refused) and the line's own failures (a stop, the port, a write
// that never left) are not.
bool RestartSilenceForgiven(const Exception& failure);

// TModbus::Reboot on the open port; a failure the rule above forgives is
// dropped (the link has logged it), unless the user asked to stop. Every other
// failure is raised.
void RestartSensor(TModbus& link);
