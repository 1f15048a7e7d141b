#pragma once
// The restart command as every tool sends it: a sensor that restarts may cut
// its reply short or never send it, and that is no failure.

class TModbus;

// TModbus::Reboot on the open port under AskSensor (ask_sensor.h): silence and
// a garbled reply are what a restarting sensor leaves behind (the link has
// logged them); its exception reply (it refused) is raised, as is every
// failure AskSensor raises.
void RestartSensor(TModbus& link);
