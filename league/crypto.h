// league/crypto.h — the league's cryptography, all of it from OpenSSL's libcrypto: HMAC-SHA256
// for the month's seed (and the packets of boards that have no key of their own yet), Ed25519 for
// each board's signature on its packets, SHA-256 for checking letter files, and the hex forms of
// keys and digests.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace league {

using Digest = std::array<std::uint8_t, 32>;

Digest HmacSha256(std::span<const std::uint8_t> key, std::string_view message);
Digest Sha256(std::string_view bytes);

std::string ToHex(std::span<const std::uint8_t> bytes);  // lower case
// Hex digits (either case) to bytes; nullopt when the text is not an even number of hex digits.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text);

// Compares two digests in time independent of where they differ, so a forger learns nothing
// from how long a refusal takes.
bool SameDigest(const Digest& a, const Digest& b);

// Ed25519: a board's key pair (the private key is its 32-byte seed), signatures of 64 bytes.
using PublicKey = std::array<std::uint8_t, 32>;
using PrivateKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// A new private key from the system's random source.
PrivateKey NewPrivateKey();
PublicKey PublicKeyOf(const PrivateKey& key);
Signature Sign(const PrivateKey& key, std::string_view message);
[[nodiscard]] bool Verify(const PublicKey& key, std::string_view message, const Signature& signature);

}  // namespace league
