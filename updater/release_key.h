// The public half of the release key: `update` accepts a downloaded release
// only when its signature verifies against this key (tools/sign-release makes
// the signatures; the secret half never enters the repository). Nothing at run
// time replaces it: no setting, argument or environment variable.
#pragma once

#include <array>

namespace karvela::updater {

inline constexpr std::array<unsigned char, 32> kReleasePublicKey = {
    0xf0, 0x5f, 0x9f, 0xcd, 0x44, 0xea, 0x53, 0xd2, 0x5b, 0x6c, 0x48, 0xcb, 0x28, 0xe9, 0x53, 0xb9,
    0x93, 0x8f, 0xaf, 0x48, 0x33, 0xc4, 0x47, 0xc0, 0x2c, 0xbb, 0x77, 0xbc, 0xea, 0x26, 0x90, 0x2e,
};

}  // namespace karvela::updater
