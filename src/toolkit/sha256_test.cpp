// SPDX-License-Identifier: Apache-2.0
#include "toolkit/sha256.h"

#include <gtest/gtest.h>

namespace xiti {
namespace {

// The empty string covers a message of zero length, and the million 'a's cover many blocks and a
// length beyond 32 bits of bits.
TEST(Sha256Test, KnownDigests) {
  const struct {
    std::string bytes;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits in the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.bytes), c.hex) << c.bytes.size();
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes;
  // i * 7 wraps when cast to char, so the bytes vary and include values with the high bit set.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  // Cuts at and around 55, 63, 64 and 65 put the split near the 64-byte block edge, so Add must
  // carry pending bytes across calls; 0 and 299 leave one piece empty or one byte long.
  for (const size_t cut : {0u, 1u, 55u, 63u, 64u, 65u, 128u, 299u}) {
    Sha256 sha;
    sha.Add(std::string_view(bytes).substr(0, cut));
    sha.Add(std::string_view(bytes).substr(cut));
    Sha256 whole;
    whole.Add(bytes);
    EXPECT_EQ(sha.Finish(), whole.Finish()) << cut;
  }
}

}  // namespace
}  // namespace xiti
