// league/crypto.cpp — HMAC-SHA256 and SHA-256 through libcrypto.
//
// libcrypto is loaded the first time the league needs it, not by the dynamic loader at every
// start: most boards run no league, and loading it costs each call about half a millisecond
// before the caller sees the first screen. The Debian package depends on it all the same.
#include "league/crypto.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace league {
namespace {

constexpr const char* kLibcrypto = "libcrypto.so.3";

struct Libcrypto {
    decltype(&::HMAC) hmac = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
};

template <typename Function>
void Find(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(::dlsym(library, name));
    if (*function == nullptr) throw std::runtime_error(std::string(kLibcrypto) + " has no " + name);
}

Libcrypto Load() {
    void* library = ::dlopen(kLibcrypto, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        throw std::runtime_error(std::string("the league needs ") + kLibcrypto + " (Debian: libssl3): " +
                                 (why ? why : "not found"));
    }
    Libcrypto lib;
    Find(library, "HMAC", &lib.hmac);
    Find(library, "EVP_sha256", &lib.sha256);
    Find(library, "EVP_Digest", &lib.digest);
    Find(library, "CRYPTO_memcmp", &lib.memcmp);
    return lib;  // stays loaded until the program ends
}

const Libcrypto& Crypto() {
    static const Libcrypto lib = Load();
    return lib;
}

}  // namespace

Digest HmacSha256(std::span<const std::uint8_t> key, std::string_view message) {
    const Libcrypto& lib = Crypto();
    Digest out{};
    unsigned int length = 0;
    const unsigned char* done =
        lib.hmac(lib.sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), &length);
    if (!done || length != out.size()) throw std::runtime_error("HMAC-SHA256 failed in libcrypto");
    return out;
}

Digest Sha256(std::string_view bytes) {
    const Libcrypto& lib = Crypto();
    Digest out{};
    unsigned int length = 0;
    if (lib.digest(bytes.data(), bytes.size(), out.data(), &length, lib.sha256(), nullptr) != 1 ||
        length != out.size()) {
        throw std::runtime_error("SHA-256 failed in libcrypto");
    }
    return out;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool SameDigest(const Digest& a, const Digest& b) { return Crypto().memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace league
