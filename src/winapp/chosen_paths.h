// SPDX-License-Identifier: Apache-2.0
// Reading what the open-file dialog (GetOpenFileNameW) wrote into its
// file-name buffer, and no more: the buffer still holds the prompt it was
// filled with beyond what the dialog wrote.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xiti {

// The chosen files' full paths. buffer is the whole buffer the dialog was
// given (nMaxFile characters); file_offset is the dialog's nFileOffset.
//
// One file: its full path, ended by one terminator; what follows is left
// as it was. Several files (OFN_ALLOWMULTISELECT with OFN_EXPLORER): the
// folder, then each name, each ended by a terminator, the last by two; the
// folder's terminator stands just before file_offset. A path that is not
// ended inside the buffer, or an answer of another shape, gives none rather
// than a path cut short.
std::vector<std::wstring> ChosenPaths(std::wstring_view buffer, size_t file_offset);

// The buffer length (in characters) the dialog asked for when it found the
// buffer too small (FNERR_BUFFERTOOSMALL): the number in its first
// character, which holds at most 65535; at least twice the old length when
// that number is no larger, so that asking again always gets further.
size_t GrownBufferLength(std::wstring_view buffer);

}  // namespace xiti
