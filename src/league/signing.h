// A board's signature on its standings: Ed25519 keys and signatures, and their hexadecimal
// texts as the member list and the packets carry them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvreel::league {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;
using PublicKey = std::array<unsigned char, kKeyBytes>;
using SecretSeed = std::array<unsigned char, kKeyBytes>;  // the secret key's seed

struct KeyPair {
  SecretSeed seed;
  PublicKey public_key;
};

// A fresh key pair from the system's random source.
KeyPair NewKeyPair();

// The public key that belongs to a secret seed.
PublicKey PublicKeyOf(const SecretSeed& seed);

// The 64-byte signature of `message`.
std::string Sign(std::string_view message, const SecretSeed& seed);

// Whether `signature` (64 bytes) is the signature of `message` by the holder of `key`.
bool Verify(std::string_view message, std::string_view signature, const PublicKey& key);

// Lower-case hexadecimal of bytes, and back: nothing unless `text` is exactly `bytes` bytes.
std::string HexText(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view text, std::size_t bytes);

template <std::size_t N>
std::string HexText(const std::array<unsigned char, N>& bytes) {
  return HexText(std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}
template <std::size_t N>
std::optional<std::array<unsigned char, N>> ArrayFromHex(std::string_view text) {
  const auto raw = FromHex(text, N);
  if (!raw) return std::nullopt;
  std::array<unsigned char, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<unsigned char>((*raw)[i]);
  return out;
}

// The BLAKE2b hash of `text`, `bytes` long (at most 64), in hexadecimal.
std::string Digest(std::string_view text, std::size_t bytes = 16);

// Eight hexadecimal digits that stand for a league's name in its packets' file names, so that a
// board finds its league's packets among the mail without opening the rest.
std::string LeagueTag(std::string_view league);

}  // namespace corvreel::league
