#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks a cross-built Windows program: it may import only DLLs that every
# Windows (7 SP1 and later) has, and no function that Windows 7 lacks (Wine
# has them all, so running under Wine would not tell).
set -euo pipefail
exe="$1"
dump="$(x86_64-w64-mingw32-objdump -p "$exe")"

allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|shlwapi|comctl32|comdlg32|winhttp|wininet|ws2_32|msvcrt|bcrypt|crypt32|secur32|version)\.dll$'
status=0
while read -r dll; do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "check-windows-imports: $exe needs $dll, which Windows does not bring" >&2
    status=1
  fi
done < <(echo "$dump" | sed -n 's/^\tDLL Name: //p')

# Functions of Windows 8 and later that mingw-w64 declares even for older
# targets.
newer='GetSystemTimePreciseAsFileTime|CreateFile2|CopyFile2|SetThreadDescription|GetThreadDescription|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|GetCurrentThreadStackLimits|PrefetchVirtualMemory|SetFileInformationByHandleEx|GetOverlappedResultEx|CreateFileMappingFromApp|MapViewOfFileFromApp|VirtualAllocFromApp|GetPackageFamilyName|GetCurrentPackageId|SHGetKnownFolderIDList|PathCchCombine|PathAllocCombine'
if found="$(echo "$dump" | grep -Eow "$newer" | sort -u | tr '\n' ' ')" && [ -n "$found" ]; then
  echo "check-windows-imports: $exe imports functions newer than Windows 7: $found" >&2
  status=1
fi
exit $status
