/*
 * Wraps libsodium for a board's league signatures: it starts the library once, makes or expands
 * Ed25519 keys from a 32-byte seed, signs and verifies detached signatures, turns bytes to
 * lower-case hex and back, and hashes text with BLAKE2b into hex. Every function that calls into
 * the library runs StartSodium first. Only the seed is ever kept, so each use expands it again and
 * wipes the expanded secret key.
 */
#include "league/signing.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace corvreel::league {
namespace {

void StartSodium() {
  // A function-local static is initialised once, even across threads; if sodium_init fails, the
  // throw leaves it uninitialised, so the next call tries again.
  static const bool started = [] {
    if (sodium_init() < 0) throw std::runtime_error("the signing library cannot start");
    return true;
  }();
  (void)started;
}

}  // namespace

KeyPair NewKeyPair() {
  StartSodium();
  KeyPair pair;
  // The seed is the only random part; the public key is always derived from it, so the two cannot
  // disagree.
  randombytes_buf(pair.seed.data(), pair.seed.size());
  pair.public_key = PublicKeyOf(pair.seed);
  return pair;
}

PublicKey PublicKeyOf(const SecretSeed& seed) {
  StartSodium();
  PublicKey key;
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  // The seed expands into a 64-byte secret key; only the public half is kept and the secret is
  // wiped at once.
  crypto_sign_seed_keypair(key.data(), secret, seed.data());
  sodium_memzero(secret, sizeof secret);
  return key;
}

std::string Sign(std::string_view message, const SecretSeed& seed) {
  StartSodium();
  unsigned char key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(key, secret, seed.data());
  // The signature is raw binary, always 64 bytes; callers turn it into hex themselves.
  std::string signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret);
  sodium_memzero(secret, sizeof secret);
  return signature;
}

bool Verify(std::string_view message, std::string_view signature, const PublicKey& key) {
  StartSodium();
  // A signature of the wrong length is refused here, before the library reads 64 bytes from it.
  if (signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

std::string HexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The high nibble goes first, so the byte 0xA7 gives "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::optional<std::string> FromHex(std::string_view text, std::size_t bytes) {
  // The length is checked first, so a 64-byte signature needs exactly 128 digits.
  if (text.size() != bytes * 2) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) {
    const int high = value(text[2 * i]);
    const int low = value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "4f" gives 4 * 16 + 15 = 79.
    out[i] = static_cast<char>(high * 16 + low);
  }
  return out;
}

std::string Digest(std::string_view text, std::size_t bytes) {
  StartSodium();
  unsigned char hash[crypto_generichash_BYTES_MAX];
  // The length is clamped, so 0 becomes 1 and anything above 64 becomes 64.
  bytes = std::clamp<std::size_t>(bytes, 1, sizeof hash);
  crypto_generichash(hash, bytes, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  return HexText(std::string_view(reinterpret_cast<const char*>(hash), bytes));
}

std::string LeagueTag(std::string_view league) {
  // Four hash bytes give eight hex digits.
  return Digest(league, 4);
}

}  // namespace corvreel::league
