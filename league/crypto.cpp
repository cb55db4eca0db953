// league/crypto.cpp — HMAC-SHA256, SHA-256 and Ed25519 through libcrypto.
//
// libcrypto is loaded the first time the league needs it, not by the dynamic loader at every
// start: most boards run no league, and loading it costs each call about half a millisecond
// before the caller sees the first screen. The Debian package depends on it all the same.
#include "league/crypto.h"

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace league {
namespace {

constexpr const char* kLibcrypto = "libcrypto.so.3";

struct Libcrypto {
    decltype(&::HMAC) hmac = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
    decltype(&::EVP_PKEY_new_raw_private_key) newPrivate = nullptr;
    decltype(&::EVP_PKEY_new_raw_public_key) newPublic = nullptr;
    decltype(&::EVP_PKEY_get_raw_public_key) rawPublic = nullptr;
    decltype(&::EVP_PKEY_free) freeKey = nullptr;
    decltype(&::EVP_MD_CTX_new) newContext = nullptr;
    decltype(&::EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&::EVP_DigestSignInit) signInit = nullptr;
    decltype(&::EVP_DigestSign) sign = nullptr;
    decltype(&::EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&::EVP_DigestVerify) verify = nullptr;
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
        throw std::runtime_error(std::string("the league needs ") + kLibcrypto +
                                 " (Debian: libssl3): " + (why ? why : "not found"));
    }
    Libcrypto lib;
    Find(library, "HMAC", &lib.hmac);
    Find(library, "EVP_sha256", &lib.sha256);
    Find(library, "EVP_Digest", &lib.digest);
    Find(library, "CRYPTO_memcmp", &lib.memcmp);
    Find(library, "RAND_bytes", &lib.randomBytes);
    Find(library, "EVP_PKEY_new_raw_private_key", &lib.newPrivate);
    Find(library, "EVP_PKEY_new_raw_public_key", &lib.newPublic);
    Find(library, "EVP_PKEY_get_raw_public_key", &lib.rawPublic);
    Find(library, "EVP_PKEY_free", &lib.freeKey);
    Find(library, "EVP_MD_CTX_new", &lib.newContext);
    Find(library, "EVP_MD_CTX_free", &lib.freeContext);
    Find(library, "EVP_DigestSignInit", &lib.signInit);
    Find(library, "EVP_DigestSign", &lib.sign);
    Find(library, "EVP_DigestVerifyInit", &lib.verifyInit);
    Find(library, "EVP_DigestVerify", &lib.verify);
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

namespace {

// A key and a digest context that free themselves.
class Ed25519 {
public:
    explicit Ed25519(EVP_PKEY* key) : lib_(Crypto()), key_(key), context_(key ? lib_.newContext() : nullptr) {}
    ~Ed25519() {
        if (context_) lib_.freeContext(context_);
        if (key_) lib_.freeKey(key_);
    }
    Ed25519(const Ed25519&) = delete;
    Ed25519& operator=(const Ed25519&) = delete;
    EVP_PKEY* key() const { return key_; }
    EVP_MD_CTX* context() const { return context_; }
    bool ok() const { return key_ && context_; }

private:
    const Libcrypto& lib_;
    EVP_PKEY* key_;
    EVP_MD_CTX* context_;
};

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

PrivateKey NewPrivateKey() {
    PrivateKey key{};
    if (Crypto().randomBytes(key.data(), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("libcrypto could not draw random bytes for a key");
    }
    return key;
}

PublicKey PublicKeyOf(const PrivateKey& key) {
    const Libcrypto& lib = Crypto();
    Ed25519 pair(lib.newPrivate(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    PublicKey out{};
    size_t length = out.size();
    if (!pair.ok() || lib.rawPublic(pair.key(), out.data(), &length) != 1 || length != out.size()) {
        throw std::runtime_error("libcrypto could not make an Ed25519 public key");
    }
    return out;
}

Signature Sign(const PrivateKey& key, std::string_view message) {
    const Libcrypto& lib = Crypto();
    Ed25519 pair(lib.newPrivate(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    Signature out{};
    size_t length = out.size();
    if (!pair.ok() || lib.signInit(pair.context(), nullptr, nullptr, nullptr, pair.key()) != 1 ||
        lib.sign(pair.context(), out.data(), &length, Bytes(message), message.size()) != 1 || length != out.size()) {
        throw std::runtime_error("Ed25519 signing failed in libcrypto");
    }
    return out;
}

namespace {

// Making a key object from its bytes costs libcrypto about as much as a check with it: the
// members' keys are made once and kept for the program's life (a league has a few hundred).
// `kept` tells whether the cache keeps it; one beyond its room is the caller's to free.
EVP_PKEY* MemberKey(const PublicKey& key, bool* kept) {
    // Never destroyed, like the loaded library: the keys stay valid to the program's last check.
    static auto* const keys = new std::map<PublicKey, EVP_PKEY*>;
    static std::mutex guard;  // the import checks signatures on a few threads
    const std::lock_guard<std::mutex> lock(guard);
    *kept = true;
    if (const auto it = keys->find(key); it != keys->end()) return it->second;
    EVP_PKEY* made = Crypto().newPublic(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
    *kept = made && keys->size() < 4096;
    if (*kept) keys->emplace(key, made);
    return made;
}

}  // namespace

bool Verify(const PublicKey& key, std::string_view message, const Signature& signature) {
    const Libcrypto& lib = Crypto();
    bool kept = true;
    EVP_PKEY* pkey = MemberKey(key, &kept);
    if (!pkey) return false;
    EVP_MD_CTX* context = lib.newContext();
    const bool good = context && lib.verifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
                      lib.verify(context, signature.data(), signature.size(), Bytes(message), message.size()) == 1;
    if (context) lib.freeContext(context);
    if (!kept) lib.freeKey(pkey);
    return good;
}

}  // namespace league
