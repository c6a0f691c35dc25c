// What the dialog files of the platform tell each other.
#pragma once

struct Dialog;
struct HostDialog;

// The dialog as the host shows it; null when it only goes to stderr and the log.
HostDialog* DialogHost(const Dialog* dialog);
