#!/usr/bin/env bash
# Maps Wine's COM1 to a serial device (a pseudo-terminal's path) and prints
# "COM1". Debian's Wine makes dosdevices/com1 anew from the registry
# (HKLM\Software\Wine\Ports) when its session starts, so the session of the
# prefix in WINEPREFIX is waited out after the change.
#   scripts/windows/wine-com-port.sh DEVICE_PATH [PORT]
set -euo pipefail
device=${1:?device path}
port=${2:-COM1}
: "${WINEPREFIX:?}"
wine reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ /d "$device" /f >/dev/null 2>&1
wineserver -w
echo "$port"
