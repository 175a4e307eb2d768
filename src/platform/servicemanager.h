#pragma once

#include <QString>

#include <chrono>

// The service manager that started the program, told how the program is
// (servicemanager_<system>.cpp). On Linux that is systemd, through its
// notification socket ($NOTIFY_SOCKET, a unit of Type=notify); on Windows
// the program runs as no service, and every call does nothing. Without a
// service manager (started from a shell) the calls do nothing either.
namespace ServiceManager {

// The program has started and does its work; status: its state in one
// line, when that changed since notifyStatus() last said it (else empty).
void notifyReady(const QString &status = {});
// The program's state in one line, for "systemctl status".
void notifyStatus(const QString &status);
// The program's main loop runs: the watchdog need not end it.
void notifyWatchdog();
// How long the service manager waits for notifyWatchdog() before it takes
// the program for hung and restarts it; zero when it does not watch.
std::chrono::microseconds watchdogTimeout();

} // namespace ServiceManager
