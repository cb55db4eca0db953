// fuzz/targets/league_packet.cpp — libFuzzer target for the league's packet reader: any bytes a
// mailer may deliver go through ReadPacket, which must refuse or accept them without a crash,
// a hang or a read out of bounds; what it accepts must write back to a packet it accepts again.
// Beta's packets carry the league key's HMAC (form 1); Gamma signs its own (form 2) with the key
// below, so the fuzzer gets past both checks from the corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "league/crypto.h"
#include "league/packet.h"
#include "league/settings.h"

namespace {

// Gamma's private key: the bytes 0, 1, ..., 31.
league::PrivateKey GammaKey() {
    league::PrivateKey key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    return key;
}

const league::Settings& FuzzLeague() {
    static const league::Settings settings = [] {
        league::Settings s;
        s.name = "Northern Lights";
        s.board = {21, 1, 100, 0};
        s.boardName = "Alpha BBS";
        // The corpus's packets are signed with this key, so the fuzzer gets past the HMAC.
        const std::string_view hex = "6c6561677565206b657920666f722074657374696e672c2033322062797465732e2e";
        for (size_t i = 0; i < hex.size(); i += 2) {
            s.key.push_back(
                static_cast<std::uint8_t>(std::strtoul(std::string(hex.substr(i, 2)).c_str(), nullptr, 16)));
        }
        s.members = {{{21, 1, 101, 0}, "Beta BBS", std::nullopt},
                     {{21, 1, 102, 0}, "Gamma BBS", league::PublicKeyOf(GammaKey())}};
        return s;
    }();
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const league::PacketCheck check = league::ReadPacket(bytes, FuzzLeague());
    if (check.packet) {
        const bool gamma = check.packet->board == league::FtnAddress{21, 1, 102, 0};
        const std::string again = gamma ? league::EncodeSignedPacket(*check.packet, GammaKey())
                                        : league::EncodePacket(*check.packet, FuzzLeague().key);
        if (!league::ReadPacket(again, FuzzLeague()).packet) std::abort();
    }
    return 0;
}
