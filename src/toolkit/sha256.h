// SPDX-License-Identifier: Apache-2.0
// SHA-256 of a byte string, for telling the files a run of ours wrote from
// any other file (the marking log keeps the digest of each marked sheet).
// A pupil who edits a marked sheet cannot make another file with its digest.
//
// Pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xiti {

// Digests a byte string piece by piece.
class Sha256 {
 public:
  Sha256();
  void Add(std::string_view bytes);
  // The digest of everything added; the object is spent afterwards.
  std::array<uint8_t, 32> Finish();

 private:
  void Block(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  size_t pending_size_ = 0;
  uint64_t length_ = 0;  // bytes added
};

// The digest of bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace xiti
